// Properties over many generated bodies: random statement trees written as
// C, and mutations of them (cut short, stray brackets, random units).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "engine/diagram_engine.h"
#include "testing/diagram_checks.h"

namespace qvb {
namespace {

// The text beyond ASCII that generated bodies hold.
enum class Script {
  kMixed,  // GB2312 and UTF-8 side by side, as no real body has them
  kUtf8,   // Chinese in UTF-8 only
  kGbk,    // Chinese in GB2312 only
};

// Writes random C statement bodies from a seeded std::mt19937, so one seed always yields the same
// sequence of bodies. Statement, Sub and Block call one another recursively, passing a depth.
// Statement stops opening compounds once depth passes 4, which bounds how deep the recursion goes.
class BodyGenerator {
 public:
  explicit BodyGenerator(uint32_t seed, Script script = Script::kMixed)
      : rng_(seed), script_(script) {}

  // A body as the collector leaves it: one line, LF after directives,
  // ending in the closing brace.
  std::string Body() {
    std::string out;
    // At least one top-level statement, so even the smallest body has code before its brace.
    int n = Pick(1, 8);
    for (int i = 0; i < n; ++i) Statement(&out, 0);
    out += "}";
    return out;
  }

  // Both bounds are inclusive, as with std::uniform_int_distribution: Pick(0, 1) returns 0 or 1.
  int Pick(int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng_);
  }
  std::mt19937& rng() { return rng_; }

