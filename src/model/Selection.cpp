/*
 * Decides which items of a scan go into the result. `collect` filters by source and date window
 * and reduces each item to an Entry with a numbered file; `proposedKeys` then picks by monthly
 * samples, with neighbours added for chat messages, and `selected` applies the changes made by
 * hand and sorts. Inside, an identity is a small Key instead of a text, and it has meaning only
 * together with the Files object that numbered it. That object must be filled from the items
 * before identities are parsed against it. Files and Entry refer to the caller's items without
 * copying them, so these must stay unchanged during the computation.
 */
#include "model/Selection.h"

#include "model/MonthKeys.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace orvanta::Selection {
namespace {

constexpr double kSecondsPerDay = 86400.0;

// The distinct fingerprints met in one computation, numbered from 0. Consecutive items mostly share a file,
// so the last one is remembered.
class Files {
public:
    // The stored views point to the items' own fileID strings. A new name gets the count so far as
    // its number, which is also its index in `names_`; the two containers must grow together or
    // `name` would return the wrong file.
    std::uint32_t number(std::string_view file) {
        if (hasLast_ && file == last_) {
            return lastNumber_;
        }
        const auto found = numbers_.try_emplace(file, static_cast<std::uint32_t>(names_.size()));
        if (found.second) {
            names_.push_back(file);
        }
        hasLast_ = true;
        last_ = file;
        lastNumber_ = found.first->second;
        return lastNumber_;
    }

    // Looks up without adding, so identities from the settings cannot bring in files that no item
    // has.
    std::optional<std::uint32_t> find(std::string_view file) const {
        const auto found = numbers_.find(file);
        return found == numbers_.end() ? std::nullopt : std::optional<std::uint32_t>(found->second);
    }

    std::string_view name(std::uint32_t number) const { return names_[number]; }

private:
    std::unordered_map<std::string_view, std::uint32_t> numbers_;
    std::vector<std::string_view> names_;
    // Tells "nothing met yet" from an empty file name. Without it, an empty first name would match
    // the initial `last_` and get number 0 without being stored.
    bool hasLast_ = false;
    std::string_view last_;
    std::uint32_t lastNumber_ = 0;
};

// An identity without its text: the file's number and the position.
struct Key {
    std::uint32_t file = 0;
    std::int64_t position = 0;
    bool operator==(const Key&) const = default;
};

// A set of keys: open addressing with linear probing in a power-of-two table at most half full.
class KeySet {
public:
    bool empty() const { return size_ == 0; }

    bool contains(const Key& key) const {
        // Before the first insert there are no slots at all, so probing would read outside the
        // table.
        if (size_ == 0) {
            return false;
        }
        // Ends without a counter because at least half of the slots are free, so a probe reaches
        // either the key or a gap.
        for (std::size_t slot = slotOf(key);; slot = (slot + 1) & mask_) {
            if (slots_[slot].file == kFree) {
                return false;
            }
            if (slots_[slot] == key) {
                return true;
            }
        }
    }

    void insert(const Key& key) {
        // Checked before the key is placed: 16 slots hold 8 keys, and at the ninth 18 > 16 doubles
        // the table to 32. The first insert also creates the table this way.
        if ((size_ + 1) * 2 > slots_.size()) {
            grow();
        }
        std::size_t slot = slotOf(key);
        while (slots_[slot].file != kFree) {
            if (slots_[slot] == key) {
                return;
            }
            slot = (slot + 1) & mask_;
        }
        slots_[slot] = key;
        ++size_;
    }

    // The other set must not be this one, as growing would replace the slots while they are being
    // walked.
    void merge(const KeySet& other) {
        other.forEach([this](const Key& key) { insert(key); });
    }

    // Visits in table order, which has nothing to do with the order of insertion or of the items.
    template <typename Visit> void forEach(Visit visit) const {
        for (const Key& key : slots_) {
            if (key.file != kFree) {
                visit(key);
            }
        }
    }

private:
    // No computation meets this many files.
    static constexpr std::uint32_t kFree = UINT32_MAX;

    std::size_t slotOf(const Key& key) const {
        // The casts to unsigned let the products wrap without undefined behaviour, also for
        // negative positions. The shift below then folds the upper half into the low bits, which
        // are the ones the mask keeps.
        std::uint64_t hash = static_cast<std::uint64_t>(key.position) * 0x9e3779b97f4a7c15ULL ^
                             static_cast<std::uint64_t>(key.file) * 0xc2b2ae3d27d4eb4fULL;
        hash ^= hash >> 32;
        return static_cast<std::size_t>(hash) & mask_;
    }

