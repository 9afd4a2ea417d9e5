/*
 * Replays an outline's elements in order onto a canvas as its new current path, without filling or
 * stroking it. Corners become arcs whose centre and angles are worked out from the tracked end
 * point of the element before.
 */
#include "pdf/Piece.h"

#include <cmath>
#include <numbers>

namespace orvanta {

void Path::apply(platform::Canvas& canvas) const {
    canvas.newPath();
    double x = 0;
    double y = 0;
    for (const Element& element : elements) {
        switch (element.step) {
        case Step::move:
            canvas.moveTo(element.x, element.y);
            break;
        case Step::line:
            canvas.lineTo(element.x, element.y);
            break;
        case Step::corner: {
            // Both edges meet at a right angle: the centre lies opposite the corner point.
            const double centreX = x + element.x - element.cornerX;
            const double centreY = y + element.y - element.cornerY;
            const double from = std::atan2(y - centreY, x - centreX);
            double turn = std::atan2(element.y - centreY, element.x - centreX) - from;
            // The difference of two atan2 angles can miss the short way round by a whole turn.
            // From (0, 10) round the corner (0, 0) to (10, 0), the centre is (10, 10) and the turn
            // −π/2 − π = −3π/2 becomes π/2.
            if (turn > std::numbers::pi) {
                turn -= 2 * std::numbers::pi;
            } else if (turn <= -std::numbers::pi) {
                turn += 2 * std::numbers::pi;
            }
            if (turn > 0) {
                canvas.arc(centreX, centreY, element.radius, from, from + turn);
            } else {
                canvas.arcNegative(centreX, centreY, element.radius, from, from + turn);
            }
            break;
        }
        case Step::close:
            canvas.closePath();
            break;
        }
        // A close carries no end point of its own, so the tracked point stays.
        if (element.step != Step::close) {
            x = element.x;
            y = element.y;
        }
    }
}

} // namespace orvanta
