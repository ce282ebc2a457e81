// One HTTP exchange as plain data, apart from any HTTP library: what the
// routes read and what they answer. The transport fills a PlainRequest
// once the whole body is in and writes the PlainAnswer back, so the routes
// and their tests outlive a change of HTTP library.
#ifndef QVB_SERVER_PLAIN_HTTP_H_
#define QVB_SERVER_PLAIN_HTTP_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvb {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Whether `a` and `b` are the same but for the case of ASCII letters, as
// header names and tokens such as "gzip" or "100-continue" are compared.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// `text` without the spaces and tabs at either end, as a header value is
// read.
std::string_view TrimBlanks(std::string_view text);

// The value of the first header in `headers` named `name` (ASCII
// case-insensitive), nullopt when there is none.
std::optional<std::string> FindHeader(const HeaderList& headers,
                                      std::string_view name);

struct PlainRequest {
  std::string method;  // as received: "GET", "POST", ...
  std::string path;    // decoded, without the query
  std::string query;   // after the `?`, undecoded; empty when none
  HeaderList headers;  // in order received, names as sent
  std::string body;    // decoded body (after any Content-Encoding)
  std::string peer;    // the client's address, "" when unknown

  // The value of the first header named `name` (ASCII case-insensitive),
  // nullopt when there is none.
  std::optional<std::string> Header(std::string_view name) const;
};

struct PlainAnswer {
  int status = 200;
  // Without Content-Length and the framing: the transport adds them.
  HeaderList headers;
  std::string body;

  // Sets (replacing) the header `name`.
  void SetHeader(std::string_view name, std::string value);
  // The value of header `name`, "" when not set.
  std::string HeaderValue(std::string_view name) const;
};

// An answer of `status` with `content_type` and `body`.
PlainAnswer MakeAnswer(int status, std::string_view content_type,
                       std::string body);

// "text/plain; charset=utf-8", the type of every reason the server gives
// in words (and of text diagrams).
inline constexpr char kTextContentType[] = "text/plain; charset=utf-8";

// An answer of `status` whose body is `reason` and a line end, as text.
PlainAnswer TextAnswer(int status, std::string reason);

// "Text/XML; charset=utf-8" -> "text/xml": the media type of a
// Content-Type value, lower case, without parameters.
std::string MediaTypeOf(std::string_view content_type);

}  // namespace qvb

#endif  // QVB_SERVER_PLAIN_HTTP_H_
