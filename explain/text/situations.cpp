/*
 * Picks the summary's two sentences for a run. EndingOf reads how the run ended from the launcher
 * check, the last entry visited and the installer outcome. CopySpokenOf chooses the entry to speak
 * of, and StateOf turns its verdict into a CopyState. SituationOf takes the first row of the table
 * matching both. WriteSummary then fills a Quotes from that entry, or from the launcher's path,
 * and quotes both sentences of the row.
 */
#include "explain/text/situations.h"

#include "explain/text/gate_words.h"
#include "explain/text/quoting.h"

#include <cstring>

// {path}: the copy's path, or for Ending::NoLauncher the launcher's.
constexpr Situation kSituationTable[] = {
    {Ending::NoLauncher, CopyState::Any,
     "There is no launcher.exe at {path}, so nothing starts from there; the rest of this text says what a "
     "launcher there would do.",
     "Run launcher-explain.exe from the disc or folder that holds launcher.exe, or give it the path of "
     "launcher.exe."},

    {Ending::CopyStarts, CopyState::Any, "Pictavera {version} is installed in {path}; the launcher starts it.",
     "Nothing needs to change: double-clicking the launcher starts the installed Pictavera."},
    {Ending::CopyDeclined, CopyState::Any,
     "Windows asked for permission to start Pictavera {version} ({path}) and the answer was No, so nothing "
     "starts.",
     "Start the launcher again and answer Yes when Windows asks for permission."},

    {Ending::InstallerStarts, CopyState::TooOld,
     "Pictavera {version} is installed in {path}, but it is older than this disc starts ({lowest} and later); the "
     "launcher starts the disc's installer instead.",
     "Let the installer run: it brings Pictavera up to date."},
    {Ending::InstallerStarts, CopyState::OtherBuild,
     "Pictavera {version} is installed in {path}, but it is not a version this disc starts (it starts one "
     "{accepted}); the launcher starts the disc's installer instead.",
     "To keep the version that is installed, close the installer and start Pictavera from the Start menu; to use "
     "this disc's version, let the installer run."},
    {Ending::InstallerStarts, CopyState::FileGone,
     "Windows' record says Pictavera is installed in {path}, but the program is not there (deleted or moved); the "
     "launcher starts the disc's installer instead.",
     "Let the installer run: it installs Pictavera again."},
    {Ending::InstallerStarts, CopyState::NotAFile,
     "Windows' record says Pictavera is installed in {path}, but that is a folder, not the program; the launcher "
     "starts the disc's installer instead.",
     "Let the installer run: it installs Pictavera again."},
    {Ending::InstallerStarts, CopyState::NoVersion,
     "The program at {path} carries no version Windows can read (it is damaged, or not Pictavera); the launcher "
     "starts the disc's installer instead.",
     "Let the installer run: it installs Pictavera again."},
    {Ending::InstallerStarts, CopyState::Refused,
     "Windows would not start the installed Pictavera {version} at {path} ({answer}); the launcher starts the "
     "disc's installer instead.",
     "Let the installer run: it installs Pictavera again. If Windows blocks programs on this computer, ask its "
     "administrator."},
    {Ending::InstallerStarts, CopyState::NotAPath,
     "Windows' record of the installed Pictavera is damaged: it names no program; the launcher starts the disc's "
     "installer instead.",
     "Let the installer run: it installs Pictavera and writes the record again."},
    {Ending::InstallerStarts, CopyState::Unexpanded,
     "Windows' record names the installed Pictavera as {path}, with a %...% part the launcher does not fill in; "
     "the launcher starts the disc's installer instead.",
     "Let the installer run: it installs Pictavera and writes the record again."},
    {Ending::InstallerStarts, CopyState::Unopened,
     "Windows' record of the installed Pictavera cannot be read ({answer}); the launcher starts the disc's "
     "installer instead.",
     "Let the installer run. Should this happen again, ask the computer's administrator: the record's permissions "
     "may be damaged."},
    {Ending::InstallerStarts, CopyState::Any,
     "Pictavera is not installed on this machine; the launcher starts the disc's installer.",
     "Let the installer run: it installs Pictavera."},

    {Ending::InstallerMissing, CopyState::Any,
     "The installer is missing: there is no Setup.exe in a Pictavera folder beside the launcher, so nothing "
     "starts.",
     "Get a complete copy: the Pictavera folder with Setup.exe must be beside launcher.exe. If the download is a "
     ".zip file, unpack the whole archive first and start launcher.exe from the unpacked folder."},
    {Ending::InstallerRefused, CopyState::Any,
     "Windows refused to start the disc's installer ({answer}), so nothing starts.",
     "Ask the computer's administrator whether programs from discs or downloads are blocked on it."},
    {Ending::InstallerDeclined, CopyState::Any,
     "Windows asked for permission to start the disc's installer and the answer was No, so nothing starts.",
     "Start the launcher again and answer Yes when Windows asks for permission."},
    {Ending::NoFolder, CopyState::Any,
     "The launcher is in a folder whose path is too long for it to find the installer beside it, so nothing "
     "starts.",
     "Copy the whole disc or download to a folder with a short path, such as C:\\Pictavera, and start "
     "launcher.exe there."},
};
constexpr std::size_t kSituationCount = sizeof kSituationTable / sizeof kSituationTable[0];

