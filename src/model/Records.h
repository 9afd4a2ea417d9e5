// The value records every part of the program passes around.
#pragma once

#include "model/Boxed.h"
#include "model/BoxedList.h"
#include "model/OptionalNumber.h"
#include "model/SharedText.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// Seconds since 2001-01-01 00:00:00 UTC. Item dates are floating times (wall clock stored as UTC).
using Date = double;

// Seconds between 1970-01-01 and 2001-01-01.
inline constexpr double kReferenceDateOffset = 978307200.0;

inline Date dateFromUnix(double unixSeconds) {
    return unixSeconds - kReferenceDateOffset;
}
inline double unixFromDate(Date date) {
    return date + kReferenceDateOffset;
}

// The current moment.
Date now();

enum class ItemKind : std::uint8_t { message, call, photo, screenshot, video, document, email };

enum class SourceKind {
    whatsapp,
    telegram,
    messenger,
    instagram,
    line,
    quillery,
    chatCSV,
    photos,
    screenshots,
    videos,
    documents,
    emails
};

enum class DateOrder { automatic, dayFirst, monthFirst };
enum class Arrangement { byDate, byType };
enum class PaperSize { a4, letter };

std::string_view toText(ItemKind kind);
std::string_view toText(SourceKind kind);
std::string_view toText(DateOrder order);
std::string_view toText(Arrangement arrangement);
std::string_view toText(PaperSize paper);

// Text value back to a case; none when the text is not exactly one of the values.
template <typename Enum> std::optional<Enum> fromText(std::string_view text);
template <> std::optional<ItemKind> fromText<ItemKind>(std::string_view text);
template <> std::optional<SourceKind> fromText<SourceKind>(std::string_view text);
template <> std::optional<DateOrder> fromText<DateOrder>(std::string_view text);
template <> std::optional<Arrangement> fromText<Arrangement>(std::string_view text);
template <> std::optional<PaperSize> fromText<PaperSize>(std::string_view text);

struct Badge {
    double red = 0;
    double green = 0;
    double blue = 0;
    std::string symbol;
    bool operator==(const Badge&) const = default;
};

bool isChat(SourceKind kind);
std::optional<Badge> badge(SourceKind kind);

struct TextBox {
    std::string text;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const TextBox&) const = default;
};

// Small, as a chat may hold millions: what most items of a file share (fingerprint, sender) is held once,
// and what few items have sits behind a pointer.
struct Evidence {
    ItemKind kind = ItemKind::message;
    bool dateIsEstimated = false;
    // A line or message number of its file (no file holds 4 billion of them), in the space the two
    // fields above leave before the date.
    std::uint32_t position = 0;
    Date date = 0;
    SharedText sender;
    std::string text;
    SharedText fileID;
    Boxed<std::filesystem::path> imageURL;
    Boxed<std::string> attachmentName;
    Boxed<std::string> attachmentID;
    BoxedList<TextBox> textBoxes;
    OptionalNumber duration;
    SharedText heading;

    // fileID ":" position
    std::string id() const;
    // A chat's system line: a message without a sender.
    bool isSystem() const { return kind == ItemKind::message && sender.empty(); }

    bool operator==(const Evidence&) const = default;
};

struct FileRecord {
    std::string path;
    std::string sha256;
    std::int64_t bytes = 0;
    bool operator==(const FileRecord&) const = default;
};

struct DateRange {
    Date lower = 0;
    Date upper = 0;
    bool operator==(const DateRange&) const = default;
};

struct Source {
    std::string id;
    SourceKind kind = SourceKind::whatsapp;
    std::string name;
    std::string detail;
    std::vector<FileRecord> files;
    std::vector<Evidence> items;
    std::vector<std::string> notes;

    // Distinct non-empty senders of the message items, in order of first appearance.
    std::vector<std::string> senders() const;
    // Earliest to latest item date; none without items.
    std::optional<DateRange> dateRange() const;

    bool operator==(const Source&) const = default;
};

struct SkippedFile {
    std::string path;
    std::string reason;
    bool operator==(const SkippedFile&) const = default;
};

struct ScanResult {
    std::filesystem::path folder;
    std::vector<Source> sources;
    std::vector<SkippedFile> skipped;

    // Every source's file records by fingerprint; a later record replaces an earlier one.
    std::map<std::string, FileRecord> files() const;
};

struct ImportResult {
    std::vector<Evidence> items;
    std::vector<std::string> notes;
    bool operator==(const ImportResult&) const = default;
};

// The program's own error; what() is the message for the user, unchanged.
class EvidenceError : public std::runtime_error {
public:
    explicit EvidenceError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace orvanta
