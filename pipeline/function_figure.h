// One function's diagram as a picture's figure, drawn by the engine in
// this process.
#ifndef QVB_PIPELINE_FUNCTION_FIGURE_H_
#define QVB_PIPELINE_FUNCTION_FIGURE_H_

#include "engine/diagram_layout.h"
#include "picture/figure.h"
#include "pipeline/picture_options.h"
#include "pipeline/source_walk.h"

namespace qvb {

// The layout of `function`'s body (closed) at options.width, within the
// time options.deadline leaves. Throws what the engine throws.
DiagramLayout LayOutFunction(const FoundFunction& function,
                             const PictureOptions& options);

// The figure of `function`'s body (closed) in options.style, with
// options.labels; what the style does not draw from is freed before the
// figure is made, as a large body's layout is tens of megabytes. Throws
// what the engine throws.
Figure DrawFunctionFigure(const FoundFunction& function,
                          const PictureOptions& options);

}  // namespace qvb

#endif  // QVB_PIPELINE_FUNCTION_FIGURE_H_
