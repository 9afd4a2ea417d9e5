// Process-wide start of libvips; every caller of libvips calls startVips() first.
#pragma once

namespace orvanta::platform {

// Idempotent and thread-safe. Throws std::runtime_error when libvips cannot start.
void startVips();

} // namespace orvanta::platform
