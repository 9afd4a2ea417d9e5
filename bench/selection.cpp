// The selection over a generated scan: 200,000 chat items over five years in twelve conversations of
// uneven size (bursts of messages, calls and system lines among them) and groups of loose files, with the
// default five messages per month. Times Selection::selected (median of repeated runs) against the
// preview's debounce of 0.25 s; also candidates, proposed, and month keys through the date formatter as
// the reference for the arithmetic month keys.
// Usage: bench_selection
#include "model/Selection.h"
#include "model/Dates.h"
#include "model/MonthKeys.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace orvanta;
using Clock = std::chrono::steady_clock;

namespace {

// Generates one scan from a seeded random engine, then times selection calls and month-key
// calculations over it. All random data comes from the shared engine, so adding, removing or
// reordering a draw changes everything generated after it. The timed lambdas capture the scan by
// reference and hand measure a count or sum, which it passes back beside the median times. The
// scan must stay unchanged while they run, so that results can be compared.
constexpr int kChatItems = 200000;
constexpr int kConversations = 12;

// The fixed seed makes the scan repeat from run to run with the same standard library, so timings
// of two builds cover the same items.
std::mt19937_64 rng(20240501);

// One draw per character gives 64 lowercase hex digits. The reference pass in main reads character
// 7, so ids must keep at least eight characters.
std::string fingerprint() {
    static const char digits[] = "0123456789abcdef";
    std::string out(64, '0');
    for (char& c : out) {
        c = digits[rng() % 16];
    }
    return out;
}

std::string words(std::size_t length) {
    static const char* vocabulary[] = {"see",      "you",  "tonight", "love",  "dinner", "flight",
                                       "tomorrow", "ok",   "miss",    "call",  "me",     "when",
                                       "landed",   "home", "the",     "photos"};
    std::string out;
    // The length is a minimum, because whole words are appended: asked for 5, "see " has 4
    // characters, so another word follows. The text ends with a space.
    while (out.size() < length) {
        out += vocabulary[rng() % 16];
        out += ' ';
    }
    return out;
}

// timegm reads the fields as UTC, so the machine's time zone doesn't move the range. Years count
// from 1900 and months from 0: 2019-01-01 becomes 119, 0, 1.
Date dateOf(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    return dateFromUnix(static_cast<double>(timegm(&tm)));
}

ScanResult generate() {
    const Date first = dateOf(2019, 1, 1);
    const Date span = dateOf(2024, 1, 1) - first;
    ScanResult scan;
    // Conversation sizes fall off as 1/rank; each covers a stretch of the five years.
    double weights = 0;
    // The weights add up to about 3.103, so rank 1 gets 64,449 items and rank 12 gets 5,370.
    // Dividing by the sum keeps the total near kChatItems whatever the number of conversations.
    for (int rank = 1; rank <= kConversations; ++rank) {
        weights += 1.0 / rank;
    }
    for (int rank = 1; rank <= kConversations; ++rank) {
        Source chat;
        chat.kind = rank % 3 == 0 ? SourceKind::telegram : SourceKind::whatsapp;
        const std::string file = fingerprint();
        chat.id = file;
        // Truncation loses a fraction of an item per conversation, so the total falls slightly
        // short of kChatItems; main counts the real number.
        const int count = static_cast<int>(kChatItems / weights / rank);
        // The start lies 0, 10, 20, 30 or 40 percent into the span, and the length reaches from
        // there to its end.
        const Date start = first + span * 0.1 * static_cast<double>(rng() % 5);
        const Date length = span - (start - first);
        const std::string people[] = {"Rosa Vidal", "Tom Hale", "Ines"};
        Date date = start;
        const double meanGap = length / count;
        // The distribution takes a rate, the inverse of its mean, so short gaps average a fifth of
        // meanGap. With one step in ten a pause of about 4.1 gaps on average, the mean step is
        // near 0.59 gaps, and a conversation usually ends well before the span does.
        std::exponential_distribution<double> burst(1.0 / (meanGap * 0.2));
        for (int i = 0; i < count; ++i) {
            // Mostly close together, now and then a long pause.
            date += rng() % 10 == 0 ? meanGap * 8.2 * (rng() % 1000) / 1000.0 : burst(rng);
            Evidence e;
            e.fileID = file;
            e.position = i + 1;
            // Whole seconds only. The running date keeps its fraction, so rounding doesn't add up;
            // items stay in date order, though neighbours may share a second.
            e.date = std::floor(date);
            // One roll decides both special cases, about one percent each: 0 makes a call, 1 a
            // message with an empty sender. No item is both.
            const auto roll = rng() % 100;
            e.kind = roll == 0 ? ItemKind::call : ItemKind::message;
            e.sender = roll == 1 ? "" : people[rng() % (rank % 4 == 0 ? 3 : 2)];
            e.text = words(5 + rng() % 120);
            chat.items.push_back(std::move(e));
        }
        scan.sources.push_back(std::move(chat));
    }
    const struct {
        SourceKind kind;
        const char* id;
        ItemKind item;
        int count;
    } groups[] = {{SourceKind::photos, "photos", ItemKind::photo, 3000},
                  {SourceKind::screenshots, "screenshots", ItemKind::screenshot, 600},
                  {SourceKind::videos, "videos", ItemKind::video, 150},
                  {SourceKind::documents, "documents", ItemKind::document, 200},
                  {SourceKind::emails, "emails", ItemKind::email, 400}};
    for (const auto& group : groups) {
        Source loose;
        loose.kind = group.kind;
        loose.id = group.id;
        for (int i = 0; i < group.count; ++i) {
            Evidence e;
            e.kind = group.item;
            e.fileID = fingerprint();
            e.position = 1;
            // Dates are spread evenly and unsorted, unlike those in the chats. The factor stays
            // below 1, so none reaches 2024.
            e.date = first + std::floor(span * static_cast<double>(rng() % 1000000) / 1000000.0);
            loose.items.push_back(std::move(e));
        }
        scan.sources.push_back(std::move(loose));
    }
    return scan;
}

// Counts only time this thread spends on a processor, so waiting and other processes drop out, but
// so would work handed to other threads.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Timing {
    double wall = 0; // median
    double cpu = 0;  // median of this thread's processor time
};

