#include "pipeline/picture_conversion.h"

#include <algorithm>
#include <functional>
#include <map>

#include "engine/diagram_engine.h"
#include "picture/cairo_picture.h"
#include "picture/html_page.h"
#include "picture/svg_picture.h"
#include "picture/tex_document.h"
#include "pipeline/source_walk.h"
#include "protocol/byte_units.h"

namespace qvb {
namespace {

constexpr size_t kMaxNameBytes = 200;

}  // namespace

// A declaration may span lines and hold runs of blanks, which a title
// cannot show.
std::string DeclarationHeading(std::string_view declaration) {
  std::string line;
  line.reserve(declaration.size());
  for (char c : declaration) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' ||
                       c == '\v' || c == '\f';
    if (!blank) {
      line += c;
    } else if (!line.empty() && line.back() != ' ') {
      line += ' ';
    }
  }
  if (!line.empty() && line.back() == ' ') line.pop_back();
  return PrintableUtf8(line);
}

ChosenFunction DescribeFunction(const FoundFunction& f) {
  ChosenFunction chosen;
  chosen.declaration = DeclarationHeading(f.declaration);
  chosen.name = f.name.empty() ? chosen.declaration : PrintableUtf8(f.name);
  chosen.line = f.header_line;
  chosen.closed = f.closed;
  chosen.file_stem = SafeFunctionFileName(f.name);
  return chosen;
}

bool IsChosenLine(const FoundFunction& function, int only_line) {
  return only_line == 0 || function.header_line == only_line;
}

std::string SafeFunctionFileName(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size() && out.size() < kMaxNameBytes; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      out += '.';
      ++i;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '~' ||
               c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '_';
    }
  }
  if (out.empty()) return "function";
  if (out[0] == '.') out[0] = '_';
  return out;
}

namespace {

// The line of the last byte of [begin, end) of `source`.
int LastLine(std::string_view source, int first_line, size_t begin,
             size_t end) {
  int line = first_line;
  for (size_t i = begin; i < end && i < source.size(); ++i) {
    if (source[i] == '\n' || (source[i] == '\r' && (i + 1 >= source.size() ||
                                                    source[i + 1] != '\n'))) {
      if (i + 1 < end) ++line;
    }
  }
  return line;
}

struct Drawn {
  FoundFunction function;
  DiagramLayout layout;
  Figure figure;
};

class Collector : public FunctionVisitor {
 public:
  explicit Collector(const PictureOptions& options) : options_(options) {}

  void OnFunction(const FoundFunction& f) override {
    if (!IsChosenLine(f, options_.only_line)) return;
    Drawn d;
    d.function = f;
    if (f.closed) {
      d.layout = LayOutDiagram(Widen(f.body_text), options_.width,
                               DrawTimeLimitBefore(options_.deadline));
      d.figure = MakeFigure(d.layout, f.body_text, {options_.labels});
    }
    drawn.push_back(std::move(d));
  }

  std::vector<Drawn> drawn;

 private:
  const PictureOptions& options_;
};

// The SVG or PNG file of one function's figure.
std::string OneFunctionPicture(const Figure& figure, const FoundFunction& f,
                               const PictureOptions& options) {
  const std::string title = DeclarationHeading(f.declaration);
  SvgOptions svg;
  svg.title = title;
  return options.format == PictureFormat::kSvg
             ? WriteSvg(figure, svg)
             : WritePng(figure, options.scale);
}

// Draws each chosen function as soon as the walk finds it and hands it on:
// nothing of one function is kept once the next is drawn.
class EachPicture : public FunctionVisitor {
 public:
  EachPicture(const PictureOptions& options, const PictureVisitor& each)
      : options_(options), each_(each) {}

  void OnFunction(const FoundFunction& f) override {
    if (!IsChosenLine(f, options_.only_line)) return;
    std::string bytes;
    if (f.closed) {
      // The layout goes once the figure is made, and its statement tree
      // before that: a picture is painted from lines, blocks and text
      // alone, and for a large body each of them is tens of megabytes.
      const Figure figure = [&] {
        DiagramLayout layout =
            LayOutDiagram(Widen(f.body_text), options_.width,
                          DrawTimeLimitBefore(options_.deadline));
        layout.tree = StatementTree();
        return MakeFigure(layout, f.body_text, {options_.labels});
      }();
      bytes = OneFunctionPicture(figure, f, options_);
    }
    each_(DescribeFunction(f), std::move(bytes));
  }

 private:
  const PictureOptions& options_;
  const PictureVisitor& each_;
};

class ChosenLister : public FunctionVisitor {
 public:
  explicit ChosenLister(int only_line) : only_line_(only_line) {}
  void OnFunction(const FoundFunction& f) override {
    if (IsChosenLine(f, only_line_)) chosen.push_back(DescribeFunction(f));
  }
  std::vector<ChosenFunction> chosen;

