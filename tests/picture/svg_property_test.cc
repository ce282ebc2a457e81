// Over generated bodies, in both styles: every SVG is valid SVG 1.1
// (xmllint against the W3C's DTD, as Debian ships it) and holds every word
// of its body in order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "engine/diagram_engine.h"
#include "picture/din_figure.h"
#include "picture/figure.h"
#include "picture/svg_picture.h"
#include "testing/temp_dir.h"

namespace qvb {
namespace {

constexpr char kSvgDtd[] =
    "/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-SVG11-20110816/svg11.dtd";

// Random bodies of if/else, loops, switches with fall-through, jumps,
// directives, labels and lambdas; identifiers short enough never to be
// cut.
class Bodies {
 public:
  explicit Bodies(uint32_t seed) : rng_(seed) {}

  std::string Next() {
    std::string body;
    Block(body, 0, 1 + Pick(5));
    return body + "}";
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string Name() {
    static const char* kNames[] = {"a", "count", "x1", "ptr", "len",
                                   "q", "total", "i",  "buf", "n2"};
    return kNames[Pick(10)];
  }
  std::string Expr() {
    switch (Pick(4)) {
      case 0:
        return Name() + " < " + Name();
      case 1:
        return Name() + "(" + Name() + ")";
      case 2:
        return "!" + Name();
      default:
        return Name() + " == " + std::to_string(Pick(100));
    }
  }
  void Block(std::string& out, int depth, int statements) {
    for (int i = 0; i < statements; ++i) Statement(out, depth);
  }
  void Statement(std::string& out, int depth) {
    const int kind = depth >= 4 ? Pick(4) : Pick(12);
    switch (kind) {
      case 0:
      case 1:
        out += Name() + " = " + Expr() + "; ";
        break;
      case 2:
        out += "return " + Name() + "; ";
        break;
      case 3:
        out += "\n#ifdef " + Name() + "_ON\n" + Name() + "++; \n#endif\n";
        break;
      case 4:
        out += "if (" + Expr() + ") { ";
        Block(out, depth + 1, 1 + Pick(3));
        out += "} ";
        if (Pick(2)) {
          out += "else { ";
          Block(out, depth + 1, 1 + Pick(2));
          out += "} ";
        }
        break;
      case 5:
        out += "while (" + Expr() + ") { ";
        Block(out, depth + 1, 1 + Pick(3));
        out += "} ";
        break;
      case 6:
        out += "for (" + Name() + " = 0; " + Expr() + "; " + Name() + "++) { ";
        Block(out, depth + 1, 1 + Pick(2));
        out += "} ";
        break;
      case 7:
        out += "do { ";
        Block(out, depth + 1, 1 + Pick(2));
        out += "} while (" + Expr() + "); ";
        break;
      case 8: {
        out += "switch (" + Name() + ") { ";
        const int cases = 1 + Pick(4);
        for (int c = 0; c < cases; ++c) {
          out += "case " + std::to_string(c) + ": ";
          Block(out, depth + 1, 1 + Pick(2));
          if (Pick(3)) out += "break; ";
        }
        if (Pick(2)) out += "default: " + Name() + " = 0; ";
        out += "} ";
        break;
      }
      case 9:
        out += Name() + "_done: " + Name() + "--; ";
        break;
      case 10:
        // A lambda's body: a diagram framed in its statement's cell.
        out += "auto " + Name() + "_fn = [&](int " + Name() + ") { ";
        Block(out, depth + 1, 1 + Pick(2));
        out += "}; ";
        break;
      default:
        out += Pick(2) ? "continue; " : "goto " + Name() + "_done; ";
        break;
    }
  }

  std::mt19937 rng_;
};

// The words (identifiers and numbers) of `text`, but those an element
// draws by its shape rather than as text.
std::vector<std::string> Words(const std::string& text) {
  static const std::regex kWord("[A-Za-z_0-9]+");
  std::vector<std::string> words;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kWord);
       it != std::sregex_iterator(); ++it) {
    const std::string w = it->str();
    if (w != "if" && w != "else" && w != "do" && w != "break") {
      words.push_back(w);
    }
  }
  return words;
}

// The character data of every <text> element, in document order.
std::string SvgText(const std::string& svg) {
  static const std::regex kText("<text[^>]*>([^<]*)</text>");
  std::string all;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kText);
       it != std::sregex_iterator(); ++it) {
    all += (*it)[1].str() + " ";
  }
  return all;
}

// In both styles: box for box as the text (rows), and in the standard's
// form (din), which moves cases side by side and nests else-if chains.
TEST(SvgPropertyTest, GeneratedBodiesKeepEveryWordInOrderAndAreValid) {
  TempDir dir;
  Bodies bodies(20261214);
  std::string files;
  for (int i = 0; i < 400; ++i) {
    const std::string body = bodies.Next();
    const int width = i % 4 == 0 ? 60 : 100;
    const DiagramLayout layout =
        LayOutDiagram(std::u16string(body.begin(), body.end()), width);
    const std::vector<std::string> want = Words(body);
    for (const char* style : {"rows", "din"}) {
      const std::string svg =
          WriteSvg(std::string(style) == "din"
                       ? MakeDinFigure(layout.tree, body, width, {})
                       : MakeFigure(layout, body, {}));
      const std::vector<std::string> got = Words(SvgText(svg));
      // Every word of the body, in order (the drawing may add its own).
      size_t k = 0;
      for (size_t g = 0; g < got.size() && k < want.size(); ++g) {
        if (got[g] == want[k]) ++k;
      }
      ASSERT_EQ(k, want.size()) << style << ": missing or out of order: '"
                                << want[k] << "' of body " << i << ":\n"
                                << body;
      const std::string name = std::string(style) + std::to_string(i) + ".svg";
      dir.Write(name, svg);
      files += " " + dir.path() + name;
    }
  }
  const std::string command =
      std::string("xmllint --noout --nonet --dtdvalid ") + kSvgDtd + files;
  EXPECT_EQ(std::system(command.c_str()), 0) << command.substr(0, 200);
}

}  // namespace
}  // namespace qvb