    void grow() {
        std::vector<Key> old(std::max<std::size_t>(16, slots_.size() * 2), Key{kFree, 0});
        old.swap(slots_);
        // The mask has to fit the new table before keys go back in, and the size restarts at 0
        // because `insert` counts them again. No further growth can happen meanwhile: 8 old keys
        // fill a quarter of 32 slots.
        mask_ = slots_.size() - 1;
        size_ = 0;
        for (const Key& key : old) {
            if (key.file != kFree) {
                insert(key);
            }
        }
    }

    std::vector<Key> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

// An item with what the selection reads of it, gathered in one pass.
struct Entry {
    const Evidence* item = nullptr;
    Date date = 0;
    std::int64_t position = 0;
    std::uint32_t file = 0;
    ItemKind kind = ItemKind::message;
    bool hasSender = false;

    Key key() const { return {file, position}; }
};

using Entries = std::vector<Entry>;

Entry entryOf(const Evidence& item, Files& files) {
    // The values are matched to the fields by order, so a field moved or added in Entry has to be
    // followed here.
    return {&item, item.date, item.position, files.number(item.fileID), item.kind, !item.sender.empty()};
}

Entries entriesOf(const std::vector<Evidence>& items, Files& files) {
    Entries entries;
    entries.reserve(items.size());
    for (const auto& item : items) {
        entries.push_back(entryOf(item, files));
    }
    return entries;
}

// Must give the same text as `Evidence::id`, since callers compare and mix the two.
std::string identityOf(const Key& key, const Files& files) {
    std::string text(files.name(key.file));
    text += ':';
    text += std::to_string(key.position);
    return text;
}

Identities identitiesOf(const KeySet& keys, const Files& files) {
    Identities result;
    keys.forEach([&](const Key& key) { result.insert(identityOf(key, files)); });
    return result;
}

// The key whose identity is exactly this text; none when no item met can have it.
std::optional<Key> parseIdentity(std::string_view identity, const Files& files) {
    // Splits at the last colon, because the file part may itself contain colons while the position
    // cannot.
    const auto colon = identity.rfind(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view digits = identity.substr(colon + 1);
    std::int64_t position = 0;
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), position);
    if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size()) {
        return std::nullopt;
    }
    char canonical[24];
    const auto written = std::to_chars(canonical, canonical + sizeof canonical, position);
    // Writes the number back and compares, so that one item has one spelling: "a:007" parses as 7
    // but is refused, as the item's own identity is "a:7".
    if (std::string_view(canonical, static_cast<std::size_t>(written.ptr - canonical)) != digits) {
        return std::nullopt;
    }
    const auto file = files.find(identity.substr(0, colon));
    if (!file) {
        return std::nullopt;
    }
    return Key{*file, position};
}

KeySet parseIdentities(const std::set<std::string>& identities, const Files& files) {
    KeySet keys;
    for (const auto& identity : identities) {
        // Identities that fit no file met are passed over in silence, for instance when their
        // source is switched off or the file has no item in the window.
        if (const auto key = parseIdentity(identity, files)) {
            keys.insert(*key);
        }
    }
    return keys;
}

// From the start of rangeStart's day to the start of the day after rangeEnd's, in UTC.
struct Window {
    bool limited = false;
    Date start = 0;
    Date end = 0;

    // Both limits are widened to whole days: with rangeStart and rangeEnd both at 90000, the
    // window runs from 86400 to 172800, which is that one day.
    explicit Window(const Settings& settings)
        : limited(settings.limitDates), start(dayStart(settings.rangeStart)),
          end(dayStart(settings.rangeEnd) + kSecondsPerDay) {}

    // The end is excluded, so midnight after the last day is already outside.
    bool contains(Date date) const { return !limited || (date >= start && date < end); }

    // Floor instead of truncation matters for dates before 2001, which are negative: -1 belongs to
    // the day starting at -86400, not to the one starting at 0.
    static Date dayStart(Date date) { return std::floor(date / kSecondsPerDay) * kSecondsPerDay; }
};

// The items of a source that is switched on, inside the window.
struct SourceEntries {
    SourceKind kind;
    Entries entries;
};

// Numbers the files as it goes, so the same `files` has to be used for everything computed from
// the result. A source with nothing inside the window still gets an element, with no entries.
std::vector<SourceEntries> collect(const ScanResult& scan, const Settings& settings, Files& files) {
    const Window window(settings);
    std::vector<SourceEntries> result;
    for (const auto& source : scan.sources) {
        if (settings.excludedSources.contains(source.id)) {
            continue;
        }
        SourceEntries& inside = result.emplace_back(SourceEntries{source.kind, {}});
        inside.entries.reserve(source.items.size());
        for (const auto& item : source.items) {
            if (window.contains(item.date)) {
                inside.entries.push_back(entryOf(item, files));
            }
        }
    }
    return result;
}

