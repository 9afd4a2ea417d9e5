// Hand-picks of sources and items, and what the settings form shows next to them.
#include "app/AppModel.h"

#include "model/Dates.h"
#include "model/MonthKeys.h"
#include "model/Selection.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <set>

namespace orvanta {

// Ticking a source that is already in the wanted state gives an equal record, and setSettings then
// does nothing.
void AppModel::setIncluded(const Source& source, bool included) {
    Settings next = settings_;
    if (included) {
        next.excludedSources.erase(source.id);
    } else {
        next.excludedSources.insert(source.id);
    }
    setSettings(next);
}

// Hand-picks are kept as differences from the automatic proposal. Example: unticking a proposed
// item puts its id in excludedItems; ticking it again takes the id out and adds nothing, so both
// sets are back where they began. An item that was not proposed goes through addedItems in the
// same way.
void AppModel::setSelected(const Evidence& item, bool selected) {
    const std::string id = item.id();
    // Asked once, before either write below. Without a scan nothing counts as proposed, so a tick
    // is recorded in addedItems.
    const bool proposed = scan_->has_value() && Selection::proposed(**scan_, settings_).contains(id);
    Settings next = settings_;
    if (selected) {
        next.excludedItems.erase(id);
        setSettings(next);
        if (!proposed) {
            // Starts again from settings_, not from the earlier copy, because slots run by the
            // first write may have changed the record.
            next = settings_;
            next.addedItems.insert(id);
            setSettings(next);
        }
    } else {
        next.addedItems.erase(id);
        setSettings(next);
        if (proposed) {
            next = settings_;
            next.excludedItems.insert(id);
            setSettings(next);
        }
    }
}

// Each write is skipped by setSettings when its set is already empty, so a reset without
// hand-picks costs no recompute.
void AppModel::resetHandPicks() {
    Settings next = settings_;
    next.excludedItems.clear();
    setSettings(next);
    next = settings_;
    next.addedItems.clear();
    setSettings(next);
}

bool AppModel::isSelected(const Evidence& item) const {
    // A hash lookup by id, so asking for every row of a long list does not search the selection
    // each time.
    return selectedIDs_.contains(item.id());
}

std::vector<std::string> AppModel::senders() const {
    std::vector<std::string> names;
    if (!scan_->has_value()) {
        return names;
    }
    std::set<std::string> seen;
    for (const Source& source : (*scan_)->sources) {
        for (std::string& name : source.senders()) {
            // The set takes its copy before the name is moved into the list; the other order would
            // store an emptied string. Sources with senders A, B and then B, C give A, B, C.
            if (seen.insert(name).second) {
                names.push_back(std::move(name));
            }
        }
    }
    return names;
}

bool AppModel::hasUTCChats() const {
    if (!scan_->has_value()) {
        return false;
    }
    return std::ranges::any_of((*scan_)->sources, [](const Source& source) {
        return source.kind == SourceKind::messenger || source.kind == SourceKind::instagram;
    });
}

const std::vector<std::string>& AppModel::commonTimeZones() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const std::vector<std::string> zones = [] {
        std::vector<std::string> list = {
            "Europe/London",       "Europe/Paris",     "Europe/Berlin",      "America/New_York",
            "America/Chicago",     "America/Denver",   "America/Los_Angeles", "America/Toronto",
            "America/Vancouver",   "Australia/Sydney", "Australia/Perth",    "Asia/Shanghai",
            "Asia/Hong_Kong",      "Asia/Singapore",   "Asia/Tokyo",         "Asia/Seoul",
            "Asia/Kolkata",        "Asia/Manila",      "Asia/Bangkok",       "Asia/Dubai",
            "Africa/Johannesburg", "Pacific/Auckland", "UTC",
        };
        list.push_back(systemTimeZoneID());
        // The system's zone may already be in the list. Sorting puts equal names side by side,
        // which std::unique needs to drop the second one.
        std::ranges::sort(list);
        list.erase(std::unique(list.begin(), list.end()), list.end());
        return list;
    }();
    return zones;
}

