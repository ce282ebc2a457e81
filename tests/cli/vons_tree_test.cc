// Trees whose entries cannot be looked at, run as the real binary.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace qvb
