#include "picture/din_figure.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/text_wrap.h"
#include "picture/din_shapes.h"
#include "picture/width_share.h"
#include "platform/utf8.h"

namespace qvb {
namespace {

// Text sits half a column from the lines beside it and four units from
// those above and below, so that it never touches one.
constexpr double kPadX = kColumnWidth / 2;
constexpr double kPadY = 4;
constexpr double kLine = 18;    // one line of text
constexpr double kAscent = 13;  // from a line's top to its baseline
constexpr int kBarColumns = 2;  // a loop's bar
constexpr double kStrip = 10;   // an endless loop's top and bottom
constexpr double kWedge = kColumnWidth / 2;
constexpr double kInset = 2.5;  // a dashed box inside its cell
// The narrowest a text cell is made before its words are cut: wider
// pieces wrap inside a word rather than widen every column around them.
constexpr int kMaxUncut = 16;
// A header grows at most this much beyond its text for the text to fit
// between its diagonals; past that, the diagonals start below the text.
constexpr double kMaxHeaderGrowth = 2.5 * kLine;
// Height of the diagonals' strip when they start below the text.
constexpr double kLowTriangle = 1.5 * kLine;
constexpr double kMarkHeight = 16;   // room a T/F mark needs above a line
constexpr double kHeaderDepth = 10;  // from a header's text to its point
// A diagram is never narrower than this, so that a small one still reads
// as a diagram.
constexpr int kMinColumns = 42;

double CellHeight(size_t lines) {
  return 2 * kPadY + static_cast<double>(std::max<size_t>(lines, 1)) * kLine;
}
double Cols(int columns) { return columns * kColumnWidth; }

BlockKind TextKind(const Node* n) {
  if (n->is_directive) return BlockKind::kDirective;
  if (n->is_raw) return BlockKind::kRawText;
  if (n->is_jump) return BlockKind::kJump;
  return BlockKind::kStatement;
}

// Where an if's or a switch's header puts its text and diagonals.
struct Header {
  double height = 0;
  double text_top = 0;         // of the first line, from the header's top
  double diagonal_top = 0;     // where the diagonals leave the sides
  std::vector<Span> lines;     // the text, wrapped
  std::vector<double> starts;  // each line's x, from the header's left
};

struct Placed {
  Need need;
  bool measured = false;
  double height = 0;        // at the width given last
  std::vector<int> parts;   // the children's columns, as Share gave them
  std::vector<Span> lines;  // kText: the text, wrapped
  Header header;            // kIf, switch columns: the header
  double band = 0;          // switch columns: the labels' row
  bool rows = false;        // a multi-way element drawn a case per row
  const Node* staircase = nullptr;  // an else-if chain drawn as nested ifs
};

class DinLayout {
 public:
  DinLayout(std::string_view body, const FigureOptions& options)
      : bytes_(body),
        units_(body.begin(), body.end()),
        wrap_(units_),
        shapes_(body),
        options_(options) {}

  Figure Draw(const Node* root, int width) {
    Figure f;
    const Need need = Measure(root);
    // As wide as the content would like, within the budget; wider only
    // when the content cannot be narrower.
    const int cols =
        std::max(need.min, std::min(width, std::max(need.pref, kMinColumns)));
    const double height = Place(root, cols);
    const double x = kMargin, y = kMargin;
    f.width = x + Cols(cols) + kMargin;
    f.height = y + height + kMargin;
    Line(f, x, y, x + Cols(cols), y);
    Line(f, x, y + height, x + Cols(cols), y + height);
    Line(f, x, y, x, y + height);
    Line(f, x + Cols(cols), y, x + Cols(cols), y + height);
    Emit(f, root, x, y, cols, height);
    return f;
  }

 private:
  // --- Sizes ---------------------------------------------------------

  Need TextNeed(Span s) const {
    const int piece = std::clamp(wrap_.LongestPiece(s), 3, kMaxUncut);
    return {piece + 1, std::max(piece, wrap_.NaturalWidth(s)) + 1};
  }

