/*
 * Finds where quoted and raw literals end, and which words before a quote make a literal prefix,
 * over byte or UTF-16 text. PrefixOf decides whether a word before a quote starts a literal and
 * whether that literal is raw. RawStringEnd or QuotedLiteralEnd then finds its end, the latter
 * using LineEndLength so that a backslash and the line end after it act as one splice.
 */
#include "lex/literals.h"

#include <type_traits>

namespace qvb {
namespace {

template <typename Unit>
bool Spells(std::basic_string_view<Unit> word, std::string_view ascii) {
  if (word.size() != ascii.size()) return false;
  for (size_t i = 0; i < ascii.size(); ++i) {
    if (word[i] != static_cast<Unit>(ascii[i])) return false;
  }
  return true;
}

}  // namespace

template <typename Unit>
size_t LineEndLength(std::basic_string_view<Unit> text, size_t at) {
  if (at >= text.size()) return 0;
  if (text[at] == static_cast<Unit>('\n')) return 1;
  if (text[at] != static_cast<Unit>('\r')) return 0;
  // A CR followed by LF is one two-unit line end; a lone CR counts as one unit.
  return at + 1 < text.size() && text[at + 1] == static_cast<Unit>('\n') ? 2
                                                                         : 1;
}

template <typename Unit>
LiteralSpan QuotedLiteralEnd(std::basic_string_view<Unit> text, size_t quote) {
  const Unit q = text[quote];
  size_t p = quote + 1;
  while (p < text.size()) {
    const Unit c = text[p];
    if (c == q) return {p + 1, true};
    if (c == static_cast<Unit>('\\')) {
      // A backslash skips its whole line end when one follows, so a backslash, CR and LF advance
      // three units. Otherwise it skips exactly one unit, which may be a quote. A backslash as the
      // last unit runs p past the end, and the literal is reported cut short at text.size().
      const size_t line_end = LineEndLength(text, p + 1);
      p += 1 + (line_end > 0 ? line_end : 1);
      continue;
    }
    if (c == static_cast<Unit>('\n') || c == static_cast<Unit>('\r')) {
      // A literal cut short ends at its line end, not past it.
      return {p, false};
    }
    ++p;
  }
  return {text.size(), false};
}

template <typename Unit>
LiteralPrefix PrefixOf(std::basic_string_view<Unit> word, Unit quote) {
  // Plain prefixes are matched before the quote is looked at, so u8 before an apostrophe gives
  // kPlain, while R before one gives kNone.
  for (std::string_view plain : {"L", "u", "U", "u8"}) {
    if (Spells(word, plain)) return LiteralPrefix::kPlain;
  }
  if (quote != static_cast<Unit>('"')) return LiteralPrefix::kNone;
  for (std::string_view raw : {"R", "LR", "uR", "UR", "u8R"}) {
    if (Spells(word, raw)) return LiteralPrefix::kRaw;
  }
  return LiteralPrefix::kNone;
}

template <typename Unit>
size_t RawStringEnd(std::basic_string_view<Unit> text, size_t quote) {
  constexpr size_t kMaxDelimiter = 16;
  // The delimiter may hold up to 16 units: the loop still runs at p = quote + 17, so a `(` there
  // is seen.
  for (size_t p = quote + 1; p < text.size() && p - quote - 1 <= kMaxDelimiter;
       ++p) {
    const Unit c = text[p];
    if (c == static_cast<Unit>('(')) {
      const std::basic_string_view<Unit> delimiter =
          text.substr(quote + 1, p - quote - 1);
      for (size_t j = p + 1; j < text.size(); ++j) {
        if (text[j] == static_cast<Unit>(')') &&
            text.substr(j + 1, delimiter.size()) == delimiter &&
            j + 1 + delimiter.size() < text.size() &&
            text[j + 1 + delimiter.size()] == static_cast<Unit>('"')) {
          // Example: in R"ab(x)ab" the quote is at 1, the `(` at 4 and the closing `)` at 6. 6 + 2
          // + 2 gives 10, just past the final quote.
          return j + delimiter.size() + 2;
        }
      }
      // Once the `(` is found, a missing close runs the raw string to the end of the text instead
      // of giving npos.
      return text.size();
    }
    if (c == static_cast<Unit>(')') || c == static_cast<Unit>('\\') ||
        c == static_cast<Unit>('"') ||
        static_cast<std::make_unsigned_t<Unit>>(c) <= 0x20) {
      return std::basic_string_view<Unit>::npos;
    }
  }
  return std::basic_string_view<Unit>::npos;
}

// Only char and char16_t are instantiated, so templates for other unit types fail to link.
template size_t LineEndLength(std::string_view text, size_t at);
template size_t LineEndLength(std::u16string_view text, size_t at);
template LiteralSpan QuotedLiteralEnd(std::string_view text, size_t quote);
template LiteralSpan QuotedLiteralEnd(std::u16string_view text, size_t quote);
template LiteralPrefix PrefixOf(std::string_view word, char quote);
template LiteralPrefix PrefixOf(std::u16string_view word, char16_t quote);
template size_t RawStringEnd(std::string_view text, size_t quote);
template size_t RawStringEnd(std::u16string_view text, size_t quote);

}  // namespace qvb
