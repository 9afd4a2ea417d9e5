// The common builder of chat sources and the month range of a source.
#include "scanning/ChatSource.h"

#include "model/Dates.h"
#include "model/Text.h"

namespace orvanta::Scanner {

namespace {

// A kind without a case here yields an empty view, and chatSource then starts the detail with the
// message count.
std::string_view applicationName(SourceKind kind) {
    switch (kind) {
    case SourceKind::whatsapp:
        return "WhatsApp";
    case SourceKind::telegram:
        return "Telegram";
    case SourceKind::messenger:
        return "Messenger";
    case SourceKind::instagram:
        return "Instagram";
    case SourceKind::line:
        return "LINE";
    case SourceKind::quillery:
        return "iMessage";
    default:
        return {};
    }
}

std::string counted(std::size_t count, std::string_view one, std::string_view several) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : several);
}

} // namespace

// The main file's fingerprint becomes the source's identity, and its record stands first in the
// files, before the media. Files and items are moved in before the name and detail are made,
// because senders() and range() work on the source itself.
Source chatSource(SourceKind kind, const FileRecord& main, std::vector<FileRecord> media,
                  std::vector<Evidence> items, std::string name, std::vector<std::string> notes) {
    Source source;
    source.id = main.sha256;
    source.kind = kind;
    source.files.reserve(media.size() + 1);
    source.files.push_back(main);
    for (auto& record : media) {
        source.files.push_back(std::move(record));
    }
    source.items = std::move(items);
    source.notes = std::move(notes);

    // A name such as "Messages", in any letter case, or one with a leading underscore is replaced
    // by the senders.
    if (name.empty() || name.starts_with('_') || lowercased(name) == "messages") {
        const auto senders = source.senders();
        // No sender leaves the name empty, and of three or more the first two are named.
        name = senders.empty()       ? std::string()
               : senders.size() == 1 ? senders[0]
                                     : senders[0] + " & " + senders[1];
    }
    source.name = std::move(name);

    std::size_t messages = 0;
    std::size_t calls = 0;
    for (const Evidence& item : source.items) {
        // A message without a sender is left out of the count, while a call counts either way.
        if (item.kind == ItemKind::message && !item.sender.empty()) {
            ++messages;
        } else if (item.kind == ItemKind::call) {
            ++calls;
        }
    }
    std::vector<std::string> parts;
    if (const auto application = applicationName(kind); !application.empty()) {
        parts.emplace_back(application);
    }
    // The message count appears even when it is zero, unlike the calls.
    parts.push_back(counted(messages, "message", "messages"));
    if (calls > 0) {
        parts.push_back(counted(calls, "call", "calls"));
    }
    std::string detail;
    for (const auto& part : parts) {
        detail += (detail.empty() ? "" : " · ") + part;
    }
    // With 120 messages and 2 calls the detail reads "WhatsApp · 120 messages · 2 calls" before
    // the months are added.
    source.detail = detail + range(source);
    return source;
}

std::string range(const Source& source) {
    const auto dates = source.dateRange();
    if (!dates) {
        return {};
    }
    const DateFormatter& months = Importer::formatter("MMM yyyy");
    const std::string first = months.format(dates->lower);
    const std::string last = months.format(dates->upper);
    // The formatted months are compared, not the dates, so 3 May and 28 May 2024 give " · May
    // 2024". The leading separator lets chatSource append the result as it is.
    return " · " + first + (first == last ? std::string() : " – " + last);
}

} // namespace orvanta::Scanner
