// The conversion of one source text into the text of its diagram file:
// the road every conversion takes, whatever converts the bodies and
// wherever the bytes go.
#ifndef QVB_PIPELINE_TEXT_CONVERSION_H_
#define QVB_PIPELINE_TEXT_CONVERSION_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lex/macro_table.h"
#include "pipeline/body_converter.h"
#include "pipeline/run_observer.h"
#include "pipeline/text_mode.h"
#include "platform/byte_stream.h"

namespace qvb {

struct TextConversionOptions {
  // The glyphs of the frame (GB2312 or UTF-8) and whether the output
  // starts with the UTF-8 byte-order mark.
  TextMode text_mode = TextMode::Utf8Mode;
  // When not empty, only the functions of these names (IsChosen) are
  // converted; a body of another function keeps its own text.
  std::vector<std::string> only_functions;
  // When not 0, only the function whose declaration starts on this line
  // is converted (as well as chosen by only_functions).
  int only_line = 0;
  // With only_functions or only_line: nothing is written but each chosen
  // function's declaration, CR LF and diagram.
  bool chosen_diagrams_only = false;
  // When set, each body is drawn with only the branches of its
  // conditionals that these macros show to be compiled (ActiveBranches);
  // the text around the bodies stays as it is.
  std::shared_ptr<const MacroTable> active_only;
};

// Writes to `sink` the diagram file of `source`: in Utf8Mode first the
// byte-order mark EF BB BF, then the text outside function bodies (every
// line end as CR LF) with each body replaced by the header line and the
// diagram that `converter` draws of its body text, one call per chosen
// closed body, in source order. A body that never closes gets CR LF,
// "Function Syntax Error", CR LF and then its own text (from its `{`, line
// ends as CR LF) in place of a diagram and costs no call; `observer` (may
// be null) hears of it and of each diagram written, and the run goes on.
// `sink` is written to but not closed. A failure (IoError of the sink,
// whatever `converter` throws) propagates, and `sink` then holds
// everything written before it.
void ConvertText(std::string_view source, const TextConversionOptions& options,
                 BodyConverter& converter, ByteSink& sink,
                 RunObserver* observer);

}  // namespace qvb

#endif  // QVB_PIPELINE_TEXT_CONVERSION_H_
