/*
 * Serializes a Figure as SVG text. WriteSvg writes the root with size and viewBox and a white
 * background. It then writes areas first, so that lines and text paint over them, all lines as one
 * path, and texts. When lines_of is set, the texts are grouped per block, as links or plain groups
 * depending on the links option. All coordinates go through AppendNumber to keep the file short.
 */
#include "picture/svg_picture.h"

#include <cstdio>

#include "platform/utf8.h"
#include "protocol/xml_escape.h"

namespace qvb {
namespace {

void AppendNumber(double v, std::string& out) {
  char buf[32];
  // Two decimals are a hundredth of a pixel: exact enough, and short.
  int n = std::snprintf(buf, sizeof buf, "%.2f", v);
  while (n > 0 && buf[n - 1] == '0') --n;
  // The bare point is dropped next. A value rounding to "-0.00" reduces to "-0" and is then
  // written as "0".
  if (n > 0 && buf[n - 1] == '.') --n;
  if (n == 2 && buf[0] == '-' && buf[1] == '0') {
    buf[0] = '0';
    n = 1;
  }
  out.append(buf, static_cast<size_t>(n));
}

void AppendText(std::string_view utf8, std::string& out, bool attribute) {
  AppendXmlEscaped(Utf8ToUtf16(utf8), out, attribute);
}

void Attribute(const char* name, double v, std::string& out) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendNumber(v, out);
  out += '"';
}

void WriteText(const FigureText& t, std::string& out) {
  out += "<text";
  Attribute("x", t.x, out);
  Attribute("y", t.baseline, out);
  if (t.anchor == TextAnchor::kEnd) out += " text-anchor=\"end\"";
  if (t.style == TextStyle::kMark || t.style == TextStyle::kHeading) {
    out += " font-weight=\"bold\"";
  }
  if (t.style == TextStyle::kNote) {
    out += " class=\"note\" font-style=\"italic\" fill=\"#555555\"";
  }
  if (t.style == TextStyle::kMuted) out += " class=\"off\" fill=\"#9a9a9a\"";
  // Blanks inside a statement are part of it; without this a viewer
  // would fold runs of them.
  out += " xml:space=\"preserve\">";
  AppendText(t.text, out, false);
  out += "</text>\n";
}

void WriteAreas(const Figure& f, std::string& out) {
  for (const FigureArea& a : f.areas) {
    // A cut is a horizontal dashed line at the area's y across its width; its height is unused.
    // The class "cut" lets the page's screen style hide it while print shows it.
    if (a.style == AreaStyle::kCut) {
      out +=
          "<path class=\"cut\" fill=\"none\" stroke=\"#888888\" "
          "stroke-width=\"1\" stroke-dasharray=\"6,4\" d=\"M";
      AppendNumber(a.x, out);
      out += ' ';
      AppendNumber(a.y, out);
      out += 'H';
      AppendNumber(a.x + a.width, out);
      out += "\"/>\n";
      continue;
    }
    out += "<rect";
    Attribute("x", a.x, out);
    Attribute("y", a.y, out);
    Attribute("width", a.width, out);
    Attribute("height", a.height, out);
    // Directive areas get the darker fill, code that is not compiled gets the lighter one, and any
    // other style is a dashed outline.
    if (a.style == AreaStyle::kDirective) {
      out += " class=\"dir\" fill=\"#e6e6e6\" stroke=\"none\"/>\n";
    } else if (a.style == AreaStyle::kNotCompiled) {
      out += " class=\"off\" fill=\"#f3f3f3\" stroke=\"none\"/>\n";
    } else {
      out +=
          " class=\"raw\" fill=\"none\" stroke=\"#888888\" "
          "stroke-width=\"1\" stroke-dasharray=\"4,3\"/>\n";
    }
  }
}

void WriteLines(const Figure& f, std::string& out) {
  // One path for the whole frame keeps the file small.
  out +=
      "<path fill=\"none\" stroke=\"currentColor\" stroke-width=\"1\" "
      "stroke-linecap=\"square\" d=\"";
  for (const FigureLine& l : f.lines) {
    // Each line is its own move-to/line-to subpath. With no lines, the path has an empty d.
    out += 'M';
    AppendNumber(l.x0, out);
    out += ' ';
    AppendNumber(l.y0, out);
    out += 'L';
    AppendNumber(l.x1, out);
    out += ' ';
    AppendNumber(l.y1, out);
  }
  out += "\"/>\n";
}

// Texts grouped by block, each group naming the block's source lines (a
// link to the first, in a page).
void WriteBlocks(const Figure& f, const SvgOptions& options, std::string& out) {
  // Texts with a block index are bucketed for their block; this relies on every such index being
  // below f.blocks.size(). All other texts are written at once, before any block group.
  std::vector<std::vector<const FigureText*>> by_block(f.blocks.size());
  for (const FigureText& t : f.texts) {
    if (t.block >= 0) {
      by_block[t.block].push_back(&t);
    } else {
      WriteText(t, out);
    }
  }
  for (size_t i = 0; i < f.blocks.size(); ++i) {
    const FigureBlock& b = f.blocks[i];
    // A loop's bar and the like came from no text: nothing to point at.
    if (b.source.empty() && by_block[i].empty()) continue;
    // The data-line attribute is what the page script reads to find the matching listing row.
    const BlockLines lines = options.lines_of(b);
    const std::string line = std::to_string(lines.first);
    const std::string named = " class=\"blk\" data-line=\"" + line +
                              "\" data-end-line=\"" +
                              std::to_string(lines.last) + "\"";
    if (options.links) {
      // An id of -1 means "use the block's position". Any other negative id leaves the element
      // without an id, so no listing number can link to it.
      const int id = b.id == -1 ? static_cast<int>(i) : b.id;
      out += "<a";
      if (id >= 0) {
        out += " id=\"" + options.id_prefix + "b" + std::to_string(id) + "\"";
      }
      out += " xlink:href=\"#" + options.id_prefix + "L" + line + "\"" + named +
             " tabindex=\"0\">";
    } else {
      out += "<g" + named + ">";
    }
    // The transparent rectangle gives the whole block an area for hovering and focus, and the page
    // style fills it when the block is highlighted.
    out += "<rect class=\"hit\" fill=\"transparent\"";
    Attribute("x", b.x, out);
    Attribute("y", b.y, out);
    Attribute("width", b.width, out);
    Attribute("height", b.height, out);
    out += "/>\n";
    for (const FigureText* t : by_block[i]) WriteText(*t, out);
    out += options.links ? "</a>\n" : "</g>\n";
  }
}

}  // namespace

