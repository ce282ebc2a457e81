#include "picture/figure_split.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace qvb {
namespace {

// A line of text covers this much above and below its baseline.
constexpr double kAbove = 12.0;
constexpr double kBelow = 4.5;
// How close two y positions must be to count as the same.
constexpr double kSame = 0.01;
// The least a part holds, whatever room it is given.
constexpr double kMinPartHeight = 60;

using Interval = std::pair<double, double>;

std::vector<Interval> Merged(std::vector<Interval> spans) {
  std::sort(spans.begin(), spans.end());
  std::vector<Interval> merged;
  for (const Interval& s : spans) {
    if (!merged.empty() && s.first < merged.back().second) {
      merged.back().second = std::max(merged.back().second, s.second);
    } else {
      merged.push_back(s);
    }
  }
  return merged;
}

// What no cut may pass through: each line of text, each slanted line (an
// if's or a switch's diagonals, a jump's wedge), each header whole.
std::vector<Interval> Forbidden(const Figure& f) {
  std::vector<Interval> spans;
  for (const FigureText& t : f.texts) {
    spans.push_back({t.baseline - kAbove, t.baseline + kBelow});
  }
  for (const FigureLine& l : f.lines) {
    if (std::abs(l.y0 - l.y1) > kSame && std::abs(l.x0 - l.x1) > kSame) {
      spans.push_back({std::min(l.y0, l.y1), std::max(l.y0, l.y1)});
    }
  }
  for (const FigureBlock& b : f.blocks) {
    if (b.kind == BlockKind::kIfHead || b.kind == BlockKind::kMultiHead) {
      spans.push_back({b.y, b.y + b.height});
    }
  }
  return Merged(std::move(spans));
}

// The insides of the cells that hold text: a cut between two of a cell's
// lines reads worse than one between cells, so it is taken only where no
// other will do. A loop's bar runs beside its whole body and holds none.
std::vector<Interval> Cells(const Figure& f) {
  std::vector<Interval> spans;
  for (const FigureBlock& b : f.blocks) {
    if (b.kind != BlockKind::kLoopBar) spans.push_back({b.y, b.y + b.height});
  }
  return Merged(std::move(spans));
}

bool Inside(const std::vector<Interval>& forbidden, double y) {
  auto it =
      std::upper_bound(forbidden.begin(), forbidden.end(), y,
                       [](double v, const Interval& i) { return v < i.first; });
  if (it == forbidden.begin()) return false;
  --it;
  return y > it->first + kSame && y < it->second - kSame;
}

// The largest of `sorted` in (low, high], or a value <= low.
double Largest(const std::vector<double>& sorted, double low, double high) {
  auto it = std::upper_bound(sorted.begin(), sorted.end(), high);
  if (it == sorted.begin()) return low;
  --it;
  return *it > low + kSame ? *it : low;
}

// `l` within [top, bottom], or false when none of it lies there.
bool Clip(FigureLine& l, double top, double bottom) {
  if ((l.y0 < top && l.y1 < top) || (l.y0 > bottom && l.y1 > bottom)) {
    return false;
  }
  auto clamp_end = [&](double& x, double& y, double ox, double oy) {
    const double to = y < top ? top : y > bottom ? bottom : y;
    if (to == y) return;
    x = ox + (x - ox) * (to - oy) / (y - oy);
    y = to;
  };
  const double x0 = l.x0, y0 = l.y0, x1 = l.x1, y1 = l.y1;
  clamp_end(l.x0, l.y0, x1, y1);
  clamp_end(l.x1, l.y1, x0, y0);
  return true;
}

void Note(Figure& f, std::string_view text, double y) {
  f.texts.push_back({kMargin + kColumnWidth / 2, y + 15, std::string(text),
                     TextStyle::kNote, TextAnchor::kStart, -1});
}

}  // namespace

