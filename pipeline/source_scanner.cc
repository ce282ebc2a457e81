#include "pipeline/source_scanner.h"

#include <string>
#include <string_view>

#include "pipeline/source_reading.h"

namespace qvb {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The bytes the main loop acts on; every other byte only joins the line, so
// runs of them are taken in one step.
constexpr ByteSet kActedOn("*/#\n\r(){};=");

// `line` ends with the `{` that opened the body; neither it nor the blanks
// in front of it are written, and a line of blanks writes nothing at all.
void WriteHeaderLine(const std::string& line, TextWriter& out) {
  size_t n = line.size() - 1;
  while (n > 0 && IsBlank(line[n - 1])) --n;
  if (n == 0) return;
  out.Write(std::string_view(line.data(), n));
  out.EndLine();
}

// Copies the rest of the source line; the line end becomes CR LF. Returns
// the last byte copied (the one before the line end), or 0 when the input
// ended before a line end.
char CopyRestOfLine(TextReader& in, TextWriter& out, char last) {
  while (!in.AtEnd()) {
    char c = in.Read();
    if (c == '\n' || c == '\r') {
      out.EndLine();
      if (c == '\r') DiscardThroughLf(in);
      return last;
    }
    out.Put(c);
    last = c;
  }
  return 0;
}

// `line` is blanks followed by the `#`. A backslash right before a line end
// pulls the next source line into the directive.
void CopyDirective(const std::string& line, TextWriter& out, TextReader& in) {
  out.Write(line);
  char last = '#';
  while (CopyRestOfLine(in, out, last) == '\\') last = 0;
}

void CopyLineComment(const std::string& line, TextWriter& out,
                     TextReader& in) {
  out.Write(line);
  CopyRestOfLine(in, out, 0);
}

// `line` ends with the `/*`. The opener's `*` never closes the comment.
void CopyBlockComment(const std::string& line, TextWriter& out,
                      TextReader& in) {
  out.Write(line);
  char prev = 0;
  while (!in.AtEnd()) {
    char c = in.Read();
    if (c == '\n') {
      out.EndLine();
      prev = 0;
    } else if (c == '\r') {
      out.EndLine();
      in.Read();  // The second byte of the pair, whatever it is.
      prev = 0;
    } else {
      out.Put(c);
      if (prev == '*' && c == '/') return;
      prev = c;
    }
  }
}

}  // namespace

void ScanToFunction(RunState& state) {
  TextReader& in = *state.source_file;
  TextWriter& out = *state.diagram_file;
  std::string line;
  line.reserve(256);
  int paren_depth = 0;
  int brace_depth = 0;
  bool header_pending = false;

  for (;;) {
    const std::string_view ahead = in.Peek();
    if (ahead.empty()) {
      out.Write(line);
      state.at_end = true;
      return;
    }
    const size_t plain = kActedOn.PlainRun(ahead);
    if (plain > 0) {
      line.append(ahead.data(), plain);
      in.Skip(plain);
      continue;
    }
    char c = in.Read();
    if (header_pending && (c == ';' || c == '=')) header_pending = false;
    line.push_back(c);
    const size_t n = line.size();
    switch (c) {
      case '*':
        if (n >= 2 && line[n - 2] == '/') {
          CopyBlockComment(line, out, in);
          line.clear();
        }
        break;
      case '/':
        if (n >= 2 && line[n - 2] == '/') {
          CopyLineComment(line, out, in);
          line.clear();
        }
        break;
      case '#': {
        bool only_blanks = true;
        for (size_t i = 0; i + 1 < n && only_blanks; ++i) {
          only_blanks = IsBlank(line[i]);
        }
        if (only_blanks) {
          CopyDirective(line, out, in);
          line.clear();
        }
        break;
      }
      case '\n':
      case '\r':
        out.Write(std::string_view(line.data(), n - 1));
        out.EndLine();
        line.clear();
        if (c == '\r') DiscardThroughLf(in);
        break;
      case '(':
        if (brace_depth == 0) {
          ++paren_depth;
          if (paren_depth != 0) header_pending = false;
        }
        break;
      case ')':
        if (brace_depth == 0) {
          --paren_depth;
          if (paren_depth == 0) header_pending = true;
        }
        break;
      case '{':
        if (paren_depth == 0) {
          ++brace_depth;
          if (header_pending) {
            WriteHeaderLine(line, out);
            return;
          }
        }
        break;
      case '}':
        if (paren_depth == 0) --brace_depth;
        break;
      default:
        break;
    }
  }
}

}  // namespace qvb
