// The conversion server over real HTTP on loopback: the SOAP client gets
// its diagram, every bad request gets its Fault or status and leaves the
// server answering, the WSDL names the server, each request is logged.
#include "server/conversion_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/convert_body.h"
#include "client/service_client.h"
#include "client/soap_client.h"
#include "engine/diagram_engine.h"
#include "platform/errors.h"
#include "protocol/byte_units.h"
#include "protocol/soap_envelope_reader.h"
#include "protocol/soap_envelope_writer.h"
#include "tests/server/raw_http.h"
#include "tests/server/request_recorder.h"

namespace qvb {
namespace {

using testing::Envelope;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using testing::RawRequest;
using testing::RawResponse;
using testing::SendRaw;
using ::testing::StartsWith;

// A body the default drawing handles; ExpectServerStillAnswers converts it after each bad request.
constexpr char kGoodBody[] = "int s = 0; if (x < 0) s = -1; return s; }";

// Each test gets its own server on a loopback port chosen by the system, with a Recorder that
// observes the requests it serves.
class ConversionServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The observer is set before Start, so even the first request is recorded.
    server_.SetObserver(&recorder_);
    // Port 0 lets the system pick a free port, which Port() then reports. The last argument is the
    // worker thread count, which Start refuses when it is negative.
    server_.Start("127.0.0.1", 0, 4);
  }

  std::shared_ptr<ServiceClient> NewClient() {
    // Each call builds a fresh SOAP client aimed at the port Start picked.
    return SoapClientFactory(ServiceAddress{"127.0.0.1", server_.Port()})();
  }

  // A real client's call must still come back right.
  void ExpectServerStillAnswers() {
    std::u16string body = Widen(kGoodBody);
    // The expected diagram is drawn in this process, so the server's default drawing must give
    // exactly what DrawDiagram gives.
    EXPECT_EQ(NewClient()->CtoVoNS(body), DrawDiagram(body));
  }

  // Declared before server_, so it is destroyed after it; the server holds its address as
  // observer.
  Recorder recorder_;
  ConversionServer server_;
};

TEST_F(ConversionServerTest, SoapClientGetsTheDiagramWithItsBytesUnchanged) {
  // GB2312 and UTF-8 bytes inside a string, and what XML must escape.
  const std::string body =
      "puts(\"\xC4\xE3\xBA\xC3 \xE4\xBD\xA0 <&>\"); return 0; }";
  ServiceCallState call;
  std::string diagram;
  ConvertBody(body,
              SoapClientFactory(ServiceAddress{"127.0.0.1", server_.Port()}),
              &call, &diagram);
  // Drawing locally through Widen and Narrow must give back the same bytes the client got. The
  // SOAP round trip must neither recode the string nor leave XML escapes in it.
  EXPECT_EQ(diagram, Narrow(DrawDiagram(Widen(body))));
  EXPECT_THAT(diagram, HasSubstr("\xC4\xE3\xBA\xC3 \xE4\xBD\xA0 <&>"));
}

// if/else nested 17 deep, about 5.6 MB: drawn with all its structure, its
// answer would be 73 MB, past the 64 MiB the client takes, and the whole
// file would fail for it.
void AppendNestedIfs(int depth, std::string& out) {
  // Each level writes an if and an else that both recurse, so depth d holds 2^d copies of the leaf
  // statements. Depth 1 gives "if (c1) { x = x + 1; y = y * 2; } else { x = x + 1; y = y * 2; } ",
  // and depth 17 gives 131072 copies.
  if (depth == 0) {
    out += "x = x + 1; y = y * 2; ";
    return;
  }
  // Conditions are named by their depth, so the outermost one is c17, which the test looks for in
  // the answer.
  const std::string c = "c" + std::to_string(depth);
  out += "if (" + c + ") { ";
  AppendNestedIfs(depth - 1, out);
  out += "} else { ";
  AppendNestedIfs(depth - 1, out);
  out += "} ";
}

