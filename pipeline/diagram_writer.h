// The diagram writer: cuts the service's answer into rows of equal width
// and writes them with the box codes turned into GB2312 or UTF-8 glyphs.
#ifndef QVB_PIPELINE_DIAGRAM_WRITER_H_
#define QVB_PIPELINE_DIAGRAM_WRITER_H_

#include <array>
#include <string_view>

#include "pipeline/run_state.h"

namespace qvb {

// The eleven light box-drawing codes of code page 437, in table order.
extern const std::array<unsigned char, 11> kBoxCodes;
// Their glyphs: entries 0-10 GB2312 (two bytes each), 11-21 UTF-8 (three).
extern const std::array<std::string_view, 22> kBoxGlyphs;

// Fills state.box_codes and state.box_glyphs with the fixed tables.
void FillBoxTables(RunState& state);

// The position (from 1) of the first byte 191 in `text`, or 0.
size_t RowWidth(std::string_view text);

// Writes diagram_text to diagram_file as rows of RowWidth bytes, each
// followed by CR LF, with box codes written as glyphs of the given half of
// box_glyphs. A text without a 191, or whose first 191 is its last byte,
// is written unchanged on one line. Throws IoError.
void WriteDiagramGb(RunState& state);
void WriteDiagramUtf8(RunState& state);

// The member that text_mode selects.
void WriteDiagram(RunState& state);

}  // namespace qvb

#endif  // QVB_PIPELINE_DIAGRAM_WRITER_H_
