// Times a scan of a realistic materials folder (20,000 files, about 5 GB) against sha256sum over the
// same files on all cores, warm cache, and reports peak memory of each scan.
//
//   bench_scan [folder]     generates the folder when it is missing (default /tmp/scan-bench/Materials)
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
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

using namespace orvanta;
namespace fs = std::filesystem;

namespace {

void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A photo of noise (so that it is as large as a real one) with a camera date.
void writePhoto(const fs::path& file, int width, int height, int index, bool exif) {
    using vips::VImage;
    fs::create_directories(file.parent_path());
    auto channel = [&](int salt) {
        return VImage::gaussnoise(width, height,
                                  VImage::option()->set("mean", 128)->set("sigma", 20 + (index + salt) % 30));
    };
    VImage picture = channel(0).bandjoin({channel(1), channel(2)}).cast(VIPS_FORMAT_UCHAR);
    picture.jpegsave(file.c_str(), VImage::option()->set("Q", 85)->set("strip", true));
    if (exif) {
        auto image = Exiv2::ImageFactory::open(file.string());
        image->readMetadata();
        char date[32];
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
    VImage background = VImage::black(1170, 2532).new_from_image(std::vector<double>{240, 240, 245});
    VImage text = VImage::text(("Message number " + std::to_string(index) + "\nSee you at 8?").c_str(),
                               VImage::option()->set("dpi", 300));
    background =
        background.insert(text.new_from_image(std::vector<double>{20, 20, 20}), 80, 400 + index % 900);
    background.cast(VIPS_FORMAT_UCHAR).pngsave(file.c_str());
}

void writePdf(const fs::path& file, int index) {
    fs::create_directories(file.parent_path());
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
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

std::string whatsappChat(int lines, int photos, const std::string& prefix) {
    std::ostringstream chat;
    for (int i = 0; i < lines; ++i) {
        const int day = 1 + (i / 40) % 28;
        const int month = 1 + (i / 1200) % 12;
        chat << day << "/" << month << "/2" << (3 + i / 14400) << ", " << (8 + i % 12) << ":" << (10 + i % 50)
             << " - " << (i % 2 ? "Anna" : "Ben") << ": ";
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
    for (int i = 0; i < messages; ++i) {
        json << (i ? "," : "") << "{\"id\":" << i << ",\"type\":\"message\",\"date\":\"2024-0" << (1 + i % 9)
             << "-1" << (i % 9) << "T1" << (i % 10) << ":00:00\",\"from\":\"" << (i % 2 ? "Anna" : "Ben")
             << "\",";
        if (i < photos) {
            json << "\"photo\":\"photos/photo_" << i << ".jpg\",";
        }
        json << "\"text\":\"telegram message " << i << "\"}";
    }
    json << "]}]}}";
    return json.str();
}

std::string messengerFile(int part, int messages, int photos, int firstPhoto) {
    std::ostringstream json;
    json << "{\"participants\":[{\"name\":\"Anna\"},{\"name\":\"Ben\"}],\"messages\":[";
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

std::string mailbox(int messages) {
    std::ostringstream mbox;
    for (int i = 0; i < messages; ++i) {
        mbox << "From sender@example.com Mon Mar  4 10:00:00 2024\n"
             << "From: =?UTF-8?Q?Ren=C3=A9e?= <renee@example.com>\nTo: ben@example.com\n"
             << "Subject: Plans " << i << "\nDate: Mon, " << (1 + i % 28) << " Mar 2024 10:" << (10 + i % 50)
             << ":00 +0100\nContent-Type: text/plain; charset=utf-8\n\n";
        for (int line = 0; line < 60; ++line) {
            mbox << "Line " << line << " of a letter about the trip, the flat and the family.\n";
        }
        mbox << "\n";
    }
    return mbox.str();
}

void generate(const fs::path& root) {
    platform::startVips();
    std::cout << "generating " << root << " ..." << std::endl;
    const fs::path partial = root.string() + ".partial";
    fs::remove_all(partial);
    fs::create_directories(partial);
    std::atomic<long> files{0};

    // An unzipped WhatsApp export with 3000 photos, and three plain chats.
    writeText(partial / "WhatsApp Chat - Mia/_chat.txt", whatsappChat(40000, 3000, "IMG-"));
    tbb::parallel_for(0, 3000, [&](int i) {
        writePhoto(partial / ("WhatsApp Chat - Mia/IMG-" + std::to_string(i) + ".jpg"), 480, 360, i, false);
        ++files;
    });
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
    tbb::parallel_for(0, 20000 - sofar, [&](int i) {
        std::mt19937 random(static_cast<unsigned>(i));
        std::string bytes(static_cast<std::size_t>(1000 + random() % 200000), '\0');
        for (auto& c : bytes) {
            c = static_cast<char>(random());
        }
        const char* extensions[] = {".docx", ".dat", ".bin", ".xlsx", ".key"};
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
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> args;
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        throw std::runtime_error("spawn");
    }
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    ChildRun run;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        run.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = seconds(std::chrono::steady_clock::now() - start);
    run.maxResidentKB = usage.ru_maxrss;
    return run;
}

// The floor: every byte of every file hashed once with OpenSSL, the files spread over all cores.
int hashAll(const fs::path& folder) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::atomic<std::int64_t> bytes{0};
    platform::parallelFor(files.size(), [&](std::size_t i) {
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
    const ScanResult result = Scanner::scan(folder, DateOrder::automatic, "Europe/Berlin", false);
    std::size_t items = 0;
    std::size_t files = 0;
    for (const Source& source : result.sources) {
        items += source.items.size();
        files += source.files.size();
    }
    std::printf("%zu sources, %zu items, %zu files, %zu skipped in %.2f s\n", result.sources.size(), items,
                files, result.skipped.size(), seconds(std::chrono::steady_clock::now() - start));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--scan") {
        return scanOnce(argv[2]);
    }
    if (argc == 3 && std::string(argv[1]) == "--hash") {
        return hashAll(argv[2]);
    }
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path("/tmp/scan-bench/Materials");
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
    const std::string cores = std::to_string(std::thread::hardware_concurrency());
    const std::string hashAll = "find '" + folder.string() + "' -type f -print0 | xargs -0 -P " + cores +
                                " -n 64 sha256sum > /dev/null";
    // Warm the page cache, then time the reference and two scans (the second finds everything in place).
    runChild({"sh", "-c", hashAll});
    const ChildRun reference = runChild({"sh", "-c", hashAll});
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // Archives and frames of earlier runs are removed so that the first scan does all the work.
    std::error_code ignored;
    fs::remove_all(orvanta::platform::temporaryFolder() / "frames", ignored);
    const ChildRun first = runChild({self, "--scan", folder.string()});
    const ChildRun second = runChild({self, "--scan", folder.string()});
    std::printf("sha256sum on %s cores: %.2f s\n", cores.c_str(), reference.seconds);
    std::printf("first scan:  %.2f s (%.2f x the reference), peak memory %.0f MB: %s", first.seconds,
                first.seconds / reference.seconds, first.maxResidentKB / 1024.0, first.output.c_str());
    std::printf("second scan: %.2f s (%.2f x the reference), peak memory %.0f MB: %s", second.seconds,
                second.seconds / reference.seconds, second.maxResidentKB / 1024.0, second.output.c_str());
    return 0;
}
