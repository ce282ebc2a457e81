#include "picture/tex_document.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "picture/tex_box.h"
#include "picture/tex_geometry.h"
#include "picture/tex_layout.h"
#include "picture/tex_pages.h"
#include "picture/tex_struktex.h"
#include "picture/tex_text.h"
#include "platform/utf8.h"

namespace qvb {
namespace {

// Characters of a line of a function's heading: the text width over the
// advance of 9 pt typewriter type. The title, a file's name, is broken
// only to keep TeX's input lines short: a path stays whole where it can, so
// that it is found as written.
constexpr int kHeadingColumns = 108;
constexpr int kTitleColumns = 1000;
// What a page holds beside a piece of a diagram, in struktex's units: a
// heading line, a note between pieces, and room for the glue between
// paragraphs.
constexpr int kHeadingSkip = 3500;
constexpr int kNoteHeight = 4600;
constexpr int kPageSlack = 6000;

// `text` in lines of at most `columns`, each escaped, on lines of their
// own, broken with \newline.
std::string BrokenLines(std::string_view text, int columns, int* count) {
  const std::string display = TexDisplayText(text);
  const std::vector<TexLine> lines = WrapTexLines(display, columns);
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "\\newline\n";
    out += TexEscape(std::string_view(display).substr(
        lines[i].begin, lines[i].end - lines[i].begin));
  }
  if (count != nullptr) *count = static_cast<int>(lines.size());
  return out;
}

void AppendDiagram(const TexDiagram& d, int heading_height, TexMarks marks,
                   TexBoxes& boxes, std::string& out) {
  const int page = kTexPageHeight - kPageSlack - 1000;
  // A heading higher than half a page is broken between pages, only its
  // last line kept with the diagram.
  const int first = page - std::min(heading_height, page / 2) - kNoteHeight;
  const std::vector<std::vector<TexBox*>> pieces =
      CutTexDiagram(d.items, first, page - 2 * kNoteHeight, marks, boxes);
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (k > 0) {
      out +=
          "\\par\\noindent\\textit{(continued from the previous diagram)}"
          "\\par\\nobreak\n";
    }
    const int64_t height = (TexStackHeight(pieces[k]) + 999) / 1000 + 1;
    out += "\\noindent\\begin{struktogramm}(" + std::to_string(d.width / 1000) +
           "," + std::to_string(height) + ")\n";
    WriteStruktex(pieces[k], marks, out);
    out += "\\end{struktogramm}\\par\n";
    if (k + 1 < pieces.size()) {
      out +=
          "\\nobreak\\noindent\\textit{(continued in the next diagram)}"
          "\\par\n";
    }
  }
}

}  // namespace

std::string TexEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (size_t i = 0; i < text.size();) {
    const Utf8Char c = DecodeUtf8At(text, i);
    const char32_t cp = c.code_point;
    i += c.length;
    switch (cp) {
      case '\\':
        out += "\\textbackslash{}";
        continue;
      case '{':
        out += "\\{";
        continue;
      case '}':
        out += "\\}";
        continue;
      case '$':
        out += "\\$";
        continue;
      case '&':
        out += "\\&";
        continue;
      case '#':
        out += "\\#";
        continue;
      case '%':
        out += "\\%";
        continue;
      case '_':
        out += "\\_";
        continue;
      case '^':
        out += "\\textasciicircum{}";
        continue;
      case '~':
        out += "\\textasciitilde{}";
        continue;
      case '<':
        out += "\\textless{}";
        continue;
      case '>':
        out += "\\textgreater{}";
        continue;
      case '"':
        out += "\\textquotedbl{}";
        continue;
      case '\'':
        out += "\\textquotesingle{}";
        continue;
      case '`':
        out += "\\textasciigrave{}";
        continue;
      case '-':
        out += "-{}";
        continue;  // no -- or --- ligatures
      default:
        break;
    }
    if (!c.well_formed) {
      out += '?';
    } else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
      out += ' ';
    } else if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp <= 0xFF) {
      AppendUtf8(cp, out);
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "[U+%04X]", static_cast<unsigned>(cp));
      out += buf;
    }
  }
  return out;
}

TexDocument::TexDocument(std::string_view title, IfLabels labels)
    : labels_(labels) {
  // 9 pt type on a baseline skip of exactly 4 mm (struktex's fixed indent
  // of a loop's body is one baseline skip, so it is 4 mm too), every blank
  // as wide as a character (without \frenchspacing typewriter type doubles
  // the one after `:` or `.`); the labels of an if stand at its outer
  // sides, where the diagonals leave room.
  out_ =
      "\\documentclass[a4paper]{article}\n"
      "\\usepackage[T1]{fontenc}\n"
      "\\usepackage[utf8]{inputenc}\n"
      "\\usepackage{lmodern}\n"
      "\\usepackage[margin=15mm]{geometry}\n"
      "\\usepackage[gray]{xcolor}\n"
      "\\usepackage[pict2e,fixedindent,outer]{struktex}\n"
      "\\setlength{\\parindent}{0pt}\n"
      "\\begin{document}\n"
      "\\fontsize{9}{11.3811}\\selectfont\\frenchspacing\n"
      "\\section*{\\texttt{" +
      BrokenLines(title, kTitleColumns, nullptr) + "}}\n";
}

void TexDocument::AddFunction(std::string_view declaration,
                              const DiagramLayout& layout,
                              std::string_view body) {
  int lines = 0;
  out_ += "\\par\\medskip\\noindent\\textbf{\\texttt{" +
          BrokenLines(declaration, kHeadingColumns, &lines) +
          "}}\\par\\nobreak\n";
  const Node* root = layout.tree.root();
  if (!root) {
    out_ += "(body too large to draw)\\par\n";
    return;
  }
  const auto [yes, no] = IfMarks(labels_);
  const TexMarks marks{yes, no};
  TexBoxes boxes;
  const std::vector<TexDiagram> diagrams = LayOutTex(root, body, marks, boxes);
  for (const TexDiagram& d : diagrams) {
    int heading = std::max(lines, 1) * kTexLine + kHeadingSkip;
    if (d.block > 0) {
      out_ += "\\par\\medskip\\noindent\\textit{Block " +
              std::to_string(d.block) +
              ", drawn apart from the diagram above:}\\par\\nobreak\n";
      heading = kTexLine + kHeadingSkip;
    }
    AppendDiagram(d, heading, marks, boxes, out_);
  }
}

std::string TexDocument::Take() { return std::exchange(out_, {}); }

std::string TexDocument::Finish() {
  out_ += "\\end{document}\n";
  return std::move(out_);
}

}  // namespace qvb
