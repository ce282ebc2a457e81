#include "pipeline/body_collector.h"

#include <string_view>

#include "pipeline/eerror.h"
#include "pipeline/source_reading.h"

namespace qvb {
namespace {

// The bytes the collection acts on, in code and inside a string literal;
// every other byte is only stored, so runs of them are taken in one step.
constexpr ByteSet kActedOnInCode("\r\n\"#{}/*");
constexpr ByteSet kActedOnInString("\r\n\"");

// The opener is already taken back. The opener's `*` never closes the
// comment, so the first byte after it cannot be a closing `/`.
void SkipBlockComment(TextReader& in) {
  char prev = in.Read();
  while (!in.AtEnd()) {
    char c = in.Read();
    if (prev == '*' && c == '/') return;
    prev = c;
  }
}

void TabsToBlanks(std::string& body) {
  for (char& c : body) {
    if (c == '\t') c = ' ';
  }
}

// Counts every double quote, also escaped ones and ones between apostrophes:
// a space right after a space is dropped while the count is even.
void CollapseBlanks(std::string& body) {
  size_t w = 0;
  int quotes = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == ' ' && w > 0 && body[w - 1] == ' ' && quotes % 2 == 0) continue;
    if (c == '"') ++quotes;
    body[w++] = c;
  }
  body.resize(w);
}

void StripLeading(std::string& body) {
  size_t i = 0;
  while (i < body.size() &&
         (body[i] == ' ' || body[i] == '\t' || body[i] == '\n')) {
    ++i;
  }
  body.erase(0, i);
}

}  // namespace

void NormaliseBody(std::string& body) {
  TabsToBlanks(body);
  CollapseBlanks(body);
  StripLeading(body);
}

void CollectFunctionBody(RunState& state) {
  TextReader& in = *state.source_file;
  std::string body;
  body.reserve(1024);
  int body_depth = 1;
  int quote_count = 0;
  bool in_directive = false;
  bool read_ahead = false;

  for (;;) {
    if (read_ahead) {
      read_ahead = false;
    } else {
      const std::string_view ahead = in.Peek();
      const ByteSet& acted_on =
          quote_count % 2 != 0 ? kActedOnInString : kActedOnInCode;
      const size_t plain = acted_on.PlainRun(ahead);
      if (plain > 0) {
        body.append(ahead.data(), plain);
        in.Skip(plain);
        if (in.AtEnd()) break;
        continue;
      }
      body.push_back(in.Read());
    }
    const size_t n = body.size();
    const char c = body[n - 1];
    const char pred = n >= 2 ? body[n - 2] : 0;

    if (c == '\n' || c == '\r') {
      if (in_directive && pred == '\\') {
        body[n - 2] = ' ';
        body[n - 1] = ' ';
      } else if (in_directive) {
        body[n - 1] = '\n';
        in_directive = false;
      } else {
        body[n - 1] = ' ';
      }
      if (c == '\r') DiscardThroughLf(in);
    } else if (c == '"' && pred != '\\') {
      if (pred != '\'') {
        ++quote_count;
      } else {
        // A double quote between apostrophes is a character, not a string.
        body.push_back(in.Read());
        read_ahead = true;
        if (body.back() != '\'') ++quote_count;
      }
    } else if (quote_count % 2 != 0) {
      // Inside a string literal.
    } else if (c == '#' && pred != '\'') {
      in_directive = true;
    } else if (c == '{') {
      ++body_depth;
    } else if (c == '}') {
      --body_depth;
    } else if (c == '/' && pred == '/') {
      body.resize(n - 2);
      DiscardThroughLf(in);
    } else if (c == '*' && pred == '/') {
      body.resize(n - 2);
      SkipBlockComment(in);
    }

    if (body_depth == 0 || in.AtEnd()) break;
  }
  if (body_depth != 0) {
    TextWriter& out = *state.diagram_file;
    out.EndLine();
    out.Write("Function Syntax Error");
    out.EndLine();
    throw Eerror();
  }

  NormaliseBody(body);
  state.body_text = std::move(body);
}

}  // namespace qvb
