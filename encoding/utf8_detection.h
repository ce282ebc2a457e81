// Decides whether a source file is UTF-8, so that in GbMode it can be
// re-encoded before the pipeline reads it byte by byte.
#ifndef QVB_ENCODING_UTF8_DETECTION_H_
#define QVB_ENCODING_UTF8_DETECTION_H_

#include <string>
#include <string_view>

namespace qvb {

// The decision on bytes already in memory. True when they begin with the
// UTF-8 mark EF BB BF (nothing else examined); false when they begin with
// FF FE or FE FF. Otherwise a scan that starts a step at every position
// before the last byte: 00-7F one byte; C0-DF with a continuation byte
// after it, E0-EF with two, or F0-F4 with three, count one sequence; a
// stray continuation byte, a broken sequence, a three- or four-byte
// sequence that would run past the end, and any lead F5-FF answer false. The
// answer is then true when at least one sequence was counted. The last byte
// never starts a step, and overlong forms and encoded surrogates pass.
bool LooksLikeUtf8(std::string_view bytes);

// Reads the whole file at `path` into `*source_bytes` (replacing what it
// held; left empty on failure) and returns LooksLikeUtf8 of it.
// Throws IoError naming the path when the file cannot be opened or read.
bool IsUtf8File(const std::string& path, std::string* source_bytes);

}  // namespace qvb

#endif  // QVB_ENCODING_UTF8_DETECTION_H_
