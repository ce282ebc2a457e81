#include "picture/tex_pages.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "picture/tex_geometry.h"

namespace qvb {
namespace {

// A statement is not cut to fill less than this at the foot of a piece:
// it starts the next one instead.
constexpr int64_t kMinCutRoom = 30000;

struct Cut {
  TexBox* first = nullptr;  // nullptr: cannot be cut to fit
  TexBox* rest = nullptr;   // nullptr: nothing goes on
};

class Cutter {
 public:
  Cutter(TexMarks marks, TexBoxes& boxes) : marks_(marks), boxes_(boxes) {}

  // Takes from `items` what fits `room` into `first`, the rest into `rest`.
  // An element that does not fit goes whole to the next piece when a new
  // piece (`fresh` high at this depth) holds it, and is cut otherwise.
  void Sequence(const std::vector<TexBox*>& items, int64_t room, int64_t fresh,
                std::vector<TexBox*>* first, std::vector<TexBox*>* rest) {
    int64_t used = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      TexBox* b = items[i];
      if (used + b->height <= room) {
        first->push_back(b);
        used += b->height;
        continue;
      }
      const int64_t left = room - used;
      Cut cut;
      if (first->empty() || (b->height > fresh && left >= kMinCutRoom)) {
        cut = Split(b, left, fresh);
      }
      if (cut.first == nullptr) {
        rest->assign(items.begin() + static_cast<long>(i), items.end());
        return;
      }
      first->push_back(cut.first);
      if (cut.rest != nullptr) rest->push_back(cut.rest);
      rest->insert(rest->end(), items.begin() + static_cast<long>(i) + 1,
                   items.end());
      return;
    }
  }

 private:
  Cut Split(TexBox* b, int64_t room, int64_t fresh) {
    switch (b->kind) {
      case TexBoxKind::kRow:
        return SplitRow(b, room);
      case TexBoxKind::kLoop:
        return SplitLoop(b, room, fresh);
      case TexBoxKind::kUntil:
        return SplitUntil(b, room, fresh);
      case TexBoxKind::kIf:
        return SplitIf(b, room, fresh);
      case TexBoxKind::kCase:
        break;  // never higher than 100 mm: drawn as a chain when higher
    }
    return {};
  }

  TexBox* Copy(const TexBox* b) {
    TexBox* c = boxes_.Make(b->kind);
    *c = *b;
    return c;
  }

  Cut SplitRow(TexBox* b, int64_t room) {
    const bool boxed = b->text.style == TexTextStyle::kDirective;
    const int64_t lines = static_cast<int64_t>(b->text.lines.size());
    if (lines < 2 || room < TexRowHeight(1, boxed)) return {};
    int64_t take = (room - TexRowHeight(1, boxed)) / kTexLine + 1;
    take = std::min(take, lines - 1);
    Cut cut{Copy(b), Copy(b)};
    cut.first->text.lines.resize(static_cast<size_t>(take));
    cut.rest->text.lines.erase(cut.rest->text.lines.begin(),
                               cut.rest->text.lines.begin() + take);
    for (TexBox* part : {cut.first, cut.rest}) {
      part->height =
          TexRowHeight(static_cast<int>(part->text.lines.size()), boxed);
    }
    return cut;
  }

  Cut SplitLoop(TexBox* b, int64_t room, int64_t fresh) {
    TexBox* on = Copy(b);
    ContinueTexLoop(on, boxes_);
    std::vector<TexBox*> first, rest;
    Sequence(b->columns[0], room - b->head, fresh - on->head, &first, &rest);
    if (first.empty()) return {};
    Cut cut{Copy(b), nullptr};
    cut.first->columns[0] = std::move(first);
    cut.first->height =
        b->head + static_cast<int>(TexStackHeight(cut.first->columns[0]));
    if (rest.empty()) return cut;
    on->columns[0] = std::move(rest);
    on->height = on->head + static_cast<int>(TexStackHeight(on->columns[0]));
    cut.rest = on;
    return cut;
  }

  // A do-while's condition stands at its foot, in the last piece; the
  // pieces before it say at their foot that the loop goes on, the pieces
  // after it at their top.
  Cut SplitUntil(TexBox* b, int64_t room, int64_t fresh) {
    const int width = b->columns[0].empty() ? b->width - kTexBar
                                            : b->columns[0].front()->width;
    TexBox* on =
        MakeTexNoteRow("(continued in the next diagram)", b->width, boxes_);
    TexBox* top = MakeTexNoteRow("(continued)", width, boxes_);
    std::vector<TexBox*> first, rest;
    Sequence(b->columns[0], room - on->height, fresh - b->head - top->height,
             &first, &rest);
    // Nothing going on means the body fit beside the shorter foot only.
    if (first.empty() || rest.empty()) return {};
    Cut cut{Copy(b), nullptr};
    cut.first->text = on->text;
    cut.first->head = on->height;
    cut.first->columns[0] = std::move(first);
    cut.first->height =
        on->height + static_cast<int>(TexStackHeight(cut.first->columns[0]));
    rest.insert(rest.begin(), top);
    cut.rest = Copy(b);
    cut.rest->columns[0] = std::move(rest);
    cut.rest->height =
        b->head + static_cast<int>(TexStackHeight(cut.rest->columns[0]));
    return cut;
  }

  Cut SplitIf(TexBox* b, int64_t room, int64_t fresh) {
    TexBox* on = Copy(b);
    RefitTexIfHead(on, boxes_.Keep(*b->condition + " (continued)"), marks_);
    std::vector<std::vector<TexBox*>> first(2), rest(2);
    bool any = false, more = false;
    for (size_t k = 0; k < 2; ++k) {
      Sequence(b->columns[k], room - b->head, fresh - on->head, &first[k],
               &rest[k]);
      any = any || !first[k].empty();
      more = more || !rest[k].empty();
    }
    if (!any) return {};
    Cut cut{Copy(b), nullptr};
    cut.first->columns = std::move(first);
    cut.first->height = b->head + static_cast<int>(std::max(
                                      TexStackHeight(cut.first->columns[0]),
                                      TexStackHeight(cut.first->columns[1])));
    if (!more) return cut;
    on->columns = std::move(rest);
    on->height =
        on->head + static_cast<int>(std::max(TexStackHeight(on->columns[0]),
                                             TexStackHeight(on->columns[1])));
    cut.rest = on;
    return cut;
  }

  TexMarks marks_;
  TexBoxes& boxes_;
};

}  // namespace

std::vector<std::vector<TexBox*>> CutTexDiagram(std::vector<TexBox*> items,
                                                int first_height, int height,
                                                TexMarks marks,
                                                TexBoxes& boxes) {
  Cutter cutter(marks, boxes);
  std::vector<std::vector<TexBox*>> pieces;
  while (!items.empty()) {
    std::vector<TexBox*> piece, rest;
    cutter.Sequence(items, pieces.empty() ? first_height : height, height,
                    &piece, &rest);
    if (piece.empty()) {
      // Nothing in it can be cut to fit: it stands whole, too high.
      piece.push_back(items.front());
      rest.assign(items.begin() + 1, items.end());
    }
    pieces.push_back(std::move(piece));
    items = std::move(rest);
  }
  return pieces;
}

}  // namespace qvb
