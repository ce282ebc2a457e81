#include "pipeline/engine_body_converter.h"

#include "engine/diagram_engine.h"
#include "protocol/byte_units.h"

namespace qvb {

std::string EngineBodyConverter::Convert(std::string_view body_text) {
  return Narrow(DrawDiagram(Widen(body_text), nullptr, width_));
}

}  // namespace qvb
