#include "picture/tex_layout.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "picture/tex_geometry.h"

namespace qvb {
namespace {

// A switch side by side higher than this is drawn as a chain, which can be
// cut between pages where a \case cannot.
constexpr int kMaxCaseHeight = 100000;
// Diagrams narrower than this look lost on the page.
constexpr int kMinDiagramWidth = 60000;
constexpr int kExitArrow = 5000;
constexpr int kMaxExitLines = 3;
constexpr std::string_view kFallsThrough = "(falls through)";

int64_t Columns(std::string_view display) {
  return static_cast<int64_t>(
      TexLineColumns(display, {0, static_cast<uint32_t>(display.size())}));
}

// The width a text of `columns` characters would like: on one line.
int RowPreference(int64_t columns) {
  const int64_t want = columns * kTexColumn * 6 / 5 + 1500;
  return TexCeilMm(
      static_cast<int>(std::clamp<int64_t>(want, kTexMinCell, kTexPageWidth)));
}

TexCellText MakeCell(const std::string* display, int columns,
                     TexTextStyle style) {
  TexCellText cell;
  cell.display = display;
  cell.lines = WrapTexLines(*display, columns);
  cell.style = style;
  for (TexLine line : cell.lines) {
    cell.columns = std::max(cell.columns, TexLineColumns(*display, line));
  }
  return cell;
}

int MarkColumns(std::string_view mark) {
  return static_cast<int>(TexDisplayColumns(mark));
}

// The then column's width: each column at least its minimum, the rest
// shared as the columns would like it, in whole millimetres so that
// struktex's diagonals meet the columns' corners.
int ChooseLeft(int width, int min_left, int min_right, int pref_left,
               int pref_right) {
  int64_t target;
  if (width >= int64_t{pref_left} + pref_right) {
    target = pref_left + int64_t{width - pref_left - pref_right} * pref_left /
                             (int64_t{pref_left} + pref_right);
  } else {
    const int64_t slack_left = pref_left - min_left;
    const int64_t slack_right = pref_right - min_right;
    const int64_t spare = int64_t{width} - min_left - min_right;
    target = min_left + (slack_left + slack_right > 0
                             ? spare * slack_left / (slack_left + slack_right)
                             : spare / 2);
  }
  const int64_t lo = TexCeilMm(min_left);
  const int64_t hi = std::max<int64_t>(1000, (width - min_right) / 1000 * 1000);
  int64_t left = (target + 500) / 1000 * 1000;
  left = std::min(std::max(left, lo), hi);
  return static_cast<int>(std::min<int64_t>(left, width - 1000));
}

class Layouter {
 public:
  Layouter(std::string_view body, TexMarks marks, TexBoxes& boxes)
      : body_(body), marks_(marks), boxes_(boxes) {
    // A column may be as narrow as lets its label fit beside a header of
    // 12 mm (a millimetre less would take twice that); it would like to be
    // as wide as a header of 8 mm needs.
    yes_min_ = TexIfColumnMinimum(MarkColumns(marks.yes), 12);
    no_min_ = TexIfColumnMinimum(MarkColumns(marks.no), 12);
    yes_pref_ = TexIfColumnMinimum(MarkColumns(marks.yes), 8);
    no_pref_ = TexIfColumnMinimum(MarkColumns(marks.no), 8);
  }

  std::vector<TexDiagram> Run(const Node* root) {
    std::vector<TexDiagram> diagrams;
    diagrams.push_back(Diagram(root, 0));
    // Blocks may name blocks of their own; they follow in order.
    for (size_t i = 0; i < blocks_.size(); ++i) {
      diagrams.push_back(Diagram(blocks_[i], static_cast<int>(i) + 1));
    }
    return diagrams;
  }

 private:
  struct Info {
    int min = kTexMinCell;
    int pref = kTexMinCell;
    bool outlined = false;
  };

  TexDiagram Diagram(const Node* root, int block) {
    const Info info = Measure(root);
    TexDiagram d;
    d.block = block;
    d.width = std::clamp(std::max(info.pref, kMinDiagramWidth), info.min,
                         kTexPageWidth);
    d.width = std::min(TexCeilMm(d.width), kTexPageWidth);
    BuildInside(root, d.width, d.items);
    if (d.items.empty()) d.items.push_back(EmptyRow(d.width));
    return d;
  }

