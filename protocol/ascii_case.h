// Comparisons that ignore the case of ASCII letters, as HTTP header names
// and values and the SOAP result names are compared. Other bytes compare
// as they are.
#ifndef QVB_PROTOCOL_ASCII_CASE_H_
#define QVB_PROTOCOL_ASCII_CASE_H_

#include <string_view>

namespace qvb {

bool StartsWithNoCase(std::string_view s, std::string_view prefix);
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace qvb

#endif  // QVB_PROTOCOL_ASCII_CASE_H_
