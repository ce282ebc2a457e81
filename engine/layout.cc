#include "engine/layout.h"

#include <algorithm>

#include "engine/text_wrap.h"

namespace qvb {
namespace {

// Levels of narrowness, from the most generous. At each, a cell of text
// (a row of a column, a label) takes at most `cap` columns, never fewer
// than `floor` (unless its text is shorter) nor than its longest piece
// without a place to break, up to `piece` columns. Two columns side by side
// take the first level at which both fit and share what is left between it
// and the level before. So the widest cells shrink first, then all cells
// down to about three words of code; only nesting that leaves no other room
// makes cells narrower still, and then cuts identifiers.
struct WidthLevel {
  int cap;
  int floor;
  int piece;
};
constexpr int kWhole = -1;  // no limit: the diagram's interior width
constexpr WidthLevel kLevels[] = {
    {64, 16, kWhole}, {40, 16, kWhole}, {24, 16, kWhole}, {16, 16, kWhole},
    {16, 16, 32},     {12, 12, 32},     {10, 10, 32},     {8, 8, 32},
    {8, 8, 24},       {8, 8, 20},       {8, 8, 16}};
static_assert(std::size(kLevels) == kWidthLevels);
constexpr int kLast = kWidthLevels - 1;
// The level of cells of three words with every identifier whole: a column
// that stays shorter than its neighbour may give up width down to it.
constexpr int kComfort = 3;
static_assert(kLevels[kComfort].cap == kLevels[kComfort].floor &&
              kLevels[kComfort].piece == kWhole);

// Width of an empty cell, such as the missing else of an if.
constexpr int kEmpty = 3;
// Narrowest diagram drawn, frame excluded.
constexpr int kRootMin = 40;

int Length(Span s) { return static_cast<int>(s.end - s.begin); }

// Minimum widths by level.
using Mins = int[kWidthLevels];

class Arranger {
 public:
  // `budget`: the units of text that trying widths may arrange in all.
  Arranger(const TextWrapper& text, int width, int64_t budget)
      : text_(text), width_(width), budget_(budget) {}

  int TextPref(Span t) const { return std::min(text_.NaturalWidth(t), width_); }
  // The widths of `t` by level: as a cell when `cell`, else as a row that
  // spans its element (a condition, a loop's header), which takes only what
  // the columns below leave it.
  void TextMins(Span t, Mins& out, bool cell) const {
    int len = text_.NaturalWidth(t);
    int pref = cell ? std::min(len, width_) : 0;
    int piece = len > kLevels[kLast].floor ? text_.LongestPiece(t) : len;
    for (int l = 0; l < kWidthLevels; ++l) {
      const WidthLevel& v = kLevels[l];
      int most = v.piece == kWhole ? width_ - 2 : v.piece;
      int least = std::min(len, std::max(v.floor, std::min(piece, most)));
      out[l] = std::max(least, std::min(pref, v.cap));
    }
  }

