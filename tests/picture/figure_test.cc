// The figure every picture format paints: the standard's shapes where the
// text diagram has its elements, and the SVG and documents written from it.
#include "picture/figure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/diagram_engine.h"
#include "picture/svg_picture.h"
#include "picture/tex_document.h"

namespace qvb {
namespace {

// Each byte becomes one char16_t unit with no UTF-8 decoding, so offsets in the units match
// offsets in the byte body.
std::u16string Units(std::string_view bytes) {
  return std::u16string(bytes.begin(), bytes.end());
}

// Lays out the widened body, then builds the figure from that layout together with the original
// bytes, which supply the shown text.
Figure FigureOf(std::string_view body, IfLabels labels = IfLabels::kLetters) {
  return MakeFigure(LayOutDiagram(Units(body)), body, {labels});
}

// Returns pointers into f.texts, which stay valid only while f lives and its texts are unchanged.
std::vector<const FigureText*> TextsOf(const Figure& f, TextStyle style) {
  std::vector<const FigureText*> out;
  for (const FigureText& t : f.texts) {
    if (t.style == style) out.push_back(&t);
  }
  return out;
}

TEST(FigureTest, IfMarksSitInTheLowerCornersInTheChosenWords) {
  struct Case {
    IfLabels labels;
    const char* yes;
    const char* no;
  };
  for (const Case& c : {Case{IfLabels::kLetters, "T", "F"},
                        Case{IfLabels::kGerman, "ja", "nein"},
                        Case{IfLabels::kEnglish, "yes", "no"}}) {
    const Figure f = FigureOf("if (ready) go(); else wait(); }", c.labels);
    const auto marks = TextsOf(f, TextStyle::kMark);
    ASSERT_EQ(marks.size(), 2u) << c.yes;
    EXPECT_EQ(marks[0]->text, c.yes);
    EXPECT_EQ(marks[0]->anchor, TextAnchor::kStart);
    EXPECT_EQ(marks[1]->text, c.no);
    EXPECT_EQ(marks[1]->anchor, TextAnchor::kEnd);
    // Below the condition, above the two columns' text.
    double condition = 0, column = 1e9;
    for (const FigureText* t : TextsOf(f, TextStyle::kCode)) {
      if (t->text == "ready") condition = t->baseline;
      if (t->text == "go();") column = t->baseline;
    }
    // Baselines grow downward, so "below the condition" means a larger value. condition starts at
    // 0 and column at 1e9, so each check constrains the mark only when its text is found.
    EXPECT_GT(marks[0]->baseline, condition);
    EXPECT_LT(marks[0]->baseline, column);
    EXPECT_LT(marks[0]->x, marks[1]->x);
  }
}

// A line whose x and y both change is a diagonal. The if header has exactly two of them, and both
// end at one shared apex.
TEST(FigureTest, ConditionHeaderHasTwoDiagonalsMeetingAboveTheSplit) {
  const Figure f = FigureOf("if (a) b(); else c(); }");
  std::vector<FigureLine> diagonals;
  for (const FigureLine& l : f.lines) {
    if (l.x0 != l.x1 && l.y0 != l.y1) diagonals.push_back(l);
  }
  ASSERT_EQ(diagonals.size(), 2u);
  EXPECT_EQ(diagonals[0].x1, diagonals[1].x1);
  EXPECT_EQ(diagonals[0].y1, diagonals[1].y1);
  // The split below is the vertical line from that point down.
  const bool split = std::any_of(f.lines.begin(), f.lines.end(), [&](auto& l) {
    return l.x0 == l.x1 && l.x0 == diagonals[0].x1 && l.y0 == diagonals[0].y1;
  });
  EXPECT_TRUE(split);
}

// The two directive lines give two directive-style bands. The fall-through from case 1 into case 2
// adds the single note.
TEST(FigureTest, WhatIsNotCodeIsSetApartAndNothingIsDropped) {
  // A directive, a jump, a case that falls through.
  const std::string body =
      "switch (k) { case 1: a(); case 2: return b; }\n#ifdef TRACE\nlog(k);\n"
      "#endif\nreturn 0; }";
  const Figure f = FigureOf(body);
  const size_t bands = std::count_if(
      f.areas.begin(), f.areas.end(),
      [](const FigureArea& a) { return a.style == AreaStyle::kDirective; });
  EXPECT_EQ(bands, 2u);
  const auto notes = TextsOf(f, TextStyle::kNote);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]->text, "(falls through)");
  // Each of the two returns has a wedge of two lines on its left edge.
  size_t wedges = 0;
  // Requiring a horizontal extent below kColumnWidth keeps only short diagonals and leaves out any
  // diagonal one column wide or more. Two returns with two lines each then give 4.
  for (const FigureLine& l : f.lines) {
    if (l.x0 != l.x1 && l.y0 != l.y1 && std::abs(l.x1 - l.x0) < kColumnWidth) {
      ++wedges;
    }
  }
  EXPECT_EQ(wedges, 4u);
  // All texts are joined with spaces, and each source piece must appear somewhere among them. This
  // proves nothing was dropped, though it does not check order.
  std::string all;
  for (const FigureText& t : f.texts) all += t.text + " ";
  for (const char* piece :
       {"switch (k)", "case 1:", "a();", "case 2:", "return b;", "#ifdef TRACE",
        "log(k);", "#endif", "return 0;"}) {
    EXPECT_NE(all.find(piece), std::string::npos) << piece;
  }
}