  Need Measure(const Node* n) {
    Placed& p = info_[n];
    if (p.measured) return p.need;
    Need need;
    switch (n->kind) {
      case NodeKind::kText:
        need = TextNeed(n->text);
        if (n->is_jump) need = {need.min + 1, need.pref + 1};
        break;
      case NodeKind::kSequence:
        need = {4, 4};
        for (const Node* c : n->children) need = Wider(need, Measure(c));
        break;
      case NodeKind::kIf: {
        const Need sides = Beside(IfSides(n));
        const Need cond = TextNeed(n->text);
        need = Wider(sides, {cond.min + 4, cond.pref + 6});
        break;
      }
      case NodeKind::kHeaded:
      case NodeKind::kDoWhile: {
        const Need body = Measure(n->children[0]);
        need = {body.min + kBarColumns, body.pref + kBarColumns};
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
          need = Wider(need, {body.min + 2, body.pref + 2});
          if (i < n->after.size()) need = Wider(need, TextNeed(n->after[i]));
        }
        break;
      }
    }
    Placed& again = info_[n];  // Measure of the children may have rehashed
    again.need = need;
    again.measured = true;
    return need;
  }

  // An if's two columns, each at least as wide as its mark in the
  // header's corner.
  std::vector<Need> IfSides(const Node* n) {
    const auto [yes, no] = IfMarks(options_.labels);
    const Need then = Measure(n->children[0]);
    const Need other = Measure(n->children[1]);
    const Need yes_need{static_cast<int>(yes.size()) + 3,
                        static_cast<int>(yes.size()) + 3};
    const Need no_need{static_cast<int>(no.size()) + 3,
                       static_cast<int>(no.size()) + 3};
    return {Wider(then, yes_need), Wider(other, no_need)};
  }

  static Need Wider(Need a, Need b) {
    return {std::max(a.min, b.min), std::max(a.pref, b.pref)};
  }
  static Need Beside(const std::vector<Need>& needs) {
    Need sum{0, 0};
    for (const Need& n : needs) sum = {sum.min + n.min, sum.pref + n.pref};
    return sum;
  }

  // A case's column: its labels over its body (and its note).
  Need ColumnNeed(const Group& g) {
    Need need = Measure(g.body);
    for (Span label : g.labels) need = Wider(need, TextNeed(label));
    if (g.falls_through) need = Wider(need, {8, 16});
    return need;
  }

  // Needs of a multi-way element drawn a case per row: the widest label
  // beside the widest body.
  Need RowsNeed(const Node* n) {
    Need labels{4, 4}, bodies{4, 4};
    for (const Group& g : n->groups) {
      for (Span label : g.labels) labels = Wider(labels, TextNeed(label));
      bodies = Wider(bodies, Measure(g.body));
      if (g.falls_through) bodies = Wider(bodies, {8, 16});
    }
    return Wider(Beside({labels, bodies}), TextNeed(n->text));
  }

  Need ColumnsNeed(const Node* n) {
    std::vector<Need> columns;
    for (const Group& g : n->groups) columns.push_back(ColumnNeed(g));
    const Need head = TextNeed(n->text);
    return Wider(Beside(columns), {head.min + 4, head.pref + 6});
  }

  Need MeasureMulti(const Node* n) {
    const Need rows = RowsNeed(n);
    if (const Node* stairs = shapes_.Staircase(n)) {
      const Need nested = Measure(stairs);
      return {std::min(rows.min, nested.min), nested.pref};
    }
    const Need columns = ColumnsNeed(n);
    return {std::min(rows.min, columns.min), columns.pref};
  }

  // --- Heights at a width -------------------------------------------

