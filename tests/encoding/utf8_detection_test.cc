#include "encoding/utf8_detection.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "testing/temp_dir.h"

namespace qvb {
namespace {

using std::string_literals::operator""s;

// Tests IsUtf8File. It always fills source_bytes with the whole file, whatever it returns. It
// returns true only for a UTF-8 mark, whatever follows it, or for at least one complete multi-byte
// sequence with no broken one. A lone lead byte at the very end is ignored once a sequence has
// been counted, but a sequence cut short after two or more bytes is not. Overlong forms and
// encoded surrogates still count; F5 leads, stray continuation bytes and UTF-16 marks do not.
TEST(IsUtf8FileTest, ScanTable) {
  struct Case {
    const char* what;
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"empty", ""s, false},
      {"one ASCII byte", "a"s, false},
      {"one lead byte", "\xC3"s, false},
      {"two-byte sequence", "\xC3\xA9"s, true},
      {"truncated three-byte sequence", "\xE4\xB8"s, false},
      {"UTF-8 mark alone", "\xEF\xBB\xBF"s, true},
      {"UTF-8 mark before bytes that are not UTF-8", "\xEF\xBB\xBF\xFF\x80"s,
       true},
      {"two bytes of the UTF-8 mark", "\xEF\xBB"s, false},
      {"UTF-16 LE mark", "\xFF\xFE\xC3\xA9"s, false},
      {"UTF-16 BE mark", "\xFE\xFF\xC3\xA9"s, false},
      {"ASCII only", "int a;\r\n"s, false},
      {"last byte a lead, nothing counted", "abc\xC3"s, false},
      {"last byte a lead after a sequence", "\xC3\xA9x\xC3"s, true},
      {"last byte F0 after a sequence", "\xC3\xA9\xF0"s, true},
      {"three-byte sequence ending the file", "\xE4\xB8\xAD"s, true},
      {"truncated last three-byte sequence", "\xC3\xA9\xE4\xB8"s, false},
      {"four-byte sequence", "\xF0\x9F\x98\x80x"s, true},
      {"four-byte sequence after a good one", "\xC3\xA9\xF0\x9F\x98\x80"s,
       true},
      {"four-byte sequence ending the file", "\xF0\x9F\x98\x80"s, true},
      {"truncated last four-byte sequence", "\xC3\xA9\xF0\x9F\x98"s, false},
      {"broken four-byte sequence", "\xF0\x9F\x98x\xC3\xA9"s, false},
      {"lead F5", "\xF5\x80\x80\x80x"s, false},
      {"GB2312 text", "\xD6\xD0\xCE\xC4"s, false},
      {"overlong two-byte form", "\xC0\x80x"s, true},
      {"overlong three-byte form", "\xE0\x80\x80x"s, true},
      {"encoded surrogate", "\xED\xA0\x80\xED\xBF\xBF"s, true},
      {"stray continuation byte", "a\x80\xC3\xA9"s, false},
      {"NUL before a sequence", "a\0\xC3\xA9"s, true},
      {"broken two-byte sequence", "\xC3x\xC3\xA9"s, false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::string path = dir.Write("s.c", c.bytes);
    // Starting with "stale" shows that the old content is replaced, not appended to.
    std::string source_bytes = "stale";
    EXPECT_EQ(IsUtf8File(path, &source_bytes), c.utf8) << c.what;
    EXPECT_EQ(source_bytes, c.bytes) << c.what;
  }
}

TEST(IsUtf8FileTest, ReadsFilesBiggerThanOneBuffer) {
  TempDir dir;
  // The data is larger than one read buffer, and its only sequence sits at the very end.
  std::string bytes(200000, 'a');
  bytes += "\xC3\xA9";
  std::string source_bytes;
  EXPECT_TRUE(IsUtf8File(dir.Write("big.c", bytes), &source_bytes));
  EXPECT_EQ(source_bytes, bytes);
}

// Both a missing file and a folder throw IoError with "cannot open <path>: <reason>", and
// source_bytes is left empty.
TEST(IsUtf8FileTest, UnreadableFileThrowsAndEmptiesTheBytes) {
  TempDir dir;
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {dir.path() + "missing.c",
       "cannot open " + dir.path() + "missing.c: No such file or directory"},
      {dir.path(), "cannot open " + dir.path() + ": Is a directory"},
  };
  for (const Case& c : cases) {
    std::string source_bytes = "stale";
    try {
      IsUtf8File(c.path, &source_bytes);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const IoError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(source_bytes, "");
  }
}

}  // namespace
}  // namespace qvb
