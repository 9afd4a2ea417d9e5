// The chat readers on generated exports of realistic size, each timed against a baseline in the
// same run: a 200,000-line WhatsApp chat against matching the message-line pattern on every line; a
// Telegram export just under 300,000,000 bytes against simdjson's full parse of the same bytes, with
// the peak memory of the read; 100,000 Messenger messages against simdjson's full parse, in time and in
// memory; 100,000 LINE messages against matching the message pattern on every line.
//
//   bench_readers [work folder (a new folder under the temporary directory)] [--keep]
#include "model/Importer.h"
#include "model/Regex.h"
#include "platform/MappedFile.h"

#include <simdjson.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

using namespace orvanta;
namespace fs = std::filesystem;

namespace {

const std::string kFileID = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// Some words are longer in bytes than in characters (é takes two bytes in UTF-8, 😀 four), so
// generated texts exercise multi-byte input and the escaping in mojibake. No entry holds a control
// character; jsonText relies on that, since a newline is the one it escapes.
const std::vector<std::string> kWords = {
    "hello", "there", "how",  "are",  "you",   "doing",  "today", "see",     "at",   "the",  "station",
    "six",   "ok",    "love", "it",   "great", "thanks", "call",  "me",      "when", "home", "tomorrow",
    "café",  "naïve", "😀",    "good", "night", "train",  "late",  "dinner?", "yes",  "no",   "maybe"};
// Names go into the JSON exports without passing through jsonText, so an entry with a quote or a
// backslash would make those files unparsable. The LINE export also puts names between tabs, and
// the WhatsApp chat puts a colon after them.
const std::vector<std::string> kNames = {"Rosa Vidal", "Bo", "Ann-Marie Okafor", "Zoë", "Łukasz"};

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The best of `rounds` timings of f.
double best(int rounds, const std::function<void()>& f) {
    // Larger than a real timing, so the first round replaces it; with rounds of 0 this value
    // itself would be returned.
    double fastest = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        // Whatever f destroys before it returns is inside the measured time, so a result built and
        // dropped in the lambda counts with its release.
        fastest = std::min(fastest, seconds(std::chrono::steady_clock::now() - start));
    }
    return fastest;
}

// Looks up one line of the process status by prefix. The field must include its colon, as in
// "VmRSS:", because the number is read from directly after the prefix. Gives -1 when the file
// cannot be opened or no line starts with the field.
long statusKilobytes(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) {
        return -1;
    }
    char line[256];
    long value = -1;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, field, length) == 0) {
            // atol skips the blanks before the number and stops at the unit after it, so the
            // result is in the kernel's kilobytes of 1024 bytes.
            value = std::atol(line + length);
        }
    }
    std::fclose(f);
    return value;
}

// Starts a new peak of the resident set (Linux: clear_refs 5).
void resetPeak() {
    // Afterwards VmHWM starts again from the present resident size. If the file cannot be opened
    // nothing is reset and no error is given, and a later VmHWM still includes earlier peaks.
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// The source of all random choices. Main passes one instance through the writers in turn, so each
// export depends on how many draws came before it: adding or removing a draw in one writer changes
// everything generated after it.
class Generator {
public:
    // Gives 0 to bound - 1, both included, so bound must be at least 1. Tests such as pick(40) ==
    // 0 are therefore true about once in 40.
    int pick(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random_); }
    const std::string& name() {
        return kNames[static_cast<std::size_t>(pick(static_cast<int>(kNames.size())))];
    }
    std::string words(int low, int high) {
        std::string text;
        // Both ends are included: words(1, 14) draws pick(14), 0 to 13, and adds 1.
        const int count = low + pick(high - low + 1);
        for (int i = 0; i < count; ++i) {
            text += (i ? " " : "") + kWords[static_cast<std::size_t>(pick(static_cast<int>(kWords.size())))];
        }
        return text;
    }

private:
    // The fixed seed makes a given build generate the same exports on each run, so timings of
    // separate runs concern the same input.
    std::mt19937 random_{20250105};
};

// All six integers are passed to snprintf whatever the pattern uses; surplus arguments are
// ignored, which is why callers pad with zeros. The pattern may hold integer conversions only, at
// most six, and a result over 95 characters would be cut.
std::string format(const char* pattern, int a, int b, int c, int d, int e, int f = 0) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c, d, e, f);
    return buffer;
}

