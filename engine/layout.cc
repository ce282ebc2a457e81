#include "engine/layout.h"

#include <algorithm>

#include "engine/text_wrap.h"

namespace qvb {
namespace {

// A cell never gets narrower than this many columns unless its text is
// shorter: about three words of code.
constexpr int kMinText = 16;
// Words up to this length are never broken for want of width.
constexpr int kMaxWord = 32;
// Columns from a loop's left edge to its body's left line.
constexpr int kBar = 4;
// Width of an empty cell, such as the missing else of an if.
constexpr int kEmpty = 3;
// Narrowest diagram drawn, frame excluded.
constexpr int kRootMin = 40;

constexpr std::u16string_view kTrue = u"T";
constexpr std::u16string_view kFalse = u"F";
constexpr std::u16string_view kFallsThrough = u"(falls through)";

int Length(Span s) { return static_cast<int>(s.end - s.begin); }

bool EndsInText(const Node* seq) {
  return seq->children.empty() || seq->children.back()->kind == NodeKind::kText;
}

// Rows below a case group's body that say it falls through: one, plus a
// line to close the body off when its last element is not plain text.
int NoteRows(const Group& g) {
  if (!g.falls_through) return 0;
  return EndsInText(g.body) ? 1 : 2;
}

class Arranger {
 public:
  explicit Arranger(const TextWrapper& text) : text_(text) {}

  int TextPref(Span t) const { return std::min(Length(t), kWidthBudget); }
  int TextMin(Span t) const {
    int len = Length(t);
    if (len <= kMinText) return len;
    return std::min(
        len, std::max(kMinText, std::min(text_.LongestPiece(t), kMaxWord)));
  }

  void Measure(Node* n) {
    switch (n->kind) {
      case NodeKind::kText:
        n->pref_width = TextPref(n->text);
        n->min_width = TextMin(n->text);
        break;
      case NodeKind::kSequence:
        n->pref_width = n->min_width = kEmpty;
        for (Node* c : n->children) {
          Measure(c);
          n->pref_width = std::max(n->pref_width, c->pref_width);
          n->min_width = std::max(n->min_width, c->min_width);
        }
        break;
      case NodeKind::kIf: {
        Node* t = n->children[0];
        Node* e = n->children[1];
        Measure(t);
        Measure(e);
        n->min_width =
            std::max(TextMin(n->text) + 4, t->min_width + e->min_width + 1);
        n->pref_width =
            std::max(TextPref(n->text) + 4, t->pref_width + e->pref_width + 1);
        break;
      }
      case NodeKind::kHeaded:
      case NodeKind::kDoWhile: {
        Node* b = n->children[0];
        Measure(b);
        n->min_width = std::max(TextMin(n->text), b->min_width + kBar);
        n->pref_width = std::max(TextPref(n->text), b->pref_width + kBar);
        if (n->kind == NodeKind::kDoWhile) {
          n->min_width = std::max(n->min_width, TextMin(n->tail));
          n->pref_width = std::max(n->pref_width, TextPref(n->tail));
        }
        break;
      }
      case NodeKind::kMulti: {
        int lmin = kEmpty, lpref = kEmpty, bmin = kEmpty, bpref = kEmpty;
        for (Group& g : n->groups) {
          for (Span l : g.labels) {
            lmin = std::max(lmin, TextMin(l));
            lpref = std::max(lpref, TextPref(l) + 1);
          }
          Measure(g.body);
          int note =
              g.falls_through ? static_cast<int>(kFallsThrough.size()) : 0;
          bmin = std::max({bmin, g.body->min_width, note});
          bpref = std::max({bpref, g.body->pref_width, note});
        }
        n->label_min = lmin;
        n->label_pref = lpref;
        n->min_width = std::max(TextMin(n->text), lmin + 1 + bmin);
        n->pref_width = std::max(TextPref(n->text), lpref + 1 + bpref);
        n->body_min = bmin;
        n->body_pref = bpref;
        break;
      }
    }
  }

