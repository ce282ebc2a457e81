// vons: the command-line twin of the desktop tool.
#include <unistd.h>

#include <iostream>

#include "cli/command_line.h"
#include "platform/memory_tuning.h"

int main(int argc, char** argv) {
  qvb::KeepLargeBuffersInProcess();
  std::ios::sync_with_stdio(false);
  return qvb::RunVons(argc, argv,
                      {std::cin, std::cout, std::cerr,
                       ::isatty(STDERR_FILENO) == 1});
}
