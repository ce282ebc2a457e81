#include "picture/tex_geometry.h"

#include <algorithm>
#include <cstdint>

namespace qvb {
namespace {

// struktex's unit is \unitlength = 0.001 mm, which TeX holds as 186 sp;
// text is measured in sp. These are TeX's lengths in struktex's units.
constexpr int64_t kRomanSpace = 1086;  // `~` before a case label
constexpr int64_t kRomanEm = 3259;     // \hspace{1em} before an if's label
constexpr int64_t kBoxSep = 1057;      // \fboxsep, 3 pt
// An if's condition: its first baseline 12 pt below the header's top, a
// strut's depth below each baseline.
constexpr int64_t kFirstBaseline = 4228;
constexpr int64_t kLinePitch = 4010;
constexpr int64_t kStrutDepth = 1203;
// struktex's \parshape for the condition steps in by whole points of the
// baseline skip (11 pt = 3960 units) and keeps 0.175 cm from each side.
constexpr int64_t kShapeStep = 3960;
constexpr int64_t kShapeMargin = 1754;
// Half the height of a label's glyphs, and the top of a case label (raised
// 3 pt above the header's bottom).
constexpr int64_t kLabelHalf = 1700;
constexpr int64_t kCaseLabelTop = 4100;
constexpr int64_t kCaseTextHalf = 1650;
// Room kept between text and a line.
constexpr int64_t kGap = 400;

// Whether a label of `columns` characters, set 1 em in from the outer
// side of a column `width` wide, lies under the diagonal of an if header
// `height` high: it stands in the lower half, centred a quarter up.
bool IfLabelFits(int64_t width, int64_t height, int columns) {
  return width * (3 * height / 4 - kLabelHalf) >=
         (kRomanEm + columns * int64_t{kTexColumn} + kGap) * height;
}

// The height above a case header's bottom of its diagonal line or V.
class CaseArms {
 public:
  CaseArms(int64_t width, int64_t height, int64_t vertex, bool vee)
      : w_(width), h_(height), v_(vertex), vee_(vee) {}
  double At(double x) const {
    if (!vee_) return h_ * (w_ - x) / w_;
    if (x <= v_) return h_ * (v_ - x) / v_;
    return h_ * (x - v_) / (w_ - v_);
  }
  double Lowest(double x0, double x1) const {
    double low = std::min(At(x0), At(x1));
    if (vee_ && x0 < v_ && v_ < x1) low = 0;
    return low;
  }
  double Highest(double x0, double x1) const {
    return std::max(At(x0), At(x1));
  }

 private:
  double w_, h_, v_;
  bool vee_;
};

bool CaseHeadFits(int64_t width, int64_t height, bool vee, int text_columns,
                  const std::vector<int>& label_columns) {
  const int64_t m = static_cast<int64_t>(label_columns.size());
  const int64_t column = width / m;
  const CaseArms arms(width, height, width * (m - 1) / m, vee);
  for (int64_t k = 0; k < m; ++k) {
    const int64_t label = label_columns[k] * int64_t{kTexColumn};
    if (label + 2 * kRomanSpace + kGap > column) return false;
    // Labels stand at the bottom, left in their column; under a V the
    // last one stands right, under the rising arm.
    const int64_t x0 = vee && k == m - 1 ? width - kRomanSpace - label
                                         : k * column + kRomanSpace;
    if (arms.Lowest(x0, x0 + label) < kCaseLabelTop) return false;
  }
  // The switch's text is centred in the header's upper right quarter.
  const int64_t text = text_columns * int64_t{kTexColumn};
  const int64_t half = width / 2;
  if (text + 2 * kTexColumn > half) return false;
  const double centre = half + half / 2.0;
  const double bottom = 3 * height / 4.0 - kCaseTextHalf - kGap;
  if (3 * height / 4 + kCaseTextHalf + kGap > height) return false;
  return arms.Highest(centre - text / 2.0, centre + text / 2.0) <= bottom;
}

}  // namespace

int TexRowHeight(int lines, bool boxed) {
  return std::max(lines, 1) * kTexLine + kTexRowPad +
         (boxed ? static_cast<int>(2 * kBoxSep) : 0);
}

int TexRowColumns(int width, int indent, bool boxed) {
  // struktex sets a text in the width less a sixth, centred.
  const int64_t room =
      width - width / 6 - indent - kGap - (boxed ? 2 * kBoxSep : int64_t{0});
  return static_cast<int>(std::max<int64_t>(1, room / kTexColumn));
}

int TexExitIndent(int width, int lines) {
  // struktex's arrow: a wedge as wide as the row for a row lower than
  // 7 mm, half as wide for a higher one.
  const int height = TexRowHeight(lines, false);
  const int wedge = height / 2 < 3500 ? height : height / 2;
  return std::max(0, wedge + 300 - (width / 6) / 2);
}

TexIfHead FitTexIfHead(std::string_view display, int width, int left, int right,
                       int true_columns, int false_columns) {
  TexIfHead head;
  const int64_t w = width, l = left, r = right;
  for (int mm = 8; mm <= 60; ++mm) {
    const int64_t h = mm * 1000;
    if (!IfLabelFits(l, h, true_columns) || !IfLabelFits(r, h, false_columns))
      continue;
    head.height = mm;
    if (display.empty()) {
      head.fits = true;
      head.lines.clear();
      return head;
    }
    // struktex centres the first line of the condition between its
    // \parshape's indents; the condition is one box there, its lines
    // centred in it, so every line has the same centre.
    const int64_t indent_left = l * kShapeStep / h + kShapeMargin;
    const int64_t indent_right = r * kShapeStep / h + kShapeMargin;
    const int64_t shape = w - indent_left - indent_right;
    const int64_t centre2 = indent_left + w - indent_right;
    auto capacity = [&](int i) -> int {
      const int64_t bottom = kFirstBaseline + kLinePitch * i + kStrutDepth;
      if (bottom + kGap > h) return 0;
      const int64_t left_x2 = 2 * l * bottom / h;
      const int64_t right_x2 = 2 * (w - r * bottom / h);
      int64_t room = std::min(centre2 - left_x2, right_x2 - centre2) - 2 * kGap;
      room = std::min(room, shape - kGap);
      return room <= 0 ? 0 : static_cast<int>(room / kTexColumn);
    };
    if (shape > kTexColumn &&
        WrapTexLines(display, capacity, 64, &head.lines)) {
      head.fits = true;
      head.columns = 0;
      for (TexLine line : head.lines) {
        head.columns = std::max(head.columns, TexLineColumns(display, line));
      }
      return head;
    }
  }
  head.fits = false;
  head.lines.clear();
  return head;
}

int TexIfColumnMinimum(int label_columns, int height) {
  const int64_t h = height * int64_t{1000};
  const int64_t need = (kRomanEm + label_columns * int64_t{kTexColumn} + kGap);
  const int64_t den = 3 * h / 4 - kLabelHalf;
  return TexCeilMm(static_cast<int>((need * h + den - 1) / den));
}

TexCaseHead FitTexCaseHead(int width, int text_columns,
                           const std::vector<int>& label_columns) {
  TexCaseHead head;
  if (label_columns.size() < 2) return head;
  for (int mm = 8; mm <= 30; ++mm) {
    for (bool vee : {true, false}) {
      if (CaseHeadFits(width, mm * 1000, vee, text_columns, label_columns)) {
        head.fits = true;
        head.vee = vee;
        head.height = mm;
        return head;
      }
    }
  }
  return head;
}

}  // namespace qvb
