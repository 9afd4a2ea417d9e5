// Screenshot text recognition: the pass over generated phone screenshots of chats, timed against the
// `tesseract` command run on the same files with one process per core, and the share of drawn lines
// that come back exactly.
//
//   bench_ocr [count (100)] [folder (/tmp/ocr/bench)] [--rounds=3] [--keep] [--default-threading] [--misses]
//
// --default-threading also times the command with its own threads on (slow when cores are busy);
// --misses prints every drawn line that did not come back exactly.
#include "platform/Vips.h"
#include "scanning/ScreenshotText.h"

#include <vips/vips8>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves the declaration of this variable to the program; runCommand() copies the
// environment from it.
extern char** environ;

using namespace orvanta;
using vips::VImage;

namespace {

constexpr int kWidth = 1170;
constexpr int kHeight = 2532;
// Phone type at three pixels per point.
constexpr int kDpi = 216;

// A generated image and the text it should yield. The lines are in drawing order, but scoring
// ignores order, so a recogniser may return them in another one.
struct Screenshot {
    std::filesystem::path file;
    std::vector<std::string> lines; // every line of text drawn
};

const std::vector<std::string> kWords = {
    "the",      "be",      "to",       "of",      "and",      "a",       "in",        "that",    "have",
    "it",       "for",     "not",      "on",      "with",     "he",      "as",        "you",     "do",
    "at",       "this",    "but",      "his",     "by",       "from",    "they",      "we",      "say",
    "her",      "she",     "or",       "an",      "will",     "my",      "one",       "all",     "would",
    "there",    "their",   "what",     "so",      "up",       "out",     "if",        "about",   "who",
    "get",      "which",   "go",       "me",      "when",     "make",    "can",       "like",    "time",
    "no",       "just",    "him",      "know",    "take",     "people",  "into",      "year",    "your",
    "good",     "some",    "could",    "them",    "see",      "other",   "than",      "then",    "now",
    "look",     "only",    "come",     "its",     "over",     "think",   "also",      "back",    "after",
    "use",      "two",     "how",      "our",     "work",     "first",   "well",      "way",     "even",
    "new",      "want",    "because",  "any",     "these",    "give",    "day",       "most",    "us",
    "dinner",   "tonight", "tomorrow", "station", "train",    "tickets", "flight",    "airport", "home",
    "love",     "miss",    "weekend",  "mum",     "dad",      "visa",    "letter",    "photos",  "holiday",
    "beach",    "coffee",  "morning",  "late",    "soon",     "call",    "later",     "office",  "meeting",
    "birthday", "cake",    "flat",     "rent",    "landlord", "keys",    "groceries", "market",  "bus",
    "wedding",  "ring",    "family",   "sister",  "brother",  "friends", "movie",     "park",    "dog",
    "sorry",    "thanks",  "great",    "really",  "happy",    "tired",   "hungry",    "ready",   "sure",
    "London",   "Paris",   "Sunday",   "Monday",  "Friday",   "June",    "March",     "Anna",    "Tom"};

const std::vector<std::string> kNames = {"Anna Morgan", "Tom Becker", "Lea Fischer", "Sam Ortiz",
                                         "Mia Rossi",   "Ben Carter", "Nora Lind",   "Omar Haddad"};

// Makes 2 to 16 words with a capital first letter. A comma or a time such as " at 7:30" can follow
// any word but the last, each with a chance of one in ten, and both can follow the same word.
// Hours run from 1 to 10. Of the five endings "." appears twice and one is empty, so a fifth of
// the sentences have no closing mark.
std::string sentence(std::mt19937& random) {
    std::uniform_int_distribution<int> length(2, 16);
    std::uniform_int_distribution<std::size_t> word(0, kWords.size() - 1);
    std::uniform_int_distribution<int> extra(0, 9);
    const int count = length(random);
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string next = kWords[word(random)];
        if (i == 0) {
            next[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(next[0])));
        } else {
            text += ' ';
        }
        text += next;
        if (i + 1 < count && extra(random) == 0) {
            text += ',';
        }
        if (extra(random) == 1 && i + 1 < count) {
            text += " at " + std::to_string(1 + extra(random)) + ":" + (extra(random) < 5 ? "30" : "15");
        }
    }
    static const char* endings[] = {".", "?", "!", "", "."};
    return text + endings[extra(random) % 5];
}