// Indexes into items of the sample with perMonth per month.
std::vector<std::size_t> sampleIndexes(const Entries& items, std::int64_t perMonth) {
    std::vector<std::size_t> taken;
    // A limit below 1 takes nothing here. The meaning of 0 as "no limit" is handled in
    // `proposedKeys`, before sampling.
    if (perMonth < 1) {
        return taken;
    }
    struct Month {
        std::int64_t month;
        Date date;
        std::int64_t position;
        std::size_t index;
    };
    MonthKeys monthOf;
    std::vector<Month> months;
    months.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        months.push_back({monthOf(items[i].date), items[i].date, items[i].position, i});
    }
    // By month, then date, then position; stable, so the given order settles the rest.
    const auto byMonthDatePosition = [](const Month& a, const Month& b) {
        if (a.month != b.month) {
            return a.month < b.month;
        }
        if (a.date != b.date) {
            return a.date < b.date;
        }
        return a.position < b.position;
    };
    // Items often arrive in order already, and then one linear check replaces the sort.
    if (!std::is_sorted(months.begin(), months.end(), byMonthDatePosition)) {
        std::stable_sort(months.begin(), months.end(), byMonthDatePosition);
    }
    const auto k = static_cast<std::uint64_t>(perMonth);
    for (std::size_t first = 0; first < months.size();) {
        std::size_t last = first;
        // After the sort a month is one unbroken run, so `first` and `last` enclose it, with
        // `last` excluded.
        while (last < months.size() && months[last].month == months[first].month) {
            ++last;
        }
        const std::size_t n = last - first;
        if (k >= n) {
            for (std::size_t i = first; i < last; ++i) {
                taken.push_back(months[i].index);
            }
        } else if (k == 1) {
            // Takes the earliest item. This needs its own branch because the spacing below divides
            // by k - 1, which would be 0.
            taken.push_back(months[first].index);
        } else {
            // Spreads k picks from the first item to the last: for n = 6 and k = 3 the places are
            // 0, 2.5 rounded to 3, and 5. As k < n here, the step is greater than 1 and no item is
            // picked twice.
            for (std::uint64_t i = 0; i < k; ++i) {
                // Nearest index, halves away from zero.
                const double at = std::round(static_cast<double>(n - 1) * static_cast<double>(i) /
                                             static_cast<double>(k - 1));
                taken.push_back(months[first + static_cast<std::size_t>(at)].index);
            }
        }
        first = last;
    }
    return taken;
}

void insertSample(const Entries& items, std::int64_t perMonth, KeySet& result) {
    for (const std::size_t index : sampleIndexes(items, perMonth)) {
        result.insert(items[index].key());
    }
}

void insertAll(const Entries& items, KeySet& result) {
    for (const Entry& entry : items) {
        result.insert(entry.key());
    }
}

// Adds to result the neighbours, by position within each file, of the items whose key is in given.
void insertContext(const Entries& items, const KeySet& given, KeySet& result) {
    // Sorts indexes rather than entries, so the caller's list stays as it is.
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    const auto byFileThenPosition = [&](std::size_t a, std::size_t b) {
        if (items[a].file != items[b].file) {
            return items[a].file < items[b].file;
        }
        return items[a].position < items[b].position;
    };
    if (!std::is_sorted(order.begin(), order.end(), byFileThenPosition)) {
        std::stable_sort(order.begin(), order.end(), byFileThenPosition);
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Entry& entry = items[order[i]];
        if (!given.contains(entry.key())) {
            continue;
        }
        // A neighbour is the next entry of the same file in this list, not position plus or minus
        // one: with positions 1, 2, 5 and 9 and 5 given, 2 and 9 are added. The file test keeps
        // context from crossing into another conversation.
        if (i > 0 && items[order[i - 1]].file == entry.file) {
            result.insert(items[order[i - 1]].key());
        }
        if (i + 1 < order.size() && items[order[i + 1]].file == entry.file) {
            result.insert(items[order[i + 1]].key());
        }
    }
}

// Works out the automatic choice, without the changes made by hand. Chats contribute their calls
// and the messages that have a sender, so system lines are not proposed. A limit of 0 takes
// everything of that group.
KeySet proposedKeys(const std::vector<SourceEntries>& sources, const Settings& settings) {
    KeySet result;
    for (const auto& source : sources) {
        if (isChat(source.kind)) {
            Entries messages;
            for (const Entry& entry : source.entries) {
                if (entry.kind == ItemKind::call) {
                    result.insert(entry.key());
                } else if (entry.kind == ItemKind::message && entry.hasSender) {
                    messages.push_back(entry);
                }
            }
            if (settings.messagesPerMonth == 0) {
                insertAll(messages, result);
            } else {
                // The sample gets a set of its own. Looking for neighbours against `result` would
                // also start from keys added a moment ago, and the context could spread along the
                // conversation.
                KeySet sampled;
                insertSample(messages, settings.messagesPerMonth, sampled);
                // Neighbours come from the filtered messages, so calls, system lines and items
                // outside the window are not counted as the message before or after.
                insertContext(messages, sampled, result);
                result.merge(sampled);
            }
        } else if (source.kind == SourceKind::documents || source.kind == SourceKind::emails ||
                   settings.photosPerMonth == 0) {
            // Documents and emails are taken whole, whatever the photo limit says.
            insertAll(source.entries, result);
        } else {
            insertSample(source.entries, settings.photosPerMonth, result);
        }
    }
    return result;
}

} // namespace

