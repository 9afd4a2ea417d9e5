/*
 * Walks a folder for its regular files and returns them in natural order, with digits compared by
 * their value. listFiles collects the paths on the calling thread, makes their sort keys in
 * parallel and then sorts by key. naturalCompare gives the same order for two single texts, since
 * both use the collator set up here.
 */
#include "scanning/Listing.h"

#include "model/Text.h"
#include "platform/Jobs.h"

#include <unicode/coll.h>

#include <algorithm>
#include <memory>
#include <numeric>

namespace orvanta::Scanner {

namespace {

// Made once for each thread at its first use, so the workers that build keys share none. Numeric
// collation puts "IMG_2" before "IMG_10"; secondary strength tells accents apart but not upper and
// lower case.
icu::Collator& collator() {
    thread_local std::unique_ptr<icu::Collator> made = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        c->setStrength(icu::Collator::SECONDARY);
        return c;
    }();
    return *made;
}

std::string sortKey(std::string_view text) {
    const icu::UnicodeString unicode = toUnicode(text);
    std::string key(64, '\0');
    auto length = collator().getSortKey(unicode, reinterpret_cast<std::uint8_t*>(key.data()),
                                        static_cast<std::int32_t>(key.size()));
    // getSortKey returns the length the whole key needs even when the buffer is too small, so a
    // second call with that length completes it.
    if (length > static_cast<std::int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(length));
        length = collator().getSortKey(unicode, reinterpret_cast<std::uint8_t*>(key.data()), length);
    }
    key.resize(static_cast<std::size_t>(length));
    return key;
}

} // namespace

// "a9" against "a10" gives -1, and "IMG" against "img" gives 0.
int naturalCompare(std::string_view a, std::string_view b) {
    UErrorCode status = U_ZERO_ERROR;
    const auto result =
        collator().compareUTF8(icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())),
                               icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())), status);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

std::vector<std::filesystem::path> listFiles(const std::filesystem::path& folder,
                                             const std::function<void(const std::filesystem::path&)>& found) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    if (error) {
        return files;
    }
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) {
            break;
        }
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (!name.empty() && name.front() == '.') {
            // A hidden folder is not entered, so nothing below it is listed. A link to a folder
            // needs no such step, as the iterator follows none by default.
            if (it->is_directory(error) && !it->is_symlink(error)) {
                it.disable_recursion_pending();
            }
            continue;
        }
        // is_regular_file looks through a link to its target, so links to files have to be ruled
        // out separately.
        if (!it->is_regular_file(error) || it->is_symlink(error)) {
            continue;
        }
        files.push_back(path);
        // Called during the walk, before the sort, so the caller meets the paths in directory
        // order.
        if (found) {
            found(path);
        }
        // The limit ends the walk itself; the files met up to then are sorted and returned.
        if (files.size() >= kFileLimit) {
            break;
        }
    }
    // Sort keys once per path; comparing keys byte by byte gives the collator's order. The places are
    // sorted, and the paths move once.
    std::vector<std::string> keys(files.size());
    constexpr std::size_t kStretch = 512;
    // Rounded up so that a last, shorter stretch is included: 1,000 files make two, 0 to 511 and
    // 512 to 999. Each index writes its own key, so no lock is needed.
    platform::parallelFor((files.size() + kStretch - 1) / kStretch, [&](std::size_t k) {
        for (std::size_t i = k * kStretch; i < std::min(files.size(), (k + 1) * kStretch); ++i) {
            keys[i] = sortKey(files[i].string());
        }
    });
    std::vector<std::size_t> order(files.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Paths with equal keys, such as those that differ in case alone, stay in the order of the
    // walk.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return keys[x] < keys[y]; });
    std::vector<fs::path> sorted;
    sorted.reserve(files.size());
    for (const std::size_t i : order) {
        sorted.push_back(std::move(files[i]));
    }
    return sorted;
}

} // namespace orvanta::Scanner
