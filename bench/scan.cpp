// Side by side in one run, each scan in a process of its own with its peak resident memory, warm cache:
// - a realistic materials folder (20,000 files, 3.4 GB) against hashing the same files with OpenSSL on
//   all cores (the floor: every byte is hashed once), and against sha256sum;
// - a folder that is one 1 GB mailbox against the same messages spread over 1,000 small mailboxes;
// - a folder that is one 1 GB WhatsApp chat (peak memory per message).
//
//   bench_scan [folder] [--quick]   generates the folder when it is missing (default
//                                   /tmp/scan-bench/Materials); --quick leaves out the 1 GB folders
#include "scanning/Scanner.h"

#include "TestMedia.h"
#include "platform/Jobs.h"
#include "platform/Sha256.h"
#include "platform/TemporaryFolder.h"
#include "platform/Vips.h"

#include <exiv2/exiv2.hpp>
#include <tbb/parallel_for.h>
#include <vips/vips8>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cairo-pdf.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

using namespace orvanta;
namespace fs = std::filesystem;

namespace {

// An output stream does not create folders, so the parent folders are made first. Binary mode
// writes the text's bytes unchanged.
void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A photo of noise (so that it is as large as a real one) with a camera date.
void writePhoto(const fs::path& file, int width, int height, int index, bool exif) {
    using vips::VImage;
    fs::create_directories(file.parent_path());
    // The noise's spread goes from 20 to 49 with the index: index 28 with salt 1 gives 20 + 29 =
    // 49, index 29 with salt 1 starts again at 20. The three bands are separate noise images,
    // which JPEG compresses badly, so the files stay large.
    auto channel = [&](int salt) {
        return VImage::gaussnoise(width, height,
                                  VImage::option()->set("mean", 128)->set("sigma", 20 + (index + salt) % 30));
    };
    VImage picture = channel(0).bandjoin({channel(1), channel(2)}).cast(VIPS_FORMAT_UCHAR);
    // Saved without metadata, so a photo with exif false carries no camera date for the scan to
    // find.
    picture.jpegsave(file.c_str(), VImage::option()->set("Q", 85)->set("strip", true));
    if (exif) {
        // Exiv2 changes the file in place, so the JPEG has to be on disk before it is opened here.
        auto image = Exiv2::ImageFactory::open(file.string());
        image->readMetadata();
        char date[32];
        // The remainders keep each part valid, and a day of at most 28 exists in every month.
        // Index 7 gives "2020:08:08 07:07:49"; the 19 characters and the closing zero fit the 32
        // bytes.
        std::snprintf(date, sizeof date, "20%02d:%02d:%02d %02d:%02d:%02d", 19 + index % 6, 1 + index % 12,
                      1 + index % 28, index % 24, index % 60, (index * 7) % 60);
        image->exifData()["Exif.Photo.DateTimeOriginal"] = std::string(date);
        image->exifData()["Exif.Image.Make"] = std::string("Phone");
        image->writeMetadata();
    }
}

void writeScreenshot(const fs::path& file, int index) {
    using vips::VImage;
    fs::create_directories(file.parent_path());
    // Takes the size of the black picture and fills it with one three-band colour, a light grey of
    // 1170 x 2532 pixels.
    VImage background = VImage::black(1170, 2532).new_from_image(std::vector<double>{240, 240, 245});
    VImage text = VImage::text(("Message number " + std::to_string(index) + "\nSee you at 8?").c_str(),
                               VImage::option()->set("dpi", 300));
    // The vertical offset runs from 400 to 1299 with the index, which lies inside the 2532 rows.
    background =
        background.insert(text.new_from_image(std::vector<double>{20, 20, 20}), 80, 400 + index % 900);
    background.cast(VIPS_FORMAT_UCHAR).pngsave(file.c_str());
}

void writePdf(const fs::path& file, int index) {
    fs::create_directories(file.parent_path());
    // The size is in points, here A4. The file is opened at once, so its folder must exist by now.
    cairo_surface_t* surface = cairo_pdf_surface_create(file.c_str(), 595, 842);
    cairo_t* context = cairo_create(surface);
    cairo_set_font_size(context, 12);
    const char* kinds[] = {"Boarding pass", "Bank statement", "Tenancy agreement", "Letter"};
    for (int line = 0; line < 40; ++line) {
        cairo_move_to(context, 50, 60 + line * 18);
        const std::string text = std::string(kinds[index % 4]) + " " + std::to_string(index) + " issued on " +
                                 std::to_string(1 + index % 28) + " March 2024, line " + std::to_string(line);
        cairo_show_text(context, text.c_str());
    }
    cairo_destroy(context);
    // Finishing writes the end of the PDF to disk; the drawing context is let go of before that.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

// Builds the chat in memory. Attachment names are the prefix, a number from 0 and ".jpg", and they
// must match the photo files that generate() writes beside the chat. With photos above 0, lines
// must be at least as large, as the spacing lines / photos is a divisor.
std::string whatsappChat(int lines, int photos, const std::string& prefix) {
    std::ostringstream chat;
    for (int i = 0; i < lines; ++i) {
        // The day moves on after 40 messages, the month after 1200 and the year after 14400. The
        // year is the digit 2 followed by 3 + i / 14400, so it has two digits for i below 100800.
        // Message 1 starts "1/1/23, 9:11 - Anna: ".
        const int day = 1 + (i / 40) % 28;
        const int month = 1 + (i / 1200) % 12;
        chat << day << "/" << month << "/2" << (3 + i / 14400) << ", " << (8 + i % 12) << ":" << (10 + i % 50)
             << " - " << (i % 2 ? "Anna" : "Ben") << ": ";
        // Spreads the photos evenly: 40000 lines with 3000 photos give a spacing of 13, so
        // messages 0, 13, 26 and so on attach photos 0, 1, 2, and the second condition stops after
        // photo 2999. With no photos the divisor is 1 and the second condition is false for each
        // message.
        if (i % (lines / std::max(photos, 1)) == 0 && i / (lines / std::max(photos, 1)) < photos) {
            chat << prefix << (i / (lines / std::max(photos, 1))) << ".jpg (file attached)\n";
        } else {
            chat << "message " << i << " about our plans for the weekend\n";
        }
    }
    return chat.str();
}

std::string telegramExport(int messages, int photos) {
    std::ostringstream json;
    json << "{\"about\":\"export\",\"chats\":{\"about\":\"\",\"list\":[{\"name\":\"Anna\",\"type\":"
            "\"personal_chat\","
            "\"id\":1,\"messages\":[";
    // The digits written before the remainders keep the date parts at two digits: month 01 to 09,
    // day 10 to 18, hour 10 to 19. Message 12 is dated 2024-04-13T12:00:00.
    for (int i = 0; i < messages; ++i) {
        json << (i ? "," : "") << "{\"id\":" << i << ",\"type\":\"message\",\"date\":\"2024-0" << (1 + i % 9)
             << "-1" << (i % 9) << "T1" << (i % 10) << ":00:00\",\"from\":\"" << (i % 2 ? "Anna" : "Ben")
             << "\",";
        // The first messages carry one photo each, under the relative path at which generate()
        // writes photo_0.jpg and so on below the export's folder.
        if (i < photos) {
            json << "\"photo\":\"photos/photo_" << i << ".jpg\",";
        }
        json << "\"text\":\"telegram message " << i << "\"}";
    }
    json << "]}]}}";
    return json.str();
}

// Writes one of the numbered files of a single conversation. Photo names start at firstPhoto, so
// parts with photos of their own can be given ranges that do not overlap.
std::string messengerFile(int part, int messages, int photos, int firstPhoto) {
    std::ostringstream json;
    json << "{\"participants\":[{\"name\":\"Anna\"},{\"name\":\"Ben\"}],\"messages\":[";
    // Times go back one minute per message and carry on across the parts: with 20000 messages a
    // part, message 5 of part 1 lies 20005 minutes before the starting time. The newest message is
    // therefore the first of part 0.
    for (int i = 0; i < messages; ++i) {
        json << (i ? "," : "") << "{\"sender_name\":\"" << (i % 2 ? "Anna" : "Ben")
             << "\",\"timestamp_ms\":" << (1700000000000LL - (part * messages + i) * 60000LL);
        if (i < photos) {
            json << ",\"photos\":[{\"uri\":\"messages/inbox/anna_1/photos/p" << (firstPhoto + i)
                 << ".jpg\"}]";
        }
        json << ",\"content\":\"messenger message " << i << "\"}";
    }
    json << "],\"title\":\"Anna\",\"thread_path\":\"inbox/anna_1\"}";
    return json.str();
}

// Message number i of the generated mailboxes.
void writeMessage(std::ostream& mbox, int i) {
    // A line starting with "From " opens a message in an mbox file, and the empty line after the
    // headers starts the body. The sender's name is an encoded word, so the reader has to decode
    // it to get the accent.
    mbox << "From sender@example.com Mon Mar  4 10:00:00 2024\n"
         << "From: =?UTF-8?Q?Ren=C3=A9e?= <renee@example.com>\nTo: ben@example.com\n"
         << "Subject: Plans " << i << "\nDate: Mon, " << (1 + i % 28) << " Mar 2024 10:" << (10 + i % 50)
         << ":00 +0100\nContent-Type: text/plain; charset=utf-8\n\n";
    // Sixty lines of about 60 bytes make a message of just under 4 KB with its headers. No body
    // line starts with "From ", so none can be taken for the start of another message.
    for (int line = 0; line < 60; ++line) {
        mbox << "Line " << line << " of a letter about the trip, the flat and the family.\n";
    }
    mbox << "\n";
}

// About `bytes` of messages from `first` on.
std::string mailboxBytes(std::size_t bytes, int& first) {
    std::ostringstream mbox;
    // The size is checked between messages, so the result ends with a whole message and can exceed
    // the wanted size by up to one. The caller's number moves along, so the next mailbox goes on
    // where this one stopped.
    while (static_cast<std::size_t>(mbox.tellp()) < bytes) {
        writeMessage(mbox, first++);
    }
    return mbox.str();
}

// A long chat mixing the timestamp forms that exports write, of about `bytes`.
void writeLongChat(const fs::path& file, std::size_t bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    // The fixed seed makes the same chat on each generation, so runs can be compared.
    std::mt19937 random(20250105);
    // Gives 0 to bound - 1, so the bounds used below must match the lengths of the tables: 5 names
    // and 27 words.
    const auto pick = [&](int bound) { return static_cast<int>(random() % static_cast<unsigned>(bound)); };
    const char* names[] = {"Rosa Vidal", "Bo", "Ann-Marie Okafor", "Zoë", "Łukasz"};
    const char* words[] = {"hello", "there", "how",  "are",   "you",    "doing", "today", "see",  "at",
                           "the",   "station", "six", "ok",   "love",   "it",    "great", "thanks", "call",
                           "me",    "when",  "home", "tomorrow", "café", "naïve", "😀",    "good", "night"};
    std::size_t written = 0;
    std::string line;
    char stamp[64];
    while (written < bytes) {
        // These numbers are drawn for each message, whether or not its form prints them all. A day
        // of at most 28 fits every month.
        const int day = 1 + pick(28), month = 1 + pick(12), year = 2015 + pick(10);
        const int hour = pick(24), minute = pick(60), second = pick(60);
        switch (pick(4)) {
        case 0:
            std::snprintf(stamp, sizeof stamp, "[%02d/%02d/%04d, %02d:%02d:%02d] ", day, month, year, hour,
                          minute, second);
            break;
        case 1:
            // The twelve-hour clock has no hour 0: hour 0 is written as 12 AM, 12 as 12 PM and 13
            // as 1 PM.
            std::snprintf(stamp, sizeof stamp, "%d/%d/%02d, %d:%02d %s - ", day, month, year % 100,
                          hour % 12 == 0 ? 12 : hour % 12, minute, hour < 12 ? "AM" : "PM");
            break;
        case 2:
            std::snprintf(stamp, sizeof stamp, "%02d.%02d.%02d, %02d:%02d - ", day, month, year % 100, hour,
                          minute);
            break;
        default:
            std::snprintf(stamp, sizeof stamp, "%02d/%02d/%04d, %02d:%02d - ", day, month, year, hour, minute);
        }
        line = stamp;
        line += names[pick(5)];
        line += ": ";
        // One to fourteen words; the last one, at k equal to 1, gets the line end in place of a
        // space.
        for (int k = 1 + pick(14); k > 0; --k) {
            line += words[pick(27)];
            line += k > 1 ? " " : "\n";
        }
        // About one message in seven goes on in a line without a timestamp, which a reader has to
        // add to the message before it.
        if (pick(7) == 0) {
            line += "and a second line\n";
        }
        out << line;
        // Counts bytes, not characters, so the accents and the emoji count in full. The chat ends
        // after a whole message and can pass the wanted size by a part of it.
        written += line.size();
    }
}

std::string mailbox(int messages) {
    std::ostringstream mbox;
    for (int i = 0; i < messages; ++i) {
        writeMessage(mbox, i);
    }
    return mbox.str();
}

// Builds everything under a ".partial" name and renames it at the end. main() takes an existing
// folder as complete, so a generation that was interrupted must not leave one under the final
// name.
void generate(const fs::path& root) {
    platform::startVips();
    std::cout << "generating " << root << " ..." << std::endl;
    const fs::path partial = root.string() + ".partial";
    // Clears what an interrupted run left, so that no old files add to the count.
    fs::remove_all(partial);
    fs::create_directories(partial);
    std::atomic<long> files{0};

    // An unzipped WhatsApp export with 3000 photos, and three plain chats.
    writeText(partial / "WhatsApp Chat - Mia/_chat.txt", whatsappChat(40000, 3000, "IMG-"));
    // The names match the attachments in the chat text above: photo i is IMG-i.jpg for 0 to 2999.
    // The photos have no camera date.
    tbb::parallel_for(0, 3000, [&](int i) {
        writePhoto(partial / ("WhatsApp Chat - Mia/IMG-" + std::to_string(i) + ".jpg"), 480, 360, i, false);
        ++files;
    });
    // Chats of 30000, 40000 and 50000 messages. With 0 photos the prefix "none" is not written.
    for (int chat = 0; chat < 3; ++chat) {
        writeText(partial / ("Chats/WhatsApp Chat with Friend " + std::to_string(chat) + ".txt"),
                  whatsappChat(30000 + chat * 10000, 0, "none"));
    }
    // Telegram with 2000 photos.
    writeText(partial / "Telegram Desktop/ChatExport/result.json", telegramExport(120000, 2000));
    tbb::parallel_for(0, 2000, [&](int i) {
        writePhoto(partial / ("Telegram Desktop/ChatExport/photos/photo_" + std::to_string(i) + ".jpg"), 400,
                   300, i, false);
    });
    // A Messenger download with three message files and 500 photos.
    for (int part = 0; part < 3; ++part) {
        // Files are numbered from 1 and parts from 0. The photos are asked for in part 0 alone,
        // and their paths in the JSON start at "messages/", below the facebook-anna folder.
        writeText(partial /
                      ("facebook-anna/messages/inbox/anna_1/message_" + std::to_string(part + 1) + ".json"),
                  messengerFile(part, 20000, part == 0 ? 500 : 0, 0));
    }
    tbb::parallel_for(0, 500, [&](int i) {
        writePhoto(partial / ("facebook-anna/messages/inbox/anna_1/photos/p" + std::to_string(i) + ".jpg"),
                   400, 300, i, false);
    });
    // 2000 camera photos of about a megabyte, 500 screenshots, 200 documents, 50 videos, a mailbox.
    tbb::parallel_for(0, 2000, [&](int i) {
        // The folder's year and the camera date come from the same remainder: photo 7 is
        // Photos/2020/IMG_10007.jpg, dated 2020. One photo in ten, where i ends in 0, has no
        // camera date.
        writePhoto(partial / ("Photos/" + std::to_string(2019 + i % 6) + "/IMG_" + std::to_string(10000 + i) +
                              ".jpg"),
                   1600, 1200, i, i % 10 != 0);
    });
    tbb::parallel_for(0, 500, [&](int i) {
        writeScreenshot(partial / ("Screenshots/Screenshot " + std::to_string(i) + ".png"), i);
    });
    tbb::parallel_for(0, 200,
                      [&](int i) { writePdf(partial / ("Documents/doc-" + std::to_string(i) + ".pdf"), i); });
    fs::create_directories(partial / "Videos");
    // Clips last 2 to 8 seconds, and their creation dates fall in January to September 2024.
    tbb::parallel_for(0, 50, [&](int i) {
        test::Movie movie;
        movie.width = 640;
        movie.height = 360;
        movie.seconds = 2 + i % 7;
        movie.framesPerSecond = 25;
        movie.creationTime = "2024-0" + std::to_string(1 + i % 9) + "-10T12:00:00.000000Z";
        test::writeMovie(partial / ("Videos/clip-" + std::to_string(i) + ".mp4"), movie);
    });
    writeText(partial / "Mail/all.mbox", mailbox(20000));
    // Junk up to 20,000 files: office files, downloads and notes of sizes up to 200 KB.
    const int sofar = 3001 + 3 + 2001 + 503 + 2000 + 500 + 200 + 50 + 1;
    // The sum before this loop counts the files written above, chat and message files included. It
    // comes to 8259, so 11741 files follow here. Change it together with the counts above, or the
    // folder no longer has 20,000 files.
    tbb::parallel_for(0, 20000 - sofar, [&](int i) {
        // Seeding with the file's number gives each file the same bytes in any run, whichever
        // thread writes it. Sizes run from 1000 to 200999 bytes.
        std::mt19937 random(static_cast<unsigned>(i));
        std::string bytes(static_cast<std::size_t>(1000 + random() % 200000), '\0');
        for (auto& c : bytes) {
            c = static_cast<char>(random());
        }
        const char* extensions[] = {".docx", ".dat", ".bin", ".xlsx", ".key"};
        // A thousand files to a folder: the last one, number 11740, is
        // Downloads/11/file-11740.docx.
        writeText(partial / ("Downloads/" + std::to_string(i / 1000) + "/file-" + std::to_string(i) +
                             extensions[i % 5]),
                  bytes);
    });
    fs::rename(partial, root);
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

struct ChildRun {
    double seconds = 0;
    // Kilobytes, which is the unit of both ru_maxrss on Linux and the VmHWM line.
    long maxResidentKB = 0;
    std::string output;
};

// Runs a command and reports its time and peak resident memory. posix_spawn, so that the child's peak is
// its own and not that of a copy of this process.
ChildRun runChild(const std::vector<std::string>& argv) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes into the pipe, while its error output stays that of this
    // process. The reading end is of no use to the child and is closed there.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> args;
    for (const auto& arg : argv) {
        // The pointers lead into the caller's strings, which stay alive through the spawn. The
        // spawn call wants pointers to non-const characters and a null pointer at the end.
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // Looks the program up in PATH when its name has no slash, as with "sh".
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        throw std::runtime_error("spawn");
    }
    posix_spawn_file_actions_destroy(&actions);
    // This copy of the writing end must be closed before reading: while it is open the pipe has no
    // end, and the loop below would wait forever.
    close(pipeEnds[1]);
    ChildRun run;
    char buffer[4096];
    ssize_t got;
    // The output is read to its end before the wait. The other way round, a child with more output
    // than the pipe holds would block on writing while this process waits for it.
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        run.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = seconds(std::chrono::steady_clock::now() - start);
    // The kernel counts into a spawned child's peak that of this process at the spawn (they share its
    // memory until the exec), so a child of ours says its own.
    const auto own = run.output.find("VmHWM:");
    // Skips the six characters of "VmHWM:"; atol then passes over the blanks and stops at the
    // unit, so a line with "204800 kB" gives 204800. Children that print no such line, such as the
    // shell, are given the kernel's figure.
    run.maxResidentKB = own == std::string::npos ? usage.ru_maxrss : std::atol(run.output.c_str() + own + 6);
    return run;
}

// The floor: every byte of every file hashed once with OpenSSL, the files spread over all cores.
int hashAll(const fs::path& folder) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<fs::path> files;
    // Listing the folder is part of the measured time, as a scan has to find its files too.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::atomic<std::int64_t> bytes{0};
    platform::parallelFor(files.size(), [&](std::size_t i) {
        // The workers share nothing but the atomic sum. A file without a digest adds no bytes but
        // stays in the number of files.
        if (auto digest = platform::sha256File(files[i])) {
            bytes += digest->bytes;
        }
    });
    std::printf("%zu files, %.2f GB hashed in %.2f s\n", files.size(), static_cast<double>(bytes) / 1e9,
                seconds(std::chrono::steady_clock::now() - start));
    return 0;
}

int scanOnce(const fs::path& folder) {
    const auto start = std::chrono::steady_clock::now();
    // Held by pointer so that letting go of the result can be done at a chosen moment and timed
    // apart from the scan.
    auto result = std::make_unique<ScanResult>(Scanner::scan(folder, DateOrder::automatic, "Europe/Berlin", false));
    const auto scanned = std::chrono::steady_clock::now();
    std::size_t items = 0;
    std::size_t files = 0;
    for (const Source& source : result->sources) {
        items += source.items.size();
        files += source.files.size();
    }
    // The counts are copied out before the reset, as the result is gone when they are printed.
    const std::size_t sources = result->sources.size();
    const std::size_t skipped = result->skipped.size();
    const auto counted = std::chrono::steady_clock::now();
    result.reset();
    // Other code reads this line: counts() cuts it at " in ", and main() takes the number of items
    // from its second field. Change the wording in all three places together.
    std::printf("%zu sources, %zu items, %zu files, %zu skipped in %.2f s (the result let go of in %.3f s)\n",
                sources, items, files, skipped, seconds(scanned - start),
                seconds(std::chrono::steady_clock::now() - counted));
    // The kernel's record of this process's highest resident memory. It is read at the end, so
    // that it covers the whole scan, and runChild() picks it out of the output.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            std::printf("%s\n", line.c_str());
        }
    }
    return 0;
}

} // namespace