TEST_F(ConversionServerTest, EveryAnswerFitsWhatTheClientTakes) {
  std::string body;
  AppendNestedIfs(17, body);
  // The closing brace ends the body, as it does in kGoodBody.
  body += "}";
  ServiceCallState call;
  std::string diagram;
  ConvertBody(body,
              SoapClientFactory(ServiceAddress{"127.0.0.1", server_.Port()}),
              &call, &diagram);
  // The server's answer equals the local drawing below, so the bound is kept by DrawDiagram itself
  // and not by the server cutting the reply.
  EXPECT_LE(diagram.size(), static_cast<size_t>(kMaxStructuredCells));
  // Still the body's structure, only less deep, and not a note.
  EXPECT_THAT(diagram, HasSubstr("c17"));
  EXPECT_EQ(diagram, Narrow(DrawDiagram(Widen(body))));
}

TEST_F(ConversionServerTest, AnswersWithXmlAndClosesTheConnection) {
  // The request is written by hand, so the status, headers and framing the server sends can be
  // checked, not only the decoded result.
  RawResponse r = SendRaw(
      server_.Port(), {"POST",
                       kServicePath,
                       {"Content-Type: text/xml",
                        std::string("SOAPAction: \"") + kServiceAction + "\""},
                       BuildRequestEnvelope(u"x = 1; }")});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, "text/xml; charset=utf-8");
  EXPECT_EQ(ReadAnswerEnvelope(r.body), DrawDiagram(u"x = 1; }"));
  // No idle connection holds a worker thread or delays Stop.
  EXPECT_EQ(r.connection, "close");
}

TEST_F(ConversionServerTest, TheHealthCheckConvertsItsOwnBody) {
  RawResponse get = SendRaw(server_.Port(), {"GET", "/healthz", {}, ""});
  EXPECT_EQ(get.status, 200);
  EXPECT_EQ(get.content_type, "text/plain; charset=utf-8");
  EXPECT_EQ(get.body, "ok\n");
  // HEAD must answer like GET, but with an empty body.
  RawResponse head = SendRaw(server_.Port(), {"HEAD", "/healthz", {}, ""});
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.body, "");
}

// One row of the bad-request table: the raw request to send and the answer it must get.
struct BadRequest {
  const char* name;
  RawRequest request;
  // Every row with a faultcode expects 500.
  long status;
  const char* faultcode;  // "" when the answer is no Fault
  std::string message;    // faultstring or text body, as it starts
  bool exact;             // message is the whole faultstring / first line
};

