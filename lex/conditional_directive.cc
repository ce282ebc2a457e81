#include "pipeline/conditional_directive.h"

namespace qvb {
namespace {

// Skips blanks, comments and escaped line ends from `at`.
size_t SkipSpace(std::string_view text, size_t at) {
  while (at < text.size()) {
    const char c = text[at];
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
      ++at;
    } else if (c == '\\' && at + 1 < text.size() &&
               (text[at + 1] == '\n' || text[at + 1] == '\r')) {
      at += 2;
      if (at < text.size() && text[at - 1] == '\r' && text[at] == '\n') ++at;
    } else if (text.substr(at, 2) == "/*") {
      const size_t close = text.find("*/", at + 2);
      at = close == std::string_view::npos ? text.size() : close + 2;
    } else if (text.substr(at, 2) == "//") {
      return text.size();
    } else {
      return at;
    }
  }
  return at;
}

bool IsWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

ConditionalDirective ClassifyDirective(std::string_view directive) {
  // After the `#`, or the `%:` that spells it.
  const size_t hash = directive.substr(0, 2) == "%:" ? 2 : 1;
  size_t at = SkipSpace(directive, directive.empty() ? 0 : hash);
  size_t end = at;
  while (end < directive.size() && IsWordByte(directive[end])) ++end;
  const std::string_view name = directive.substr(at, end - at);

  ConditionalDirective result;
  if (name == "if" || name == "ifdef" || name == "ifndef") {
    result.kind = Conditional::kIf;
  } else if (name == "elif" || name == "elifdef" || name == "elifndef" ||
             name == "else") {
    result.kind = Conditional::kElse;
  } else if (name == "endif") {
    result.kind = Conditional::kEndif;
  }
  if (name == "if" || name == "elif") {
    at = SkipSpace(directive, end);
    result.never_taken = at < directive.size() && directive[at] == '0' &&
                         SkipSpace(directive, at + 1) == directive.size();
  }
  return result;
}

}  // namespace qvb
