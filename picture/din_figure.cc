/*
 * Draws a StatementTree as nested boxes. DinLayout measures and places the nodes, and DinPainter
 * walks the tree to emit rules, areas, blocks and texts where the layout put them. Draw picks a
 * column count, gets the total height from Place, frames the whole, and then calls Emit on the
 * root. Emit reads each node's placement through Info and divides the cell it is given among the
 * node's children. Blocks record each cell's kind and source span, and every text points at its
 * block by index, or at -1 when it has none.
 */
#include "picture/din_figure.h"

#include <algorithm>
#include <vector>

#include "picture/din_layout.h"
#include "platform/utf8.h"

namespace qvb {
namespace {

using namespace din;

// The flags are tested in this order, so a node carrying several of them takes the first that
// matches; a node with none is a statement.
BlockKind TextKind(const Node* n) {
  if (n->is_directive) return BlockKind::kDirective;
  if (n->is_raw) return BlockKind::kRawText;
  if (n->is_jump) return BlockKind::kJump;
  return BlockKind::kStatement;
}

// Draws the elements where the layout placed them.
class DinPainter {
 public:
  // The layout's bytes, wrapper, shapes and options are held by reference or view, so the painter
  // must not outlive the layout.
  explicit DinPainter(DinLayout& layout)
      : layout_(layout),
        bytes_(layout.bytes()),
        wrap_(layout.wrap()),
        shapes_(layout.shapes()),
        options_(layout.options()) {}

