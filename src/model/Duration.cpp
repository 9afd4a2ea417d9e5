/*
 * Rounds to whole seconds, halves away from zero, before it picks the units, so 59.5 becomes 60
 * and reads "1 min".
 */
#include "model/Duration.h"

#include <cmath>

namespace orvanta::Importer {

std::string duration(double seconds) {
    const long long s = std::llround(seconds);
    std::string text;
    if (s <= 59) {
        text.append(std::to_string(s)).append(" s");
    } else if (s < 3600) {
        text.append(std::to_string(s / 60)).append(" min");
        if (s % 60 != 0) {
            text.append(" ").append(std::to_string(s % 60)).append(" s");
        }
    } else {
        // Seconds are dropped from one hour up: 3725 gives "1 h 2 min" and 3600 "1 h 0 min".
        text.append(std::to_string(s / 3600))
            .append(" h ")
            .append(std::to_string((s % 3600) / 60))
            .append(" min");
    }
    return text;
}

} // namespace orvanta::Importer