// A chat of `lines` lines mixing the timestamp forms of the day-first pattern lists.
std::string whatsappChat(Generator& g, int lines) {
    std::string text = "Chat export\n";
    // The heading above is already the first line, so the count starts at 1 and the finished text
    // has exactly `lines` newlines when `lines` is at least 1.
    int written = 1;
    while (written < lines) {
        // Days stop at 28, so any month and year drawn gives a real date without a table of month
        // lengths.
        const int day = 1 + g.pick(28), month = 1 + g.pick(12), year = 2015 + g.pick(10);
        const int hour = g.pick(24), minute = g.pick(60), second = g.pick(60);
        // The hour on a 12-hour clock: 0 and 12 both become 12, and 13 becomes 1. The half of the
        // day is taken from the 24-hour value, so 0 gives 12 AM and 12 gives 12 PM.
        const int h12 = hour % 12 == 0 ? 12 : hour % 12;
        const char* half = hour < 12 ? "AM" : "PM";
        std::string stamp;
        // Eight equally likely forms, chosen afresh for each message, so a reader cannot settle on
        // one pattern for the whole chat. They differ in brackets, separators, zero padding,
        // length of the year, seconds and 12-hour or 24-hour time.
        switch (g.pick(8)) {
        case 0:
            stamp =
                "[" + format("%02d/%02d/%04d, %02d:%02d:%02d", day, month, year, hour, minute, second) + "] ";
            break;
        case 1:
            stamp = format("%d/%d/%02d, %d:%02d ", day, month, year % 100, h12, minute) + half + " - ";
            break;
        case 2:
            stamp = format("%02d.%02d.%02d, %02d:%02d - ", day, month, year % 100, hour, minute);
            break;
        case 3:
            // The character before AM or PM is U+202F, a narrow no-break space, not an ordinary
            // space as in case 1.
            stamp = "[" + format("%d/%d/%02d, %d:%02d:%02d", day, month, year % 100, h12, minute, second) +
                    "\u202F" + half + "] ";
            break;
        case 4:
            stamp = format("%02d/%02d/%04d, %02d:%02d - ", day, month, year, hour, minute);
            break;
        case 5:
            // This form ends in an en dash, U+2013, where the other unbracketed ones have a
            // hyphen.
            stamp = format("%d/%d/%04d, %d:%02d ", day, month, year, h12, minute) +
                    (hour < 12 ? "a.m." : "p.m.") + " \u2013 ";
            break;
        case 6:
            stamp = format("%02d.%02d.%04d, %02d:%02d:%02d - ", day, month, year, hour, minute, second);
            break;
        default:
            stamp = format("%04d-%02d-%02d %02d:%02d:%02d - ", year, month, day, hour, minute, second);
            break;
        }
        // About one message in 40 has no colon after the name, which gives the reader a notice in
        // place of a text with a sender.
        if (g.pick(40) == 0) {
            text += stamp + g.name() + " added " + g.name() + "\n";
        } else {
            text += stamp + g.name() + ": " + g.words(1, 14) + "\n";
        }
        ++written;
        // Now and then a message of several lines.
        while (written < lines && g.pick(7) == 0) {
            text += g.words(1, 8) + "\n";
            ++written;
        }
    }
    return text;
}

// Escapes just the quote, the backslash and the newline; other control characters would pass
// through and make the JSON invalid. UTF-8 bytes are copied as they are.
std::string jsonText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

