// A look at the chunk lengths of a PNG before the PNG library reads it: the library sets aside a
// chunk's declared length before it reads the chunk, so a few bytes claiming gigabytes take gigabytes.
#pragma once

#include <filesystem>
#include <string_view>

namespace orvanta::platform {

// False for a PNG with a chunk that claims more than 16 MiB beyond the end of the bytes (a file cut
// short in its last chunk still passes); true for anything else, also for what is no PNG.
bool pngChunksFit(std::string_view bytes);
// The same for a file; true when it cannot be read (its reader then fails on its own).
bool pngChunksFit(const std::filesystem::path& file);

} // namespace orvanta::platform
