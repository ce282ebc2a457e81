// Bodies in gzip framing, as a client sends them with
// Content-Encoding: gzip.
#ifndef QVB_TESTS_SERVER_GZIP_TEXT_H_
#define QVB_TESTS_SERVER_GZIP_TEXT_H_

#include <string>

namespace qvb::testing {

// `text` compressed in gzip framing; fails the running test when zlib
// refuses.
std::string Gzip(const std::string& text);

}  // namespace qvb::testing

#endif  // QVB_TESTS_SERVER_GZIP_TEXT_H_