// Each entity level multiplies the one below: lol2 is 8 copies of lol, and lol3 is 7 copies of
// lol2, so 56. substr(22) drops the first 22 characters of the envelope, the length of the
// declaration written here, so the DOCTYPE sits before the root element. The row expects the
// DOCTYPE itself to be refused.
std::string Bomb() {
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [<!ENTITY lol \"lol\">"
         "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
         "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>" +
         Envelope("CtoVoNS", kServiceNamespace, "<s_in>&lol3;</s_in>")
             .substr(22);
}

// Built like Bomb, but with a SYSTEM entity; the row expects the same refusal of the DOCTYPE.
std::string ExternalEntity() {
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE e [<!ENTITY x SYSTEM "
         "\"file:///etc/passwd\">]>" +
         Envelope("CtoVoNS", kServiceNamespace, "<s_in>&x;</s_in>").substr(22);
}

// Returns an empty string when times is zero or less.
std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// A Content-Type without SOAPAction. The rows that use it still reach the envelope checks, so a
// missing action header is not refused; only a wrong one is.
const std::vector<std::string> kSoapHeaders = {"Content-Type: text/xml"};
const std::string kNs = kServiceNamespace;
// The answer for any body past kMaxXmlBytes, whether its size is given by Content-Length,
// announced with Expect: 100-continue, or sent chunked.
const std::string kTooLarge = "request body larger than 67108864 bytes\n";
const char kClient[] = "SOAP-ENV:Client";

std::vector<BadRequest> BadRequests() {
  // When exact is false, only the start of the message is compared, because the rest comes from
  // the XML parser or is not the point of that row.
  const std::string soap = kServicePath;
  const std::string wsdl = "/Qvb11Mi/pwsQvb10VelMi.dll/wsdl/IQuorvimble";
  // LongForeignOperationName repeats a two-byte sequence 60 times; the echoed name keeps 50 of
  // them and ends in "...". InvalidUtf8 sends the first two GB2312 bytes from the earlier test,
  // which a UTF-8 document cannot hold.
  return {
      {"NotXml",
       {"POST", soap, kSoapHeaders, "hello"},
       500,
       kClient,
       "The SOAP request is not well-formed XML: ",
       false},
      {"EmptyBody",
       {"POST", soap, kSoapHeaders, ""},
       500,
       kClient,
       "The SOAP request is not well-formed XML",
       false},
      {"ForeignEnvelope",
       {"POST", soap, kSoapHeaders,
        "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\">"
        "<e:Body/></e:Envelope>"},
       500,
       kClient,
       "Invalid SOAP request: expected the element Envelope in namespace "
       "http://schemas.xmlsoap.org/soap/envelope/, found Envelope in "
       "namespace http://www.w3.org/2003/05/soap-envelope",
       true},
      {"NoSIn",
       {"POST", soap, kSoapHeaders,
        Envelope("CtoVoNS", kNs, "<s_out>x</s_out>")},
       500,
       kClient,
       "Invalid SOAP request: the operation CtoVoNS has no s_in parameter",
       true},
      {"WrongOperation",
       {"POST", soap, kSoapHeaders, Envelope("Draw", kNs, "<s_in>x</s_in>")},
       500,
       kClient,
       "unknown operation Draw in namespace urn:QuorvimbleIntf-IQuorvimble: "
       "this service offers CtoVoNS in namespace "
       "urn:QuorvimbleIntf-IQuorvimble",
       true},
      {"LongForeignOperationName",
       {"POST", soap, kSoapHeaders,
        Envelope(Repeat("\xC3\x84", 60), kNs, "<s_in>x</s_in>")},
       500,
       kClient,
       "unknown operation " + Repeat("\xC3\x84", 50) +
           "... in namespace urn:QuorvimbleIntf-IQuorvimble: this service "
           "offers CtoVoNS in namespace urn:QuorvimbleIntf-IQuorvimble",
       true},
      {"WrongNamespace",
       {"POST", soap, kSoapHeaders,
        Envelope("CtoVoNS", "urn:other", "<s_in>x</s_in>")},
       500,
       kClient,
       "unknown operation CtoVoNS in namespace urn:other: this service "
       "offers CtoVoNS in namespace urn:QuorvimbleIntf-IQuorvimble",
       true},
      {"EntityBomb",
       {"POST", soap, kSoapHeaders, Bomb()},
       500,
       kClient,
       "The SOAP request holds a document type declaration, which a SOAP "
       "message must not carry",
       true},
      {"ExternalEntity",
       {"POST", soap, kSoapHeaders, ExternalEntity()},
       500,
       kClient,
       "The SOAP request holds a document type declaration, which a SOAP "
       "message must not carry",
       true},
      {"DeeplyNested",
       {"POST", soap, kSoapHeaders,
        Envelope(
            "CtoVoNS", kNs,
            "<s_in>" + Repeat("<a>", 5000) + Repeat("</a>", 5000) + "</s_in>")},
       500,
       kClient,
       "The SOAP request is not well-formed XML: ",
       false},
      {"InvalidUtf8",
       {"POST", soap, kSoapHeaders,
        Envelope("CtoVoNS", kNs, "<s_in>\xC4\xE3</s_in>")},
       500,
       kClient,
       "The SOAP request is not well-formed XML: ",
       false},
      {"WrongSoapAction",
       {"POST",
        soap,
        {"Content-Type: text/xml", "SOAPAction: \"urn:x#y\""},
        Envelope("CtoVoNS", kNs, "<s_in>x</s_in>")},
       500,
       kClient,
       "unknown SOAPAction \"urn:x#y\": expected "
       "\"urn:QuorvimbleIntf-IQuorvimble#CtoVoNS\"",
       true},
      {"Soap12ContentType",
       {"POST",
        soap,
        {"Content-Type: application/soap+xml"},
        Envelope("CtoVoNS", kNs, "<s_in>x</s_in>")},
       500,
       kClient,
       "SOAP 1.2 requests (application/soap+xml) are not served: this "
       "service speaks SOAP 1.1, sent as text/xml",
       true},
      {"JsonContentType",
       {"POST", soap, {"Content-Type: application/json"}, "{}"},
       500,
       kClient,
       "unsupported Content-Type \"application/json\": a SOAP 1.1 request "
       "is sent as text/xml",
       true},
      {"BodyOverLimit",
       {"POST", soap, kSoapHeaders, "", kMaxXmlBytes + 1},
       413,
       "",
       kTooLarge,
       true},
      {"BodyOverLimitAnnounced",
       {"POST",
        soap,
        {"Content-Type: text/xml", "Expect: 100-continue"},
        "",
        kMaxXmlBytes + 1},
       413,
       "",
       kTooLarge,
       true},
      {"ChunkedBodyOverLimit",
       {"POST", soap, kSoapHeaders, "", kMaxXmlBytes + 1, true},
       413,
       "",
       kTooLarge,
       true},
      {"GetOnSoapPath",
       {"GET", soap, {}, ""},
       405,
       "",
       "method GET not allowed on " + soap +
           ": the service takes SOAP requests by POST\n",
       true},
      {"PutOnWsdlPath",
       {"PUT", wsdl, {}, "x"},
       405,
       "",
       "method PUT not allowed on " + wsdl +
           ": the service description is read by GET\n",
       true},
      {"UnknownPath",
       {"GET", "/nope", {}, ""},
       404,
       "",
       "no such path (the service answers POST on " + soap + " and GET on " +
           wsdl + ")\n",
       true},
      {"PostOnUnknownPath",
       {"POST", "/soap", kSoapHeaders, "<x/>"},
       404,
       "",
       "no such path (the service ",
       false},
      {"TextItsEncodingRejects",
       {"POST", soap, kSoapHeaders,
        "<?xml version=\"1.0\" encoding=\"EBCDIC-US\"?><a>x</a>"},
       500,
       kClient,
       "The SOAP request is not well-formed XML: input conversion failed due "
       "to input error, bytes 0x78 0x3C 0x2F 0x61",
       true},
      {"PostOnTheHealthCheck",
       {"POST", "/healthz", kSoapHeaders, "<x/>"},
       405,
       "",
       "method POST not allowed on /healthz: the health check is read by GET\n",
       true},
      {"DeleteWithoutBody",
       {"DELETE", soap, {}, ""},
       405,
       "",
       "method DELETE not allowed",
       false},
      {"VeryLongPath",
       {"GET", "/" + std::string(3000, 'p'), {}, ""},
       414,
       "",
       "request path longer than 2048 bytes\n",
       true},
  };
}

// gtest prints a test parameter through a PrintTo found in its namespace. Printing only the row
// name keeps failure output short instead of dumping the whole request.
void PrintTo(const BadRequest& bad, std::ostream* out) { *out << bad.name; }

// gtest builds a new fixture for each row, so each row has its own server and recorder.
class BadRequestTest : public ConversionServerTest,
                       public ::testing::WithParamInterface<BadRequest> {};

TEST_P(BadRequestTest, GetsItsFaultOrStatusAndTheServerAnswersOn) {
  const BadRequest& bad = GetParam();
  RawResponse r = SendRaw(server_.Port(), bad.request);
  // An empty error means the exchange completed and an answer was read, so the checks below look
  // at a real response.
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.status, bad.status);
  // No answer, an error text above all, may be taken for a page.
  EXPECT_EQ(r.headers["x-content-type-options"], "nosniff");
  // faultcode is "" on plain-text rows, so its first character chooses the branch.
  if (*bad.faultcode != '\0') {
    EXPECT_EQ(r.content_type, "text/xml; charset=utf-8");
    EXPECT_THAT(r.body, HasSubstr(std::string("<faultcode>") + bad.faultcode +
                                  "</faultcode>"));
    std::string faultstring;
    // ReadAnswerEnvelope turns a Fault into a ServiceError whose what() is the faultstring. If
    // nothing is thrown, faultstring stays empty and fails below, because no Fault row expects an
    // empty message.
    try {
      ReadAnswerEnvelope(r.body);
    } catch (const ServiceError& e) {
      faultstring = e.what();
    }
    if (bad.exact) {
      EXPECT_EQ(faultstring, bad.message);
    } else {
      EXPECT_THAT(faultstring, StartsWith(bad.message));
    }
  } else {
    EXPECT_EQ(r.content_type, "text/plain; charset=utf-8");
    if (bad.exact) {
      EXPECT_EQ(r.body, bad.message);
    } else {
      EXPECT_THAT(r.body, StartsWith(bad.message));
    }
  }
  if (bad.status == 405) {
    // The 405 rows use only the SOAP path, which takes POST, and the WSDL path and health check,
    // which take GET and HEAD.
    EXPECT_EQ(r.allow, bad.request.path == kServicePath ? "POST" : "GET, HEAD");
  }
  // This runs after every row, so a request that stopped the server from answering fails here.
  ExpectServerStillAnswers();
}

INSTANTIATE_TEST_SUITE_P(Table, BadRequestTest,
                         ::testing::ValuesIn(BadRequests()),
                         [](const ::testing::TestParamInfo<BadRequest>& info) {
                           // Row names become test names, so each must be unique and contain only
                           // letters, digits and underscores.
                           return std::string(info.param.name);
                         });

TEST_F(ConversionServerTest, LogsOneRecordPerRequestWithoutTheBody) {
  std::string envelope = BuildRequestEnvelope(u"secret_value = 1; }");
  // before and after bracket the time of every record.
  const auto before = std::chrono::system_clock::now();
  RawResponse ok =
      SendRaw(server_.Port(), {"POST", kServicePath, kSoapHeaders, envelope});
  // %0A is decoded to a newline in the record, and the log line must show it escaped.
  RawResponse missing = SendRaw(server_.Port(), {"GET", "/a%0Ab", {}, ""});
  server_.Stop();  // lets every worker finish its log call
  const auto after = std::chrono::system_clock::now();

  std::vector<RequestRecord> records = recorder_.Records();
  // Stop ran first, so both workers have logged, and there must be exactly one record per request.
  ASSERT_EQ(records.size(), 2u);
  // Each worker logs after its answer has gone out, so the second request
  // may be logged first.
  if (records[0].method != "POST") std::swap(records[0], records[1]);
  EXPECT_EQ(records[0].remote, "127.0.0.1");
  EXPECT_EQ(records[0].method, "POST");
  EXPECT_EQ(records[0].path, kServicePath);
  EXPECT_EQ(records[0].status, 200);
  // The counts cover bodies only: request_bytes is the envelope, and response_bytes is the answer
  // body without its head.
  EXPECT_EQ(records[0].request_bytes, envelope.size());
  EXPECT_EQ(records[0].response_bytes, ok.body.size());
  EXPECT_EQ(records[1].status, 404);
  EXPECT_EQ(records[1].response_bytes, missing.body.size());
  EXPECT_EQ(records[1].path, "/a\nb");
  for (const RequestRecord& record : records) {
    EXPECT_GE(record.time, before);
    EXPECT_LE(record.time, after);
  }
  std::string line = FormatRequestRecord(records[1]);
  // The newline is written as \x0A, so one request stays on one line; a GET without a body logs
  // in=0.
  EXPECT_THAT(line, MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:"
                                 "[0-9]{2}\\.[0-9]{3}Z 127\\.0\\.0\\.1 GET "
                                 "/a\\\\x0Ab 404 in=0 out=.*"));
  // The POST's log line must not carry text from its body.
  EXPECT_THAT(FormatRequestRecord(records[0]),
              ::testing::Not(HasSubstr("secret")));
}

