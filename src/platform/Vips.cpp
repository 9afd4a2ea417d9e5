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
            // Our own callers decide on parallelism; keep the operation cache small.
            vips_cache_set_max(16);
        }
    });
    if (!started) {
        throw std::runtime_error("The image library could not be started.");
    }
}

} // namespace orvanta::platform