// A full export in the layout the desktop application writes, just under `limit` bytes.
void writeTelegram(Generator& g, const fs::path& file, std::size_t limit) {
    std::ofstream out(file, std::ios::binary);
    const std::string head =
        "{\n \"about\": \"Here is the data you requested.\",\n \"chats\": {\n  \"about\": "
        "\"This page lists all chats from this export.\",\n  \"list\": [\n";
    const std::string tail = "\n  ]\n }\n}\n";
    out << head;
    // The closing text is counted from the start, so room for it is already reserved whenever the
    // size is compared with the limit.
    std::size_t size = head.size() + tail.size();
    int id = 1;
    bool firstChat = true;
    std::string chat;
    while (true) {
        // The comma between chats is part of the chat's own text. A last chat that is dropped
        // takes its comma along, and the list stays valid JSON.
        chat = std::string(firstChat ? "" : ",\n") + "   {\n    \"name\": \"" + g.name() +
               "\",\n    \"type\": \"personal_chat\",\n    \"id\": " + std::to_string(4000 + id) +
               ",\n    \"messages\": [\n";
        const int count = 2000 + g.pick(20000);
        // `id` is not reset between chats, so message ids are unique in the whole export and each
        // chat id, 4000 plus the next message id, grows as well.
        for (int k = 0; k < count; ++k, ++id) {
            const std::string date = format("2025-%02d-%02dT%02d:%02d:%02d", 1 + g.pick(12), 1 + g.pick(28),
                                            g.pick(24), g.pick(60), g.pick(60));
            std::string element = (k ? ",\n" : "") + std::string("     {\n      \"id\": ") +
                                  std::to_string(id) + ",\n      \"type\": \"";
            // The split in a hundred: 0 to 74 plain text, 75 to 82 a photo, 83 to 89 a text made
            // of an array with a link in it, 90 to 99 a service entry for a call.
            const int kind = g.pick(100);
            if (kind < 90) {
                const std::string text =
                    jsonText(g.pick(20) == 0 ? g.words(2, 8) + "\n" + g.words(2, 8) : g.words(1, 14));
                element += "message\",\n      \"date\": \"" + date +
                           "\",\n      \"date_unixtime\": \"1736067840\",\n      \"from\": \"" + g.name() +
                           "\",\n      \"from_id\": \"user" + std::to_string(100000 + id % 7) + "\",\n";
                if (kind < 75) {
                    // The same text is written twice, once as the message's text and once as its
                    // entity, so plain messages take about double their text in bytes.
                    element += "      \"text\": \"" + text + "\",\n      \"text_entities\": [\n       {\n" +
                               "        \"type\": \"plain\",\n        \"text\": \"" + text +
                               "\"\n       }\n      ]\n";
                } else if (kind < 83) {
                    element += "      \"photo\": \"photos/photo_" + std::to_string(id) +
                               "@05-01-2025_09-04-00.jpg\",\n      \"width\": 1280,\n      \"height\": 960,\n"
                               "      \"text\": \"\",\n      \"text_entities\": []\n";
                } else {
                    // Here "text" is an array mixing bare strings with an object, so a reader has
                    // to join the pieces to get the whole message.
                    element += "      \"text\": [\n       \"see \",\n       {\n        \"type\": \"link\",\n"
                               "        \"text\": \"https://example.org/" +
                               std::to_string(id) + "\"\n       },\n       \" " + text +
                               "\"\n      ],\n      \"text_entities\": []\n";
                }
            } else {
                element +=
                    "service\",\n      \"date\": \"" + date +
                    "\",\n      \"date_unixtime\": \"1736067840\",\n      \"actor\": \"" + g.name() +
                    "\",\n      \"actor_id\": \"user1\",\n      \"action\": \"phone_call\",\n" +
                    (g.pick(3) == 0 ? std::string("      \"discard_reason\": \"missed\",\n")
                                    : "      \"duration_seconds\": " + std::to_string(1 + g.pick(3000)) +
                                          ",\n      \"discard_reason\": \"hangup\",\n") +
                    "      \"text\": \"\",\n      \"text_entities\": []\n";
            }
            element += "     }";
            // Tested before the element is added, since what is written cannot be taken back. The
            // closing of a chat takes 11 bytes, so the 16 leave room for it, both here and when
            // the chat ends normally after its last element.
            if (size + chat.size() + element.size() + 16 > limit) {
                chat += "\n    ]\n   }";
                // Fails only if the chat's opening lines alone have passed the limit, before any
                // message was added; otherwise the earlier tests kept room for the closing.
                if (size + chat.size() <= limit) {
                    out << chat;
                }
                out << tail;
                return;
            }
            chat += element;
        }
        chat += "\n    ]\n   }";
        out << chat;
        size += chat.size();
        firstChat = false;
    }
}