// Needs at least one run, since the median is read from the sorted times. Size keeps the result of
// the last run.
Timing measure(int runs, const std::function<std::size_t()>& work, std::size_t& size) {
    std::vector<double> walls;
    std::vector<double> cpus;
    for (int i = 0; i < runs; ++i) {
        const auto started = Clock::now();
        const double cpuStarted = threadSeconds();
        size = work();
        cpus.push_back(threadSeconds() - cpuStarted);
        walls.push_back(std::chrono::duration<double>(Clock::now() - started).count());
    }
    // The two lists are sorted separately, so the medians may come from different runs. With 21
    // runs the median is at index 10.
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    return {walls[walls.size() / 2], cpus[cpus.size() / 2]};
}

void report(const char* what, const Timing& timing, std::size_t size, const char* unit) {
    std::printf("%-40s wall %7.2f ms, cpu %7.2f ms (%zu %s)\n", what, timing.wall * 1000, timing.cpu * 1000,
                size, unit);
}

} // namespace

int main() {
    const ScanResult scan = generate();
    std::size_t chatItems = 0;
    std::size_t allItems = 0;
    for (const auto& source : scan.sources) {
        allItems += source.items.size();
        chatItems += isChat(source.kind) ? source.items.size() : 0;
    }
    std::printf("scan: %zu chat items in %d conversations, %zu items in all, 2019 to 2023\n", chatItems,
                kConversations, allItems);

    Settings plain;
    plain.limitDates = false;
    Settings picked = plain;
    picked.photosPerMonth = 3;
    picked.limitDates = true;
    picked.rangeStart = dateOf(2020, 3, 10);
    picked.rangeEnd = dateOf(2022, 11, 20);
    picked.excludedSources = {scan.sources[3].id};
    // Picks rotate through the first three conversations, leaving out the excluded fourth. Odd
    // steps add, even ones exclude: step 5 takes sources[2], index 39595 % 21483 = 18112, and adds
    // it.
    for (int i = 0; i < 40; ++i) {
        const auto& items = scan.sources[i % 3].items;
        (i % 2 ? picked.addedItems : picked.excludedItems).insert(items[(i * 7919) % items.size()].id());
    }

    constexpr int kRuns = 21;
    std::size_t size = 0;
    // The floor for any selection: one pass reading what it must read of every item.
    const Timing reference = measure(
        kRuns,
        [&] {
            std::size_t sum = 0;
            for (const auto& source : scan.sources) {
                for (const auto& item : source.items) {
                    // Reading one character of the id touches the string's own storage as well as
                    // the item.
                    sum += static_cast<std::size_t>(item.date) + item.sender.size() +
                           static_cast<unsigned char>(item.fileID[7]) + static_cast<std::size_t>(item.kind);
                }
            }
            return sum;
        },
        size);
    report("reference: one pass over every item", reference, 0, "");
    const Timing selected = measure(
        kRuns, [&] { return Selection::selected(scan, plain).size(); }, size);
    report("Selection::selected, defaults", selected, size, "items");
    std::printf("  = %.1f%% of the 0.25 s debounce (processor time), %.1f times the reference pass\n",
                selected.cpu / 0.25 * 100, selected.cpu / reference.cpu);
    const Timing windowed = measure(
        kRuns, [&] { return Selection::selected(scan, picked).size(); }, size);
    report("Selection::selected, window and picks", windowed, size, "items");
    const Timing proposed = measure(
        kRuns, [&] { return Selection::proposed(scan, plain).size(); }, size);
    report("Selection::proposed, defaults", proposed, size, "identities");
    const Timing candidates = measure(
        kRuns, [&] { return Selection::candidates(scan, plain).size(); }, size);
    report("Selection::candidates, defaults", candidates, size, "items");

    // Month keys of every item: arithmetic against the "yyyy-MM" formatter.
    std::vector<Date> dates;
    // Dates are copied out first, so both timings below cover making keys and not walking the
    // items.
    for (const auto& source : scan.sources) {
        for (const auto& item : source.items) {
            dates.push_back(item.date);
        }
    }
    const Timing arithmetic = measure(
        5,
        [&] {
            // A new object for each run, so no run profits from state left by the one before.
            MonthKeys keys;
            std::int64_t sum = 0;
            for (const Date date : dates) {
                sum += keys(date);
            }
            return static_cast<std::size_t>(sum);
        },
        size);
    const Timing formatted = measure(
        5,
        [&] {
            std::size_t sum = 0;
            // Fetched once per run, outside the loop, so the lookup isn't charged to every date.
            const DateFormatter& formatter = Importer::formatter("yyyy-MM");
            for (const Date date : dates) {
                sum += formatter.format(date).size();
            }
            return sum;
        },
        size);
    std::printf("month keys of %zu dates (cpu): arithmetic %.2f ms, formatter %.2f ms (%.0fx)\n",
                dates.size(), arithmetic.cpu * 1000, formatted.cpu * 1000, formatted.cpu / arithmetic.cpu);
    return 0;
}
