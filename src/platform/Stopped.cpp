/*
 * Gives the exception a fixed literal as message, so nothing is allocated.
 */
#include "platform/Stopped.h"

namespace orvanta {

const char* Stopped::what() const noexcept {
    return "Stopped.";
}

} // namespace orvanta
