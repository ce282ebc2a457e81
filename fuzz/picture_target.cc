/*
 * Checks that every picture writer's output for a source file stays inert and faithful to that
 * source. CheckPictures first cuts the input at its first 0x1A byte. It then lists the closed
 * functions' body texts with BodyLister and draws each function as SVG, pairing the kth closed
 * picture with the kth body for CheckSvg. Next it draws the whole file as an HTML page, a LaTeX
 * document and a PDF, and checks each in turn. Walk, CheckAttributes and the element sets are
 * shared by the SVG and HTML checks. The first fault found is returned as text; an empty string
 * means every check passed.
 */
#include "fuzz/picture_target.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <exception>
#include <memory>
#include <set>
#include <vector>

#include "pipeline/picture_conversion.h"
#include "pipeline/source_walk.h"

namespace qvb {
namespace {

// Words the shapes stand for, which a picture need not spell.
const std::set<std::string, std::less<>> kShapeWords = {"if", "else", "break",
                                                        "do"};

// Elements and attributes a picture is made of; nothing that runs or loads.
const std::set<std::string, std::less<>> kSvgElements = {
    "svg",   "title", "desc",  "g",    "rect",    "path",     "line",  "text",
    "tspan", "a",     "style", "defs", "polygon", "polyline", "circle"};
// CheckPage allows these together with every SVG element, because a page carries its drawings
// inline; `script` is here, but CheckPage lets a page hold at most one.
const std::set<std::string, std::less<>> kPageElements = {
    "html", "head", "meta", "title", "style",   "script",    "body",   "h1",
    "h2",   "h3",   "p",    "code",  "section", "div",       "figure", "pre",
    "span", "a",    "nav",  "ul",    "li",      "figcaption"};

// The control words a LaTeX document of ours holds: its preamble, the
// struktex commands, and the escapes of text.
const std::set<std::string, std::less<>> kTexWords = {"documentclass",
                                                      "usepackage",
                                                      "begin",
                                                      "end",
                                                      "section",
                                                      "subsection",
                                                      "setlength",
                                                      "parindent",
                                                      "small",
                                                      "footnotesize",
                                                      "scriptsize",
                                                      "tiny",
                                                      "texttt",
                                                      "textit",
                                                      "textsl",
                                                      "textbf",
                                                      "colorbox",
                                                      "fcolorbox",
                                                      "textcolor",
                                                      "assign",
                                                      "ifthenelse",
                                                      "change",
                                                      "ifend",
                                                      "while",
                                                      "whileend",
                                                      "until",
                                                      "untilend",
                                                      "case",
                                                      "switch",
                                                      "caseend",
                                                      "exit",
                                                      "textbackslash",
                                                      "textasciitilde",
                                                      "textasciicircum",
                                                      "textasciigrave",
                                                      "textless",
                                                      "textgreater",
                                                      "textquotedbl",
                                                      "textquotesingle",
                                                      "textunderscore",
                                                      "textbar",
                                                      "newpage",
                                                      "pagebreak",
                                                      "par",
                                                      "noindent",
                                                      "hfill",
                                                      "vspace",
                                                      "hspace",
                                                      "linebreak",
                                                      "newline",
                                                      "allowbreak",
                                                      "raggedright",
                                                      "centering",
                                                      "dots",
                                                      "ldots",
                                                      "sloppy",
                                                      "emph",
                                                      "paragraph",
                                                      "label",
                                                      "ref",
                                                      "pdfbookmark",
                                                      "phantomsection",
                                                      "addcontentsline",
                                                      "tableofcontents",
                                                      "relax",
                                                      "null",
                                                      "strut",
                                                      "hbox",
                                                      "mbox",
                                                      "makebox",
                                                      "parbox",
                                                      "linewidth",
                                                      "textwidth",
                                                      "selectfont",
                                                      "fontsize",
                                                      "ttfamily",
                                                      "rmfamily",
                                                      "sffamily",
                                                      "color",
                                                      "definecolor",
                                                      "pagestyle",
                                                      "thispagestyle",
                                                      "geometry",
                                                      "title",
                                                      "date",
                                                      "maketitle",
                                                      "author",
                                                      "item",
                                                      "caption",
                                                      "textcircled",
                                                      "kern",
                                                      "nobreak",
                                                      "penalty",
                                                      "smallskip",
                                                      "medskip",
                                                      "bigskip",
                                                      "struktogramm",
                                                      "textbullet",
                                                      "textellipsis",
                                                      "textdegree",
                                                      "textendash",
                                                      "textemdash",
                                                      "textquotedblleft",
                                                      "textquotedblright",
                                                      "frenchspacing"};

// A TeX input line longer than this cannot be read by pdflatex (its buffer
// is 200,000 bytes); ours stay far below.
constexpr size_t kMaxTexLine = 100'000;

// Deleter that makes an XmlDoc release its libxml tree with xmlFreeDoc, so each early return in
// CheckSvg and CheckPage still frees the parsed document.
struct XmlDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDoc = std::unique_ptr<xmlDoc, XmlDocFree>;

// Copies libxml's unsigned-char name into a std::string; it is only called on element nodes, whose
// name is set.
std::string Name(const xmlNode* node) {
  return reinterpret_cast<const char*>(node->name);
}

// Whether a link's target stays inside the picture or page.
bool IsInnerLink(std::string_view href) {
  // An empty target and a fragment such as "#f1" pass; any other value, a relative file name
  // included, counts as leaving.
  return href.empty() || href.front() == '#';
}

// Returns a fault for the first attribute of `node` that is an event handler or an outward link,
// or an empty string when all attributes pass.
std::string CheckAttributes(const xmlNode* node) {
  for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
    const std::string name = reinterpret_cast<const char*>(a->name);
    // Handlers are caught by their first two letters in any case: "onclick" and "ONLOAD" fail,
    // while a bare "on" of two letters passes.
    if (name.size() > 2 && (name[0] == 'o' || name[0] == 'O') &&
        (name[1] == 'n' || name[1] == 'N')) {
      return "an element <" + Name(node) + "> has the handler " + name;
    }
    if (name == "href" || name == "src" || name == "xlink:href" ||
        name == "action" || name == "formaction") {
      // An attribute's value sits in its child text nodes; the copy is taken before xmlFree
      // releases it, and a null value reads as empty, which counts as an inner link.
      xmlChar* value = xmlNodeGetContent(a->children);
      const std::string href =
          value ? reinterpret_cast<const char*>(value) : "";
      xmlFree(value);
      if (!IsInnerLink(href)) return "a link leaves the document: " + href;
    }
  }
  return "";
}

// Walks the elements under `node`: each must be in `allowed`; the text
// outside <title> and <style> and <script> is appended to *text.
std::string Walk(const xmlNode* node,
                 const std::set<std::string, std::less<>>& allowed,
                 std::string* text, int* scripts) {
  // Runs over `node` and its following siblings, recursing into each element's children; comments
  // and processing instructions are skipped.
  for (const xmlNode* n = node; n != nullptr; n = n->next) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      if (text) text->append(reinterpret_cast<const char*>(n->content));
      continue;
    }
    if (n->type != XML_ELEMENT_NODE) continue;
    const std::string name = Name(n);
    // The first element outside `allowed` ends the walk at once, before its attributes or children
    // are looked at.
    if (!allowed.count(name)) return "an element <" + name + ">";
    if (std::string fault = CheckAttributes(n); !fault.empty()) return fault;
    // The count lives behind a pointer shared by every level of the recursion, so it totals the
    // scripts of the whole tree.
    if (name == "script") ++*scripts;
    // Once an element hides its text, its children get a null `text`, so nothing anywhere beneath
    // a title, style or script is appended.
    const bool shown = name != "title" && name != "style" && name != "script";
    if (std::string fault =
            Walk(n->children, allowed, shown ? text : nullptr, scripts);
        !fault.empty()) {
      return fault;
    }
  }
  return "";
}

