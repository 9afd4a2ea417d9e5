// What a long call throws when its caller asked it to stop: it never returns a partial result.
#pragma once

#include <exception>
#include <stop_token>

namespace orvanta {

struct Stopped : std::exception {
    const char* what() const noexcept override;
};

// Throws Stopped when a stop was requested.
inline void stopIfRequested(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw Stopped();
    }
}

} // namespace orvanta
