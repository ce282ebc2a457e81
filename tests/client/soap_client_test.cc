/*
 * Tests the SOAP client's exchange byte for byte against RawHttpServer, a loopback server built
 * from a function that takes a request's index and raw text and returns the reply to send, and
 * that records each raw request and its open, request and close events. Each test either calls
 * SoapClient::CtoVoNS directly or goes through ConvertBody with SoapClientFactory, then checks the
 * exact request bytes, the returned diagram or the text of the ServiceError. Answer handling is
 * table-driven, each case naming its reply and the diagram or message it expects. Credential
 * handling runs through ScriptedPrompt, which gives the client a fixed answer and keeps each
 * request it was sent, and the fixture clears the proxy variables before every test.
 */
#include "client/soap_client.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <regex>
#include <string>

#include "client/convert_body.h"
#include "platform/errors.h"
#include "protocol/soap_envelope_reader.h"
#include "protocol/soap_envelope_writer.h"
#include "tests/client/raw_http_server.h"
#include "tests/protocol/request_envelope_text.h"

namespace qvb {
namespace {

using testing::HttpReply;
using testing::RawHttpServer;
using testing::RawReply;

// The endpoint path: it appears in the request line and in the URL quoted by status, content-type,
// connection and stall errors.
constexpr char kPath[] = "/Qvb11Mi/pwsQvb10VelMi.dll/soap/IQuorvimble";

// The server side of the exchange, as the real service answers.
RawReply Echo(int, const std::string& raw) {
  // Skips the headers: the body starts 4 bytes past the CRLF CRLF separator, which is 4 bytes
  // long. The reply carries back the request's s_in text, so a call's result should equal what it
  // sent.
  std::string body = raw.substr(raw.find("\r\n\r\n") + 4);
  return HttpReply(200, "OK", "text/xml; charset=utf-8",
                   BuildResponseEnvelope(ReadRequestEnvelope(body).s_in));
}

std::string Url(const RawHttpServer& server) {
  return "http://127.0.0.1:" + std::to_string(server.Port()) + kPath;
}

class SoapClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Whatever proxy the machine has must not see loopback test traffic.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "ALL_PROXY",
                             "all_proxy", "no_proxy", "NO_PROXY"}) {
      unsetenv(name);
    }
  }
};

TEST_F(SoapClientTest, SendsTheExactRequestAndNarrowsTheEchoBack) {
  // Each case pairs a body's raw bytes with the s_in text expected in the envelope: < and & become
  // entities and each byte above 0x7F appears as a two-byte UTF-8 sequence.
  const struct {
    std::string body_bytes;
    std::string s_in_xml;
  } cases[] = {
      {"\x41\x3C\x26\xE4", "A&lt;&amp;\xC3\xA4"},
      {"\xB3\xC4", "\xC2\xB3\xC3\x84"},
      {"", ""},
  };
  for (const auto& c : cases) {
    RawHttpServer server(Echo);
    // The empty case gives an empty diagram, so this placeholder must be overwritten even when
    // nothing comes back.
    std::string diagram = "unchanged";
    ServiceCallState call;
    ConvertBody(c.body_bytes, SoapClientFactory(server.Address()), &call,
                &diagram);
    // Echo returns the s_in text, so the diagram equalling the body shows that the widening to
    // UTF-8 on the way out is undone by the narrowing on the way back.
    EXPECT_EQ(diagram, c.body_bytes);

    const std::string envelope = testing::RequestEnvelopeText(c.s_in_xml);
    ASSERT_EQ(server.Requests().size(), 1u);
    // The whole request is fixed: header order, the quoted SOAPAction, and a Content-Length equal
    // to the envelope's byte count, with no other headers.
    EXPECT_EQ(server.Requests()[0],
              std::string("POST ") + kPath + " HTTP/1.1\r\n" +
                  "Host: 127.0.0.1:" + std::to_string(server.Port()) +
                  "\r\n"
                  "User-Agent: Quorvimble-SOAP-Client/1.0\r\n"
                  "SOAPAction: \"urn:QuorvimbleIntf-IQuorvimble#CtoVoNS\"\r\n"
                  "Content-Type: text/xml\r\n"
                  "Content-Length: " +
                  std::to_string(envelope.size()) + "\r\n\r\n" + envelope);
  }
}

