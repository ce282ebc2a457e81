/*
 * Reads a diagram by recursive descent over rectangles, each bounded by two rule rows and two
 * columns. Sequence reads one element after another. Element looks at the rows below a rule and
 * hands over to If, Multi or Loop, or reads plain text. Each of these returns the row of the rule
 * that closes its element, which is where Sequence picks up again. Every cell is read through At,
 * which throws outside the frame, and ReadStructure turns any exception into "? " plus the reason.
 */
#include "diagram_reader.h"

#include <stdexcept>

namespace qvb {
namespace {

constexpr char16_t kV = 179, kVLeft = 180, kDownLeft = 191, kUpRight = 192,
                   kUpH = 193, kDownH = 194, kVRight = 195, kH = 196,
                   kCross = 197, kUpLeft = 217, kDownRight = 218;

// kV is left out, so a row made only of vertical bars never counts as a rule.
bool Horizontal(char16_t c) {
  return c == kH || c == kVLeft || c == kDownLeft || c == kUpRight ||
         c == kUpH || c == kDownH || c == kVRight || c == kCross ||
         c == kUpLeft || c == kDownRight;
}

class Reader {
 public:
  explicit Reader(std::u16string_view d) : d_(d) {
    // The first kDownLeft ends the top row. If it sits at index 39, the width is 40.
    size_t first = d.find(kDownLeft);
    if (first == std::u16string_view::npos) throw std::runtime_error("frame");
    width_ = static_cast<int>(first) + 1;
    // Integer division drops a partial last row.
    height_ = static_cast<int>(d.size()) / width_;
  }

  // The whole frame, from its outer rules and border columns inward.
  std::string Run() { return Sequence(0, height_ - 1, 0, width_ - 1); }

 private:
  char16_t At(int r, int c) const {
    if (r < 0 || r >= height_ || c < 0 || c >= width_) {
      throw std::runtime_error("outside the frame");
    }
    // Rows are stored one after another, each width_ units long.
    return d_[static_cast<size_t>(r) * width_ + c];
  }

  // Whether row r is a rule from column l through rt.
  bool Rule(int r, int l, int rt) const {
    for (int c = l; c <= rt; ++c) {
      if (!Horizontal(At(r, c))) return false;
    }
    return true;
  }

  std::string Text(int r, int l, int rt) const {
    std::string s;
    // The border columns l and rt are skipped, and each unit is cut to 7 bits before spaces are
    // trimmed.
    for (int c = l + 1; c < rt; ++c) s += static_cast<char>(At(r, c) & 0x7F);
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
  }

  bool Blank(int top, int bottom, int l, int rt) const {
    // Only the rows strictly between the two rules are checked.
    for (int r = top + 1; r < bottom; ++r) {
      if (!Text(r, l, rt).empty()) return false;
    }
    return true;
  }

  // The elements between the rules at rows top and bottom, columns l, rt.
  std::string Sequence(int top, int bottom, int l, int rt) {
    std::string out;
    int r = top;
    while (r < bottom) {
      // When only blank rows are left, they are the padding of the shorter column of an if.
      if (Blank(r, bottom, l, rt)) break;  // the rest of a shorter column
      std::string element;
      r = Element(r, bottom, l, rt, &element);
      if (!out.empty()) out += ",";
      out += element;
    }
    return out;
  }

  // Reads the element below the rule at row r; returns the row of the rule
  // under it.
  int Element(int r, int bottom, int l, int rt, std::string* out) {
    int a = r + 1;
    // An if shows T in its left inner column and F in its right one on the first row below the
    // rule.
    if (At(a, l + 1) == u'T' && At(a, rt - 1) == u'F') return If(a, l, rt, out);
    std::string nested;  // the diagrams inside a statement's cell
    for (int s = a; s <= bottom; ++s) {
      if (Rule(s, l, rt)) {
        // A kDownH in the closing rule starts the label column of a switch, but only when no
        // nested frames were found first.
        for (int c = l + 1; c < rt && nested.empty(); ++c) {
          if (At(s, c) == kDownH) return Multi(s, c, l, rt, out);
        }
        *out = nested.empty() ? "t" : "N" + nested;
        return s;
      }
      // A nested frame shows a space, a corner two columns in on each side, and a space. The width
      // test leaves room for that.
      if (rt - l > 6 && At(s, l + 1) == u' ' && At(s, l + 2) == kDownRight &&
          At(s, rt - 2) == kDownLeft && At(s, rt - 1) == u' ') {
        int e = s + 1;
        while (At(e, l + 2) != kUpRight) ++e;
        // The rows of the nested frame are skipped, so its inner rules do not end the statement.
        nested += "[" + Sequence(s, e, l + 2, rt - 2) + "]";
        s = e;
        continue;
      }
      // A bar at the left edge, followed by a corner that starts a rule running to rt, marks a
      // loop body behind the bar.
      if (At(s, l) == kV || At(s, l) == kVLeft) {
        for (int c = l + 1; c < rt; ++c) {
          if (At(s, c) == kDownRight && Rule(s, c, rt)) {
            return Loop(s, c, l, rt, out);
          }
          if (At(s, c) != u' ' && Horizontal(At(s, c))) break;
        }
      }
    }
    throw std::runtime_error("an element without a rule below it");
  }

  int If(int a, int l, int rt, std::string* out) {
    int h = a + 1;
    while (!Rule(h, l, rt)) ++h;
    // The column of the kDownH in the rule under the condition divides the then and else columns.
    int split = l + 1;
    while (split < rt && At(h, split) != kDownH) ++split;
    if (split >= rt) throw std::runtime_error("an if without columns");
    int e = h + 1;
    while (At(e, split) != kUpH) ++e;
    *out =
        "I(" + Sequence(h, e, l, split) + "|" + Sequence(h, e, split, rt) + ")";
    return e;
  }

  int Multi(int s, int k, int /*l*/, int rt, std::string* out) {
    *out = "M(";
    int g = s;
    for (bool first = true;; first = false) {
      int next = g + 1;
      while (At(next, k) != kCross && At(next, k) != kUpH) ++next;
      // The note is read from the last text row above the group's lower divider.
      bool falls = Text(next - 1, k, rt) == "(falls through)";
      if (!first) *out += ",";
      *out += falls ? "Gf(" : "G(";
      *out += Sequence(g, next, k, rt) + ")";
      g = next;
      if (At(g, k) == kUpH) break;
    }
    *out += ")";
    return g;
  }

  int Loop(int s, int c, int l, int rt, std::string* out) {
    int e = s + 1;
    while (At(e, c) != kUpH && At(e, c) != kUpRight) ++e;
    std::string body = Sequence(s, e, c, rt);
    if (At(e, c) == kUpH) {
      *out = "L(" + body + ")";
      return e;
    }
    int t = e + 1;
    while (!Rule(t, l, rt)) ++t;
    *out = "D(" + body + ")";
    return t;
  }

  std::u16string_view d_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace

std::string ReadStructure(std::u16string_view diagram) {
  try {
    std::string s = Reader(diagram).Run();
    // The note is part of the last text's rows: a text that is only the
    // note is no element of its own.
    return s;
  } catch (const std::exception& e) {
    // The reason from the exception follows the "? ".
    return std::string("? ") + e.what();
  }
}

}  // namespace qvb
