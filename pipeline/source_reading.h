// What the scanner and the body collector share when they read the source:
// sets of bytes they act on, and the rule for the bytes after a CR.
#ifndef QVB_PIPELINE_SOURCE_READING_H_
#define QVB_PIPELINE_SOURCE_READING_H_

#include <cstddef>
#include <string_view>

#include "platform/text_reader.h"

namespace qvb {

// A set of byte values, built at compile time.
class ByteSet {
 public:
  explicit constexpr ByteSet(std::string_view members) {
    for (char c : members) in_[static_cast<unsigned char>(c)] = true;
  }
  bool Has(char c) const { return in_[static_cast<unsigned char>(c)]; }
  // How many bytes at the start of `bytes` are not in the set: a run that a
  // stage only stores or copies, and can take in one step.
  size_t PlainRun(std::string_view bytes) const {
    size_t n = 0;
    while (n < bytes.size() && !Has(bytes[n])) ++n;
    return n;
  }

 private:
  bool in_[256] = {};
};

// After a CR taken as a line end, reads and drops the input up to and
// including the next LF, or to the end. Throws IoError.
inline void DiscardThroughLf(TextReader& in) {
  while (!in.AtEnd()) {
    if (in.Read() == '\n') return;
  }
}

}  // namespace qvb

#endif  // QVB_PIPELINE_SOURCE_READING_H_
