#include "pipeline/body_collector.h"

#include <utility>
#include <vector>

#include "lex/unit_classes.h"
#include "pipeline/source_scanner.h"
#include "platform/byte_stream.h"
#include "platform/text_writer.h"

namespace qvb {
namespace {

// A function-try-block's body text is its try statement as the engine
// reads one in a body, closed by the function's brace.
constexpr std::string_view kTryOpener = "try { ";
constexpr std::string_view kTryCloser = " }";

// Builds the body text: spaces outside literals collapse into one. With
// `origins`, it records for each byte of the text the offset of the byte
// of the body it came from.
class BodyText {
 public:
  BodyText(size_t capacity, std::vector<size_t>* origins = nullptr)
      : origins_(origins) {
    text_.reserve(capacity);
    if (origins_) {
      origins_->clear();
      origins_->reserve(capacity);
    }
  }

  // `bytes` start at `offset` in the body.
  void Code(std::string_view bytes, size_t offset) {
    if (origins_) return CodeTraced(bytes, offset);
    const size_t size = text_.size();
    text_.resize(size + bytes.size());
    char* w = text_.data() + size;
    bool after_space = after_space_;
    for (char c : bytes) {
      if (c == ' ' || c == '\t') {
        if (after_space) continue;
        c = ' ';
        after_space = true;
      } else {
        after_space = false;
      }
      *w++ = c;
    }
    after_space_ = after_space;
    text_.resize(static_cast<size_t>(w - text_.data()));
  }
  void Space(size_t offset) {
    if (after_space_) return;
    Push(' ', offset);
    after_space_ = true;
  }
  // A literal keeps its blank runs whole; a line end inside it (a raw
  // string, an escaped line end) becomes a space like any other.
  void Literal(std::string_view bytes, size_t offset) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      char c = bytes[i];
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
      if (c == '\t' || c == '\r' || c == '\n') c = ' ';
      Push(c, offset + i);
    }
    after_space_ = false;
  }
  void LineFeed(size_t offset) {
    Push('\n', offset);
    after_space_ = false;
  }
  char Last() const { return text_.empty() ? '\0' : text_.back(); }
  std::string Take() {
    size_t first = text_.find_first_not_of(" \t\n");
    if (first == std::string::npos) first = text_.size();
    text_.erase(0, first);
    if (origins_) origins_->erase(origins_->begin(), origins_->begin() + first);
    return std::move(text_);
  }

 private:
  void Push(char c, size_t offset) {
    text_.push_back(c);
    if (origins_) origins_->push_back(offset);
  }
  // Code() for a traced text, kept apart so that the untraced one, which
  // every conversion runs, stays a plain copy loop.
  void CodeTraced(std::string_view bytes, size_t offset) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      char c = bytes[i];
      if (c == ' ' || c == '\t') {
        if (after_space_) continue;
        c = ' ';
        after_space_ = true;
      } else {
        after_space_ = false;
      }
      Push(c, offset + i);
    }
  }

  std::string text_;
  std::vector<size_t>* origins_;
  bool after_space_ = false;
};

// Whether a string or character literal (prefix included) ends at its
// closing quote, not at its line end: the last byte is the opening quote
// again, after the first, and no odd run of backslashes escapes it.
bool Closed(std::string_view literal) {
  const size_t open = literal.find_first_of("\"'");
  if (open == std::string_view::npos || literal.size() < open + 2 ||
      literal.back() != literal[open]) {
    return false;
  }
  size_t backslashes = 0;
  for (size_t i = literal.size() - 1; i > open + 1; --i) {
    if (literal[i - 1] != '\\') break;
    ++backslashes;
  }
  return backslashes % 2 == 0;
}

// Turns the tokens of a body (or of one directive in it) into body text.
class BodyTokens {
 public:
  // `text` starts at `base` in the body.
  BodyTokens(std::string_view text, size_t base, bool in_directive,
             BodyText& out)
      : text_(text), base_(base), in_directive_(in_directive), out_(out) {}

