// The routes without any HTTP library: each method and path gets its
// status, content type and Allow, JSON paths answer errors in JSON, the
// page's files carry their policy, and a JSON request waits for the budget
// only as long as it was told to.
#include "server/service_routes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "protocol/service_binding.h"
#include "protocol/soap_envelope_writer.h"
#include "server/wsdl_document.h"

namespace qvb {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// One row of the route table: the request to send and what the answer must carry. The name becomes
// the instance's suffix, so each name must be unique and usable as a gtest name.
struct RouteCase {
  const char* name;
  std::string method;
  std::string path;
  HeaderList headers;
  std::string body;
  int status;
  std::string content_type;
  std::string allow;  // "" when the answer has none
  // Checked only as a prefix of the answer body, so a row names just enough of the body to tell
  // the route apart.
  std::string body_starts;
};

// The rows are built in a function because the SOAP and WSDL paths come from constants and some
// expected texts are joined from them at run time.
std::vector<RouteCase> RouteCases() {
  const std::string soap = kServicePath;
  const std::string wsdl = kWsdlPath;
  // The header name is in lower case and the media type in mixed case with a charset parameter, so
  // the JSON rows pass only if the routes compare both without regard to case and accept
  // parameters.
  const HeaderList json = {{"content-type", "Application/JSON; charset=utf-8"}};
  // Refused methods get 405 with an Allow header: "POST" on the SOAP and JSON paths, "GET, HEAD"
  // on the page. JSON paths answer refusals and unknown paths as JSON objects, the others in plain
  // text. The HEAD rows still expect a body prefix, so Answer itself returns the body for HEAD.
  return {
      {"SoapCall",
       "POST",
       soap,
       {{"Content-Type", "text/xml"}},
       BuildRequestEnvelope(u"x = 1; }"),
       200,
       "text/xml; charset=utf-8",
       "",
       "<?xml"},
      {"SoapByGet",
       "GET",
       soap,
       {},
       "",
       405,
       "text/plain; charset=utf-8",
       "POST",
       "method GET not allowed on " + soap},
      {"Wsdl",
       "GET",
       wsdl,
       {{"Host", "example.test:81"}},
       "",
       200,
       "text/xml; charset=utf-8",
       "",
       "<?xml"},
      {"Health",
       "HEAD",
       "/healthz",
       {},
       "",
       200,
       "text/plain; charset=utf-8",
       "",
       "ok\n"},
      {"Convert", "POST", "/api/v1/convert", json,
       "{\"source\": \"int f() { return 1; }\"}", 200, "application/json", "",
       "{\"functions\":[{\"name\":\"f\",\"line\":1,"},
      {"ConvertByGet",
       "GET",
       "/api/v1/convert",
       {},
       "",
       405,
       "application/json",
       "POST",
       "{\"error\":\"method GET not allowed"},
      {"Picture", "POST", "/api/v1/picture", json,
       "{\"source\": \"int f() { return 1; }\"}", 200, "image/svg+xml", "",
       "<?xml"},
      {"OpenApi",
       "GET",
       "/api/v1/openapi.json",
       {},
       "",
       200,
       "application/json",
       "",
       "{"},
      {"Page",
       "GET",
       "/",
       {},
       "",
       200,
       "text/html; charset=utf-8",
       "",
       "<!DOCTYPE html>"},
      {"Script",
       "HEAD",
       "/app.js",
       {},
       "",
       200,
       "text/javascript; charset=utf-8",
       "",
       "//"},
      {"PageByPost",
       "POST",
       "/",
       {},
       "x",
       405,
       "text/plain; charset=utf-8",
       "GET, HEAD",
       "method POST not allowed on /: the page is read by GET"},
      {"Unknown",
       "GET",
       "/nope",
       {},
       "",
       404,
       "text/plain; charset=utf-8",
       "",
       "no such path (the service answers POST on " + soap},
      {"UnknownApi", "POST", "/api/v1/nope", json, "{}", 404,
       "application/json", "", "{\"error\":\"no such path (the service"},
  };
}

// gtest builds a new fixture for each row, so every row starts with an empty budget of 1 << 20 =
// 1048576 bytes.
class ServiceRoutesTest : public ::testing::TestWithParam<RouteCase> {
 protected:
  ByteBudget budget_{1 << 20};
};

// The last expectation requires that whatever an answer leased from the budget has been given back
// by the time Answer returns, for errors as well as successes.
TEST_P(ServiceRoutesTest, AnswersItsPath) {
  const RouteCase& c = GetParam();
  RouteSettings settings;
  settings.bound_host_port = "127.0.0.1:1";
  ServiceRoutes routes(settings, budget_);
  // The fields are, in order, method, path, a third field left empty, headers, body and remote
  // address.
  PlainRequest request{c.method, c.path, "", c.headers, c.body, "127.0.0.1"};
  // With draining false the health check answers "ok\n". The policy test below shows that true
  // turns it into "draining\n".
  PlainAnswer answer = routes.Answer(request, /*draining=*/false);
  EXPECT_EQ(answer.status, c.status) << answer.body;
  EXPECT_EQ(answer.HeaderValue("Content-Type"), c.content_type);
  EXPECT_EQ(answer.HeaderValue("Allow"), c.allow);
  EXPECT_THAT(answer.body, StartsWith(c.body_starts));
  EXPECT_EQ(budget_.InUse(), 0u);
}

// The lambda names each instance after its row, so a failure reads as
// Each/ServiceRoutesTest.AnswersItsPath/SoapCall.
INSTANTIATE_TEST_SUITE_P(Each, ServiceRoutesTest,
                         ::testing::ValuesIn(RouteCases()),
                         [](const ::testing::TestParamInfo<RouteCase>& info) {
                           return std::string(info.param.name);
                         });

// The settings are defaults and there is no remote address. Each page file must carry a policy
// that allows scripts and styles only from the server itself. StartsWith leaves room for further
// directives after these three.
TEST(ServiceRoutesPolicyTest, ThePageIsServedUnderAStrictPolicy) {
  ByteBudget budget(1 << 20);
  ServiceRoutes routes(RouteSettings{}, budget);
  for (const char* path : {"/", "/app.js", "/style.css"}) {
    PlainAnswer answer = routes.Answer({"GET", path, "", {}, "", ""}, false);
    EXPECT_THAT(answer.HeaderValue("Content-Security-Policy"),
                StartsWith("default-src 'none'; script-src 'self'; "
                           "style-src 'self';"))
        << path;
    EXPECT_EQ(answer.HeaderValue("X-Content-Type-Options"), "nosniff") << path;
  }
}

// A lower-case "host" header is honoured. "a b" is no host, so the WSDL falls back to
// bound_host_port. The same routes object then answers the health check with draining set.
TEST(ServiceRoutesPolicyTest, WsdlNamesTheHostAskedForElseTheBoundOne) {
  ByteBudget budget(1 << 20);
  RouteSettings settings;
  settings.bound_host_port = "127.0.0.1:1";
  ServiceRoutes routes(settings, budget);
  EXPECT_THAT(
      routes
          .Answer({"GET", kWsdlPath, "", {{"host", "h.test:9"}}, "", ""}, false)
          .body,
      HasSubstr("http://h.test:9/"));
  EXPECT_THAT(
      routes.Answer({"GET", kWsdlPath, "", {{"Host", "a b"}}, "", ""}, false)
          .body,
      HasSubstr("http://127.0.0.1:1/"));
  EXPECT_EQ(routes.Answer({"GET", "/healthz", "", {}, "", ""}, true).body,
            "draining\n");
}

// The test fills the 100-byte budget itself, so the request cannot lease anything. With busy_after
// at 50 ms, Answer gives up with 503 instead of waiting without end.
TEST(ServiceRoutesPolicyTest, AJsonRequestWaitsForTheBudgetOnlySoLong) {
  ByteBudget budget(100);
  budget.Acquire(100);
  RouteSettings settings;
  settings.busy_after = std::chrono::milliseconds(50);
  ServiceRoutes routes(settings, budget);
  const std::string body = "{\"source\": \"int f() { return 1; }\"}";
  PlainAnswer busy = routes.Answer({"POST",
                                    "/api/v1/convert",
                                    "",
                                    {{"Content-Type", "application/json"}},
                                    body,
                                    ""},
                                   false);
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(busy.HeaderValue("Retry-After"), "5");
  // The budget is still exactly the test's 100, so the refused request holds nothing.
  EXPECT_EQ(budget.InUse(), 100u);
  // Once the budget is free, the same request succeeds and gives its lease back, leaving InUse at
  // 0.
  budget.Release(100);
  EXPECT_EQ(routes
                .Answer({"POST",
                         "/api/v1/convert",
                         "",
                         {{"Content-Type", "application/json"}},
                         body,
                         ""},
                        false)
                .status,
            200);
  EXPECT_EQ(budget.InUse(), 0u);
}

}  // namespace
}  // namespace qvb
