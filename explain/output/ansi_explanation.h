// BRIDGE, to be dropped once the text room writes UTF-8: WriteExplanation
// still makes its text in the ANSI code page, as the launcher holds its
// paths, while everything after it takes UTF-8. This converts that text once,
// where it enters the output, and nowhere else; and it puts the machine's
// header right below the text's first line, where WriteExplanation is to
// write it.
#pragma once

#include "explain/machine/machine_facts.h"
#include "explain/output/console_services.h"
#include "explain/run/run_account.h"
#include "explain/text/text_sink.h"

// WriteExplanation(run, ...) as UTF-8 into `out`: its ANSI text read in the
// run's code page, a line at a time, never splitting a double-byte character;
// WriteMachineHeader(machine, ...) after its first line.
void WriteAnsiExplanationAsUtf8(const ConsoleServices& console, const RunAccount& run, const MachineFacts& machine,
                                const TextSink& out);
