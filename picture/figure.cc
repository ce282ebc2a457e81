#include "picture/figure.h"

#include <algorithm>
#include <cstdio>

#include "engine/layout.h"
#include "platform/utf8.h"

namespace qvb {
namespace {

// Where a text's baseline sits below the top of its row.
constexpr double kBaseline = 14.0;
// How far an exit wedge reaches into its block: half a column, the room
// between a line and the text beside it.
constexpr double kWedge = kColumnWidth / 2;
// How far a dashed box stays inside its cell's lines.
constexpr double kInset = 2.5;
// Between a heading's last line and the diagram below it.
constexpr double kHeadingGap = 6.0;

// The most an if's header grows so that its condition fits between the
// diagonals from its top corners; a longer condition gets the diagonals
// below its text instead.
constexpr double kMaxHeaderGrowth = 2.5 * kTextRowHeight;

class Geometry {
 public:
  explicit Geometry(const DiagramLayout& layout)
      : base_(layout.height, kLineRowHeight),
        extra_(layout.height, 0.0),
        top_(layout.height + 1, kMargin),
        diagonal_top_(layout.blocks.size(), -1.0) {
    std::vector<std::vector<const PlacedText*>> by_row(layout.height);
    for (const PlacedText& t : layout.texts) {
      if (t.row < 0 || t.row >= layout.height) continue;
      base_[t.row] = kTextRowHeight;
      if (t.label.empty()) by_row[t.row].push_back(&t);
    }
    std::vector<size_t> ifs;
    for (size_t i = 0; i < layout.blocks.size(); ++i) {
      const DrawnBlock& b = layout.blocks[i];
      if (b.kind == BlockKind::kIfHead && b.bottom < layout.height) {
        ifs.push_back(i);
      }
    }
    // Top to bottom: a header's size depends only on the rows above its
    // split.
    std::stable_sort(ifs.begin(), ifs.end(), [&](size_t a, size_t b) {
      return layout.blocks[a].bottom < layout.blocks[b].bottom;
    });
    for (size_t i : ifs) FitHeader(layout.blocks[i], i, by_row);
    Extend(layout.height);
  }

  double height() const { return top_.back() + kMargin; }
  double Column(int col) const { return kMargin + col * kColumnWidth; }
  double LineX(int col) const { return Column(col) + kColumnWidth / 2; }
  double LineY(int row) const {
    return top_[row] + extra_[row] + base_[row] / 2;
  }
  double Baseline(int row) const { return top_[row] + extra_[row] + kBaseline; }
  // Where block `i`'s diagonals start: at its top corners (a negative
  // value), or at this height on its sides.
  double DiagonalTop(size_t i) const { return diagonal_top_[i]; }

 private:
  // Makes top_ valid through row `row`.
  void Extend(int row) {
    for (; done_ < row; ++done_) {
      top_[done_ + 1] = top_[done_] + base_[done_] + extra_[done_];
    }
  }

  // Gives the if's split row room above its line for the two marks, and
  // more when the condition would cross the diagonals.
  void FitHeader(const DrawnBlock& b, size_t index,
                 const std::vector<std::vector<const PlacedText*>>& by_row) {
    const int sep = b.bottom;
    Extend(sep);
    const double x0 = LineX(b.left), x1 = LineX(b.right), xm = LineX(b.split);
    const double y0 = LineY(b.top);
    double need = 0;
    bool fits = true;
    for (int row = b.top + 1; row < sep; ++row) {
      for (const PlacedText* t : by_row[row]) {
        if (t->col <= b.left || t->col >= b.right) continue;
        const double tx0 = Column(t->col) - 2;
        const double tx1 = Column(t->col + int(t->end - t->begin)) + 2;
        const double depth = Baseline(row) + 4 - y0;
        if (tx0 <= x0 || tx1 >= x1) {
          fits = false;
          continue;
        }
        need = std::max({need, depth * (xm - x0) / (tx0 - x0),
                         depth * (x1 - xm) / (x1 - tx1)});
      }
    }
    const double height = top_[sep] + base_[sep] / 2 - y0;
    double extra = kTextRowHeight;
    if (fits && need - height <= kMaxHeaderGrowth) {
      extra = std::max(extra, need - height);
    } else {
      // Below the text the diagonals need a little more room to read as
      // the header's shape.
      diagonal_top_[index] = top_[sep];
      extra = 1.5 * kTextRowHeight;
    }
    extra_[sep] = std::max(extra_[sep], extra);
  }