// Binds the SOAP envelope namespace to the prefix e rather than SOAP-ENV; the success cases show
// the reader goes by namespace, not by prefix.
std::string Envelope(const std::string& inner) {
  return "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\">" +
         inner + "</e:Envelope>";
}

// The response element sits in the unrelated namespace urn:x, and the success cases still read it.
std::string Success(const std::string& children) {
  return Envelope("<e:Body><m:CtoVoNSResponse xmlns:m=\"urn:x\">" + children +
                  "</m:CtoVoNSResponse></e:Body>");
}

TEST_F(SoapClientTest, ReadsEachKindOfAnswer) {
  const std::string kXml = "text/xml; charset=utf-8";
  const struct {
    const char* name;
    RawReply reply;
    std::string diagram;  // expected when `message` is empty
    std::string message;  // "{url}" stands for the endpoint address
  } cases[] = {
      {"Result",
       HttpReply(200, "OK", kXml,
                 Success("<Result>\xC3\x9A\xC3\x84"
                         "\xC2\xBF</Result>")),
       "\xDA\xC4\xBF", ""},
      {"Return",
       HttpReply(200, "OK", kXml, Success("<return>\xE2\x94\x82</return>")),
       "\x02", ""},
      {"odd single child", HttpReply(200, "OK", kXml, Success("<x>v</x>")), "v",
       ""},
      {"first match",
       HttpReply(200, "OK", kXml,
                 Success("<a>1</a><RETURN>2</RETURN>"
                         "<Result>3</Result>")),
       "2", ""},
      {"none matching", HttpReply(200, "OK", kXml, Success("<a/><b/>")), "",
       "The SOAP response has no result element: expected one child or one "
       "named Result or Return in <m:CtoVoNSResponse xmlns:m=\"urn:x\">"
       "<a/><b/></m:CtoVoNSResponse>"},
      {"empty result", HttpReply(200, "OK", kXml, Success("<return/>")), "",
       ""},
      {"href",
       HttpReply(200, "OK", kXml,
                 Envelope("<e:Body><r><return href=\"#r1\"/></r>"
                          "<v id=\"r1\">d</v></e:Body>")),
       "d", ""},
      {"500 with a fault",
       HttpReply(500, "Internal Server Error", kXml,
                 Envelope("<e:Body><e:Fault><faultcode>e:Server</faultcode>"
                          "<faultstring>M</faultstring></e:Fault></e:Body>")),
       "", "M"},
      {"500 with a success envelope",
       HttpReply(500, "Internal Server Error", kXml,
                 Success("<return>ok</return>")),
       "ok", ""},
      {"404", HttpReply(404, "Not Found", "text/html", "<html/>"), "",
       "Not Found (404) - URL: {url}"},
      {"302", HttpReply(302, "Found", "", "", "Location: http://x/\r\n"), "",
       "Found (302) - URL: {url}"},
      {"text/html", HttpReply(200, "OK", "TEXT/HTML", "<html/>"), "",
       "The conversion server answered with Content-Type TEXT/HTML where "
       "text/xml was expected - URL: {url}"},
      {"text/plain", HttpReply(200, "OK", "text/plain", "hello"), "",
       "The conversion server answered with Content-Type text/plain where "
       "text/xml was expected - URL: {url}"},
      {"text/html with a charset",
       HttpReply(200, "OK", "text/html; charset=utf-8",
                 Success("<return>h</return>")),
       "h", ""},
      {"malformed XML", HttpReply(200, "OK", kXml, "<a>\n<b></a>"), "",
       "The SOAP response is not well-formed XML: mismatched tag (line 2: "
       "\"<b></a>\")"},
      {"foreign envelope",
       HttpReply(200, "OK", kXml,
                 "<Envelope xmlns=\"urn:other\"><Body/></Envelope>"),
       "",
       "Invalid SOAP response: expected the element Envelope in namespace "
       "http://schemas.xmlsoap.org/soap/envelope/, found Envelope in "
       "namespace urn:other"},
      {"second Body",
       HttpReply(200, "OK", kXml,
                 Envelope("<e:Body><r><return/></r></e:Body><e:Body/>")),
       "", "Invalid SOAP response: it has a second Body"},
      {"mustUnderstand",
       HttpReply(200, "OK", kXml,
                 Envelope("<e:Header><Tx e:mustUnderstand=\"true\"/></e:Header>"
                          "<e:Body><r><return/></r></e:Body>")),
       "",
       "The SOAP response header entry Tx must be understood but was not "
       "handled"},
      {"Body without response element",
       HttpReply(200, "OK", kXml, Envelope("<e:Body/>")), "",
       "The SOAP response held no response element: its Body has no element "
       "child"},
      {"length by closing",
       {"HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n"
        "\r\n" +
            Success("<return>c</return>"),
        true},
       "c",
       ""},
  };
  // The table covers these rules: a child named Result or Return is matched without regard to case
  // and the first such child wins, a lone child is taken whatever its name, an href is followed to
  // the element with that id, a 500 whose body is a success envelope still yields its result, a
  // 302 is reported rather than followed, TEXT/HTML and text/plain are refused while text/html
  // with a charset is read, and an HTTP/1.0 answer without Content-Length is read to the end of
  // the connection.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer server([&](int, const std::string&) { return c.reply; });
    // A placeholder that a failed call must leave in place.
    std::string diagram = "previous";
    ServiceCallState call;
    try {
      ConvertBody("x", SoapClientFactory(server.Address()), &call, &diagram);
      EXPECT_EQ(c.message, "") << "succeeded";
      EXPECT_EQ(diagram, c.diagram);
    } catch (const ServiceError& e) {
      std::string expected = c.message;
      // 5 is the length of {url}, which is replaced by the address this server actually listened
      // on.
      if (size_t at = expected.find("{url}"); at != std::string::npos) {
        expected.replace(at, 5, Url(server));
      }
      EXPECT_EQ(e.what(), expected);
      // Fails a case that expected success even if the thrown message happens to be empty too.
      EXPECT_FALSE(expected.empty()) << "failed";
      EXPECT_EQ(diagram, "previous");
    }
  }
}

