// One reading of a directive for the scanner and the collector (bytes) and
// for the engine (16-bit units): each case is checked in both.
#include "lex/conditional_directive.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "protocol/byte_units.h"

namespace qvb {
namespace {

// One row of the table: the directive as written, the kind it should be read as, and whether it
// names a branch that can never be taken.
struct Case {
  const char* directive;
  Conditional kind;
  bool never_taken;
};

// Blanks, tabs, the `%:` digraph, comments and line splices may stand around the keyword, yet only
// a condition that is a lone `0` marks a branch never taken: `#if 00`, `#if 0 && X`, `#ifdef 0`
// and `#else 0` do not. The keyword must also end where it should: `#iff`, `#if_x`, `#if$x`, a
// non-ASCII byte after it, or a comment never closed, each gives kNone.
TEST(ClassifyDirectiveTest, Table) {
  const Case cases[] = {
      {"#if X", Conditional::kIf, false},
      {"#ifdef X", Conditional::kIf, false},
      {"#ifndef X", Conditional::kIf, false},
      {"#if 0", Conditional::kIf, true},
      {"# if 0 ", Conditional::kIf, true},
      {"#\tif\t0\t", Conditional::kIf, true},
      {"%:if 0", Conditional::kIf, true},
      {"#if 0 /* off */", Conditional::kIf, true},
      {"#if /* a */ 0 // off", Conditional::kIf, true},
      {"#/* a */if 0", Conditional::kIf, true},
      {"#if \\\n0", Conditional::kIf, true},
      {"#if \\\r\n0", Conditional::kIf, true},
      {"#if 00", Conditional::kIf, false},
      {"#if 0 && X", Conditional::kIf, false},
      {"#if 1", Conditional::kIf, false},
      {"#if", Conditional::kIf, false},
      {"#elif 0", Conditional::kElse, true},
      {"#elif X", Conditional::kElse, false},
      {"#elifdef X", Conditional::kElse, false},
      {"#elifndef X", Conditional::kElse, false},
      {"#else", Conditional::kElse, false},
      {"#else 0", Conditional::kElse, false},
      {"#endif", Conditional::kEndif, false},
      {"#  endif // X", Conditional::kEndif, false},
      {"#ifdef 0", Conditional::kIf, false},
      {"#define X", Conditional::kNone, false},
      {"#include <a.h>", Conditional::kNone, false},
      {"#pragma once", Conditional::kNone, false},
      {"#", Conditional::kNone, false},
      {"", Conditional::kNone, false},
      {"#iff", Conditional::kNone, false},
      {"#if$x", Conditional::kNone, false},
      {"#if_x", Conditional::kNone, false},
      {"#if\xC3\xA9", Conditional::kNone, false},
      {"#endif2", Conditional::kNone, false},
      {"#/* never closed", Conditional::kNone, false},
  };
  for (const Case& c : cases) {
    const ConditionalDirective bytes =
        ClassifyDirective(std::string_view(c.directive));
    EXPECT_EQ(bytes.kind, c.kind) << c.directive;
    EXPECT_EQ(bytes.never_taken, c.never_taken) << c.directive;
    // The same row runs through the 16-bit overload, and both readings must agree on kind and on
    // never_taken, the non-ASCII row included.
    const std::u16string widened = Widen(c.directive);
    const ConditionalDirective units =
        ClassifyDirective(std::u16string_view(widened));
    EXPECT_EQ(units.kind, c.kind) << c.directive << " (widened)";
    EXPECT_EQ(units.never_taken, c.never_taken) << c.directive << " (widened)";
  }
}

}  // namespace
}  // namespace qvb
