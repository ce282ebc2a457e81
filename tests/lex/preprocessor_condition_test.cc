// Conditions are read against one table of macros built the ways a file
// and a command line build it, so each case also checks how the macro
// arrived in the table.
#include "lex/preprocessor_condition.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/errors.h"

namespace qvb {
namespace {

// Short names keep the table rows on one line; kU stands for any condition that cannot be decided
// from the table.
constexpr ConditionValue kF = ConditionValue::kFalse;
constexpr ConditionValue kT = ConditionValue::kTrue;
constexpr ConditionValue kU = ConditionValue::kUnknown;

MacroTable CommonMacros() {
  MacroTable macros;
  for (const char* directive : {
           "#define ONE 1",
           "#define TWO ONE + ONE",  // replaced as text: TWO * 2 is 3
           "#define A B",
           "#define B C",
           "#define C 3",
           "#define SELF SELF",
           "#define RECUR (RECUR + 1)",
           "#define EMPTY",
           "#define PAREN (2)",
           "#define F(x) x",
           "# /* c */ define /* c */ SPACED \\\n 5 // c",
           "%:define DIGRAPH 6",
           "#define GONE 1",
           "#undef GONE",
           "#define AGAIN 1",
           "#define AGAIN 2",
           "#pragma ONE 2",
       }) {
    macros.ApplyDirective(directive);
  }
  // A -D option with no `=` gives the value 1, as CMDLINE == 1 shows, while `BLANK=` defines an
  // empty body.
  macros.ApplyDefineOption("CMDLINE");
  macros.ApplyDefineOption("VALUE=7");
  macros.ApplyDefineOption("BLANK=");
  // FN becomes function-like: #ifdef FN is true, but a call FN(1, 2) cannot be evaluated.
  macros.ApplyDefineOption("FN(a,b)=a+b");
  macros.ApplyDefineOption("UNDONE=1");
  // A -U after a -D of the same name removes it, so defined UNDONE is false.
  macros.ApplyUndefineOption("UNDONE");
  // Under a condition nobody could evaluate.
  macros.ApplyDirectiveAsUnknown("#define MAYBE 1");
  // A name applied this way has an unknown state: #ifdef MAYBE and #ifndef ONE_MAYBE_GONE are kU,
  // yet `defined MAYBE || 1` is still true.
  macros.ApplyDirectiveAsUnknown("#undef ONE_MAYBE_GONE");
  return macros;
}

struct Case {
  const char* directive;
  ConditionValue expected;
};

// Arithmetic is done in 64 bits. Signed overflow on + wraps, so the largest value + 1 is below 0,
// while the smallest value / -1 is kU. So is a literal too big for 64 unsigned bits, or a shift by
// 64 or by a negative count. An undecidable side is skipped when && or || is decided by the other
// side, or when ?: takes the other branch. An unknown name reads as 0, and a lone EMPTY leaves no
// expression.
TEST(EvaluateConditionTest, Table) {
  const Case cases[] = {
      // Precedence and associativity.
      {"#if 1 + 2 * 3 == 7", kT},
      {"#if 1 << 2 + 1 == 8", kT},
      {"#if 2 > 1 == 1", kT},
      {"#if (1 | 2 ^ 3 & 4) == 3", kT},
      {"#if 10 - 4 - 3 == 3 && 7 / 2 * 2 == 6", kT},
      {"#if -7 / 2 == -3 && -7 % 2 == -1", kT},
      {"#if (0 ? 1 : 0 ? 2 : 3) == 3", kT},
      {"#if !0 + ~0 == 0 && - - 1 == 1", kT},
      {"#if 1 and not 0 && (6 bitand 3) == 2", kT},
      // Signed and unsigned.
      {"#if -1 < 0u", kF},
      {"#if -1 < 0", kT},
      {"#if 0xFFFFFFFFFFFFFFFF == -1 && 18446744073709551615 > 0", kT},
      {"#if (1 ? -1 : 0u) > 0", kT},
      {"#if -1 >> 1 == -1 && -1u >> 63 == 1", kT},
      {"#if 9223372036854775807 + 1 < 0", kT},
      {"#if (-9223372036854775807 - 1) / -1", kU},
      {"#if 18446744073709551616", kU},
      {"#if 1 << 64", kU},
      {"#if 1 << -1", kU},
      // Literals.
      {"#if 0x1F == 31 && 017 == 15 && 0b101 == 5 && 1'000'000 == 1000000", kT},
      {"#if 10UL + 2ll + 3LLU + 4uz == 19 && 1u - 2 > 0", kT},
      {"#if 'a' == 97 && '\\n' == 10 && '\\0' == 0 && '\\x41' == 'A' && "
       "'\\101' == 65 && '\\'' == 39",
       kT},
      {"#if 1lL", kU},
      {"#if 08", kU},
      {"#if 0x", kU},
      {"#if 1.0", kU},
      {"#if 1e3", kU},
      {"#if 'ab'", kU},
      {"#if L'a'", kU},
      {"#if '\\xff'", kU},
      {"#if \"s\"", kU},
      {"#if 'a", kU},
      // defined and identifiers.
      {"#if defined ONE && defined(EMPTY) && defined F && !defined NOPE", kT},
      {"#if defined GONE || defined UNDONE", kF},
      {"#if !defined NOPE || NOPE", kT},
      {"#if !defined ONE || NOPE", kF},
      {"#if defined", kU},
      {"#if defined(ONE", kU},
      {"#if NOPE == 0 && !NOPE", kT},
      {"#if true && !false", kT},
      // Object-like macros, from directives and from the command line.
      {"#if TWO * 2 == 3", kT},
      {"#if A == 3 && PAREN == 2 && SPACED == 5 && DIGRAPH == 6", kT},
      {"#if AGAIN == 2", kT},
      {"#if SELF", kF},
      {"#if RECUR == 1", kT},
      {"#if EMPTY", kU},
      {"#if EMPTY 1", kT},
      {"#if CMDLINE == 1 && VALUE == 7 && BLANK + 1 == 1", kT},
      // What cannot be evaluated, and what does not depend on it.
      {"#if F(1)", kU},
      {"#if F", kU},
      {"#if FN(1, 2) == 3", kU},
      {"#if __has_include(<x.h>)", kU},
      {"#if __has_cpp_attribute(nodiscard) >= 201603L", kU},
      {"#if HEADER_MACRO(1)", kU},
      {"#if 0 && F(1)", kF},
      {"#if F(1) && 0", kF},
      {"#if 1 || __has_include(\"x.h\")", kT},
      {"#if F(1) || 1", kT},
      {"#if 1 && F(1)", kU},
      {"#if 0 || F(1)", kU},
      {"#if 0 ? F(1) : 5", kT},
      {"#if (1 ? 2 : F(1)) > 1", kT},
      {"#if (1 ? -1 : F(1)) < 0", kU},
      {"#if 1 / 0", kU},
      {"#if 1 % (1 - 1)", kU},
      {"#if 0 && 1 / 0", kF},
      {"#if 0 && (", kU},
      {"#if 0 && 'ab'", kF},
      // #ifdef and its kin.
      {"#ifdef ONE", kT},
      {"#ifndef ONE", kF},
      {"#elifdef NOPE", kF},
      {"#elifndef NOPE", kT},
      {"#ifdef FN", kT},
      {"#ifdef __has_include", kU},
      {"#ifdef MAYBE", kU},
      {"#ifndef ONE_MAYBE_GONE", kU},
      {"#if MAYBE", kU},
      {"#if defined(MAYBE)", kU},
      {"#if defined MAYBE || 1", kT},
      {"#if defined(__has_include)", kU},
      {"#ifdef", kU},
      {"#ifdef 1", kU},
      {"#ifndef NOPE extra", kT},
      // Spelling of the directive.
      {"%:if 1", kT},
      {"%: ifdef ONE", kT},
      {"# /* c */ elif /* c */ 1 // c", kT},
      {"#if 1 /* c\n */ + 1 == 2", kT},
      {"#if 1 \\\n + 1 == 2", kT},
      {"#if 0 \\\r\n || 1", kT},
      {"#if 1 // == 2", kT},
      // Not conditions, or malformed ones.
      {"#else", kU},
      {"#endif", kU},
      {"#define X 1", kU},
      {"#if", kU},
      {"", kU},
      {"#iff 1", kU},
      {"#if$x 1", kU},
      {"#if 1 1", kU},
      {"#if (1", kU},
      {"#if 1)", kU},
      {"#if 1 = 1", kU},
  };
  // The table is built once and read by every row without change.
  const MacroTable macros = CommonMacros();
  for (const Case& c : cases) {
    EXPECT_EQ(EvaluateCondition(c.directive, macros), c.expected)
        << c.directive;
  }
}

// Limits: each input is first checked just inside the limit, so that a
// kUnknown past it comes from the limit and not from a fault.
TEST(EvaluateConditionTest, HostileInputsStayCheap) {
  // With an empty table, any result here comes from the limits alone.
  const MacroTable none;
  const auto nested = [](int depth) {
    return "#if " + std::string(depth, '(') + "1" + std::string(depth, ')');
  };
  // Fifty levels of parentheses still evaluate, while 500 give kU, so the nesting limit lies
  // between the two.
  EXPECT_EQ(EvaluateCondition(nested(50), none), kT);
  EXPECT_EQ(EvaluateCondition(nested(500), none), kU);
  // A million parentheses or a million unary minuses must also end in kU.
  EXPECT_EQ(EvaluateCondition(nested(1000000), none), kU);
  EXPECT_EQ(EvaluateCondition("#if " + std::string(1000000, '-') + "1", none),
            kU);

  // A chain M0 -> M1 -> ... -> M<n> -> 1.
  const auto chain = [](int length) {
    MacroTable macros;
    for (int i = 0; i < length; ++i) {
      macros.Define("M" + std::to_string(i), "M" + std::to_string(i + 1));
    }
    macros.Define("M" + std::to_string(length), "1");
    return macros;
  };
  // Twenty replacements reach 1; a chain of 100000 hits the replacement limit and gives kU.
  EXPECT_EQ(EvaluateCondition("#if M0", chain(20)), kT);
  EXPECT_EQ(EvaluateCondition("#if M0", chain(100000)), kU);

  // Each E<i> names E<i+1> twice: 2^40 replacements, all empty in the end.
  MacroTable doubling;
  for (int i = 0; i < 40; ++i) {
    const std::string next = "E" + std::to_string(i + 1);
    doubling.Define("E" + std::to_string(i), next + " " + next);
  }
  doubling.Define("E40", "");
  // E35 expands to 2^5 = 32 empty copies of E40, which leaves `1`; E0 would need 2^40 and is cut
  // off as kU.
  EXPECT_EQ(EvaluateCondition("#if E35 1", doubling), kT);
  EXPECT_EQ(EvaluateCondition("#if E0 1", doubling), kU);
}

// Without the build's flags a name nobody mentioned may come from a header:
// unknown, until the file or the command line says otherwise.
TEST(MacroTableTest, UnlistedNamesCanBeUnknown) {
  MacroTable macros;
  // Names no directive or option mentions become unknown. An #undef still makes GONE known as
  // undefined, so it is false under #ifdef and counts as 0 in GONE + HERE.
  macros.SetUnlistedUnknown(true);
  macros.ApplyDirective("#undef GONE");
  macros.ApplyDirective("#define HERE 2");
  const Case cases[] = {
      {"#ifdef NOBODY", kU},        {"#if NOBODY", kU},
      {"#if 1 || NOBODY", kT},      {"#ifdef GONE", kF},
      {"#if GONE + HERE == 2", kT}, {"#if defined(HERE) && !defined GONE", kT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvaluateCondition(c.directive, macros), c.expected)
        << c.directive;
  }
}

// One bad argument: the text, whether it is given to -U rather than -D, and the exact message the
// exception must carry.
struct OptionError {
  const char* argument;
  bool undefine;
  const char* message;
};

// Each message quotes the argument and names what is wrong with it, including an empty one.
TEST(MacroTableTest, BadOptionsAreNamed) {
  const OptionError cases[] = {
      {"", false,
       "invalid -D argument \"\": it does not begin with a macro name"},
      {"1X", false,
       "invalid -D argument \"1X\": it does not begin with a macro name"},
      {"=3", false,
       "invalid -D argument \"=3\": it does not begin with a macro name"},
      {"X+1", false,
       "invalid -D argument \"X+1\": \"=\" or \"(\" must follow the macro "
       "name"},
      {"F(a", false,
       "invalid -D argument \"F(a\": its parameter list has no \")\""},
      {"F(a)b", false,
       "invalid -D argument \"F(a)b\": \"=\" must follow its parameter list"},
      {"X=1", true, "invalid -U argument \"X=1\": it is not a macro name"},
      {"", true, "invalid -U argument \"\": it is not a macro name"},
  };
  for (const OptionError& c : cases) {
    // A fresh table for each row keeps one row's definitions out of another.
    MacroTable macros;
    try {
      if (c.undefine) {
        macros.ApplyUndefineOption(c.argument);
      } else {
        macros.ApplyDefineOption(c.argument);
      }
      // This is reached only when the option was accepted without throwing.
      ADD_FAILURE() << "no error for " << c.argument;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace qvb
