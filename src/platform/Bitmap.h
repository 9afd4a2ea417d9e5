// Pictures drawn in memory (cairo): filled shapes, typeset lines and other pictures.
#pragma once

#include <memory>

namespace orvanta::platform {

class Picture;
class TextLine;

// Red, green and blue from 0 to 1, and the opacity.
struct Colour {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
};

// A rectangle given by its lower-left corner and its size.
struct Area {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// RGB, 8 bits per component, no alpha. Coordinates are pixels from the lower-left corner, y growing
// upwards; edges are antialiased.
class Bitmap {
public:
    // Black. Throws std::runtime_error when it cannot be made.
    Bitmap(int width, int height);
    // The picture's pixels. Throws std::runtime_error.
    explicit Bitmap(const Picture& picture);
    Bitmap(Bitmap&&) noexcept;
    Bitmap& operator=(Bitmap&&) noexcept;
    ~Bitmap();

    int width() const;
    int height() const;

    void fill(const Area& area, const Colour& colour);
    // The ellipse that fits the area.
    void fillEllipse(const Area& area, const Colour& colour);
    // Corners of that radius (at most half the shorter side).
    void fillRoundedRectangle(const Area& area, double radius, const Colour& colour);
    // A line of that width centred on the rounded rectangle's edge.
    void strokeRoundedRectangle(const Area& area, double radius, double lineWidth, const Colour& colour);
    // The line with its left end at x and its baseline at y; colour emoji keep their own colours.
    void draw(const TextLine& line, double x, double baseline, const Colour& colour);
    // The other bitmap scaled into the area, smoothly; what falls outside this bitmap is cut off.
    void draw(const Bitmap& picture, const Area& area);

    // The pixels, rows from the top, each pixel one 32-bit word 0x00RRGGBB in the machine's byte order.
    const unsigned char* data() const;
    int stride() const;

private:
    struct Surface;
    std::unique_ptr<Surface> surface_;
};

} // namespace orvanta::platform