  std::vector<double> base_;   // each row's own height: text or line only
  std::vector<double> extra_;  // room above a row's own for an if's header
  std::vector<double> top_;    // of each row, and the bottom of the last
  std::vector<double> diagonal_top_;
  int done_ = 0;
};

void AddBlockShapes(const DrawnBlock& b, size_t index, const Geometry& g,
                    const FigureOptions& options, Figure& f) {
  const double x0 = g.LineX(b.left), x1 = g.LineX(b.right);
  const double y0 = g.LineY(b.top), y1 = g.LineY(b.bottom);
  switch (b.kind) {
    case BlockKind::kDirective:
      f.areas.push_back({AreaStyle::kDirective, x0, y0, x1 - x0, y1 - y0});
      break;
    case BlockKind::kRawText:
      f.areas.push_back({AreaStyle::kRawText, x0 + kInset, y0 + kInset,
                         x1 - x0 - 2 * kInset, y1 - y0 - 2 * kInset});
      break;
    case BlockKind::kJump: {
      const double mid = (y0 + y1) / 2;
      f.lines.push_back({x0 + kWedge, y0, x0, mid});
      f.lines.push_back({x0, mid, x0 + kWedge, y1});
      break;
    }
    case BlockKind::kIfHead: {
      const double xm = g.LineX(b.split);
      const double from = g.DiagonalTop(index) < 0 ? y0 : g.DiagonalTop(index);
      f.lines.push_back({x0, from, xm, y1});
      f.lines.push_back({x1, from, xm, y1});
      const auto [yes, no] = IfMarks(options.labels);
      const double baseline = y1 - 4;
      f.texts.push_back({g.Column(b.left + 1), baseline, std::string(yes),
                         TextStyle::kMark, TextAnchor::kStart, -1});
      f.texts.push_back({g.Column(b.right), baseline, std::string(no),
                         TextStyle::kMark, TextAnchor::kEnd, -1});
      break;
    }
    case BlockKind::kMultiHead:
      f.lines.push_back({g.LineX(b.split), y1, x1, y0});
      break;
    default:
      break;
  }
  if (!b.source.empty()) {
    f.blocks.push_back({b.kind, x0, y0, x1 - x0, y1 - y0, b.source});
  }
}

// The characters that change the direction of the text around them: the
// embeddings, overrides and isolates, and the marks.
bool IsBidiControl(char32_t cp) {
  return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) ||
         cp == 0x200E || cp == 0x200F || cp == 0x061C;
}

size_t CharCount(std::string_view utf8) {
  size_t count = 0;
  for (size_t i = 0; i < utf8.size(); i += DecodeUtf8At(utf8, i).length) {
    ++count;
  }
  return count;
}

// The byte where character `n` of `utf8` starts (its size past the end).
size_t ByteOfChar(std::string_view utf8, size_t n) {
  size_t i = 0;
  for (; i < utf8.size() && n > 0; --n) i += DecodeUtf8At(utf8, i).length;
  return i;
}

// The block whose source holds unit `at`, or -1; `blocks` in source order.
int BlockOf(const std::vector<FigureBlock>& blocks, uint32_t at) {
  auto it = std::upper_bound(
      blocks.begin(), blocks.end(), at,
      [](uint32_t u, const FigureBlock& b) { return u < b.source.begin; });
  if (it == blocks.begin()) return -1;
  --it;
  return at < it->source.end ? static_cast<int>(it - blocks.begin()) : -1;
}

}  // namespace

std::string ShortHeading(std::string_view text) {
  if (CharCount(text) <= kMaxHeadingChars) return std::string(text);
  return std::string(text.substr(0, ByteOfChar(text, kMaxHeadingChars - 1))) +
         "\u2026";
}

void MarkNotCompiled(Figure& figure,
                     const std::vector<std::pair<size_t, size_t>>& ranges) {
  if (ranges.empty()) return;
  std::vector<bool> muted(figure.blocks.size(), false);
  std::vector<FigureArea> bands;
  for (size_t i = 0; i < figure.blocks.size(); ++i) {
    const FigureBlock& b = figure.blocks[i];
    if (b.source.empty()) continue;
    // Ranges come in body order: the last that begins at or before the
    // block is the only one that can hold it.
    auto it = std::upper_bound(
        ranges.begin(), ranges.end(), static_cast<size_t>(b.source.begin),
        [](size_t at, const std::pair<size_t, size_t>& r) {
          return at < r.first;
        });
    if (it == ranges.begin()) continue;
    --it;
    if (b.source.end > it->second) continue;
    muted[i] = true;
    bands.push_back({AreaStyle::kNotCompiled, b.x, b.y, b.width, b.height});
  }
  if (bands.empty()) return;
  // Under everything else, directive bands included.
  figure.areas.insert(figure.areas.begin(), bands.begin(), bands.end());
  for (FigureText& t : figure.texts) {
    if (t.block >= 0 && muted[t.block] && t.style == TextStyle::kCode) {
      t.style = TextStyle::kMuted;
    }
  }
}