// Text stored as one character per byte of its UTF-8 form, as the message files do.
std::string mojibake(const std::string& text) {
    std::string out;
    // The loop variable must be unsigned: as a signed char, a byte from 0x80 up would be negative
    // and the comparison below would take it for ASCII.
    for (const unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u00%02x", c);
            out += buffer;
        }
    }
    return out;
}

std::string messengerFile(Generator& g, int messages) {
    std::string json = "{\n  \"participants\": [\n    {\n      \"name\": \"" + mojibake("Zoë") +
                       "\"\n    },\n    {\n      \"name\": \"Bo\"\n    }\n  ],\n  \"messages\": [\n";
    long long stamp = 1736067840000LL;
    for (int i = 0; i < messages; ++i) {
        // Time runs backwards, so the newest message comes first in the file. A step is 1 to
        // 20,000 seconds, about 10,000 on average, so 100,000 messages reach back some 31 years.
        stamp -= 1000LL * (1 + g.pick(20000));
        json += std::string(i ? ",\n" : "") + "    {\n      \"sender_name\": \"" + mojibake(g.name()) +
                "\",\n      \"timestamp_ms\": " + std::to_string(stamp) + ",\n";
        const int kind = g.pick(20);
        // About one message in 20 has photos and one in 20 a call duration, both without
        // "content"; the rest carry text.
        if (kind == 0) {
            json += "      \"photos\": [\n        {\n          \"uri\": \"messages/inbox/zoe_1/photos/" +
                    std::to_string(i) +
                    ".jpg\",\n          \"creation_timestamp\": 1736067840\n        }\n      ],\n";
        } else if (kind == 1) {
            json += "      \"call_duration\": " + std::to_string(g.pick(600)) + ",\n";
        } else {
            // jsonText has to run first. In the other order it would double the backslashes of
            // mojibake's escapes, and the parser would return them as literal text.
            json += "      \"content\": \"" + mojibake(jsonText(g.words(1, 14))) + "\",\n";
        }
        json += "      \"is_geoblocked_for_viewer\": false\n    }";
    }
    json += "\n  ],\n  \"title\": \"" + mojibake("Zoë") +
            "\",\n  \"is_still_participant\": true,\n"
            "  \"thread_path\": \"inbox/zoe_1\"\n}\n";
    return json;
}

std::string lineExport(Generator& g, int messages) {
    // The text starts with a byte order mark and its lines end in CR LF, unlike the WhatsApp chat,
    // so a line split at the newline still ends in a carriage return.
    std::string text = "\uFEFF[LINE] Chat history with Rosa Vidal\r\nSaved on: 2025/06/15 10:00\r\n\r\n";
    int day = 0;
    for (int i = 0; i < messages; ++i) {
        // A date line stands before every 40 messages, the first included; the messages below it
        // carry a time only and take their date from it.
        if (i % 40 == 0) {
            text +=
                format("%04d/%02d/%02d(Sat)\r\n", 2020 + day / 336, 1 + day / 28 % 12, 1 + day % 28, 0, 0);
            ++day;
        }
        const int hour = g.pick(24), minute = g.pick(60);
        // 24-hour and 12-hour times are mixed line by line; only the latter carry AM or PM,
        // directly after the minutes.
        const std::string time = g.pick(2)
                                     ? format("%d:%02d", hour, minute, 0, 0, 0)
                                     : format("%d:%02d", hour % 12 == 0 ? 12 : hour % 12, minute, 0, 0, 0) +
                                           (hour < 12 ? "AM" : "PM");
        const int kind = g.pick(25);
        if (kind == 0) {
            text += time + "\t" + g.name() + "\t\u260E Call time " +
                    format("%d:%02d", g.pick(60), g.pick(60), 0, 0, 0) + "\r\n";
        } else if (kind == 1) {
            // A text of two lines is put in quotes, and its second line has neither time nor name,
            // so the reader has to follow the quote to find the end of the message.
            text += time + "\t" + g.name() + "\t\"" + g.words(2, 8) + "\r\n" + g.words(2, 8) + "\"\r\n";
        } else {
            text += time + "\t" + g.name() + "\t" + g.words(1, 14) + "\r\n";
        }
    }
    return text;
}

