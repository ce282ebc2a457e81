/*
 * Feeds the fuzz bytes to the server's request parser in two phases, as a connection does: first
 * the head, with eager parsing off, then the rest as its body under the limit chosen for the path.
 * A parser error or a refusal from CheckHead is framed with BuildAnswerBytes and must have an
 * allowed status, a reason phrase and one Connection header. A taken head must have a method, a
 * path within kMaxPathBytes, an encoding the server can undo and a Content-Length within the
 * limit. CheckHttpHead turns any exception into a fault.
 */
#include "fuzz/http_head_target.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <exception>
#include <optional>

#include "server/answer_bytes.h"
#include "server/content_decoding.h"
#include "server/request_head.h"
#include "server/service_routes.h"

namespace qvb {
namespace {

namespace http = boost::beast::http;

// Counts overlapping occurrences, since each search resumes one unit past the start of the last
// match.
size_t Count(const std::string& text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// "" when the refusal, as sent, is well framed.
std::string CheckRefusal(const HeadRefusal& refusal, std::string_view path,
                         std::initializer_list<int> allowed) {
  bool known = false;
  for (int status : allowed) known = known || status == refusal.status;
  if (!known) return "refused with status " + std::to_string(refusal.status);
  if (refusal.reason.empty()) return "a refusal without a reason";
  const AnswerBytes bytes = BuildAnswerBytes(
      ServiceRoutes::Refusal(path, refusal.status, refusal.reason), false);
  const std::string line = "HTTP/1.1 " + std::to_string(refusal.status) + " " +
                           ReasonPhrase(refusal.status) + "\r\n";
  // ReasonPhrase gives "Unknown" for a status it has no phrase for, which also counts as a missing
  // phrase.
  if (bytes.head.compare(0, line.size(), line) != 0 ||
      ReasonPhrase(refusal.status) == "Unknown") {
    return "a status line without its reason phrase";
  }
  // Searching with the CRLF in front counts only header lines that start with Connection, not a
  // value that holds the word.
  if (Count(bytes.head, "\r\nConnection: ") != 1) {
    return "Connection said other than once";
  }
  return "";
}

std::string CheckTakenHead(const RequestParser& parser,
                           const RequestHead& head) {
  if (head.method.empty()) return "a head taken without a method";
  if (head.path.size() > kMaxPathBytes) return "a path over the limit taken";
  if (!IsSupportedContentEncoding(head.content_encoding)) {
    return "an encoding the server cannot undo taken";
  }
  const auto length = parser.content_length();
  if (length && *length > head.body_limit) {
    return "a Content-Length over the body limit taken";
  }
  return "";
}

std::string Check(std::string_view input) {
  RequestParser parser;
  PrepareParser(parser);
  // With eager off, put stops once the header is done, so the head is checked before any byte of
  // the body is read.
  parser.eager(false);
  boost::system::error_code error;
  const size_t used =
      parser.put(boost::asio::buffer(input.data(), input.size()), error);
  // The input ended inside the head, which is no fault.
  if (error == http::error::need_more) return "";
  if (error) {
    // No head exists yet, so the refusal is framed for an empty path.
    return CheckRefusal(RefusalForHeadError(error), "", {400, 431});
  }
  if (!parser.is_header_done()) return "no error and no head";
  RequestHead head;
  if (std::optional<HeadRefusal> refusal = CheckHead(parser, &head)) {
    return CheckRefusal(*refusal, head.path, {400, 413, 414, 415});
  }
  if (std::string fault = CheckTakenHead(parser, head); !fault.empty()) {
    return fault;
  }
  // What follows, as the body, under the path's limit.
  ApplyBodyLimit(head, parser);
  parser.eager(true);
  // `used` is what the head took; min keeps substr within the input.
  std::string_view rest = input.substr(std::min(used, input.size()));
  while (!rest.empty() && !parser.is_done()) {
    const size_t n =
        parser.put(boost::asio::buffer(rest.data(), rest.size()), error);
    if (error == http::error::need_more) break;
    if (error) return "";  // refused as the session refuses: 413 or 400
    // Without this break, a put that takes nothing would loop forever.
    if (n == 0) break;
    rest.remove_prefix(n);
  }
  if (parser.get().body().size() > head.body_limit) {
    return "a body over the limit read";
  }
  return "";
}

}  // namespace

std::string CheckHttpHead(std::string_view input) {
  try {
    return Check(input);
  } catch (const std::exception& e) {
    return std::string("threw: ") + e.what();
  }
}

}  // namespace qvb