  std::string_view Source(Span s) const {
    const uint32_t end =
        std::min<uint32_t>(s.end, static_cast<uint32_t>(body_.size()));
    if (s.begin >= end) return {};
    return body_.substr(s.begin, end - s.begin);
  }
  int64_t SourceColumns(Span s) const { return TexDisplayColumns(Source(s)); }
  std::string LabelText(const Group& g) const {
    std::string text;
    for (Span l : g.labels) {
      const std::string piece = TexDisplayText(Source(l));
      if (piece.empty()) continue;
      if (!text.empty()) text += ' ';
      text += piece;
    }
    return text;
  }

  // ---- Widths: the least each statement can be drawn in, and what it
  // would like; a statement that cannot fit the page is outlined.

  Info Effective(const Node* n) {
    const Info& info = Measure(n);
    if (!info.outlined) return info;
    return {kTexMinCell, RowPreference(32), true};
  }

  Info OfSequence(const Node* seq) {
    Info out{0, 0, false};
    if (seq == nullptr) return out;
    for (const Node* c : seq->children) {
      const Info i = Effective(c);
      out.min = std::max(out.min, i.min);
      out.pref = std::max(out.pref, i.pref);
    }
    return out;
  }

  // A header row above a body behind a bar.
  Info Headed(int64_t header_columns, Info body) const {
    Info out;
    out.min = std::max(kTexMinCell, kTexBar + body.min);
    out.pref = std::max(RowPreference(header_columns), kTexBar + body.pref);
    return out;
  }

  Info Compute(const Node* n) {
    switch (n->kind) {
      case NodeKind::kText:
        if (n->is_jump) {
          // struktex's arrow takes a blank of about 6 mm before the text.
          return {kTexMinCell + kExitArrow,
                  RowPreference(SourceColumns(n->text)) + kExitArrow, false};
        }
        return {kTexMinCell, RowPreference(SourceColumns(n->text)), false};
      case NodeKind::kSequence:
        return OfSequence(n);
      case NodeKind::kHeaded:
        return Headed(SourceColumns(n->text), OfSequence(n->children[0]));
      case NodeKind::kDoWhile:
        return Headed(SourceColumns(n->tail), OfSequence(n->children[0]));
      case NodeKind::kNested: {
        Info out{kTexMinCell, RowPreference(SourceColumns(n->after.back())),
                 false};
        for (size_t i = 0; i < n->children.size(); ++i) {
          const Span head = i == 0 ? n->text : n->after[i - 1];
          const Info part =
              Headed(SourceColumns(head), OfSequence(n->children[i]));
          out.min = std::max(out.min, part.min);
          out.pref = std::max(out.pref, part.pref);
        }
        return out;
      }
      case NodeKind::kIf: {
        const Info t = OfSequence(n->children[0]);
        const Info e = OfSequence(n->children[1]);
        const int min_t = std::max(t.min, yes_min_);
        const int min_e = std::max(e.min, no_min_);
        Info out;
        out.min = min_t + min_e;
        const int64_t cond = SourceColumns(n->text) * kTexColumn * 3 / 2 + 8000;
        out.pref = static_cast<int>(
            std::max<int64_t>(std::max({t.pref, min_t, yes_pref_}) +
                                  std::max({e.pref, min_e, no_pref_}),
                              std::min<int64_t>(cond, kTexPageWidth)));
        return out;
      }
      case NodeKind::kMulti: {
        Info groups{kTexMinCell, kTexMinCell, false};
        for (const Group& g : n->groups) {
          int64_t label = 0;
          for (Span l : g.labels) label += SourceColumns(l) + 1;
          const Info part = Headed(label, OfSequence(g.body));
          groups.min = std::max(groups.min, part.min);
          groups.pref = std::max(groups.pref, part.pref);
        }
        return Headed(SourceColumns(n->text), groups);
      }
    }
    return {};
  }

  // The statements directly inside `n`'s bodies.
  std::vector<const Node*> Inside(const Node* n) const {
    std::vector<const Node*> out;
    auto add = [&](const Node* seq) {
      if (seq == nullptr) return;
      for (const Node* c : seq->children) out.push_back(c);
    };
    switch (n->kind) {
      case NodeKind::kMulti:
        for (const Group& g : n->groups) add(g.body);
        break;
      case NodeKind::kText:
      case NodeKind::kSequence:
        break;
      default:
        for (const Node* c : n->children) add(c);
        break;
    }
    return out;
  }

