/*
 * Turns a function body into its text diagram: widens the body, has the engine draw it within a
 * time limit cut to the converter's deadline, and narrows the result.
 */
#include "pipeline/engine_body_converter.h"

#include <algorithm>

#include "engine/diagram_engine.h"
#include "protocol/byte_units.h"

namespace qvb {

std::chrono::milliseconds DrawTimeLimitBefore(DrawDeadline deadline) {
  const auto now = std::chrono::steady_clock::now();
  // A deadline already passed gives zero, so the engine draws without structure.
  if (deadline <= now) return std::chrono::milliseconds(0);
  if (deadline - now >= kDrawTimeLimit) return kDrawTimeLimit;
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
}

std::string EngineBodyConverter::Convert(std::string_view body_text) {
  return Narrow(DrawDiagram(Widen(body_text), nullptr, width_,
                            DrawTimeLimitBefore(deadline_)));
}

}  // namespace qvb