namespace {

// Every ending has a row for any copy, its last: SituationOf always finds one.
constexpr bool EveryEndingHasARowForAnyCopy()
{
    // Endings are listed by hand, so the check covers only the values named here.
    constexpr Ending kEndings[] = {Ending::NoLauncher,        Ending::CopyStarts,       Ending::CopyDeclined,
                                   Ending::InstallerStarts,   Ending::InstallerMissing, Ending::InstallerRefused,
                                   Ending::InstallerDeclined, Ending::NoFolder};
    for (const Ending ending : kEndings) {
        bool found = false;
        for (const Situation& situation : kSituationTable) {
            // The check folds each row into found and needs no early exit.
            found = found || (situation.ending == ending && situation.copy == CopyState::Any);
        }
        if (!found) {
            return false;
        }
    }
    return true;
}
// Fails the build when an ending lacks an Any row. It checks only that the row exists; keeping it
// after the specific rows rests on the table's order.
static_assert(EveryEndingHasARowForAnyCopy(), "every ending needs a row for any copy");

bool IsNotFound(DWORD reason)
{
    // A file-not-found and a path-not-found both mean the installer is not where it was looked
    // for.
    return reason == static_cast<DWORD>(ERROR_FILE_NOT_FOUND) || reason == static_cast<DWORD>(ERROR_PATH_NOT_FOUND);
}

// The entry that ended the run: a copy started, or declined by the user.
const EntryAccount* EndingEntry(const RunAccount& run)
{
    // Any installer outcome means no entry ended the run. Otherwise the last entry visited did, if
    // any was. The zero check keeps entriesVisited - 1 from wrapping around as a DWORD.
    if (run.installer != Outcome::None || run.entriesVisited == 0) {
        return nullptr;
    }
    return &run.entries[KeptEntrySlot(run.entriesVisited - 1)];
}

Ending EndingOf(const RunAccount& run)
{
    // Checked first, so a missing launcher, or a folder in its place, outranks whatever else the
    // run recorded.
    if (run.launcherChecked &&
        (IsMissing(run.launcherAttributes) || (run.launcherAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
        return Ending::NoLauncher;
    }
    if (const EntryAccount* entry = EndingEntry(run)) {
        // Every verdict but EntryDeclined on the ending entry counts as a started copy.
        return entry->verdict == Outcome::EntryDeclined ? Ending::CopyDeclined : Ending::CopyStarts;
    }
    switch (run.installer) {
        case Outcome::InstallerFolderUnknown:
        case Outcome::InstallerPathTooLong:
            return Ending::NoFolder;
        case Outcome::InstallerShellRefused:
        case Outcome::InstallerCommandLineRefused:
            // Either refusal with last error 2 or 3 becomes InstallerMissing; any other last
            // error, such as 5, becomes InstallerRefused.
            return IsNotFound(run.installerLastError) ? Ending::InstallerMissing : Ending::InstallerRefused;
        case Outcome::InstallerDeclined:
            return Ending::InstallerDeclined;
        // Every other installer outcome falls to InstallerStarts.
        default:
            return Ending::InstallerStarts;
    }
}

// A string value holding a %NAME% reference, which Windows would expand for a
// program that asked it to and the launcher does not. "%%" names nothing.
bool HasReference(const EntryAccount& entry)
{
    // "%ProgramFiles%\x" finds a closing '%' more than one place on, so it holds a reference.
    // "100%" has no closing '%', so it does not. In "%%" the pair is skipped and no second pair
    // follows, so it does not either.
    const char* open = std::strchr(entry.valueShown, '%');
    while (open != nullptr) {
        const char* close = std::strchr(open + 1, '%');
        if (close == nullptr || close > open + 1) {
            return close != nullptr;
        }
        open = close;
    }
    return false;
}

CopyState StateOf(const EntryAccount& entry)
{
    switch (entry.verdict) {
        case Outcome::EntryStarted:
        case Outcome::EntryDeclined:
            return CopyState::Accepted;
        case Outcome::EntryRefused:
            return CopyState::Refused;
        case Outcome::VersionRejected:
            // Whether a rejected version is TooOld or OtherBuild rests on IsBelowAccepted against
            // the product's gate words.
            return IsBelowAccepted(kProductVersionWords, entry.version) ? CopyState::TooOld : CopyState::OtherBuild;
        case Outcome::FileMissing:
            // A value used as stored is told as naming no path, not as a file that is gone.
            if (entry.form == Outcome::AppNameAsStored) {
                return CopyState::NotAPath;
            }
            // An unexpanded %...% reference explains the missing file better than a deleted
            // program would.
            return HasReference(entry) ? CopyState::Unexpanded : CopyState::FileGone;
        case Outcome::FileIsFolder:
            return CopyState::NotAFile;
        case Outcome::VersionNoResource:
        case Outcome::VersionNoMemory:
        case Outcome::VersionUnreadable:
        case Outcome::VersionNoRootRecord:
        case Outcome::VersionRootDamaged:
            return CopyState::NoVersion;
        case Outcome::EntryUnopened:
            return CopyState::Unopened;
        // An empty name maps to None, so CopySpokenOf passes over the entry as if nothing were
        // registered.
        case Outcome::EntryNameEmpty:
            return CopyState::None;
        // Every other verdict is told as an entry that names no path.
        default:
            return CopyState::NotAPath;
    }
}

// How much a state tells the person on the phone: the higher, the more.
int Weight(CopyState state)
{
    // The position in this list is the weight: None is 0 and Accepted is 10, so TooOld (8)
    // outranks FileGone (4). Any is not listed and weighs 0, like None.
    constexpr CopyState kByWeight[] = {CopyState::None,       CopyState::Unopened,   CopyState::NotAPath,
                                       CopyState::Unexpanded, CopyState::FileGone,   CopyState::NotAFile,
                                       CopyState::NoVersion,  CopyState::OtherBuild, CopyState::TooOld,
                                       CopyState::Refused,    CopyState::Accepted};
    int weight = 0;
    for (int i = 0; i < static_cast<int>(sizeof kByWeight / sizeof kByWeight[0]); ++i) {
        // Each state appears once, so the loop without a break still finds its single index.
        weight = kByWeight[i] == state ? i : weight;
    }
    return weight;
}

}  // namespace

const EntryAccount* CopySpokenOf(const RunAccount& run)
{
    // The entry that ended the run always wins, whatever its weight.
    if (const EntryAccount* entry = EndingEntry(run)) {
        return entry;
    }
    const EntryAccount* spoken = nullptr;
    // Entries whose state is None are skipped. The strict comparison keeps the earliest of equally
    // weighted entries. When every entry is None, or none is kept, the result is nullptr.
    for (DWORD i = 0; i < KeptEntries(run); ++i) {
        const EntryAccount& entry = run.entries[i];
        if (StateOf(entry) != CopyState::None &&
            (spoken == nullptr || Weight(StateOf(entry)) > Weight(StateOf(*spoken)))) {
            spoken = &entry;
        }
    }
    return spoken;
}

const Situation& SituationOf(const RunAccount& run)
{
    const Ending ending = EndingOf(run);
    const EntryAccount* copy = CopySpokenOf(run);
    // No row names CopyState::None, so a run with no copy spoken of matches only its ending's Any
    // row.
    const CopyState state = copy != nullptr ? StateOf(*copy) : CopyState::None;
    for (const Situation& situation : kSituationTable) {
        if (situation.ending == ending && (situation.copy == CopyState::Any || situation.copy == state)) {
            return situation;
        }
    }
    // Reached only for an ending that has no Any row, which the static_assert rules out for every
    // ending it lists.
    return kSituationTable[0];  // not reached: see EveryEndingHasARowForAnyCopy
}

void WriteSummary(const RunAccount& run, const TextSink& out)
{
    const Situation& situation = SituationOf(run);
    Quotes quotes;
    // The gate is always set, so {lowest} is filled even when there is no copy to speak of.
    quotes.gate = &kProductVersionWords;
    // For NoLauncher, {path} quotes the launcher's own path and no entry is quoted.
    if (situation.ending == Ending::NoLauncher) {
        quotes.path = run.launcherShown;
    } else if (const EntryAccount* copy = CopySpokenOf(run)) {
        quotes.path = copy->valueShown;
        quotes.version = copy->version;
        quotes.code = copy->code;
        quotes.lastError = copy->lastError;
    }
    // For a refused installer, {answer} quotes the installer's codes in place of any the entry
    // left.
    if (situation.ending == Ending::InstallerRefused) {
        quotes.code = run.installerCode;
        quotes.lastError = run.installerLastError;
    }
    PutLabel(out, "In short:");
    PutQuoted(out, situation.inShort, quotes);
    Put(out, "\n");
    PutLabel(out, "What to do:");
    PutQuoted(out, situation.whatToDo, quotes);
    Put(out, "\n");
}
