/*
 * Paints an arranged statement tree as a text diagram. Render draws the outer frame and hands the
 * root to Painter::Draw, which recurses through the tree. Each cell is given by its four bounding
 * lines: top, left, right and bottom. The caller owns those lines, so a node draws only its text
 * and the separators it introduces. Lines go through HLine and VLine, which also append to the
 * optional rules list. Block appends each element's area to the optional blocks list, in drawing
 * order. Text rows come from TextWrapper::Wrap at the width of the cell's interior.
 */
#include "engine/painter.h"

#include <algorithm>

#include "engine/layout.h"

namespace qvb {
namespace {

// Spans index the body, so the difference fits an int.
int Length(Span s) { return static_cast<int>(s.end - s.begin); }

// Checks the flags in a fixed order and the first match wins, so a row that is both a directive
// and a jump reports kDirective.
BlockKind TextKind(const Node* n) {
  if (n->is_directive) return BlockKind::kDirective;
  if (n->is_raw) return BlockKind::kRawText;
  if (n->is_jump) return BlockKind::kJump;
  return BlockKind::kStatement;
}

class Painter {
 public:
  // Either list may be null; the canvas is drawn in full either way.
  Painter(const TextWrapper& text, Canvas* canvas, std::vector<Rule>* rules,
          std::vector<DrawnBlock>* blocks)
      : text_(text), canvas_(canvas), rules_(rules), blocks_(blocks) {}

  void HLine(int row, int c0, int c1) {
    canvas_->HLine(row, c0, c1);
    // A rule is stored as {row0, col0, row1, col1}, so a horizontal one has equal rows.
    if (rules_) rules_->push_back({row, c0, row, c1});
  }
  void VLine(int col, int r0, int r1) {
    canvas_->VLine(col, r0, r1);
    if (rules_) rules_->push_back({r0, col, r1, col});
  }

  // Draws `n` between the lines at rows `top` and `bottom` and columns `l`
  // and `r`; those four lines belong to the caller.
  void Draw(const Node* n, int top, int l, int r, int bottom) {
    // Interior width is the count of columns strictly between the two vertical lines: l=0 and r=10
    // give 9.
    int w = r - l - 1;
    switch (n->kind) {
      case NodeKind::kText:
        Block(TextKind(n), top, l, r, bottom, n->text);
        // Text starts one row below the top line and one column right of the left line.
        Lines(n->text, top + 1, l + 1, w);
        break;
      case NodeKind::kSequence: {
        int row = top;
        for (size_t i = 0; i < n->children.size(); ++i) {
          const Node* c = n->children[i];
          bool last = i + 1 == n->children.size();
          int cb = last ? bottom : row + c->height + 1;
          Draw(c, row, l, r, cb);
          // The last child's bottom line is the caller's, so only inner separators are drawn here.
          if (!last) HLine(cb, l, r);
          row = cb;
        }
        break;
      }
      case NodeKind::kIf: {
        // T sits just inside the left line and F just inside the right line, on the condition's
        // first row.
        canvas_->PutLabel(top + 1, l + 1, kTrue);
        canvas_->PutLabel(top + 1, r - 1, kFalse);
        int rows = 0;
        // Two columns on each side are kept free for the labels; a width below 1 is raised to 1.
        text_.Wrap(n->text, std::max(1, w - 4), &lines_);
        for (Span line : lines_) {
          // Centres each wrapped line in the w-4 columns after l+2. Example: w=20 and a 6-unit
          // line give col = l+3+7 = l+10.
          int col = l + 3 + (w - 4 - Length(line)) / 2;
          canvas_->PutSource(top + 1 + rows++, col, line.begin, line.end);
        }
        // The condition takes at least one row even when it wraps to nothing; the separator
        // follows it.
        int sep = top + std::max(1, rows) + 1;
        // The then-column has `split` interior columns, so its divider sits at l+split+1.
        int m = l + n->split + 1;
        Block(BlockKind::kIfHead, top, l, r, sep, n->text, m);
        HLine(sep, l, r);
        VLine(m, sep, bottom);
        Draw(n->children[0], sep, l, m, bottom);
        // Both sides share the separator row and the cell bottom; the divider at m is the right
        // line of one and the left line of the other.
        Draw(n->children[1], sep, m, r, bottom);
        break;
      }
      case NodeKind::kHeaded: {
        // The header's height is known only after its text is drawn, so it is recorded with
        // bottom=top and fixed through its index. Block returns 0 when nothing is recorded, hence
        // the blocks_ check before indexing.
        size_t head = Block(BlockKind::kLoopHead, top, l, r, top, n->text);
        int sep = top + Lines(n->text, top + 1, l + 1, w) + 1;
        if (blocks_) (*blocks_)[head].bottom = sep;
        // The bar fills kBar columns at the left; the body's cell starts at the bar's right edge.
        Block(BlockKind::kLoopBar, sep, l, l + kBar, bottom, {});
        HLine(sep, l + kBar, r);
        VLine(l + kBar, sep, bottom);
        Draw(n->children[0], sep, l + kBar, r, bottom);
        break;
      }
      case NodeKind::kDoWhile: {
        size_t head = Block(BlockKind::kDoHead, top, l, r, top, n->text);
        int sep = top + Lines(n->text, top + 1, l + 1, w) + 1;
        if (blocks_) (*blocks_)[head].bottom = sep;
        // Reserves the rows of the tail wrapped at width w, plus the line above them, at the
        // bottom of the cell.
        int body_bottom = bottom - text_.CountLines(n->tail, w) - 1;
        Block(BlockKind::kLoopBar, sep, l, l + kBar, body_bottom, {});
        HLine(sep, l + kBar, r);
        VLine(l + kBar, sep, body_bottom);
        HLine(body_bottom, l + kBar, r);
        Draw(n->children[0], sep, l + kBar, r, body_bottom);
        // The tail's text starts one row below body_bottom, which is the line drawn just above.
        Block(BlockKind::kDoTail, body_bottom, l, r, bottom, n->tail);
        Lines(n->tail, body_bottom + 1, l + 1, w);
        break;
      }
      case NodeKind::kMulti:
        DrawMulti(n, top, l, r, bottom);
        break;
      case NodeKind::kNested:
        DrawNested(n, top, l, r, bottom);
        break;
    }
  }