 private:
  // `n` Chinese characters of the body's script, taken from a short
  // sentence.
  std::string Chinese(int n) {
    static const char* kUtf8[] = {"\xE4\xB8\xAD", "\xE6\x96\x87",
                                  "\xE5\xAD\x97", "\xE7\xAC\xA6",
                                  "\xE4\xB8\xB2"};
    static const char* kGb[] = {"\xD6\xD0", "\xCE\xC4", "\xD7\xD6", "\xB7\xFB",
                                "\xB4\xAE"};
    // Under kMixed the script is drawn once per call, so one run of characters is all UTF-8 or all
    // GB2312, while separate runs in the same body may differ.
    bool utf8 = script_ == Script::kUtf8 ||
                (script_ == Script::kMixed && Pick(0, 1) == 0);
    std::string out;
    // Each character is a whole multi-byte sequence from one table, so a run never holds a split
    // character.
    for (int i = 0; i < n; ++i) out += (utf8 ? kUtf8 : kGb)[Pick(0, 4)];
    return out;
  }
  std::string Name() {
    static const char* kNames[] = {"x",
                                   "count",
                                   "p->next",
                                   "a[i]",
                                   "buf",
                                   "ns::value",
                                   "n",
                                   "very_long_identifier_name_here",
                                   "ctx->state.options[OPTION_TIMEOUT]"};
    // Values 0 to 8 index kNames; 9 gives one Chinese character and 10 gives two, so about two in
    // eleven names are non-ASCII.
    int k = Pick(0, 10);
    return k < 9 ? kNames[k] : Chinese(k == 9 ? 1 : 2);
  }
  std::string Expr() {
    // Value 7 falls to the default, a bare name. The other cases put braces, semicolons and quotes
    // inside strings, character literals, digit separators and a lambda, where they must not be
    // taken as structure.
    switch (Pick(0, 7)) {
      case 0:
        return Name() + " < " + std::to_string(Pick(0, 1'000'000));
      case 1:
        return "f(" + Name() + ", " + Name() + ")";
      case 2:
        return Name() + " == '}'";
      case 3:
        return "strcmp(s, \"a;b{c}\\\"\") != 0";
      case 4:
        return Name() + " && (" + Name() + " || !" + Name() + ")";
      case 5:
        return "1'000'000 > " + Name();
      case 6:
        return "g([&](int q) { return q + 1; })";
      default:
        return Name();
    }
  }
  void Simple(std::string* out) {
    // Value 15 reaches the default, a labelled statement whose label `out` is the target of the
    // `goto out;` in case 6.
    switch (Pick(0, 15)) {
      case 0:
        *out += Name() + " = " + Expr() + "; ";
        break;
      case 1:
        *out += "int v[] = {1, 2, 3}; ";
        break;
      case 2:
        *out += "auto g = [&](int q) { if (q) return 1; return 2; }; ";
        break;
      case 3:
        *out += "return " + Expr() + "; ";
        break;
      case 4:
        *out += "break; ";
        break;
      case 5:
        *out += "continue; ";
        break;
      case 6:
        *out += "goto out; ";
        break;
      case 7:
        *out += "throw Error(\"bad\"); ";
        break;
      case 8:
        *out += "FOO(" + Name() + ") ";
        break;
      case 9:
        *out += "s = R\"d(a \"quoted\" ) text)d\"; ";
        break;
      case 10:
        *out +=
            "printf(\"%d items in a rather long message that must "
            "wrap somewhere\\n\", " +
            Name() + "); ";
        break;
      case 11:
        *out += "; ";
        break;
      case 12:
        *out += "c = L'\\''; ";
        break;
      case 13:
        *out += "puts(\"" + Chinese(Pick(1, 40)) + "\"); ";
        break;
      case 14:
        *out += "result = some_function_name(" + Name() +
                ", ptr->field.member, &other->value, sizeof(struct thing)); ";
        break;
      default:
        *out += "out: " + Name() + "++; ";
        break;
    }
  }
  void Block(std::string* out, int depth) {
    *out += "{ ";
    // Zero to three statements, so empty blocks `{ }` occur too.
    int n = Pick(0, 3);
    for (int i = 0; i < n; ++i) Statement(out, depth + 1);
    *out += "} ";
  }
  void Sub(std::string* out, int depth) {
    // One time in three the sub-statement is a single unbraced statement one level deeper.
    // Otherwise it is a block at the same depth, since Block adds the level for its own
    // statements.
    if (Pick(0, 2) == 0) {
      Statement(out, depth + 1);
    } else {
      Block(out, depth);
    }
  }
  void Statement(std::string* out, int depth) {
    // Past depth 4 the kind is forced to 0. Kind 0 and kind 18 have no case label, so both reach
    // the default and write a simple statement.
    int kind = depth > 4 ? 0 : Pick(0, 18);
    switch (kind) {
      case 1:
        *out += "if (" + Expr() + ") ";
        Sub(out, depth);
        if (Pick(0, 1)) {
          *out += "else ";
          Sub(out, depth);
        }
        break;
      case 2: {
        int n = Pick(2, 5);
        for (int i = 0; i < n; ++i) {
          *out += (i ? "else if (" : "if (") + Expr() + ") ";
          Sub(out, depth);
        }
        if (Pick(0, 1)) {
          *out += "else ";
          Sub(out, depth);
        }
        break;
      }
      case 3:
        *out += "while (" + Expr() + ") ";
        Sub(out, depth);
        break;
      case 4:
        *out += "for (i = 0; i < n; i++) ";
        Sub(out, depth);
        break;
      case 5:
        *out += "for (auto& e : items) ";
        Sub(out, depth);
        break;
      case 6:
        *out += "do ";
        Sub(out, depth);
        *out += "while (" + Expr() + "); ";
        break;
      case 7: {
        *out += "switch (" + Name() + ") { ";
        int n = Pick(0, 4);
        for (int i = 0; i < n; ++i) {
          *out += Pick(0, 4) ? "case " + std::to_string(i) + ": "
                             : std::string("default: ");
          // One group in four has no statement, leaving its label directly before the next.
          if (Pick(0, 3)) {
            Statement(out, depth + 1);
            if (Pick(0, 1)) *out += "break; ";
          }
        }
        *out += "} ";
        break;
      }
      case 8:
        *out += "try ";
        Block(out, depth);
        *out += "catch (const std::exception& e) ";
        Block(out, depth);
        break;
      case 9:
        *out += "FOR_EACH(item, list) ";
        Block(out, depth);
        break;
      case 10:
        *out += "#if DEBUG\n";
        Statement(out, depth + 1);
        if (Pick(0, 1)) {
          *out += "#else\n";
          Statement(out, depth + 1);
        }
        *out += "#endif\n";
        break;
      case 11:
        Block(out, depth);
        break;
      case 12:
        *out += "[[likely]] ";
        Statement(out, depth + 1);
        break;
      case 13:
        *out += "if constexpr (sizeof(T) > 4) ";
        Sub(out, depth);
        break;
      case 14:  // branches that do not balance on their own
        *out += "#ifdef A\nif (a) { #else\nwhile (b) { #endif\n";
        Statement(out, depth + 1);
        *out += "} ";
        break;
      case 15: {  // an else-if chain broken by directives
        int n = Pick(2, 4);
        for (int i = 0; i < n; ++i) {
          *out += "if (" + Expr() + ") ";
          Block(out, depth);
          *out += Pick(0, 1)
                      ? "else\n#endif\n#ifdef HAVE_" + std::to_string(i) + "\n"
                      : "\n#if X\n#else\n#endif\nelse ";
        }
        Block(out, depth);
        break;
      }
      case 16:
        *out += "#if 0\n";
        Statement(out, depth + 1);
        *out += "#endif\n";
        break;
      case 17:
        *out += "#if A\n";
        Statement(out, depth + 1);
        *out += "#elif B\n";
        Statement(out, depth + 1);
        *out += "#else\n";
        Statement(out, depth + 1);
        *out += "#endif\n";
        break;
      default:
        Simple(out);
        break;
    }
  }

