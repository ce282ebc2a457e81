/*
 * Turns a parsed request head into a RequestHead and decides whether its body may be read. The
 * parser starts with a header limit and an open body limit. Once the head is in, CheckHead copies
 * the method, the decoded path, the query, the headers, Content-Encoding and Expect, then refuses
 * the request or lets it pass.
 */
#include "server/request_head.h"

#include <boost/beast/http/error.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/http/verb.hpp>
#include <limits>

#include "protocol/soap_envelope_reader.h"
#include "server/content_decoding.h"
#include "server/json_api.h"

namespace qvb {
namespace {

namespace http = boost::beast::http;

// Returns -1 for anything that is not a hex digit, which leaves the % sequence undecoded.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// CheckHead refuses any method outside this list with 400.
bool IsKnownMethod(http::verb verb) {
  switch (verb) {
    case http::verb::get:
    case http::verb::head:
    case http::verb::post:
    case http::verb::put:
    case http::verb::patch:
    case http::verb::delete_:
    case http::verb::options:
      return true;
    default:
      return false;
  }
}

}  // namespace

void PrepareParser(RequestParser& parser) {
  parser.header_limit(static_cast<std::uint32_t>(kMaxHeaderBytes));
  // Not boost::none: this Boost compares Content-Length against an empty
  // limit as if it were a limit below every length.
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
}

// Reads head.body_limit, which is 0 until CheckHead has filled head, so this call must come after
// CheckHead.
void ApplyBodyLimit(const RequestHead& head, RequestParser& parser) {
  parser.body_limit(head.body_limit);
}

size_t BodyLimit(std::string_view path) {
  return IsApiPath(path) ? kMaxApiBodyBytes : kMaxXmlBytes;
}

std::string TooLargeText(std::string_view path) {
  return "request body larger than " + std::to_string(BodyLimit(path)) +
         " bytes";
}

std::string DecodeTargetPath(std::string_view target, std::string* query) {
  const size_t mark = target.find('?');
  if (query != nullptr) {
    *query = mark == std::string_view::npos
                 ? std::string()
                 : std::string(target.substr(mark + 1));
  }
  std::string_view raw = target.substr(0, mark);
  std::string path;
  path.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    // A % needs two characters after it: "/a%2Fb" becomes "/a/b", while "/a%2" and "/a%zz" are
    // kept as sent.
    if (raw[i] == '%' && i + 2 < raw.size()) {
      const int high = HexValue(raw[i + 1]);
      const int low = HexValue(raw[i + 2]);
      if (high >= 0 && low >= 0) {
        path.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    path.push_back(raw[i]);
  }
  return path;
}

HeadRefusal RefusalForHeadError(const boost::system::error_code& error) {
  if (error == http::error::header_limit) {
    return {431, "request header section larger than " +
                     std::to_string(kMaxHeaderBytes) + " bytes"};
  }
  if (error == http::error::bad_content_length) {
    return {400,
            "the Content-Length header is not one decimal number of bytes"};
  }
  if (error == http::error::bad_transfer_encoding) {
    return {400, "the Transfer-Encoding header is not chunked"};
  }
  return {400, "the request head could not be read: " + error.message()};
}

std::optional<HeadRefusal> CheckHead(const RequestParser& parser,
                                     RequestHead* head) {
  const auto& message = parser.get();
  // The head is filled before any check, so the caller has the method and path even when a refusal
  // follows.
  head->method = std::string(message.method_string());
  const auto target = message.target();
  head->path = DecodeTargetPath(std::string_view(target.data(), target.size()),
                                &head->query);
  head->headers.clear();
  for (const auto& field : message) {
    head->headers.emplace_back(std::string(field.name_string()),
                               std::string(field.value()));
  }
  head->content_encoding = std::string(message[http::field::content_encoding]);
  const auto expect = message[http::field::expect];
  // Compared without regard to case, so "100-Continue" counts too; when Expect is absent, its
  // empty value gives false.
  head->expects_continue = EqualsIgnoringCase(
      std::string_view(expect.data(), expect.size()), "100-continue");
  head->body_limit = BodyLimit(head->path);

  if (!IsKnownMethod(message.method())) {
    return HeadRefusal{400, "unknown method " + head->method};
  }
  if (head->path.size() > kMaxPathBytes) {
    return HeadRefusal{414, "request path longer than " +
                                std::to_string(kMaxPathBytes) + " bytes"};
  }
  if (!IsSupportedContentEncoding(head->content_encoding)) {
    return HeadRefusal{415, "unsupported Content-Encoding \"" +
                                head->content_encoding +
                                "\": send the body as it is, or gzip"};
  }
  // content_length is empty for a chunked body or for no body, so only an announced length is
  // checked here. A chunked body meets the limit that ApplyBodyLimit sets on the parser.
  const auto length = parser.content_length();
  if (length && *length > head->body_limit) {
    return HeadRefusal{413, TooLargeText(head->path)};
  }
  return std::nullopt;
}

}  // namespace qvb
