/*
 * Checks Host values and writes the WSDL that points SOAP toolkits at this service. The document
 * is fixed text with the namespace, operation, parameter and action spliced in from
 * service_binding.h, the same constants the SOAP endpoint checks against. Only host:port varies
 * per request, and it is XML-escaped as an attribute value.
 */
#include "server/wsdl_document.h"

#include <cctype>

#include "platform/utf8.h"
#include "protocol/service_binding.h"
#include "protocol/xml_escape.h"

namespace qvb {

bool IsPlainHostPort(std::string_view host) {
  // Only the character set and length are checked, not the layout, so "a:b:c" or "]" passes.
  if (host.empty() || host.size() > 255) return false;
  for (char c : host) {
    unsigned char u = static_cast<unsigned char>(c);
    // The cast to unsigned char keeps isalnum defined for bytes above 0x7F, which are then
    // refused.
    if (!std::isalnum(u) && c != '.' && c != '-' && c != '_' && c != ':' &&
        c != '[' && c != ']') {
      return false;
    }
  }
  return true;
}

std::string BuildWsdlDocument(std::string_view host_port) {
  const std::string ns = kServiceNamespace;
  const std::string op = kOperationName;
  // One encoded-body element serves as both the binding's input and its output.
  const std::string body =
      "<soap:body use=\"encoded\" namespace=\"" + ns +
      "\" encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"/>";
  std::string out;
  // Reserving up front limits regrowth during the long chain of appends below.
  out.reserve(2400);
  out +=
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<definitions name=\"IQuorvimbleService\"\n"
      "    targetNamespace=\"" +
      ns +
      "\"\n"
      "    xmlns=\"http://schemas.xmlsoap.org/wsdl/\"\n"
      "    xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\"\n"
      "    xmlns:tns=\"" +
      ns +
      "\"\n"
      "    xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n"
      "  <documentation>Turns one C or C++ function body (s_in, the text"
      " between its braces, one code unit per source byte) into its"
      " Nassi-Shneiderman diagram.</documentation>\n"
      "  <message name=\"" +
      op +
      "Request\">\n"
      "    <part name=\"" +
      kParameterName +
      "\" type=\"xsd:string\"/>\n"
      "  </message>\n"
      "  <message name=\"" +
      op +
      "Response\">\n"
      "    <part name=\"return\" type=\"xsd:string\"/>\n"
      "  </message>\n"
      "  <portType name=\"IQuorvimble\">\n"
      "    <operation name=\"" +
      op +
      "\">\n"
      "      <input message=\"tns:" +
      op +
      "Request\"/>\n"
      "      <output message=\"tns:" +
      op +
      "Response\"/>\n"
      "    </operation>\n"
      "  </portType>\n"
      "  <binding name=\"IQuorvimbleBinding\" type=\"tns:IQuorvimble\">\n"
      "    <soap:binding style=\"rpc\""
      " transport=\"http://schemas.xmlsoap.org/soap/http\"/>\n"
      "    <operation name=\"" +
      op +
      "\">\n"
      "      <soap:operation soapAction=\"" +
      kServiceAction +
      "\" style=\"rpc\"/>\n"
      "      <input>" +
      body +
      "</input>\n"
      "      <output>" +
      body +
      "</output>\n"
      "    </operation>\n"
      "  </binding>\n"
      "  <service name=\"IQuorvimbleService\">\n"
      "    <port name=\"IQuorvimblePort\" binding=\"tns:IQuorvimbleBinding\">\n"
      "      <soap:address location=\"http://";
  // The host is widened to UTF-16 for the escaper, which appends to `out` with attribute escaping
  // because it lands inside location="...".
  AppendXmlEscaped(Utf8ToUtf16(host_port), out, /*in_attribute=*/true);
  out += kServicePath;
  out +=
      "\"/>\n"
      "    </port>\n"
      "  </service>\n"
      "</definitions>\n";
  return out;
}

}  // namespace qvb
