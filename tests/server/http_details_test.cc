// The fine print of HTTP/1.1 on a bare socket: framing a client may get
// wrong, encodings in any letter case, trailers, the reason phrase of every
// status line, Connection: close once, and the bytes the log counts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "engine/diagram_engine.h"
#include "protocol/byte_units.h"
#include "protocol/service_binding.h"
#include "protocol/soap_envelope_reader.h"
#include "protocol/soap_envelope_writer.h"
#include "server/conversion_server.h"
#include "tests/server/gzip_text.h"
#include "tests/server/raw_connection.h"
#include "tests/server/request_recorder.h"

namespace qvb {
namespace {

using ::testing::EndsWith;
using testing::Gzip;
using ::testing::HasSubstr;
using testing::RawConnection;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// The time allowed for reading the server's answer on a raw connection.
constexpr auto kBound = 30s;
const std::u16string kSource = u"if (a) b(); else c(); }";

// framing holds the length or encoding headers, and the final "\r\n" ends the head, so the body
// follows directly.
std::string SoapHead(const std::string& framing) {
  return "POST " + std::string(kServicePath) +
         " HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\nSOAPAction: \"" +
         kServiceAction + "\"\r\n" + framing + "\r\n";
}

// extra headers come before Content-Length, which counts the body bytes as given, compressed or
// not.
std::string Sized(const std::string& body, const std::string& extra = "") {
  return SoapHead(extra + "Content-Length: " + std::to_string(body.size()) +
                  "\r\n") +
         body;
}

std::string Chunked(const std::string& body) {
  char size[32];
  // The chunk size is written in hex; a 300-byte envelope gives "12c". The zero-size last chunk is
  // followed by a trailer field, and the server must get past it to answer 200.
  std::snprintf(size, sizeof size, "%zx", body.size());
  return SoapHead("Transfer-Encoding: chunked\r\n") + size + "\r\n" + body +
         "\r\n0\r\nX-Checksum: 12\r\n\r\n";
}

struct DetailCase {
  const char* name;
  std::string request;
  std::string status_line;  // with its reason phrase
  // NotFound also leaves this "", so its body is not compared.
  std::string body;         // the whole body; "" when it is a diagram
};

void PrintTo(const DetailCase& c, std::ostream* os) { *os << c.name; }

std::vector<DetailCase> Cases() {
  const std::string envelope = BuildRequestEnvelope(kSource);
  const std::string gzipped = Gzip(envelope);
  const std::string bad_length =
      "the Content-Length header is not one decimal number of bytes\n";
  // A length with an exponent must be refused, not read as 1000. TruncatedGzip drops the last 8
  // bytes, the gzip trailer holding CRC-32 and size. TooLarge sends only the head, so it is
  // refused on Content-Length alone.
  return {
      {"TwoDifferentLengths",
       SoapHead("Content-Length: 3\r\nContent-Length: 4\r\n") + "abcd",
       "HTTP/1.1 400 Bad Request\r\n", bad_length},
      {"LengthWithAnExponent", SoapHead("Content-Length: 1e3\r\n") + "a",
       "HTTP/1.1 400 Bad Request\r\n", bad_length},
      {"GzipInCapitals", Sized(gzipped, "Content-Encoding: GZIP\r\n"),
       "HTTP/1.1 200 OK\r\n", ""},
      {"Brotli", Sized(gzipped, "Content-Encoding: br\r\n"),
       "HTTP/1.1 415 Unsupported Media Type\r\n",
       "unsupported Content-Encoding \"br\": send the body as it is, or "
       "gzip\n"},
      {"TruncatedGzip",
       Sized(gzipped.substr(0, gzipped.size() - 8),
             "Content-Encoding: gzip\r\n"),
       "HTTP/1.1 400 Bad Request\r\n",
       "the request body is not whole gzip data\n"},
      {"ChunkedWithATrailer", Chunked(envelope), "HTTP/1.1 200 OK\r\n", ""},
      {"TooLarge",
       SoapHead("Content-Length: " + std::to_string(kMaxXmlBytes + 1) + "\r\n"),
       "HTTP/1.1 413 Payload Too Large\r\n",
       "request body larger than 67108864 bytes\n"},
      {"PathTooLong",
       "GET /" + std::string(3000, 'p') + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 414 URI Too Long\r\n",
       "request path longer than 2048 bytes\n"},
      {"UnknownMethod", "BREW / HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 400 Bad Request\r\n", "unknown method BREW\n"},
      {"MethodNotAllowed",
       "GET " + std::string(kServicePath) + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 405 Method Not Allowed\r\n",
       "method GET not allowed on " + std::string(kServicePath) +
           ": the service takes SOAP requests by POST\n"},
      {"NotFound", "GET /nope HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 404 Not Found\r\n", ""},
  };
}

class HttpDetailTest : public ::testing::TestWithParam<DetailCase> {
 protected:
  void SetUp() override { server_.Start("127.0.0.1", 0, 2); }
  ConversionServer server_;
};

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search restarts one character past each match, so overlapping matches are counted too.
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST_P(HttpDetailTest, AnswersWithItsStatusLineAndClosesOnce) {
  const DetailCase& c = GetParam();
  RawConnection client(server_.Port());
  ASSERT_TRUE(client.Connected());
  client.Send(c.request);
  const std::string answer = client.ReadToEnd(kBound);
  EXPECT_THAT(answer, StartsWith(c.status_line));
  const size_t head_end = answer.find("\r\n\r\n");
  ASSERT_NE(head_end, std::string::npos) << answer;
  // head keeps the CRLF of the last header, so a Connection header on the last line still matches
  // "\r\nConnection: close\r\n".
  const std::string head = answer.substr(0, head_end + 2);
  EXPECT_EQ(Count(head, "\r\nConnection: "), 1u) << head;
  EXPECT_THAT(head, HasSubstr("\r\nConnection: close\r\n"));
  const std::string body = answer.substr(head_end + 4);
  // 200 answers are checked by decoding their diagram; other cases with "" as their body are
  // checked only by status line and head.
  if (c.status_line == "HTTP/1.1 200 OK\r\n") {
    EXPECT_EQ(ReadAnswerEnvelope(body), DrawDiagram(kSource));
  } else if (!c.body.empty()) {
    EXPECT_EQ(body, c.body);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HttpDetailTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<DetailCase>& info) {
                           return std::string(info.param.name);
                         });

// A client that goes away while its answer is being sent: the log counts
// what went out, not what was meant to.
TEST(HttpLogTest, CountsTheBodyBytesActuallySent) {
  constexpr size_t kAnswerChars = 16u << 20;
  Recorder recorder;
  ConversionServer server(
      [](std::u16string_view) { return std::u16string(kAnswerChars, u'x'); });
  server.SetObserver(&recorder);
  server.Start("127.0.0.1", 0, 1);
  {
    RawConnection client(server.Port());
    client.Send(Sized(BuildRequestEnvelope(kSource)));
    // Only the head is read, then the scope closes the connection.
    ASSERT_THAT(client.ReadUntil("\r\n\r\n", kBound),
                StartsWith("HTTP/1.1 200 OK\r\n"));
  }  // closes with most of the answer unread
  // Stop comes before reading the records, so the worker has logged the request.
  server.Stop();
  const std::vector<RequestRecord> records = recorder.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].status, 200);
  // A whole answer would be more than kAnswerChars bytes, so a smaller count shows that only the
  // bytes actually sent are logged.
  EXPECT_LT(records[0].response_bytes, kAnswerChars);
}

}  // namespace
}  // namespace qvb
