// The explanation of one run, for the person who supports a user, in the
// order they read it: a title; what happened and what to do, in plain words
// (situations.h); the machine as the user knows it (machine_words.h); the
// launcher's own account for the publisher and developers
// (the Windows version and the way the installer is started, the code page,
// the launcher's path, the application key, every install entry visited with
// its verdict, the installer); and last what would start, for scripts:
//
//     Would start:     <program path>
//     How:             through the shell | as a command line
//     Parameters:      <the parameters, or (none)>
//     Working folder:  <the folder, or (not set)>
//
// or "Would start:     nothing" and a "Reason:" line: where the run ends with
// no program started, or there is no launcher at its path.
//
// The text is UTF-8. Every decision is put into words from the outcome the
// run told, through the tables of outcome_words.h and situations.h; nothing
// here works a decision out again.
#pragma once

#include "explain/run/machine_facts.h"
#include "explain/run/run_account.h"
#include "explain/text/text_sink.h"

// `machine`: the facts of the machine's header (machine_words.h).
void WriteExplanation(const RunAccount& run, const MachineFacts& machine, const TextSink& out);
