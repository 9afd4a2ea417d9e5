/*
 * Passes drawing calls on to cairo and paints pictures through temporary image surfaces. The path,
 * colour, line width and clip live in the cairo context behind the Canvas, so each call builds on
 * what earlier calls left there. The two picture methods make a surface, scale it into the target
 * rectangle between a save and a restore of their own, and so leave the caller's transform and
 * colour as they were. When the surface cannot be set up, they return without drawing and report
 * nothing.
 */
#include "platform/Canvas.h"

#include "platform/CairoCanvas.h"
#include "platform/Pictures.h"

#include <cstdint>

namespace orvanta::platform {

void Canvas::save() {
    cairo_save(cairoOf(*this));
}

void Canvas::restore() {
    cairo_restore(cairoOf(*this));
}

void Canvas::translate(double x, double y) {
    cairo_translate(cairoOf(*this), x, y);
}

void Canvas::setColour(double red, double green, double blue) {
    cairo_set_source_rgb(cairoOf(*this), red, green, blue);
}

void Canvas::setLineWidth(double width) {
    cairo_set_line_width(cairoOf(*this), width);
}

void Canvas::newPath() {
    cairo_new_path(cairoOf(*this));
}

void Canvas::newSubPath() {
    cairo_new_sub_path(cairoOf(*this));
}

void Canvas::moveTo(double x, double y) {
    cairo_move_to(cairoOf(*this), x, y);
}

void Canvas::lineTo(double x, double y) {
    cairo_line_to(cairoOf(*this), x, y);
}

void Canvas::arc(double centreX, double centreY, double radius, double from, double to) {
    cairo_arc(cairoOf(*this), centreX, centreY, radius, from, to);
}

void Canvas::arcNegative(double centreX, double centreY, double radius, double from, double to) {
    cairo_arc_negative(cairoOf(*this), centreX, centreY, radius, from, to);
}

void Canvas::closePath() {
    cairo_close_path(cairoOf(*this));
}

void Canvas::rectangle(double x, double y, double width, double height) {
    cairo_rectangle(cairoOf(*this), x, y, width, height);
}

void Canvas::fill() {
    cairo_fill(cairoOf(*this));
}

void Canvas::stroke() {
    cairo_stroke(cairoOf(*this));
}

void Canvas::clip() {
    cairo_clip(cairoOf(*this));
}

void Canvas::drawJpeg(std::shared_ptr<const std::string> jpeg, double x, double y, double width,
                      double height) {
    cairo_t* context = cairoOf(*this);
    // The PDF surface writes the attached JPEG stream at its own pixel size and never reads the surface's
    // pixels; a one-pixel surface scaled to the rectangle spares a full-size buffer that cairo would also
    // copy when the surface goes away before the page is written.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    // The cairo callback receives a single void pointer, so the shared pointer itself goes to the
    // heap. It keeps the JPEG bytes alive, uncopied, until cairo lets go of the attached data and
    // the callback deletes it.
    auto* holder = new std::shared_ptr<const std::string>(std::move(jpeg));
    const cairo_status_t status = cairo_surface_set_mime_data(
        surface, CAIRO_MIME_TYPE_JPEG, reinterpret_cast<const unsigned char*>((*holder)->data()),
        (*holder)->size(), [](void* data) { delete static_cast<std::shared_ptr<const std::string>*>(data); },
        holder);
    // When attaching fails, cairo does not take over the holder, so it is deleted here.
    if (status != CAIRO_STATUS_SUCCESS) {
        delete holder;
        cairo_surface_destroy(surface);
        return;
    }
    cairo_save(context);
    cairo_translate(context, x, y);
    // The surface is one unit wide and high, so scaling by 200 and 100 makes it cover 200 by 100
    // units from (x, y). Translating first keeps x and y out of the scaling.
    cairo_scale(context, width, height);
    cairo_set_source_surface(context, surface, 0, 0);
    cairo_paint(context);
    cairo_restore(context);
    cairo_surface_destroy(surface);
}

void Canvas::drawPixels(const Picture& picture, double x, double y, double width, double height) {
    cairo_t* context = cairoOf(*this);
    const int columns = picture.width();
    const int rows = picture.height();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, columns, rows);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int row = 0; row < rows; ++row) {
        // A row may take more bytes than its pixels need, so each row starts at a multiple of the
        // stride. The wider type keeps the product from overflowing an int.
        auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
        for (int column = 0; column < columns; ++column) {
            const unsigned char* pixel = picture.pixel(column, row);
            // Red, green and blue of 255, 128 and 0 become the word 0x00FF8000.
            out[column] = (std::uint32_t{pixel[0]} << 16) | (std::uint32_t{pixel[1]} << 8) | pixel[2];
        }
    }
    // The pixels were written behind cairo's back; this makes it drop whatever it cached of them.
    cairo_surface_mark_dirty(surface);
    cairo_save(context);
    cairo_translate(context, x, y);
    // A picture of 200 columns drawn 100 units wide is scaled by 0.5.
    cairo_scale(context, width / columns, height / rows);
    cairo_set_source_surface(context, surface, 0, 0);
    cairo_paint(context);
    cairo_restore(context);
    cairo_surface_destroy(surface);
}

} // namespace orvanta::platform
