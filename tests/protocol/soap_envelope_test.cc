/*
 * Tests building and reading SOAP envelopes. BuildRequestEnvelope (from UTF-16) and
 * BuildRequestEnvelopeLatin1 (from bytes) must both produce exactly the text of
 * RequestEnvelopeText. ReadRequestEnvelope and ReadAnswerEnvelope parse envelopes back: they
 * follow href references and turn faults, malformed XML, document type declarations, and size and
 * nesting limits into ServiceError with exact messages. Answer, Response and Request wrap XML
 * fragments in envelopes, and StderrCapture redirects descriptor 2 to check that the readers write
 * nothing there.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/errors.h"
#include "platform/utf8.h"
#include "protocol/byte_units.h"
#include "protocol/soap_envelope_reader.h"
#include "protocol/soap_envelope_writer.h"
#include "tests/protocol/request_envelope_text.h"

namespace qvb {
namespace {

// Each body byte is one Latin-1 character written as UTF-8, so 0xE4 becomes C3 A4. '<', '&' and
// '>' are escaped while quotes are not. A CR travels as &#13; so XML line-end handling cannot turn
// it into LF, and NUL and form feed become spaces.
TEST(BuildRequestEnvelopeTest, WritesTheEnvelopeWithFixedPrefixesAndEscapes) {
  struct Case {
    std::string body_bytes;
    std::string s_in_xml;
  } cases[] = {
      {"\x41\x3C\x26\xE4", "A&lt;&amp;\xC3\xA4"},
      {"\xB3\xC4", "\xC2\xB3\xC3\x84"},
      {"", ""},
      {"a > b\n#x\t\"'", "a &gt; b\n#x\t\"'"},
      // A CR would reach the server as LF; controls XML cannot carry are
      // white space in C and travel as such.
      {"x\ry", "x&#13;y"},
      {std::string("a\0b\x0C", 4), "a b "},
  };
  for (const Case& c : cases) {
    // Widen turns each byte into one UTF-16 unit, so both builders must give identical text for
    // the same bytes.
    EXPECT_EQ(BuildRequestEnvelope(Widen(c.body_bytes)),
              testing::RequestEnvelopeText(c.s_in_xml))
        << c.s_in_xml;
    EXPECT_EQ(BuildRequestEnvelopeLatin1(c.body_bytes),
              testing::RequestEnvelopeText(c.s_in_xml))
        << c.s_in_xml;
  }
}

// The values include a CR, "]]>", a literal "&amp;" that must come back as five characters, a
// surrogate pair, and leading and trailing spaces; none may be trimmed, normalised or decoded
// twice.
TEST(SoapRoundTripTest, TheServerReadsWhatTheClientSentAndBack) {
  const std::u16string values[] = {u"",
                                   u"A<&\u00E4",
                                   u"\u00DA\u00C4\u00BF\u00B3",
                                   u"x\ry\nz\t ",
                                   u"]]> &amp; \U0001F600",
                                   u"  leading and trailing  "};
  for (const std::u16string& v : values) {
    SoapRequest request = ReadRequestEnvelope(BuildRequestEnvelope(v));
    EXPECT_EQ(request.operation, "CtoVoNS");
    EXPECT_EQ(request.operation_namespace, "urn:QuorvimbleIntf-IQuorvimble");
    EXPECT_EQ(request.s_in, v);
    EXPECT_EQ(ReadAnswerEnvelope(BuildResponseEnvelope(v)), v);
  }
}

TEST(SoapRoundTripTest, TextsLargerThanTheParsersDefaultLimitTravelWhole) {
  // 12 million units: the diagram of a long body, past libxml2's 10 MB
  // default for one text node, still inside the 64 MiB message limit.
  std::u16string big;
  big.reserve(12000000);
  while (big.size() < 12000000) big += u"\u00B3 row of text     \u00C4\u00C4";
  EXPECT_EQ(ReadAnswerEnvelope(BuildResponseEnvelope(big)), big);
  EXPECT_EQ(ReadRequestEnvelope(BuildRequestEnvelope(big)).s_in, big);
}

// The faultstring carries '<', '&' and a UTF-8 'ä'; what() must give the text unescaped and still
// in UTF-8.
TEST(SoapRoundTripTest, AFaultEnvelopeFailsWithItsFaultstring) {
  try {
    ReadAnswerEnvelope(
        BuildFaultEnvelope("SOAP-ENV:Client", "bad <s_in> & \xC3\xA4"));
    FAIL();
  } catch (const ServiceError& e) {
    EXPECT_STREQ(e.what(), "bad <s_in> & \xC3\xA4");
  }
}

// Reserving piece.size() * times units up front means the loop appends without reallocating.
std::u16string Repeated16(const std::u16string& piece, size_t times) {
  std::u16string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The prefix "e" differs from the SOAP-ENV prefix the builder writes, so passing cases show the
// readers match the envelope by namespace URI, not by prefix.
constexpr char kEnv[] =
    "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\">";

std::string Answer(const std::string& inner) {
  return std::string(kEnv) + inner + "</e:Envelope>";
}

// The response element is in the namespace "urn:x", and cases built on it succeed, so the reader
// does not require one fixed namespace for it.
std::string Response(const std::string& children) {
  return Answer("<e:Body><m:CtoVoNSResponse xmlns:m=\"urn:x\">" + children +
                "</m:CtoVoNSResponse></e:Body>");
}

// `ascii` in UTF-16LE after its byte-order mark.
std::string Utf16Le(const std::string& ascii) {
  // Starts with the FF FE mark, then gives each character as its byte followed by a zero byte:
  // "<a" becomes FF FE 3C 00 61 00.
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// Whether message is set decides the case: when it is empty the call must return value, and
// otherwise value goes unused.
struct AnswerCase {
  const char* name;
  std::string body;
  std::u16string value;                // expected when it succeeds
  std::optional<std::string> message;  // expected when it fails
};

// The common answers are covered over HTTP in soap_client_test; these are
// the finer points of the XML reading.
TEST(ReadAnswerEnvelopeTest, Table) {
  // Some points of the cases: Result is chosen over Return when both are present. The fault's
  // faultstring child is matched in either case ("FaultString"), and a fault without one yields an
  // empty message. A header entry with mustUnderstand="0" is accepted. A DOCTYPE is refused with
  // the same message whether it has an internal subset or an external id. A byte-order mark wins
  // only when the declaration agrees with it.
  const AnswerCase cases[] = {
      {"Result before Return", Response("<Result>r</Result><Return>t</Return>"),
       u"r", std::nullopt},
      {"no child of the response", Response("text only"), u"",
       "The SOAP response has no result element: expected one child or one "
       "named Result or Return in <m:CtoVoNSResponse xmlns:m=\"urn:x\">"
       "text only</m:CtoVoNSResponse>"},
      {"nil result",
       Response("<return xmlns:xsi=\"http://www.w3.org/2001/"
                "XMLSchema-instance\" xsi:nil=\"true\"/>"),
       u"", std::nullopt},
      {"mixed content", Response("<return>a<b>c</b></return>"), u"a<b>c</b>",
       std::nullopt},
      {"href to nothing", Response("<return href=\"#r9\"/>"), u"",
       "The SOAP response refers to the value #r9 but holds no element with "
       "that id"},
      {"fault",
       Answer("<e:Body><e:Fault><faultcode>e:Server</faultcode>"
              "<FaultString>engine &amp; co failed</FaultString></e:Fault>"
              "</e:Body>"),
       u"", "engine & co failed"},
      {"fault without faultstring",
       Answer("<e:Body><e:Fault><faultcode>e:Server</faultcode></e:Fault>"
              "</e:Body>"),
       u"", ""},
      {"empty body", "", u"",
       "The SOAP response is not well-formed XML: no element found (line 1: "
       "\"\")"},
      {"no namespace", "<html><body/></html>", u"",
       "Invalid SOAP response: expected the element Envelope in namespace "
       "http://schemas.xmlsoap.org/soap/envelope/, found html in no "
       "namespace"},
      {"empty envelope", Answer(""), u"",
       "Invalid SOAP response: its Envelope is empty"},
      {"second header", Answer("<e:Header/><e:Header/><e:Body/>"), u"",
       "Invalid SOAP response: it has a second Header"},
      {"header entry understood optionally",
       Answer("<e:Header><t:Tx xmlns:t=\"urn:t\" e:mustUnderstand=\"0\"/>"
              "</e:Header><e:Body><r><return>1</return></r></e:Body>"),
       u"1", std::nullopt},
      {"no body", Answer("<e:Header/>"), u"",
       "The SOAP response held no response element: its Envelope has no "
       "Body"},
      {"doctype",
       "<?xml version=\"1.0\"?><!DOCTYPE e:Envelope [<!ENTITY x \"y\">]>" +
           Response("<return>&x;</return>"),
       u"",
       "The SOAP response holds a document type declaration, which a SOAP "
       "message must not carry"},
      {"external entity",
       "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/x.dtd\">" +
           Response("<return/>"),
       u"",
       "The SOAP response holds a document type declaration, which a SOAP "
       "message must not carry"},
      {"undeclared prefix", Response("<q:return>1</q:return>"), u"",
       "The SOAP response is not well-formed XML: unbound prefix (line 1: "
       "\"<e:Envelope "
       "xmlns:e=\"http://schemas.xmlsoap.org/soap/envelop...\")"},
      {"a version XML does not have",
       "<?xml version=\"2.0\"?>" + Response("<return>1</return>"), u"",
       "The SOAP response is not well-formed XML: Unsupported version '2.0' "
       "(line 1: \"<?xml version=\"2.0\"?><e:Envelope "
       "xmlns:e=\"http://schemas.xml...\")"},
      {"declared encoding",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
           Response("<return>\xB3\xC4</return>"),
       u"\u00B3\u00C4", std::nullopt},
      {"byte-order mark", Utf16Le(Response("<return>u</return>")), u"u",
       std::nullopt},
      {"byte-order mark and declaration",
       Utf16Le("<?xml version=\"1.0\" encoding=\"utf-16\"?>" +
               Response("<return>u</return>")),
       u"u", std::nullopt},
      {"byte-order mark against the declaration",
       Utf16Le("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" +
               Response("<return>u</return>")),
       u"",
       "The SOAP response is not well-formed XML: encoding specified in XML "
       "declaration is incorrect"},
      {"UTF-16 declared in single bytes",
       "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" +
           Response("<return>u</return>"),
       u"",
       "The SOAP response is not well-formed XML: encoding specified in XML "
       "declaration is incorrect"},
  };
  // SCOPED_TRACE puts the case's name into every failure raised within this iteration.
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.message) {
      EXPECT_EQ(ReadAnswerEnvelope(c.body), c.value);
      continue;
    }
    try {
      std::u16string v = ReadAnswerEnvelope(c.body);
      // If a value comes back, only its size is printed, since the value may be long.
      ADD_FAILURE() << "returned a value of " << v.size() << " units";
    } catch (const ServiceError& e) {
      EXPECT_EQ(e.what(), *c.message);
    }
  }
}

TEST(ReadAnswerEnvelopeTest, RefusesAnswersOverTheSizeLimit) {
  // The body is all spaces and one byte over the limit. It would otherwise fail as ill-formed XML,
  // so the size message shows that the size is checked before parsing. 67108864 is 64 × 1024 ×
  // 1024.
  std::string body(kMaxXmlBytes + 1, ' ');
  try {
    ReadAnswerEnvelope(body);
    FAIL();
  } catch (const ServiceError& e) {
    EXPECT_EQ(e.what(),
              "The SOAP response is too large: " + std::to_string(body.size()) +
                  " bytes, more than the limit of 67108864 bytes "
                  "(64 MiB)");
  }
}

// Request errors say "SOAP request" where answers say "SOAP response". An operation element with a
// child other than s_in is reported as lacking the parameter.
TEST(ReadRequestEnvelopeTest, FailsWithAClientMessage) {
  const std::pair<std::string, std::string> cases[] = {
      {Answer("<e:Body/>"),
       "Invalid SOAP request: its Body has no operation element"},
      {Answer("<e:Header/>"), "Invalid SOAP request: its Envelope has no Body"},
      {Answer("<e:Body><n:CtoVoNS xmlns:n=\"urn:q\"><x/></n:CtoVoNS></e:Body>"),
       "Invalid SOAP request: the operation CtoVoNS has no s_in parameter"},
      {"<x/>",
       "Invalid SOAP request: expected the element Envelope in namespace "
       "http://schemas.xmlsoap.org/soap/envelope/, found x in no namespace"},
      {"<!DOCTYPE x><x/>",
       "The SOAP request holds a document type declaration, which a SOAP "
       "message must not carry"},
  };
  for (const auto& [body, message] : cases) {
    try {
      ReadRequestEnvelope(body);
      // A request returned instead of thrown fails the case and prints the body that produced it.
      ADD_FAILURE() << body;
    } catch (const ServiceError& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
}

// What the code under test writes to the process's standard error, at the
// level of the file descriptor, where libxml2's own messages would go.
class StderrCapture {
 public:
  // stderr is flushed before the switch so that text buffered earlier goes to the real stderr.
  // dup2 then points descriptor 2 at the temporary file, catching writes from the C library and
  // from code that writes to the descriptor directly.
  StderrCapture() : file_(std::tmpfile()), saved_(dup(STDERR_FILENO)) {
    std::fflush(stderr);
    dup2(fileno(file_), STDERR_FILENO);
  }
  ~StderrCapture() {
    // When Finish was never called, the destructor still puts the real descriptor 2 back; a null
    // file_ marks a capture already finished.
    if (file_ != nullptr) Finish();
  }

  // The order matters: flush the pending stderr buffer into the file, restore descriptor 2, close
  // the saved copy, then rewind and read the whole file. Only one call is meaningful, since file_
  // is closed and nulled at the end.
  std::string Finish() {
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    std::string text;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) text.push_back(c);
    std::fclose(file_);
    file_ = nullptr;
    return text;
  }

 private:
  FILE* file_;
  int saved_;
};

// Text that the converter of the declared encoding rejects: libxml2
// reports it outside the parse, and it must become the parse's own error.
TEST(SoapXmlTest, EncodingFailuresBecomeTheErrorAndStayOffStandardError) {
  // Each body must fail both as a request and as an answer, with the reader's own wording around
  // the same reason text.
  const struct {
    std::string body;
    std::string reason;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"EBCDIC-US\"?><a>x</a>",
       "input conversion failed due to input error, bytes 0x78 0x3C 0x2F "
       "0x61"},
      {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>\x81\x39</a>",
       "input conversion failed due to input error, bytes 0x81 0x39 0x3C "
       "0x2F"},
  };
  for (const auto& c : cases) {
    // A fresh capture is made for each reader, so output from one cannot be counted against the
    // other.
    for (const std::string what : {"request", "response"}) {
      StderrCapture capture;
      std::string message;
      try {
        if (what == "request") {
          ReadRequestEnvelope(c.body);
        } else {
          ReadAnswerEnvelope(c.body);
        }
      } catch (const ServiceError& e) {
        message = e.what();
      }
      // Finish is compared with "", so any diagnostic the parser writes to descriptor 2 fails the
      // case.
      EXPECT_EQ(capture.Finish(), "") << what;
      EXPECT_EQ(message,
                "The SOAP " + what + " is not well-formed XML: " + c.reason);
    }
  }
}

TEST(ReadRequestEnvelopeTest, FollowsAMultiReferenceParameter) {
  // s_in holds only href="#a"; the reader resolves it to the element with id "a" elsewhere in the
  // Body and unescapes its text. operation_namespace comes from the operation element, here
  // "urn:q".
  SoapRequest r = ReadRequestEnvelope(
      Answer("<e:Body><n:CtoVoNS xmlns:n=\"urn:q\"><s_in href=\"#a\"/>"
             "</n:CtoVoNS><v id=\"a\">x&lt;y</v></e:Body>"));
  EXPECT_EQ(r.operation_namespace, "urn:q");
  EXPECT_EQ(r.s_in, u"x<y");
}

std::string Repeated(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The index keeps generated names distinct: Numbered(" a", "=\"\"", 3) gives ` a0="" a1="" a2=""`,
// where repeated attribute names would make the element ill-formed.
std::string Numbered(const std::string& before, const std::string& after,
                     size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) {
    out += before + std::to_string(i) + after;
  }
  return out;
}

// A request whose operation element is `open_operation` and whose s_in is
// `s_in_xml`.
std::string Request(const std::string& operation_attributes,
                    const std::string& s_in_xml) {
  // operation_attributes is appended right after the namespace declaration, so it must begin with
  // a space.
  return Answer("<e:Body><n:CtoVoNS xmlns:n=\"urn:q\"" + operation_attributes +
                "><s_in>" + s_in_xml + "</s_in></n:CtoVoNS></e:Body>");
}

// Each request is large in one dimension. A reader whose cost grows with
// the square of any of them (libxml2 checks every attribute of an element
// against every other) holds a core for hours on these; here each is read
// in a fraction of a second, so the suite's time-out is what would notice.
TEST(ReadRequestEnvelopeTest, ReadsLargeRequestsInEveryDimension) {
  // A null message means the request must be read and give s_in; the s_in values are the content's
  // XML text, for example "&<" for each "&amp;&#60;".
  const struct {
    const char* name;
    std::string body;
    std::u16string s_in;  // expected when it is read
    const char* message;  // expected when it is refused
  } cases[] = {
      {"half a million attributes",
       Request(Numbered(" a", "=\"\"", 500000), "x"), u"x", nullptr},
      {"half a million attributes in one namespace",
       Request(" xmlns:p=\"urn:p\"" + Numbered(" p:a", "=\"v\"", 500000), "x"),
       u"x", nullptr},
      {"a hundred thousand namespace declarations",
       Request(Numbered(" xmlns:p", "=\"urn:p\"", 100000), "x"), u"x", nullptr},
      {"a name of four million bytes",
       Request("", "<" + std::string(4000000, 'n') + "/>"),
       u"<" + std::u16string(4000000, u'n') + u"/>", nullptr},
      {"four million references", Request("", Repeated("&amp;&#60;", 2000000)),
       Repeated16(u"&<", 2000000), nullptr},
      {"a million siblings", Request("", Repeated("<a/>", 1000000)),
       Repeated16(u"<a/>", 1000000), nullptr},
      {"nesting past the limit",
       Request("", Repeated("<a>", 300) + Repeated("</a>", 300)), u"",
       "The SOAP request is not well-formed XML: elements nested deeper "
       "than 256 levels (line 1: \"<e:Envelope "
       "xmlns:e=\"http://schemas.xmlsoap.org/soap/envelop...\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      SoapRequest r = ReadRequestEnvelope(c.body);
      EXPECT_EQ(c.message, nullptr);
      // EXPECT_TRUE on the comparison keeps a failure from printing two strings of several
      // megabytes, which EXPECT_EQ would do.
      EXPECT_TRUE(r.s_in == c.s_in);
    } catch (const ServiceError& e) {
      // When a case meant to be read throws, comparing with "(read)" fails and shows the thrown
      // message.
      EXPECT_STREQ(e.what(), c.message ? c.message : "(read)");
    }
  }
}

// A comment or processing instruction in the content makes the whole content come back as sent,
// CDATA and "&amp;" included. With only CDATA and references (second case), the CDATA is unwrapped
// and "&amp;" decoded.
TEST(ReadAnswerEnvelopeTest, ContentWithMarkupIsItsXmlAsSent) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"<return>a<!-- c --><![CDATA[<b>]]>&amp;</return>",
       u"a<!-- c --><![CDATA[<b>]]>&amp;"},
      {"<return>a<![CDATA[<b>]]>&amp;</return>", u"a<b>&"},
      {"<return><?pi x?>y</return>", u"<?pi x?>y"},
  };
  for (const auto& [children, value] : cases) {
    EXPECT_EQ(ReadAnswerEnvelope(Response(children)), value) << children;
  }
}

TEST(ReadAnswerEnvelopeTest, BytesAreTheNarrowedValue) {
  const std::string body = Response(
      "<return>A\xC2\xB3\xC3\x84\xC3\xBF\xE2\x82\xAC\xE2\x94\x82"
      "\xF0\x9F\x98\x80</return>");
  EXPECT_EQ(ReadAnswerEnvelopeBytes(body), Narrow(ReadAnswerEnvelope(body)));
  // The value has eight UTF-16 units: six characters plus a surrogate pair for U+1F600. Its eight
  // bytes therefore come one per unit.
  EXPECT_EQ(ReadAnswerEnvelopeBytes(body).size(), 8u);
  // U+00DA and U+00C4 come back as the single bytes DA and C4.
  EXPECT_EQ(ReadAnswerEnvelopeBytes(BuildResponseEnvelope(u"\u00DA\u00C4x")),
            "\xDA\xC4x");
}

}  // namespace
}  // namespace qvb
