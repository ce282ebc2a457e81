// What the fuzz targets of the SOAP readers hold a message against, found
// without the readers: a plain parse of the message, and the values an
// envelope can carry.
#ifndef QVB_FUZZ_SOAP_MESSAGE_CHECKS_H_
#define QVB_FUZZ_SOAP_MESSAGE_CHECKS_H_

#include <string>
#include <string_view>

namespace qvb {

// The outline of a SOAP message.
struct SoapOutline {
  int headers = 0;  // children of the Envelope with local name Header
  int bodies = 0;   // ... with local name Body
  // The first element child of the first Body: its local name, namespace
  // and whether it has an element child with local name s_in.
  bool has_operation = false;
  std::string operation;
  std::string operation_namespace;
  bool has_s_in = false;
};

// Parses `message` with libxml2's own handlers and no recovery (no
// network, no DTD loaded, CDATA as text, no size limits) and returns ""
// when it is a namespace-well-formed document without a document type
// declaration whose root is the Envelope of SOAP 1.1, filling `outline`;
// else what is wrong with it.
std::string ParseSoapOutline(std::string_view message, SoapOutline* outline);

// What `value` becomes on its way through an envelope that the service's
// builders wrote and its readers read: the C0 controls other than tab, LF
// and CR turn into spaces, U+FFFE, U+FFFF and unpaired surrogates into
// U+FFFD.
std::u16string AsCarried(std::u16string_view value);

// Returns "" when `bytes` is well-formed UTF-8 (shortest forms, no
// surrogates, nothing past U+10FFFF), else where it is not.
std::string CheckUtf8(std::string_view bytes);

// Checks Utf8ToUtf16 and Utf16ToUtf8 over `bytes` read both as UTF-8 and as
// UTF-16LE units: never more units than bytes, well-formed UTF-8 out, and
// each a faithful round trip of what is well-formed.
std::string CheckUtfConversions(std::string_view bytes);

}  // namespace qvb

#endif  // QVB_FUZZ_SOAP_MESSAGE_CHECKS_H_
