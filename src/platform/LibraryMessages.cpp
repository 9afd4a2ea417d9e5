#include "platform/LibraryMessages.h"

#include <glib.h>

#include <mutex>

namespace orvanta::platform {

namespace {

void drop(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

} // namespace

void silenceLibraryMessages() {
    static std::once_flag once;
    // Every domain without a handler of its own; fatal errors still end the process.
    std::call_once(once, [] { g_log_set_default_handler(drop, nullptr); });
}

} // namespace orvanta::platform
