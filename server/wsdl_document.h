// The service description that standard SOAP toolkits read to call the
// conversion service.
#ifndef QVB_SERVER_WSDL_DOCUMENT_H_
#define QVB_SERVER_WSDL_DOCUMENT_H_

#include <string>
#include <string_view>

namespace qvb {

// The request path of the service description.
inline constexpr char kWsdlPath[] =
    "/Qvb11Mi/pwsQvb10VelMi.dll/wsdl/IQuorvimble";

// A WSDL 1.1 document, UTF-8: CtoVoNS(s_in: xsd:string): xsd:string, SOAP
// 1.1 RPC/encoded over HTTP, its endpoint
// "http://{host_port}{kServicePath}". Expects `host_port` to be a plain
// "host:port" (the caller checks it; it is escaped all the same).
std::string BuildWsdlDocument(std::string_view host_port);

// True when `host` (a Host header) is a plain host[:port]: letters, digits,
// '.', '-', '_', ':', and an IPv6 literal's brackets; 1 to 255 bytes.
bool IsPlainHostPort(std::string_view host);

}  // namespace qvb

#endif  // QVB_SERVER_WSDL_DOCUMENT_H_