// The limit is 64 × 1024 × 1024 = 67108864 bytes; a body of spaces one byte past it must be
// refused with that message.
TEST_F(SoapClientTest, RefusesAnAnswerOverSixtyFourMebibytes) {
  RawHttpServer server([](int, const std::string&) {
    return HttpReply(200, "OK", "text/xml", std::string(kMaxXmlBytes + 1, ' '));
  });
  // nullptr as the second argument gives the client no credentials prompt.
  SoapClient client(server.Address(), nullptr);
  try {
    client.CtoVoNS(u"x");
    FAIL();
  } catch (const ServiceError& e) {
    EXPECT_STREQ(e.what(),
                 "The SOAP response is too large: more than the limit of "
                 "67108864 bytes (64 MiB)");
  }
}

TEST_F(SoapClientTest, AnUnreachableServerFailsNamingHostAndPort) {
  // A port that was free a moment ago and has no listener now.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // sin_port is still 0, so the system picks a free loopback port, which getsockname then reads
  // back.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  const int port = ntohs(addr.sin_port);
  // Closing frees the port with nothing listening on it, so the client's connection attempt fails.
  close(fd);

  SoapClient client({"127.0.0.1", port}, nullptr);
  try {
    client.CtoVoNS(u"x");
    FAIL();
  } catch (const ServiceError& e) {
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + kPath;
    // The message names host and port and ends with the URL and the SOAPAction, which is unquoted
    // here unlike in the request header.
    EXPECT_THAT(e.what(),
                ::testing::HasSubstr("127.0.0.1 port " + std::to_string(port)));
    EXPECT_THAT(e.what(),
                ::testing::EndsWith(
                    " - URL: " + url +
                    " - SOAPAction: urn:QuorvimbleIntf-IQuorvimble#CtoVoNS"));
  }
}

// A hung instance, or a half-open connection behind a balancer: the server
// accepts and then sends nothing, before its answer or in the middle of
// it. The call ends at the stall limit (shortened here from its 60 s).
struct Stall {
  const char* name;
  RawReply reply;
};

class SoapClientStallTest : public SoapClientTest,
                            public ::testing::WithParamInterface<Stall> {};