Figure WithHeading(Figure f, std::string_view heading) {
  const std::string text = ShortHeading(PrintableUtf8(heading));
  if (text.empty()) return f;
  // The heading wraps by characters at the diagram's width, at blanks
  // where it can: a declaration is mostly short words.
  const size_t columns = std::max<size_t>(
      20, static_cast<size_t>((f.width - 2 * kMargin) / kColumnWidth));
  std::vector<std::string> lines;
  std::string line;
  size_t chars = 0;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string_view word(text.data() + at, end - at);
    at = end + 1;
    size_t word_chars = CharCount(word);
    if (chars > 0 && chars + 1 + word_chars > columns) {
      lines.push_back(std::move(line));
      line.clear();
      chars = 0;
    }
    // A word longer than a line is cut where the line ends.
    while (word_chars > columns - chars) {
      const size_t cut = ByteOfChar(word, columns - chars);
      line += word.substr(0, cut);
      lines.push_back(std::move(line));
      line.clear();
      chars = 0;
      word.remove_prefix(cut);
      word_chars = CharCount(word);
    }
    if (chars > 0) {
      line += ' ';
      ++chars;
    }
    line += word;
    chars += word_chars;
  }
  lines.push_back(line);
  const double height =
      static_cast<double>(lines.size()) * kTextRowHeight + kHeadingGap;
  for (FigureText& t : f.texts) t.baseline += height;
  for (FigureLine& l : f.lines) {
    l.y0 += height;
    l.y1 += height;
  }
  for (FigureArea& a : f.areas) a.y += height;
  for (FigureBlock& b : f.blocks) b.y += height;
  for (size_t i = 0; i < lines.size(); ++i) {
    f.texts.push_back(
        {kMargin + kColumnWidth / 2,
         kMargin + static_cast<double>(i) * kTextRowHeight + kBaseline,
         lines[i], TextStyle::kHeading, TextAnchor::kStart, -1});
  }
  f.height += height;
  return f;
}

std::string PrintableUtf8(std::string_view bytes, bool keep_tabs) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const Utf8Char c = DecodeUtf8At(bytes, i);
    const char32_t cp = c.code_point;
    const bool control =
        (cp < 0x20 && !(keep_tabs && cp == '\t')) || (cp >= 0x7F && cp < 0xA0);
    if (!c.well_formed || control) {
      AppendUtf8(U'\uFFFD', out);
    } else if (IsBidiControl(cp)) {
      // Shown, not obeyed: a control that reorders what follows it would
      // let a string look other than what it holds.
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
      out += "\u27E8";
      out += name;
      out += "\u27E9";
    } else {
      out.append(bytes.substr(i, c.length));
    }
    i += c.length;
  }
  return out;
}

std::pair<std::string_view, std::string_view> IfMarks(IfLabels labels) {
  switch (labels) {
    case IfLabels::kGerman:
      return {"ja", "nein"};
    case IfLabels::kEnglish:
      return {"yes", "no"};
    case IfLabels::kLetters:
      break;
  }
  return {"T", "F"};
}

Figure MakeFigure(const DiagramLayout& layout, std::string_view body,
                  const FigureOptions& options) {
  Figure f;
  const Geometry g(layout);
  f.width = g.Column(layout.width) + kMargin;
  f.height = g.height();
  for (const Rule& r : layout.rules) {
    f.lines.push_back(
        {g.LineX(r.col0), g.LineY(r.row0), g.LineX(r.col1), g.LineY(r.row1)});
  }
  for (size_t i = 0; i < layout.blocks.size(); ++i) {
    AddBlockShapes(layout.blocks[i], i, g, options, f);
  }
  std::stable_sort(f.blocks.begin(), f.blocks.end(),
                   [](const FigureBlock& a, const FigureBlock& b) {
                     return a.source.begin < b.source.begin;
                   });
  for (const PlacedText& t : layout.texts) {
    FigureText text;
    text.x = g.Column(t.col);
    text.baseline = g.Baseline(t.row);
    if (!t.label.empty()) {
      // The if's marks are drawn in its corners (above), in the words the
      // reader asked for.
      if (t.label == kTrue || t.label == kFalse) continue;
      text.style = TextStyle::kNote;
      text.text = Utf16ToUtf8(t.label);
    } else {
      const uint32_t end =
          std::min<uint32_t>(t.end, static_cast<uint32_t>(body.size()));
      if (t.begin >= end) continue;
      text.text = PrintableUtf8(body.substr(t.begin, end - t.begin));
      text.block = BlockOf(f.blocks, t.begin);
    }
    f.texts.push_back(std::move(text));
  }
  return f;
}

}  // namespace qvb