// Matching a pattern against every line of a text, as the readers split it.
std::size_t matchEveryLine(const Regex& pattern, std::string_view text) {
    // One matcher serves all lines, so the baseline does not pay for setting one up per line.
    ReusableMatcher matcher(pattern);
    std::size_t matches = 0;
    std::size_t start = 0;
    // The comparison includes equality, so a text that ends in a newline has one last empty line
    // tested, and an empty text counts as one line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) {
            end = text.size();
        }
        matches += matcher.find(text.substr(start, end - start)) ? 1 : 0;
        if (last) {
            break;
        }
        start = end + 1;
    }
    return matches;
}

// A target of 0: none was set.
void report(const char* what, double reader, double baseline, const char* baselineName, double target) {
    std::printf("%-10s reader %.3f s, %s %.3f s: %.2f times", what, reader, baselineName, baseline,
                reader / baseline);
    if (target > 0) {
        std::printf(" (target at most %.0f)", target);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    bool keep = false;
    fs::path folder;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--keep") {
            keep = true;
        } else {
            // Any argument other than --keep is taken as the folder, and the last one wins.
            folder = argv[i];
        }
    }
    if (folder.empty()) {
        // The process id in the name keeps benchmarks running at the same time out of each other's
        // files.
        folder = fs::temp_directory_path() / ("orvanta-bench-readers-" + std::to_string(getpid()));
    }
    fs::create_directories(folder);
    Generator g;

    // Telegram first, while the process is small, so that its peak is the read's own.
    {
        const fs::path file = folder / "result.json";
        writeTelegram(g, file, 299'999'000);
        auto mapped = platform::MappedFile::open(file);
        if (!mapped) {
            std::fprintf(stderr, "cannot open %s\n", file.c_str());
            return 1;
        }
        // A view into the mapping, not a copy, so `mapped` has to outlive each use of it in this
        // block.
        const std::string_view bytes = mapped->bytes();
        const double megabytes = static_cast<double>(bytes.size()) / 1e6;
        // Read before the reset, as the level the reader starts from; it is printed next to the
        // peak, not subtracted from it.
        const long before = statusKilobytes("VmRSS:");
        resetPeak();
        std::size_t items = 0;
        std::size_t chats = 0;
        const auto start = std::chrono::steady_clock::now();
        {
            const auto read = Importer::telegram(bytes, kFileID);
            chats = read.size();
            for (const auto& chat : read) {
                items += chat.items.size();
            }
        }
        const double first = seconds(std::chrono::steady_clock::now() - start);
        const long peak = statusKilobytes("VmHWM:");
        std::printf("Telegram   %.1f MB, %zu chats, %zu items; first read %.3f s\n", megabytes, chats, items,
                    first);
        // The ratio converts kilobytes of 1024 bytes to millions of bytes, the unit of
        // `megabytes`: a peak of 585,936 kB is 600.0 million bytes, or 2.00 times a file of 300
        // million.
        std::printf(
            "Telegram   peak resident %.1f MB = %.2f times the file (the file's mapped pages included; "
            "%.1f MB before; target at most 3)\n",
            static_cast<double>(peak) / 1024, static_cast<double>(peak) * 1024 / 1e6 / megabytes,
            static_cast<double>(before) / 1024);

        double parse = 0;
        double reader = 0;
        long domPeak = 0;
        // Parse and reader take turns and the lower time of each is kept, so a passing slowdown of
        // the machine is less likely to hit just one side. The first read above is not among these
        // times.
        for (int round = 0; round < 2; ++round) {
            resetPeak();
            const double p = best(1, [&] {
                // The parser is created inside the timed function, so each round pays for its
                // buffers and their release instead of reusing those of the round before.
                simdjson::dom::parser parser;
                simdjson::dom::element root;
                if (parser.parse(bytes.data(), bytes.size()).get(root) != simdjson::SUCCESS) {
                    std::fprintf(stderr, "export does not parse\n");
                }
            });
            // Has to be read before the reader runs, or the reader's memory would count towards
            // the parse. Like the reader's figure, this peak includes whatever pages of the mapped
            // file are resident.
            domPeak = std::max(domPeak, statusKilobytes("VmHWM:"));
            const double r = best(1, [&] { Importer::telegram(bytes, kFileID); });
            // The first round is assigned directly, since the starting 0 would win every minimum.
            parse = round == 0 ? p : std::min(parse, p);
            reader = round == 0 ? r : std::min(reader, r);
        }
        report("Telegram", reader, parse, "full parse", 2);
        std::printf("Telegram   (the full parse alone peaks at %.1f MB)\n",
                    static_cast<double>(domPeak) / 1024);
        if (!keep) {
            // Removed at once, so the roughly 300 MB are not held on disk during the remaining
            // measurements. On POSIX systems the mapping stays valid until `mapped` is destroyed
            // at the end of the block.
            fs::remove(file);
        }
    }

    {
        const std::string chat = whatsappChat(g, 200'000);
        std::size_t items = 0;
        const double reader =
            best(3, [&] { items = Importer::whatsapp(chat, kFileID, DateOrder::dayFirst).items.size(); });
        std::size_t matched = 0;
        // Both counts leave their lambdas by reference and are printed below, which shows that the
        // reader and the pattern found messages at all.
        const double baseline = best(3, [&] { matched = matchEveryLine(Importer::whatsappLine(), chat); });
        std::printf("WhatsApp   200,000 lines (%.1f MB), %zu messages, %zu message lines\n",
                    static_cast<double>(chat.size()) / 1e6, items, matched);
        report("WhatsApp", reader, baseline, "pattern on every line", 3);
    }

    {
        const std::string json = messengerFile(g, 100'000);
        // createTimeZone hands ownership to the caller, hence the unique_ptr. It is made once,
        // outside the timed functions, so looking up the zone is not part of the reader's time.
        const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("America/New_York"));
        std::size_t items = 0;
        const double reader = best(3, [&] { items = Importer::meta(json, kFileID, *zone).items.size(); });
        const double baseline = best(3, [&] {
            simdjson::dom::parser parser;
            simdjson::dom::element root;
            if (parser.parse(json.data(), json.size()).get(root) != simdjson::SUCCESS) {
                std::fprintf(stderr, "message file does not parse\n");
            }
        });
        std::printf("Messenger  100,000 messages (%.1f MB), %zu items\n",
                    static_cast<double>(json.size()) / 1e6, items);
        report("Messenger", reader, baseline, "full parse", 0);
        // The memory a read takes beyond what the process holds already (the text itself among it).
        const double megabytes = static_cast<double>(json.size()) / 1e6;
        // Measures the peak above the resident size at the start, so `json`, held throughout, is
        // not counted. The order matters: level, reset, work, peak. From 300,000 kB to a peak of
        // 400,000 kB gives 100,000 * 1024 / 1e6 = 102.4 MB.
        const auto growth = [&](const std::function<void()>& work) {
            const long before = statusKilobytes("VmRSS:");
            resetPeak();
            work();
            return static_cast<double>(statusKilobytes("VmHWM:") - before) * 1024 / 1e6;
        };
        const double read = growth([&] { Importer::meta(json, kFileID, *zone); });
        const double parse = growth([&] {
            simdjson::dom::parser parser;
            simdjson::dom::element root;
            if (parser.parse(json.data(), json.size()).get(root) != simdjson::SUCCESS) {
                std::fprintf(stderr, "message file does not parse\n");
            }
        });
        std::printf(
            "Messenger  peak resident growth %.1f MB = %.2f times the file; the full parse alone %.1f MB "
            "= %.2f times\n",
            read, read / megabytes, parse, parse / megabytes);
    }

    {
        const std::string text = lineExport(g, 100'000);
        std::size_t items = 0;
        const double reader = best(3, [&] { items = Importer::line(text, kFileID).items.size(); });
        std::size_t matched = 0;
        // The pattern sees every line, including date lines and the second lines of quoted
        // messages, so this baseline covers more lines than there are messages.
        const double baseline = best(3, [&] { matched = matchEveryLine(Importer::lineMessage(), text); });
        std::printf("LINE       100,000 messages (%.1f MB), %zu items, %zu message lines\n",
                    static_cast<double>(text.size()) / 1e6, items, matched);
        report("LINE", reader, baseline, "pattern on every line", 0);
    }

    if (!keep) {
        fs::remove_all(folder);
    }
    return 0;
}
