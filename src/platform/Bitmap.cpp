/*
 * Draws shapes, text and scaled pictures into an opaque in-memory cairo image and gives out its
 * pixels. Callers place things with y growing upwards from the bottom edge, and each drawing call
 * turns that into cairo's downward y. One cairo context serves all calls, so colour, line width
 * and fill rule stay set until changed. Direct access to the pixels needs a flush first, and a
 * dirty mark after writing.
 */
#include "platform/Bitmap.h"

#include "platform/CairoCanvas.h"
#include "platform/Pictures.h"
#include "platform/Typesetter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace orvanta::platform {

struct Bitmap::Surface {
    cairo_surface_t* surface = nullptr;
    cairo_t* context = nullptr;
    int width = 0;
    int height = 0;

    Surface(int columns, int rows) : width(columns), height(rows) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, columns, rows);
        context = cairo_create(surface);
        // A failed surface also shows in the context's status, so one check covers both. Cairo
        // accepts a size of zero, hence the separate test.
        if (columns <= 0 || rows <= 0 || cairo_status(context) != CAIRO_STATUS_SUCCESS) {
            // The destructor does not run when the constructor throws.
            release();
            throw std::runtime_error("cairo could not make a picture of that size");
        }
    }
    ~Surface() { release(); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    void release() {
        if (context) {
            cairo_destroy(context);
        }
        if (surface) {
            cairo_surface_destroy(surface);
        }
        // Nulled so that a second call does nothing.
        context = nullptr;
        surface = nullptr;
    }

    // The area's top edge in cairo's user space, whose y grows downwards.
    double top(const Area& area) const { return height - (area.y + area.height); }

    void source(const Colour& colour) {
        cairo_set_source_rgba(context, colour.red, colour.green, colour.blue, colour.alpha);
    }

    void roundedRectangle(const Area& area, double radius) {
        // At most half the shorter side, so that opposite corners cannot overlap: an area of 40 ×
        // 20 turns a radius of 15 into 10.
        const double r = std::clamp(radius, 0.0, std::min(area.width, area.height) / 2);
        const double x = area.x;
        const double y = top(area);
        // Without a current point, the first arc gets no line leading to it. Each later arc is
        // joined to the one before by a straight line, which makes the sides, and closing adds the
        // top edge.
        cairo_new_sub_path(context);
        cairo_arc(context, x + area.width - r, y + r, r, -M_PI / 2, 0);
        cairo_arc(context, x + area.width - r, y + area.height - r, r, 0, M_PI / 2);
        cairo_arc(context, x + r, y + area.height - r, r, M_PI / 2, M_PI);
        cairo_arc(context, x + r, y + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(context);
    }
};

Bitmap::Bitmap(int width, int height) : surface_(std::make_unique<Surface>(width, height)) {}

Bitmap::Bitmap(const Picture& picture) : Bitmap(picture.width(), picture.height()) {
    cairo_surface_flush(surface_->surface);
    unsigned char* data = cairo_image_surface_get_data(surface_->surface);
    const int stride = cairo_image_surface_get_stride(surface_->surface);
    for (int row = 0; row < picture.height(); ++row) {
        // Rows are stride bytes apart, which may be more than the pixels take up.
        auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
        for (int column = 0; column < picture.width(); ++column) {
            const unsigned char* pixel = picture.pixel(column, row);
            // RGB24 keeps a pixel in a native-endian 32-bit word with red above green above blue:
            // 255, 128, 0 becomes 0xFF8000.
            out[column] = (std::uint32_t{pixel[0]} << 16) | (std::uint32_t{pixel[1]} << 8) | pixel[2];
        }
    }
    // Tells cairo that the pixels changed behind its back, so that it drops anything it cached of
    // them.
    cairo_surface_mark_dirty(surface_->surface);
}

// Defined here, where Surface is complete, as destroying it requires. A moved-from Bitmap has no
// surface and may only be assigned to or destroyed.
Bitmap::Bitmap(Bitmap&&) noexcept = default;
Bitmap& Bitmap::operator=(Bitmap&&) noexcept = default;
Bitmap::~Bitmap() = default;

int Bitmap::width() const {
    return surface_->width;
}

int Bitmap::height() const {
    return surface_->height;
}

void Bitmap::fill(const Area& area, const Colour& colour) {
    surface_->source(colour);
    cairo_rectangle(surface_->context, area.x, surface_->top(area), area.width, area.height);
    cairo_fill(surface_->context);
}

void Bitmap::fillEllipse(const Area& area, const Colour& colour) {
    // Scaling by zero would put the context into an error state, and cairo would ignore all later
    // drawing on it.
    if (area.width <= 0 || area.height <= 0) {
        return;
    }
    cairo_t* context = surface_->context;
    surface_->source(colour);
    cairo_save(context);
    cairo_translate(context, area.x + area.width / 2, surface_->top(area) + area.height / 2);
    // The unit circle is stretched to the half axes: an area of 40 × 20 scales it by 20 and 10.
    // The finished path keeps its shape when the scale is restored before filling.
    cairo_scale(context, area.width / 2, area.height / 2);
    cairo_new_sub_path(context);
    cairo_arc(context, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(context);
    cairo_fill(context);
}

void Bitmap::fillRoundedRectangle(const Area& area, double radius, const Colour& colour) {
    surface_->source(colour);
    surface_->roundedRectangle(area, radius);
    cairo_set_fill_rule(surface_->context, CAIRO_FILL_RULE_WINDING);
    cairo_fill(surface_->context);
}

// The line is centred on the outline, so half its width falls outside the area: a width of 2
// reaches 1 pixel beyond each side.
void Bitmap::strokeRoundedRectangle(const Area& area, double radius, double lineWidth, const Colour& colour) {
    surface_->source(colour);
    surface_->roundedRectangle(area, radius);
    cairo_set_line_width(surface_->context, lineWidth);
    cairo_stroke(surface_->context);
}

void Bitmap::draw(const TextLine& line, double x, double baseline, const Colour& colour) {
    surface_->source(colour);
    Canvas canvas = canvasOver(surface_->context);
    // The baseline is measured from the bottom: 30 in a picture 100 high is drawn at y 70.
    line.draw(canvas, x, surface_->height - baseline);
}

void Bitmap::draw(const Bitmap& picture, const Area& area) {
    if (area.width <= 0 || area.height <= 0) {
        return;
    }
    cairo_t* context = surface_->context;
    cairo_surface_flush(picture.surface_->surface);
    cairo_save(context);
    // Laid down before the translation and scaling, so the rectangle stays in the bitmap's own
    // pixels while only the source is scaled. A picture 200 wide in an area 50 wide is scaled by
    // 0.25.
    cairo_rectangle(context, area.x, surface_->top(area), area.width, area.height);
    cairo_translate(context, area.x, surface_->top(area));
    cairo_scale(context, area.width / picture.width(), area.height / picture.height());
    cairo_set_source_surface(context, picture.surface_->surface, 0, 0);
    // Edge pixels continue to the area's edges instead of fading into black.
    cairo_pattern_set_extend(cairo_get_source(context), CAIRO_EXTEND_PAD);
    // Extend and filter belong to the pattern that setting the source has just created, so they
    // must be set after it, on every call.
    cairo_pattern_set_filter(cairo_get_source(context), CAIRO_FILTER_GOOD);
    cairo_fill(context);
    cairo_restore(context);
}

// Rows run from the top, four bytes a pixel. The pointer lasts as long as the surface; after
// further drawing, call this again so that the pixels are flushed.
const unsigned char* Bitmap::data() const {
    cairo_surface_flush(surface_->surface);
    return cairo_image_surface_get_data(surface_->surface);
}

int Bitmap::stride() const {
    return cairo_image_surface_get_stride(surface_->surface);
}

} // namespace orvanta::platform
