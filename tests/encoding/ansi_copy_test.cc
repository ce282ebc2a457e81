/*
 * Tests MakeAnsiCopy, which writes the source as CP936 bytes to x_ansi.C in the given folder, ends
 * it with an added "\r\n" and points source_path at the copy. It also tests FromUtf16, which
 * converts UTF-16 text to a code page and puts '?' in place of what the page cannot hold.
 */
#include "encoding/ansi_copy.h"

#include <gtest/gtest.h>

#include "encoding/ansi_code_page.h"
#include "encoding/utf8_detection.h"
#include "platform/errors.h"
#include "testing/temp_dir.h"

namespace qvb {
namespace {

using std::string_literals::operator""s;

TEST(MakeAnsiCopyTest, WorkedExampleByteForByte) {
  TempDir dir;
  // 3 + 6 + 3 + 2 + 6 + 2 = 22 bytes.
  std::string source = "/* \xE4\xB8\xAD\xE6\x96\x87 */\r\nint a;\r\n"s;
  ASSERT_EQ(source.size(), 22u);
  std::string source_path = dir.Write("a.c", source);
  std::string source_bytes;
  ASSERT_TRUE(IsUtf8File(source_path, &source_bytes));
  MakeAnsiCopy(source_bytes, dir.path(), &source_path);
  // source_path now names the copy instead of a.c.
  EXPECT_EQ(source_path, dir.path() + "x_ansi.C");
  std::string copy = dir.Read("x_ansi.C");
  // The six UTF-8 bytes become four, and the added "\r\n" makes up the difference, so the total
  // stays at 22.
  EXPECT_EQ(copy, "/* \xD6\xD0\xCE\xC4 */\r\nint a;\r\n\r\n"s);
  EXPECT_EQ(copy.size(), 22u);
}

// The expected copies show the rules: a line end is always appended, even after one that is
// already there; a NUL ends the text; the UTF-8 mark becomes one '?'; and each byte of an
// ill-formed or surrogate sequence becomes its own '?'.
TEST(MakeAnsiCopyTest, CopyTable) {
  struct Case {
    const char* what;
    std::string source;
    std::string copy;
  } cases[] = {
      {"empty", ""s, "\r\n"s},
      {"no final line end", "int a;"s, "int a;\r\n"s},
      {"final line end", "int a;\r\n"s, "int a;\r\n\r\n"s},
      {"byte-order mark becomes '?'", "\xEF\xBB\xBF\xE4\xB8\xAD"s,
       "?\xD6\xD0\r\n"s},
      {"text after a NUL is left out", "\xE4\xB8\xAD\0\xE6\x96\x87\r\n"s,
       "\xD6\xD0\r\n"s},
      {"characters CP936 lacks become one '?' each",
       "a\xF0\x9F\x98\x80"
       "b\xE0\xB8\x81"
       "c"s,
       "a?b?c\r\n"s},
      {"CP936 letters and the euro sign", "\xC3\xA9\xE2\x82\xAC"s,
       "\xA8\xA6\x80\r\n"s},
      {"ill-formed UTF-8 after a mark", "\xEF\xBB\xBF\xC0\x80x"s, "???x\r\n"s},
      {"encoded surrogate", "\xED\xA0\x80"s, "???\r\n"s},
  };
  // One folder serves every case, so each call must overwrite the copy left by the one before.
  TempDir dir;
  for (const Case& c : cases) {
    std::string source_path;
    MakeAnsiCopy(c.source, dir.path(), &source_path);
    EXPECT_EQ(dir.Read("x_ansi.C"), c.copy) << c.what;
  }
}

TEST(MakeAnsiCopyTest, RewritesAnOlderCopyWhole) {
  TempDir dir;
  // A longer old file checks that the copy is truncated and not written over in place.
  dir.Write("x_ansi.C", std::string(1000, 'z'));
  std::string source_path;
  MakeAnsiCopy("a", dir.path(), &source_path);
  EXPECT_EQ(dir.Read("x_ansi.C"), "a\r\n");
}

// The IoError message has the form "cannot create <path>: <system reason>".
TEST(MakeAnsiCopyTest, UnwritableDirectoryThrowsAfterNamingTheCopy) {
  TempDir dir;
  std::string missing = dir.path() + "no/";
  std::string source_path = "a.c";
  try {
    MakeAnsiCopy("a", missing, &source_path);
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot create " + missing +
                                         "x_ansi.C: No such file or directory");
  }
  // The path is changed before the write fails, so the caller still learns where the copy was
  // meant to go.
  EXPECT_EQ(source_path, missing + "x_ansi.C");
}

// A surrogate without its partner becomes one '?' in both code pages.
TEST(FromUtf16Test, Table) {
  struct Case {
    const char* what;
    std::u16string text;
    AnsiCodePage page;
    std::string bytes;
  } cases[] = {
      {"GBK", u"\u4E2D\u6587", AnsiCodePage::kCp936, "\xD6\xD0\xCE\xC4"s},
      {"GBK lacks the emoji", u"a\U0001F600b", AnsiCodePage::kCp936, "a?b"s},
      {"lone high surrogate at the end", u"a\xD800", AnsiCodePage::kCp936,
       "a?"s},
      {"lone low surrogate",
       u"a\xDC00"
       u"b",
       AnsiCodePage::kCp936, "a?b"s},
      {"UTF-8", u"\u4E2D\U0001F600", AnsiCodePage::kUtf8,
       "\xE4\xB8\xAD\xF0\x9F\x98\x80"s},
      {"UTF-8 lone surrogate",
       u"a\xD800"
       u"b",
       AnsiCodePage::kUtf8, "a?b"s},
      {"empty", u"", AnsiCodePage::kCp936, ""s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FromUtf16(c.text, c.page), c.bytes) << c.what;
  }
  // Longer than the converter's output buffer, with a gap in the middle.
  std::u16string long_text(5000, u'\u4E2D');
  long_text[2500] = u'\u0E01';
  std::string gbk = FromUtf16(long_text, AnsiCodePage::kCp936);
  ASSERT_EQ(gbk.size(), 4999u * 2 + 1);
  EXPECT_EQ(gbk.substr(4998, 4), "\xD6\xD0?\xD6"s);
}

}  // namespace
}  // namespace qvb
