/*
 * Classifies the text of one preprocessor directive for conditional compilation, over byte or
 * UTF-16 text. ClassifyDirective steps past the `#` or `%:` and uses SkipSpace to pass blanks,
 * comments and spliced line ends. It reads the name as a run of word units and compares it with
 * NameIs, and for #if and #elif it also checks whether the condition is a lone 0.
 */
#include "lex/conditional_directive.h"

#include <type_traits>

#include "lex/unit_classes.h"

namespace qvb {
namespace {

template <typename Unit>
unsigned ValueOf(Unit c) {
  // Casting through the unsigned type keeps a byte such as 0xE9 at 233 rather than a negative
  // value, so it never passes as a blank.
  return static_cast<std::make_unsigned_t<Unit>>(c);
}

// True when `text` holds `ascii` at `at`.
template <typename Unit>
bool HasAt(std::basic_string_view<Unit> text, size_t at,
           std::string_view ascii) {
  // Testing size < at first keeps size - at from wrapping when at lies past the end.
  if (text.size() < at || text.size() - at < ascii.size()) return false;
  for (size_t i = 0; i < ascii.size(); ++i) {
    if (text[at + i] != Unit(ascii[i])) return false;
  }
  return true;
}

// Skips blanks, comments and escaped line ends from `at`.
template <typename Unit>
size_t SkipSpace(std::basic_string_view<Unit> text, size_t at) {
  while (at < text.size()) {
    const Unit c = text[at];
    if (ValueOf(c) <= 0x20 && !IsLineEndUnit(c)) {
      ++at;
    } else if (c == Unit('\\') && at + 1 < text.size() &&
               IsLineEndUnit(text[at + 1])) {
      at += 2;
      // A CR LF after the backslash is consumed as one line end.
      if (at < text.size() && text[at - 1] == Unit('\r') &&
          text[at] == Unit('\n')) {
        ++at;
      }
    } else if (HasAt(text, at, "/*")) {
      at += 2;
      while (at < text.size() && !HasAt(text, at, "*/")) ++at;
      // An unclosed comment runs to the end of the text.
      at = at < text.size() ? at + 2 : text.size();
    } else if (HasAt(text, at, "//")) {
      // A line comment ends the directive, so nothing after it counts.
      return text.size();
    } else {
      return at;
    }
  }
  return at;
}

template <typename Unit>
bool NameIs(std::basic_string_view<Unit> name, std::string_view ascii) {
  return name.size() == ascii.size() && HasAt(name, 0, ascii);
}

}  // namespace

template <typename Unit>
ConditionalDirective ClassifyDirective(std::basic_string_view<Unit> directive) {
  // After the `#`, or the `%:` that spells it.
  const size_t hash = HasAt(directive, 0, "%:") ? 2 : 1;
  // An empty directive starts at 0 so that substr stays in range. Its name is then empty and its
  // kind kNone.
  size_t at = SkipSpace(directive, directive.empty() ? 0 : hash);
  size_t end = at;
  while (end < directive.size() && IsWordUnit(directive[end])) ++end;
  const std::basic_string_view<Unit> name = directive.substr(at, end - at);

  ConditionalDirective result;
  if (NameIs(name, "if") || NameIs(name, "ifdef") || NameIs(name, "ifndef")) {
    result.kind = Conditional::kIf;
  } else if (NameIs(name, "elif") || NameIs(name, "elifdef") ||
             NameIs(name, "elifndef") || NameIs(name, "else")) {
    result.kind = Conditional::kElse;
  } else if (NameIs(name, "endif")) {
    result.kind = Conditional::kEndif;
  }
  if (NameIs(name, "if") || NameIs(name, "elif")) {
    at = SkipSpace(directive, end);
    result.never_taken = at < directive.size() && directive[at] == Unit('0') &&
                         SkipSpace(directive, at + 1) == directive.size();
  }
  return result;
}

// Only char and char16_t are instantiated, so any other unit type fails to link.
template ConditionalDirective ClassifyDirective(std::string_view directive);
template ConditionalDirective ClassifyDirective(std::u16string_view directive);

}  // namespace qvb
