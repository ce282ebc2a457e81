#include "picture/tex_struktex.h"

#include <cstdio>
#include <string_view>

#include "picture/tex_document.h"

namespace qvb {
namespace {

// One typewriter character in points, and what TeX may round beyond it.
constexpr double kColumnPt = 4.72499;
constexpr double kSlackPt = 0.5;

std::string Number(double v, const char* unit) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f%s", v, unit);
  return buf;
}

std::string_view LineOf(const TexCellText& c, size_t i) {
  const TexLine l = c.lines[i];
  return std::string_view(*c.display).substr(l.begin, l.end - l.begin);
}

// The lines of `c` in its style. Each line stands on its own line of
// input. More than one line go in a \parbox as wide as the widest, so that
// struktex takes the cell's text as one box whose height is the lines' (a
// strut at either end keeps it so whatever the glyphs), `centred` or from
// the left.
void AppendCell(const TexCellText& c, bool centred, std::string& out) {
  std::string_view close = "}";
  switch (c.style) {
    case TexTextStyle::kDirective:
      out += "\\colorbox[gray]{0.9}{\\texttt{";
      close = "}}";
      break;
    case TexTextStyle::kRaw:
      out += "\\texttt{\\textsl{";
      close = "}}";
      break;
    case TexTextStyle::kNote:
      out += "\\texttt{\\textit{";
      close = "}}";
      break;
    default:
      out += "\\texttt{";
      break;
  }
  const bool boxed = c.lines.size() > 1 || centred;
  if (boxed) {
    out +=
        "\\parbox[t]{" + Number(c.columns * kColumnPt + kSlackPt, "pt") + "}{";
    if (centred) out += "\\centering";
  }
  // struktex's commands take no \par in their arguments. A centred line
  // ends with \\ and {}, so that a next line starting with [ or * is not
  // taken as the break's option; a line from the left ends with \newline.
  const std::string_view next = centred ? "\\\\{}\n" : "\\newline\n";
  out += "\\strut";
  for (size_t i = 0; i < c.lines.size(); ++i) {
    if (i == 0) {
      out += ' ';
    } else {
      out += next;
    }
    out += TexEscape(LineOf(c, i));
  }
  if (boxed) out += "\\strut}";
  out += close;
}

class Writer {
 public:
  Writer(TexMarks marks, std::string& out) : marks_(marks), out_(out) {}

  void Items(const std::vector<TexBox*>& items) {
    for (const TexBox* b : items) Box(b);
  }

 private:
  void Box(const TexBox* b) {
    switch (b->kind) {
      case TexBoxKind::kRow:
        Row(b);
        break;
      case TexBoxKind::kLoop:
        out_ += "\\while{";
        AppendCell(b->text, false, out_);
        out_ += "}\n";
        Items(b->columns[0]);
        out_ += "\\whileend\n";
        break;
      case TexBoxKind::kUntil:
        out_ += "\\until{";
        AppendCell(b->text, false, out_);
        out_ += "}\n";
        Items(b->columns[0]);
        out_ += "\\untilend\n";
        break;
      case TexBoxKind::kIf:
        If(b);
        break;
      case TexBoxKind::kCase:
        Case(b);
        break;
    }
  }

  void Row(const TexBox* b) {
    out_ += b->text.style == TexTextStyle::kJump ? "\\exit{" : "\\assign{";
    if (b->indent > 0)
      out_ += "\\hspace*{" + Number(b->indent / 1000.0, "mm") + "}";
    AppendCell(b->text, false, out_);
    out_ += "}\n";
  }

  // The header's height is always given: without it struktex derives it
  // from the width (a sixth of it), and below 5 mm it both sets its own
  // \parshape dimensions as text (its guard for at least one line is
  // expanded while TeX still reads the divisor of the division it guards)
  // and, below 1 mm, asks pict2e for a \line(0,0).
  void If(const TexBox* b) {
    out_ += "\\ifthenelse[" + std::to_string(b->head / 1000) + "]{" +
            std::to_string(b->ratio_left) + "}{" +
            std::to_string(b->ratio_right) + "}{";
    if (!b->text.lines.empty()) AppendCell(b->text, true, out_);
    out_ += "}{\\texttt{" + TexEscape(marks_.yes) + "}}{\\texttt{" +
            TexEscape(marks_.no) + "}}\n";
    Items(b->columns[0]);
    out_ += "\\change\n";
    Items(b->columns[1]);
    out_ += "\\ifend\n";
  }

  void Case(const TexBox* b) {
    const size_t m = b->columns.size();
    // The height is given here too: without it struktex makes the header
    // as high as the width over the first number, and a header lower than
    // 1 mm asks pict2e for a \line(0,0). With a height, an odd first number
    // makes struktex draw a V over the last column, an even one a diagonal
    // across.
    out_ += "\\case[" + std::to_string(b->head / 1000) + "]{" +
            (b->vee ? "1" : "2") + "}{" + std::to_string(m) + "}{";
    OneLine(b->text);
    out_ += "}{";
    OneLine(b->labels[0]);
    out_ += "}\n";
    Items(b->columns[0]);
    for (size_t k = 1; k < m; ++k) {
      out_ += b->vee && k == m - 1 ? "\\switch[r]{" : "\\switch{";
      OneLine(b->labels[k]);
      out_ += "}\n";
      Items(b->columns[k]);
    }
    out_ += "\\caseend\n";
  }

  void OneLine(const TexCellText& c) {
    out_ += "\\texttt{";
    for (size_t i = 0; i < c.lines.size(); ++i) {
      if (i > 0) out_ += ' ';
      out_ += TexEscape(LineOf(c, i));
    }
    out_ += "}";
  }

  TexMarks marks_;
  std::string& out_;
};

}  // namespace

void WriteStruktex(const std::vector<TexBox*>& items, TexMarks marks,
                   std::string& out) {
  Writer(marks, out).Items(items);
}

}  // namespace qvb