  void Add(const SourceToken& t) {
    const std::string_view bytes = text_.substr(t.begin, t.end - t.begin);
    const size_t at = base_ + t.begin;
    switch (t.kind) {
      case SourceTokenKind::kEnd:
        break;
      case SourceTokenKind::kCode:
      case SourceTokenKind::kOpenBrace:
      case SourceTokenKind::kCloseBrace:
        out_.Code(bytes, at);
        break;
      case SourceTokenKind::kString:
      case SourceTokenKind::kChar:
        out_.Literal(bytes, at);
        // A literal cut short by its line end keeps that line end, so
        // that the engine, which ends such a literal at an LF, costs it
        // no more than the scanner does: the rest of its line.
        // Inside a directive the directive's own end gives the LF.
        literal_cut_ = !in_directive_ && !Closed(bytes);
        break;
      case SourceTokenKind::kRawString:
        out_.Literal(bytes, at);
        break;
      case SourceTokenKind::kLineEnd:
        if (directive_ends_ || literal_cut_) {
          out_.LineFeed(at);
          directive_ends_ = false;
          literal_cut_ = false;
        } else {
          out_.Space(at);
        }
        break;
      case SourceTokenKind::kSplice:
        literal_cut_ = false;
        // Inside a directive the line goes on; elsewhere the backslash is
        // text of its own.
        if (!in_directive_) out_.Code("\\", at);
        out_.Space(at);
        break;
      case SourceTokenKind::kLineComment:
        break;  // its line end follows and counts
      case SourceTokenKind::kBlockComment:
        if (IsWordUnit(out_.Last()) && t.end < text_.size() &&
            IsWordUnit(text_[t.end])) {
          out_.Space(at);
        }
        break;
      case SourceTokenKind::kDirective: {
        BodyTokens directive(bytes, at, /*in_directive=*/true, out_);
        SourceLexer lexer(bytes, 0, /*line_has_code=*/true);
        for (SourceToken d = lexer.Next(); d.kind != SourceTokenKind::kEnd;
             d = lexer.Next()) {
          directive.Add(d);
        }
        directive_ends_ = true;
        break;
      }
    }
  }

 private:
  std::string_view text_;
  size_t base_;
  bool in_directive_;
  BodyText& out_;
  bool directive_ends_ = false;  // the next line end ends a directive
  bool literal_cut_ = false;     // the next line end cuts a literal short
};

}  // namespace

std::string NormaliseBody(std::string_view raw, std::vector<size_t>* origins) {
  BodyText out(raw.size(), origins);
  BodyTokens tokens(raw, 0, /*in_directive=*/false, out);
  // A body starts right after its `{`, so code stands on its first line.
  SourceLexer lexer(raw, 0, /*line_has_code=*/true);
  for (SourceToken t = lexer.Next(); t.kind != SourceTokenKind::kEnd;
       t = lexer.Next()) {
    tokens.Add(t);
  }
  return out.Take();
}

std::string NormaliseFunctionTryBody(std::string_view raw,
                                     std::vector<size_t>* origins) {
  std::string text = NormaliseBody(raw, origins);
  if (raw.empty()) return text;
  text.insert(0, kTryOpener);
  text += kTryCloser;
  if (origins) {
    origins->insert(origins->begin(), kTryOpener.size(), 0);
    origins->insert(origins->end(), kTryCloser.size(), raw.size() - 1);
  }
  return text;
}

namespace {

// Reads the blocks of one body, tracking the conditionals it meets, and
// builds the body text from the same tokens that NormaliseBody would see.
class BodyReader {
 public:
  BodyReader(SourceLexer& source, CollectedBody& body)
      : source_(source),
        body_(body),
        text_(source.text()),
        out_(1024),
        tokens_(text_, 0, /*in_directive=*/false, out_) {}

  // Reads on to the brace that closes the block open at the read position;
  // false when the source ends first.
  bool ReadBlock() {
    int depth = 1;
    for (;;) {
      const SourceToken t = source_.Next();
      tokens_.Add(t);
      const bool counting = idle_ == 0 && !outer_idle_;
      switch (t.kind) {
        case SourceTokenKind::kEnd:
          return false;
        case SourceTokenKind::kOpenBrace:
          if (counting) ++depth;
          break;
        case SourceTokenKind::kCloseBrace:
          if (counting && --depth == 0) return true;
          break;
        case SourceTokenKind::kDirective:
          Directive(t);
          break;
        default:
          break;
      }
    }
  }

