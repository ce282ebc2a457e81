// The classes of units that C and C++ source is read by, for every part
// that reads source text: the scanner, the body collector and the engine.
// Each takes char or a 16-bit unit type.
#ifndef QVB_LEX_UNIT_CLASSES_H_
#define QVB_LEX_UNIT_CLASSES_H_

#include <type_traits>

namespace qvb {

// Letters, digits, '_', '$' (which GCC and Clang take in identifiers) and
// every unit from 0x80 up: the bytes of a UTF-8 or GBK character, or the
// 16-bit units that carry them to the engine, belong to the word around
// them. `Unit` is char or a 16-bit unit type.
template <typename Unit>
constexpr bool IsWordUnit(Unit c) {
  const auto u = static_cast<std::make_unsigned_t<Unit>>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
         (u >= '0' && u <= '9') || u == '_' || u == '$' || u >= 0x80;
}

template <typename Unit>
constexpr bool IsDigitUnit(Unit c) {
  return c >= Unit('0') && c <= Unit('9');
}

// The blanks within a line: space, tab, vertical tab and form feed.
template <typename Unit>
constexpr bool IsLineBlank(Unit c) {
  return c == Unit(' ') || c == Unit('\t') || c == Unit('\v') ||
         c == Unit('\f');
}

// LF or CR, either of which ends a line (CR LF is one line end).
template <typename Unit>
constexpr bool IsLineEndUnit(Unit c) {
  return c == Unit('\n') || c == Unit('\r');
}

}  // namespace qvb

#endif  // QVB_LEX_UNIT_CLASSES_H_
