#include "platform/Vips.h"

#include <vips/vips8>

#include <mutex>
#include <stdexcept>

namespace orvanta::platform {

void startVips() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        started = VIPS_INIT("orvanta") == 0;
        if (started) {
            // No operation cache: it keys loads by file name, so a file replaced at the same path
            // would come back with its old pixels.
            vips_cache_set_max(0);
        }
    });
    if (!started) {
        throw std::runtime_error("The image library could not be started.");
    }
}

} // namespace orvanta::platform
