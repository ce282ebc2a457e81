// The diagram engine called inside the process as a BodyConverter: no
// server, no connection, the same diagram the conversion service draws.
#ifndef QVB_PIPELINE_ENGINE_BODY_CONVERTER_H_
#define QVB_PIPELINE_ENGINE_BODY_CONVERTER_H_

#include <chrono>
#include <string>
#include <string_view>

#include "pipeline/body_converter.h"

namespace qvb {

using DrawDeadline = std::chrono::steady_clock::time_point;

// How long the engine may try to draw a body with its structure when the
// work must be done by `deadline`: the engine's own limit, or less.
std::chrono::milliseconds DrawTimeLimitBefore(DrawDeadline deadline);

class EngineBodyConverter : public BodyConverter {
 public:
  // `width` is the column budget of every diagram, frame included (see
  // DrawDiagram). Past `deadline` bodies are drawn without structure, in
  // time near their size.
  explicit EngineBodyConverter(int width = 100,
                               DrawDeadline deadline = DrawDeadline::max())
      : width_(width), deadline_(deadline) {}

  // Widens the body one unit per byte, draws it (DrawDiagram) and narrows
  // the diagram one byte per unit. Never fails; the engine turns what it
  // cannot place into text rows.
  std::string Convert(std::string_view body_text) override;

  int width() const { return width_; }

 private:
  int width_;
  DrawDeadline deadline_;
};

}  // namespace qvb

#endif  // QVB_PIPELINE_ENGINE_BODY_CONVERTER_H_
