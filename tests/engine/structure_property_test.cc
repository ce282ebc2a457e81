// The structure a diagram shows is the structure of the code: generated
// bodies with random nesting of ifs, loops, do-whiles and switches (case
// groups that break, return or fall through), lambdas and local classes'
// member functions inside statements, function-try-blocks, with directive
// groups wrapped around statements, bodies, case groups and do-while
// tails, are drawn and read back from the boxes alone, and the shape read
// must be the one the generator wrote.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "diagram_reader.h"
#include "engine/diagram_engine.h"
#include "protocol/byte_units.h"

namespace qvb {
namespace {

// One piece of code and the shape its diagram must have (see
// ReadStructure).
struct Piece {
  std::string code;
  std::string shape;
};

std::string Join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + "," + b;
}

class ShapeGenerator {
 public:
  explicit ShapeGenerator(uint32_t seed) : rng_(seed) {}

  Piece Body() {
    Piece p = Statements(0, Pick(1, 5), false);
    if (Pick(0, 9) == 0) {
      // A function-try-block's body: its try statement, closed by the
      // function's brace.
      Piece handler = Statements(1, Pick(1, 2), false);
      p = {"try { " + p.code + "} catch (E& e) { " + handler.code + "} ",
           "L(" + p.shape + "),L(" + handler.shape + ")"};
    }
    p.code += "}";
    return p;
  }

 private:
  int Pick(int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng_);
  }
  std::string Name() { return std::string(1, "abcduvwxyz"[Pick(0, 9)]); }

  Piece Simple() { return {Name() + " = " + Name() + " + 1; ", "t"}; }

  Piece Statements(int depth, int n, bool in_loop) {
    Piece out;
    for (int i = 0; i < n; ++i) {
      Piece s = Statement(depth, in_loop);
      out.code += s.code;
      out.shape = Join(out.shape, s.shape);
    }
    return out;
  }

  // `{ ... }` of one or more statements.
  Piece Block(int depth, bool in_loop) {
    Piece p = Statements(depth + 1, Pick(1, 3), in_loop);
    return {"{ " + p.code + "} ", p.shape};
  }

  // The body of a loop or an if arm without braces: one statement, or a
  // conditional whose branches are one statement each.
  Piece Unbraced(bool in_loop) {
    if (Pick(0, 1) == 0) return Jumpless(in_loop);
    Piece a = Simple(), b = Simple();
    return {
        "#if " + Name() + "\n " + a.code + "#else\n " + b.code + "#endif\n ",
        "t," + a.shape + ",t," + b.shape + ",t"};
  }

  Piece Jumpless(bool in_loop) {
    if (in_loop && Pick(0, 3) == 0) return {"continue; ", "t"};
    return Simple();
  }

  Piece Statement(int depth, bool in_loop) {
    int kind = depth >= 3 ? 0 : Pick(0, 9);
    switch (kind) {
      case 1:
      case 2:
        return If(depth, in_loop);
      case 3:
        return Loop(depth);
      case 4:
        return Do(depth);
      case 5:
        return Switch(depth, in_loop);
      case 7:
        if (Pick(0, 1) == 0) return Lambda(depth);
        return Jumpless(in_loop);
      case 6: {  // a statement inside a conditional of one branch
        Piece s = Statement(depth + 1, in_loop);
        return {"#ifdef " + Name() + "\n " + s.code + "#endif\n ",
                Join(Join("t", s.shape), "t")};
      }
      default:
        return Jumpless(in_loop);
    }
  }

  // A statement holding lambdas, a local class's member functions or a
  // block handed to a macro: each body a diagram of its own in the
  // statement's cell.
  Piece Lambda(int depth) {
    Piece a = Statements(depth + 1, Pick(1, 2), false);
    switch (Pick(0, 4)) {
      case 0:
        return {"auto " + Name() + " = [&](int q) { " + a.code + "}; ",
                "N[" + a.shape + "]"};
      case 4:
        return {"EXPECT_DEATH({ " + a.code + "}, \"\"); ",
                "N[" + a.shape + "]"};
      case 1:
        return {"std::sort(v, v + 3, [](int p, int q) { " + a.code + "}); ",
                "N[" + a.shape + "]"};
      case 2: {
        Piece b = Statements(depth + 1, Pick(1, 2), false);
        return {"run([=]() mutable -> int { " + a.code + "}, [] { " + b.code +
                    "}); ",
                "N[" + a.shape + "][" + b.shape + "]"};
      }
      default: {
        Piece b = Statements(depth + 1, Pick(1, 2), false);
        return {"struct Local { int n = 0; int run(int q) const { " + a.code +
                    "} Local() : n(1) { " + b.code + "} }; ",
                "N[" + a.shape + "][" + b.shape + "]"};
      }
    }
  }

