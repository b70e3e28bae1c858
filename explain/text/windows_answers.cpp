#include "explain/text/windows_answers.h"

namespace {

struct AnswerWords {
    DWORD code;
    const char* words;
};

constexpr AnswerWords kAnswers[] = {
    {ERROR_FILE_NOT_FOUND, "not found"},
    {ERROR_PATH_NOT_FOUND, "the folder does not exist"},
    {ERROR_ACCESS_DENIED, "access denied"},
    {ERROR_BAD_FORMAT, "not a program Windows can run"},
    {ERROR_INVALID_HANDLE, "invalid handle"},
    {ERROR_WRITE_PROTECT, "the medium is write-protected"},
    {ERROR_HANDLE_DISK_FULL, "the disk is full"},
    {ERROR_FILE_EXISTS, "a file of that name is in the way"},
    {ERROR_DISK_FULL, "the disk is full"},
    {ERROR_INVALID_NAME, "not a valid name"},
    {ERROR_ALREADY_EXISTS, "a file of that name is in the way"},
    {ERROR_MORE_DATA, "more data than fits"},
    {ERROR_NO_MORE_ITEMS, "no more entries"},
    {ERROR_BAD_EXE_FORMAT, "not a program for this Windows"},
    {ERROR_ELEVATION_REQUIRED, "elevation required"},
    {ERROR_CANCELLED, "declined by the user"},
};

}  // namespace

void PutAnswer(const TextSink& out, DWORD code)
{
    const char* words = "error";
    for (const AnswerWords& answer : kAnswers) {
        if (answer.code == code) {
            words = answer.words;
        }
    }
    Put(out, words);
    Put(out, ", code ");
    PutNumber(out, code);
}
