// Requests no HTTP client library would send, written on a bare socket:
// each gets its answer at once and the server goes on answering.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "client/service_client.h"
#include "client/soap_client.h"
#include "engine/diagram_engine.h"
#include "server/conversion_server.h"
#include "server/wsdl_document.h"
#include "tests/server/raw_connection.h"

namespace qvb {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Writes `request`, then reads until the server closes the connection,
// as it does after every answer; returns what was read.
std::string Exchange(int port, const std::string& request) {
  testing::RawConnection connection(port);
  if (!connection.Connected()) return "<connect failed>";
  connection.Send(request);
  return connection.ReadToEnd(std::chrono::seconds(10));
}

struct RawCase {
  const char* name;
  std::string request;
  std::string status_line;
  std::string in_answer;
};

void PrintTo(const RawCase& c, std::ostream* os) { *os << c.name; }

class RawSocketTest : public ::testing::TestWithParam<RawCase> {
 protected:
  void SetUp() override { server_.Start("127.0.0.1", 0, 2); }
  ConversionServer server_;
};

TEST_P(RawSocketTest, AnswersAtOnceAndGoesOn) {
  std::string answer = Exchange(server_.Port(), GetParam().request);
  EXPECT_THAT(answer, StartsWith(GetParam().status_line));
  EXPECT_THAT(answer, HasSubstr(GetParam().in_answer));
  std::u16string body = u"x = 1; }";
  EXPECT_EQ(
      SoapClientFactory(ServiceAddress{"127.0.0.1", server_.Port()})()->CtoVoNS(
          body),
      DrawDiagram(body));
}

const std::string kSoapPath = kServicePath;

INSTANTIATE_TEST_SUITE_P(
    Table, RawSocketTest,
    ::testing::Values(
        // HTTP/1.1: without Content-Length or chunking there is no body,
        // so the answer must not wait for one.
        RawCase{"PostWithoutLength",
                "POST " + kSoapPath +
                    " HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\n\r\n",
                "HTTP/1.1 500 ", "The SOAP request is not well-formed XML"},
        RawCase{"GarbageRequestLine", "GARBAGE\r\n\r\n", "HTTP/1.1 400 ", ""},
        RawCase{"HugeHeaderSection",
                "GET / HTTP/1.1\r\nHost: x\r\nX-Pad: " +
                    std::string(70000, 'a') + "\r\n\r\n",
                "HTTP/1.1 431 Request Header Fields Too Large\r\n",
                "\r\n\r\nrequest header section larger than 65536 bytes\n"},
        RawCase{"UnknownMethod", "BREW / HTTP/1.1\r\nHost: x\r\n\r\n",
                "HTTP/1.1 400 ", ""},
        RawCase{"GetWithABody",
                "GET /x HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello",
                "HTTP/1.1 404 ", "Connection: close"},
        RawCase{"BrokenChunks",
                "POST " + kSoapPath +
                    " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
                    "\r\nzz\r\n",
                "HTTP/1.1 400 ", "the request body could not be read"}),
    [](const ::testing::TestParamInfo<RawCase>& info) {
      return std::string(info.param.name);
    });

// A client may still be sending when its answer comes: a request refused
// for its size, or one followed by bytes the server never reads. Closing
// a socket with unread bytes resets the connection, and the reset makes
// the client's next send fail and may discard the answer before the
// client reads it. So the server reads and drops what still comes for a
// while after its answer: the client's sends go through and it reads the
// whole answer, then the end of the connection.
struct StillSending {
  const char* name;
  std::string request;
  std::string status_line;
  std::string answer_ends;
};

void PrintTo(const StillSending& c, std::ostream* os) { *os << c.name; }

class StillSendingTest : public ::testing::TestWithParam<StillSending> {
 protected:
  void SetUp() override { server_.Start("127.0.0.1", 0, 2); }
  ConversionServer server_;
};

TEST_P(StillSendingTest, TheClientIsNotResetAndReadsTheWholeAnswer) {
  testing::RawConnection client(server_.Port());
  ASSERT_TRUE(client.Connected());
  ASSERT_TRUE(client.Send(GetParam().request));
  ASSERT_THAT(client.ReadUntil("\r\n\r\n", std::chrono::seconds(10)),
              StartsWith(GetParam().status_line));
  // Time for a server that does not linger to have closed the socket; one
  // that lingers reads on for much longer.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string more(64 * 1024, 'a');
  int sent = 0;
  for (; sent < 16 && client.Send(more); ++sent) {
  }
  EXPECT_EQ(sent, 16) << "the connection was reset while the client sent";
  EXPECT_THAT(client.ReadToEnd(std::chrono::seconds(10)),
              ::testing::EndsWith(GetParam().answer_ends));
}

INSTANTIATE_TEST_SUITE_P(
    Table, StillSendingTest,
    ::testing::Values(
        // Refused in the middle of the header section.
        StillSending{
            "HeaderSectionTooLarge",
            "GET / HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(70000, 'a'),
            "HTTP/1.1 431 ",
            "request header section larger than 65536 bytes\n"},
        // Refused for its announced size at once, while the client goes
        // on sending the body it announced.
        StillSending{"BodyTooLarge",
                     "POST " + kSoapPath +
                         " HTTP/1.1\r\nHost: x\r\nContent-Type: text/xml\r\n"
                         "Content-Length: 1000000000\r\n\r\n" +
                         std::string(64 * 1024, '<'),
                     "HTTP/1.1 413 Payload Too Large\r\n",
                     "\r\n\r\nrequest body larger than 67108864 bytes\n"},
        // Answered by a worker; what follows the request is never read.
        StillSending{"AnsweredRequest", "GET /x HTTP/1.1\r\nHost: x\r\n\r\n",
                     "HTTP/1.1 404 ", std::string(kWsdlPath) + ")\n"}),
    [](const ::testing::TestParamInfo<StillSending>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace qvb
