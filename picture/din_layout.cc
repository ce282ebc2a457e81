/*
 * Works out, for the standard's diagram form, how many columns each element of the statement tree
 * needs and how tall it becomes at a given width. Measure works bottom-up and caches a minimum and
 * a preferred column count per node in info_. Place gives a node its columns, splits them among
 * the children with Share and recurses, storing wrapped lines, child widths and fitted headers in
 * the same map for Info to hand out. Place measures first, so callers need not. Else-if chains are
 * laid out as the nested ifs DinShapes builds, and a switch whose columns cannot fit falls back to
 * a case per row.
 */
#include "picture/din_layout.h"

#include <algorithm>

namespace qvb {

using namespace din;

// units_ widens each byte to one unit and wrap_ is built from it, so units_ must stay declared
// before wrap_ for it to be initialised first.
DinLayout::DinLayout(std::string_view body, const FigureOptions& options)
    : bytes_(body),
      units_(body.begin(), body.end()),
      wrap_(units_),
      shapes_(body),
      options_(options) {}

Need DinLayout::TextNeed(Span s) const {
  // The minimum is the longest piece, held between 3 and kMaxUncut, and the preferred width is the
  // natural width but never under that piece; each gets one column for padding. For a longest
  // piece of 20 and a natural width of 30 the result is {17, 31}.
  const int piece = std::clamp(wrap_.LongestPiece(s), 3, kMaxUncut);
  return {piece + 1, std::max(piece, wrap_.NaturalWidth(s)) + 1};
}

Need DinLayout::Measure(const Node* n) {
  DinPlaced& p = info_[n];
  // Every node is measured once; later calls return the cached need.
  if (p.measured) return p.need;
  Need need;
  switch (n->kind) {
    case NodeKind::kText:
      need = TextNeed(n->text);
      // A jump is one column wider on both counts, matching the extra column Place takes off its
      // text width.
      if (n->is_jump) need = {need.min + 1, need.pref + 1};
      break;
    case NodeKind::kSequence:
      need = {4, 4};
      for (const Node* c : n->children) need = Wider(need, Measure(c));
      break;
    case NodeKind::kIf: {
      const Need sides = Beside(IfSides(n));
      const Need cond = TextNeed(n->text);
      // The condition's header asks 4 columns beyond its text at least and 6 by preference; the
      // two sides beside each other must fit too.
      need = Wider(sides, {cond.min + 4, cond.pref + 6});
      break;
    }
    case NodeKind::kHeaded:
    case NodeKind::kDoWhile: {
      const Need body = Measure(n->children[0]);
      need = {body.min + kBarColumns, body.pref + kBarColumns};
      // An endless loop shows no condition, so only the body and bar count; a do-while's condition
      // is its tail text.
      if (!shapes_.IsEndless(n)) {
        need = Wider(
            need, TextNeed(n->kind == NodeKind::kHeaded ? n->text : n->tail));
      }
      break;
    }
    case NodeKind::kMulti:
      need = MeasureMulti(n);
      break;
    case NodeKind::kNested: {
      need = TextNeed(n->text);
      for (size_t i = 0; i < n->children.size(); ++i) {
        const Need body = Measure(n->children[i]);
        // Each nested child gets two more columns, which Place takes off again with cols - 2.
        need = Wider(need, {body.min + 2, body.pref + 2});
        if (i < n->after.size()) need = Wider(need, TextNeed(n->after[i]));
      }
      break;
    }
  }
  DinPlaced& again = info_[n];  // Measure of the children may have rehashed
  again.need = need;
  again.measured = true;
  return need;
}

std::vector<Need> DinLayout::IfSides(const Node* n) {
  const auto [yes, no] = IfMarks(options_.labels);
  const Need then = Measure(n->children[0]);
  const Need other = Measure(n->children[1]);
  const Need yes_need{static_cast<int>(yes.size()) + 3,
                      static_cast<int>(yes.size()) + 3};
  const Need no_need{static_cast<int>(no.size()) + 3,
                     static_cast<int>(no.size()) + 3};
  // Each side is at least its mark's length plus 3 columns, so the corner mark fits over a narrow
  // branch.
  return {Wider(then, yes_need), Wider(other, no_need)};
}

Need DinLayout::Wider(Need a, Need b) {
  return {std::max(a.min, b.min), std::max(a.pref, b.pref)};
}

Need DinLayout::Beside(const std::vector<Need>& needs) {
  Need sum{0, 0};
  for (const Need& n : needs) sum = {sum.min + n.min, sum.pref + n.pref};
  return sum;
}

Need DinLayout::ColumnNeed(const Group& g) {
  Need need = Measure(g.body);
  for (Span label : g.labels) need = Wider(need, TextNeed(label));
  // A case that falls through carries a note needing 8 columns at least and 16 by preference.
  if (g.falls_through) need = Wider(need, {8, 16});
  return need;
}

Need DinLayout::RowsNeed(const Node* n) {
  Need labels{4, 4}, bodies{4, 4};
  for (const Group& g : n->groups) {
    for (Span label : g.labels) labels = Wider(labels, TextNeed(label));
    bodies = Wider(bodies, Measure(g.body));
    if (g.falls_through) bodies = Wider(bodies, {8, 16});
  }
  // The widest label and the widest body sit side by side, and the row layout is at least as wide
  // as the selector's header text.
  return Wider(Beside({labels, bodies}), TextNeed(n->text));
}

Need DinLayout::ColumnsNeed(const Node* n) {
  std::vector<Need> columns;
  for (const Group& g : n->groups) columns.push_back(ColumnNeed(g));
  const Need head = TextNeed(n->text);
  return Wider(Beside(columns), {head.min + 4, head.pref + 6});
}

Need DinLayout::MeasureMulti(const Node* n) {
  const Need rows = RowsNeed(n);
  if (const Node* stairs = shapes_.Staircase(n)) {
    const Need nested = Measure(stairs);
    // The minimum is the smaller of the two layouts because Place falls back to rows when the
    // other does not fit. With rows at a minimum of 30 and columns at 50, the element needs only
    // 30, but prefers the columns' width.
    return {std::min(rows.min, nested.min), nested.pref};
  }
  const Need columns = ColumnsNeed(n);
  return {std::min(rows.min, columns.min), columns.pref};
}

double DinLayout::Place(const Node* n, int cols) {
  Measure(n);
  double h = 0;
  switch (n->kind) {
    case NodeKind::kText: {
      // One column is padding and a jump loses one more; at least one column is always left for
      // wrapping.
      const int text = std::max(1, cols - 1 - (n->is_jump ? 1 : 0));
      std::vector<Span> lines;
      wrap_.Wrap(n->text, text, &lines);
      h = CellHeight(lines.size());
      info_[n].lines = std::move(lines);
      break;
    }
    case NodeKind::kSequence:
      // An empty sequence is still one empty cell high.
      h = n->children.empty() ? CellHeight(1) : 0;
      for (const Node* c : n->children) h += Place(c, cols);
      break;
    case NodeKind::kIf:
      h = PlaceIf(n, cols);
      break;
    case NodeKind::kHeaded:
      if (shapes_.IsEndless(n)) {
        // An endless loop has a strip above and below its body in place of a condition row.
        h = 2 * kStrip + Place(n->children[0], cols - kBarColumns);
      } else {
        h = TextHeight(n->text, cols) +
            Place(n->children[0], cols - kBarColumns);
      }
      break;
    case NodeKind::kDoWhile:
      h = Place(n->children[0], cols - kBarColumns) + TextHeight(n->tail, cols);
      break;
    case NodeKind::kMulti:
      h = PlaceMulti(n, cols);
      break;
    case NodeKind::kNested:
      h = TextHeight(n->text, cols);
      for (size_t i = 0; i < n->children.size(); ++i) {
        // Each nested child is inset two columns and padded above and below.
        h += 2 * kPadY + Place(n->children[i], cols - 2);
        if (i < n->after.size()) h += TextHeight(n->after[i], cols);
      }
      break;
  }
  info_[n].height = h;
  return h;
}

double DinLayout::TextHeight(Span s, int cols) const {
  return CellHeight(static_cast<size_t>(wrap_.CountLines(s, cols - 1)));
}

double DinLayout::PlaceIf(const Node* n, int cols) {
  const std::vector<int> parts = Share(IfSides(n), cols);
  // The if is as tall as its header plus its taller side.
  const double below = std::max(Place(n->children[0], parts[0]),
                                Place(n->children[1], parts[1]));
  // The diagonals meet at the right edge of the then column.
  DinHeader header = FitHeader(n->text, Cols(cols), Cols(parts[0]), true);
  DinPlaced& p = info_[n];
  p.parts = parts;
  p.header = std::move(header);
  return p.header.height + below;
}

double DinLayout::PlaceMulti(const Node* n, int cols) {
  if (const Node* stairs = shapes_.Staircase(n)) {
    // A chain of nested ifs narrower than its staircase needs would cut
    // every condition to pieces: then it is drawn a case per row.
    const bool nested = Measure(stairs).min <= cols;
    // The choice is recorded so the drawing knows whether to draw the staircase or the rows.
    info_[n].staircase = nested ? stairs : nullptr;
    info_[n].rows = !nested;
    if (nested) return Place(stairs, cols);
    return PlaceRows(n, cols);
  }
  std::vector<Need> columns;
  for (const Group& g : n->groups) columns.push_back(ColumnNeed(g));
  // Columns are kept only when their minimums together fit the width.
  if (n->groups.empty() || Beside(columns).min > cols) {
    info_[n].rows = true;
    return PlaceRows(n, cols);
  }
  const std::vector<int> order = ColumnOrder(n);
  std::vector<Need> visual;
  for (int k : order) visual.push_back(columns[k]);
  const std::vector<int> shared = Share(visual, cols);
  std::vector<int> parts(n->groups.size());
  // Widths are shared in visual order and mapped back to group indices. With default as group 0 of
  // three, the order is {1, 2, 0}, so shared[2] goes to parts[0].
  for (size_t i = 0; i < order.size(); ++i) parts[order[i]] = shared[i];
  double band = 0, body = 0;
  for (size_t k = 0; k < n->groups.size(); ++k) {
    const Group& g = n->groups[k];
    band = std::max(band, LabelsHeight(g, parts[k]));
    body = std::max(
        body, Place(g.body, parts[k]) + (g.falls_through ? CellHeight(1) : 0));
  }
  // The header's diagonals meet at the left edge of the rightmost column.
  const double vertex = Cols(cols - shared.back());
  DinHeader header = FitHeader(n->text, Cols(cols), vertex, false);
  DinPlaced& p = info_[n];
  p.rows = false;
  p.parts = parts;
  p.header = std::move(header);
  p.band = band;
  return p.header.height + band + body;
}

double DinLayout::LabelsHeight(const Group& g, int cols) const {
  size_t lines = 0;
  for (Span label : g.labels) {
    // Labels are stacked in one cell: their lines add up and CellHeight pads them once.
    lines += static_cast<size_t>(wrap_.CountLines(label, cols - 1));
  }
  return CellHeight(lines);
}

double DinLayout::PlaceRows(const Node* n, int cols) {
  Need labels{4, 4}, bodies{4, 4};
  for (const Group& g : n->groups) {
    for (Span label : g.labels) labels = Wider(labels, TextNeed(label));
    bodies = Wider(bodies, Measure(g.body));
  }
  const std::vector<int> parts = Share({labels, bodies}, cols);
  double h = TextHeight(n->text, cols);
  for (const Group& g : n->groups) {
    // Each row is as tall as the taller of its labels and its body.
    h += std::max(
        LabelsHeight(g, parts[0]),
        Place(g.body, parts[1]) + (g.falls_through ? CellHeight(1) : 0));
  }
  info_[n].parts = parts;
  return h;
}

std::vector<int> DinLayout::ColumnOrder(const Node* n) const {
  std::vector<int> order;
  int last = -1;
  const size_t count = n->groups.size();
  for (size_t k = 0; k < count; ++k) {
    const Group& g = n->groups[k];
    const bool is_default =
        std::any_of(g.labels.begin(), g.labels.end(),
                    [&](Span s) { return shapes_.IsDefault(s); });
    const bool fallen_into = k > 0 && n->groups[k - 1].falls_through;
    // Only a default that is not already last, does not fall through and is not fallen into from
    // the group before it is moved.
    if (is_default && k + 1 < count && !g.falls_through && !fallen_into) {
      last = static_cast<int>(k);
      continue;
    }
    order.push_back(static_cast<int>(k));
  }
  if (last >= 0) order.push_back(last);
  return order;
}

DinHeader DinLayout::FitHeader(Span text, double width, double vertex,
                               bool marks) const {
  DinHeader best;
  bool found = false;
  // Three wrap widths are tried, and the lowest header within the growth limit is kept.
  for (double share : {1.0, 0.75, 0.5}) {
    DinHeader h;
    // Narrower, but never so narrow that a word is cut that the full
    // width keeps whole.
    const int full = static_cast<int>((width - 2 * kPadX) / kColumnWidth);
    const int cols = std::max(
        {1, std::min(full, wrap_.LongestPiece(text)),
         static_cast<int>(share * (width - 2 * kPadX) / kColumnWidth)});
    wrap_.Wrap(text, cols, &h.lines);
    const double text_height = CellHeight(h.lines.size()) - kPadY;
    // The diagonals meet well below the text, so that it reads as
    // standing in the header's triangle, not on its point.
    double need = text_height + kHeaderDepth;
    for (size_t i = 0; i < h.lines.size(); ++i) {
      const double depth = kPadY + (i + 1) * kLine;
      const double w = Width(h.lines[i]) + 2 * kPadX;
      // A line as wide as the header can never fit between the diagonals, so this width is ruled
      // out.
      if (w >= width) {
        need = 1e300;
        break;
      }
      // At a depth y the diagonals leave width·(1 − y/h) between them, so a line w wide whose foot
      // is at depth d needs h ≥ d/(1 − w/width). For width 200, w 100 and d 22 that is 44.
      need = std::max(need, depth / (1 - w / width));
    }
    if (marks) need = std::max(need, MarksHeight(width, vertex));
    // A width that needs more than the allowed growth is skipped.
    if (need > text_height + kHeaderDepth + kMaxHeaderGrowth) continue;
    h.height = need;
    if (!found || h.height < best.height) best = std::move(h);
    found = true;
  }
  if (!found) {
    // The diagonals leave the sides below the text.
    wrap_.Wrap(
        text, std::max(1, static_cast<int>((width - 2 * kPadX) / kColumnWidth)),
        &best.lines);
    // The diagonals start from the sides just below the wrapped text.
    best.diagonal_top = CellHeight(best.lines.size()) - kPadY;
    best.height =
        best.diagonal_top +
        std::max(kLowTriangle, marks ? MarksHeight(width, vertex) : 0.0);
  }
  best.text_top = kPadY;
  // Each line centred where the diagonals leave it most room: at its
  // foot, the middle between them.
  for (size_t i = 0; i < best.lines.size(); ++i) {
    const double foot = kPadY + (i + 1) * kLine;
    double left = 0, right = width;
    if (best.diagonal_top == 0) {
      left = vertex * foot / best.height;
      right = width - (width - vertex) * foot / best.height;
    }
    const double w = Width(best.lines[i]);
    // The clamp keeps each line at least kPadX from either side.
    best.starts.push_back(
        std::clamp((left + right - w) / 2, kPadX, width - kPadX - w));
  }
  return best;
}

double DinLayout::MarksHeight(double width, double vertex) const {
  const auto [yes, no] = IfMarks(options_.labels);
  const double left = (yes.size() + 1) * kColumnWidth;
  const double right = (no.size() + 1) * kColumnWidth;
  double need = kMarkHeight;
  if (vertex > left)
    need = std::max(need, kMarkHeight * vertex / (vertex - left));
  const double r = width - vertex;
  if (r > right) need = std::max(need, kMarkHeight * r / (r - right));
  return need;
}

double DinLayout::Width(Span line) const {
  // Each unit of a line counts one column.
  return static_cast<double>(line.end - line.begin) * kColumnWidth;
}

}  // namespace qvb
