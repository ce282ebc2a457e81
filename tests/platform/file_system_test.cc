/*
 * Tests FileExists against a fresh temporary directory. A regular file and a symlink to one pass.
 * The directory itself, a trailing-slash path, a missing file, a FIFO, an empty path and a path
 * through a file all fail. The directory is removed with rm -rf at the end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/errors.h"
#include "platform/file_exists.h"
#include "testing/temp_dir.h"

namespace qvb {
namespace {

TEST(FileExistsTest, OnlyRegularFilesPass) {
  char tmpl[] = "/tmp/qvb_exists_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  std::ofstream(dir + "/a.c") << "int a;";
  ASSERT_EQ(symlink((dir + "/a.c").c_str(), (dir + "/link.c").c_str()), 0);
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    bool exists;
  } cases[] = {
      {dir + "/a.c", true}, {dir + "/link.c", true}, {dir, false},
      {dir + "/", false},   {dir + "/b.c", false},   {dir + "/fifo", false},
      {"", false},          {dir + "/a.c/x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileExists(c.path), c.exists) << c.path;
  }
  std::string cmd = "rm -rf '" + dir + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace
}  // namespace qvb