  void Assign(Node* n, int w) {
    n->width = w;
    switch (n->kind) {
      case NodeKind::kText:
        n->height = text_.CountLines(n->text, w);
        break;
      case NodeKind::kSequence:
        n->height = n->children.empty() ? 1 : -1;
        for (Node* c : n->children) {
          Assign(c, w);
          n->height += c->height + 1;
        }
        break;
      case NodeKind::kIf: {
        Node* t = n->children[0];
        Node* e = n->children[1];
        int avail = w - 1;
        n->split =
            t->pref_width + e->pref_width <= avail
                ? t->pref_width + (avail - t->pref_width - e->pref_width) / 2
                : Split(avail, t->pref_width, t->min_width, e->pref_width,
                        e->min_width);
        Assign(t, n->split);
        Assign(e, avail - n->split);
        n->height = text_.CountLines(n->text, w - 4) + 1 +
                    std::max(t->height, e->height);
        break;
      }
      case NodeKind::kHeaded:
        Assign(n->children[0], w - kBar);
        n->height = text_.CountLines(n->text, w) + 1 + n->children[0]->height;
        break;
      case NodeKind::kDoWhile:
        Assign(n->children[0], w - kBar);
        n->height = text_.CountLines(n->text, w) + 1 + n->children[0]->height +
                    1 + text_.CountLines(n->tail, w);
        break;
      case NodeKind::kMulti: {
        // Labels get their full width when the bodies still fit beside
        // them; else the wider side gives way first.
        int k = n->label_pref;
        if (k + 1 + n->body_pref > w) {
          k = Split(w - 1, n->label_pref, n->label_min, n->body_pref,
                    n->body_min);
        }
        n->split = k;
        n->height = text_.CountLines(n->text, w);
        for (Group& g : n->groups) {
          Assign(g.body, w - k - 1);
          n->height += 1 + GroupHeight(g, k);
        }
        break;
      }
    }
  }

  int GroupHeight(const Group& g, int label_width) const {
    int lh = 0;
    for (Span l : g.labels) lh += text_.CountLines(l, label_width);
    return std::max({1, lh, g.body->height + NoteRows(g)});
  }

 private:
  // Width of the first of two columns side by side that share `avail`
  // when their preferred widths do not both fit: the wider gives way
  // first, down to the other's preference, then both alike, never below
  // either one's minimum.
  static int Split(int avail, int pref_a, int min_a, int pref_b, int min_b) {
    int a;
    if (pref_a <= avail / 2) {
      a = pref_a;
    } else if (pref_b <= avail / 2) {
      a = avail - pref_b;
    } else {
      a = (avail + 1) / 2;
    }
    a = std::max(a, min_a);
    return std::min(a, avail - min_b);
  }

  const TextWrapper& text_;
};

class Painter {
 public:
  Painter(const TextWrapper& text, Canvas* canvas, const Arranger* arranger)
      : text_(text), canvas_(canvas), arranger_(arranger) {}

