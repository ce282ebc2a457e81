// Every example of the manual page runs as written, in a folder holding
// the files it names.
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/files.h"
#include "vons_fixture.h"

namespace qvb {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = QVB_EXAMPLES;

// The commands under EXAMPLES of the manual page, as a reader types them.
std::vector<std::string> ManualExamples() {
  const std::string page = ReadFile(kExamples / ".." / "dist" / "vons.1.in");
  std::vector<std::string> commands;
  const size_t from = page.find(".SH EXAMPLES");
  const size_t to = page.find(".SH", from + 1);
  std::string section = page.substr(from, to - from);
  for (size_t at = 0;
       (at = section.find("\n.B vons ", at)) != std::string::npos; ++at) {
    const size_t end = section.find('\n', at + 1);
    std::string command = section.substr(at + 4, end - at - 4);
    command = std::regex_replace(command, std::regex(R"(\\-)"), "-");
    commands.push_back(command);
  }
  return commands;
}

TEST_F(VonsTest, TheManualsExamplesRunAsWritten) {
  const std::vector<std::string> commands = ManualExamples();
  ASSERT_GE(commands.size(), 6u);
  // The files the examples name.
  fs::copy_file(kExamples / "queue.c", dir_ + "queue.c");
  fs::copy_file(fs::path(QVB_TEST_DATA) / "cli" / "manual" / "lvm.c",
                dir_ + "lvm.c");
  fs::create_directories(dir_ + "src");
  fs::create_directories(dir_ + "include");
  fs::copy_file(kExamples / "parser.c", dir_ + "src/parser.c");
  std::ofstream(dir_ + "include/inline.h")
      << "static inline int twice(int x) { return 2 * x; }\n";
  for (std::string command : commands) {
    SCOPED_TRACE(command);
    command.replace(0, 4, kVons);
    if (command.find(" serve ") != std::string::npos) {
      // A service runs until it is told to stop; its port may be taken on
      // this machine, so it runs on one that is free.
      command =
          std::regex_replace(command, std::regex("--port [0-9]+"), "--port 0");
      std::vector<std::string> args;
      for (size_t at = 0, end; at < command.size(); at = end + 1) {
        end = std::min(command.find(' ', at), command.size());
        args.push_back(command.substr(at, end - at));
      }
      RunningProcess serve(args, {{"LANG", "C.UTF-8"}});
      const std::optional<std::string> first = serve.ReadErrLine(30000);
      ASSERT_TRUE(first.has_value());
      EXPECT_EQ(first->rfind("serving http://127.0.0.1:", 0), 0u) << *first;
      serve.Signal(SIGTERM);
      EXPECT_EQ(serve.Wait(30000), 0);
      continue;
    }
    ProcessResult r =
        RunProcess({"/bin/sh", "-c", "cd '" + dir_ + "' && " + command},
                   {{"VONS_SERVICE", std::nullopt},
                    {"LANG", "C.UTF-8"},
                    {"LC_ALL", std::nullopt}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
  EXPECT_TRUE(fs::exists(dir_ + "diagrams/parser.c.ns.txt"));
  EXPECT_TRUE(fs::exists(dir_ + "pictures/lvm.c/luaV_execute.svg"));
  EXPECT_TRUE(fs::exists(dir_ + "printout/all.pdf"));
}

}  // namespace
}  // namespace qvb
