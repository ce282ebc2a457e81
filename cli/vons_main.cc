// vons: the command-line twin of the desktop tool.
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <memory>

#include "cli/command_line.h"
#include "cli/interrupt_cleanup.h"
#include "platform/memory_tuning.h"

int main(int argc, char** argv) {
  qvb::KeepLargeBuffersInProcess();
  // A reader that goes away shows as a failed write, so the run can end
  // quietly and still remove its temporary files.
  ::signal(SIGPIPE, SIG_IGN);
  qvb::InstallInterruptCleanup();
  std::ios::sync_with_stdio(false);
  std::unique_ptr<qvb::ByteSink> out = qvb::StandardOutputSink();
  return qvb::RunVons(
      argc, argv, {std::cin, *out, std::cerr, ::isatty(STDERR_FILENO) == 1});
}
