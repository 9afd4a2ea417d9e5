// The libraries' own messages (GLib's log of libvips, Poppler, Pango and GLib itself) kept off the
// terminal: the program logs nothing, and a damaged picture is no news for standard error.
#pragma once

namespace orvanta::platform {

// Idempotent and thread-safe; every platform unit over a GLib-based library calls it before using it.
void silenceLibraryMessages();

} // namespace orvanta::platform
