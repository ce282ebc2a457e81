// The diagram writer: cuts the service's answer into rows of equal width
// and writes them with the frame's box codes turned into GB2312 or UTF-8
// glyphs, the text among them intact and its rows' borders in line.
#ifndef QVB_PIPELINE_DIAGRAM_WRITER_H_
#define QVB_PIPELINE_DIAGRAM_WRITER_H_

#include <array>
#include <string_view>

#include "pipeline/text_mode.h"
#include "platform/text_writer.h"

namespace qvb {

// The eleven light box-drawing codes of code page 437, in table order, as
// the bytes of a narrowed diagram (the engine draws them as 16-bit units).
extern const std::array<unsigned char, 11> kBoxCodeBytes;
// Their glyphs: entries 0-10 GB2312 (two bytes each), 11-21 UTF-8 (three).
extern const std::array<std::string_view, 22> kBoxGlyphs;

// The position (from 1) of the first byte 191 in `text`, or 0.
size_t RowWidth(std::string_view text);

// Writes `diagram_text` to `out` as rows of RowWidth bytes, each
// followed by CR LF. A text without a 191, or whose first 191 is its last
// byte, is written unchanged on one line. Throws IoError, and Exception
// when the system cannot tell the display width of UTF-8 text.
//
// Each row is read from left to right. A character of the output's
// encoding that takes more than one byte (a well-formed UTF-8 sequence in
// UTF-8 mode; in GB2312 mode a GBK pair, a lead byte 81-FE and a
// trail byte 40-7E or 80-FE) is text when it starts where the reading
// stands, ends within the row and holds no byte of the frame (FrameBytes):
// its bytes are written unchanged. Otherwise the byte where the reading
// stands is written alone, a box code as its glyph from the mode's half
// of kBoxGlyphs and any other byte unchanged. So a box code is drawn as a
// glyph unless it belongs to such a text character, and a byte drawn as a
// glyph never starts one. A diagram whose text is ASCII and whose box
// codes all meet as a frame's do is written exactly as it always was.
//
// In UTF-8 a character of two to four bytes takes fewer columns than
// bytes on screen (DisplayWidth: 2 for East Asian wide ones, 0 for
// combining marks); every other byte, ill-formed ones included, counts one
// column, as do the glyphs. So that the borders stay in line,
// UTF-8 mode writes as many spaces as the text since the last glyph
// of the row lost in columns right before the next glyph, which is that
// cell's right border, or at the end of the row when no glyph follows.
// GBK characters take as many columns as bytes and need no padding.
void WriteDiagram(std::string_view diagram_text, TextMode mode,
                  TextWriter& out);

}  // namespace qvb

#endif  // QVB_PIPELINE_DIAGRAM_WRITER_H_