// Gives a one-band mask of the text, used both to measure and to draw, so measured and drawn
// widths agree. The text is read as Pango markup, so a new word or name with "&" or "<" would need
// escaping.
VImage render(const std::string& text, const std::string& font) {
    return VImage::text(text.c_str(), VImage::option()->set("font", font.c_str())->set("dpi", kDpi));
}

// Draws text with its ink's top-left corner at (x, y), blended onto what is there.
void drawText(VImage& canvas, const VImage& ink, int x, int y, const std::vector<double>& colour) {
    // The area must lie wholly inside the canvas, or extract_area fails. With "blend" the mask
    // values mix the colour with what is underneath, which gives smooth edges on a bubble as well
    // as on the plain ground.
    const VImage under = canvas.extract_area(x, y, ink.width(), ink.height());
    canvas.draw_image(ink.ifthenelse(colour, under, VImage::option()->set("blend", true)), x, y);
}

// Fills two crossing rectangles and puts a disc in each corner. The radius is cut to half the
// shorter side so that the inner width and height cannot turn negative; the input field, 110 high
// with radius 55, gets half-round ends.
void roundedRect(VImage& canvas, int x, int y, int w, int h, int r, const std::vector<double>& colour) {
    r = std::min({r, w / 2, h / 2});
    canvas.draw_rect(colour, x + r, y, w - 2 * r, h, VImage::option()->set("fill", true));
    canvas.draw_rect(colour, x, y + r, w, h - 2 * r, VImage::option()->set("fill", true));
    // The right and lower centres need the extra -1 because the last column is x + w - 1. With x =
    // 40, w = 100 and r = 36 the centre is at 103 and the disc ends at 139, the last column of the
    // box.
    for (const auto& [cx, cy] : {std::pair{x + r, y + r}, std::pair{x + w - r - 1, y + r},
                                 std::pair{x + r, y + h - r - 1}, std::pair{x + w - r - 1, y + h - r - 1}}) {
        canvas.draw_circle(colour, cx, cy, r, VImage::option()->set("fill", true));
    }
}

