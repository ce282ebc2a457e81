// The command line of `vons`: its subcommands as a table, parsed with CLI11.
#ifndef QVB_CLI_COMMAND_LINE_H_
#define QVB_CLI_COMMAND_LINE_H_

#include <iostream>

#include "platform/byte_stream.h"

namespace qvb {

// Exit codes of the tool.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// The streams a run of the tool uses; the real ones in main. Every write to
// `out` is checked.
struct Console {
  std::istream& in;
  ByteSink& out;
  std::ostream& err;
  // Whether `err` is a terminal: progress is shown only there.
  bool err_is_terminal = false;
};

// Parses argv and runs the chosen subcommand. --help, `help [COMMAND]` and
// --version print to console.out and give kExitDone; a usage error (an
// unknown command among them) prints one line and a hint to console.err and
// gives kExitUsage; a failed conversion, or a failed write to console.out,
// prints "vons: " and the failure's message on one line to console.err and
// gives kExitFailed, except when the reader of console.out went away, which
// gives kExitFailed without a word. Never throws.
int RunVons(int argc, const char* const* argv, Console console);

}  // namespace qvb

#endif  // QVB_CLI_COMMAND_LINE_H_
