// The JSON API and the web page's files over real HTTP on loopback: the
// diagrams come back as `vons convert` draws them, functions are chosen by
// name and line, pictures download with their names, every refusal has
// its status and exact message, and the OpenAPI document lists every path.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "pipeline/picture_conversion.h"
#include "protocol/service_binding.h"
#include "protocol/soap_envelope_writer.h"
#include "server/api_request.h"
#include "server/conversion_server.h"
#include "tests/server/raw_connection.h"
#include "tests/server/raw_http.h"

namespace qvb {
namespace {

using Json = nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::RawRequest;
using testing::RawResponse;
using testing::SendRaw;
using ::testing::StartsWith;

constexpr char kTwoFunctions[] =
    "int f(int x) { if (x) return 1; return 0; }\n"
    "\n"
    "void g(void) { while (1) {} }\n";

// `vons convert --width 40 --function f` of kTwoFunctions, in UTF-8, with
// LF in place of CR LF.
constexpr char kDiagramOfF[] =
    "┌──────────────────────────────────────┐\n"
    "│T                 x                  F│\n"
    "├─────────────────────┬────────────────┤\n"
    "│return 1;            │                │\n"
    "├─────────────────────┴────────────────┤\n"
    "│return 0;                             │\n"
    "└──────────────────────────────────────┘\n";

// The header list every well-formed JSON request sends; the refusal table reuses it so that only
// the Content-Type cases differ from it.
const std::vector<std::string> kJson = {"Content-Type: application/json"};

// Each test gets a fresh fixture and so its own server, started in SetUp and stopped with the
// fixture, so no state carries over between tests.
class JsonApiTest : public ::testing::Test {
 protected:
  // Binds loopback only; port 0 asks the system for a free port, which Port() reports afterwards
  // to every request helper.
  void SetUp() override { server_.Start("127.0.0.1", 0, 4); }

  // Serializes the JSON with dump() and posts it with the JSON Content-Type, one SendRaw call per
  // request.
  RawResponse Post(const std::string& path, const Json& request) {
    return SendRaw(server_.Port(), {"POST", path, kJson, request.dump()});
  }

  // The answer of kConvertPath, which must be 200 JSON.
  Json Convert(const Json& request) {
    // Checked with EXPECT rather than ASSERT, so both the status and the content type are reported
    // before parsing.
    RawResponse r = Post("/api/v1/convert", request);
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.content_type, "application/json");
    // If the server answered with something other than JSON, parse throws, and gtest reports the
    // exception as a failure of the running test.
    return Json::parse(r.body);
  }