  // When a handler `catch (...) {` follows (blanks, line ends and comments
  // between), reads it through its `{` and returns true; else reads
  // nothing.
  bool ReadHandlerHead() {
    SourceLexer ahead = source_;
    bool seen_catch = false;
    for (;;) {
      const SourceToken t = ahead.Next();
      switch (t.kind) {
        case SourceTokenKind::kLineEnd:
        case SourceTokenKind::kSplice:
        case SourceTokenKind::kLineComment:
        case SourceTokenKind::kBlockComment:
          continue;
        case SourceTokenKind::kCode: {
          std::string_view code = text_.substr(t.begin, t.end - t.begin);
          if (!seen_catch) {
            const size_t first = code.find_first_not_of(" \t");
            if (first == std::string_view::npos) continue;
            code.remove_prefix(first);
            if (!code.starts_with("catch") ||
                (code.size() > 5 && IsWordUnit(code[5]))) {
              return false;
            }
            seen_catch = true;
          }
          if (code.find(';') != std::string_view::npos) return false;
          continue;
        }
        case SourceTokenKind::kOpenBrace:
          if (!seen_catch) return false;
          while (source_.position() < ahead.position()) {
            tokens_.Add(source_.Next());
          }
          return true;
        default:
          return false;  // literals, directives and braces hold no handler
      }
    }
  }

  std::string TakeText() { return out_.Take(); }
  // The bytes [first, second) of each branch that began at an #else of a
  // conditional opened before the body.
  const std::vector<std::pair<size_t, size_t>>& alternatives() const {
    return alternatives_;
  }
  int LeftOpen() const { return static_cast<int>(branches_.size()); }

 private:
  void Directive(const SourceToken& t) {
    const ConditionalDirective directive =
        ClassifyDirective(text_.substr(t.begin, t.end - t.begin));
    const bool outer =
        branches_.empty() && (directive.kind == Conditional::kElse ||
                              directive.kind == Conditional::kEndif);
    if (outer && outer_idle_) alternatives_.back().second = t.begin;
    if (outer && directive.kind == Conditional::kElse) {
      alternatives_.push_back({t.end, text_.size()});
    }
    switch (directive.kind) {
      case Conditional::kNone:
        break;
      case Conditional::kIf: {
        const bool counts = !directive.never_taken;
        branches_.push_back(Branch{counts, counts});
        if (!counts) ++idle_;
        break;
      }
      case Conditional::kElse: {
        if (branches_.empty()) {
          body_.conditionals.outer.push_back(Conditional::kElse);
          outer_idle_ = true;
          break;
        }
        Branch& b = branches_.back();
        if (!b.counts) --idle_;
        b.counts = !b.counted && !directive.never_taken;
        if (b.counts) b.counted = true;
        if (!b.counts) ++idle_;
        break;
      }
      case Conditional::kEndif:
        if (branches_.empty()) {
          body_.conditionals.outer.push_back(Conditional::kEndif);
          outer_idle_ = false;
          break;
        }
        if (!branches_.back().counts) --idle_;
        branches_.pop_back();
        break;
    }
  }

  // A conditional opened inside the body: whether the branch being read
  // counts, and whether one of its branches counted already.
  struct Branch {
    bool counts;
    bool counted;
  };

  SourceLexer& source_;
  CollectedBody& body_;
  std::string_view text_;
  BodyText out_;
  BodyTokens tokens_;
  std::vector<Branch> branches_;
  std::vector<std::pair<size_t, size_t>> alternatives_;
  int idle_ = 0;  // open conditionals in a branch that does not count
  bool outer_idle_ = false;  // past an #else of a conditional around it
};

}  // namespace

CollectedBody CollectFunctionBody(SourceLexer& source, bool function_try) {
  const std::string_view text = source.text();
  const size_t start = source.position();
  const int start_line = source.line();
  CollectedBody body;
  body.function_try = function_try;
  BodyReader reader(source, body);
  if (!reader.ReadBlock()) {
    body.raw = text.substr(start);
    return body;
  }
  if (function_try) {
    while (reader.ReadHandlerHead()) {
      if (!reader.ReadBlock()) {
        body.raw = text.substr(start);
        return body;
      }
    }
  }
  body.closed = true;
  body.raw = text.substr(start, source.position() - start);
  body.body_text = reader.TakeText();
  if (function_try) {
    body.body_text.insert(0, kTryOpener);
    body.body_text += kTryCloser;
  }
  body.conditionals.left_open = reader.LeftOpen();
  for (const auto& [begin, end] : reader.alternatives()) {
    // `#else` / `int main(int c) {`: what a compiler sees in the branch
    // not taken is another header of this very body.
    SourceLexer branch(text.substr(0, end), begin);
    SourceScanner scanner;
    TextWriter dropped(NullSink());
    const ScanResult found = scanner.ScanToFunction(branch, dropped);
    if (!found.found || found.name.empty()) continue;
    const std::string_view before = text.substr(start, begin - start);
    body.alternatives.push_back(
        {found.name,
         start_line + CountLineEnds(before) + found.header_line - 1});
  }
  return body;
}

}  // namespace qvb