 private:
  void DrawMulti(const Node* n, int top, int l, int r, int bottom) {
    int w = r - l - 1;
    // As for kHeaded, the header's bottom and split are filled in once its rows are known.
    size_t head = Block(BlockKind::kMultiHead, top, l, r, top, n->text);
    int row = top + Lines(n->text, top + 1, l + 1, w) + 1;
    int m = l + n->split + 1;
    if (blocks_) {
      (*blocks_)[head].bottom = row;
      (*blocks_)[head].split = m;
    }
    for (size_t i = 0; i < n->groups.size(); ++i) {
      const Group& g = n->groups[i];
      bool last = i + 1 == n->groups.size();
      // Each group but the last takes GroupHeight rows plus its bottom line; the last stretches to
      // the cell bottom.
      int gb = last ? bottom : row + GroupHeight(g, n->split, text_) + 1;
      // Drawn above every group, the first included, where it closes off the header rows.
      HLine(row, l, r);
      VLine(m, row, gb);
      Span labels;
      if (!g.labels.empty()) {
        // The span runs from the first label's start to the last label's end, so it includes
        // whatever lies between them; it stays empty when there are no labels.
        labels = {g.labels.front().begin, g.labels.back().end};
      }
      Block(BlockKind::kLabels, row, l, m, gb, labels);
      int lr = row + 1;
      // Labels are stacked, each wrapped at `split` columns, with lr moving down by the rows each
      // one takes.
      for (Span label : g.labels) lr += Lines(label, lr, l + 1, n->split);
      int notes = NoteRows(g);
      // The body ends `notes` rows above the group's bottom, leaving those rows for the
      // falls-through note.
      Draw(g.body, row, m, r, gb - notes);
      // With two note rows, a line separates the note from the body above it.
      if (notes == 2) HLine(gb - 2, m, r);
      if (notes > 0) {
        Block(BlockKind::kNote, gb - 2, m, r, gb, {});
        canvas_->PutLabel(gb - 1, m + 1, kFallsThrough);
      }
      row = gb;
    }
  }

