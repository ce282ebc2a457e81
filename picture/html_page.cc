/*
 * Builds an HTML page of diagrams and source and streams it through the writer as each step
 * finishes. The constructor splits the source into lines once and writes the head. Each function
 * then takes BeginFunction, any number of AddDiagramPart calls and EndFunction, in that order. The
 * member next_ tracks the first source line not yet shown, so the text between functions and after
 * the last one appears exactly once. Section "fK" and the id prefix "fK-" join the listing's line
 * ids, the SVG block links and the page script, which builds section.id + "-L" + data-line.
 * WriteHtmlIndex reuses the same head for a separate index page.
 */
#include "picture/html_page.h"

#include <algorithm>
#include <cstdio>

#include "picture/figure.h"
#include "platform/utf8.h"
#include "protocol/xml_escape.h"

namespace qvb {
namespace {

// Every string put into the page passes through here. It is made printable, converted to UTF-16
// and escaped as for an attribute, so one helper serves both element text and attribute values
// such as href.
void Escaped(std::string_view text, std::string& out) {
  AppendXmlEscaped(Utf8ToUtf16(PrintableUtf8(text, true)), out, true);
}

// The page's own look and behaviour; nothing is loaded from elsewhere.
constexpr char kHead[] = R"(<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:">
<style>
body { font-family: sans-serif; margin: 1.5em; color: #111; }
h1 { font-size: 1.3em; }
h2 { font-size: 1.05em; font-weight: normal; margin: 1.5em 0 .5em; }
h2 code { font-weight: bold; }
pre { font-family: 'DejaVu Sans Mono', monospace; font-size: 13px; }
pre.outside { color: #555; margin: .5em 0; white-space: pre-wrap; }
.pair { display: flex; flex-wrap: wrap; gap: 1.5em; align-items: flex-start; }
.diagram svg { display: block; max-width: 100%; height: auto; }
figure.diagram { margin: 0; flex: none; max-width: 100%; }
@media screen { .cut { display: none; } }
pre.src { margin: 0; padding: .5em 0; background: #fafafa; border: 1px solid #ddd; overflow-x: auto; flex: 1 1 30em; }
.ln { display: block; padding-right: .5em; }
.ln > a { display: inline-block; width: 4em; text-align: right; margin-right: 1em; color: #888; text-decoration: none; }
.ln > span.no { display: inline-block; width: 4em; text-align: right; margin-right: 1em; color: #bbb; }
.ln.hl, .ln:target { background: #fff3b0; }
a.blk rect.hit { fill: transparent; }
a.blk.hl rect.hit, a.blk:focus rect.hit, a.blk:target rect.hit { fill: #fff3b0; fill-opacity: .6; }
a.blk:focus { outline: 2px solid #1a5fb4; }
a.blk text { fill: #000; }
.unclosed { color: #a00; }
@page { size: A4; margin: 12mm; }
@media print {
  body { margin: 0; }
  h2 { break-after: avoid; }
  .pair { display: block; }
  figure.diagram svg { break-inside: avoid; }
  pre.src { white-space: pre-wrap; border: none; background: none; }
}
</style>
<script>
document.addEventListener('DOMContentLoaded', function () {
  function lineOf(block) {
    var section = block.closest('section.fn');
    return section && document.getElementById(section.id + '-L' + block.getAttribute('data-line'));
  }
  document.querySelectorAll('a.blk').forEach(function (block) {
    function mark(on) {
      var line = lineOf(block);
      block.classList.toggle('hl', on);
      if (line) line.classList.toggle('hl', on);
    }
    ['mouseenter', 'focus'].forEach(function (e) { block.addEventListener(e, function () { mark(true); }); });
    ['mouseleave', 'blur'].forEach(function (e) { block.addEventListener(e, function () { mark(false); }); });
  });
});
</script>
)";

// The lines of `source`: [begin, end) offsets, ends not included. LF, CR
// LF and a lone CR each end a line.
std::vector<std::pair<size_t, size_t>> Lines(std::string_view source) {
  // Worked example: "a\r\nb\rc" yields {0,1}, {3,4} and {5,6}.
  std::vector<std::pair<size_t, size_t>> lines;
  size_t start = 0;
  for (size_t i = 0; i < source.size(); ++i) {
    if (source[i] == '\n' || source[i] == '\r') {
      lines.push_back({start, i});
      // The LF of a CR LF pair is skipped here, so that pair does not also close an empty line.
      if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') {
        ++i;
      }
      start = i + 1;
    }
  }
  // A final line without a terminator is kept. Text that ends in a line break gets no empty last
  // entry, and empty source gives no lines at all.
  if (start < source.size()) lines.push_back({start, source.size()});
  return lines;
}

void Outside(std::string_view source,
             const std::vector<std::pair<size_t, size_t>>& lines, int from,
             int to, std::string& out) {
  // Lines [from, to], from 1.
  from = std::max(from, 1);
  to = std::min<int>(to, static_cast<int>(lines.size()));
  if (from > to) return;
  out += "<pre class=\"outside\">";
  for (int n = from; n <= to; ++n) {
    const auto [b, e] = lines[n - 1];
    Escaped(source.substr(b, e - b), out);
    out += '\n';
  }
  out += "</pre>\n";
}

void Listing(std::string_view source,
             const std::vector<std::pair<size_t, size_t>>& lines,
             const HtmlFunction& f, const std::string& prefix,
             std::string& out) {
  out += "<pre class=\"src\" aria-label=\"source\">";
  const int last = std::min<int>(f.last_line, static_cast<int>(lines.size()));
  // The listing's ids match what the SVG blocks link to. Only the first diagram block of a line
  // gets a link; other lines show a plain number.
  for (int n = std::max(f.first_line, 1); n <= last; ++n) {
    const auto [b, e] = lines[n - 1];
    const std::string num = std::to_string(n);
    out += "<span class=\"ln\" id=\"" + prefix + "L" + num + "\">";
    // This needs line_blocks sorted by line. The key (n, -1) sorts no later than any (n, index),
    // so the search lands on line n's first entry if there is one.
    auto it = std::lower_bound(f.line_blocks.begin(), f.line_blocks.end(),
                               std::make_pair(n, -1));
    if (it != f.line_blocks.end() && it->first == n) {
      out += "<a href=\"#" + prefix + "b" + std::to_string(it->second) +
             "\" aria-label=\"diagram block of line " + num + "\">" + num +
             "</a>";
    } else {
      out += "<span class=\"no\">" + num + "</span>";
    }
    Escaped(source.substr(b, e - b), out);
    out += "</span>";
  }
  out += "</pre>\n";
}

}  // namespace

std::string HtmlIdPrefix(size_t index) {
  return "f" + std::to_string(index) + "-";
}

HtmlPageWriter::HtmlPageWriter(std::string_view title, std::string_view source,
                               Writer write)
    : source_(source), write_(std::move(write)), lines_(Lines(source)) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<title>";
  Escaped(title, out);
  out += "</title>\n";
  out += kHead;
  out += "</head>\n<body>\n<h1><code>";
  Escaped(title, out);
  out += "</code></h1>\n";
  write_(out);
}

void HtmlPageWriter::BeginFunction(const HtmlFunction& f) {
  // The post-increment numbers sections from f0. EndFunction relies on index_ having already moved
  // past this function.
  const size_t k = index_++;
  std::string out;
  // This shows the source between the previous function's end and this declaration.
  Outside(source_, lines_, next_, f.first_line - 1, out);
  out += "<section class=\"fn\" id=\"f" + std::to_string(k) + "\">\n<h2><code>";
  Escaped(f.declaration, out);
  out += "</code></h2>\n<div class=\"pair\">\n";
  // Per-function state is reset here. The label falls back to the declaration when the name is
  // empty.
  parts_ = false;
  label_.clear();
  Escaped(f.name.empty() ? f.declaration : f.name, label_);
  write_(out);
}

void HtmlPageWriter::AddDiagramPart(std::string_view svg) {
  // The figure element is opened lazily, so a function without parts gets none and EndFunction
  // writes its note instead. The SVG is written unescaped.
  if (!parts_) {
    write_("<figure class=\"diagram\" role=\"group\" aria-label=\"diagram of " +
           label_ + "\">\n");
    parts_ = true;
  }
  write_(svg);
}

void HtmlPageWriter::EndFunction(const HtmlFunction& f) {
  std::string out;
  if (parts_) {
    out += "</figure>\n";
  } else {
    out += "<p class=\"unclosed\">";
    Escaped(f.note.empty()
                ? std::string_view("Function Syntax Error: the body never "
                                   "closes.")
                : std::string_view(f.note),
            out);
    out += "</p>\n";
  }
  // The index_ - 1 is the function begun last. Its prefix must equal the one its SVG parts were
  // written with, or the links in both directions miss.
  Listing(source_, lines_, f, HtmlIdPrefix(index_ - 1), out);
  out += "</div>\n</section>\n";
  // Using max means a function that ends before earlier text does not show lines again.
  next_ = std::max(next_, f.last_line + 1);
  write_(out);
}

void HtmlPageWriter::Finish() {
  std::string out;
  // This shows whatever follows the last function; with no functions, it is the whole source.
  Outside(source_, lines_, next_, static_cast<int>(lines_.size()), out);
  out += "</body>\n</html>\n";
  write_(out);
}

std::string UrlPath(std::string_view path) {
  std::string out;
  for (unsigned char c : path) {
    // Only unreserved characters and '/' pass through. Every other byte, including each byte of a
    // UTF-8 sequence, becomes uppercase %XX; a space gives "%20".
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
        (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '-' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      // Four bytes hold '%', two hex digits and the terminator.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string WriteHtmlIndex(const std::vector<HtmlIndexFile>& files) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<title>Diagrams</title>\n";
  out += kHead;
  out +=
      "</head>\n<body>\n<h1>Diagrams</h1>\n<nav aria-label=\"files\">\n<ul>\n";
  for (const HtmlIndexFile& file : files) {
    out += "<li><a href=\"";
    // The href is only XML-escaped here; any URL encoding must already have been done by the
    // caller.
    Escaped(file.href, out);
    out += "\"><code>";
    Escaped(file.title, out);
    out += "</code></a>";
    if (!file.functions.empty()) {
      out += "\n<ul>\n";
      for (size_t k = 0; k < file.functions.size(); ++k) {
        out += "<li><a href=\"";
        Escaped(file.href, out);
        // The "#fK" anchors assume the functions are listed in the order their page began them.
        out += "#f" + std::to_string(k) + "\"><code>";
        Escaped(file.functions[k], out);
        out += "</code></a></li>\n";
      }
      out += "</ul>\n";
    }
    out += "</li>\n";
  }
  out += "</ul>\n</nav>\n</body>\n</html>\n";
  return out;
}

}  // namespace qvb
