// Generated function bodies full of text whose bytes equal box codes:
// UTF-8 (accented Latin, CJK wide characters, emoji, combining marks) or
// GBK, for the tests that check that such text survives every road to a
// diagram.
#ifndef QVB_TESTS_PIPELINE_BODY_GENERATOR_H_
#define QVB_TESTS_PIPELINE_BODY_GENERATOR_H_

#include <iconv.h>

#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/diagram_frame.h"
#include "testing/terminal_columns.h"

namespace qvb {

// `gbk` in UTF-8, or "" when it does not convert.
inline std::string GbkToUtf8(std::string_view gbk) {
  iconv_t cd = iconv_open("UTF-8", "GB18030");
  std::string in(gbk), out(gbk.size() * 2 + 4, '\0');
  char* src = in.data();
  char* dst = out.data();
  size_t src_left = in.size(), dst_left = out.size();
  const bool ok = iconv(cd, &src, &src_left, &dst, &dst_left) != (size_t)-1;
  iconv_close(cd);
  if (!ok) return "";
  out.resize(out.size() - dst_left);
  return out;
}

inline std::string Utf8Of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

inline bool HoldsBoxCode(std::string_view s) {
  for (char c : s) {
    if (BoxArms(static_cast<unsigned char>(c)) != 0) return true;
  }
  return false;
}

// Characters that hold bytes equal to box codes, and some that do not.
inline std::vector<std::string> Utf8Pool() {
  std::vector<std::string> pool;
  // Every two-byte character led by a box code (C2-C5, D9, DA), and every
  // one whose second byte is one (B3, B4, BF).
  for (char32_t c = 0x80; c < 0x800; ++c) {
    const std::string s = Utf8Of(c);
    if (HoldsBoxCode(s) && Columns(s) == 1) pool.push_back(s);
  }
  // CJK wide characters holding B3, B4 or BF, a few thousand of them.
  for (char32_t c = 0x4E00; c < 0x9FA0; ++c) {
    if (HoldsBoxCode(Utf8Of(c))) pool.push_back(Utf8Of(c));
  }
  for (char32_t c : {U'中', U'文', U'字', U'é', U'😳', U'💿', U'🌳', U'Ａ'}) {
    pool.push_back(Utf8Of(c));
  }
  pool.push_back("a\u0333");  // a combining mark whose second byte is B3
  return pool;
}

// GBK characters that hold bytes equal to box codes (as lead or trail, the
// GBK extension's trail bytes 40-7E included), each two columns wide.
inline std::vector<std::string> GbkPool() {
  std::vector<std::string> pool;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F || lead == 0xA9) continue;  // A9xx are box glyphs
      // Letters only among the ASCII trails, so that a pair never ends in
      // a quote, brace or backslash that C would read.
      if (trail < 0x80 && !std::isalpha(trail)) continue;
      const std::string s = {static_cast<char>(lead), static_cast<char>(trail)};
      if (!HoldsBoxCode(s)) continue;
      const std::string utf8 = GbkToUtf8(s);
      if (!utf8.empty() && Columns(utf8) == 2) pool.push_back(s);
    }
  }
  for (const char* s : {"\xD6\xD0", "\xCE\xC4", "\xBA\xBA", "\xD7\xD6"}) {
    pool.push_back(s);
  }
  return pool;
}

// Raw function bodies (from after the opening brace through the closing
// one) whose statements hold text drawn from a pool.
class BodyGenerator {
 public:
  BodyGenerator(uint32_t seed, const std::vector<std::string>& pool)
      : rng_(seed), pool_(pool) {}

  std::string Body() {
    std::string out;
    for (int n = Pick(1, 6); n > 0; --n) Statement(&out, 0);
    return out + "}\n";
  }

 private:
  int Pick(int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng_);
  }

  // Text of up to `max` characters; runs of one character now and then, so
  // that wrapped rows stack the same bytes column over column.
  std::string Text(int max) {
    std::string out;
    const int n = Pick(0, max);
    if (Pick(0, 3) == 0) {
      const std::string c = pool_[Pick(0, pool_.size() - 1)];
      for (int i = 0; i < n; ++i) out += c;
      return out;
    }
    for (int i = 0; i < n; ++i) {
      switch (Pick(0, 5)) {
        case 0:
          out += ' ';
          break;
        case 1:
          out += static_cast<char>('a' + Pick(0, 25));
          break;
        default:
          out += pool_[Pick(0, pool_.size() - 1)];
      }
    }
    return out;
  }

  std::string Simple() {
    switch (Pick(0, 4)) {
      case 0:
        return "puts(\"" + Text(Pick(0, 3) == 0 ? 160 : 20) + "\");";
      case 1:
        return "x = \"" + Text(12) + "\";";
      case 2:
        return "f(\"" + Text(8) + "\", \"" + Text(8) + "\");";
      case 3:
        return "return \"" + Text(6) + "\";";
      default:
        return "n++;";
    }
  }

  std::string Condition() { return "s == \"" + Text(10) + "\""; }

  void Statement(std::string* out, int depth) {
    const int kind = depth >= 3 ? 0 : Pick(0, 7);
    switch (kind) {
      case 1:
        *out += "if (" + Condition() + ") {\n";
        Block(out, depth);
        if (Pick(0, 1)) {
          *out += "} else {\n";
          Block(out, depth);
        }
        *out += "}\n";
        return;
      case 2:
        *out += "while (" + Condition() + ") {\n";
        Block(out, depth);
        *out += "}\n";
        return;
      case 3:
        *out += "for (i = 0; i < n; i++) {\n";
        Block(out, depth);
        *out += "}\n";
        return;
      case 4:
        *out += "switch (c) {\ncase 1:\n";
        Block(out, depth);
        *out += "break;\ndefault:\n";
        Block(out, depth);
        *out += "}\n";
        return;
      case 5:
        *out += "#define MSG \"" + Text(10) + "\"\n";
        return;
      case 6:
        *out += "auto g = [&](const char *s) {\n";
        Block(out, depth);
        *out += "};\n";
        return;
      default:
        *out += Simple() + "\n";
    }
  }

  void Block(std::string* out, int depth) {
    for (int n = Pick(1, 3); n > 0; --n) Statement(out, depth + 1);
  }

  std::mt19937 rng_;
  const std::vector<std::string>& pool_;
};

}  // namespace qvb

#endif  // QVB_TESTS_PIPELINE_BODY_GENERATOR_H_