  ConversionServer server_;
};

TEST_F(JsonApiTest, TextDiagramsAreUtf8RowsEndedByLf) {
  Json answer =
      Convert({{"source", kTwoFunctions}, {"format", "text"}, {"width", 40}});
  // ASSERT, because the lines below index both functions and would go out of range if fewer came
  // back.
  ASSERT_EQ(answer["functions"].size(), 2u);
  const Json& f = answer["functions"][0];
  EXPECT_EQ(f["name"], "f");
  EXPECT_EQ(f["line"], 1);
  EXPECT_EQ(f["declaration"], "int f(int x)");
  // Compared byte for byte with the CLI's output at width 40, which shows the server and the
  // command share one drawing.
  EXPECT_EQ(f["diagram"], kDiagramOfF);
  EXPECT_EQ(answer["functions"][1]["name"], "g");
  EXPECT_EQ(answer["functions"][1]["line"], 3);
  EXPECT_EQ(answer["notes"], Json::array());
  // Text is the default format, 100 columns the default width.
  EXPECT_EQ(
      Convert({{"source", kTwoFunctions}}),
      Convert({{"source", kTwoFunctions}, {"format", "text"}, {"width", 100}}));
  // 30 columns must give a different answer than the default, so the "width" field is applied
  // rather than ignored.
  EXPECT_NE(Convert({{"source", kTwoFunctions}}),
            Convert({{"source", kTwoFunctions}, {"width", 30}}));
}

TEST_F(JsonApiTest, SvgDiagramsAreTheBytesTheCommandWrites) {
  // The empty string stands for a request without "labels"; "de" and "en" set the matching
  // IfLabels value.
  for (const char* labels : {"", "de", "en"}) {
    Json request = {
        {"source", kTwoFunctions}, {"format", "svg"}, {"width", 60}};
    PictureOptions options;
    options.width = 60;
    if (std::string(labels) == "de") options.labels = IfLabels::kGerman;
    if (std::string(labels) == "en") options.labels = IfLabels::kEnglish;
    // Only a non-empty choice is added to the request, so the first pass checks the default labels
    // against default PictureOptions.
    if (*labels != '\0') request["labels"] = labels;
    // The expected bytes come from calling DrawPictures in process with the same options, so the
    // server must add nothing to what the library draws.
    const PictureResult expected = DrawPictures(kTwoFunctions, "", options);
    Json answer = Convert(request);
    ASSERT_EQ(answer["functions"].size(), 2u) << labels;
    // files holds one entry per function, in source order, matching the order of "functions" in
    // the answer.
    EXPECT_EQ(answer["functions"][0]["diagram"], expected.files[0].bytes);
    EXPECT_EQ(answer["functions"][1]["diagram"], expected.files[1].bytes);
  }
  Json german =
      Convert({{"source", kTwoFunctions}, {"format", "svg"}, {"labels", "de"}});
  // With German labels a branch is labelled "ja", which shows up as the text of an SVG element.
  EXPECT_THAT(std::string(german["functions"][0]["diagram"]),
              HasSubstr(">ja</text>"));
}

TEST_F(JsonApiTest, ChoosesFunctionsByNameAndLine) {
  const std::string source =
      "struct A { int f(); };\n"
      "int A::f() { return 1; }\n"
      "int f(int x) { return x; }\n"
      "int f(double x) { return 2; }\n"
      "int g() { return 3; }\n";
  // Reduces an answer to "name:line" strings, so a whole choice can be compared in one matcher.
  auto names = [&](const Json& request) {
    std::vector<std::string> out;
    const Json answer = Convert(request);
    for (const Json& f : answer["functions"]) {
      out.push_back(std::string(f["name"]) + ":" +
                    std::to_string(int(f["line"])));
    }
    return out;
  };
  EXPECT_THAT(names({{"source", source}, {"function", "f"}}),
              ElementsAre("A::f:2", "f:3", "f:4"));
  EXPECT_THAT(names({{"source", source}, {"function", "A::f"}}),
              ElementsAre("A::f:2"));
  EXPECT_THAT(names({{"source", source}, {"function", "f"}, {"line", 4}}),
              ElementsAre("f:4"));
  // "line" alone, with no name, chooses the function that starts there.
  EXPECT_THAT(names({{"source", source}, {"line", 5}}), ElementsAre("g:5"));
}

// "active_only" with "defines" and "undefines" draws what the CLI's
// --active-only with -D and -U draws, in text and pictures.
TEST_F(JsonApiTest, OnlyTheCompiledBranchesOnRequest) {
  const std::string source =
      "int f(int x)\n{\n#ifdef _WIN32\n  x = win(x);\n#else\n"
      "  x = other(x);\n#endif\n#if 0\n  dead();\n#endif\n  return x;\n}\n";
  // Adds the shared source to any request and returns the first function's diagram, so each case
  // lists only the options it varies.
  auto diagram = [&](Json request) {
    request["source"] = source;
    return std::string(Convert(request)["functions"][0]["diagram"]);
  };
  // Without "active_only" every branch is drawn, even the #if 0 block.
  const std::string all = diagram({});
  EXPECT_THAT(all, HasSubstr("win(x)"));
  EXPECT_THAT(all, HasSubstr("dead()"));
  // Without defines, only what the source decides by itself.
  const std::string own = diagram({{"active_only", true}});
  // _WIN32 is neither defined nor undefined, so that #ifdef stays undecided and is drawn, while
  // #if 0 decides itself and its body is dropped.
  EXPECT_THAT(own, HasSubstr("#ifdef _WIN32"));
  EXPECT_THAT(own, Not(HasSubstr("dead()")));
  for (const char* format : {"text", "svg"}) {
    const std::string win = diagram(
        {{"active_only", true}, {"defines", {"_WIN32"}}, {"format", format}});
    EXPECT_THAT(win, HasSubstr("win(x)")) << format;
    EXPECT_THAT(win, Not(HasSubstr("other(x)"))) << format;
    // With _WIN32 defined the condition is settled, so the directive itself no longer appears in
    // text or SVG.
    EXPECT_THAT(win, Not(HasSubstr("#ifdef"))) << format;
  }
  // Undefines come after defines.
  const std::string other = diagram({{"active_only", true},
                                     {"defines", {"_WIN32=1"}},
                                     {"undefines", {"_WIN32"}}});
  // Defined as 1 and then undefined: the undefine wins, so the #else branch is the one drawn.
  EXPECT_THAT(other, HasSubstr("other(x)"));
  EXPECT_THAT(other, Not(HasSubstr("win(x)")));
  // A hostile list is cut at once.
  Json many = Json::array();
  // kMaxApiMacros + 1 entries, one name past the cap; the expected message fixes that cap at 1000.
  for (size_t i = 0; i <= kMaxApiMacros; ++i) many.push_back("M");
  RawResponse r =
      Post("/api/v1/convert",
           {{"source", source}, {"active_only", true}, {"defines", many}});
  EXPECT_EQ(r.status, 400);
  EXPECT_THAT(r.body, HasSubstr("hold at most 1000 names"));
}

TEST_F(JsonApiTest, NotesNameBodiesThatNeverCloseAndEmptySources) {
  Json answer = Convert({{"source",
                          "int ok() { return 0; }\nint broken() {"
                          " if (x) {\n"}});
  ASSERT_EQ(answer["functions"].size(), 1u);
  EXPECT_THAT(answer["notes"],
              ElementsAre("line 2: the body of broken never closes, so it "
                          "has no diagram"));
  // A comment alone holds no function: an empty list and a single note, still with status 200.
  Json empty = Convert({{"source", "/* nothing */\n"}});
  EXPECT_EQ(empty["functions"], Json::array());
  EXPECT_THAT(empty["notes"], ElementsAre("the source holds no function"));
}

TEST_F(JsonApiTest, PicturesDownloadWithTheirNames) {
  const Json choose_f = {{"source", kTwoFunctions}, {"function", "f"}};
  // Per format: the value sent, the expected Content-Type, the download name, and leading bytes
  // that mark the file kind.
  struct Case {
    const char* format;
    const char* content_type;
    const char* file_name;
    const char* starts;
  };
  // The text download starts with the declaration line, followed by the diagram's top-left corner
  // character in UTF-8.
  for (const Case& c : {Case{"svg", "image/svg+xml", "f.svg", "<?xml"},
                        Case{"png", "image/png", "f.png", "\x89PNG\r\n"},
                        Case{"pdf", "application/pdf", "f.pdf", "%PDF-"},
                        Case{"text", "text/plain; charset=utf-8", "f.txt",
                             "int f(int x)\n\xE2\x94\x8C"}}) {
    Json request = choose_f;
    request["format"] = c.format;
    RawResponse r = Post("/api/v1/picture", request);
    EXPECT_EQ(r.status, 200) << c.format << ": " << r.body;
    EXPECT_EQ(r.content_type, c.content_type);
    EXPECT_EQ(r.headers["content-disposition"],
              std::string("attachment; filename=\"") + c.file_name + "\"");
    EXPECT_THAT(r.body, StartsWith(c.starts)) << c.format;
  }
  PictureOptions options;
  options.only_functions = {"f"};
  // Without "format", the picture equals what DrawPictures makes with default options for f alone.
  EXPECT_EQ(Post("/api/v1/picture", choose_f).body,
            DrawPictures(kTwoFunctions, "", options).files[0].bytes);
  // A PDF holds every chosen function; a name that is no file name's is
  // made safe.
  RawResponse pdf =
      Post("/api/v1/picture", {{"source", kTwoFunctions}, {"format", "pdf"}});
  // Both functions go into one PDF, so it is named after no single function.
  EXPECT_EQ(pdf.headers["content-disposition"],
            "attachment; filename=\"diagrams.pdf\"");
  RawResponse odd =
      Post("/api/v1/picture",
           {{"source", "int A::operator\"\" _x(const char*) { return 1; }\n"}});
  EXPECT_EQ(odd.status, 200) << odd.body;
  // Worked example: "A::operator\"\" _x" becomes "A.operator____x"; "::" turns into ".", the two
  // quotes and the space each turn into "_", and these three join the name's own underscore before
  // "x".
  EXPECT_EQ(odd.headers["content-disposition"],
            "attachment; filename=\"A.operator____x.svg\"");
}

// One refused request: a name used in the test name, the path, raw headers and body, the expected
// status, and the exact "error" text.
struct RefusalCase {
  const char* name;
  std::string path;
  std::vector<std::string> headers;
  std::string body;
  long status;
  std::string error;
};

std::vector<RefusalCase> Refusals() {
  const std::string convert = "/api/v1/convert";
  const std::string picture = "/api/v1/picture";
  // A JSON fragment pasted into raw bodies, so cases can repeat a key or break the syntax, which a
  // Json object could not produce.
  const std::string src = "\"source\": \"int f() { return 1; }\"";
  // In the UTF-8 case, 0xFF sits at offset 22, counting from 0 over the 22 bytes before it. 1e999
  // overflows a double, and 99999999999999999999 is past any 64-bit integer, so both fail as
  // non-numbers, while 1001 gets the range message.
  return {
      {"FormContentType",
       convert,
       {"Content-Type: text/plain"},
       "{" + src + "}",
       415,
       "unsupported Content-Type \"text/plain\": send the request as "
       "application/json"},
      {"NotJson", convert, kJson, "hello", 400,
       "the request body is not JSON: parse error at line 1, column 1: "
       "syntax error while parsing value - invalid literal; last read: 'h'"},
      {"NotUtf8", convert, kJson, "{\"source\": \"int f() { \xFF }\"}", 400,
       "the request body is not UTF-8: byte 0xFF at offset 22 is not part of "
       "a well-formed character"},
      {"NumberPastADouble", convert, kJson, "{" + src + ", \"width\": 1e999}",
       400, "the request body is not JSON: number overflow parsing '1e999'"},
      {"NotAnObject", convert, kJson, "[1, 2]", 400,
       "the request body must be a JSON object"},
      {"NoSource", convert, kJson, "{\"width\": 50}", 400,
       "\"source\" is missing"},
      {"SourceNotString", convert, kJson, "{\"source\": 42}", 400,
       "\"source\" must be a string"},
      {"FormatOfPictures", convert, kJson, "{" + src + ", \"format\": \"png\"}",
       400, "\"format\" must be \"text\" or \"svg\""},
      {"UnknownPictureFormat", picture, kJson,
       "{" + src + ", \"format\": \"gif\"}", 400,
       "\"format\" must be \"svg\", \"png\", \"pdf\" or \"text\""},
      {"WidthAsString", convert, kJson, "{" + src + ", \"width\": \"100\"}",
       400, "\"width\" must be a whole number"},
      {"WidthFraction", convert, kJson, "{" + src + ", \"width\": 100.5}", 400,
       "\"width\" must be a whole number"},
      {"WidthTooSmall", convert, kJson, "{" + src + ", \"width\": 29}", 400,
       "\"width\" must be from 30 to 1000, not 29"},
      {"WidthTooLarge", convert, kJson,
       "{" + src + ", \"width\": 99999999999999999999}", 400,
       "\"width\" must be a whole number"},
      {"WidthJustTooLarge", convert, kJson, "{" + src + ", \"width\": 1001}",
       400, "\"width\" must be from 30 to 1000, not 1001"},
      {"LineZero", convert, kJson, "{" + src + ", \"line\": 0}", 400,
       "\"line\" must be a line number, from 1"},
      {"UnknownLabels", convert, kJson, "{" + src + ", \"labels\": \"fr\"}",
       400, "\"labels\" must be \"de\" or \"en\""},
      {"UnknownField", convert, kJson, "{" + src + ", \"widht\": 50}", 400,
       "unknown field \"widht\": a request has source, format, width, "
       "function, line, labels, style, scale, paper, active_only, defines "
       "and undefines"},
      // Refused as soon as it is read: what follows is never looked at.
      {"UnknownFieldBeforeBrokenJson", convert, kJson,
       "{\"k0\": 1, \"k1\": [[[ not json", 400,
       "unknown field \"k0\": a request has source, format, width, "
       "function, line, labels, style, scale, paper, active_only, defines "
       "and undefines"},
      {"DefinesWithoutActiveOnly", convert, kJson,
       "{" + src + ", \"defines\": [\"X\"]}", 400,
       "\"defines\" and \"undefines\" choose the branches \"active_only\" "
       "draws; add \"active_only\": true"},
      {"BadDefine", convert, kJson,
       "{" + src + ", \"active_only\": true, \"defines\": [\"1X\"]}", 400,
       "\"defines\": invalid -D argument \"1X\": it does not begin with a "
       "macro name"},
      {"DefinesOfNumbers", convert, kJson,
       "{" + src + ", \"active_only\": true, \"undefines\": [1]}", 400,
       "\"undefines\" must be an array of strings"},
      {"DefinesAsString", convert, kJson,
       "{" + src + ", \"active_only\": true, \"defines\": \"X\"}", 400,
       "\"defines\" must be an array of strings"},
      {"ActiveOnlyAsString", convert, kJson,
       "{" + src + ", \"active_only\": \"yes\"}", 400,
       "\"active_only\" must be true or false"},
      {"RepeatedField", convert, kJson, "{" + src + ", " + src + "}", 400,
       "field \"source\" is given twice: a request names each field once"},
      {"FieldAsObject", convert, kJson,
       "{\"width\": {\"a\": [1, 2]}, " + src + "}", 400,
       "\"width\" must be a whole number"},
      {"NoSuchFunction", convert, kJson, "{" + src + ", \"function\": \"g\"}",
       404, "no function named g"},
      {"NoFunctionOnLine", picture, kJson,
       "{" + src + ", \"function\": \"f\", \"line\": 7}", 404,
       "no function named f at line 7"},
      {"PictureOfNothing", picture, kJson, "{\"source\": \"int x;\"}", 404,
       "the source holds no function"},
      {"PictureOfTwo", picture, kJson,
       "{\"source\": \"int f() { return 1; }\\nint g() { return 2; }\"}", 400,
       "2 functions are chosen, and this picture shows one: name it with "
       "\"function\" (and \"line\")"},
      {"PictureOfAnOpenBody", picture, kJson,
       "{\"source\": \"int f() { return 1;\"}", 400,
       "line 1: the body of f never closes, so it has no diagram"},
  };
}

// Adds a RefusalCase parameter to the ordinary fixture, so each case runs against its own fresh
// server.
class JsonApiRefusalTest : public JsonApiTest,
                           public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(JsonApiRefusalTest, AnswersItsStatusWithTheReasonInJson) {
  const RefusalCase& c = GetParam();
  // Sent through SendRaw with the case's own headers, so a wrong or missing Content-Type reaches
  // the server exactly as written.
  RawResponse r = SendRaw(server_.Port(), {"POST", c.path, c.headers, c.body});
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.content_type, "application/json");
  // ASSERT, so the parse below never runs on a body that is not JSON.
  ASSERT_TRUE(Json::accept(r.body)) << r.body;
  // The whole body must be exactly one "error" member, with no other fields.
  EXPECT_EQ(Json::parse(r.body), Json({{"error", c.error}}));
}