TEST_P(SoapClientStallTest, EndsTheCallNamingTheHost) {
  const RawReply reply = GetParam().reply;
  RawHttpServer server([&](int, const std::string&) { return reply; });
  // A stall limit of 1 s, which is why the expected message reads 1 s.
  SoapClient client(server.Address(), nullptr, std::chrono::seconds(1));
  // Run on another thread so a call that never ends fails the 60 s wait instead of hanging the
  // test.
  auto call = std::async(std::launch::async,
                         [&] { return client.CtoVoNS(u"x = 1; }"); });
  ASSERT_EQ(call.wait_for(std::chrono::seconds(60)), std::future_status::ready)
      << "the call did not end";
  try {
    call.get();
    FAIL() << "a stalled call returned";
  } catch (const ServiceError& e) {
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    EXPECT_EQ(std::string(e.what()),
              "The conversion server " + host +
                  " stopped sending: less than 1 byte a second for 1 s"
                  " - URL: http://" +
                  host + kPath +
                  " - SOAPAction: urn:QuorvimbleIntf-IQuorvimble#CtoVoNS");
  }
}

// Two stalls: one sends nothing after accepting, the other sends headers announcing 1000 bytes and
// then only the first 18 bytes of the body.
INSTANTIATE_TEST_SUITE_P(
    Table, SoapClientStallTest,
    ::testing::Values(Stall{"BeforeTheAnswer", {"", false}},
                      Stall{"InTheMiddleOfTheAnswer",
                            {"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n"
                             "Content-Length: 1000\r\n\r\n<SOAP-ENV:Envelope",
                             false}}),
    [](const ::testing::TestParamInfo<Stall>& info) {
      return std::string(info.param.name);
    });

// After one call there is no close event: the connection stays open while the client exists and
// closes once it is destroyed at the end of the block.
TEST_F(SoapClientTest, TheConnectionLivesAsLongAsTheClient) {
  RawHttpServer server(Echo);
  {
    SoapClient client(server.Address(), nullptr);
    EXPECT_EQ(client.CtoVoNS(u"a"), u"a");
    EXPECT_EQ(server.Events(),
              (std::vector<std::string>{"open 1", "request 1"}));
  }
  EXPECT_TRUE(server.WaitFor("close 1"));
}

// After a failed status the connection closes while the client still exists, unlike after a
// success.
TEST_F(SoapClientTest, AFailedStatusClosesTheConnectionAtOnce) {
  RawHttpServer server([](int, const std::string&) {
    return HttpReply(503, "Service Unavailable", "", "");
  });
  SoapClient client(server.Address(), nullptr);
  EXPECT_THROW(client.CtoVoNS(u"a"), ServiceError);
  EXPECT_TRUE(server.WaitFor("close 1"));
}

TEST_F(SoapClientTest, LoopbackServersAreCalledDirectlyDespiteAProxy) {
  RawHttpServer server(Echo);
  // Set after the server exists; a call routed to this proxy host would fail, so the echo shows
  // loopback is reached directly.
  setenv("http_proxy", "http://proxy.invalid:3128", 1);
  SoapClient client(server.Address(), nullptr);
  EXPECT_EQ(client.CtoVoNS(u"d"), u"d");
  unsetenv("http_proxy");
}

// Returns the same answer to every request and records each request in asked_ for the test to
// inspect.
class ScriptedPrompt : public CredentialsPrompt {
 public:
  explicit ScriptedPrompt(std::optional<Credentials> answer)
      : answer_(std::move(answer)) {}
  std::optional<Credentials> Ask(const CredentialsRequest& request) override {
    asked_.push_back(request);
    return answer_;
  }
  std::vector<CredentialsRequest> asked_;

 private:
  std::optional<Credentials> answer_;
};

// A 401 carrying a Basic challenge, whose header value the prompt is expected to receive
// unchanged.
RawReply Unauthorized() {
  return HttpReply(401, "Unauthorized", "text/html", "no",
                   "WWW-Authenticate: Basic realm=\"conv\"\r\n");
}

TEST_F(SoapClientTest, A401WithoutPromptFailsWithTheStatus) {
  RawHttpServer server([](int, const std::string&) { return Unauthorized(); });
  SoapClient client(server.Address(), nullptr);
  try {
    client.CtoVoNS(u"a");
    FAIL();
  } catch (const ServiceError& e) {
    // Without a prompt the 401 is reported like any other failed status, with the endpoint URL.
    EXPECT_EQ(e.what(), "Unauthorized (401) - URL: " + Url(server));
  }
}

