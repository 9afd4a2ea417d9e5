// Drawing onto a page: user space in points, origin at the page's top-left corner, y growing downwards.
#pragma once

#include <memory>
#include <string>

namespace orvanta::platform {

class Picture;

// A drawing surface of the platform's own (a PdfCanvas page, or a picture in the tests). It does not own
// what it draws on; paths and the state stack are those of the surface.
class Canvas {
public:
    void save();
    void restore();
    void translate(double x, double y);
    void setColour(double red, double green, double blue);
    void setLineWidth(double width);

    // The path: begun anew, or a new part without a current point.
    void newPath();
    void newSubPath();
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    // Arcs around the centre from one angle to the other (radians, 0 along x, growing towards y): the
    // first in the direction of growing angles, the second against it.
    void arc(double centreX, double centreY, double radius, double from, double to);
    void arcNegative(double centreX, double centreY, double radius, double from, double to);
    void closePath();
    void rectangle(double x, double y, double width, double height);
    // Filling, stroking and clipping use up the path.
    void fill();
    void stroke();
    void clip();

    // Paints the JPEG into the rectangle within the current clip. A PDF page embeds the bytes as they are,
    // never copied or re-encoded; they are shared with it until the document is written.
    void drawJpeg(std::shared_ptr<const std::string> jpeg, double x, double y, double width, double height);
    // Paints the picture's pixels into the rectangle; a PDF page compresses them without loss.
    void drawPixels(const Picture& picture, double x, double y, double width, double height);

private:
    friend struct CanvasAccess;
    explicit Canvas(void* context) : context_(context) {}
    void* context_; // the drawing library's context
};

} // namespace orvanta::platform
