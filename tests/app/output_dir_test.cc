/*
 * Checks how the program finds its own folder and where it writes output: its own directory when
 * that can be written, otherwise a quorvimble folder under XDG_DATA_HOME, or else under
 * HOME/.local/share, created as needed. The test points both variables into a temporary folder and
 * sets the old values back at the end.
 */
#include "app/output_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/errors.h"
#include "platform/file_exists.h"
#include "testing/temp_dir.h"

namespace qvb {
namespace {

TEST(ExecutableDirTest, IsTheExecutablesDirectoryWithTrailingSlash) {
  std::string dir = ExecutableDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.front(), '/');
  EXPECT_EQ(dir.back(), '/');
  EXPECT_TRUE(FileExists(dir + "app_system_test"));
}

TEST(OutputDirTest, TheProgramsOwnUnlessItCannotBeWritten) {
  TempDir dir;
  // A writable empty folder is kept as the output folder, and the count below shows that the
  // writability probe removes whatever it created.
  EXPECT_EQ(OutputDir(dir.path()), dir.path());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            0)
      << "the probe leaves nothing behind";

  // /proc takes no new file, whoever asks.
  const char* old_data = std::getenv("XDG_DATA_HOME");
  const char* old_home = std::getenv("HOME");
  // Copies are kept because a pointer returned by getenv need not stay valid once setenv changes
  // the environment.
  const std::string keep_data = old_data ? old_data : "";
  const std::string keep_home = old_home ? old_home : "";
  setenv("XDG_DATA_HOME", (dir.path() + "data").c_str(), 1);
  EXPECT_EQ(OutputDir("/proc/self/"), dir.path() + "data/quorvimble/");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "data/quorvimble"));
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", (dir.path() + "home").c_str(), 1);
  EXPECT_EQ(OutputDir("/proc/self/"),
            dir.path() + "home/.local/share/quorvimble/");
  // HOME now names a plain file, so creating .local/share beneath it fails with "Not a directory"
  // and OutputDir must throw IoError carrying that text.
  setenv("HOME", (dir.path() + "file").c_str(), 1);
  dir.Write("file", "");
  try {
    OutputDir("/proc/self/");
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot create " + dir.path() +
                                         "file/.local/share/quorvimble: Not a "
                                         "directory");
  }
  if (old_data) setenv("XDG_DATA_HOME", keep_data.c_str(), 1);
  if (old_home) setenv("HOME", keep_home.c_str(), 1);
}

}  // namespace
}  // namespace qvb
