// A request body's Content-Encoding undone, under a limit on the decoded
// size, so that a small compressed body cannot inflate into memory the
// server does not have.
#ifndef QVB_SERVER_CONTENT_DECODING_H_
#define QVB_SERVER_CONTENT_DECODING_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace qvb {

// Whether the server can undo `encoding` (a Content-Encoding value, ASCII
// case-insensitive): none, "identity", "gzip", "x-gzip" or "deflate".
bool IsSupportedContentEncoding(std::string_view encoding);

enum class DecodeStatus { kDecoded, kTooLarge, kBroken };

struct DecodedBody {
  DecodeStatus status = DecodeStatus::kDecoded;
  std::string body;  // the decoded body when kDecoded
};

// Undoes `encoding` (expects: supported) on `body`. kTooLarge when the
// decoded body would exceed `limit` bytes; kBroken when the body is not
// whole, valid data of that encoding (truncated, corrupt, or followed by
// bytes that belong to none of it).
DecodedBody DecodeContent(std::string_view encoding, std::string body,
                          size_t limit);

}  // namespace qvb

#endif  // QVB_SERVER_CONTENT_DECODING_H_
