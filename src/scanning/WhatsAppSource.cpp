// A WhatsApp chat text (from a text file or an archive) to its source.
#include "scanning/WhatsAppSource.h"

#include "model/Importer.h"
#include "model/Regex.h"
#include "model/Text.h"
#include "platform/Jobs.h"
#include "scanning/ChatSource.h"

#include <algorithm>

namespace orvanta::Scanner {

namespace {

// Group 1 is the name up to the closing bracket: "<attached: 0001-PHOTO.jpg>" gives
// "0001-PHOTO.jpg". The pattern is built on the first call, which may come from several workers at
// once; a function-local static is still initialised just once.
const Regex& attachedPattern() {
    static const Regex pattern("<attached: ([^>]+)>");
    return pattern;
}

// The name may contain spaces but must start with a non-space and end in a dot and two to four
// word characters: "IMG 1.jpg (file attached)" gives "IMG 1.jpg".
const Regex& fileAttachedPattern() {
    static const Regex pattern(R"(^(\S.*\.\w{2,4}) \(file attached\))");
    return pattern;
}

std::optional<std::string> attachmentName(const std::string& text) {
    // Neither pattern can match without its literal part.
    if (text.find("<attached: ") == std::string::npos && text.find(" (file attached)") == std::string::npos) {
        return std::nullopt;
    }
    // The bracketed form is tried first, so it wins when a text matches both.
    for (const Regex* pattern : {&attachedPattern(), &fileAttachedPattern()}) {
        if (auto match = pattern->firstMatch(text); match && match->has(1)) {
            return (*match)[1];
        }
    }
    return std::nullopt;
}

// Cuts at most one prefix, so "WhatsApp Chat with Anna" gives "Anna"; a name with none of them
// comes back whole.
std::string withoutPrefix(std::string_view name) {
    for (std::string_view prefix :
         {"WhatsApp Chat with ", "WhatsApp Chat - ", "WhatsApp-Chat mit ", "Chat de WhatsApp con "}) {
        if (name.starts_with(prefix)) {
            return std::string(name.substr(prefix.size()));
        }
    }
    return std::string(name);
}

} // namespace

// A parser exception ends up in the error field with no result set, which whatsappSource turns
// into a skipped file. The note on the assumed order is added only when the order was automatic
// and detection gave no answer.
WhatsAppReading readWhatsApp(std::string_view text, std::string_view fileID, DateOrder order) {
    WhatsAppReading reading;
    if (order == DateOrder::automatic) {
        if (const auto detected = Importer::detectOrder(text)) {
            order = *detected;
        } else {
            order = DateOrder::dayFirst;
            reading.notes.emplace_back(
                "The dates could be day/month or month/day; day first was assumed. Change Date "
                "order if they look wrong.");
        }
    }
    try {
        reading.result = Importer::whatsapp(text, fileID, order);
    } catch (const std::exception& error) {
        reading.error = error.what();
        return reading;
    }
    std::vector<Evidence>& items = reading.result->items;
    constexpr std::size_t kStretch = 20000;
    // The count is rounded up: 45000 items make 3 stretches, the last from 40000 to 44999, and no
    // items make none. Each stretch writes only to its own items, so the workers need no lock.
    platform::parallelFor((items.size() + kStretch - 1) / kStretch, [&](std::size_t k) {
        for (std::size_t i = k * kStretch; i < std::min(items.size(), (k + 1) * kStretch); ++i) {
            items[i].attachmentName = attachmentName(items[i].text);
        }
    });
    return reading;
}

std::variant<Source, SkippedFile> whatsappSource(WhatsAppReading reading, const FileRecord& file,
                                                 std::string_view name, const std::filesystem::path& mediaDir,
                                                 ConsumedSet& consumed, const RecordFunction& record) {
    // Checked before attach, so a chat that failed to parse leaves the consumed set untouched.
    if (!reading.result) {
        return SkippedFile{file.path, "Looks like a WhatsApp chat, but: " + reading.error};
    }
    ImportResult& result = *reading.result;
    std::vector<FileRecord> media;
    attach(result.items, folderResolver(mediaDir), consumed, record, media);
    // The note on the assumed date order, if there is one, comes before the importer's own notes.
    std::vector<std::string> notes = std::move(reading.notes);
    notes.insert(notes.end(), result.notes.begin(), result.notes.end());
    return chatSource(SourceKind::whatsapp, file, std::move(media), std::move(result.items),
                      withoutPrefix(name), std::move(notes));
}

// Parses and builds in one step, with the file's fingerprint as the file ID of the reading.
std::variant<Source, SkippedFile> whatsappSource(std::string_view text, const FileRecord& file,
                                                 std::string_view name, DateOrder order,
                                                 const std::filesystem::path& mediaDir, ConsumedSet& consumed,
                                                 const RecordFunction& record) {
    return whatsappSource(readWhatsApp(text, file.sha256, order), file, name, mediaDir, consumed, record);
}

} // namespace orvanta::Scanner