// Applies the same source and window filters as `collect`, but returns copies of the full items in
// scan order; the two have to stay in step so that whatever is selected is also a candidate.
std::vector<Evidence> candidates(const ScanResult& scan, const Settings& settings) {
    const Window window(settings);
    std::vector<Evidence> result;
    for (const auto& source : scan.sources) {
        if (settings.excludedSources.contains(source.id)) {
            continue;
        }
        for (const auto& item : source.items) {
            if (window.contains(item.date)) {
                result.push_back(item);
            }
        }
    }
    return result;
}

Identities proposed(const ScanResult& scan, const Settings& settings) {
    Files files;
    return identitiesOf(proposedKeys(collect(scan, settings, files), settings), files);
}

std::vector<Evidence> selected(const ScanResult& scan, const Settings& settings) {
    Files files;
    const auto sources = collect(scan, settings, files);
    const KeySet chosen = proposedKeys(sources, settings);
    // Has to follow `collect`, which registers the files; against an empty Files every identity
    // would be refused.
    const KeySet added = parseIdentities(settings.addedItems, files);
    const KeySet removed = parseIdentities(settings.excludedItems, files);
    Entries kept;
    for (const auto& source : sources) {
        for (const Entry& entry : source.entries) {
            const Key key = entry.key();
            // Removal wins over both the proposal and an addition by hand. As the loop runs over
            // collected entries, adding by hand cannot bring back an item from outside the window
            // or from an excluded source.
            if ((chosen.contains(key) || added.contains(key)) && !removed.contains(key)) {
                kept.push_back(entry);
            }
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Entry& a, const Entry& b) {
        if (a.date != b.date) {
            return a.date < b.date;
        }
        if (a.file != b.file) {
            // Compares the names, as the numbers just reflect the order in which files were met
            // and would make the result depend on the order of the sources.
            return a.item->fileID < b.item->fileID;
        }
        return a.position < b.position;
    });
    std::vector<Evidence> result;
    result.reserve(kept.size());
    for (const Entry& entry : kept) {
        result.push_back(*entry.item);
    }
    return result;
}

Identities sample(const std::vector<Evidence>& items, std::int64_t perMonth) {
    Files files;
    Identities result;
    // `entriesOf` keeps the order of the items, so an index into the entries is also an index into
    // `items`.
    for (const std::size_t index : sampleIndexes(entriesOf(items, files), perMonth)) {
        result.insert(items[index].id());
    }
    return result;
}

Identities withContext(Identities identities, const std::vector<Evidence>& items) {
    Files files;
    const Entries entries = entriesOf(items, files);
    KeySet given;
    for (const Entry& entry : entries) {
        if (identities.contains(entry.item->id())) {
            given.insert(entry.key());
        }
    }
    // Kept apart from `given` so that only the original identities get context, not their
    // neighbours in turn.
    KeySet neighbours;
    insertContext(entries, given, neighbours);
    // The identities passed in stay in the result, including those that match no item.
    identities.merge(identitiesOf(neighbours, files));
    return identities;
}

// Describes in words what `proposedKeys` does, including 0 as "all" and calls being exempt from
// the limit, so a change to those rules has to be carried over into these sentences.
std::string samplingNote(const Settings& settings) {
    std::string note = "This is a selection, not a complete history. ";
    if (settings.messagesPerMonth != 0) {
        note += "Messages: up to " + std::to_string(settings.messagesPerMonth) +
                " evenly spaced messages per calendar month from each conversation, each with the message "
                "before and after it for context. All calls are included.";
    } else {
        note += "All messages and calls in the chosen period are included.";
    }
    note += " ";
    if (settings.photosPerMonth != 0) {
        note += "Photos, screenshots and videos: up to " + std::to_string(settings.photosPerMonth) +
                " evenly spaced per calendar month.";
    } else {
        note += "All photos, screenshots and videos in the chosen period are included.";
    }
    note += " ";
    // One non-empty set is enough for the sentence with both counts: two additions alone read
    // "added 2 and removed 0 item(s)".
    if (!settings.excludedItems.empty() || !settings.addedItems.empty()) {
        note += "The applicant then added " + std::to_string(settings.addedItems.size()) + " and removed " +
                std::to_string(settings.excludedItems.size()) + " item(s) by hand.";
    } else {
        note += "No items were added or removed by hand.";
    }
    return note;
}

} // namespace orvanta::Selection
