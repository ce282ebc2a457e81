// The service description as a SOAP toolkit reads it: fetched by GET, it
// is WSDL 1.1 for CtoVoNS over SOAP 1.1 RPC/encoded, pointing at the
// server that served it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>
#include <string>

#include "client/service_client.h"
#include "server/conversion_server.h"
#include "server/wsdl_document.h"
#include "tests/server/raw_http.h"

namespace qvb {
namespace {

using testing::RawResponse;
using testing::SendRaw;

// XPath over one parsed document, with the WSDL prefixes bound.
class WsdlQuery {
 public:
  // XML_PARSE_NONET keeps libxml2 from fetching anything over the network. The context is created
  // only if parsing produced a document, so a failed parse leaves both pointers null.
  explicit WsdlQuery(const std::string& text)
      : doc_(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr,
                           nullptr, XML_PARSE_NONET)),
        ctx_(doc_ ? xmlXPathNewContext(doc_) : nullptr) {
    // Queries must use the prefixes w and soap, bound here to the WSDL 1.1 and WSDL SOAP binding
    // namespaces, whatever prefixes the served document uses itself.
    if (ctx_) {
      xmlXPathRegisterNs(ctx_, BAD_CAST "w",
                         BAD_CAST "http://schemas.xmlsoap.org/wsdl/");
      xmlXPathRegisterNs(ctx_, BAD_CAST "soap",
                         BAD_CAST "http://schemas.xmlsoap.org/wsdl/soap/");
    }
  }
  // The context is freed before the document it points into, the reverse of creation order.
  ~WsdlQuery() {
    if (ctx_) xmlXPathFreeContext(ctx_);
    if (doc_) xmlFreeDoc(doc_);
  }
  bool Parsed() const { return doc_ != nullptr; }

  // The string value of `xpath`, e.g. of an attribute.
  std::string Value(const std::string& xpath) {
    // Wrapping the path in string() makes XPath return a string object, so a path that matches
    // nothing gives "" rather than null. "<no result>" marks an evaluation that returned nothing
    // at all.
    xmlXPathObject* result =
        xmlXPathEvalExpression(BAD_CAST("string(" + xpath + ")").c_str(), ctx_);
    std::string value = result && result->stringval
                            ? reinterpret_cast<const char*>(result->stringval)
                            : "<no result>";
    xmlXPathFreeObject(result);
    return value;
  }

 private:
  xmlDoc* doc_;
  xmlXPathContext* ctx_;
};

// Each test gets its own server on a free port with two workers. Endpoint builds the location the
// WSDL should name for a given host:port.
class WsdlTest : public ::testing::Test {
 protected:
  void SetUp() override { server_.Start("127.0.0.1", 0, 2); }
  std::string Endpoint(const std::string& host_port) {
    return "http://" + host_port + kServicePath;
  }
  ConversionServer server_;
};

TEST_F(WsdlTest, DescribesCtoVoNSAsRpcEncodedAtThisServer) {
  RawResponse r = SendRaw(server_.Port(), {"GET", kWsdlPath, {}, ""});
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, "text/xml; charset=utf-8");
  WsdlQuery q(r.body);
  ASSERT_TRUE(q.Parsed()) << r.body;

  const std::string host_port = "127.0.0.1:" + std::to_string(server_.Port());
  EXPECT_EQ(q.Value("/w:definitions/@targetNamespace"), kServiceNamespace);
  EXPECT_EQ(q.Value("//w:service/w:port/soap:address/@location"),
            Endpoint(host_port));
  EXPECT_EQ(q.Value("//w:binding/soap:binding/@style"), "rpc");
  EXPECT_EQ(q.Value("//w:binding/soap:binding/@transport"),
            "http://schemas.xmlsoap.org/soap/http");
  EXPECT_EQ(q.Value("//w:binding/w:operation/@name"), "CtoVoNS");
  EXPECT_EQ(q.Value("//w:binding/w:operation/soap:operation/@soapAction"),
            kServiceAction);
  for (const char* direction : {"input", "output"}) {
    std::string body =
        std::string("//w:binding/w:operation/w:") + direction + "/soap:body";
    EXPECT_EQ(q.Value(body + "/@use"), "encoded");
    EXPECT_EQ(q.Value(body + "/@namespace"), kServiceNamespace);
    EXPECT_EQ(q.Value(body + "/@encodingStyle"),
              "http://schemas.xmlsoap.org/soap/encoding/");
  }
  // The binding's port type, its operation and its messages hang together.
  EXPECT_EQ(q.Value("//w:binding/@type"),
            "tns:" + q.Value("//w:portType/@name"));
  // Message references are qualified names. substr(4) drops a four-character prefix such as "tns:"
  // so the name can be matched against a message's name attribute.
  std::string input = q.Value(
      "//w:portType/w:operation[@name='CtoVoNS']"
      "/w:input/@message");
  std::string output = q.Value(
      "//w:portType/w:operation[@name='CtoVoNS']"
      "/w:output/@message");
  EXPECT_EQ(
      q.Value("//w:message[@name='" + input.substr(4) + "']/w:part/@name"),
      "s_in");
  EXPECT_EQ(
      q.Value("//w:message[@name='" + input.substr(4) + "']/w:part/@type"),
      "xsd:string");
  EXPECT_EQ(
      q.Value("//w:message[@name='" + output.substr(4) + "']/w:part/@type"),
      "xsd:string");
}

// A named host with a port and a bracketed IPv6 host are used as they stand. A value that would
// break out of the XML attribute, or an empty Host, falls back to the bound address.
TEST_F(WsdlTest, NamesTheHostTheClientUsedOrElseTheBoundOne) {
  struct Case {
    std::string host_header;
    std::string expected_host_port;
  };
  const std::string bound = "127.0.0.1:" + std::to_string(server_.Port());
  for (const Case& c :
       {Case{"Host: conversion.example:8080", "conversion.example:8080"},
        Case{"Host: [::1]:99", "[::1]:99"},
        Case{"Host: evil\"/><x a=\"", bound}, Case{"Host:", bound}}) {
    RawResponse r =
        SendRaw(server_.Port(), {"GET", kWsdlPath, {c.host_header}, ""});
    ASSERT_EQ(r.status, 200) << c.host_header;
    WsdlQuery q(r.body);
    ASSERT_TRUE(q.Parsed()) << c.host_header;
    EXPECT_EQ(q.Value("//w:service/w:port/soap:address/@location"),
              Endpoint(c.expected_host_port))
        << c.host_header;
  }
}

// HEAD gives the same status and content type as GET, but an empty body.
TEST_F(WsdlTest, HeadGivesTheHeadersOnly) {
  RawResponse r = SendRaw(server_.Port(), {"HEAD", kWsdlPath, {}, ""});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.content_type, "text/xml; charset=utf-8");
  EXPECT_EQ(r.body, "");
}

}  // namespace
}  // namespace qvb