// Behind nginx every peer is the proxy: the log names the client it
// forwards for, and only when the peer is a proxy the server trusts.
TEST(ConversionServerLogTest, NamesTheClientATrustedProxyForwardsFor) {
  // Each case gets its own server and recorder, so exactly one record is expected.
  const struct {
    const char* name;
    TrustedProxies trusted;
    const char* logged;
  } cases[] = {
      {"loopback trusted by default", TrustedProxies(), "192.0.2.7"},
      {"another proxy trusted", TrustedProxies::Parse({"10.0.0.0/8"}),
       "127.0.0.1"},
  };
  // With the default, the loopback peer is a trusted proxy, so the last X-Forwarded-For entry, the
  // one that proxy added, is logged. Parse with another range replaces the default, so the peer is
  // no longer trusted and its own address is logged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    ConversionServer server;
    server.SetObserver(&recorder);
    server.SetTrustedProxies(c.trusted);
    server.Start("127.0.0.1", 0, 2);
    // The health check needs no body, so the only thing under test is the forwarding header.
    SendRaw(
        server.Port(),
        {"GET", "/healthz", {"X-Forwarded-For: 198.51.100.1, 192.0.2.7"}, ""});
    server.Stop();
    ASSERT_EQ(recorder.Records().size(), 1u);
    EXPECT_EQ(recorder.Records()[0].remote, c.logged);
  }
}