  // Places `n` in `cols` columns; returns its height.
  double Place(const Node* n, int cols) {
    Measure(n);
    double h = 0;
    switch (n->kind) {
      case NodeKind::kText: {
        const int text = std::max(1, cols - 1 - (n->is_jump ? 1 : 0));
        std::vector<Span> lines;
        wrap_.Wrap(n->text, text, &lines);
        h = CellHeight(lines.size());
        info_[n].lines = std::move(lines);
        break;
      }
      case NodeKind::kSequence:
        h = n->children.empty() ? CellHeight(1) : 0;
        for (const Node* c : n->children) h += Place(c, cols);
        break;
      case NodeKind::kIf:
        h = PlaceIf(n, cols);
        break;
      case NodeKind::kHeaded:
        if (shapes_.IsEndless(n)) {
          h = 2 * kStrip + Place(n->children[0], cols - kBarColumns);
        } else {
          h = TextHeight(n->text, cols) +
              Place(n->children[0], cols - kBarColumns);
        }
        break;
      case NodeKind::kDoWhile:
        h = Place(n->children[0], cols - kBarColumns) +
            TextHeight(n->tail, cols);
        break;
      case NodeKind::kMulti:
        h = PlaceMulti(n, cols);
        break;
      case NodeKind::kNested:
        h = TextHeight(n->text, cols);
        for (size_t i = 0; i < n->children.size(); ++i) {
          h += 2 * kPadY + Place(n->children[i], cols - 2);
          if (i < n->after.size()) h += TextHeight(n->after[i], cols);
        }
        break;
    }
    info_[n].height = h;
    return h;
  }

  double TextHeight(Span s, int cols) const {
    return CellHeight(static_cast<size_t>(wrap_.CountLines(s, cols - 1)));
  }

  double PlaceIf(const Node* n, int cols) {
    const std::vector<int> parts = Share(IfSides(n), cols);
    const double below = std::max(Place(n->children[0], parts[0]),
                                  Place(n->children[1], parts[1]));
    Header header = FitHeader(n->text, Cols(cols), Cols(parts[0]), true);
    Placed& p = info_[n];
    p.parts = parts;
    p.header = std::move(header);
    return p.header.height + below;
  }

  double PlaceMulti(const Node* n, int cols) {
    if (const Node* stairs = shapes_.Staircase(n)) {
      // A chain of nested ifs narrower than its staircase needs would cut
      // every condition to pieces: then it is drawn a case per row.
      const bool nested = Measure(stairs).min <= cols;
      info_[n].staircase = nested ? stairs : nullptr;
      info_[n].rows = !nested;
      if (nested) return Place(stairs, cols);
      return PlaceRows(n, cols);
    }
    std::vector<Need> columns;
    for (const Group& g : n->groups) columns.push_back(ColumnNeed(g));
    if (n->groups.empty() || Beside(columns).min > cols) {
      info_[n].rows = true;
      return PlaceRows(n, cols);
    }
    const std::vector<int> order = ColumnOrder(n);
    std::vector<Need> visual;
    for (int k : order) visual.push_back(columns[k]);
    const std::vector<int> shared = Share(visual, cols);
    std::vector<int> parts(n->groups.size());
    for (size_t i = 0; i < order.size(); ++i) parts[order[i]] = shared[i];
    double band = 0, body = 0;
    for (size_t k = 0; k < n->groups.size(); ++k) {
      const Group& g = n->groups[k];
      band = std::max(band, LabelsHeight(g, parts[k]));
      body = std::max(body, Place(g.body, parts[k]) +
                                (g.falls_through ? CellHeight(1) : 0));
    }
    const double vertex = Cols(cols - shared.back());
    Header header = FitHeader(n->text, Cols(cols), vertex, false);
    Placed& p = info_[n];
    p.rows = false;
    p.parts = parts;
    p.header = std::move(header);
    p.band = band;
    return p.header.height + band + body;
  }

  double LabelsHeight(const Group& g, int cols) const {
    size_t lines = 0;
    for (Span label : g.labels) {
      lines += static_cast<size_t>(wrap_.CountLines(label, cols - 1));
    }
    return CellHeight(lines);
  }

