/*
 * Supplies the conversions and derived values behind the shared records. Each enum has one
 * constant table of value and text, which `toText` searches by value and `fromText` by text, so
 * the two directions agree as long as both use the same table. The rest classifies source kinds
 * and computes identities, senders, date ranges and file maps afresh from the records at each
 * call, with nothing cached.
 */
#include "model/Records.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <unordered_set>

namespace orvanta {

// The system clock counts from 1970, so the value is shifted to the 2001 reference that Date uses.
Date now() {
    using namespace std::chrono;
    const auto since = system_clock::now().time_since_epoch();
    return dateFromUnix(duration_cast<duration<double>>(since).count());
}

namespace {

// Compares exactly, including case and spaces: "message" is found in the item kinds, "Message" is
// not.
template <typename Enum, std::size_t N>
std::optional<Enum> lookup(const std::array<std::pair<Enum, std::string_view>, N>& table,
                           std::string_view text) {
    for (const auto& [value, name] : table) {
        if (name == text) {
            return value;
        }
    }
    return std::nullopt;
}

// A value without a row gives an empty view. The views returned refer to string literals, so
// callers may keep them.
template <typename Enum, std::size_t N>
std::string_view name(const std::array<std::pair<Enum, std::string_view>, N>& table, Enum value) {
    for (const auto& [candidate, text] : table) {
        if (candidate == value) {
            return text;
        }
    }
    return {};
}

// The row count is part of the type and has to match the rows. With 8 for these 7, the last row
// would be filled in as message with an empty text, and `fromText` would accept "".
constexpr std::array<std::pair<ItemKind, std::string_view>, 7> kItemKinds{{
    {ItemKind::message, "message"},
    {ItemKind::call, "call"},
    {ItemKind::photo, "photo"},
    {ItemKind::screenshot, "screenshot"},
    {ItemKind::video, "video"},
    {ItemKind::document, "document"},
    {ItemKind::email, "email"},
}};

constexpr std::array<std::pair<SourceKind, std::string_view>, 12> kSourceKinds{{
    {SourceKind::whatsapp, "whatsapp"},
    {SourceKind::telegram, "telegram"},
    {SourceKind::messenger, "messenger"},
    {SourceKind::instagram, "instagram"},
    {SourceKind::line, "line"},
    {SourceKind::quillery, "quillery"},
    {SourceKind::chatCSV, "chatCSV"},
    {SourceKind::photos, "photos"},
    {SourceKind::screenshots, "screenshots"},
    {SourceKind::videos, "videos"},
    {SourceKind::documents, "documents"},
    {SourceKind::emails, "emails"},
}};

// These texts are also what `fromText` accepts, so a changed wording no longer reads back text
// written with the old one.
constexpr std::array<std::pair<DateOrder, std::string_view>, 3> kDateOrders{{
    {DateOrder::automatic, "Automatic"},
    {DateOrder::dayFirst, "Day / Month"},
    {DateOrder::monthFirst, "Month / Day"},
}};

constexpr std::array<std::pair<Arrangement, std::string_view>, 2> kArrangements{{
    {Arrangement::byDate, "Timeline"},
    {Arrangement::byType, "Type of evidence"},
}};

constexpr std::array<std::pair<PaperSize, std::string_view>, 2> kPaperSizes{{
    {PaperSize::a4, "A4"},
    {PaperSize::letter, "US Letter"},
}};

} // namespace

std::string_view toText(ItemKind kind) {
    return name(kItemKinds, kind);
}
std::string_view toText(SourceKind kind) {
    return name(kSourceKinds, kind);
}
std::string_view toText(DateOrder order) {
    return name(kDateOrders, order);
}
std::string_view toText(Arrangement arrangement) {
    return name(kArrangements, arrangement);
}
std::string_view toText(PaperSize paper) {
    return name(kPaperSizes, paper);
}

// The header declares the general template without a body, so another enum needs its own table and
// its own specialization.
template <> std::optional<ItemKind> fromText<ItemKind>(std::string_view text) {
    return lookup(kItemKinds, text);
}
template <> std::optional<SourceKind> fromText<SourceKind>(std::string_view text) {
    return lookup(kSourceKinds, text);
}
template <> std::optional<DateOrder> fromText<DateOrder>(std::string_view text) {
    return lookup(kDateOrders, text);
}
template <> std::optional<Arrangement> fromText<Arrangement>(std::string_view text) {
    return lookup(kArrangements, text);
}
template <> std::optional<PaperSize> fromText<PaperSize>(std::string_view text) {
    return lookup(kPaperSizes, text);
}

// A new source kind counts as not a chat until it is listed here; the selection then samples it by
// the photo limit instead of the message limit.
bool isChat(SourceKind kind) {
    switch (kind) {
    case SourceKind::whatsapp:
    case SourceKind::telegram:
    case SourceKind::messenger:
    case SourceKind::instagram:
    case SourceKind::line:
    case SourceKind::quillery:
    case SourceKind::chatCSV:
        return true;
    default:
        return false;
    }
}

// Covers the same seven kinds as `isChat`; the other five have no badge. The colour parts run from
// 0 to 1.
std::optional<Badge> badge(SourceKind kind) {
    switch (kind) {
    case SourceKind::whatsapp:
        return Badge{0.15, 0.83, 0.4, "phone.fill"};
    case SourceKind::telegram:
        return Badge{0.16, 0.67, 0.93, "paperplane.fill"};
    case SourceKind::messenger:
        return Badge{0.0, 0.52, 1.0, "bolt.fill"};
    case SourceKind::instagram:
        return Badge{0.88, 0.19, 0.42, "camera.fill"};
    case SourceKind::line:
        return Badge{0.02, 0.78, 0.33, "bubble.left.fill"};
    case SourceKind::quillery:
        return Badge{0.2, 0.78, 0.35, "message.fill"};
    case SourceKind::chatCSV:
        return Badge{0.45, 0.45, 0.5, "tablecells"};
    default:
        return std::nullopt;
    }
}

// The selection builds the same text from its own keys and parses it back at the last colon, so
// the format has to change in both places or in neither.
std::string Evidence::id() const {
    return fileID + ":" + std::to_string(position);
}

std::vector<std::string> Source::senders() const {
    std::vector<std::string> result;
    std::unordered_set<std::string> seen;
    for (const Evidence& item : items) {
        // `insert` reports true only for a new name, so the set filters repeats while the vector
        // keeps the order.
        if (item.kind == ItemKind::message && !item.sender.empty() && seen.insert(item.sender).second) {
            result.push_back(item.sender);
        }
    }
    return result;
}

std::optional<DateRange> Source::dateRange() const {
    if (items.empty()) {
        return std::nullopt;
    }
    // Starts from a real item, because a range starting at 0 would wrongly stretch to the 2001
    // reference date.
    DateRange range{items.front().date, items.front().date};
    for (const Evidence& item : items) {
        range.lower = std::min(range.lower, item.date);
        range.upper = std::max(range.upper, item.date);
    }
    return range;
}

std::map<std::string, FileRecord> ScanResult::files() const {
    std::map<std::string, FileRecord> result;
    for (const Source& source : sources) {
        for (const FileRecord& file : source.files) {
            // Files with the same content under two paths share a fingerprint and so end up as one
            // entry, with the later path.
            result.insert_or_assign(file.sha256, file);
        }
    }
    return result;
}

} // namespace orvanta