  Piece If(int depth, bool in_loop) {
    std::string cond = Name() + " > " + std::to_string(Pick(0, 9));
    bool has_else = Pick(0, 1) == 1;
    Piece then =
        has_else || Pick(0, 1) ? Block(depth, in_loop) : Unbraced(in_loop);
    if (has_else && Pick(0, 1)) then = Unbraced(in_loop);
    Piece other;
    std::string code = "if (" + cond + ") " + then.code;
    if (Pick(0, 4) == 0) {
      // Alternative headers before one body: one if, both in its cell.
      then = Block(depth, in_loop);
      code = "#ifdef " + Name() + "\n if (" + cond + ") #else\n if (" + Name() +
             " < 0) #endif\n " + then.code;
      return {code, "I(" + then.shape + "|)"};
    }
    if (has_else) {
      other = Pick(0, 1) ? Block(depth, in_loop) : Unbraced(in_loop);
      code += "else " + other.code;
    }
    return {code, "I(" + then.shape + "|" + other.shape + ")"};
  }

  Piece Loop(int depth) {
    std::string head = Pick(0, 1) ? "while (" + Name() + " < 9) "
                                  : "for (i = 0; i < " + Name() + "; i++) ";
    Piece body = Pick(0, 2) ? Block(depth, true) : Unbraced(true);
    return {head + body.code, "L(" + body.shape + ")"};
  }

  Piece Do(int depth) {
    Piece body = Block(depth, true);
    std::string tail = Pick(0, 1) ? "while (" + Name() + " > 0); "
                                  : "#ifdef " + Name() + "\n while (" + Name() +
                                        " > 1); #else\n while (" + Name() +
                                        " > 0); #endif\n ";
    return {"do " + body.code + tail, "D(" + body.shape + ")"};
  }

  // A case group: labels, statements, and how it ends.
  Piece Group(int depth, int label, bool last, bool in_loop) {
    // A goto label before a case label joins its cell.
    std::string labels = Pick(0, 4) == 0
                             ? "again" + std::to_string(label) + ": case " +
                                   std::to_string(label) + ": "
                             : "case " + std::to_string(label) + ": ";
    if (Pick(0, 3) == 0) labels += "case " + std::to_string(label + 50) + ": ";
    Piece body = Statements(depth + 1, Pick(1, 2), in_loop);
    int end = Pick(0, 2);
    std::string code = labels + body.code;
    bool falls = false;
    if (end == 0) {
      code += "break; ";  // hidden: the group's border says it
    } else if (end == 1) {
      code += "return " + Name() + "; ";
      body.shape = Join(body.shape, "t");
    } else {
      Piece s = Simple();  // ends in a plain statement: falls through
      code += s.code;
      body.shape = Join(body.shape, s.shape);
      falls = !last;
    }
    // A group in a conditional: its directive lines join the label cells.
    if (!last && Pick(0, 3) == 0) {
      code = (Pick(0, 1) ? "#if 0\n " : "#ifdef " + Name() + "\n ") + code +
             "#endif\n ";
    }
    return {code, (falls ? "Gf(" : "G(") + body.shape + ")"};
  }

  Piece Switch(int depth, bool in_loop) {
    int n = Pick(1, 4);
    Piece out{"switch (" + Name() + ") { ", ""};
    for (int g = 0; g < n; ++g) {
      Piece p = Group(depth, g + 1, g + 1 == n, in_loop);
      out.code += p.code;
      out.shape = Join(out.shape, p.shape);
    }
    out.code += "} ";
    out.shape = "M(" + out.shape + ")";
    return out;
  }

  std::mt19937 rng_;
};

TEST(DiagramStructure, ReaderReadsEveryKindOfElement) {
  const std::u16string body = Widen(
      "a = 1; if (a) b(); else { c(); d(); } while (x) y(); "
      "do { z(); } while (w); switch (k) { case 1: e(); case 2: f(); "
      "break; } g([](int q) { if (q) r(); }, [] { s(); t(); }); }");
  EXPECT_EQ(ReadStructure(DrawDiagram(body, nullptr, 200)),
            "t,I(t|t,t),L(t),D(t),M(Gf(t),G(t)),N[I(t|)][t,t]");
}

TEST(DiagramStructure, GeneratedBodiesShowTheStructureOfTheirCode) {
  int nested = 0, tries = 0;
  for (uint32_t seed = 1; seed <= 600; ++seed) {
    Piece p = ShapeGenerator(seed).Body();
    const std::u16string body = Widen(p.code);
    const std::u16string diagram = DrawDiagram(body, nullptr, 400);
    ASSERT_EQ(ReadStructure(diagram), p.shape) << "seed " << seed << "\n"
                                               << p.code;
    nested += p.shape.find("N[") != std::string::npos;
    tries += p.code.starts_with("try {");
  }
  // The kinds that are rarer by construction did come up.
  EXPECT_GT(nested, 30);
  EXPECT_GT(tries, 30);
}

}  // namespace
}  // namespace qvb