  Figure Draw(const Node* root, int width) {
    Figure f;
    const Need need = layout_.Measure(root);
    // As wide as the content would like, within the budget; wider only
    // when the content cannot be narrower.
    const int cols =
        std::max(need.min, std::min(width, std::max(need.pref, kMinColumns)));
    const double height = layout_.Place(root, cols);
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
  static void Line(Figure& f, double x0, double y0, double x1, double y1) {
    f.lines.push_back({x0, y0, x1, y1});
  }

  // An empty span adds no block and returns -1, so texts of a cell without source point at no
  // block. Otherwise the new block's index is returned.
  int AddBlock(Figure& f, BlockKind kind, double x, double y, double w,
               double h, Span source) {
    if (source.empty()) return -1;
    f.blocks.push_back({kind, x, y, w, h, source});
    return static_cast<int>(f.blocks.size()) - 1;
  }

  void Text(Figure& f, Span s, double x, double baseline, int block,
            TextStyle style = TextStyle::kCode) {
    // The span is clipped to the text. For [10, 30) over 20 bytes this gives [10, 20), and a span
    // starting at or past the end draws nothing.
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
    // The first baseline lies kPadY + kAscent below the cell's top, and each further line lies
    // kLine lower.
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
    // Text is wrapped one column short of the cell, but at no fewer than 1 column.
    wrap_.Wrap(s, std::max(1, cols - 1), &lines);
    const double own = CellHeight(lines.size());
    // When a positive `h` is given, the block takes that height while the text stays at the top.
    // The cell's own height is returned either way, and callers add that to their running top.
    const int block = AddBlock(f, kind, x, y, Cols(cols), h > 0 ? h : own, s);
    Lines(f, lines, x, y, block);
    return own;
  }

  void Emit(Figure& f, const Node* n, double x, double y, int cols, double h) {
    const DinPlaced& p = layout_.Info(n);
    const double w = Cols(cols);
    switch (n->kind) {
      case NodeKind::kText: {
        const BlockKind kind = TextKind(n);
        if (kind == BlockKind::kDirective) {
          f.areas.push_back({AreaStyle::kDirective, x, y, w, h});
        } else if (kind == BlockKind::kRawText) {
          // Raw text is outlined kInset inside its cell on each side.
          f.areas.push_back({AreaStyle::kRawText, x + kInset, y + kInset,
                             w - 2 * kInset, h - 2 * kInset});
        } else if (kind == BlockKind::kJump) {
          // A jump draws a wedge on the cell's left, no taller than one line's cell, and its text
          // is shifted right by kWedge to clear it.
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
          // Every child gets its placed height except the last, which takes what is left of `h`.
          // With h 100 and children of 20, 30 and 10, the last child gets 50. A rule is drawn
          // between children but not after the last one.
          const double ch = last ? y + h - top : layout_.Info(c).height;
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
        // The tail text sits at the foot across the full width. The bar takes kBarColumns on the
        // left above the tail, and the body fills the columns to the right of the bar.
        const double tail = layout_.TextHeight(n->tail, cols);
        const double bx = x + Cols(kBarColumns);
        // The bar block is pushed directly, not through AddBlock, so it is kept even though its
        // span is empty.
        f.blocks.push_back(
            {BlockKind::kLoopBar, x, y, Cols(kBarColumns), h - tail, {}});
        Emit(f, n->children[0], bx, y, cols - kBarColumns, h - tail);
        Line(f, bx, y, bx, y + h - tail);
        Line(f, bx, y + h - tail, x + w, y + h - tail);
        TextCell(f, n->tail, x, y + h - tail, cols, tail, BlockKind::kDoTail);
        break;
      }
      case NodeKind::kMulti:
        // The layout may have put a staircase node in place of this one, and that node is then
        // drawn in the same cell. Otherwise the placement picks rows or columns.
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

  void EmitHeader(Figure& f, const DinHeader& header, Span text, BlockKind kind,
                  double x, double y, double w, double vertex) {
    const int block = AddBlock(f, kind, x, y, w, header.height, text);
    // Two diagonals run from both sides at diagonal_top down to one point on the header's foot,
    // `vertex` from the left edge. Each text line starts at its own offset in `starts`.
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
    const DinPlaced& p = layout_.Info(n);
    const double w = Cols(cols);
    // The split falls where the first branch's columns end, and the header's diagonals meet there.
    const double split = Cols(p.parts[0]);
    EmitHeader(f, p.header, n->text, BlockKind::kIfHead, x, y, w, split);
    const double foot = y + p.header.height;
    const auto [yes, no] = IfMarks(options_.labels);
    // The two marks sit 4 above the header's foot, the first anchored at the left edge and the
    // second ending at the right edge. They belong to no block.
    f.texts.push_back({x + kPadX, foot - 4, std::string(yes), TextStyle::kMark,
                       TextAnchor::kStart, -1});
    f.texts.push_back({x + w - kPadX, foot - 4, std::string(no),
                       TextStyle::kMark, TextAnchor::kEnd, -1});
    Line(f, x, foot, x + w, foot);
    Line(f, x + split, foot, x + split, y + h);
    // Both branches get the whole height below the header.
    Emit(f, n->children[0], x, foot, p.parts[0], y + h - foot);
    Emit(f, n->children[1], x + split, foot, p.parts[1], y + h - foot);
  }

  void EmitLoop(Figure& f, const Node* n, double x, double y, int cols,
                double h) {
    const double w = Cols(cols);
    const double bx = x + Cols(kBarColumns);
    // An endless loop shows no head text, only strips kStrip high at top and bottom with the bar
    // and body between them.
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
    // The head cell's own height sets where the bar and body begin, and they run from there to the
    // bottom of the cell.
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
    // The block's span runs from the first label's start to the last label's end. With no labels
    // the span stays empty, and no block is added.
    if (!g.labels.empty()) all = {g.labels.front().begin, g.labels.back().end};
    const int block = AddBlock(f, BlockKind::kLabels, x, y, Cols(cols), h, all);
    double top = y;
    for (Span label : g.labels) {
      std::vector<Span> lines;
      // Each label is wrapped by itself, and the next label starts below its lines.
      wrap_.Wrap(label, std::max(1, cols - 1), &lines);
      Lines(f, lines, x, top, block);
      top += static_cast<double>(lines.size()) * kLine;
    }
  }

  void EmitCaseBody(Figure& f, const Group& g, double x, double y, int cols,
                    double h) {
    // A fall-through keeps one cell's height at the foot for its note, under a rule, and the body
    // fills the rest.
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
    const DinPlaced& p = layout_.Info(n);
    const double w = Cols(cols);
    const std::vector<int> order = layout_.ColumnOrder(n);
    // The vertex sits at the left edge of the last column in layout order, so the header's
    // diagonals meet above it.
    const double vertex = w - Cols(p.parts[order.back()]);
    EmitHeader(f, p.header, n->text, BlockKind::kMultiHead, x, y, w, vertex);
    const double band_top = y + p.header.height;
    const double body_top = band_top + p.band;
    Line(f, x, band_top, x + w, band_top);
    Line(f, x, body_top, x + w, body_top);
    std::vector<double> left(n->groups.size());
    double at = x;
    // left[k] is the x of group k's column in source order, and a divider is drawn before every
    // column but the first, from the label band down.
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
    const DinPlaced& p = layout_.Info(n);
    const double w = Cols(cols);
    // The first part is the labels' width, and bodies are drawn to the right of it.
    const double split = x + Cols(p.parts[0]);
    double top = y + TextCell(f, n->text, x, y, cols, 0, BlockKind::kMultiHead);
    for (size_t k = 0; k < n->groups.size(); ++k) {
      const Group& g = n->groups[k];
      const bool last = k + 1 == n->groups.size();
      // A row is as tall as its labels or as its body plus any fall-through note, whichever is
      // taller; the last row takes what remains of `h`.
      const double gh =
          last ? y + h - top
               : std::max(layout_.LabelsHeight(g, p.parts[0]),
                          layout_.Info(g.body).height +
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
      const double bh = layout_.Info(body).height;
      // Each child is framed kColumnWidth in from both sides with kPadY above and below, and it is
      // drawn two columns narrower than the cell.
      const double fx = x + kColumnWidth, fw = w - 2 * kColumnWidth;
      const double fy = top + kPadY;
      Line(f, fx, fy, fx + fw, fy);
      Line(f, fx, fy + bh, fx + fw, fy + bh);
      Line(f, fx, fy, fx, fy + bh);
      Line(f, fx + fw, fy, fx + fw, fy + bh);
      Emit(f, body, fx, fy, cols - 2, bh);
      top = fy + bh + kPadY;
      // after[i] is text that follows child i. Only when that child is the last does its cell
      // stretch to the foot; a child past the end of `after` has no text after it.
      if (i < n->after.size()) {
        const bool last = i + 1 == n->children.size();
        top += TextCell(f, n->after[i], x, top, cols, last ? y + h - top : 0,
                        BlockKind::kStatement);
      }
    }
  }

  DinLayout& layout_;
  std::string_view bytes_;
  const TextWrapper& wrap_;
  DinShapes& shapes_;
  const FigureOptions& options_;
};

}  // namespace

Figure MakeDinFigure(const StatementTree& tree, std::string_view body,
                     int width, const FigureOptions& options) {
  // A tree without a root gets a small figure of one cell, 30 columns wide, holding only a note
  // and no blocks.
  if (tree.root() == nullptr) {
    Figure f;
    f.width = 2 * kMargin + 30 * kColumnWidth;
    f.height = 2 * kMargin + CellHeight(1);
    f.texts.push_back({kMargin + kPadX, kMargin + kPadY + kAscent,
                       "(body too large to draw)", TextStyle::kNote,
                       TextAnchor::kStart, -1});
    return f;
  }
  DinLayout layout(body, options);
  return DinPainter(layout).Draw(tree.root(), width);
}

}  // namespace qvb
