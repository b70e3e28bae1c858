/*
 * Words for Windows error codes and HRESULTs, written to a TextSink. PutResult unwraps a Windows
 * code from an HRESULT and passes it to PutAnswer, which looks it up in a fixed table.
 */
#include "explain/text/windows_answers.h"

namespace {

struct AnswerWords {
    DWORD code;
    const char* words;
};

// Several codes may share the same words; each code appears only once.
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
    // The loop does not stop at a match; with codes unique, the only match decides.
    for (const AnswerWords& answer : kAnswers) {
        if (answer.code == code) {
            words = answer.words;
        }
    }
    Put(out, words);
    Put(out, ", code ");
    PutNumber(out, code);
}

void PutResult(const TextSink& out, HRESULT result)
{
    const auto value = static_cast<DWORD>(result);
    // FACILITY_WIN32 with the failure bit: HRESULT_FROM_WIN32(code).
    if ((value & 0xFFFF0000u) == 0x80070000u) {
        // Example: 0x80070005 gives code 5, written "access denied, code 5".
        PutAnswer(out, value & 0xFFFFu);
        return;
    }
    if (result == S_FALSE) {
        Put(out, "the folder does not exist");
        return;
    }
    // The value is written unsigned in hexadecimal, so a failure HRESULT such as 0x80004005 never
    // shows as a negative number.
    char hex[kLongestNumber];
    Put(out, "error, code 0x");
    out.write(out.context, hex, FormatHex(value, 8, hex));
}