// `body` without the heads of endless loops (`for (;;)`, `while (1)`,
// `while (true)`), which pictures draw as a shape alone.
std::string WithoutEndlessHeads(std::string_view body) {
  // Works on a copy and overwrites each endless head with spaces of the same length, so positions
  // found later in `out` stay valid. For example, "for ( ; ; ) x;" becomes eleven spaces followed
  // by " x;".
  std::string out(body);
  for (const char* word : {"for", "while"}) {
    const std::string_view w(word);
    // The search is plain substring search, so "for" inside a longer word is found too; it is
    // dropped at the '(' test unless blanks and a '(' follow it.
    for (size_t at = out.find(w); at != std::string::npos;
         at = out.find(w, at + 1)) {
      size_t i = at + w.size();
      // Only spaces and LFs are skipped; a tab before '(' or inside the parentheses stops the head
      // from being recognised.
      std::string inside;
      while (i < out.size() && (out[i] == ' ' || out[i] == '\n')) ++i;
      if (i >= out.size() || out[i] != '(') continue;
      // The first ')' ends the head, so "while ((1))" collects "((1" and is kept.
      size_t close = out.find(')', i);
      if (close == std::string::npos) continue;
      for (size_t k = i + 1; k < close; ++k) {
        if (out[k] != ' ' && out[k] != '\n') inside += out[k];
      }
      const bool endless =
          w == "for" ? inside == ";;" : inside == "1" || inside == "true";
      if (endless) {
        for (size_t k = at; k <= close; ++k) out[k] = ' ';
      }
    }
  }
  return out;
}

