// How a diagram in the standard's form is laid out: what each element
// needs of the width, the width it gets and the height that takes, and
// where its header's text and diagonals go. Internal to picture/: the
// figure (din_figure.h) is drawn from it.
#ifndef QVB_PICTURE_DIN_LAYOUT_H_
#define QVB_PICTURE_DIN_LAYOUT_H_

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/statement.h"
#include "engine/text_wrap.h"
#include "picture/din_shapes.h"
#include "picture/figure.h"
#include "picture/width_share.h"

namespace qvb {

namespace din {

// Text sits half a column from the lines beside it and four units from
// those above and below, so that it never touches one.
inline constexpr double kPadX = kColumnWidth / 2;
inline constexpr double kPadY = 4;
inline constexpr double kLine = 18;    // one line of text
inline constexpr double kAscent = 13;  // from a line's top to its baseline
inline constexpr int kBarColumns = 2;  // a loop's bar
inline constexpr double kStrip = 10;   // an endless loop's top and bottom
inline constexpr double kWedge = kColumnWidth / 2;
inline constexpr double kInset = 2.5;  // a dashed box inside its cell
// The narrowest a text cell is made before its words are cut: wider
// pieces wrap inside a word rather than widen every column around them.
inline constexpr int kMaxUncut = 16;
// A header grows at most this much beyond its text for the text to fit
// between its diagonals; past that, the diagonals start below the text.
inline constexpr double kMaxHeaderGrowth = 2.5 * kLine;
// Height of the diagonals' strip when they start below the text.
inline constexpr double kLowTriangle = 1.5 * kLine;
inline constexpr double kMarkHeight = 16;  // room a T/F mark needs above a line
inline constexpr double kHeaderDepth = 10;  // from a header's text to its point
// A diagram is never narrower than this, so that a small one still reads
// as a diagram.
inline constexpr int kMinColumns = 42;

inline double CellHeight(size_t lines) {
  return 2 * kPadY + static_cast<double>(lines < 1 ? 1 : lines) * kLine;
}
inline double Cols(int columns) { return columns * kColumnWidth; }

}  // namespace din

// Where an if's or a switch's header puts its text and diagonals.
struct DinHeader {
  double height = 0;
  double text_top = 0;         // of the first line, from the header's top
  double diagonal_top = 0;     // where the diagonals leave the sides
  std::vector<Span> lines;     // the text, wrapped
  std::vector<double> starts;  // each line's x, from the header's left
};

// What the layout knows of one element.
struct DinPlaced {
  Need need;
  bool measured = false;
  double height = 0;        // at the width given last
  std::vector<int> parts;   // the children's columns, as Share gave them
  std::vector<Span> lines;  // kText: the text, wrapped
  DinHeader header;         // kIf, switch columns: the header
  double band = 0;          // switch columns: the labels' row
  bool rows = false;        // a multi-way element drawn a case per row
  const Node* staircase = nullptr;  // an else-if chain drawn as nested ifs
};

class DinLayout {
 public:
  // `body` is what the tree was parsed from, one unit per byte; it and
  // `options` outlive the layout.
  DinLayout(std::string_view body, const FigureOptions& options);

  // What `n` needs of the width, from the most generous level down.
  Need Measure(const Node* n);
  // Places `n` (measured) in `cols` columns; returns its height. Every
  // element below it gets its place too (Info).
  double Place(const Node* n, int cols);
  // What was placed of `n`.
  const DinPlaced& Info(const Node* n) const { return info_.at(n); }

  // The height of a cell of `s` wrapped at `cols` columns.
  double TextHeight(Span s, int cols) const;
  // The height of a case's label cell `cols` columns wide.
  double LabelsHeight(const Group& g, int cols) const;
  // The columns of a switch left to right: in source order, but `default`
  // last when it neither falls through nor is fallen into, which moves
  // nothing the program does.
  std::vector<int> ColumnOrder(const Node* n) const;

  const TextWrapper& wrap() const { return wrap_; }
  DinShapes& shapes() { return shapes_; }
  std::string_view bytes() const { return bytes_; }
  const FigureOptions& options() const { return options_; }

 private:
  Need TextNeed(Span s) const;
  // An if's two columns, each at least as wide as its mark in the
  // header's corner.
  std::vector<Need> IfSides(const Node* n);
  static Need Wider(Need a, Need b);
  static Need Beside(const std::vector<Need>& needs);
  // A case's column: its labels over its body (and its note).
  Need ColumnNeed(const Group& g);
  // Needs of a multi-way element drawn a case per row: the widest label
  // beside the widest body.
  Need RowsNeed(const Node* n);
  Need ColumnsNeed(const Node* n);
  Need MeasureMulti(const Node* n);
  double PlaceIf(const Node* n, int cols);
  double PlaceMulti(const Node* n, int cols);
  double PlaceRows(const Node* n, int cols);
  // Wraps a header's text (an if's condition, a switch's selector) and
  // finds the height that keeps it above the diagonals from the top
  // corners to `vertex` (x from the header's left) on its bottom line, with
  // room for the marks in the corners when `marks`.
  DinHeader FitHeader(Span text, double width, double vertex, bool marks) const;
  // The height an if's header needs for its marks to stay clear of the
  // diagonals in its bottom corners.
  double MarksHeight(double width, double vertex) const;
  double Width(Span line) const;

  std::string_view bytes_;
  std::u16string units_;
  TextWrapper wrap_;
  DinShapes shapes_;
  const FigureOptions& options_;
  std::unordered_map<const Node*, DinPlaced> info_;
};

}  // namespace qvb

#endif  // QVB_PICTURE_DIN_LAYOUT_H_