TEST(RequestLogTest, ALineStartsWithTheTimeInUtc) {
  RequestRecord record;
  // 2024-05-06 07:08:09.123 UTC.
  record.time = std::chrono::system_clock::time_point(
      std::chrono::milliseconds(1714979289123));
  record.remote = "::1";
  record.method = "POST";
  record.path = "/x";
  record.status = 200;
  record.request_bytes = 311;
  record.response_bytes = 1290;
  // 840 microseconds are printed as 0.84ms.
  record.elapsed = std::chrono::microseconds(840);
  EXPECT_EQ(FormatRequestRecord(record),
            "2024-05-06T07:08:09.123Z ::1 POST /x 200 in=311 out=1290 0.84ms");
  // An empty method and an empty path each print as "-".
  record.method.clear();
  record.path.clear();
  record.status = 408;
  EXPECT_THAT(FormatRequestRecord(record), HasSubstr("Z ::1 - - 408 in=311"));
}

TEST(ConversionServerStartTest, RefusesAPortInUseNamingIt) {
  ConversionServer first;
  first.Start("127.0.0.1", 0, 1);
  ConversionServer second;
  try {
    // This binds the port the first server holds. The error names host:port and the system's text
    // for the failure.
    second.Start("127.0.0.1", first.Port(), 1);
    FAIL() << "a second server bound the same port";
  } catch (const ServiceError& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot listen on 127.0.0.1:" + std::to_string(first.Port()) +
                  ": Address already in use");
  }
  // A failed Start leaves Port() at 0, as on a server that was never started.
  EXPECT_EQ(second.Port(), 0);
}

