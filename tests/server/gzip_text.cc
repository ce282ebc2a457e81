/*
 * Compresses test bodies in gzip framing, so a request can carry them with Content-Encoding: gzip;
 * the running test fails when zlib reports an error.
 */
#include "tests/server/gzip_text.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace qvb::testing {

std::string Gzip(const std::string& text) {
  z_stream z{};
  // 15 + 16 window bits ask zlib for a gzip header and trailer around the deflate data.
  EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9,
                         Z_DEFAULT_STRATEGY),
            Z_OK);
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace qvb::testing