  const Info& Measure(const Node* n) {
    if (auto it = info_.find(n); it != info_.end()) return it->second;
    Info info = Compute(n);
    // Too wide for the page: the widest statements inside are drawn apart
    // until the rest fits (each of them fits: it was measured first).
    if (info.min > kTexPageWidth && n->kind != NodeKind::kSequence) {
      std::vector<const Node*> inside = Inside(n);
      std::stable_sort(inside.begin(), inside.end(),
                       [&](const Node* a, const Node* b) {
                         return Measure(a).min > Measure(b).min;
                       });
      for (const Node* c : inside) {
        info_[c].outlined = true;
        info = Compute(n);
        if (info.min <= kTexPageWidth) break;
      }
    }
    info.pref = std::clamp(TexCeilMm(info.pref), TexCeilMm(info.min),
                           std::max(TexCeilMm(info.min), kTexPageWidth));
    info.min = TexCeilMm(info.min);
    return info_[n] = info;
  }

  // ---- Boxes.

  TexBox* Row(const std::string* display, TexTextStyle style, int width) {
    TexBox* b = boxes_.Make(TexBoxKind::kRow);
    b->width = width;
    const bool boxed = style == TexTextStyle::kDirective;
    b->text = MakeCell(display, TexRowColumns(width, 0, boxed), style);
    if (style == TexTextStyle::kJump) {
      // The arrow widens with the row's height, the row's height with the
      // lines its text takes beside the arrow. A text of more lines than
      // kMaxExitLines is drawn as a plain row: its arrow would be half as
      // wide as the row is high.
      for (int tries = 0; tries < 4; ++tries) {
        const int lines = static_cast<int>(b->text.lines.size());
        if (lines > kMaxExitLines) break;
        const int indent = TexExitIndent(width, lines);
        if (indent == b->indent && tries > 0) break;
        b->indent = indent;
        b->text = MakeCell(display, TexRowColumns(width, indent, false), style);
      }
      if (static_cast<int>(b->text.lines.size()) > kMaxExitLines) {
        b->indent = 0;
        b->text = MakeCell(display, TexRowColumns(width, 0, false),
                           TexTextStyle::kPlain);
      }
    }
    b->height = TexRowHeight(static_cast<int>(b->text.lines.size()), boxed);
    return b;
  }
  TexBox* EmptyRow(int width) {
    static const std::string kEmpty;
    return Row(&kEmpty, TexTextStyle::kPlain, width);
  }

  TexBox* Loop(const std::string* header, int width,
               std::vector<TexBox*> body) {
    TexBox* b = boxes_.Make(TexBoxKind::kLoop);
    b->width = width;
    b->text =
        MakeCell(header, TexRowColumns(width, 0, false), TexTextStyle::kPlain);
    b->head = TexRowHeight(static_cast<int>(b->text.lines.size()), false);
    if (body.empty()) body.push_back(EmptyRow(width - kTexBar));
    b->height = b->head + static_cast<int>(TexStackHeight(body));
    b->columns.push_back(std::move(body));
    return b;
  }

  TexBox* ReferenceRow(const Node* n, int width) {
    auto [it, added] =
        block_of_.try_emplace(n, static_cast<int>(blocks_.size()) + 1);
    if (added) blocks_.push_back(n);
    return MakeTexNoteRow(
        "(drawn below as block " + std::to_string(it->second) + ")", width,
        boxes_);
  }

  void Build(const Node* n, int width, std::vector<TexBox*>& out) {
    if (Measure(n).outlined) {
      out.push_back(ReferenceRow(n, width));
      return;
    }
    BuildInside(n, width, out);
  }

  std::vector<TexBox*> Body(const Node* seq, int width) {
    std::vector<TexBox*> out;
    if (seq != nullptr) Build(seq, width, out);
    return out;
  }