std::string WriteSvg(const Figure& f, const SvgOptions& options) {
  std::string out;
  // The reserved size is an estimate from the counts of texts and lines, to avoid repeated growth.
  out.reserve(256 + f.texts.size() * 96 + f.lines.size() * 28);
  if (!options.links) out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out +=
      "<svg xmlns=\"http://www.w3.org/2000/svg\" "
      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\"";
  Attribute("width", f.width, out);
  Attribute("height", f.height, out);
  out += " viewBox=\"0 0 ";
  AppendNumber(f.width, out);
  out += ' ';
  AppendNumber(f.height, out);
  out += "\" font-family=\"'";
  out += kFontFamily;
  out += "', monospace\" font-size=\"";
  AppendNumber(kFontSize, out);
  out += "\" color=\"#000000\" fill=\"currentColor\">\n";
  if (!options.title.empty()) {
    out += "<title>";
    AppendText(options.title, out, false);
    out += "</title>\n";
  }
  // The page in numbers, not "100%": SVG Tiny renderers (Qt's among them)
  // read a percentage as that many units.
  out += "<rect class=\"bg\"";
  Attribute("width", f.width, out);
  Attribute("height", f.height, out);
  out += " fill=\"#ffffff\"/>\n";
  WriteAreas(f, out);
  WriteLines(f, out);
  if (options.lines_of) {
    WriteBlocks(f, options, out);
  } else {
    // Without lines_of, texts are written flat in figure order, with no block groups or links.
    for (const FigureText& t : f.texts) WriteText(t, out);
  }
  out += "</svg>\n";
  return out;
}

}  // namespace qvb
