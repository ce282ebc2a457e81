/*
 * Draws one function's body with the engine in this process: the DIN style arranges only the
 * statement tree and builds its figure from that, while the plain style lays out the whole diagram
 * and makes its figure from the layout.
 */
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
    Figure figure =
        MakeDinFigure(tree, f.body_text, options.width, {options.labels});
    MarkNotCompiled(figure, f.not_compiled);
    return figure;
  }
  DiagramLayout layout = LayOutFunction(f, options);
  // Frees the statement tree before the figure is made, since this style does not draw from it.
  layout.tree = StatementTree();
  Figure figure = MakeFigure(layout, f.body_text, {options.labels});
  MarkNotCompiled(figure, f.not_compiled);
  return figure;
}

}  // namespace qvb
