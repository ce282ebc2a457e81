// Trees whose entries cannot be looked at, and tree runs interrupted at
// random moments, run as the real binary.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "process.h"
#include "testing/files.h"
#include "vons_fixture.h"

namespace qvb {
namespace {

namespace fs = std::filesystem;

// A source whose path is longer than PATH_MAX, in a folder whose own path
// is not: the folder can be listed, the file cannot be looked at by its
// path (stat fails with ENAMETOOLONG), even by root. Made one folder at a
// time relative to the last, as no path call reaches it. Returns the
// file's path.
std::string MakeTooLongPath(const std::string& base) {
  const std::string component(200, 'd');
  std::string dir = base;
  int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
  while (dir.size() + 1 + component.size() < PATH_MAX - 50) {
    EXPECT_EQ(::mkdirat(fd, component.c_str(), 0700), 0);
    const int next = ::openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
    dir += "/" + component;
  }
  const std::string name = std::string(248, 'f') + ".c";
  const int file = ::openat(fd, name.c_str(), O_WRONLY | O_CREAT, 0600);
  EXPECT_EQ(::write(file, "int f(void) { return 0; }\n", 26), 26);
  ::close(file);
  ::close(fd);
  return dir + "/" + name;
}

TEST_F(VonsTest, TreeEntriesThatCannotBeLookedAtAreReported) {
  const std::string src = dir_ + "src";
  fs::create_directory(src);
  fs::copy_file(std::string(QVB_EXAMPLES) + "/queue.c", src + "/queue.c");
  // A link to nothing is not a source unless its name says so.
  fs::create_symlink(dir_ + "none", src + "/gone.c");
  fs::create_symlink(dir_ + "none", src + "/gone");
  const std::string deep = MakeTooLongPath(src);
  // std::filesystem cannot remove what no path reaches; rm walks folder by
  // folder.
  struct RemoveDeep {
    std::string top;
    ~RemoveDeep() { RunProcess({"/bin/rm", "-rf", top}); }
  } remove_deep{src + "/" + std::string(200, 'd')};
  ASSERT_GE(deep.size(), static_cast<size_t>(PATH_MAX));

  ProcessResult r = Vons({"convert", src, "-o", dir_ + "out"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "vons: " + deep + ": File name too long\nvons: " + src +
                       "/gone.c: No such file or directory\n")
      << r.err.substr(0, 300);
  EXPECT_TRUE(fs::exists(dir_ + "out/queue.c.ns.txt"));
}

// SIGINT or SIGTERM at a random moment of a run over many files, with a
// worker per core: every output left is whole (as an uninterrupted run
// writes it), and no temporary file or folder is left, whichever thread
// was making one when the signal came. A thousand files make a run long
// enough to be interrupted at any stage; the chance to catch a worker
// creating a file is the same at every moment of the run, so more files
// would only make the test slower.
TEST_F(VonsTest, TreeRunsInterruptedAtRandomLeaveOnlyWholeOutputs) {
  const std::string src = dir_ + "src";
  fs::create_directory(src);
  for (int i = 0; i < 1000; ++i) {
    std::ofstream(src + "/fn_" + std::to_string(i) + ".c")
        << "int fn_" << i
        << "(int x) { if (x) return 1; while (x) x--; return 0; }\n"
           "int g(void) { return 2; }\n";
  }
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const std::string tmp = dir_ + "tmp";
  fs::create_directory(tmp);
  const std::map<std::string, std::optional<std::string>> env = {
      {"VONS_SERVICE", std::nullopt},
      {"TMPDIR", tmp},
      {"LANG", "C.UTF-8"},
      {"LC_ALL", std::nullopt}};
  for (const char* format : {"text", "svg"}) {
    SCOPED_TRACE(format);
    const std::string whole = dir_ + "whole";
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(
        Vons({"convert", src, "--format", format, "-o", whole}, env).exit_code,
        0);
    const auto run_time = std::chrono::steady_clock::now() - start;
    // A file put in place only once written is whole when its size is:
    // sizes are compared, which costs no reading of 3,000 files a run.
    std::map<std::string, uintmax_t> whole_sizes;
    for (const auto& entry : fs::recursive_directory_iterator(whole)) {
      if (entry.is_regular_file()) {
        whole_sizes[fs::relative(entry.path(), whole)] = entry.file_size();
      }
    }
    std::uniform_int_distribution<long> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(run_time)
               .count());
    for (int run = 0; run < 40; ++run) {
      SCOPED_TRACE(run);
      const std::string out = dir_ + "out";
      RunningProcess vons(
          {kVons, "convert", src, "--format", format, "-o", out}, env);
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
      vons.Signal(run % 2 == 0 ? SIGINT : SIGTERM);
      ASSERT_TRUE(vons.Wait(60000).has_value());
      EXPECT_TRUE(fs::is_empty(tmp)) << fs::directory_iterator(tmp)->path();
      if (fs::exists(out)) {
        for (const auto& entry : fs::recursive_directory_iterator(out)) {
          if (!entry.is_regular_file()) continue;
          const std::string relative = fs::relative(entry.path(), out);
          const auto size = whole_sizes.find(relative);
          ASSERT_NE(size, whole_sizes.end()) << relative;
          ASSERT_EQ(entry.file_size(), size->second) << relative;
        }
      }
      fs::remove_all(out);
      fs::remove_all(tmp);
      fs::create_directory(tmp);
    }
    fs::remove_all(whole);
  }
}

}  // namespace
}  // namespace qvb