// Greedy wrapping by measured ink width.
std::vector<std::string> wrap(const std::string& text, const std::string& font, int maxWidth) {
    std::istringstream words(text);
    std::vector<std::string> lines;
    std::string line, word;
    while (words >> word) {
        const std::string candidate = line.empty() ? word : line + " " + word;
        // The whole candidate is measured again for each word, spaces and kerning included. A word
        // wider than the limit is not split: the test for an empty line lets it stand alone and
        // avoids storing an empty line before it.
        if (!line.empty() && render(candidate, font).width() > maxWidth) {
            lines.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// One chat screen: status bar, contact header, a day label, bubbles on both sides with a time under
// the text of each, and the input field. Even numbers look like one messenger (green bubbles on a
// beige ground), odd ones like another (blue bubbles with white type).
Screenshot drawScreenshot(int number, const std::filesystem::path& folder) {
    // Each screenshot has its own engine, seeded from its number, so its content does not depend
    // on which thread draws it or when.
    std::mt19937 random(1000 + number);
    const bool blue = number % 2 == 1;
    const std::vector<double> ground =
        blue ? std::vector<double>{255, 255, 255} : std::vector<double>{236, 229, 221};
    const std::vector<double> black{20, 20, 20}, grey{128, 128, 128}, white{255, 255, 255};
    const std::vector<double> ownBubble =
        blue ? std::vector<double>{10, 132, 255} : std::vector<double>{220, 248, 198};
    const std::vector<double> ownInk = blue ? white : black;
    const std::vector<double> otherBubble = blue ? std::vector<double>{233, 233, 235} : white;
    const std::string body = "Noto Sans 17", small = "Noto Sans 11", bold = "Noto Sans Bold 17";

    Screenshot shot;
    shot.file = folder / ("Screenshot " + std::to_string(1000 + number) + ".png");
    // new_from_image makes a constant image of the same size with one band per value in `ground`.
    // The draw calls change pixels in place, so copy_memory gives the canvas a memory buffer of
    // its own first.
    VImage canvas = VImage::black(kWidth, kHeight, VImage::option()->set("bands", 3))
                        .new_from_image(ground)
                        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
                        .copy_memory();
    canvas.draw_rect(std::vector<double>{248, 248, 248}, 0, 0, kWidth, 260,
                     VImage::option()->set("fill", true));

    // Draws a line and records it as expected text in one step, so the two cannot drift apart.
    // With `centred` set, x is ignored. The returned mask lets the caller place the next element
    // below it.
    auto text = [&](const std::string& line, const std::string& font, int x, int y,
                    const std::vector<double>& colour, bool centred = false) {
        const VImage ink = render(line, font);
        drawText(canvas, ink, centred ? (kWidth - ink.width()) / 2 : x, y, colour);
        shot.lines.push_back(line);
        return ink;
    };
    std::uniform_int_distribution<int> hour(8, 22), minute(0, 59);
    auto clock = [&] {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%d:%02d", hour(random), minute(random));
        return std::string(buffer);
    };
    text(clock(), bold, 90, 50, black);
    text(kNames[number % kNames.size()], bold, 0, 160, black, true);

    int y = 320;
    static const char* days[] = {"Today", "Yesterday", "Monday 12 May", "Friday 6 June", "Sunday 2 March"};
    y += text(days[number % 5], small, 0, y, grey, true).height() + 50;

    // The text width limit is 795 - 72 = 723 pixels: 68 percent of the screen less the padding on
    // both sides.
    const int pad = 36, maxText = static_cast<int>(kWidth * 0.68) - 2 * pad;
    const int lineStep = 68, bottom = kHeight - 260;
    std::bernoulli_distribution own(0.5);
    for (;;) {
        const bool mine = own(random);
        // The sentence and the time are drawn from the engine before the bubble is known to fit.
        // If it does not, the loop ends with neither painted nor recorded, so shot.lines holds
        // visible text only.
        const auto lines = wrap(sentence(random), body, maxText);
        const std::string time = clock();
        // Starts from the width of the time, so that a bubble with very short text still has room
        // for it.
        int widest = render(time, small).width();
        for (const auto& line : lines) {
            widest = std::max(widest, render(line, body).width());
        }
        // Half the padding above and below, 68 pixels a line and 56 for the time: two lines give
        // 18 + 136 + 56 + 18 = 228.
        const int h = pad / 2 + static_cast<int>(lines.size()) * lineStep + 56 + pad / 2;
        if (y + h > bottom) {
            break;
        }
        const int w = widest + 2 * pad;
        const int x = mine ? kWidth - 40 - w : 40;
        roundedRect(canvas, x, y, w, h, 36, mine ? ownBubble : otherBubble);
        int lineY = y + pad / 2 + 14;
        for (const auto& line : lines) {
            text(line, body, x + pad, lineY, mine ? ownInk : black);
            lineY += lineStep;
        }
        const VImage stamp = render(time, small);
        // The time is aligned to the right edge of the bubble, which the text helper cannot do, so
        // it is drawn and recorded separately.
        drawText(canvas, stamp, x + w - pad - stamp.width(), lineY + 4, mine && blue ? white : grey);
        shot.lines.push_back(time);
        y += h + 28;
    }

    // The bar starts at 2312 and bubbles end at 2272 or above, so it covers none of the recorded
    // lines.
    canvas.draw_rect(std::vector<double>{248, 248, 248}, 0, kHeight - 220, kWidth, 220,
                     VImage::option()->set("fill", true));
    roundedRect(canvas, 40, kHeight - 190, kWidth - 80, 110, 55, white);
    // The placeholder of the input field counts as an expected line too.
    text("Message", body, 90, kHeight - 160, grey);
    canvas.pngsave(shot.file.c_str());
    return shot;
}

// Runs work(k) once for each k below count and returns when all calls are done. The workers take
// the next index from a shared counter, so a slow item does not hold up the others. `work` runs on
// several threads at once and must not throw, since an exception leaving a thread ends the
// program. The max covers a core count reported as 0.
template <typename Work> void parallelFor(std::size_t count, const Work& work) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
        threads.emplace_back([&] {
            for (std::size_t k = next++; k < count; k = next++) {
                work(k);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
}

// User plus system time. RUSAGE_SELF covers all threads of this process; RUSAGE_CHILDREN covers
// only children that have been waited for, which holds for those of runCommand() once it returns.
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The command on every file, one process per core; each writes <out>/<name>.txt.
double runCommand(const std::vector<Screenshot>& shots, const std::filesystem::path& out, bool oneThread) {
    std::filesystem::create_directories(out);
    std::vector<std::string> environment;
    // Copies the environment without any inherited OMP_THREAD_LIMIT (17 characters with its "="),
    // so that the setting below is the only one and the run with default threading has none.
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "OMP_THREAD_LIMIT=", 17) != 0) {
            environment.emplace_back(*entry);
        }
    }
    if (oneThread) {
        environment.emplace_back("OMP_THREAD_LIMIT=1");
    }
    // The pointers refer to the strings' own storage, so they are taken only once `environment` is
    // complete; a later insertion could move the strings. The list must end with a null pointer.
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    parallelFor(shots.size(), [&](std::size_t i) {
        std::string input = shots[i].file.string();
        // The command adds ".txt" to this base name, and the scoring in main() builds the same
        // path from the stem.
        std::string base = (out / shots[i].file.stem()).string();
        std::vector<std::string> args = {"tesseract", input,   base,  "--oem", "1",  "--psm",
                                         "3",         "--dpi", "300", "-l",    "eng"};
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Sends the output and messages of the command to /dev/null, so they do not mix with the
        // report.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        // Each worker waits for its child before taking the next file, which limits the processes
        // to one per core. If the command cannot be started no text file is written, and
        // fileLines() then returns no lines for that image.
        if (posix_spawnp(&pid, "tesseract", &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
        }
        posix_spawn_file_actions_destroy(&actions);
    });
    return seconds(start);
}

// Drawn lines that some recognised line equals exactly (each recognised line used once).
std::size_t exactLines(const std::vector<std::string>& drawn, const std::vector<std::string>& recognised) {
    // Counts how often each line was recognised, since times and short replies can repeat. If
    // "9:05" was drawn twice and recognised once, the result is 1. The comparison is byte for
    // byte, so a wrong comma or capital counts as a miss.
    std::map<std::string, int> available;
    for (const auto& line : recognised) {
        ++available[line];
    }
    std::size_t exact = 0;
    for (const auto& line : drawn) {
        auto found = available.find(line);
        if (found != available.end() && found->second > 0) {
            --found->second;
            ++exact;
        }
    }
    return exact;
}

// Skips empty lines, which the command writes between blocks. A file that cannot be opened gives
// an empty list.
std::vector<std::string> fileLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    std::size_t count = 100;
    std::filesystem::path folder = "/tmp/ocr/bench";
    bool keep = false, defaultThreading = false, misses = false;
    int rounds = 3;
    for (int i = 1, positional = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--keep") {
            keep = true;
        } else if (arg == "--default-threading") {
            defaultThreading = true;
        } else if (arg == "--misses") {
            misses = true;
        } else if (arg.rfind("--rounds=", 0) == 0) {
            // At least one round, because the averages below divide by the round count and the
            // scoring needs a result.
            rounds = std::max(1, std::stoi(arg.substr(9)));
        } else if (positional++ == 0) {
            count = std::stoul(arg);
        } else {
            folder = arg;
        }
    }
    // Must come before the first output. Progress then appears line by line even when stdout is a
    // file or pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    platform::startVips();
    // Deletes everything in the given folder before the run, so it must be one kept for this
    // benchmark.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "shots");

    auto start = std::chrono::steady_clock::now();
    // Full size from the start, so each worker writes its own element without a lock and index i
    // stays tied to screenshot i.
    std::vector<Screenshot> shots(count);
    parallelFor(count,
                [&](std::size_t i) { shots[i] = drawScreenshot(static_cast<int>(i), folder / "shots"); });
    std::size_t drawnLines = 0;
    for (const auto& shot : shots) {
        drawnLines += shot.lines.size();
    }
    std::printf("generated %zu screenshots of %d x %d, %zu lines, in %.1f s\n", count, kWidth, kHeight,
                drawnLines, seconds(start));
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());

    // Rounds alternate the command (its own threading off: one thread per core) and the pass, so that
    // both meet the same load on a shared machine. Each round's pass uses fresh fingerprints.
    ScanResult result;
    double commandWall = 0, passWall = 0, commandCpu = 0, passCpu = 0;
    for (int round = 1; round <= rounds; ++round) {
        // The counter for children grows over the whole process, so the cost of one round is the
        // difference of two readings.
        const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
        const double command = runCommand(shots, folder / "command", true);
        const double commandRoundCpu = cpuSeconds(RUSAGE_CHILDREN) - childrenBefore;

        result = ScanResult();
        Source source;
        source.id = "screenshots";
        source.kind = SourceKind::screenshots;
        // Items are added in the order of `shots`; the scoring relies on items[i] belonging to
        // shots[i].
        for (std::size_t i = 0; i < count; ++i) {
            Evidence item;
            item.kind = ItemKind::screenshot;
            item.fileID = "bench-" + std::to_string(round) + "-" + std::to_string(i);
            item.position = 1;
            item.text = shots[i].file.stem().string();
            item.imageURL = shots[i].file;
            source.items.push_back(std::move(item));
        }
        result.sources.push_back(std::move(source));
        std::int64_t reports = 0, lastDone = 0;
        bool inOrder = true;
        const double selfBefore = cpuSeconds(RUSAGE_SELF);
        start = std::chrono::steady_clock::now();
        // Checks that progress counts 1, 2, 3 and so on with a constant total. The variables are
        // plain ones without a lock, so the check relies on calls that do not overlap.
        Scanner::recognizeScreenshots(result, [&](std::int64_t done, std::int64_t total) {
            inOrder = inOrder && done == lastDone + 1 && total == static_cast<std::int64_t>(count);
            lastDone = done;
            ++reports;
        });
        const double pass = seconds(start);
        const double passRoundCpu = cpuSeconds(RUSAGE_SELF) - selfBefore;
        // The ratio is command time over pass time, so above 1 the pass is faster: 30 s against 12
        // s prints 2.50.
        std::printf(
            "round %d: command %.2f s wall, %.0f ms CPU per screenshot; pass %.2f s wall, %.0f ms CPU "
            "per screenshot, %lld reports%s; throughput pass / command %.2f\n",
            round, command, 1000 * commandRoundCpu / count, pass, 1000 * passRoundCpu / count,
            static_cast<long long>(reports), inOrder ? " counting up" : " OUT OF ORDER", command / pass);
        commandWall += command;
        passWall += pass;
        commandCpu += commandRoundCpu;
        passCpu += passRoundCpu;
    }
    rusage usage{};
    // The peak covers the process since its start, drawing the screenshots included. Linux reports
    // it in kilobytes.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("tesseract command, %u processes at once, OMP_THREAD_LIMIT=1: %.1f screenshots/s\n", cores,
                rounds * count / commandWall);
    std::printf("recognizeScreenshots, %u workers: %.1f screenshots/s, peak RSS %ld MB\n", cores,
                rounds * count / passWall, usage.ru_maxrss / 1024);
    std::printf("throughput of the pass / command: %.2f; CPU per screenshot, command / pass: %.2f\n",
                commandWall / passWall, commandCpu / passCpu);
    if (defaultThreading) {
        const double pass = passWall / rounds;
        // Writes to a folder of its own, so the text files scored below remain those of the
        // single-threaded command.
        const double commandDefault = runCommand(shots, folder / "command-default", false);
        std::printf(
            "tesseract command, %u processes at once, default threading: %.2f s (%.1f screenshots/s); "
            "pass / command %.2f\n",
            cores, commandDefault, count / commandDefault, commandDefault / pass);
    }

    // Scores the last round only: `result` is replaced in each round, and the command writes to
    // the same file names every time.
    std::size_t ours = 0, command = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<std::string> recognised;
        for (const auto& box : result.sources[0].items[i].textBoxes) {
            recognised.push_back(box.text);
        }
        const auto byCommand = fileLines(folder / "command" / (shots[i].file.stem().string() + ".txt"));
        ours += exactLines(shots[i].lines, recognised);
        command += exactLines(shots[i].lines, byCommand);
        for (const auto& line : shots[i].lines) {
            // Tests each line by itself, so repeats are not told apart: a line drawn twice and
            // recognised once lowers the total by one but is not printed as missed.
            if (misses && exactLines({line}, recognised) == 0) {
                std::printf("%s: pass missed \"%s\"\n", shots[i].file.filename().c_str(), line.c_str());
            }
            if (misses && exactLines({line}, byCommand) == 0) {
                std::printf("%s: command missed \"%s\"\n", shots[i].file.filename().c_str(), line.c_str());
            }
        }
    }
    std::printf("lines recognised exactly: pass %zu / %zu (%.1f %%), command %zu / %zu (%.1f %%)\n", ours,
                drawnLines, 100.0 * ours / drawnLines, command, drawnLines, 100.0 * command / drawnLines);
    if (!keep) {
        std::filesystem::remove_all(folder);
    }
    return 0;
}
