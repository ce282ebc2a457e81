/*
 * Maps each function that WalkSource meets to line-and-column positions. Placer builds a table of
 * line starts once, turns each found function's byte offsets into positions by a binary search
 * over it, and collects the places in walk order. FunctionHolding then scans that list for the
 * first place whose lines span a given line.
 */
#include "pipeline/function_places.h"

#include <algorithm>

#include "pipeline/source_walk.h"

namespace qvb {
namespace {

// The offset where each line of `source` starts: LF, CR LF and a lone CR
// end a line, as everywhere in the system.
std::vector<size_t> LineStarts(std::string_view source) {
  std::vector<size_t> starts = {0};
  for (size_t i = 0; i < source.size(); ++i) {
    // A CR followed by LF ends no line itself, so CR LF counts once, at the LF.
    if (source[i] == '\n' || (source[i] == '\r' && (i + 1 == source.size() ||
                                                    source[i + 1] != '\n'))) {
      starts.push_back(i + 1);
    }
  }
  return starts;
}

class Placer : public FunctionVisitor {
 public:
  explicit Placer(std::string_view source)
      : source_(source), starts_(LineStarts(source)) {}

  void OnFunction(const FoundFunction& f) override {
    FunctionPlace place;
    place.name = f.name.empty() ? OneLine(f.declaration) : std::string(f.name);
    place.declaration = At(f.declaration_begin);
    // The body's text begins after its opening brace, of one or two bytes.
    size_t open = f.body_begin;
    // Walks back from body_begin to the byte after the opening brace, which is either '{' or the
    // '%' of the digraph "<%".
    while (open > 0 && source_[open - 1] != '{' && source_[open - 1] != '%') {
      --open;
    }
    place.body = At(open > 0 ? open - 1 : 0);
    // For "<%" the position moves back one more byte, onto the '<'.
    if (open >= 2 && source_[open - 1] == '%' && source_[open - 2] == '<') {
      place.body = At(open - 2);
    }
    // body_end - 1 is the last byte of the body's span; At clamps any offset past the source's end
    // to its last byte.
    place.end = At(f.body_end > 0 ? f.body_end - 1 : 0);
    place.closed = f.closed;
    places.push_back(std::move(place));
  }

  std::vector<FunctionPlace> places;

 private:
  static std::string OneLine(std::string_view text) {
    std::string line;
    bool blank = false;
    for (char c : text) {
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' ||
          c == '\f') {
        // Runs of whitespace become one space, and leading or trailing ones none: blank is set
        // only after some text, and the space is added only before the next text.
        blank = !line.empty();
        continue;
      }
      if (blank) line += ' ';
      blank = false;
      line += c;
    }
    return line;
  }

  SourcePosition At(size_t offset) const {
    // For offset 4 with line starts {0, 3}, upper_bound finds no start above 4, so the line is 2
    // and the column is 4 - 3 + 1 = 2.
    offset = std::min(offset, source_.empty() ? 0 : source_.size() - 1);
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), offset);
    const size_t line = static_cast<size_t>(next - starts_.begin());
    return {static_cast<int>(line),
            static_cast<int>(offset - starts_[line - 1]) + 1};
  }

  std::string_view source_;
  std::vector<size_t> starts_;
};

}  // namespace

std::vector<FunctionPlace> ListFunctionPlaces(std::string_view source) {
  Placer placer(source);
  WalkSource(source, {}, placer);
  return std::move(placer.places);
}

std::optional<FunctionPlace> FunctionHolding(
    const std::vector<FunctionPlace>& places, int line, int* nth) {
  int before = 0;
  for (size_t i = 0; i < places.size(); ++i) {
    const FunctionPlace& p = places[i];
    // The first place in list order whose declaration-to-end lines hold `line` wins; earlier
    // places declared on the same line are counted for `nth`.
    if (p.declaration.line <= line && line <= p.end.line) {
      for (size_t k = 0; k < i; ++k) {
        if (places[k].declaration.line == p.declaration.line) ++before;
      }
      if (nth) *nth = before;
      return p;
    }
  }
  return std::nullopt;
}

}  // namespace qvb
