// A Canvas over a cairo context, and its context, for the platform's own drawing and its tests.
#pragma once

#include "platform/Canvas.h"

#include <cairo.h>

namespace orvanta::platform {

struct CanvasAccess {
    static Canvas over(cairo_t* context) { return Canvas(context); }
    static cairo_t* context(Canvas& canvas) { return static_cast<cairo_t*>(canvas.context_); }
};

inline Canvas canvasOver(cairo_t* context) {
    return CanvasAccess::over(context);
}

inline cairo_t* cairoOf(Canvas& canvas) {
    return CanvasAccess::context(canvas);
}

} // namespace orvanta::platform