// The first number is the load average over one minute. It is taken before a scan and printed with
// the round, so that a slow round on a busy machine can be recognised.
std::string load() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return "load " + one;
}

// A scan child's output line starts with its counts.
std::string counts(const ChildRun& run) {
    // If " in " is missing, find gives npos and the whole output is returned.
    return run.output.substr(0, run.output.find(" in "));
}

void generateMail(const fs::path& one, const fs::path& many) {
    std::cout << "generating " << one.parent_path() << " ..." << std::endl;
    fs::create_directories(one.parent_path());
    fs::create_directories(many);
    std::ofstream whole(one, std::ios::binary);
    int first = 0;
    for (int i = 0; i < 1000; ++i) {
        // The same bytes go into the large mailbox and into a small one, so the two scans read the
        // same messages. The numbering runs on through first, so no message number repeats.
        const std::string box = mailboxBytes(1'000'000, first);
        whole << box;
        char name[32];
        std::snprintf(name, sizeof name, "box-%04d.mbox", i);
        std::ofstream(many / name, std::ios::binary) << box;
    }
}

int main(int argc, char** argv) {
    // The program starts itself with these two modes to get a process per measurement. They come
    // before the ordinary arguments, as "--scan" would otherwise be taken for a folder.
    if (argc == 3 && std::string(argv[1]) == "--scan") {
        return scanOnce(argv[2]);
    }
    if (argc == 3 && std::string(argv[1]) == "--hash") {
        return hashAll(argv[2]);
    }
    bool quick = false;
    fs::path folder = "/tmp/scan-bench/Materials";
    // Any argument other than --quick is the folder; of several, the last one counts.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--quick") {
            quick = true;
        } else {
            folder = argv[i];
        }
    }
    if (!fs::exists(folder)) {
        generate(folder);
    }
    std::uintmax_t bytes = 0;
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            bytes += entry.file_size();
            ++count;
        }
    }
    std::printf("folder: %zu files, %.2f GB\n", count, static_cast<double>(bytes) / 1e9);
    // The link leads to the running executable, so the children start the same program whatever
    // name or working directory was used to call this one.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string cores = std::to_string(std::thread::hardware_concurrency());
    // Names are separated by zero bytes, as many of the generated ones contain spaces. Each
    // sha256sum gets up to 64 files, with one process per core at a time.
    const std::string sha256sum = "find '" + folder.string() + "' -type f -print0 | xargs -0 -P " + cores +
                                  " -n 64 sha256sum > /dev/null";
    // Warm the page cache; then rounds of the floor, the scan and sha256sum, one after the other. The
    // first scan finds no preview frames of earlier runs, the later ones find them in place.
    runChild({self, "--hash", folder.string()});
    // The folder of frames may not exist yet, and that is no reason to stop.
    std::error_code ignored;
    fs::remove_all(orvanta::platform::temporaryFolder() / "frames", ignored);
    double bestRatio = 1e9;
    long peakKB = 0;
    for (int round = 1; round <= 3; ++round) {
        const ChildRun floor = runChild({self, "--hash", folder.string()});
        const std::string before = load();
        const ChildRun scan = runChild({self, "--scan", folder.string()});
        const ChildRun reference = runChild({"sh", "-c", sha256sum});
        // Both times are from the same round, so a change in the machine's speed between rounds
        // weighs less. A floor of 2.00 s and a scan of 2.30 s give 1.15. The lowest ratio is kept,
        // but the highest memory peak.
        const double ratio = scan.seconds / floor.seconds;
        bestRatio = std::min(bestRatio, ratio);
        peakKB = std::max(peakKB, scan.maxResidentKB);
        std::printf("round %d (%s): OpenSSL on all cores %.2f s, scan %.2f s = %.2f x the floor (target at "
                    "most 1.2), peak memory %.0f MB (target at most 350); sha256sum on %s cores %.2f s; %s\n",
                    round, before.c_str(), floor.seconds, scan.seconds, ratio, scan.maxResidentKB / 1024.0,
                    cores.c_str(), reference.seconds, counts(scan).c_str());
    }
    std::printf("folder: best %.2f x the floor, peak memory at most %.0f MB\n", bestRatio, peakKB / 1024.0);
    if (quick) {
        return 0;
    }

    // One 1 GB mailbox against the same messages in 1,000 mailboxes of 1 MB.
    const fs::path one = folder.parent_path() / "Mail-one" / "all.mbox";
    const fs::path many = folder.parent_path() / "Mail-many";
    // If either one is missing both are written again, since the comparison needs the same
    // messages on both sides.
    if (!fs::exists(one) || !fs::exists(many)) {
        generateMail(one, many);
    }
    // Hashing reads each file once, which brings both folders into the page cache before the first
    // timed scan.
    runChild({self, "--hash", one.parent_path().string()});
    runChild({self, "--hash", many.string()});
    double bestMail = 1e9;
    for (int round = 1; round <= 2; ++round) {
        const std::string before = load();
        const ChildRun spread = runChild({self, "--scan", many.string()});
        const ChildRun whole = runChild({self, "--scan", one.parent_path().string()});
        // Above 1 means that the single large mailbox takes longer than the same messages in many
        // files.
        bestMail = std::min(bestMail, whole.seconds / spread.seconds);
        std::printf("round %d (%s): one 1 GB mailbox %.2f s (peak %.0f MB), 1,000 mailboxes of 1 MB %.2f s "
                    "(peak %.0f MB): %.2f x (target at most 1.5); %s\n",
                    round, before.c_str(), whole.seconds, whole.maxResidentKB / 1024.0, spread.seconds,
                    spread.maxResidentKB / 1024.0, whole.seconds / spread.seconds, counts(whole).c_str());
    }
    std::printf("mailbox: best %.2f x\n", bestMail);

    // One 1 GB WhatsApp chat.
    const fs::path chat = folder.parent_path() / "Chat-1GB" / "WhatsApp Chat with Rosa.txt";
    // Written directly under its final name, with the folder made by writeLongChat().
    if (!fs::exists(chat)) {
        std::cout << "generating " << chat << " ..." << std::endl;
        writeLongChat(chat, 1'000'000'000);
    }
    runChild({self, "--hash", chat.parent_path().string()});
    const std::string before = load();
    const ChildRun read = runChild({self, "--scan", chat.parent_path().string()});
    std::size_t items = 0;
    // Passes over the number of sources and reads the number of items. If the child printed
    // something else, items stays 0 and the division below is left out.
    std::sscanf(read.output.c_str(), "%*u sources, %zu items", &items);
    // The peak in bytes divided by the messages: 2,000,000 KB for 10,000,000 messages would be
    // about 205 bytes each. The peak is that of the whole process, not of the messages alone.
    std::printf("WhatsApp chat of %.2f GB (%s): scan %.2f s, peak memory %.2f GB (target at most 2.5), %.0f "
                "bytes per message with the file's own bytes; %s\n",
                static_cast<double>(fs::file_size(chat)) / 1e9, before.c_str(), read.seconds,
                read.maxResidentKB * 1024.0 / 1e9, items ? read.maxResidentKB * 1024.0 / items : 0.0,
                counts(read).c_str());
    return 0;
}
