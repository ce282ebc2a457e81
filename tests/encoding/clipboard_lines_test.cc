/*
 * Checks that ClipboardLines splits text at "\r\n", "\n" or "\r". A final line end adds no empty
 * line, a line end after another one gives an empty line, and a NUL ends the text. No text gives
 * no lines.
 */
#include "encoding/clipboard_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace qvb {
namespace {

using std::string_literals::operator""s;

TEST(ClipboardLinesTest, Table) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"int a;", {"int a;"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {"a\0b\r\nc"s, {"a"}},
      {std::string(10000, 'x') + "\r\ny", {std::string(10000, 'x'), "y"}},
  };
  for (const Case& c : cases) {
    // The views point into c.text, so they are copied while c is still alive.
    std::vector<std::string_view> got = ClipboardLines(c.text);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.lines)
        << c.text.substr(0, 20);
  }
}

}  // namespace
}  // namespace qvb
