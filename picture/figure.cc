#include "picture/figure.h"

#include <algorithm>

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

class Geometry {
 public:
  explicit Geometry(const DiagramLayout& layout)
      : top_(layout.height + 1, 0.0), extra_(layout.height, 0.0) {
    std::vector<bool> text(layout.height, false);
    for (const PlacedText& t : layout.texts) {
      if (t.row >= 0 && t.row < layout.height) text[t.row] = true;
    }
    for (const DrawnBlock& b : layout.blocks) {
      if (b.kind == BlockKind::kIfHead && b.bottom < layout.height) {
        extra_[b.bottom] = kTextRowHeight;
      }
    }
    top_[0] = kMargin;
    for (int r = 0; r < layout.height; ++r) {
      top_[r + 1] =
          top_[r] + (text[r] ? kTextRowHeight : kLineRowHeight) + extra_[r];
    }
  }

  double height() const { return top_.back() + kMargin; }
  double Column(int col) const { return kMargin + col * kColumnWidth; }
  double LineX(int col) const { return Column(col) + kColumnWidth / 2; }
  double LineY(int row) const {
    return (top_[row] + extra_[row] + top_[row + 1]) / 2;
  }
  double Baseline(int row) const { return top_[row] + extra_[row] + kBaseline; }

 private:
  std::vector<double> top_;    // of each row, and the bottom of the last
  std::vector<double> extra_;  // room above a row's own for an if's marks
};

void AddBlockShapes(const DrawnBlock& b, const Geometry& g,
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
      f.lines.push_back({x0, y0, xm, y1});
      f.lines.push_back({x1, y0, xm, y1});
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
  for (const DrawnBlock& b : layout.blocks) AddBlockShapes(b, g, options, f);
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