// The words (runs of ASCII letters, digits and `_`) of `text`.
std::vector<std::string_view> Words(std::string_view text) {
  // For example, "a_b+=x1;" gives "a_b" and "x1". Every byte outside the ASCII set separates
  // words. The views point into `text`, which must outlive the vector.
  std::vector<std::string_view> words;
  size_t i = 0;
  auto word_byte = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || c == '_';
  };
  while (i < text.size()) {
    if (!word_byte(text[i])) {
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < text.size() && word_byte(text[i])) ++i;
    words.push_back(text.substr(start, i - start));
  }
  return words;
}

// Drops space, LF, tab and CR, the blanks a cut word may have been split across.
std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') out += c;
  }
  return out;
}

std::string CheckSvg(const std::string& svg, std::string_view body) {
  // XML_PARSE_NONET keeps the parser from fetching anything over the network, and the other flags
  // silence libxml's diagnostics. The size is narrowed to the int libxml takes.
  const XmlDoc doc(xmlReadMemory(
      svg.data(), static_cast<int>(svg.size()), "picture.svg", nullptr,
      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) return "an SVG is not well-formed XML";
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr || Name(root) != "svg") return "an SVG's root is no svg";
  std::string text;
  int scripts = 0;
  if (std::string fault = Walk(root, kSvgElements, &text, &scripts);
      !fault.empty()) {
    return "SVG: " + fault;
  }
  // A word too long for its cell is cut across lines: the text is read
  // without its blanks, where the cut leaves none.
  const std::string shown = WithoutBlanks(text);
  // The body's words must appear in the shown text as an ordered subsequence: each search starts
  // just past the previous match. For the body "x = y + 1;" and the shown text "x=y+1", x is found
  // at 0, y at 2 and 1 at 4.
  size_t at = 0;
  // `drawn` is kept as a named local because the views from Words point into it for the whole
  // loop.
  const std::string drawn = WithoutEndlessHeads(body);
  for (std::string_view word : Words(drawn)) {
    // These keywords are drawn as shapes, so their absence from the text is no fault.
    if (kShapeWords.count(word)) continue;
    const size_t found = shown.find(word, at);
    if (found == std::string::npos) {
      return "an SVG lacks the word " + std::string(word) +
             " of its body, or shows it out of order";
    }
    at = found + word.size();
  }
  return "";
}

