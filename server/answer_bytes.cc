#include "server/answer_bytes.h"

#include <boost/beast/http/status.hpp>
#include <ostream>  // Boost's status.hpp prints to one but includes only <iosfwd>
#include <string_view>

namespace qvb {
namespace {

bool IsFraming(std::string_view name) {
  return EqualsIgnoringCase(name, "connection") ||
         EqualsIgnoringCase(name, "content-length") ||
         EqualsIgnoringCase(name, "transfer-encoding");
}

}  // namespace

std::string ReasonPhrase(int status) {
  const auto phrase = boost::beast::http::obsolete_reason(
      static_cast<boost::beast::http::status>(status));
  if (phrase.empty() || phrase.front() == '<') return "Unknown";
  return std::string(phrase);
}

AnswerBytes BuildAnswerBytes(PlainAnswer answer, bool head_only) {
  AnswerBytes out;
  std::string& bytes = out.head;
  bytes += "HTTP/1.1 " + std::to_string(answer.status) + " " +
           ReasonPhrase(answer.status) + "\r\n";
  bool typed = false;
  for (const auto& [name, value] : answer.headers) {
    if (IsFraming(name)) continue;
    typed = typed || EqualsIgnoringCase(name, "x-content-type-options");
    bytes += name + ": " + value + "\r\n";
  }
  // No answer is ever to be taken for another type than it says: an error
  // text must not become a page in a browser that guesses.
  if (!typed) bytes += "X-Content-Type-Options: nosniff\r\n";
  bytes += "Content-Length: " + std::to_string(answer.body.size()) +
           "\r\nConnection: close\r\n\r\n";
  if (!head_only) out.body = std::move(answer.body);
  return out;
}

}  // namespace qvb
