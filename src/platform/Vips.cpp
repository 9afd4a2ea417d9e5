#include "platform/Vips.h"

#include "platform/LibraryMessages.h"

#include <vips/vips8>

// Needs the library's own header first.
#include <vips/vector.h>

#include <mutex>
#include <stdexcept>

namespace orvanta::platform {

void startVips() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        silenceLibraryMessages();
        started = VIPS_INIT("orvanta") == 0;
        if (started) {
            // No operation cache: it keys loads by file name, so a file replaced at the same path
            // would come back with its old pixels.
            vips_cache_set_max(0);
            // Every caller works on many files at once, one per thread; threads of its own for each
            // picture only add buffers (400 thumbnails on 15 cores: 1.9 GB at the peak instead of
            // 0.6 GB, and no sooner done).
            vips_concurrency_set(1);
            // Only the loaders that are made for files from anywhere: the others (ImageMagick's among
            // them) are not, and the pictures read here are a folder's files.
            vips_block_untrusted_set(TRUE);
            // No run-time compiled vector code: the compiler library (liborc 0.4.33) gives such code
            // back without its lock, and pictures scaled on several threads at once crashed the process
            // now and then (1 run in 10 of 1,200 thumbnails on 15 threads). Scaling takes longer
            // without it (an export of 400 photos 6.9 s instead of 4.4 s).
            vips_vector_set_enabled(FALSE);
        }
    });
    if (!started) {
        throw std::runtime_error("The image library could not be started.");
    }
}

} // namespace orvanta::platform
