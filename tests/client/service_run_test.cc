// The conversion run with the real SOAP client against a loopback server:
// one client and one connection per body, in order, and a failed call
// that ends the run.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "client/soap_body_converter.h"
#include "client/soap_client.h"
#include "pipeline/conversion_run.h"
#include "platform/byte_stream.h"
#include "platform/errors.h"
#include "protocol/soap_envelope_writer.h"
#include "tests/client/raw_http_server.h"

namespace qvb {
namespace {

using testing::HttpReply;
using testing::RawHttpServer;
using testing::RawReply;

constexpr char kThreeFunctions[] =
    "int a()\n{\n  return 1;\n}\n"
    "int b()\n{\n  return 2;\n}\n"
    "int c()\n{\n  return 3;\n}\n";

RawReply Diagram(std::u16string diagram) {
  return HttpReply(200, "OK", "text/xml; charset=utf-8",
                   BuildResponseEnvelope(diagram));
}

class ServiceRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears the proxy variables so the client's requests reach the loopback server directly
    // rather than any proxy the machine has configured.
    for (const char* name : {"http_proxy", "ALL_PROXY", "all_proxy"}) {
      unsetenv(name);
    }
    // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable array; the
    // run writes its diagram file into this directory.
    char tmpl[] = "/tmp/qvb-service-run-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    // rmdir removes only an empty directory, so the diagram file is unlinked first.
    unlink((dir_ + "/x.ns.txt").c_str());
    rmdir(dir_.c_str());
  }

  RunState Run(const std::string& source, const RawHttpServer& server) {
    // The converter is kept in the fixture because RunState holds only its raw pointer; it must
    // outlive the returned state and the ConvertSource call.
    converter_ = std::make_unique<SoapBodyConverter>(
        SoapClientFactory(server.Address()));
    RunState state;
    state.text_mode = TextMode::GbMode;
    state.diagram_path = dir_ + "/x.ns.txt";
    state.source_file = std::make_unique<TextReader>(MemorySource(source));
    state.converter = converter_.get();
    return state;
  }

  std::string Output() const {
    std::ifstream in(dir_ + "/x.ns.txt", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::string dir_;
  std::unique_ptr<SoapBodyConverter> converter_;
};

TEST_F(ServiceRunTest, EachBodyHasAConnectionClosedBeforeTheNextRequest) {
  RawHttpServer server([](int index, const std::string&) {
    return Diagram(index == 0 ? u"\u00DA\u00C4\u00BF" : u"\u00DA\u00BF");
  });
  RunState state =
      Run("int a()\n{\n  f();\n}\nint b()\n{\n  g();\n}\n", server);
  ConvertSource(state);

  // Each function yields its header line, the diagram narrowed from the server's UTF-16 text to
  // one byte per character, and an empty line, all with CRLF endings.
  EXPECT_EQ(Output(),
            "int a()\r\n\xDA\xC4\xBF\r\n\r\nint b()\r\n\xDA\xBF\r\n\r\n");
  // The server logs events on its own side, so the test waits for the second close before reading
  // them; the order shows the first connection closes before the second opens.
  ASSERT_TRUE(server.WaitFor("close 2"));
  EXPECT_EQ(server.Events(),
            (std::vector<std::string>{"open 1", "request 1", "close 1",
                                      "open 2", "request 2", "close 2"}));
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The s_in element begins at the first statement, without the opening brace, and ends with the
  // closing brace.
  EXPECT_NE(requests[0].find(">f(); }</s_in>"), std::string::npos);
  EXPECT_NE(requests[1].find(">g(); }</s_in>"), std::string::npos);
}

TEST_F(ServiceRunTest, AFailureAtTheSecondBodyEndsTheRun) {
  RawHttpServer server([](int index, const std::string&) {
    if (index == 1) {
      return HttpReply(
          500, "Internal Server Error", "text/xml",
          BuildFaultEnvelope("SOAP-ENV:Server", "the engine failed"));
    }
    return Diagram(u"\u00DA\u00C4\u00BF");
  });
  RunState state = Run(kThreeFunctions, server);
  try {
    ConvertSource(state);
    FAIL();
  } catch (const ServiceError& e) {
    EXPECT_STREQ(e.what(), "the engine failed");
  }
  // The run stops at the fault: the second header is already written but no diagram follows it,
  // and the third function is never sent, leaving two requests.
  EXPECT_EQ(Output(), "int a()\r\n\xDA\xC4\xBF\r\n\r\nint b()\r\n");
  ASSERT_TRUE(server.WaitFor("close 2"));
  EXPECT_EQ(server.Requests().size(), 2u);
}

}  // namespace
}  // namespace qvb
