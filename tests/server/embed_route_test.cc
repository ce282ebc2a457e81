// Image links for documentation: the source deflated and base64url-encoded
// into the link (zlib-framed or raw), or POSTed as text; each refusal with
// its status and reason.
#include "server/embed_route.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace qvb {
namespace {

using ::testing::HasSubstr;

// window_bits 15 writes a zlib header and checksum; -15 writes raw deflate data with neither. The
// buffer is sized by deflateBound, so the single Z_FINISH call ends the stream, and the unused
// tail (avail_out) is cut off.
std::string Deflate(const std::string& text, int window_bits) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, window_bits, 8,
               Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

// Base64url without '=' padding: bits collect in bits and leave six at a time, and leftover bits
// are padded on the right with zeros. "M" (0x4D) gives 010011, which is 19 or 'T'; the last two
// bits 01 become 010000, which is 16 or 'Q'; so the result is "TQ". High bits shifted out of the
// 32-bit word are no longer needed.
std::string Base64Url(const std::string& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  uint32_t bits = 0;
  int held = 0;
  for (unsigned char c : bytes) {
    bits = (bits << 8) | c;
    held += 8;
    while (held >= 6) {
      held -= 6;
      out += kAlphabet[(bits >> held) & 63];
    }
  }
  if (held > 0) out += kAlphabet[(bits << (6 - held)) & 63];
  return out;
}

PlainRequest Get(const std::string& encoded, const std::string& query = "") {
  PlainRequest r;
  r.method = "GET";
  r.path = std::string(kEmbedPath) + "/" + encoded;
  r.query = query;
  return r;
}

constexpr char kSource[] =
    "int sign(int x) { if (x < 0) return -1; return 1; }\n"
    "int zero(void) { return 0; }\n";

std::string TitleOf(const PlainAnswer& a) {
  const size_t at = a.body.find("<title>");
  if (at == std::string::npos) return "";
  // 7 is the length of "<title>"; an answer without a title gives "".
  return a.body.substr(at + 7, a.body.find("</title>") - at - 7);
}

TEST(EmbedRouteTest, ALinkCarriesItsSourceDeflated) {
  for (int bits : {15, -15}) {  // zlib-framed and raw deflate
    SCOPED_TRACE(bits);
    const std::string link = Base64Url(Deflate(kSource, bits));
    PlainAnswer a = AnswerEmbedCall(Get(link));
    EXPECT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.HeaderValue("Content-Type"), "image/svg+xml");
    EXPECT_EQ(TitleOf(a), "int sign(int x)");
    // The title names the chosen function: function=zero picks it by name, and line=2 picks it by
    // its line in kSource.
    EXPECT_EQ(TitleOf(AnswerEmbedCall(Get(link, "function=zero"))),
              "int zero(void)");
    EXPECT_EQ(TitleOf(AnswerEmbedCall(Get(link, "line=2&style=rows"))),
              "int zero(void)");
  }
  // Statements alone are drawn as one body.
  PlainAnswer snippet =
      AnswerEmbedCall(Get(Base64Url(Deflate("x = 1; if (x) y();", 15))));
  EXPECT_EQ(snippet.status, 200);
  EXPECT_THAT(snippet.body, HasSubstr(">y();<"));
  PlainRequest post;
  post.method = "POST";
  post.path = kEmbedPath;
  post.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
  post.body = kSource;
  EXPECT_EQ(TitleOf(AnswerEmbedCall(post)), "int sign(int x)");
}

TEST(EmbedRouteTest, EveryRefusalSaysWhy) {
  const std::string link = Base64Url(Deflate(kSource, 15));
  // A link that inflates past the limit: 8 MiB of one byte.
  const std::string bomb = Base64Url(Deflate(std::string(8 << 20, 'a'), 15));
  PlainRequest text;
  text.method = "POST";
  text.path = kEmbedPath;
  text.headers = {{"Content-Type", "application/json"}};
  text.body = kSource;
  struct Case {
    PlainRequest request;
    int status;
    std::string reason;
  };
  // Each refusal is one line of plain text, and the whole body must equal its reason.
  for (const Case& c : std::vector<Case>{
           {Get("a!b"), 400, "the link is not base64url: it holds '!'\n"},
           {Get(Base64Url("plain text")), 400,
            "the link does not hold deflated data: encode the source with "
            "deflate and base64url\n"},
           {Get(bomb), 413, "the source is larger than 4194304 bytes\n"},
           {Get(link, "function=nope"), 404,
            "no such function in the source\n"},
           {Get(link, "width=7"), 400,
            "width must be a whole number from 30 to 1000\n"},
           {Get(link, "scale=2"), 400,
            "unknown parameter scale: a link takes function, line, style, "
            "labels and width\n"},
           {text, 415, "send the source as text/plain\n"},
       }) {
    SCOPED_TRACE(c.reason);
    PlainAnswer a = AnswerEmbedCall(c.request);
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.body, c.reason);
  }
}

}  // namespace
}  // namespace qvb