std::vector<double> FindCuts(const Figure& f, double max_height) {
  std::vector<double> cuts;
  // However little room is asked for, every part moves on by some rows.
  max_height = std::max(max_height, kMinPartHeight);
  if (f.height <= max_height) return cuts;
  const std::vector<Interval> forbidden = Forbidden(f);
  const std::vector<Interval> cells = Cells(f);
  // Block boundaries that cut through no cell in any column first; then
  // any line between blocks; then between two lines of text.
  std::vector<double> clean, boundaries, gaps;
  for (const FigureLine& l : f.lines) {
    if (std::abs(l.y0 - l.y1) <= kSame && !Inside(forbidden, l.y0)) {
      boundaries.push_back(l.y0);
      if (!Inside(cells, l.y0)) clean.push_back(l.y0);
    }
  }
  for (size_t i = 1; i < forbidden.size(); ++i) {
    gaps.push_back((forbidden[i - 1].second + forbidden[i].first) / 2);
  }
  std::sort(clean.begin(), clean.end());
  std::sort(boundaries.begin(), boundaries.end());
  std::sort(gaps.begin(), gaps.end());
  double top = 0;
  while (f.height - top > max_height) {
    // A clean cut is worth a shorter part, down to half the room.
    double cut = Largest(clean, top + max_height / 2, top + max_height);
    if (cut <= top + max_height / 2 + kSame) {
      cut = Largest(boundaries, top, top + max_height);
    }
    if (cut <= top + kSame) cut = Largest(gaps, top, top + max_height);
    if (cut <= top + kSame) cut = top + max_height;
    cuts.push_back(cut);
    top = cut;
  }
  return cuts;
}

Figure SliceFigure(const Figure& f, double top, double bottom,
                   std::string_view above, std::string_view below) {
  Figure part;
  const double shift = (above.empty() ? 0 : kContinuationHeight) - top;
  const double height = bottom - top;
  part.width = f.width;
  part.height = height + (above.empty() ? 0 : kContinuationHeight) +
                (below.empty() ? 0 : kContinuationHeight);
  for (FigureLine l : f.lines) {
    if (!Clip(l, top, bottom)) continue;
    l.y0 += shift;
    l.y1 += shift;
    part.lines.push_back(l);
  }
  for (const FigureText& t : f.texts) {
    if (t.baseline > top && t.baseline <= bottom) {
      FigureText moved = t;
      moved.baseline += shift;
      part.texts.push_back(std::move(moved));
    }
  }
  for (FigureArea a : f.areas) {
    const double y0 = std::max(a.y, top), y1 = std::min(a.y + a.height, bottom);
    if (y1 <= y0 && a.height > 0) continue;
    if (a.height == 0 && (a.y < top || a.y > bottom)) continue;
    a.height = std::max(0.0, y1 - y0);
    a.y = y0 + shift;
    part.areas.push_back(a);
  }
  for (size_t i = 0; i < f.blocks.size(); ++i) {
    FigureBlock b = f.blocks[i];
    const double y0 = std::max(b.y, top), y1 = std::min(b.y + b.height, bottom);
    if (y1 <= y0) continue;
    if (b.id == -1) b.id = static_cast<int>(i);
    if (b.y < top) b.id = kContinuedBlock;
    b.height = y1 - y0;
    b.y = y0 + shift;
    part.blocks.push_back(b);
  }
  // Texts keep their blocks' indexes: the blocks dropped here held none of
  // the texts kept, but their places in the list must stay.
  if (part.blocks.size() != f.blocks.size()) {
    std::vector<int> index(f.blocks.size(), -1);
    int kept = 0;
    for (size_t i = 0; i < f.blocks.size(); ++i) {
      const FigureBlock& b = f.blocks[i];
      if (std::min(b.y + b.height, bottom) > std::max(b.y, top)) {
        index[i] = kept++;
      }
    }
    for (FigureText& t : part.texts) {
      if (t.block >= 0) t.block = index[static_cast<size_t>(t.block)];
    }
  }
  const double x0 = kMargin, x1 = f.width - kMargin;
  if (top > 0) {
    part.areas.push_back({AreaStyle::kCut, x0, top + shift, x1 - x0, 0});
  }
  if (bottom < f.height) {
    part.areas.push_back({AreaStyle::kCut, x0, bottom + shift, x1 - x0, 0});
  }
  if (!above.empty()) Note(part, above, 0);
  if (!below.empty()) Note(part, below, part.height - kContinuationHeight);
  return part;
}

}  // namespace qvb