TEST(ConversionServerStartTest, RefusesABadPortOrThreadCount) {
  ConversionServer server;
  // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the UsageError.
  EXPECT_THROW(
      {
        try {
          server.Start("127.0.0.1", 70000, 1);
        } catch (const UsageError& e) {
          EXPECT_STREQ(e.what(), "port 70000 is out of range (0 to 65535)");
          throw;
        }
      },
      UsageError);
  EXPECT_THROW(server.Start("127.0.0.1", 0, -1), UsageError);
}

TEST(ConversionServerStartTest, StopsAndStartsAgain) {
  ConversionServer server;
  server.Start("127.0.0.1", 0, 2);
  int port = server.Port();
  EXPECT_GT(port, 0);
  server.Stop();
  // After Stop, Port() is 0 and the old port refuses connections. A second Stop is accepted, and
  // the server can then Start again on a new port.
  EXPECT_EQ(server.Port(), 0);
  EXPECT_NE(SendRaw(port, {"GET", "/", {}, ""}).error, "");
  server.Stop();
  server.Start("127.0.0.1", 0, 2);
  EXPECT_EQ(SendRaw(server.Port(), {"GET", "/nope", {}, ""}).status, 404);
}

TEST(ConversionServerStartTest, DrawsWithTheDrawingItIsGiven) {
  // The drawing may be any callable from a UTF-16 body to UTF-16 text; this one only puts brackets
  // around the body.
  ConversionServer server([](std::u16string_view body) {
    return u"[" + std::u16string(body) + u"]";
  });
  server.Start("127.0.0.1", 0, 1);
  EXPECT_EQ(
      SoapClientFactory(ServiceAddress{"127.0.0.1", server.Port()})()->CtoVoNS(
          u"x = 1;"),
      u"[x = 1;]");
  // The health check goes through the same drawing, which draws no frame.
  RawResponse health = SendRaw(server.Port(), {"GET", "/healthz", {}, ""});
  EXPECT_EQ(health.status, 503);
  EXPECT_EQ(health.body, "the built-in request came back without a diagram\n");
}

}  // namespace
}  // namespace qvb