  void BuildInside(const Node* n, int width, std::vector<TexBox*>& out) {
    switch (n->kind) {
      case NodeKind::kText:
        out.push_back(Row(Show(n->text), StyleOf(n), width));
        break;
      case NodeKind::kSequence:
        for (const Node* c : n->children) Build(c, width, out);
        break;
      case NodeKind::kHeaded:
        out.push_back(
            Loop(Show(n->text), width, Body(n->children[0], width - kTexBar)));
        break;
      case NodeKind::kDoWhile: {
        TexBox* b = boxes_.Make(TexBoxKind::kUntil);
        b->width = width;
        b->text = MakeCell(Show(n->tail), TexRowColumns(width, 0, false),
                           TexTextStyle::kPlain);
        b->head = TexRowHeight(static_cast<int>(b->text.lines.size()), false);
        std::vector<TexBox*> body = Body(n->children[0], width - kTexBar);
        if (body.empty()) body.push_back(EmptyRow(width - kTexBar));
        b->height = b->head + static_cast<int>(TexStackHeight(body));
        b->columns.push_back(std::move(body));
        out.push_back(b);
        break;
      }
      case NodeKind::kNested:
        // struktex has no diagram inside a cell: each body stands behind
        // the bar of a block headed by the text before it, as a macro's
        // block does, and the text after it follows.
        for (size_t i = 0; i < n->children.size(); ++i) {
          const Span head = i == 0 ? n->text : n->after[i - 1];
          out.push_back(
              Loop(Show(head), width, Body(n->children[i], width - kTexBar)));
        }
        if (!Source(n->after.back()).empty()) {
          out.push_back(Row(Show(n->after.back()), StyleOf(n), width));
        }
        break;
      case NodeKind::kIf:
        BuildIf(n, width, out);
        break;
      case NodeKind::kMulti:
        BuildMulti(n, width, out);
        break;
    }
  }

  void BuildIf(const Node* n, int width, std::vector<TexBox*>& out) {
    const Info t = OfSequence(n->children[0]);
    const Info e = OfSequence(n->children[1]);
    const int min_t = std::max(t.min, yes_min_);
    const int min_e = std::max(e.min, no_min_);
    const int left =
        ChooseLeft(width, min_t, min_e, std::max({t.pref, min_t, yes_pref_}),
                   std::max({e.pref, min_e, no_pref_}));
    TexBox* b = boxes_.Make(TexBoxKind::kIf);
    b->width = width;
    // struktex takes the columns as a ratio of whole numbers and draws the
    // diagonals with slopes of whole millimetres: tenths of a millimetre,
    // the else column's rounded down, give the then column exactly `left`.
    b->ratio_left = std::max(1, left / 100);
    b->ratio_right = std::max(1, (width - left) / 100);
    const int64_t sum = b->ratio_left + b->ratio_right;
    b->left = static_cast<int>(int64_t{width} * b->ratio_left / sum);
    b->right = static_cast<int>(int64_t{width} * b->ratio_right / sum);
    b->condition = Show(n->text);
    RefitTexIfHead(b, b->condition, marks_);
    if (b->text.lines.empty() && !b->condition->empty()) {
      // A condition the header cannot hold at any height stands in a row
      // above it.
      out.push_back(Row(boxes_.Keep("if (" + *b->condition + ")"),
                        TexTextStyle::kPlain, width));
    }
    b->columns.push_back(Body(n->children[0], b->left));
    b->columns.push_back(Body(n->children[1], b->right));
    b->height =
        b->head + static_cast<int>(std::max(TexStackHeight(b->columns[0]),
                                            TexStackHeight(b->columns[1])));
    out.push_back(b);
  }

  void GroupBody(const Group& g, int width, std::vector<TexBox*>& out) {
    if (g.body != nullptr) Build(g.body, width, out);
    if (g.falls_through) {
      out.push_back(MakeTexNoteRow(std::string(kFallsThrough), width, boxes_));
    }
  }