  // The statement's text in rows, each body a diagram of its own framed
  // inside the cell, a blank column between its frame and the cell's.
  void DrawNested(const Node* n, int top, int l, int r, int bottom) {
    const int w = r - l - 1;
    // The frame is inset by half of kNestInset on each side of the cell.
    const int fl = l + kNestInset / 2;
    const int fr = r - kNestInset / 2;
    // `row` ends on the statement's last text row, so the first frame's top line lies just below
    // it. Example: top=5 and two rows of text give row=7 and frame_top=8.
    int row = top + Lines(n->text, top + 1, l + 1, w);
    // The statement's block runs from the cell's top through the first frame's top line.
    Block(TextKind(n), top, l, r, row + 1, n->text);
    for (size_t i = 0; i < n->children.size(); ++i) {
      const Node* body = n->children[i];
      const int frame_top = row + 1;
      // The frame's interior gets exactly the body's computed height.
      const int frame_bottom = frame_top + body->height + 1;
      HLine(frame_top, fl, fr);
      HLine(frame_bottom, fl, fr);
      VLine(fl, frame_top, frame_bottom);
      VLine(fr, frame_top, frame_bottom);
      Draw(body, frame_top, fl, fr, frame_bottom);
      const bool last = i + 1 == n->children.size();
      // The text after each body starts on the row below that body's frame and moves `row` to its
      // last row.
      row = frame_bottom + Lines(n->after[i], frame_bottom + 1, l + 1, w);
      // The last piece of text stretches to the cell's bottom line; earlier pieces end on the next
      // frame's top line.
      Block(BlockKind::kStatement, frame_bottom, l, r, last ? bottom : row + 1,
            n->after[i]);
    }
  }

  // Records a block when blocks are asked for; returns its index.
  size_t Block(BlockKind kind, int top, int l, int r, int bottom, Span source,
               int split = 0) {
    // Returns 0 when blocks are not recorded, so the caller must guard any index it gets back.
    if (!blocks_) return 0;
    blocks_->push_back({kind, top, l, r, bottom, split, source});
    return blocks_->size() - 1;
  }

  // Puts `text` wrapped at `width` from (row, col) down; returns the rows
  // it takes (at least one).
  int Lines(Span text, int row, int col, int width) {
    int rows = 0;
    // Each Wrap call refills lines_, so the lines must be used before the next text is wrapped.
    text_.Wrap(text, std::max(1, width), &lines_);
    for (Span line : lines_) {
      canvas_->PutSource(row + rows++, col, line.begin, line.end);
    }
    // Empty text still counts one row, which keeps the separator rows below it in place.
    return std::max(1, rows);
  }

  const TextWrapper& text_;
  Canvas* canvas_;
  std::vector<Rule>* rules_;
  std::vector<DrawnBlock>* blocks_;
  std::vector<Span> lines_;  // reused by every text drawn
};

}  // namespace

// The canvas is two units wider and taller than the root's interior, to hold the outer frame.
// Example: root 40×10 gives a 42×12 canvas with lines at rows 0 and 11 and columns 0 and 41.
std::u16string Render(const StatementTree& tree, const TextWrapper& text,
                      std::vector<PlacedText>* trace, std::vector<Rule>* rules,
                      std::vector<DrawnBlock>* blocks) {
  const Node* root = tree.root();
  int width = root->width + 2;
  int height = root->height + 2;
  Canvas canvas(width, height, text.body(), trace);
  Painter painter(text, &canvas, rules, blocks);
  painter.HLine(0, 0, width - 1);
  painter.HLine(height - 1, 0, width - 1);
  painter.VLine(0, 0, height - 1);
  painter.VLine(width - 1, 0, height - 1);
  // The root is drawn inside the four frame lines, which belong to Render just as a caller's lines
  // do in Draw.
  painter.Draw(root, 0, 0, width - 1, height - 1);
  return canvas.Finish();
}

}  // namespace qvb