 private:
  int only_line_;
};

// The source line of block `b`'s first byte.
int LineOf(const FoundFunction& f, const FigureBlock& b) {
  if (f.body_lines.empty()) return f.header_line;
  return f
      .body_lines[std::min<size_t>(b.source.begin, f.body_lines.size() - 1)];
}

std::vector<PictureFile> PerFunction(const std::vector<Drawn>& drawn,
                                     const PictureOptions& options) {
  std::map<std::string, int> uses;
  for (const Drawn& d : drawn) {
    if (d.function.closed) ++uses[SafeFunctionFileName(d.function.name)];
  }
  std::vector<PictureFile> files;
  for (const Drawn& d : drawn) {
    if (!d.function.closed) continue;
    std::string name = SafeFunctionFileName(d.function.name);
    if (uses[name] > 1) name += "." + std::to_string(d.function.header_line);
    name += PictureSuffix(options.format);
    files.push_back(
        {std::move(name), OneFunctionPicture(d.figure, d.function, options)});
  }
  return files;
}

std::string Pdf(const std::vector<Drawn>& drawn) {
  PdfDocument pdf;
  for (const Drawn& d : drawn) {
    const std::string title = DeclarationHeading(d.function.declaration);
    if (d.function.closed) {
      pdf.AddPage(d.figure, title);
    } else {
      pdf.AddPage(Figure(), title +
                                "\nFunction Syntax Error: the body never "
                                "closes.");
    }
  }
  return pdf.Finish();
}

std::string Html(std::string_view source, std::string_view title,
                 const std::vector<Drawn>& drawn) {
  std::vector<HtmlFunction> functions;
  for (size_t k = 0; k < drawn.size(); ++k) {
    const FoundFunction& f = drawn[k].function;
    HtmlFunction h;
    h.name = std::string(f.name);
    h.declaration = DeclarationHeading(f.declaration);
    h.first_line = f.header_line;
    h.last_line =
        LastLine(source, f.header_line, f.declaration_begin, f.body_end);
    if (f.closed) {
      SvgOptions svg;
      svg.title = h.declaration;
      svg.id_prefix = HtmlIdPrefix(k);
      svg.line_of = [&f](const FigureBlock& b) { return LineOf(f, b); };
      h.svg = WriteSvg(drawn[k].figure, svg);
      const std::vector<FigureBlock>& blocks = drawn[k].figure.blocks;
      for (size_t i = 0; i < blocks.size(); ++i) {
        h.line_blocks.push_back({LineOf(f, blocks[i]), static_cast<int>(i)});
      }
      std::stable_sort(
          h.line_blocks.begin(), h.line_blocks.end(),
          [](const auto& a, const auto& b) { return a.first < b.first; });
      h.line_blocks.erase(
          std::unique(
              h.line_blocks.begin(), h.line_blocks.end(),
              [](const auto& a, const auto& b) { return a.first == b.first; }),
          h.line_blocks.end());
    }
    functions.push_back(std::move(h));
  }
  return WriteHtmlPage(title, source, functions);
}

std::string Tex(std::string_view title, const std::vector<Drawn>& drawn,
                IfLabels labels) {
  TexDocument tex(title, labels);
  for (const Drawn& d : drawn) {
    if (d.function.closed) {
      tex.AddFunction(DeclarationHeading(d.function.declaration), d.layout,
                      d.function.body_text);
    } else {
      tex.AddFunction(DeclarationHeading(d.function.declaration),
                      DiagramLayout(), {});
    }
  }
  return tex.Finish();
}

}  // namespace

std::optional<PictureFormat> ParsePictureFormat(std::string_view name) {
  if (name == "svg") return PictureFormat::kSvg;
  if (name == "png") return PictureFormat::kPng;
  if (name == "pdf") return PictureFormat::kPdf;
  if (name == "html") return PictureFormat::kHtml;
  if (name == "tex") return PictureFormat::kTex;
  return std::nullopt;
}

std::string_view PictureSuffix(PictureFormat format) {
  switch (format) {
    case PictureFormat::kSvg:
      return ".svg";
    case PictureFormat::kPng:
      return ".png";
    case PictureFormat::kPdf:
      return ".pdf";
    case PictureFormat::kHtml:
      return ".html";
    case PictureFormat::kTex:
      return ".tex";
  }
  return "";
}

bool IsPerFunction(PictureFormat format) {
  return format == PictureFormat::kSvg || format == PictureFormat::kPng;
}

void DrawEachPicture(std::string_view source, const PictureOptions& options,
                     const PictureVisitor& each) {
  EachPicture visitor(options, each);
  WalkSource(source, options.only_functions, visitor);
}

std::vector<ChosenFunction> ListChosenFunctions(
    std::string_view source, const std::vector<std::string>& only_functions,
    int only_line) {
  ChosenLister lister(only_line);
  WalkSource(source, only_functions, lister);
  return std::move(lister.chosen);
}

PictureResult DrawPictures(std::string_view source, std::string_view title,
                           const PictureOptions& options) {
  Collector collector(options);
  WalkSource(source, options.only_functions, collector);
  PictureResult result;
  for (const Drawn& d : collector.drawn) {
    const FoundFunction& f = d.function;
    result.chosen.push_back(DescribeFunction(f));
    result.functions.push_back(result.chosen.back().name);
    if (!f.closed) result.unclosed_lines.push_back(f.header_line);
  }
  switch (options.format) {
    case PictureFormat::kSvg:
    case PictureFormat::kPng:
      result.files = PerFunction(collector.drawn, options);
      break;
    case PictureFormat::kPdf:
      result.files.push_back({"", Pdf(collector.drawn)});
      break;
    case PictureFormat::kHtml:
      result.files.push_back({"", Html(source, title, collector.drawn)});
      break;
    case PictureFormat::kTex:
      result.files.push_back({"", Tex(title, collector.drawn, options.labels)});
      break;
  }
  return result;
}

}  // namespace qvb