  void Measure(Node* n) {
    Mins text;
    switch (n->kind) {
      case NodeKind::kText:
        n->pref_width = TextPref(n->text);
        TextMins(n->text, n->min_width, true);
        n->units = Length(n->text);
        n->rows = 1 + (n->units - 1) / (width_ - 2);
        break;
      case NodeKind::kSequence:
        n->pref_width = kEmpty;
        std::fill(std::begin(n->min_width), std::end(n->min_width), kEmpty);
        n->rows = n->children.empty() ? 1 : -1;
        n->units = 0;
        for (Node* c : n->children) {
          Measure(c);
          n->rows += c->rows + 1;
          n->units += c->units;
          n->pref_width = std::max(n->pref_width, c->pref_width);
          for (int l = 0; l < kWidthLevels; ++l) {
            n->min_width[l] = std::max(n->min_width[l], c->min_width[l]);
          }
        }
        break;
      case NodeKind::kIf: {
        Node* t = n->children[0];
        Node* e = n->children[1];
        Measure(t);
        Measure(e);
        TextMins(n->text, text, false);
        for (int l = 0; l < kWidthLevels; ++l) {
          n->min_width[l] =
              std::max(text[l] + 4, t->min_width[l] + e->min_width[l] + 1);
        }
        n->pref_width =
            std::max(TextPref(n->text) + 4, t->pref_width + e->pref_width + 1);
        n->rows = 2 + std::max(t->rows, e->rows);
        n->units = Length(n->text) + t->units + e->units;
        break;
      }
      case NodeKind::kHeaded:
      case NodeKind::kDoWhile: {
        Node* b = n->children[0];
        Measure(b);
        TextMins(n->text, text, false);
        n->pref_width = std::max(TextPref(n->text), b->pref_width + kBar);
        for (int l = 0; l < kWidthLevels; ++l) {
          n->min_width[l] = std::max(text[l], b->min_width[l] + kBar);
        }
        n->rows = 2 + b->rows;
        n->units = Length(n->text) + b->units;
        if (n->kind == NodeKind::kDoWhile) {
          n->rows += 2;
          n->units += Length(n->tail);
          TextMins(n->tail, text, false);
          n->pref_width = std::max(n->pref_width, TextPref(n->tail));
          for (int l = 0; l < kWidthLevels; ++l) {
            n->min_width[l] = std::max(n->min_width[l], text[l]);
          }
        }
        break;
      }
      case NodeKind::kNested:
        TextMins(n->text, n->min_width, true);
        n->pref_width = TextPref(n->text);
        n->units = Length(n->text);
        n->rows = 1;
        for (size_t i = 0; i < n->children.size(); ++i) {
          Node* b = n->children[i];
          Measure(b);
          TextMins(n->after[i], text, true);
          for (int l = 0; l < kWidthLevels; ++l) {
            n->min_width[l] = std::max(
                {n->min_width[l], b->min_width[l] + kNestInset, text[l]});
          }
          n->pref_width = std::max({n->pref_width, b->pref_width + kNestInset,
                                    TextPref(n->after[i])});
          n->rows += 3 + b->rows;
          n->units += b->units + Length(n->after[i]);
        }
        break;
      case NodeKind::kMulti: {
        int lpref = kEmpty, bpref = kEmpty;
        n->rows = 1;
        n->units = Length(n->text);
        for (Group& g : n->groups) {
          int label_rows = 0;
          for (Span label : g.labels) {
            ++label_rows;
            n->units += Length(label);
            lpref = std::max(lpref, TextPref(label) + 1);
          }
          Measure(g.body);
          n->rows += 1 + std::max(label_rows, g.body->rows + NoteRows(g));
          n->units += g.body->units;
          bpref = std::max({bpref, g.body->pref_width, NoteWidth(g)});
        }
        Mins labels, body;
        LabelMins(n, labels);
        BodyMins(n, body);
        TextMins(n->text, text, false);
        for (int l = 0; l < kWidthLevels; ++l) {
          n->min_width[l] = std::max(text[l], labels[l] + 1 + body[l]);
        }
        n->label_pref = lpref;
        n->body_pref = bpref;
        n->pref_width = std::max(TextPref(n->text), lpref + 1 + bpref);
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
        if (t->pref_width + e->pref_width <= avail) {
          n->split =
              t->pref_width + (avail - t->pref_width - e->pref_width) / 2;
        } else {
          int level;
          n->split = Share(avail, t->pref_width, t->min_width, e->pref_width,
                           e->min_width, &level);
          n->split = ByHeight(t, e, avail, n->split, level);
        }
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
      case NodeKind::kNested:
        n->height = text_.CountLines(n->text, w);
        for (size_t i = 0; i < n->children.size(); ++i) {
          Node* b = n->children[i];
          Assign(b, w - kNestInset);
          n->height += 2 + b->height + text_.CountLines(n->after[i], w);
        }
        break;
      case NodeKind::kMulti: {
        // Labels get their full width when the bodies still fit beside
        // them; else they share as two columns do, except that labels keep
        // three words and whole identifiers as long as the bodies fit at
        // all: one deep case must not cut the labels of all the others.
        int k = n->label_pref;
        if (k + 1 + n->body_pref > w) {
          Mins labels, body;
          LabelMins(n, labels);
          BodyMins(n, body);
          int level;
          k = Share(w - 1, n->label_pref, labels, n->body_pref, body, &level);
          if (level > kComfort) {
            k = std::max(k, std::min(labels[kComfort], w - 1 - body[kLast]));
          }
        }
        n->split = k;
        n->height = text_.CountLines(n->text, w);
        for (Group& g : n->groups) {
          Assign(g.body, w - k - 1);
          n->height += 1 + GroupHeight(g, k, text_);
        }
        break;
      }
    }
  }

 private:
  // Width of the then column `t` out of `avail`, given `a` by Share at
  // `level`. A column that stays shorter than the other would be at any
  // width gives up the width it can spare without taking more rows, when
  // the other column's text then takes fewer.
  int ByHeight(Node* t, Node* e, int avail, int a, int level) {
    if (avail - a < e->pref_width) {
      int lo = std::max(t->min_width[std::max(level, kComfort)],
                        avail - e->pref_width);
      int b = Narrowest(t, lo, a, e->rows);
      return b < a && Shorter(e, avail - b, avail - a) ? b : a;
    }
    if (a < t->pref_width) {
      int lo = std::max(e->min_width[std::max(level, kComfort)],
                        avail - t->pref_width);
      int b = Narrowest(e, lo, avail - a, t->rows);
      return b < avail - a && Shorter(t, avail - b, a) ? avail - b : a;
    }
    return a;
  }

  // Whether `n` takes fewer rows at width `wide` than at `narrow` (false
  // when the budget does not allow finding out).
  bool Shorter(Node* n, int wide, int narrow) {
    int64_t cost = int64_t{n->units + 1} * 2;
    if (cost > budget_) return false;
    budget_ -= cost;
    Assign(n, narrow);
    int rows = n->height;
    Assign(n, wide);
    return n->height < rows;
  }

  // The narrowest width from `lo` up to `w` at which `n` takes no more
  // rows than at `w`, when those are fewer than `other_rows`; else `w`.
  // Trying widths costs a few arrangements of `n`: a budget proportional
  // to the body bounds them, so that no body makes the layout slow.
  int Narrowest(Node* n, int lo, int w, int other_rows) {
    if (lo >= w || n->rows >= other_rows) return w;
    int64_t cost = int64_t{n->units + 1} * 8;
    if (cost > budget_) return w;
    budget_ -= cost;
    Assign(n, w);
    int rows = n->height;
    if (rows >= other_rows) return w;
    while (lo < w) {
      int mid = lo + (w - lo) / 2;
      Assign(n, mid);
      if (n->height <= rows) {
        w = mid;
      } else {
        lo = mid + 1;
      }
    }
    return w;
  }

  static int NoteWidth(const Group& g) {
    return g.falls_through ? static_cast<int>(kFallsThrough.size()) : 0;
  }

  // The minimum widths of the body column of a kMulti node.
  // The minimum widths of the label column of a kMulti node.
  void LabelMins(const Node* n, Mins& out) const {
    std::fill(std::begin(out), std::end(out), kEmpty);
    Mins text;
    for (const Group& g : n->groups) {
      for (Span label : g.labels) {
        TextMins(label, text, true);
        for (int l = 0; l < kWidthLevels; ++l) {
          out[l] = std::max(out[l], text[l]);
        }
      }
    }
  }

  // The minimum widths of the body column of a kMulti node.
  static void BodyMins(const Node* n, Mins& out) {
    std::fill(std::begin(out), std::end(out), kEmpty);
    for (const Group& g : n->groups) {
      int note = NoteWidth(g);
      for (int l = 0; l < kWidthLevels; ++l) {
        out[l] = std::max({out[l], g.body->min_width[l], note});
      }
    }
  }

  // Width of the first of two columns side by side that share `avail`,
  // less than their preferred widths. They take the first level at which
  // both fit, and give up what the level before leaves over in proportion
  // to what each of them gives up from that level to this one: so a
  // column of many cells shrinks as much as its cells do.
  static int Share(int avail, int pref_a, const Mins& min_a, int pref_b,
                   const Mins& min_b, int* level) {
    int l = 0;
    while (l < kLast && min_a[l] + min_b[l] > avail) ++l;
    *level = l;
    int up_a = l == 0 ? pref_a : min_a[l - 1];
    int up_b = l == 0 ? pref_b : min_b[l - 1];
    int over = up_a + up_b - avail;
    int give_a = up_a - min_a[l];
    int give_b = up_b - min_b[l];
    int a = up_a;
    if (over > 0 && give_a + give_b > 0) {
      a -= static_cast<int>((int64_t{over} * give_a + (give_a + give_b) / 2) /
                            (give_a + give_b));
    }
    a = std::max(a, min_a[l]);
    return std::max(1, std::min(a, avail - min_b[l]));
  }

  const TextWrapper& text_;
  int width_;
  int64_t budget_;
};

bool EndsInText(const Node* seq) {
  return seq->children.empty() || seq->children.back()->kind == NodeKind::kText;
}

}  // namespace

int NoteRows(const Group& g) {
  if (!g.falls_through) return 0;
  return EndsInText(g.body) ? 1 : 2;
}

int GroupHeight(const Group& g, int label_width, const TextWrapper& text) {
  int lh = 0;
  for (Span l : g.labels) lh += text.CountLines(l, label_width);
  return std::max({1, lh, g.body->height + NoteRows(g)});
}

int64_t Arrange(StatementTree& tree, const TextWrapper& text, int width) {
  Arranger arranger(text, width,
                    4 * static_cast<int64_t>(text.body().size()) + 4096);
  Node* root = tree.root();
  arranger.Measure(root);
  int l = 0;
  while (l < kLast && root->min_width[l] > width - 2) ++l;
  int w = std::min(root->pref_width, width - 2);
  w = std::max({w, root->min_width[l], std::min(kRootMin, width - 2)});
  arranger.Assign(root, w);
  return static_cast<int64_t>(w + 2) * (root->height + 2);
}

}  // namespace qvb
