// The explanation of one run, in plain words for the person who
// supports a user: the Windows version and the way the installer would be
// started, the code page, the launcher's path, the application key, every
// install entry visited with its verdict, and at the end what would start:
//
//     Would start:     <program path>
//     How:             through the shell | as a command line
//     Parameters:      <the parameters, or (none)>
//     Working folder:  <the folder, or (not set)>
//
// or "Would start:     nothing" and a "Reason:" line: when the launcher makes
// no start request, when the program it asks for is not there, or when there
// is no launcher at its path. Scripts read those lines.
//
// Every decision is put into words from the outcome the run told, through
// the one table of outcome_words.h; nothing here works a decision out again.
#pragma once

#include "explain/run/run_account.h"
#include "explain/text/text_sink.h"

void WriteExplanation(const RunAccount& run, const TextSink& out);