  std::mt19937 rng_;
  Script script_;
};

// Applies one of five damages chosen at random and returns the damaged copy. Every insert position
// and length is drawn from the current size, so a body already cut to nothing still takes inserts.
std::string Mutate(std::string body, BodyGenerator& gen) {
  switch (gen.Pick(0, 4)) {
    case 0:  // cut short
      // The new length is 0 through the full size, so the result may be empty or unchanged.
      body.resize(gen.Pick(0, static_cast<int>(body.size())));
      break;
    case 1: {  // stray brackets
      static const char kStray[] = "{}()[]";
      int n = gen.Pick(1, 4);
      for (int i = 0; i < n; ++i) {
        // The position ranges over 0 to size inclusive, so a bracket may also be appended at the
        // end.
        body.insert(body.begin() + gen.Pick(0, static_cast<int>(body.size())),
                    kStray[gen.Pick(0, 5)]);
      }
      break;
    }
    case 2: {  // random units over the text
      int n = gen.Pick(1, 10);
      // The emptiness check matters after an earlier cut-short round: Pick(0, -1) would otherwise
      // be asked for an index.
      for (int i = 0; i < n && !body.empty(); ++i) {
        body[gen.Pick(0, static_cast<int>(body.size()) - 1)] =
            static_cast<char>(gen.Pick(0, 255));
      }
      break;
    }
    case 3: {  // a run of random units
      std::string junk;
      int n = gen.Pick(1, 60);
      for (int i = 0; i < n; ++i) junk += static_cast<char>(gen.Pick(0, 255));
      body.insert(gen.Pick(0, static_cast<int>(body.size())), junk);
      break;
    }
    default:  // quotes and directives out of place
      body.insert(gen.Pick(0, static_cast<int>(body.size())),
                  gen.Pick(0, 1) ? "\"" : "#else\n");
      break;
  }
  return body;
}

// Checks one body's diagram against CheckDiagram. With QVB_DUMP set, a failing body is first
// written to that path, each unit as one byte, so it can be replayed.
void ExpectWellDrawn(const std::u16string& body) {
  std::vector<PlacedText> trace;
  std::u16string d = DrawDiagram(body, &trace);
  std::string fault = CheckDiagram(body, d, trace);
  if (!fault.empty() && std::getenv("QVB_DUMP")) {
    std::ofstream f(std::getenv("QVB_DUMP"), std::ios::binary);
    for (char16_t c : body) f << static_cast<char>(c);
  }
  ASSERT_EQ(fault, "") << "body: " << std::string(body.begin(), body.end())
                       << "\n"
                       << ToUtf8Rows(d, trace);
  // A second draw without a trace must give the same cells, so drawing depends only on the body
  // and not on whether a trace is collected.
  ASSERT_EQ(d, DrawDiagram(body));
}

TEST(EngineProperties, GeneratedBodiesAreWellDrawn) {
  BodyGenerator gen(20261213);
  for (int i = 0; i < 1500; ++i) ExpectWellDrawn(Widen(gen.Body()));
}

TEST(EngineProperties, MutatedBodiesAreWellDrawn) {
  BodyGenerator gen(4);
  for (int i = 0; i < 3000; ++i) {
    std::string body = gen.Body();
    // One to three rounds, each working on the output of the round before, so damages pile up.
    int rounds = gen.Pick(1, 3);
    for (int r = 0; r < rounds; ++r) body = Mutate(body, gen);
    ExpectWellDrawn(Widen(body));
  }
}

TEST(EngineProperties, RandomUnitsAreWellDrawn) {
  BodyGenerator gen(99);
  for (int i = 0; i < 500; ++i) {
    std::u16string body;
    int n = gen.Pick(0, 300);
    for (int k = 0; k < n; ++k) {
      // Mostly the units that carry structure, some of any value.
      static const char16_t kUnits[] = u"{}()[];:'\"#\n\\ ifelsedowhile";
      // Two in three units come from the structural set. The bound std::size(kUnits) - 2 leaves
      // out the string's terminating NUL: index 0 to the last real unit.
      body += gen.Pick(0, 2) ? kUnits[gen.Pick(0, std::size(kUnits) - 2)]
                             : static_cast<char16_t>(gen.Pick(0, 0xFFFF));
    }
    ExpectWellDrawn(body);
  }
}

TEST(EngineProperties, TextInUtf8OrGbkStaysWholeAndInOrder) {
  for (Script script : {Script::kUtf8, Script::kGbk}) {
    // Seeds differ per script: 7 + 1 for kUtf8 and 7 + 2 for kGbk.
    BodyGenerator gen(7 + static_cast<int>(script), script);
    for (int i = 0; i < 800; ++i) {
      std::u16string body = Widen(gen.Body());
      std::vector<PlacedText> trace;
      std::u16string d = DrawDiagram(body, &trace);
      ASSERT_EQ(CheckDiagram(body, d, trace), "")
          << std::string(body.begin(), body.end());
      ASSERT_EQ(CheckCharactersWhole(body, trace), "")
          << std::string(body.begin(), body.end()) << "\n"
          << ToUtf8Rows(d, trace);
    }
  }
}

TEST(EngineProperties, DeepNestingIsCappedNotFatal) {
  const std::string kCases[] = {"{",
                                "if (x) ",
                                "while (1) { ",
                                "if (a) x; else ",
                                "switch (k) { case 1: ",
                                "do { ",
                                "#if A\nx; #else\n",
                                "#if 0\nif (a) { #else\n",
                                "if (a) {} else\n#ifdef B\n"};
  for (const std::string& open : kCases) {
    std::string body;
    // Each opener is repeated 5000 times, while the tail below closes at most one of them. The
    // engine has to cap both the nesting depth and the unclosed openings without failing.
    for (int i = 0; i < 5000; ++i) body += open;
    body += "y = 1; }";
    ExpectWellDrawn(Widen(body));
  }
}

TEST(EngineProperties, HugeBodyBecomesOneWrappedText) {
  std::u16string body;
  while (body.size() <= kMaxStructuredUnits) body += u"if (x) { y = 1; } ";
  body += u"}";
  std::u16string d = DrawDiagram(body);
  // The row width is taken as one past the first unit 191 in the cells. The size must then be a
  // whole number of such rows.
  size_t width = d.find(char16_t{191}) + 1;
  EXPECT_EQ(width, 100u);
  EXPECT_EQ(d.size() % width, 0u);
  // An equal count of `y` in body and diagram shows that no text was dropped or repeated in
  // wrapping.
  EXPECT_EQ(std::count(d.begin(), d.end(), u'y'),
            std::count(body.begin(), body.end(), u'y'));
  // In integer arithmetic, size * 11 / 10 allows the diagram at most about 10% more units than the
  // body.
  EXPECT_LT(d.size(), body.size() * 11 / 10);
}

// Past its time limit the engine begins no further try with structure:
// with none left, the body is one wrapped text, all of it in order.
TEST(EngineProperties, TimeLimitLeavesTheBodyAsText) {
  const std::u16string body =
      u"if (x) { y = 1; } else { while (z) z--; } return y; }";
  const std::u16string structured = DrawDiagram(body);
  // A zero time limit means no try with structure is begun, so the body is laid out as one text.
  const std::u16string text =
      DrawDiagram(body, nullptr, kWidthBudget, std::chrono::milliseconds(0));
  const size_t width = text.find(char16_t{191}) + 1;
  // Three rows: a top border, the single text row and a bottom border.
  EXPECT_EQ(text.size() / width, 3u) << "a frame around one text row";
  EXPECT_GT(structured.size(), text.size());
  ExpectWellDrawn(body);
  // LayOutDiagram under the same limit gives the cells DrawDiagram returned, so the two entry
  // points agree on the fallback.
  EXPECT_EQ(
      LayOutDiagram(body, kWidthBudget, std::chrono::milliseconds(0)).cells,
      text);
}

TEST(EngineProperties, LargeFlatBodyIsWellDrawn) {
  std::string body;
  // 20000 plain statements with no nesting at all, to test a body that is long but has no
  // structure.
  for (int i = 0; i < 20000; ++i) body += "x" + std::to_string(i) + " = f(i); ";
  body += "}";
  ExpectWellDrawn(Widen(body));
}

}  // namespace
}  // namespace qvb