std::string CheckPage(const std::string& page) {
  // The HTML parser is given UTF-8 as the encoding and forbidden network access. Because it is
  // lenient, only input it cannot read at all yields no document.
  const XmlDoc doc(htmlReadMemory(
      page.data(), static_cast<int>(page.size()), "page.html", "UTF-8",
      HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
  if (!doc) return "the HTML page cannot be read";
  // The set is copied so the SVG names can be added without changing kPageElements.
  std::set<std::string, std::less<>> allowed = kPageElements;
  allowed.insert(kSvgElements.begin(), kSvgElements.end());
  int scripts = 0;
  // A null `text` means the page's text is not collected or compared; only its elements,
  // attributes and scripts are checked.
  if (std::string fault =
          Walk(xmlDocGetRootElement(doc.get()), allowed, nullptr, &scripts);
      !fault.empty()) {
    return "HTML: " + fault;
  }
  // A page without a script passes; a second one means the drawn content brought in a script of
  // its own.
  if (scripts > 1) return "the HTML page holds a script not its own";
  return "";
}

// A single pass over the bytes that tracks brace depth and where the current line began. Control
// sequences are consumed whole, so an escaped character never reaches the brace and
// special-character tests.
std::string CheckTex(const std::string& tex) {
  int depth = 0;
  size_t line_start = 0;
  for (size_t i = 0; i < tex.size(); ++i) {
    const char c = tex[i];
    if (c == '\n') {
      // `i - line_start` is the number of bytes in the line, not counting its LF.
      if (i - line_start > kMaxTexLine) return "a TeX line is too long to read";
      line_start = i + 1;
      continue;
    }
    // For "\textbf{x}", the letters give the word "textbf", and `i = j - 1` lets the loop's
    // increment land on '{'.
    if (c == '\\') {
      size_t j = i + 1;
      while (j < tex.size() && ((tex[j] >= 'a' && tex[j] <= 'z') ||
                                (tex[j] >= 'A' && tex[j] <= 'Z'))) {
        ++j;
      }
      // The backslash is followed by no letter. Only the listed characters may follow it, which
      // leaves "\\" and "\," allowed; "\^" fails. A backslash at the very end of the text passes.
      if (j == i + 1) {
        // A control symbol: the escape of one special character, or a
        // line break.
        if (j < tex.size() && std::string_view("{}$&#%_ \\,").find(tex[j]) ==
                                  std::string_view::npos) {
          return std::string("TeX: the control symbol \\") + tex[j];
        }
        // Skipping the escaped character keeps "\{" from raising the depth and "\%" from counting
        // as a comment.
        i = j;
        continue;
      }
      const std::string word = tex.substr(i + 1, j - i - 1);
      if (!kTexWords.count(word)) return "TeX: the control word \\" + word;
      i = j - 1;
      continue;
    }
    if (c == '{') ++depth;
    if (c == '}' && --depth < 0) return "TeX: a } closes nothing";
    // A '%' passes only as the first byte of the text or of a line.
    if (c == '%' && i > 0 && tex[i - 1] != '\n') {
      return "TeX: an unescaped %";
    }
    // The escaped forms of these were consumed at the backslash, so any occurrence reaching this
    // point is bare.
    if (std::string_view("#$&^_~").find(c) != std::string_view::npos) {
      return std::string("TeX: an unescaped ") + c;
    }
  }
  // For example, "{a}{" ends with depth 1 and fails here.
  if (depth != 0) return "TeX: a { is never closed";
  return "";
}

// The body texts of the closed functions of `source`, in order.
class BodyLister : public FunctionVisitor {
 public:
  // Only closed functions are kept, in the order they are visited; the SVG callback skips unclosed
  // ones the same way, so the kth closed picture matches bodies[k].
  void OnFunction(const FoundFunction& f) override {
    if (f.closed) bodies.push_back(f.body_text);
  }
  std::vector<std::string> bodies;
};

}  // namespace

std::string CheckPictures(std::string_view input) {
  // When there is no 0x1A, find returns npos and substr keeps the whole input.
  const std::string_view source = input.substr(0, input.find('\x1A'));
  try {
    BodyLister lister;
    WalkSource(source, {}, lister);
    PictureOptions options;
    options.format = PictureFormat::kSvg;
    size_t k = 0;
    std::string fault;
    // Once a fault is recorded, later pictures are ignored, so the first fault is the one
    // reported.
    DrawEachPicture(source, options,
                    [&](const ChosenFunction& f, std::string bytes) {
                      if (!f.closed || !fault.empty()) return;
                      // Running out of bodies means the drawer produced more closed functions than
                      // the walk found.
                      if (k >= lister.bodies.size()) {
                        fault = "more pictures than bodies";
                        return;
                      }
                      fault = CheckSvg(bytes, lister.bodies[k++]);
                    });
    if (!fault.empty()) return fault;
    options.format = PictureFormat::kHtml;
    // HTML, LaTeX and PDF each draw the whole file into one output, so anything other than exactly
    // one file is a fault.
    PictureResult html = DrawPictures(source, "fuzz.c", options);
    if (html.files.size() != 1) return "no HTML page";
    if (fault = CheckPage(html.files[0].bytes); !fault.empty()) return fault;
    options.format = PictureFormat::kTex;
    PictureResult tex = DrawPictures(source, "fuzz.c", options);
    if (tex.files.size() != 1) return "no LaTeX document";
    if (fault = CheckTex(tex.files[0].bytes); !fault.empty()) return fault;
    options.format = PictureFormat::kPdf;
    PictureResult pdf = DrawPictures(source, "fuzz.c", options);
    // The PDF is only checked for its "%PDF-" header.
    if (pdf.files.size() != 1 || !pdf.files[0].bytes.starts_with("%PDF-")) {
      return "no PDF";
    }
  } catch (const std::exception& e) {
    return std::string("a writer threw: ") + e.what();
  } catch (...) {
    return "a writer threw other than an exception";
  }
  return "";
}

}  // namespace qvb