// Every case name becomes the instance suffix, such as
// Each/JsonApiRefusalTest.AnswersItsStatusWithTheReasonInJson/NotJson; names must stay unique
// identifiers.
INSTANTIATE_TEST_SUITE_P(Each, JsonApiRefusalTest,
                         ::testing::ValuesIn(Refusals()),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(JsonApiTest, RefusesWhatHttpRulesOutInJsonToo) {
  // A client library adds a Content-Type of its own: a raw connection
  // sends none.
  testing::RawConnection raw(server_.Port());
  // Content-Length 2 matches the "{}" body exactly, so the request is complete and only the
  // missing Content-Type is wrong.
  raw.Send(
      "POST /api/v1/convert HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n"
      "\r\n{}");
  // Reads until the server closes, waiting at most 10 seconds; the JSON error follows the blank
  // line that ends the headers.
  EXPECT_THAT(
      raw.ReadToEnd(std::chrono::seconds(10)),
      ::testing::AllOf(
          StartsWith("HTTP/1.1 415 Unsupported Media Type\r\n"),
          ::testing::EndsWith("\r\n\r\n{\"error\":\"no Content-Type: send the "
                              "request as application/json\"}")));

  RawRequest large{"POST", "/api/v1/convert", kJson, ""};
  // 4 << 20 is 4194304 bytes; one byte more is the smallest body over the limit named in the
  // message.
  large.generated_bytes = (size_t{4} << 20) + 1;
  RawResponse r = SendRaw(server_.Port(), large);
  EXPECT_EQ(r.status, 413);
  EXPECT_EQ(r.body, "{\"error\":\"request body larger than 4194304 bytes\"}");
  // Sent in chunks, there is no Content-Length to judge by, yet the same oversized body still gets
  // 413.
  large.chunked = true;
  EXPECT_EQ(SendRaw(server_.Port(), large).status, 413);

  // A GET on an API path gets 405, an Allow header listing POST, and a JSON reason.
  RawResponse get = SendRaw(server_.Port(), {"GET", "/api/v1/convert", {}, ""});
  EXPECT_EQ(get.status, 405);
  EXPECT_EQ(get.allow, "POST");
  EXPECT_EQ(get.body,
            "{\"error\":\"method GET not allowed on /api/v1/convert: the API "
            "takes its requests by POST\"}");
  RawResponse nowhere = SendRaw(server_.Port(), {"GET", "/api/v2/x", {}, ""});
  // Even a path under /api that matches nothing answers with JSON.
  EXPECT_EQ(nowhere.status, 404);
  EXPECT_EQ(nowhere.content_type, "application/json");
}

TEST_F(JsonApiTest, AnswersTooLargeToSendAreRefusedWithAWayOut) {
  // 40,000 small functions: 1.5 MB of source, over 40 MB of SVG.
  std::string many;
  // Each line is about 40 bytes, so the source stays well under the 4194304-byte request limit;
  // only the size of the answer can be refused.
  for (int i = 0; i < 40000; ++i) {
    many += "int f" + std::to_string(i) + "(int x){if(x)return 1;return 0;}\n";
  }
  RawResponse all =
      Post("/api/v1/convert", {{"source", many}, {"format", "svg"}});
  EXPECT_EQ(all.status, 413);
  // 33554432 is 32 MiB; the hint names the two fields that shrink the answer.
  EXPECT_EQ(all.body,
            "{\"error\":\"the diagrams of this source are larger than 33554432 "
            "bytes: choose functions with \\\"function\\\" or "
            "\\\"line\\\"\"}");
  Json one = Convert({{"source", many}, {"format", "svg"}, {"line", 40000}});
  EXPECT_EQ(one["functions"][0]["name"], "f39999");
  RawResponse pdf =
      Post("/api/v1/picture", {{"source", many}, {"format", "pdf"}});
  EXPECT_EQ(pdf.status, 413);
  // A PDF is refused by its count of functions, with a hint naming "function".
  EXPECT_EQ(pdf.body,
            "{\"error\":\"a PDF holds at most 500 functions, and 40000 are "
            "chosen: choose fewer with \\\"function\\\"\"}");
}

TEST_F(JsonApiTest, AnswersAreCappedByTheBytesSent) {
  // 130,000 empty functions at the narrowest width: 30 MB of diagrams, 37 MB
  // of answer once names, escapes and the JSON around them are counted.
  std::string many;
  for (int i = 0; i < 130000; ++i) {
    // An empty body draws the smallest diagram, so the size comes from the number of functions
    // alone.
    many += "void f" + std::to_string(i) + "(){}\n";
  }
  // 30 is the narrowest width allowed (29 is refused), so each diagram is as small as it can be.
  RawResponse all = Post("/api/v1/convert", {{"source", many}, {"width", 30}});
  EXPECT_EQ(all.status, 413);
  // The 413 must be a short refusal in place of the answer, not part of the large answer.
  EXPECT_LE(all.body.size(), 200u);
}

// A request of many keys used to be read into an insertion-ordered object,
// whose every insertion searched the keys before it: 200,000 keys took
// minutes and held the whole byte budget meanwhile, so every other request
// waited behind it.
TEST(JsonApiHostileTest, ManyKeysAreRefusedAtTheFirstWhileOthersGoOn) {
  ConversionServer server;
  // Its own server, so the two requests below compete only with each other.
  server.Start("127.0.0.1", 0, 2);
  std::string keys = "{";
  for (int i = 0; i < 200000; ++i) {
    if (i > 0) keys += ",";
    keys += "\"k" + std::to_string(i) + "\":1";
  }
  keys += "}";
  // Both requests run on threads of their own via std::launch::async, so the small one is sent
  // while the many-keyed one is still being read or refused.
  auto hostile = std::async(std::launch::async, [&] {
    return SendRaw(server.Port(), {"POST", "/api/v1/convert", kJson, keys});
  });
  auto tiny = std::async(std::launch::async, [&] {
    return SendRaw(server.Port(),
                   {"POST", "/api/v1/convert", kJson,
                    Json{{"source", "int f() { return 1; }"}}.dump()});
  });
  // The small request must finish within 20 seconds, showing it does not wait behind the hostile
  // one.
  ASSERT_EQ(tiny.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(tiny.get().status, 200);
  ASSERT_EQ(hostile.wait_for(std::chrono::seconds(20)),
            std::future_status::ready);
  RawResponse refused = hostile.get();
  EXPECT_EQ(refused.status, 400);
  // Quotes are escaped because the body is raw JSON text; the first key, k0, is the one named.
  EXPECT_THAT(refused.body, HasSubstr("unknown field \\\"k0\\\""));
}

TEST(JsonApiHostileTest, WorkPastTheTimeLimitIsRefused) {
  ConversionServer server;
  ServerLimits limits;
  // A limit of zero means even the smallest request runs over it, so the refusal is certain.
  limits.api_time_limit = std::chrono::milliseconds(0);
  server.SetLimits(limits);
  server.Start("127.0.0.1", 0, 1);
  RawResponse r = SendRaw(server.Port(),
                          {"POST", "/api/v1/convert", kJson,
                           Json{{"source", "int f() { return 1; }"}}.dump()});
  // Running out of time answers 413, with the same hint as an answer that is too large.
  EXPECT_EQ(r.status, 413);
  EXPECT_EQ(r.body,
            "{\"error\":\"this request takes longer to answer than the "
            "server gives one request: choose functions with \\\"function\\\" "
            "or \\\"line\\\"\"}");
}

// A PNG is one file: one too large to paint as pixels is refused with the
// way out, whatever the drawing thread's memory would allow (a few
// kilobytes of source at the largest width and scale once took gigabytes).
TEST_F(JsonApiTest, PicturesPastThePixelCapAreRefused) {
  std::string tall = "void tall(int *v) {\n";
  // 300 ifs nest one diagram row after another, so the picture grows tall while the source stays
  // small.
  for (int i = 0; i < 300; ++i) {
    tall += "  if (v[" + std::to_string(i) + "]) v[0] = " + std::to_string(i) +
            ";\n";
  }
  tall += "}\n";
  // Under 8000 bytes, a small request that would still paint a huge image.
  ASSERT_LT(tall.size(), 8000u);
  RawResponse large = Post(
      "/api/v1/picture",
      {{"source", tall}, {"format", "png"}, {"width", 1000}, {"scale", 8}});
  EXPECT_EQ(large.status, 413);
  EXPECT_THAT(large.body, HasSubstr("use svg or pdf, or a smaller scale"));
  RawResponse small = Post(
      "/api/v1/picture", {{"source", tall}, {"format", "png"}, {"scale", 0.5}});
  EXPECT_EQ(small.status, 200) << small.body;
  EXPECT_EQ(small.content_type, "image/png");
  RawResponse bad = Post("/api/v1/picture", {{"source", tall}, {"scale", 9}});
  EXPECT_EQ(bad.status, 400);
  // Range checks come before any drawing; the message quotes the field name in escaped quotes.
  EXPECT_EQ(bad.body, "{\"error\":\"\\\"scale\\\" must be from 0.25 to 8\"}");
}

TEST(JsonApiBusyTest, AnswersBusyWhenTheBudgetStaysTaken) {
  // A SOAP request as large as the service takes holds nearly the whole
  // budget while its drawing waits; a JSON request meanwhile gets 503
  // within its wait, and the SOAP request is then answered as ever.
  std::promise<void> drawing;
  // release is shared so the converter callback can wait on it while the test alone sets it.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // The stubbed conversion reports that drawing has begun, then blocks until released, so the SOAP
  // request keeps holding its budget for as long as the test needs.
  ConversionServer server([&](std::u16string_view) {
    drawing.set_value();
    released.wait();
    return std::u16string(u"\u00DA");
  });
  ServerLimits limits;
  // How long a request may wait for budget before it gets 503; the elapsed time is checked against
  // it below.
  limits.budget_wait = std::chrono::milliseconds(300);
  server.SetLimits(limits);
  server.Start("127.0.0.1", 0, 4);
  // 62 << 20 UTF-16 units of 'a', wrapped in a SOAP envelope.
  const std::string soap =
      BuildRequestEnvelope(std::u16string((size_t{62} << 20), u'a'));
  // On its own thread, because the request does not return until the stub is released.
  std::future<long> soap_status = std::async(std::launch::async, [&] {
    return SendRaw(server.Port(),
                   {"POST", kServicePath, {"Content-Type: text/xml"}, soap})
        .status;
  });
  // Waiting here ensures the SOAP request already holds the budget when the JSON request arrives.
  drawing.get_future().wait();
  const std::string source =
      "int f() { return 1; }\n/*" + std::string(3 << 20, 'x') + "*/";
  const auto start = std::chrono::steady_clock::now();
  RawResponse busy = SendRaw(server.Port(), {"POST", "/api/v1/convert", kJson,
                                             Json{{"source", source}}.dump()});
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(busy.headers["retry-after"], "5");
  EXPECT_EQ(busy.body,
            "{\"error\":\"the server is busy with other conversions: try "
            "again in a few seconds\"}");
  // The 503 must come only after the full budget_wait, not at once.
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(300));
  // Must precede soap_status.get(), which would otherwise block forever on the stubbed drawing.
  release.set_value();
  EXPECT_EQ(soap_status.get(), 200);
  // With the budget free again, the same request is drawn.
  EXPECT_EQ(SendRaw(server.Port(), {"POST", "/api/v1/convert", kJson,
                                    Json{{"source", source}}.dump()})
                .status,
            200);
}

TEST_F(JsonApiTest, TheOpenApiDocumentListsEveryPathTheServerAnswers) {
  RawResponse r =
      SendRaw(server_.Port(), {"GET", "/api/v1/openapi.json", {}, ""});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, "application/json");
  ASSERT_TRUE(Json::accept(r.body));
  Json doc = Json::parse(r.body);
  EXPECT_THAT(std::string(doc["openapi"]), StartsWith("3."));
  std::vector<std::string> paths;
  for (const auto& [path, operations] : doc["paths"].items()) {
    paths.push_back(path);
    for (const auto& [method, operation] : operations.items()) {
      // OpenAPI writes methods in lower case; HTTP sends them in upper case.
      std::string upper = method;
      for (char& ch : upper) ch = static_cast<char>(std::toupper(ch));
      // An empty body: refused by the JSON paths, but never unknown.
      RawResponse answer = SendRaw(
          server_.Port(), {upper, path, kJson, upper == "GET" ? "" : "{}"});
      EXPECT_NE(answer.status, 404) << method << " " << path;
      EXPECT_NE(answer.status, 405) << method << " " << path;
      // Whatever status actually comes back must be documented under that operation's responses.
      EXPECT_TRUE(
          operation["responses"].contains(std::to_string(answer.status)))
          << method << " " << path << " answers " << answer.status;
    }
  }
  // Superset, so the document may list more paths than these four.
  EXPECT_THAT(paths,
              ::testing::IsSupersetOf({"/api/v1/convert", "/api/v1/picture",
                                       "/api/v1/openapi.json", "/"}));
}