TEST_F(SoapClientTest, A401AsksThePromptAndSendsTheSameRequestAgain) {
  RawHttpServer server([](int index, const std::string& raw) {
    // Only the first request is refused, so the retry carrying credentials gets the echo.
    return index == 0 ? Unauthorized() : Echo(index, raw);
  });
  ScriptedPrompt prompt(Credentials{"user", "pass"});
  SoapClient client(server.Address(), &prompt);
  EXPECT_EQ(client.CtoVoNS(u"body"), u"body");

  ASSERT_EQ(prompt.asked_.size(), 1u);
  // proxy false and where holding the service's host:port tell the prompt that the server itself
  // asked.
  EXPECT_FALSE(prompt.asked_[0].proxy);
  EXPECT_EQ(prompt.asked_[0].where,
            "127.0.0.1:" + std::to_string(server.Port()));
  EXPECT_EQ(prompt.asked_[0].challenge, "Basic realm=\"conv\"");
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_THAT(requests[0],
              ::testing::Not(::testing::HasSubstr("Authorization")));
  // base64("user:pass")
  std::string with_auth = requests[0];
  // The retry must equal the first request with the Authorization header added just before
  // User-Agent, so right after Host, and nothing else changed, body and Content-Length included.
  with_auth.insert(with_auth.find("User-Agent:"),
                   "Authorization: Basic dXNlcjpwYXNz\r\n");
  EXPECT_EQ(requests[1], with_auth);
}

TEST_F(SoapClientTest, RefusedCredentialsAreAskedForAgain) {
  RawHttpServer server([](int index, const std::string& raw) {
    // Two refusals before the echo, so the prompt is asked after each of them.
    return index < 2 ? Unauthorized() : Echo(index, raw);
  });
  ScriptedPrompt prompt(Credentials{"user", "wrong"});
  SoapClient client(server.Address(), &prompt);
  EXPECT_EQ(client.CtoVoNS(u"b"), u"b");
  ASSERT_EQ(prompt.asked_.size(), 2u);
  EXPECT_FALSE(prompt.asked_[0].refused);
  // The second request for credentials is marked as following a refusal of the ones already sent.
  EXPECT_TRUE(prompt.asked_[1].refused);
}

TEST_F(SoapClientTest, ACancelledPromptStopsSilently) {
  RawHttpServer server([](int, const std::string&) { return Unauthorized(); });
  ScriptedPrompt prompt(std::nullopt);
  SoapClient client(server.Address(), &prompt);
  // A cancelled prompt ends the call with SilentStop after a single request and no retry, and the
  // connection is then closed.
  EXPECT_THROW(client.CtoVoNS(u"a"), SilentStop);
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_TRUE(server.WaitFor("close 1"));
}

TEST_F(SoapClientTest, AProxyFromTheEnvironmentCanAskForCredentials) {
  RawHttpServer proxy([](int index, const std::string& raw) {
    // A 407 from the proxy is the challenge; after it the proxy echoes as the service would.
    if (index == 0) {
      return HttpReply(407, "Proxy Authentication Required", "", "",
                       "Proxy-Authenticate: Basic realm=\"gw\"\r\n");
    }
    return Echo(index, raw);
  });
  const std::string proxy_url =
      "http://127.0.0.1:" + std::to_string(proxy.Port()) + "/";
  // The client takes its proxy from http_proxy, which SetUp cleared, so the test sets it here and
  // unsets it after the call.
  setenv("http_proxy", proxy_url.c_str(), 1);
  ScriptedPrompt prompt(Credentials{"p", "q"});
  // The service's host never resolves: only the proxy is ever contacted.
  SoapClient client({"conv.invalid", 8080}, &prompt);
  EXPECT_EQ(client.CtoVoNS(u"z"), u"z");
  unsetenv("http_proxy");

  ASSERT_EQ(prompt.asked_.size(), 1u);
  // A 407 reaches the prompt with proxy set and where naming the proxy, not the service.
  EXPECT_TRUE(prompt.asked_[0].proxy);
  EXPECT_EQ(prompt.asked_[0].where,
            "127.0.0.1:" + std::to_string(proxy.Port()));
  auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Through a proxy the request line carries the service's absolute URL, host and port included.
  EXPECT_THAT(requests[0], ::testing::StartsWith(
                               std::string("POST http://conv.invalid:8080") +
                               kPath + " HTTP/1.1\r\n"));
  // base64("p:q")
  EXPECT_THAT(requests[1],
              ::testing::HasSubstr("\r\nProxy-Authorization: Basic cDpx\r\n"));
}

}  // namespace
}  // namespace qvb