  double PlaceRows(const Node* n, int cols) {
    Need labels{4, 4}, bodies{4, 4};
    for (const Group& g : n->groups) {
      for (Span label : g.labels) labels = Wider(labels, TextNeed(label));
      bodies = Wider(bodies, Measure(g.body));
    }
    const std::vector<int> parts = Share({labels, bodies}, cols);
    double h = TextHeight(n->text, cols);
    for (const Group& g : n->groups) {
      h += std::max(
          LabelsHeight(g, parts[0]),
          Place(g.body, parts[1]) + (g.falls_through ? CellHeight(1) : 0));
    }
    info_[n].parts = parts;
    return h;
  }

  // The columns of a switch left to right: in source order, but `default`
  // last when it neither falls through nor is fallen into, which moves
  // nothing the program does.
  std::vector<int> ColumnOrder(const Node* n) const {
    std::vector<int> order;
    int last = -1;
    const size_t count = n->groups.size();
    for (size_t k = 0; k < count; ++k) {
      const Group& g = n->groups[k];
      const bool is_default =
          std::any_of(g.labels.begin(), g.labels.end(),
                      [&](Span s) { return shapes_.IsDefault(s); });
      const bool fallen_into = k > 0 && n->groups[k - 1].falls_through;
      if (is_default && k + 1 < count && !g.falls_through && !fallen_into) {
        last = static_cast<int>(k);
        continue;
      }
      order.push_back(static_cast<int>(k));
    }
    if (last >= 0) order.push_back(last);
    return order;
  }

  // Wraps a header's text (an if's condition, a switch's selector) and
  // finds the height that keeps it above the diagonals from the top
  // corners to `vertex` (x from the header's left) on its bottom line, with
  // room for the marks in the corners when `marks`.
  Header FitHeader(Span text, double width, double vertex, bool marks) const {
    Header best;
    bool found = false;
    for (double share : {1.0, 0.75, 0.5}) {
      Header h;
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
        if (w >= width) {
          need = 1e300;
          break;
        }
        need = std::max(need, depth / (1 - w / width));
      }
      if (marks) need = std::max(need, MarksHeight(width, vertex));
      if (need > text_height + kHeaderDepth + kMaxHeaderGrowth) continue;
      h.height = need;
      if (!found || h.height < best.height) best = std::move(h);
      found = true;
    }
    if (!found) {
      // The diagonals leave the sides below the text.
      wrap_.Wrap(
          text,
          std::max(1, static_cast<int>((width - 2 * kPadX) / kColumnWidth)),
          &best.lines);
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
      best.starts.push_back(
          std::clamp((left + right - w) / 2, kPadX, width - kPadX - w));
    }
    return best;
  }

