#include "pipeline/function_figure.h"

#include <utility>

#include "engine/diagram_engine.h"
#include "picture/din_figure.h"
#include "protocol/byte_units.h"

namespace qvb {

DiagramLayout LayOutFunction(const FoundFunction& f,
                             const PictureOptions& options) {
  return LayOutDiagram(Widen(f.body_text), options.width,
                       DrawTimeLimitBefore(options.deadline));
}

Figure DrawFunctionFigure(const FoundFunction& f,
                          const PictureOptions& options) {
  if (options.style == PictureStyle::kDin) {
    const StatementTree tree =
        ArrangeDiagram(Widen(f.body_text), options.width,
                       DrawTimeLimitBefore(options.deadline));
    return MakeDinFigure(tree, f.body_text, options.width, {options.labels});
  }
  DiagramLayout layout = LayOutFunction(f, options);
  layout.tree = StatementTree();
  return MakeFigure(layout, f.body_text, {options.labels});
}

}  // namespace qvb