TEST_F(JsonApiTest, ThePageComesWithItsFilesUnderAStrictPolicy) {
  RawResponse page = SendRaw(server_.Port(), {"GET", "/", {}, ""});
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  // Scripts may come only from the page's own origin; everything else is denied by default.
  EXPECT_THAT(page.headers["content-security-policy"],
              StartsWith("default-src 'none'; script-src 'self';"));
  EXPECT_EQ(page.headers["x-content-type-options"], "nosniff");
  // Relative references only, so that the page works under any prefix.
  EXPECT_THAT(page.body, HasSubstr("src=\"app.js\""));
  EXPECT_THAT(page.body, HasSubstr("href=\"style.css\""));
  // No attribute value starts with "/", so no reference is absolute.
  EXPECT_THAT(page.body, ::testing::Not(HasSubstr("=\"/")));
  EXPECT_THAT(page.body, ::testing::Not(HasSubstr("http")));
  RawResponse script = SendRaw(server_.Port(), {"GET", "/app.js", {}, ""});
  EXPECT_EQ(script.content_type, "text/javascript; charset=utf-8");
  // The script also calls the API by a relative path, without a leading slash.
  EXPECT_THAT(script.body, HasSubstr("'api/v1/convert'"));
  EXPECT_EQ(SendRaw(server_.Port(), {"GET", "/style.css", {}, ""}).content_type,
            "text/css; charset=utf-8");
  RawResponse post = SendRaw(server_.Port(), {"POST", "/", kJson, "{}"});
  EXPECT_EQ(post.status, 405);
  // The page takes GET and HEAD only, so a POST gets 405 with both methods listed.
  EXPECT_EQ(post.allow, "GET, HEAD");
}

}  // namespace
}  // namespace qvb
