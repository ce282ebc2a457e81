/*
 * Undoes gzip and deflate request bodies with zlib in one pass over a body held in memory,
 * stopping as soon as the output would pass the caller's limit. Identity bodies are only measured
 * against the limit.
 */
#include "server/content_decoding.h"

#include <zlib.h>

#include <algorithm>
#include <utility>

#include "server/plain_http.h"

namespace qvb {
namespace {

bool IsIdentity(std::string_view encoding) {
  return encoding.empty() || EqualsIgnoringCase(encoding, "identity");
}

// zlib's window bits for the encoding: gzip framing or zlib framing.
int WindowBits(std::string_view encoding) {
  // 15 selects zlib framing for deflate; adding 16 accepts only a gzip header and trailer, which
  // is what gzip and x-gzip use.
  return EqualsIgnoringCase(encoding, "deflate") ? 15 : 15 + 16;
}

DecodedBody Inflate(std::string_view encoding, const std::string& body,
                    size_t limit) {
  z_stream z{};
  if (inflateInit2(&z, WindowBits(encoding)) != Z_OK) {
    return {DecodeStatus::kBroken, {}};
  }
  DecodedBody out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  z.avail_in = static_cast<uInt>(body.size());
  char chunk[64 * 1024];
  int result = Z_OK;
  while (result == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    result = inflate(&z, Z_NO_FLUSH);
    const size_t produced = sizeof chunk - z.avail_out;
    // out.body never exceeds limit, so the subtraction cannot wrap: with limit 100 and 90 bytes
    // kept, 20 more produced gives kTooLarge.
    if (produced > limit - out.body.size()) {
      out.status = DecodeStatus::kTooLarge;
      break;
    }
    out.body.append(chunk, produced);
    // Input all taken and no output: the stream ends before its end.
    if (result == Z_OK && z.avail_in == 0 && produced == 0) break;
    if (result == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  // Any end other than the stream's own end is broken, as is a stream that ended with input left
  // over, such as bytes trailing a complete gzip member.
  if (out.status == DecodeStatus::kDecoded &&
      (result != Z_STREAM_END || z.avail_in != 0)) {
    out.status = DecodeStatus::kBroken;
  }
  inflateEnd(&z);
  // Partial output is never returned with a failure status.
  if (out.status != DecodeStatus::kDecoded) out.body.clear();
  return out;
}

}  // namespace

bool IsSupportedContentEncoding(std::string_view encoding) {
  encoding = TrimBlanks(encoding);
  return IsIdentity(encoding) || EqualsIgnoringCase(encoding, "gzip") ||
         EqualsIgnoringCase(encoding, "x-gzip") ||
         EqualsIgnoringCase(encoding, "deflate");
}

DecodedBody DecodeContent(std::string_view encoding, std::string body,
                          size_t limit) {
  encoding = TrimBlanks(encoding);
  if (IsIdentity(encoding)) {
    if (body.size() > limit) return {DecodeStatus::kTooLarge, {}};
    return {DecodeStatus::kDecoded, std::move(body)};
  }
  // zlib counts its input in 32 bits; a body the transport let in is far
  // smaller.
  return Inflate(encoding, body, limit);
}

}  // namespace qvb
