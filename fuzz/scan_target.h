// The source scanner and the body collector under fuzzing, over a whole
// file, walked the way a conversion run walks it.
#ifndef QVB_FUZZ_SCAN_TARGET_H_
#define QVB_FUZZ_SCAN_TARGET_H_

#include <string>
#include <string_view>

namespace qvb {

// Reads `input` as a source file (up to its first 0x1A, as a text file is
// read) and walks it: ScanToFunction to each body, CollectFunctionBody
// over it, and on to the end. Checks, beyond ending at all:
// - the lexer hands out every byte in exactly one token, and counts the
//   lines;
// - each found body stands right after a `{`, with its header line just
//   before it, its declaration and name within the text before it, and
//   its raw text running from there to its closing `}` (or, unclosed, to
//   the end), its body text NormaliseBody of that;
// - the copied text with each body's header line, `{` and raw text put
//   back is the source with CR LF line ends, byte for byte (a run that
//   keeps the text of every body);
// - the copied text with each header line as WriteHeaderLine writes it
//   and each body as its body text (or, unclosed, its own text) holds
//   every byte of the source that is not a comment or blank, once and in
//   order (a run that draws every body).
std::string CheckScanFile(std::string_view input);

}  // namespace qvb

#endif  // QVB_FUZZ_SCAN_TARGET_H_