namespace {

// The plural is made by adding "s" alone, so the word must form it that way: "1 photo", but "0
// photos" and "2 photos".
QString counted(std::int64_t count, const char* word) {
    return QString::number(count) + ' ' + word + (count == 1 ? "" : "s");
}

// The first instant of a month numbered year × 12 + month − 1.
Date monthStart(std::int64_t month) {
    // Example: 24289 / 12 is 2024 with remainder 1, and 1 + 1 makes month 2, so the result is 1
    // February 2024.
    const QDate first(static_cast<int>(month / 12), static_cast<int>(month % 12) + 1, 1);
    return dateFromUnix(static_cast<double>(first.startOfDay(QTimeZone::utc()).toSecsSinceEpoch()));
}

// Months between the first and last date that hold none of the dates, printed "MMM yyyy".
QStringList monthsWithout(const std::vector<Date>& dates) {
    QStringList gaps;
    if (dates.empty()) {
        return gaps;
    }
    const DateFormatter& printer = Importer::formatter("MMM yyyy");
    // The first and last entries are taken as the ends of the range, so the dates must come in
    // ascending order.
    const std::optional<std::int64_t> first = MonthKeys::civilMonth(dates.front());
    const std::optional<std::int64_t> last = MonthKeys::civilMonth(dates.back());
    if (first && last) {
        std::set<std::int64_t> held;
        for (const Date date : dates) {
            if (const std::optional<std::int64_t> month = MonthKeys::civilMonth(date)) {
                held.insert(*month);
            }
        }
        // Example: dates in January and April 2024 are months 24288 and 24291, so 24289 and 24290
        // are missing and February and March are printed. The two end months are always held.
        for (std::int64_t month = *first; month <= *last; ++month) {
            if (!held.contains(month)) {
                gaps << QString::fromStdString(printer.format(monthStart(month)));
            }
        }
        return gaps;
    }
    // Years outside the calendar's arithmetic: walk the formatter's own months.
    const DateFormatter& keys = Importer::formatter("yyyy-MM");
    std::set<std::string> held;
    for (const Date date : dates) {
        held.insert(keys.format(date));
    }
    // Formatting to year and month and parsing that back drops the day and time, which gives the
    // start of the month. A failed parse gives none and ends the loop.
    std::optional<Date> start = keys.parse(keys.format(dates.front()));
    while (start && *start <= dates.back()) {
        const std::string key = keys.format(*start);
        if (!held.contains(key)) {
            gaps << QString::fromStdString(printer.format(*start));
        }
        // A day past the longest month lands in the next one.
        start = keys.parse(keys.format(*start + 32 * 86400.0));
    }
    return gaps;
}

} // namespace

void AppModel::updateSummaries() {
    std::int64_t messages = 0;
    std::int64_t photos = 0;
    std::int64_t videos = 0;
    std::int64_t documents = 0;
    std::vector<Date> dates;
    dates.reserve(selected_->size());
    for (const Evidence& item : *selected_) {
        // System lines are left out before anything is counted, so they affect neither the summary
        // nor exportCount_, and they do not fill a gap month.
        if (item.isSystem()) {
            continue;
        }
        dates.push_back(item.date);
        // Calls count as messages, screenshots as photos and emails as documents: two messages, a
        // call and a screenshot read "3 messages, 1 photo". A new kind needs a case here, or it
        // would raise exportCount_ without appearing in the summary.
        switch (item.kind) {
        case ItemKind::message:
        case ItemKind::call:
            ++messages;
            break;
        case ItemKind::photo:
        case ItemKind::screenshot:
            ++photos;
            break;
        case ItemKind::video:
            ++videos;
            break;
        case ItemKind::document:
        case ItemKind::email:
            ++documents;
            break;
        }
    }
    QStringList parts;
    if (messages > 0) {
        parts << counted(messages, "message");
    }
    if (photos > 0) {
        parts << counted(photos, "photo");
    }
    if (videos > 0) {
        parts << counted(videos, "video");
    }
    if (documents > 0) {
        parts << counted(documents, "document");
    }
    summary_ = parts.isEmpty() ? QStringLiteral("Nothing") : parts.join(", ");
    // One date was kept for each counted item, so their number is the export count.
    exportCount_ = static_cast<std::int64_t>(dates.size());
    gapMonths_ = monthsWithout(dates);
}

} // namespace orvanta
