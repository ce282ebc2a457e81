// Text as XML character data or attribute values, for every XML this
// system writes: the SOAP messages and the SVG and HTML pictures.
#ifndef QVB_PROTOCOL_XML_ESCAPE_H_
#define QVB_PROTOCOL_XML_ESCAPE_H_

#include <string>
#include <string_view>

namespace qvb {

// Appends `text` as UTF-8 XML character data, or as an attribute value
// between double quotes when `in_attribute`: < > & (and " in an attribute)
// escaped, CR as &#13; because a parser turns a literal CR into LF. XML 1.0
// cannot carry the C0 controls other than tab, LF and CR, not even as
// character references, so they go as a space (inside a C function body
// they can only ever be white space); U+FFFE, U+FFFF and unpaired
// surrogates go as U+FFFD.
void AppendXmlEscaped(std::u16string_view text, std::string& out,
                      bool in_attribute = false);

// As AppendXmlEscaped for character data, with `latin1` one character per
// byte (U+0000 to U+00FF): the 8-bit code units of a body, without
// widening them first.
void AppendXmlEscapedLatin1(std::string_view latin1, std::string& out);

}  // namespace qvb

#endif  // QVB_PROTOCOL_XML_ESCAPE_H_