  // A switch whose groups fit side by side at one width each, labels on
  // one line, and whose \case stays lower than kMaxCaseHeight.
  TexBox* SideBySide(const Node* n, int width) {
    const size_t m = n->groups.size();
    if (m < 2 || m > 4) return nullptr;
    const int column = static_cast<int>(width / static_cast<int>(m));
    if (column < kTexMinCell) return nullptr;
    std::vector<int> label_columns;
    std::vector<const std::string*> labels;
    for (const Group& g : n->groups) {
      if (OfSequence(g.body).min > column) return nullptr;
      labels.push_back(boxes_.Keep(LabelText(g)));
      label_columns.push_back(static_cast<int>(Columns(*labels.back())));
    }
    const std::string* text = Show(n->text);
    const TexCaseHead head =
        FitTexCaseHead(width, static_cast<int>(Columns(*text)), label_columns);
    if (!head.fits) return nullptr;
    TexBox* b = boxes_.Make(TexBoxKind::kCase);
    b->width = width;
    b->vee = head.vee;
    b->head = head.height * 1000;
    b->text = MakeCell(text, 1 << 30, TexTextStyle::kPlain);
    int64_t tallest = 0;
    for (size_t i = 0; i < m; ++i) {
      b->labels.push_back(MakeCell(labels[i], 1 << 30, TexTextStyle::kPlain));
      std::vector<TexBox*> body;
      GroupBody(n->groups[i], column, body);
      tallest = std::max(tallest, TexStackHeight(body));
      b->columns.push_back(std::move(body));
    }
    if (b->head + tallest > kMaxCaseHeight) return nullptr;
    b->height = b->head + static_cast<int>(tallest);
    return b;
  }

  void BuildMulti(const Node* n, int width, std::vector<TexBox*>& out) {
    if (TexBox* b = SideBySide(n, width)) {
      out.push_back(b);
      return;
    }
    // One group under another, each headed by its labels behind the
    // switch's bar.
    std::vector<TexBox*> groups;
    const int inner = width - kTexBar;
    for (const Group& g : n->groups) {
      std::vector<TexBox*> body;
      GroupBody(g, inner - kTexBar, body);
      groups.push_back(Loop(boxes_.Keep(LabelText(g)), inner, std::move(body)));
    }
    out.push_back(Loop(Show(n->text), width, std::move(groups)));
  }

  const std::string* Show(Span s) {
    return boxes_.Keep(TexDisplayText(Source(s)));
  }

  static TexTextStyle StyleOf(const Node* n) {
    if (n->is_directive) return TexTextStyle::kDirective;
    if (n->is_raw) return TexTextStyle::kRaw;
    if (n->is_jump) return TexTextStyle::kJump;
    return TexTextStyle::kPlain;
  }

  std::string_view body_;
  TexMarks marks_;
  TexBoxes& boxes_;
  int yes_min_ = 0;
  int no_min_ = 0;
  int yes_pref_ = 0;
  int no_pref_ = 0;
  std::unordered_map<const Node*, Info> info_;
  std::unordered_map<const Node*, int> block_of_;
  std::vector<const Node*> blocks_;
};

}  // namespace

std::vector<TexDiagram> LayOutTex(const Node* root, std::string_view body,
                                  TexMarks marks, TexBoxes& boxes) {
  return Layouter(body, marks, boxes).Run(root);
}

void RefitTexIfHead(TexBox* box, const std::string* display, TexMarks marks) {
  const int yes = MarkColumns(marks.yes), no = MarkColumns(marks.no);
  TexIfHead head =
      FitTexIfHead(*display, box->width, box->left, box->right, yes, no);
  if (!head.fits) {
    head = FitTexIfHead("", box->width, box->left, box->right, yes, no);
    if (!head.fits) head.height = 60;
  }
  box->head = head.height * 1000;
  box->text.display = display;
  box->text.lines = std::move(head.lines);
  box->text.columns = head.columns;
  box->text.style = TexTextStyle::kPlain;
}

void ContinueTexLoop(TexBox* box, TexBoxes& boxes) {
  if (box->continued) return;
  box->continued = true;
  box->text = MakeCell(boxes.Keep(*box->text.display + " (continued)"),
                       TexRowColumns(box->width, 0, false), box->text.style);
  box->head = TexRowHeight(static_cast<int>(box->text.lines.size()), false);
}

TexBox* MakeTexNoteRow(std::string text, int width, TexBoxes& boxes) {
  TexBox* b = boxes.Make(TexBoxKind::kRow);
  b->width = width;
  // Italic type sticks out by its slant at the end of a line.
  b->text = MakeCell(boxes.Keep(std::move(text)),
                     std::max(1, TexRowColumns(width, 0, false) - 1),
                     TexTextStyle::kNote);
  b->height = TexRowHeight(static_cast<int>(b->text.lines.size()), false);
  return b;
}

}  // namespace qvb
