// Every outcome the launcher tells (launcher/run_report.h), put into words in
// one table: what it is about, and its sentence. A sentence may quote what
// the outcome is about through these marks:
//
//     {path}     the path in the form the launcher used
//     {page}     the ANSI code page
//     {answer}   Windows' answer in words, with its code: "access denied, code 5"
//     {index}    the install entry's enumeration index
//     {version}  the version a gate judged: "2.0.24.0", "6.1 build 7601"
//     {accepted} what would make a rejected version pass its gate, from the gate's rows
#pragma once

#include "launcher/run_report.h"

// What an outcome is about, and so where the explanation shows it.
enum class Subject : unsigned char {
    OwnPath,         // the launcher's own path: how the run had it
    ApplicationKey,  // the application key
    AppNameForm,     // how an entry's AppName was written
    EntryVerdict,    // what became of an install entry
    ScanEnd,         // where the scan of the entries ended
    WindowsVersion,  // the Windows version and the way of starting the installer
    Installer,       // the installer: how it was started, or why not
};

// The start request an outcome tells of, and how it was made: the text's
// closing block reads the way of a start from here.
enum class StartWay : unsigned char {
    None,         // the outcome tells of no start request
    Shell,        // through the shell
    CommandLine,  // as a command line
};

struct OutcomeWords {
    Outcome outcome;
    Subject subject;
    StartWay way;
    bool started;  // Windows started the program: the run ends with it
    // AppName forms: whether Windows converted the value, a string, for the
    // ANSI query; a value of another type is used as stored.
    bool converted;
    const char* sentence;
    // A second, shorter text for the subject's other line, where it has one:
    // the folder line of an own path the folder is unknown of, the Windows
    // version line of the version gate; nullptr for none.
    const char* detail;
};

// The row of `outcome`.
const OutcomeWords& WordsFor(Outcome outcome);
