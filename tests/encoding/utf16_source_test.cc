/*
 * Tests HasUtf16Mark, which needs one of the two UTF-16 byte-order marks in the first two bytes,
 * and Utf16SourceToUtf8, which converts the rest in the order the mark gives. An unpaired
 * surrogate and an odd final byte each become the same three-byte replacement sequence.
 * MakeUtf8CopyOfUtf16 writes the converted text to kUtf8CopyName and replaces both the bytes and
 * the path. For unmarked input it returns false and leaves both as they were.
 */
#include "encoding/utf16_source.h"

#include <gtest/gtest.h>

#include "encoding/ansi_copy.h"
#include "encoding/utf8_detection.h"
#include "testing/temp_dir.h"

namespace qvb {
namespace {

using std::string_literals::operator""s;

TEST(Utf16SourceTest, EitherByteOrderBecomesUtf8) {
  struct Case {
    const char* what;
    std::string bytes;
    bool marked;
    std::string utf8;
  } cases[] = {
      {"little-endian", "\xFF\xFEi\0n\0t\0 \0-N\x87\x65\r\0\n\0"s, true,
       "int \xE4\xB8\xAD\xE6\x96\x87\r\n"s},
      {"big-endian", "\xFE\xFF\0i\0n\0t\0 N-e\x87\0\r\0\n"s, true,
       "int \xE4\xB8\xAD\xE6\x96\x87\r\n"s},
      {"a surrogate pair", "\xFF\xFE=\xD8\0\xDE"s, true, "\xF0\x9F\x98\x80"s},
      {"an unpaired surrogate and an odd last byte", "\xFE\xFF\xD8\0\0a!"s,
       true,
       "\xEF\xBF\xBD"
       "a\xEF\xBF\xBD"s},
      {"the mark alone", "\xFF\xFE"s, true, ""s},
      {"UTF-8 with its mark", "\xEF\xBB\xBFint"s, false, ""s},
      {"one byte", "\xFF"s, false, ""s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasUtf16Mark(c.bytes), c.marked) << c.what;
    if (c.marked) {
      EXPECT_EQ(Utf16SourceToUtf8(c.bytes), c.utf8) << c.what;
    }
  }
}

TEST(Utf16SourceTest, TheCopyIsWhatTheRunReads) {
  TempDir dir;
  // A big-endian mark followed by the single unit "\0a" gives just "a".
  std::string bytes = "\xFE\xFF\0a"s;
  std::string path = "source.c";
  EXPECT_TRUE(MakeUtf8CopyOfUtf16(&bytes, dir.path(), &path));
  EXPECT_EQ(path, dir.path() + kUtf8CopyName);
  EXPECT_EQ(bytes, "a");
  EXPECT_EQ(dir.Read(kUtf8CopyName), "a");

  std::string plain = "int a;";
  std::string kept = "kept.c";
  EXPECT_FALSE(MakeUtf8CopyOfUtf16(&plain, dir.path(), &kept));
  EXPECT_EQ(plain, "int a;");
  EXPECT_EQ(kept, "kept.c");
}

}  // namespace
}  // namespace qvb