// \xC3 opens a two-byte UTF-8 sequence, but "(" is not a continuation byte, so \xC3 alone becomes
// U+FFFD (EF BF BD). The control byte \x01 is replaced the same way.
TEST(FigureTest, TextThatCannotBeShownBecomesReplacementCharacters) {
  // A broken UTF-8 sequence and a control byte inside a statement.
  const Figure f = FigureOf("s = \"\xC3(\x01\"; }");
  ASSERT_FALSE(f.texts.empty());
  EXPECT_EQ(f.texts[0].text, "s = \"\xEF\xBF\xBD(\xEF\xBF\xBD\";");
  // And the SVG stays well-formed text: no raw control byte, < escaped.
  const std::string svg = WriteSvg(FigureOf("if (a < b) c(); }"));
  EXPECT_NE(svg.find("a &lt; b"), std::string::npos);
}

// Twelve long assignments force wrapping. For each budget, the layout's width in columns must stay
// within it. The figure's width must equal that column count times kColumnWidth plus kMargin on
// each side.
TEST(FigureTest, WidthIsTheColumnBudget) {
  std::string body;
  for (int i = 0; i < 12; ++i) {
    body += "value_" + std::to_string(i) + " = compute(alpha, beta, gamma); ";
  }
  body += "}";
  for (int width : {40, 60, 100, 160}) {
    const DiagramLayout layout = LayOutDiagram(Units(body), width);
    EXPECT_LE(layout.width, width) << width;
    const Figure f = MakeFigure(layout, body, {});
    EXPECT_NEAR(f.width, layout.width * kColumnWidth + 2 * kMargin, 0.01);
  }
}

// Each LaTeX special becomes an escape or a text command. "--" is split with {} so that TeX forms
// no dash ligature. The é in "café" stays as its UTF-8 bytes, a CJK character becomes [U+4E2D],
// and an invalid byte becomes "?".
TEST(TexEscapeTest, EverySpecialCharacterIsEscaped) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {
           Case{"a_b", "a\\_b"},
           Case{"x & y", "x \\& y"},
           Case{"50%", "50\\%"},
           Case{"#if", "\\#if"},
           Case{"{}", "\\{\\}"},
           Case{"$x", "\\$x"},
           Case{"a^b~c", "a\\textasciicircum{}b\\textasciitilde{}c"},
           Case{"\\n", "\\textbackslash{}n"},
           Case{"a<<b>c", "a\\textless{}\\textless{}b\\textgreater{}c"},
           Case{"i--", "i-{}-{}"},
           Case{"'c' \"s\"",
                "\\textquotesingle{}c\\textquotesingle{} "
                "\\textquotedbl{}s\\textquotedbl{}"},
           Case{"caf\xC3\xA9", "caf\xC3\xA9"},
           Case{"\xE4\xB8\xAD", "[U+4E2D]"},
           Case{"\xFF", "?"},
       }) {
    EXPECT_EQ(TexEscape(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace qvb
