// The unit of pagination and the shapes pieces draw.
#pragma once

#include "platform/Canvas.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

// A colour of the page; gray when the three components are equal.
struct Colour {
    double red = 0;
    double green = 0;
    double blue = 0;
    bool operator==(const Colour&) const = default;
};

// Positions are points from the page's top-left corner, y growing downwards.
struct Piece {
    double height = 0;
    // Starts on the same page as the following piece (chains run on while the next keeps too).
    bool keepWithNext = false;
    // Starts a new page unless the current page is still empty.
    bool breakBefore = false;
    // Key whose 1-based page number pagination records.
    std::optional<std::string> marker;
    // Draws the piece onto the page; top is the distance of the piece's top from the page top.
    std::function<void(platform::Canvas& canvas, double top)> draw;
};

// A rectangle in page coordinates: x from the left edge, y the distance of its top from the page top.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// An outline in page coordinates. A corner goes from the current point round the corner point towards
// the end point, as an arc of the given radius tangent to both edges.
struct Path {
    enum class Step { move, line, corner, close };
    struct Element {
        Step step = Step::move;
        double x = 0; // end point
        double y = 0;
        double cornerX = 0;
        double cornerY = 0;
        double radius = 0;
    };
    std::vector<Element> elements;

    // Replaces the canvas's current path with this one.
    void apply(platform::Canvas& canvas) const;
};

} // namespace orvanta
