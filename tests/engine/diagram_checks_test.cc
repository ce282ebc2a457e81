// The checks the property tests rely on must themselves catch faults.
#include "testing/diagram_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/diagram_engine.h"

namespace qvb {
namespace {

struct Drawn {
  std::u16string body;
  std::u16string diagram;
  std::vector<PlacedText> trace;
};

Drawn Draw(std::u16string body) {
  Drawn d{std::move(body), {}, {}};
  d.diagram = DrawDiagram(d.body, &d.trace);
  return d;
}

TEST(DiagramChecks, PassADiagramAndCatchEachKindOfFault) {
  Drawn good = Draw(u"if (x < 0) s = -1; else s = 2; while (s) s--; }");
  ASSERT_EQ(CheckDiagram(good.body, good.diagram, good.trace), "");
  size_t width = good.diagram.find(char16_t{191}) + 1;

  Drawn junction = good;  // the ┬ under the condition becomes ─
  size_t tee = junction.diagram.find(char16_t{194});
  ASSERT_NE(tee, std::u16string::npos);
  junction.diagram[tee] = 196;
  EXPECT_EQ(CheckDiagram(junction.body, junction.diagram, junction.trace),
            "arm up meets nothing at row 3 column 21");

  Drawn lost = good;  // a statement's placement goes missing
  lost.trace.pop_back();
  EXPECT_NE(CheckDiagram(lost.body, lost.diagram, lost.trace), "");

  Drawn moved = good;  // two texts swap order
  std::swap(moved.trace[3], moved.trace[4]);
  EXPECT_NE(CheckDiagram(moved.body, moved.diagram, moved.trace), "");

  Drawn ragged = good;
  ragged.diagram.push_back(u' ');
  EXPECT_EQ(CheckDiagram(ragged.body, ragged.diagram, ragged.trace),
            "rows of unequal width");

  Drawn early = good;  // a 191 in the top row cuts it short
  early.diagram[width / 2] = 191;
  EXPECT_NE(CheckDiagram(early.body, early.diagram, early.trace), "");
}

TEST(DiagramChecks, AllowOnlyStructureToBeLeftOut) {
  // `else`, braces, the condition's parentheses may go; `x` may not.
  std::u16string body = u"if (a) { b; } else c; x }";
  std::u16string diagram = DrawDiagram(body, nullptr);
  std::vector<PlacedText> trace;
  DrawDiagram(body, &trace);
  ASSERT_EQ(CheckDiagram(body, diagram, trace), "");
  trace.pop_back();  // the row holding `x`
  EXPECT_EQ(CheckDiagram(body, diagram, trace),
            "stray unit outside any text at row 5 column 1");
}

TEST(DiagramChecks, CatchACharacterSplitOverTwoRows) {
  struct Case {
    std::string body;
    uint32_t cut;  // where one placement ends and the next begins
    std::string fault;
  } kCases[] = {
      {"\xE4\xB8\xAD\xE6\x96\x87", 3, ""},  // UTF-8, between characters
      {"\xE4\xB8\xAD\xE6\x96\x87", 4, "character split at unit 4"},
      {"\xD6\xD0\xCE\xC4", 2, ""},  // GB2312, between characters
      {"\xD6\xD0\xCE\xC4", 3, "character split at unit 3"},
      {"ab\xD6\xD0", 1, ""},
  };
  for (const Case& c : kCases) {
    std::u16string body = Widen(c.body);
    uint32_t n = static_cast<uint32_t>(body.size());
    std::vector<PlacedText> trace = {{1, 1, 0, c.cut, {}},
                                     {2, 1, c.cut, n, {}}};
    EXPECT_EQ(CheckCharactersWhole(body, trace), c.fault) << c.cut;
  }
}

}  // namespace
}  // namespace qvb