  // The height an if's header needs for its marks to stay clear of the
  // diagonals in its bottom corners.
  double MarksHeight(double width, double vertex) const {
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

  double Width(Span line) const {
    return static_cast<double>(line.end - line.begin) * kColumnWidth;
  }

  // --- Drawing --------------------------------------------------------

  static void Line(Figure& f, double x0, double y0, double x1, double y1) {
    f.lines.push_back({x0, y0, x1, y1});
  }

  int AddBlock(Figure& f, BlockKind kind, double x, double y, double w,
               double h, Span source) {
    if (source.empty()) return -1;
    f.blocks.push_back({kind, x, y, w, h, source});
    return static_cast<int>(f.blocks.size()) - 1;
  }

  void Text(Figure& f, Span s, double x, double baseline, int block,
            TextStyle style = TextStyle::kCode) {
    const uint32_t end =
        std::min<uint32_t>(s.end, static_cast<uint32_t>(bytes_.size()));
    if (s.begin >= end) return;
    f.texts.push_back({x, baseline,
                       PrintableUtf8(bytes_.substr(s.begin, end - s.begin)),
                       style, TextAnchor::kStart, block});
  }

  // `lines` from the top of a cell at (x, y).
  void Lines(Figure& f, const std::vector<Span>& lines, double x, double y,
             int block) {
    double top = y + kPadY;
    for (Span line : lines) {
      Text(f, line, x + kPadX, top + kAscent, block);
      top += kLine;
    }
  }

  // A text cell's lines wrapped at `cols`; returns its height.
  double TextCell(Figure& f, Span s, double x, double y, int cols, double h,
                  BlockKind kind) {
    std::vector<Span> lines;
    wrap_.Wrap(s, std::max(1, cols - 1), &lines);
    const double own = CellHeight(lines.size());
    const int block = AddBlock(f, kind, x, y, Cols(cols), h > 0 ? h : own, s);
    Lines(f, lines, x, y, block);
    return own;
  }

  void Emit(Figure& f, const Node* n, double x, double y, int cols, double h) {
    const Placed& p = info_.at(n);
    const double w = Cols(cols);
    switch (n->kind) {
      case NodeKind::kText: {
        const BlockKind kind = TextKind(n);
        if (kind == BlockKind::kDirective) {
          f.areas.push_back({AreaStyle::kDirective, x, y, w, h});
        } else if (kind == BlockKind::kRawText) {
          f.areas.push_back({AreaStyle::kRawText, x + kInset, y + kInset,
                             w - 2 * kInset, h - 2 * kInset});
        } else if (kind == BlockKind::kJump) {
          const double mid = y + std::min(h, CellHeight(1)) / 2;
          Line(f, x + kWedge, y, x, mid);
          Line(f, x, mid, x + kWedge, y + std::min(h, CellHeight(1)));
        }
        const int block = AddBlock(f, kind, x, y, w, h, n->text);
        Lines(f, p.lines, x + (n->is_jump ? kWedge : 0), y, block);
        break;
      }
      case NodeKind::kSequence: {
        double top = y;
        for (size_t i = 0; i < n->children.size(); ++i) {
          const Node* c = n->children[i];
          const bool last = i + 1 == n->children.size();
          const double ch = last ? y + h - top : info_.at(c).height;
          Emit(f, c, x, top, cols, ch);
          top += ch;
          if (!last) Line(f, x, top, x + w, top);
        }
        break;
      }
      case NodeKind::kIf:
        EmitIf(f, n, x, y, cols, h);
        break;
      case NodeKind::kHeaded:
        EmitLoop(f, n, x, y, cols, h);
        break;
      case NodeKind::kDoWhile: {
        const double tail = TextHeight(n->tail, cols);
        const double bx = x + Cols(kBarColumns);
        f.blocks.push_back(
            {BlockKind::kLoopBar, x, y, Cols(kBarColumns), h - tail, {}});
        Emit(f, n->children[0], bx, y, cols - kBarColumns, h - tail);
        Line(f, bx, y, bx, y + h - tail);
        Line(f, bx, y + h - tail, x + w, y + h - tail);
        TextCell(f, n->tail, x, y + h - tail, cols, tail, BlockKind::kDoTail);
        break;
      }
      case NodeKind::kMulti:
        if (p.staircase != nullptr) {
          Emit(f, p.staircase, x, y, cols, h);
        } else if (p.rows) {
          EmitRows(f, n, x, y, cols, h);
        } else {
          EmitColumns(f, n, x, y, cols, h);
        }
        break;
      case NodeKind::kNested:
        EmitNested(f, n, x, y, cols, h);
        break;
    }
  }

  void EmitHeader(Figure& f, const Header& header, Span text, BlockKind kind,
                  double x, double y, double w, double vertex) {
    const int block = AddBlock(f, kind, x, y, w, header.height, text);
    const double from = y + header.diagonal_top;
    const double foot = y + header.height;
    Line(f, x, from, x + vertex, foot);
    Line(f, x + w, from, x + vertex, foot);
    double top = y + header.text_top;
    for (size_t i = 0; i < header.lines.size(); ++i) {
      Text(f, header.lines[i], x + header.starts[i], top + kAscent, block);
      top += kLine;
    }
  }

  void EmitIf(Figure& f, const Node* n, double x, double y, int cols,
              double h) {
    const Placed& p = info_.at(n);
    const double w = Cols(cols);
    const double split = Cols(p.parts[0]);
    EmitHeader(f, p.header, n->text, BlockKind::kIfHead, x, y, w, split);
    const double foot = y + p.header.height;
    const auto [yes, no] = IfMarks(options_.labels);
    f.texts.push_back({x + kPadX, foot - 4, std::string(yes), TextStyle::kMark,
                       TextAnchor::kStart, -1});
    f.texts.push_back({x + w - kPadX, foot - 4, std::string(no),
                       TextStyle::kMark, TextAnchor::kEnd, -1});
    Line(f, x, foot, x + w, foot);
    Line(f, x + split, foot, x + split, y + h);
    Emit(f, n->children[0], x, foot, p.parts[0], y + h - foot);
    Emit(f, n->children[1], x + split, foot, p.parts[1], y + h - foot);
  }

  void EmitLoop(Figure& f, const Node* n, double x, double y, int cols,
                double h) {
    const double w = Cols(cols);
    const double bx = x + Cols(kBarColumns);
    if (shapes_.IsEndless(n)) {
      // The loop's own text is the block's, for links and hover, though
      // the shape says it all.
      AddBlock(f, BlockKind::kLoopHead, x, y, w, kStrip, n->text);
      f.blocks.push_back({BlockKind::kLoopBar,
                          x,
                          y + kStrip,
                          Cols(kBarColumns),
                          h - 2 * kStrip,
                          {}});
      Line(f, bx, y + kStrip, x + w, y + kStrip);
      Line(f, bx, y + kStrip, bx, y + h - kStrip);
      Line(f, bx, y + h - kStrip, x + w, y + h - kStrip);
      Emit(f, n->children[0], bx, y + kStrip, cols - kBarColumns,
           h - 2 * kStrip);
      return;
    }
    const double head =
        TextCell(f, n->text, x, y, cols, 0, BlockKind::kLoopHead);
    f.blocks.push_back(
        {BlockKind::kLoopBar, x, y + head, Cols(kBarColumns), h - head, {}});
    Line(f, bx, y + head, x + w, y + head);
    Line(f, bx, y + head, bx, y + h);
    Emit(f, n->children[0], bx, y + head, cols - kBarColumns, h - head);
  }

  // A case's labels from the top of its cell, and its body below them
  // (columns) or beside them (rows) with the note of a fall-through at its
  // foot.
  void EmitLabels(Figure& f, const Group& g, double x, double y, int cols,
                  double h) {
    Span all;
    if (!g.labels.empty()) all = {g.labels.front().begin, g.labels.back().end};
    const int block = AddBlock(f, BlockKind::kLabels, x, y, Cols(cols), h, all);
    double top = y;
    for (Span label : g.labels) {
      std::vector<Span> lines;
      wrap_.Wrap(label, std::max(1, cols - 1), &lines);
      Lines(f, lines, x, top, block);
      top += static_cast<double>(lines.size()) * kLine;
    }
  }

  void EmitCaseBody(Figure& f, const Group& g, double x, double y, int cols,
                    double h) {
    const double note = g.falls_through ? CellHeight(1) : 0;
    Emit(f, g.body, x, y, cols, h - note);
    if (g.falls_through) {
      const double top = y + h - note;
      Line(f, x, top, x + Cols(cols), top);
      f.texts.push_back({x + kPadX, top + kPadY + kAscent, "(falls through)",
                         TextStyle::kNote, TextAnchor::kStart, -1});
    }
  }

  void EmitColumns(Figure& f, const Node* n, double x, double y, int cols,
                   double h) {
    const Placed& p = info_.at(n);
    const double w = Cols(cols);
    const std::vector<int> order = ColumnOrder(n);
    const double vertex = w - Cols(p.parts[order.back()]);
    EmitHeader(f, p.header, n->text, BlockKind::kMultiHead, x, y, w, vertex);
    const double band_top = y + p.header.height;
    const double body_top = band_top + p.band;
    Line(f, x, band_top, x + w, band_top);
    Line(f, x, body_top, x + w, body_top);
    std::vector<double> left(n->groups.size());
    double at = x;
    for (size_t i = 0; i < order.size(); ++i) {
      left[order[i]] = at;
      if (i > 0) Line(f, at, band_top, at, y + h);
      at += Cols(p.parts[order[i]]);
    }
    // In source order, whatever the columns' order: text is read (and
    // copied from a PDF) as the body has it.
    for (size_t k = 0; k < n->groups.size(); ++k) {
      const Group& g = n->groups[k];
      EmitLabels(f, g, left[k], band_top, p.parts[k], p.band);
      EmitCaseBody(f, g, left[k], body_top, p.parts[k], y + h - body_top);
    }
  }

  void EmitRows(Figure& f, const Node* n, double x, double y, int cols,
                double h) {
    const Placed& p = info_.at(n);
    const double w = Cols(cols);
    const double split = x + Cols(p.parts[0]);
    double top = y + TextCell(f, n->text, x, y, cols, 0, BlockKind::kMultiHead);
    for (size_t k = 0; k < n->groups.size(); ++k) {
      const Group& g = n->groups[k];
      const bool last = k + 1 == n->groups.size();
      const double gh =
          last ? y + h - top
               : std::max(LabelsHeight(g, p.parts[0]),
                          info_.at(g.body).height +
                              (g.falls_through ? CellHeight(1) : 0));
      Line(f, x, top, x + w, top);
      Line(f, split, top, split, top + gh);
      EmitLabels(f, g, x, top, p.parts[0], gh);
      EmitCaseBody(f, g, split, top, p.parts[1], gh);
      top += gh;
    }
  }

  void EmitNested(Figure& f, const Node* n, double x, double y, int cols,
                  double h) {
    const double w = Cols(cols);
    const BlockKind kind = TextKind(n);
    double top = y + TextCell(f, n->text, x, y, cols, 0, kind);
    for (size_t i = 0; i < n->children.size(); ++i) {
      const Node* body = n->children[i];
      const double bh = info_.at(body).height;
      const double fx = x + kColumnWidth, fw = w - 2 * kColumnWidth;
      const double fy = top + kPadY;
      Line(f, fx, fy, fx + fw, fy);
      Line(f, fx, fy + bh, fx + fw, fy + bh);
      Line(f, fx, fy, fx, fy + bh);
      Line(f, fx + fw, fy, fx + fw, fy + bh);
      Emit(f, body, fx, fy, cols - 2, bh);
      top = fy + bh + kPadY;
      if (i < n->after.size()) {
        const bool last = i + 1 == n->children.size();
        top += TextCell(f, n->after[i], x, top, cols, last ? y + h - top : 0,
                        BlockKind::kStatement);
      }
    }
  }

  std::string_view bytes_;
  std::u16string units_;
  TextWrapper wrap_;
  DinShapes shapes_;
  const FigureOptions& options_;
  std::unordered_map<const Node*, Placed> info_;
};

}  // namespace

Figure MakeDinFigure(const StatementTree& tree, std::string_view body,
                     int width, const FigureOptions& options) {
  if (tree.root() == nullptr) {
    Figure f;
    f.width = 2 * kMargin + 30 * kColumnWidth;
    f.height = 2 * kMargin + CellHeight(1);
    f.texts.push_back({kMargin + kPadX, kMargin + kPadY + kAscent,
                       "(body too large to draw)", TextStyle::kNote,
                       TextAnchor::kStart, -1});
    return f;
  }
  return DinLayout(body, options).Draw(tree.root(), width);
}

}  // namespace qvb
