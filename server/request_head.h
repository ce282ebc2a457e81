// A request's head as the server reads it: the parser's limits, the checks
// a head passes before any of its body is read, and what the server keeps
// of it. Apart from sockets, so that the head can be fed bytes directly.
#ifndef QVB_SERVER_REQUEST_HEAD_H_
#define QVB_SERVER_REQUEST_HEAD_H_

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/optional.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/plain_http.h"

namespace qvb {

// A body read into a string that grows as bytes arrive, instead of
// reserving what Content-Length announces: thousands of clients that
// announce much and send little hold only what they sent.
struct GrowingBody {
  using value_type = std::string;

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(boost::beast::http::header<isRequest, Fields>&, value_type& body)
        : body_(body) {}
    void init(const boost::optional<std::uint64_t>&,
              boost::system::error_code& error) {
      error = {};
    }
    template <class ConstBufferSequence>
    std::size_t put(const ConstBufferSequence& buffers,
                    boost::system::error_code& error) {
      std::size_t taken = 0;
      for (auto it = boost::asio::buffer_sequence_begin(buffers);
           it != boost::asio::buffer_sequence_end(buffers); ++it) {
        boost::asio::const_buffer buffer = *it;
        body_.append(static_cast<const char*>(buffer.data()), buffer.size());
        taken += buffer.size();
      }
      error = {};
      return taken;
    }
    void finish(boost::system::error_code& error) { error = {}; }

   private:
    value_type& body_;
  };
};

using RequestParser = boost::beast::http::request_parser<GrowingBody>;

// A header section larger than this gets 431.
inline constexpr size_t kMaxHeaderBytes = 64 * 1024;
// Routing matches paths with std::regex, whose matcher recurses once per
// character: longer paths are turned away (414) before they reach it.
inline constexpr size_t kMaxPathBytes = 2048;

// Sets the server's limit on the header section; the body's limit is left
// open until the head names the path (ApplyBodyLimit).
void PrepareParser(RequestParser& parser);

// Sets the limit of the body's bytes as they arrive (chunked or not) to the
// body limit of `head`'s path.
struct RequestHead;
void ApplyBodyLimit(const RequestHead& head, RequestParser& parser);

// A status and the one-line reason the answer gives.
struct HeadRefusal {
  int status = 400;
  std::string reason;
};

// What is kept of a head that passed: everything but the body.
struct RequestHead {
  std::string method;
  std::string path;   // percent-decoded, without the query
  std::string query;  // after the `?`, undecoded
  HeaderList headers;
  std::string content_encoding;   // "" when none
  bool expects_continue = false;  // Expect: 100-continue
  size_t body_limit = 0;          // the most decoded body bytes taken
};

// The refusal for a head the parser gave up on with `error`: 431 for
// error::header_limit, 400 naming the fault otherwise.
HeadRefusal RefusalForHeadError(const boost::system::error_code& error);

// Expects: `parser` has read a whole head. Fills `head` from it (as far as
// it can be read) and returns nullopt when the body may be read, else the
// refusal: 400 for a method the server does not know, 414 for a path over
// kMaxPathBytes, 415 for a Content-Encoding it cannot undo, 413 for a
// Content-Length over the path's body limit.
std::optional<HeadRefusal> CheckHead(const RequestParser& parser,
                                     RequestHead* head);

// The decoded body limit of `path`: kMaxApiBodyBytes on the JSON API's
// paths, kMaxXmlBytes elsewhere; and the 413 reason that names it.
size_t BodyLimit(std::string_view path);
std::string TooLargeText(std::string_view path);

// `target`'s path with %XX sequences decoded (others kept as sent), and
// what follows its `?` in `query`.
std::string DecodeTargetPath(std::string_view target, std::string* query);

}  // namespace qvb

#endif  // QVB_SERVER_REQUEST_HEAD_H_
