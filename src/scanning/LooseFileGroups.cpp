/*
 * Turns the collected loose files into sources and puts the scan's results in their final order.
 * appendGroups empties the groups it is given into new sources, and sortSources then ranks these
 * among the chats. Both sorts go through stableSortByKey, with names and paths composed first so
 * that equal-looking text compares equal.
 */
#include "scanning/LooseFileGroups.h"

#include "model/Text.h"
#include "scanning/ChatSource.h"

#include <unicode/normalizer2.h>

#include <algorithm>

namespace orvanta::Scanner {

namespace {

// The member pointer names the group a row stands for, so one loop in appendGroups serves them
// all.
struct GroupKind {
    LooseGroup LooseFiles::*group;
    const char* id;
    SourceKind kind;
    const char* name;
    const char* one;
    const char* several;
};

// Row order is the order of appending only; groupRank decides the final one, where videos come
// before documents.
constexpr GroupKind kGroups[] = {
    {&LooseFiles::photos, "photos", SourceKind::photos, "Photos", "photo", "photos"},
    {&LooseFiles::screenshots, "screenshots", SourceKind::screenshots, "Screenshots", "screenshot",
     "screenshots"},
    {&LooseFiles::documents, "documents", SourceKind::documents, "Documents", "document", "documents"},
    {&LooseFiles::videos, "videos", SourceKind::videos, "Videos", "video", "videos"},
    {&LooseFiles::emails, "emails", SourceKind::emails, "Emails", "email", "emails"},
};

// Chats of every kind share rank 0 and so mix by name. Emails, and any kind without a case, fall
// to 5.
int groupRank(SourceKind kind) {
    if (isChat(kind)) {
        return 0;
    }
    switch (kind) {
    case SourceKind::photos:
        return 1;
    case SourceKind::screenshots:
        return 2;
    case SourceKind::videos:
        return 3;
    case SourceKind::documents:
        return 4;
    default:
        return 5;
    }
}

// UTF-8 of the canonical composition: its bytes sort like its code points.
std::string composed(const std::string& text) {
    // ASCII is composed already.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return text;
    }
    // An e followed by a combining acute accent and the single letter é both become the bytes C3
    // A9. If ICU fails, the text is compared as it stands.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        return text;
    }
    const icu::UnicodeString result = nfc->normalize(toUnicode(text), status);
    return U_FAILURE(status) ? text : toUtf8(result);
}

// Computes each key once instead of in every comparison, since composing a name costs far more
// than comparing two. The decltype evaluates nothing, so an empty vector is fine.
template <typename T, typename Key> void stableSortByKey(std::vector<T>& values, Key key) {
    using KeyType = decltype(key(values.front()));
    std::vector<std::pair<KeyType, std::size_t>> keyed;
    keyed.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        keyed.emplace_back(key(values[i]), i);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<T> sorted;
    sorted.reserve(values.size());
    for (const auto& entry : keyed) {
        // Each index occurs once in `keyed`, so no element is moved from twice.
        sorted.push_back(std::move(values[entry.second]));
    }
    values = std::move(sorted);
}

} // namespace

void appendGroups(LooseFiles&& loose, std::vector<Source>& sources) {
    for (const GroupKind& kind : kGroups) {
        LooseGroup& group = loose.*kind.group;
        // Items decide: a group without any gives no source.
        if (group.items.empty()) {
            continue;
        }
        Source source;
        source.id = kind.id;
        source.kind = kind.kind;
        source.name = kind.name;
        source.files = std::move(group.files);
        source.items = std::move(group.items);
        // Built only after the items have moved, because the count and the range are taken from
        // the source. One item reads "1 photo", twelve read "12 photos", each followed by the
        // range.
        source.detail = std::to_string(source.items.size()) + " " +
                        (source.items.size() == 1 ? kind.one : kind.several) + range(source);
        if (kind.kind == SourceKind::photos) {
            if (loose.photosWithoutCameraDate == 1) {
                source.notes.push_back("1 photo has no camera date; marked as estimated.");
            } else if (loose.photosWithoutCameraDate > 1) {
                source.notes.push_back(std::to_string(loose.photosWithoutCameraDate) +
                                       " photos have no camera date; marked as estimated.");
            }
        }
        sources.push_back(std::move(source));
    }
}

void sortSources(std::vector<Source>& sources) {
    // The pair compares rank before name, so a chat named "Zoe" still precedes "Photos".
    stableSortByKey(sources,
                    [](const Source& s) { return std::make_pair(groupRank(s.kind), composed(s.name)); });
}

void sortSkipped(std::vector<SkippedFile>& skipped) {
    stableSortByKey(skipped, [](const SkippedFile& s) { return composed(s.path); });
}

} // namespace orvanta::Scanner
