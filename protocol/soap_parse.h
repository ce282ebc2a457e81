// Reading one SOAP message into a libxml2 tree without risk: no network,
// no DTD, no entity expansion, no document type declaration at all, a size
// and a nesting limit, and every message of the parser in the error it
// throws, never on standard error. Internal to protocol/: the callers are
// the XML layer of the client and the server (soap_xml.h).
#ifndef QVB_PROTOCOL_SOAP_PARSE_H_
#define QVB_PROTOCOL_SOAP_PARSE_H_

#include <libxml/tree.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace qvb {

struct XmlDocDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocDeleter>;

// Parses `body`, a SOAP message of kind `what` ("request" or "response").
// Returns the tree. Throws ServiceError:
//   over kMaxXmlBytes  "The SOAP <what> is too large: ..."
//   a DOCTYPE          "The SOAP <what> holds a document type ..."
//   anything else the parser or its encoding converters reject
//                      "The SOAP <what> is not well-formed XML: <first
//                       error> (line N: "<line start>")", the line part only
//                       when the error has one
// Safe to call from several threads at once.
XmlDocPtr ParseSoapMessage(std::string_view body, std::string_view what);

// `s` cut to at most `limit` bytes without splitting a UTF-8 sequence, with
// "..." after it when it was cut.
std::string Utf8Excerpt(std::string_view s, size_t limit);

}  // namespace qvb

#endif  // QVB_PROTOCOL_SOAP_PARSE_H_