  // Draws `n` between the lines at rows `top` and `bottom` and columns `l`
  // and `r`; those four lines belong to the caller.
  void Draw(const Node* n, int top, int l, int r, int bottom) {
    int w = r - l - 1;
    switch (n->kind) {
      case NodeKind::kText:
        Lines(n->text, top + 1, l + 1, w);
        break;
      case NodeKind::kSequence: {
        int row = top;
        for (size_t i = 0; i < n->children.size(); ++i) {
          const Node* c = n->children[i];
          bool last = i + 1 == n->children.size();
          int cb = last ? bottom : row + c->height + 1;
          Draw(c, row, l, r, cb);
          if (!last) canvas_->HLine(cb, l, r);
          row = cb;
        }
        break;
      }
      case NodeKind::kIf: {
        canvas_->PutLabel(top + 1, l + 1, kTrue);
        canvas_->PutLabel(top + 1, r - 1, kFalse);
        int rows = 0;
        text_.Wrap(n->text, std::max(1, w - 4), &lines_);
        for (Span line : lines_) {
          int col = l + 3 + (w - 4 - Length(line)) / 2;
          canvas_->PutSource(top + 1 + rows++, col, line.begin, line.end);
        }
        int sep = top + std::max(1, rows) + 1;
        int m = l + n->split + 1;
        canvas_->HLine(sep, l, r);
        canvas_->VLine(m, sep, bottom);
        Draw(n->children[0], sep, l, m, bottom);
        Draw(n->children[1], sep, m, r, bottom);
        break;
      }
      case NodeKind::kHeaded: {
        int sep = top + Lines(n->text, top + 1, l + 1, w) + 1;
        canvas_->HLine(sep, l + kBar, r);
        canvas_->VLine(l + kBar, sep, bottom);
        Draw(n->children[0], sep, l + kBar, r, bottom);
        break;
      }
      case NodeKind::kDoWhile: {
        int sep = top + Lines(n->text, top + 1, l + 1, w) + 1;
        int body_bottom = bottom - text_.CountLines(n->tail, w) - 1;
        canvas_->HLine(sep, l + kBar, r);
        canvas_->VLine(l + kBar, sep, body_bottom);
        canvas_->HLine(body_bottom, l + kBar, r);
        Draw(n->children[0], sep, l + kBar, r, body_bottom);
        Lines(n->tail, body_bottom + 1, l + 1, w);
        break;
      }
      case NodeKind::kMulti: {
        int row = top + Lines(n->text, top + 1, l + 1, w) + 1;
        int m = l + n->split + 1;
        for (size_t i = 0; i < n->groups.size(); ++i) {
          const Group& g = n->groups[i];
          bool last = i + 1 == n->groups.size();
          int gb =
              last ? bottom : row + arranger_->GroupHeight(g, n->split) + 1;
          canvas_->HLine(row, l, r);
          canvas_->VLine(m, row, gb);
          int lr = row + 1;
          for (Span label : g.labels) lr += Lines(label, lr, l + 1, n->split);
          int notes = NoteRows(g);
          Draw(g.body, row, m, r, gb - notes);
          if (notes == 2) canvas_->HLine(gb - 2, m, r);
          if (notes > 0) canvas_->PutLabel(gb - 1, m + 1, kFallsThrough);
          row = gb;
        }
        break;
      }
    }
  }

 private:
  // Puts `text` wrapped at `width` from (row, col) down; returns the rows
  // it takes (at least one).
  int Lines(Span text, int row, int col, int width) {
    int rows = 0;
    text_.Wrap(text, std::max(1, width), &lines_);
    for (Span line : lines_) {
      canvas_->PutSource(row + rows++, col, line.begin, line.end);
    }
    return std::max(1, rows);
  }

  const TextWrapper& text_;
  Canvas* canvas_;
  const Arranger* arranger_;
  std::vector<Span> lines_;  // reused by every text drawn
};

}  // namespace

int64_t Arrange(StatementTree& tree, const TextWrapper& text) {
  Arranger arranger(text);
  Node* root = tree.root();
  arranger.Measure(root);
  int w = std::min(root->pref_width, kWidthBudget - 2);
  w = std::max({w, root->min_width, kRootMin});
  arranger.Assign(root, w);
  return static_cast<int64_t>(w + 2) * (root->height + 2);
}

std::u16string Render(const StatementTree& tree, const TextWrapper& text,
                      std::vector<PlacedText>* trace) {
  const Node* root = tree.root();
  int width = root->width + 2;
  int height = root->height + 2;
  Canvas canvas(width, height, text.body(), trace);
  canvas.HLine(0, 0, width - 1);
  canvas.HLine(height - 1, 0, width - 1);
  canvas.VLine(0, 0, height - 1);
  canvas.VLine(width - 1, 0, height - 1);
  Arranger arranger(text);
  Painter(text, &canvas, &arranger).Draw(root, 0, 0, width - 1, height - 1);
  return canvas.Finish();
}

}  // namespace qvb
