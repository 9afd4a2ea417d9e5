// The evidence PDF of a generated selection: 20,000 messages, 500 calls and 500 e-mails over three years
// in six conversations, with emoji, accented Latin, Cyrillic, Arabic and CJK among the texts. Times
// PDFExporter::make against a baseline in the same run: the item texts laid out twice with Pango alone,
// the work that the two pagination passes cannot avoid. Also the preview (the first 250 items), pages per
// second and the peak memory of make. Last, texts of unusual length: one message of 1 MB against the same
// words in messages of ordinary length, and two messages of 100,000 combining marks against two of
// 100,000 plain letters.
// Usage: bench_pdf [--write /path/out.pdf]
#include "model/Dates.h"
#include "model/Text.h"
#include "model/Redaction.h"
#include "pdf/PDFExporter.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace orvanta;
using Clock = std::chrono::steady_clock;

namespace {

// Messages and calls are spread over the conversations at random, while all e-mails go into one
// mailbox, which makes seven sources in the scan.
constexpr int kMessages = 20000;
constexpr int kCalls = 500;
constexpr int kEmails = 500;
constexpr int kConversations = 6;

// One seeded sequence serves the selection and also the long texts at the end of main, so a change
// in the number of draws alters both.
std::mt19937_64 rng(20240501);

std::string fingerprint() {
    static const char digits[] = "0123456789abcdef";
    std::string out(64, '0');
    for (char& c : out) {
        c = digits[rng() % 16];
    }
    return out;
}

// The length counts UTF-8 bytes, not characters, and whole words are added until it is reached. It
// must be at least 1, because the final space is removed from a text that has to hold a word.
std::string sentence(std::size_t length) {
    static const char* vocabulary[] = {
        "see",  "you",     "tonight", "love",    "dinner",  "flight", "tomorrow", "ok",     "miss",
        "call", "me",      "when",    "landed",  "home",    "the",    "photos",   "café",   "über",
        "and",  "station", "tickets", "weekend", "parents", "flat",   "😀",        "❤️", "👍🏽",
        "как",  "дела",    "你好",    "明天",    "مرحبا",   "jour",   "señora",   "keys",   "dog"};
    // The order of the 36 words matters: eight draws in ten take one of the first 24, the Latin
    // ones. The last 12, mostly emoji and other scripts, come from the remaining draws, 0.2 × 12 /
    // 36, about one word in 15.
    constexpr std::size_t count = sizeof vocabulary / sizeof vocabulary[0];
    std::string out;
    while (out.size() < length) {
        // Mostly plain English, now and then another script or an emoji.
        const std::size_t pick = rng() % 10 < 8 ? rng() % 24 : rng() % count;
        out += vocabulary[pick];
        out += ' ';
    }
    out.pop_back();
    return out;
}

// Midnight UTC of a calendar day, with the month counted from 1 to 12; the subtractions turn it
// into the form that std::tm expects.
Date dateOf(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    return dateFromUnix(static_cast<double>(timegm(&tm)));
}

// The scan of the conversations and the mailbox, and the items taken from them in selection order.
struct Generated {
    ScanResult scan;
    // Each item names its file by a fingerprint that also stands in a source of the scan, so the
    // two have to be generated together.
    std::vector<Evidence> selected;
    Settings settings;
};

Generated generate() {
    Generated generated;
    ScanResult& scan = generated.scan;
    std::vector<Evidence>& items = generated.selected;
    const Date start = dateOf(2022, 1, 1);
    const double span = dateOf(2025, 1, 1) - start;
    const auto addSource = [&scan](SourceKind kind, FileRecord file) {
        Source& source = scan.sources.emplace_back();
        // The fingerprint is copied before the record is moved into the list; after the move it
        // could no longer be relied on.
        source.id = file.sha256;
        source.kind = kind;
        source.files.push_back(std::move(file));
    };
    std::vector<std::string> chats;
    for (int i = 0; i < kConversations; ++i) {
        chats.push_back(fingerprint());
        addSource(SourceKind::whatsapp,
                  {"Chats/WhatsApp Chat " + std::to_string(i + 1) + ".zip › _chat.txt", chats.back(),
                   2000000 + static_cast<std::int64_t>(rng() % 9000000)});
    }
    const std::string mailbox = fingerprint();
    addSource(SourceKind::emails, {"Mail/Inbox.mbox", mailbox, 48000000});
    // The next entry number of each conversation, from 1. Numbers follow the order of creation
    // while dates are random, so in date order the numbers of a conversation jump about.
    std::vector<std::int64_t> positions(kConversations, 1);
    const char* senders[] = {"Ann", "Bo"};
    for (int i = 0; i < kMessages + kCalls; ++i) {
        Evidence item;
        const int chat = static_cast<int>(rng() % kConversations);
        item.fileID = chats[chat];
        item.position = positions[chat]++;
        // The span is cut into a million steps of about 95 seconds. With 21,000 items some dates
        // will coincide, which is where the later keys of the sort come in.
        item.date = std::floor(start + span * static_cast<double>(rng() % 1000000) / 1000000.0);
        item.sender = senders[rng() % 2];
        if (i < kMessages) {
            item.kind = ItemKind::message;
            if (rng() % 200 == 0) {
                item.sender = {}; // a system line
            }
            // Seven messages in ten ask for 8 to 67 bytes, the others for 60 to 359, so both
            // single lines and wrapped bubbles occur.
            const std::size_t length = rng() % 10 < 7 ? 8 + rng() % 60 : 60 + rng() % 300;
            item.text = sentence(length);
        } else {
            item.kind = ItemKind::call;
            item.text = rng() % 4 == 0 ? "Missed call" : "Call";
            // Only an answered call gets a duration, from 0 to 3599 seconds; the quarter that were
            // missed are left without one.
            if (item.text == "Call") {
                item.duration = static_cast<double>(rng() % 3600);
            }
        }
        items.push_back(std::move(item));
    }
    for (int i = 0; i < kEmails; ++i) {
        Evidence item;
        item.kind = ItemKind::email;
        item.fileID = mailbox;
        item.position = i + 1;
        item.date = std::floor(start + span * static_cast<double>(rng() % 1000000) / 1000000.0);
        item.sender = "Bo Chen <bo@example.com>";
        item.heading =
            "From: Bo Chen <bo@example.com>\nTo: Ann Lee <ann@example.com>\nSubject: " + sentence(30);
        std::string body;
        // Two to nine paragraphs of 80 to 479 bytes. The longest bodies can pass the 2,500
        // characters at which itemTexts cuts an e-mail, so the cut is exercised.
        const std::size_t paragraphs = 2 + rng() % 8;
        for (std::size_t p = 0; p < paragraphs; ++p) {
            body += sentence(80 + rng() % 400) + "\n\n";
        }
        item.text = body + "Bo";
        items.push_back(std::move(item));
    }
    // No two items share both file and position, so the three keys settle the order completely.
    std::stable_sort(items.begin(), items.end(), [](const Evidence& a, const Evidence& b) {
        return a.date != b.date       ? a.date < b.date
               : a.fileID != b.fileID ? a.fileID < b.fileID
                                      : a.position < b.position;
    });
    Settings& settings = generated.settings;
    settings.title = "Ann and Bo";
    settings.applicant = "Ann Lee";
    settings.partner = "Bo Chen";
    settings.reference = "GWF-0123456";
    settings.ownerName = "Ann";
    // One phrase per line. Both are in the vocabulary of sentence, so the generated texts contain
    // them and redaction has work to do.
    settings.hiddenText = "señora\nstation";
    return generated;
}

// One text the document lays out: size, wrap width, weight.
struct Text {
    std::string text;
    // Size and width are in points; pangoAlone multiplies both by PANGO_SCALE.
    double size;
    double width;
    bool bold;
    bool italic;
};

// The texts of the items and their day separators, as the pages set them (redacted, e-mails cut).
std::vector<Text> itemTexts(const ExportInput& input) {
    // The other widths derive from this one: a message bubble wraps at 0.68 × 495 = 336.6 and an
    // e-mail at 0.86 × 495 - 20 = 405.7.
    const double column = 495;
    std::vector<Text> texts;
    std::string lastDay;
    const DateFormatter days("EEEE, MMMM d, yyyy");
    const DateFormatter times("h:mm a");
    const std::string& rules = input.settings.hiddenText;
    for (const Evidence& item : input.items) {
        const std::string day = days.format(item.date);
        // lastDay starts empty, so the first item gets a separator too. The items have to be in
        // date order, or the same day would be laid out more than once.
        if (day != lastDay) {
            texts.push_back({day, 9.5, column, true, false});
            lastDay = day;
        }
        const std::string meta =
            " · " + times.format(item.date) + " · Source 1, entry " + std::to_string(item.position);
        switch (item.kind) {
        case ItemKind::message:
            // A message without a sender is a system line: one italic text over the full column,
            // with no line of sender and time above it.
            if (item.sender.empty()) {
                texts.push_back({Importer::redact(item.text, rules), 8.5, column, false, true});
            } else {
                texts.push_back({item.sender + meta, 8.5, column, false, false});
                texts.push_back({Importer::redact(item.text, rules), 10.5, 0.68 * column, false, false});
            }
            break;
        case ItemKind::call:
            texts.push_back({meta.substr(3), 8.5, column, false, false});
            texts.push_back({"☎ " + item.text + " from " + item.sender, 10.5, 0.68 * column, false, false});
            break;
        case ItemKind::email: {
            texts.push_back({"Email" + meta, 8.5, column, false, false});
            std::string body = item.text;
            // Counted in graphemes, so the cut does not split an emoji or an accented letter. It
            // is made before redaction, so the limit applies to the original text; a body of
            // exactly 2,500 stays whole.
            if (graphemeCount(body) > 2500) {
                body = graphemePrefix(body, 2500) + "\n[… continues in the original email]";
            }
            texts.push_back({Importer::redact(item.heading, rules), 9.5, 0.86 * column - 20, true, false});
            texts.push_back({Importer::redact(body, rules), 9.5, 0.86 * column - 20, false, false});
            break;
        }
        // generate makes no other kinds, so nothing of the selection is left out of the baseline.
        default:
            break;
        }
    }
    return texts;
}

// Lays out every text with Pango (each paragraph its own layout, every line measured) `passes` times.
std::size_t pangoAlone(const std::vector<Text>& texts, int passes) {
    // The context belongs to this function and is released at the end. The default font map
    // belongs to Pango and must not be released here.
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    // Fractional glyph positions here and unhinted metrics below keep widths from being rounded to
    // whole pixels, as suits a page that is not a screen.
    pango_context_set_round_glyph_positions(context, FALSE);
    // At 72 dots per inch a point is one device unit.
    pango_cairo_context_set_resolution(context, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    // Pango keeps its own copy of the options, so these can go at once.
    cairo_font_options_destroy(options);
    // Adds up over all passes, so with two passes every line counts twice.
    std::size_t lines = 0;
    for (int pass = 0; pass < passes; ++pass) {
        for (const Text& text : texts) {
            PangoFontDescription* font = pango_font_description_new();
            pango_font_description_set_family(font, "sans-serif");
            pango_font_description_set_absolute_size(font, text.size * PANGO_SCALE);
            pango_font_description_set_weight(font, text.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
            pango_font_description_set_style(font, text.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
            std::size_t start = 0;
            // Cuts the text at line breaks. "a\n\nb" gives three paragraphs, the middle one empty;
            // a text without a break goes round once, and the search finding no further break ends
            // the loop.
            while (true) {
                const std::size_t end = text.text.find('\n', start);
                std::string paragraph = text.text.substr(start, end == std::string::npos ? end : end - start);
                if (paragraph.empty()) {
                    // A single space stands in for an empty paragraph, so that it still takes up a
                    // line of the font's height.
                    paragraph = " ";
                }
                PangoLayout* layout = pango_layout_new(context);
                pango_layout_set_font_description(layout, font);
                pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
                pango_layout_set_width(layout, static_cast<int>(text.width * PANGO_SCALE));
                pango_layout_set_text(layout, paragraph.data(), static_cast<int>(paragraph.size()));
                // Pango puts off the layout until something asks for its result; this call makes
                // it happen.
                const int count = pango_layout_get_line_count(layout);
                for (int i = 0; i < count; ++i) {
                    PangoRectangle logical;
                    pango_layout_line_get_extents(pango_layout_get_line_readonly(layout, i), nullptr,
                                                  &logical);
                    lines += logical.height > 0 ? 1 : 0;
                }
                g_object_unref(layout);
                if (end == std::string::npos) {
                    break;
                }
                start = end + 1;
            }
            pango_font_description_free(font);
        }
    }
    g_object_unref(context);
    return lines;
}

double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Covers all threads of the process, so for work spread over several cores it can exceed the
// wall-clock time.
double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

// Wall-clock and CPU seconds of a run; the best of several runs.
struct Timing {
    // A start value above any real run, so the first keepBest replaces it.
    double wall = 1e300;
    double cpu = 1e300;
    Clock::time_point startedWall;
    double startedCpu = 0;

    static Timing start() {
        Timing timing;
        timing.startedWall = Clock::now();
        timing.startedCpu = cpuSeconds();
        return timing;
    }
    // Leaves the start untouched and returns a new value with only the two durations filled in.
    Timing stop() const {
        Timing result;
        result.wall = seconds(startedWall);
        result.cpu = cpuSeconds() - startedCpu;
        return result;
    }
    // Takes the minimum of each figure on its own, so they may come from different runs: 2.0 s
    // with 1.8 s CPU and 1.9 s with 1.9 s CPU give 1.9 and 1.8.
    void keepBest(const Timing& run) {
        wall = std::min(wall, run.wall);
        cpu = std::min(cpu, run.cpu);
    }
};

// Peak resident memory since the last reset, in megabytes (Linux).
void resetPeakMemory() {
    // Makes the kernel lower the recorded peak to the memory resident now. The temporary stream is
    // closed at the end of the statement, so the reset has been written when the function returns.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The kernel gives the figure in kilobytes: "VmHWM: 204800 kB" yields 200. stod skips the blanks
// in front and stops at the unit. Without such a line the result is 0.
double peakMemoryMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The path counts only with exactly these two arguments in this order; anything else runs the
    // benchmark without writing a file.
    const char* out = argc == 3 && std::strcmp(argv[1], "--write") == 0 ? argv[2] : nullptr;
    const Generated generated = generate();
    const ExportInput input = exportInput(generated.selected, generated.scan, generated.settings);
    std::printf("selection: %zu items (%d messages, %d calls, %d e-mails), %lld conversations\n",
                input.items.size(), kMessages, kCalls, kEmails,
                static_cast<long long>(input.conversationCount));

    // Fonts and fontconfig's caches are loaded once per process: warm them up before timing.
    PDFExporter::make(exportInput(generated.selected, generated.scan, generated.settings, 50));

    // Baseline and make alternate twice; the better of each counts (the machine may be shared).
    const std::vector<Text> texts = itemTexts(input);
    Timing baseline;
    Timing made;
    std::size_t lines = 0;
    PDFExporter::Output output;
    double peak = 0;
    double before = 0;
    for (int round = 0; round < 2; ++round) {
        Timing timing = Timing::start();
        // Two passes, to match the two paginations of make.
        lines = pangoAlone(texts, 2);
        baseline.keepBest(timing.stop());

        // Reset after the baseline, whose own peak would otherwise be included. Read straight
        // after the reset, the peak is the memory in use before make.
        if (round == 0) {
            resetPeakMemory();
            before = peakMemoryMB();
        }
        timing = Timing::start();
        output = PDFExporter::make(input);
        made.keepBest(timing.stop());
        if (round == 0) {
            peak = peakMemoryMB(); // the later round starts with memory the allocator kept
        }
    }
    std::printf("baseline: %zu texts laid out twice by Pango alone (%zu lines): %.2f s (%.2f s CPU)\n",
                texts.size(), lines, baseline.wall, baseline.cpu);
    std::printf(
        "make: %lld pages, %.1f MB of PDF in %.2f s (%.2f s CPU) = %.2f × baseline (%.2f × in CPU time), "
        "%.0f pages/s\n",
        static_cast<long long>(output.pageCount), output.data.size() / 1e6, made.wall, made.cpu,
        made.wall / baseline.wall, made.cpu / baseline.cpu, output.pageCount / made.wall);
    std::printf("peak memory during make: %.0f MB (%.0f MB before it)\n", peak, before);
    if (out) {
        std::ofstream(out, std::ios::binary) << output.data;
    }

    const ExportInput preview = exportInput(generated.selected, generated.scan, generated.settings, 250);
    std::vector<double> times;
    std::int64_t previewPages = 0;
    for (int run = 0; run < 7; ++run) {
        const auto started = Clock::now();
        previewPages = PDFExporter::make(preview).pageCount;
        times.push_back(seconds(started));
    }
    // Sorted so that index 3 of the seven runs is the median.
    std::sort(times.begin(), times.end());
    std::printf(
        "preview (first 250 items): %lld pages in %.0f ms (median of 7), against the 250 ms wait before it\n",
        static_cast<long long>(previewPages), times[3] * 1000);

    // Texts of unusual length, each against the same characters in ordinary pieces.
    auto makeSeconds = [&generated](const std::vector<std::string>& texts) {
        std::vector<Evidence> items;
        for (const std::string& text : texts) {
            Evidence item;
            item.kind = ItemKind::message;
            // Borrows the fingerprint of the first source, so that the items refer to a file the
            // scan knows.
            item.fileID = generated.scan.sources.front().files.front().sha256;
            item.position = static_cast<std::int64_t>(items.size()) + 1;
            // All items share one date, so their positions alone set them in order.
            item.date = dateOf(2024, 3, 5);
            item.sender = "Ann";
            item.text = text;
            items.push_back(std::move(item));
        }
        const auto started = Clock::now();
        // Building the input falls inside the measured time here, unlike in the runs above.
        const std::int64_t pages =
            PDFExporter::make(exportInput(items, generated.scan, generated.settings)).pageCount;
        return std::pair{seconds(started), pages};
    };
    std::vector<std::string> ordinary;
    std::string whole;
    while (whole.size() < 1000000) {
        ordinary.push_back(sentence(330));
        // The long message is the ordinary ones joined by spaces, about 3,000 of them, so both
        // runs set the same words.
        whole += ordinary.back() + " ";
    }
    const auto [longSeconds, longPages] = makeSeconds({whole});
    const auto [ordinarySeconds, ordinaryPages] = makeSeconds(ordinary);
    std::printf("one message of %.1f MB: %lld pages in %.2f s, against %zu ordinary messages of the same "
                "words in %.2f s (%.2f ×)\n",
                whole.size() / 1e6, static_cast<long long>(longPages), longSeconds, ordinary.size(),
                ordinarySeconds, longSeconds / ordinarySeconds);
    // The letter gives the accents a base: all 100,000 attach to it and form one grapheme of
    // 200,001 bytes. The plain letters are as many graphemes as characters, with no space at which
    // a line could break.
    std::string marks = "a";
    std::string letters;
    for (int i = 0; i < 100000; ++i) {
        marks += "\xCC\x81"; // combining acute accent
        letters += "a";
    }
    const auto [marksSeconds, marksPages] = makeSeconds({marks, marks});
    const auto [lettersSeconds, lettersPages] = makeSeconds({letters, letters});
    std::printf("two messages of 100,000 combining marks: %lld pages in %.2f s, against two of 100,000 "
                "letters in %.2f s (%.2f ×)\n",
                static_cast<long long>(marksPages), marksSeconds, lettersSeconds,
                marksSeconds / lettersSeconds);
    return 0;
}
