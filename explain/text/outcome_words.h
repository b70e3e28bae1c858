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

struct OutcomeWords {
    Outcome outcome;
    Subject subject;
    const char* sentence;
};

// The row of `outcome`.
const OutcomeWords& WordsFor(Outcome outcome);
