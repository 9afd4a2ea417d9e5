// Drawing pictures into a cairo context; a PDF surface embeds JPEG bytes as they are.
#pragma once

#include "platform/Pictures.h"

#include <cairo.h>

#include <memory>
#include <string>

namespace orvanta::platform {

// Paints the JPEG into the rectangle (user space of the context) with the context's current clip. The
// bytes are shared with the surface until the document is written, never copied or re-encoded.
void drawJpeg(cairo_t* context, std::shared_ptr<const std::string> jpeg, double x, double y, double width,
              double height);

// Paints the picture's pixels into the rectangle; a PDF surface compresses them without loss.
void drawPixels(cairo_t* context, const Picture& picture, double x, double y, double width, double height);

} // namespace orvanta::platform
