// What of a C or C++ text the scanner and the collector must never lose:
// shared by the property test of the run and the scanner's fuzz target.
#ifndef QVB_TESTING_SIGNIFICANT_BYTES_H_
#define QVB_TESTING_SIGNIFICANT_BYTES_H_

#include <string>
#include <string_view>

namespace qvb {

// The bytes of `text` that are neither comments nor blanks (nor the
// backslashes of escaped line ends, which the body text turns into blanks).
// `line_has_code`: as for the lexer, at the start of `text`.
std::string Significant(std::string_view text, bool line_has_code);

// The same of a body text, which holds no comment: only its blanks and
// backslashes go.
std::string SignificantOfBodyText(std::string_view body_text);

}  // namespace qvb

#endif  // QVB_TESTING_SIGNIFICANT_BYTES_H_
