/*
 * Case-insensitive ASCII comparison and blank trimming underlie header lookup on requests and
 * answers. The answer builders set Content-Type through SetHeader, so it never appears twice.
 * Headers stay in arrival order, and each lookup scans them for the first name that matches.
 */
#include "server/plain_http.h"

#include <algorithm>

namespace qvb {
namespace {

// Folds only the ASCII letters A to Z; bytes above 127 are compared as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first, so std::equal never reads past the end of b.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

std::optional<std::string> FindHeader(const HeaderList& headers,
                                      std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (EqualsIgnoringCase(key, name)) return value;
  }
  return std::nullopt;
}

std::optional<std::string> PlainRequest::Header(std::string_view name) const {
  return FindHeader(headers, name);
}

void PlainAnswer::SetHeader(std::string_view name, std::string value) {
  // Only the first header whose name matches is replaced. A new name is added at the end, so the
  // existing order is kept.
  for (auto& [key, old] : headers) {
    if (EqualsIgnoringCase(key, name)) {
      old = std::move(value);
      return;
    }
  }
  headers.emplace_back(std::string(name), std::move(value));
}

std::string PlainAnswer::HeaderValue(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (EqualsIgnoringCase(key, name)) return value;
  }
  return "";
}

PlainAnswer MakeAnswer(int status, std::string_view content_type,
                       std::string body) {
  PlainAnswer answer;
  answer.status = status;
  answer.SetHeader("Content-Type", std::string(content_type));
  answer.body = std::move(body);
  return answer;
}

PlainAnswer TextAnswer(int status, std::string reason) {
  reason.push_back('\n');
  return MakeAnswer(status, kTextContentType, std::move(reason));
}

std::string MediaTypeOf(std::string_view content_type) {
  // Without a ';', find returns npos and substr then takes the whole value.
  std::string type(TrimBlanks(content_type.substr(0, content_type.find(';'))));
  std::transform(type.begin(), type.end(), type.begin(), Lower);
  return type;
}

}  // namespace qvb
