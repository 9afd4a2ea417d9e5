// WhatsApp ZIP archives: the chat entry, extraction into the archive's temporary folder, and the
// display paths of its members.
#pragma once

#include "platform/Stopped.h"
#include "scanning/RecordStep.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace orvanta::Scanner {

// The temporary folder of an extracted archive: the program's private temporary folder (see
// platform::temporaryFolder) and the first 16 characters of the fingerprint. Made once per archive
// content and reused by later scans. Throws std::filesystem::filesystem_error when no private folder
// can be had.
std::filesystem::path archiveFolder(std::string_view fingerprint);

// Extracts a WhatsApp archive into its temporary folder (only when the chat file is not there yet)
// and returns the extracted chat file; none when the archive holds no readable WhatsApp chat.
// Concurrent calls for the same archive, also from other processes, do not disturb each other. Throws
// Stopped soon after a stop is requested, leaving no folder behind.
std::optional<std::filesystem::path> extractWhatsAppZip(const std::filesystem::path& archive,
                                                        std::string_view fingerprint,
                                                        const std::stop_token& stop = {});
// The same from the archive's bytes as they were fingerprinted: when the file changes meanwhile,
// nothing of it is put in place and the answer is none.
std::optional<std::filesystem::path> extractWhatsAppZip(std::shared_ptr<const platform::MappedFile> archive,
                                                        std::string_view fingerprint,
                                                        const std::stop_token& stop = {});

// The record step for members of an extracted archive: each member's display path is the archive's
// display path, " › " and the member's file name.
RecordFunction archiveMemberRecord(RecordFunction record, std::string archiveDisplayPath);

} // namespace orvanta::Scanner
