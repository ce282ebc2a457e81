#include "picture/tex_document.h"

#include <algorithm>
#include <cstdio>

#include "engine/layout.h"
#include "platform/utf8.h"

namespace qvb {
namespace {

// struktex measures in whole millimetres. A column of \small typewriter
// text is about 1.7 mm; the text block of an A4 page with 15 mm margins is
// 180 mm wide.
constexpr double kColumnMm = 1.7;
constexpr int kMaxWidthMm = 180;
// A row of the text diagram, text or line, comes out at about this height.
constexpr double kRowMm = 3.4;

class StructureWriter {
 public:
  StructureWriter(std::string_view body, IfLabels labels, std::string& out)
      : body_(body), labels_(labels), out_(out) {}

  void Sequence(const Node* n) {
    if (n->children.empty()) {
      out_ += "\\assign{}\n";
      return;
    }
    for (const Node* c : n->children) Element(c);
  }

 private:
  std::string Text(Span s) const {
    const uint32_t end =
        std::min<uint32_t>(s.end, static_cast<uint32_t>(body_.size()));
    if (s.begin >= end) return {};
    return "\\texttt{" + TexEscape(body_.substr(s.begin, end - s.begin)) + "}";
  }

  void Element(const Node* n) {
    switch (n->kind) {
      case NodeKind::kText:
        Simple(n);
        break;
      case NodeKind::kSequence:
        Sequence(n);
        break;
      case NodeKind::kIf: {
        // The split as a ratio of small whole numbers, as struktex takes it.
        const int width = std::max(1, n->width);
        const int left = std::clamp((6 * n->split + width / 2) / width, 1, 5);
        const auto [yes, no] = IfMarks(labels_);
        out_ += "\\ifthenelse{" + std::to_string(left) + "}{" +
                std::to_string(6 - left) + "}{" + Text(n->text) + "}{" +
                std::string(yes) + "}{" + std::string(no) + "}\n";
        Sequence(n->children[0]);
        out_ += "\\change\n";
        Sequence(n->children[1]);
        out_ += "\\ifend\n";
        break;
      }
      case NodeKind::kHeaded:
        out_ += "\\while{" + Text(n->text) + "}\n";
        Sequence(n->children[0]);
        out_ += "\\whileend\n";
        break;
      case NodeKind::kDoWhile:
        out_ += "\\until{" + Text(n->tail) + "}\n";
        Sequence(n->children[0]);
        out_ += "\\untilend\n";
        break;
      case NodeKind::kMulti:
        Multi(n);
        break;
      case NodeKind::kNested:
        // struktex has no diagram inside a cell: each body stands behind
        // the bar of a block headed by the text before it, as a macro's
        // block does, and the text after it follows.
        for (size_t i = 0; i < n->children.size(); ++i) {
          out_ += "\\while{" + Text(i == 0 ? n->text : n->after[i - 1]) + "}\n";
          Sequence(n->children[i]);
          out_ += "\\whileend\n";
        }
        out_ += "\\assign{" + Text(n->after.back()) + "}\n";
        break;
    }
  }

  void Simple(const Node* n) {
    if (n->is_directive) {
      out_ += "\\assign{\\colorbox[gray]{0.9}{" + Text(n->text) + "}}\n";
    } else if (n->is_raw) {
      out_ += "\\assign{\\textsl{" + Text(n->text) + "}}\n";
    } else if (n->is_jump) {
      out_ += "\\exit{" + Text(n->text) + "}\n";
    } else {
      out_ += "\\assign{" + Text(n->text) + "}\n";
    }
  }

  void Multi(const Node* n) {
    const size_t count = std::max<size_t>(n->groups.size(), 1);
    for (size_t i = 0; i < n->groups.size(); ++i) {
      const Group& g = n->groups[i];
      std::string labels;
      for (Span l : g.labels) {
        if (!labels.empty()) labels += ' ';
        labels += Text(l);
      }
      if (i == 0) {
        // A header of fixed height: struktex's own grows with the width.
        out_ += "\\case[8]{" + std::to_string(count) + "}{" +
                std::to_string(count) + "}{" + Text(n->text) + "}{" + labels +
                "}\n";
      } else {
        out_ += "\\switch{" + labels + "}\n";
      }
      Sequence(g.body);
      if (g.falls_through) out_ += "\\assign{\\textit{(falls through)}}\n";
    }
    if (n->groups.empty()) {
      out_ += "\\case{1}{1}{" + Text(n->text) + "}{}\n\\assign{}\n";
    }
    out_ += "\\caseend\n";
  }

  std::string_view body_;
  IfLabels labels_;
  std::string& out_;
};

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
  out_ =
      "\\documentclass[a4paper]{article}\n"
      "\\usepackage[T1]{fontenc}\n"
      "\\usepackage[utf8]{inputenc}\n"
      "\\usepackage{lmodern}\n"
      "\\usepackage[margin=15mm]{geometry}\n"
      "\\usepackage[gray]{xcolor}\n"
      "\\usepackage[pict2e]{struktex}\n"
      "\\setlength{\\parindent}{0pt}\n"
      "\\begin{document}\n"
      "\\small\n"
      "\\section*{\\texttt{" +
      TexEscape(title) + "}}\n";
}

void TexDocument::AddFunction(std::string_view declaration,
                              const DiagramLayout& layout,
                              std::string_view body) {
  out_ += "\\subsection*{\\texttt{" + TexEscape(declaration) + "}}\n";
  const Node* root = layout.tree.root();
  if (!root) {
    out_ += "(body too large to draw)\n\n";
    return;
  }
  const int width = std::clamp(static_cast<int>(layout.width * kColumnMm + 0.5),
                               40, kMaxWidthMm);
  const int height = std::max(10, static_cast<int>(layout.height * kRowMm));
  out_ += "\\begin{struktogramm}(" + std::to_string(width) + "," +
          std::to_string(height) + ")\n";
  StructureWriter(body, labels_, out_).Sequence(root);
  out_ += "\\end{struktogramm}\n\n";
}

std::string TexDocument::Finish() {
  out_ += "\\end{document}\n";
  return std::move(out_);
}

}  // namespace qvb
