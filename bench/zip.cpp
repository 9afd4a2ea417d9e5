// Extraction of a generated WhatsApp-style archive of about 1 GB (a chat and 500 photos, stored and
// deflated members, some compressible), against Python's zipfile extractall on the same archive.
// Usage: bench_zip [work folder, default /tmp/zip]
#include "ZipBuilder.h"
#include "platform/MappedFile.h"
#include "scanning/ZipArchive.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A xorshift generator whose one state is shared by both byte makers and the photo sizes. The seed
// is fixed, so each run draws the same sequence, and it must not be zero: shifts and XORs of zero
// give zero for ever.
std::uint64_t state = 0x9E3779B97F4A7C15ull;
std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// Fills whole 8-byte words, one draw each; the last size % 8 bytes stay zero. A size of 1,000,003
// takes 125,000 draws and ends in three zero bytes.
std::string randomBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        const std::uint64_t value = next();
        std::memcpy(bytes.data() + i, &value, 8);
    }
    return bytes;
}

// Flat areas with some noise, like a screenshot: deflates to a fraction.
std::string compressibleBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // Each 4096-byte stretch has one value, its block number modulo 256: byte 10,000 lies in
        // block 2 and gets 2.
        bytes[i] = static_cast<char>((i / 4096) & 0xFF);
        // About one byte in 16 is replaced by a second draw, which keeps the data from collapsing
        // into pure runs.
        if (next() % 16 == 0) {
            bytes[i] = static_cast<char>(next());
        }
    }
    return bytes;
}

std::uint64_t generate(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    orvanta::test::ZipWriter writer(out);
    std::string chat;
    for (int line = 0; line < 200000; ++line) {
        chat += "[" + std::to_string(1 + line % 28) + "/0" + std::to_string(1 + line % 9) +
                "/2024, 10:" + std::to_string(10 + line % 50) + ":00] " + (line % 2 ? "Ann" : "Ben") +
                ": message number " + std::to_string(line) + " about the weekend plans\n";
    }
    // These names must match those given to the photo members below, so that each attachment line
    // refers to a file in the archive.
    for (int photo = 1; photo <= 500; ++photo) {
        chat += "[01/02/2024, 11:00:00] Ann: <attached: " + std::to_string(photo) + "-PHOTO.jpg>\n";
    }
    writer.add({"_chat.txt", chat, 8});
    std::uint64_t total = chat.size();
    for (int photo = 1; photo <= 500; ++photo) {
        // Sizes run from 1,000,000 to 2,999,999 bytes, about 2 MB on average, which over 500
        // photos gives the 1 GB.
        const std::size_t size = 1'000'000 + next() % 2'000'000;
        const bool compressible = photo % 5 == 0;
        // Method 8 is deflate, 0 is stored. Photo 5 is compressible and deflated, photo 2 random
        // but deflated, photo 1 random and stored; in all 100, 200 and 200 members.
        orvanta::test::ZipMember member(std::to_string(photo) + "-PHOTO.jpg",
                                        compressible ? compressibleBytes(size) : randomBytes(size),
                                        compressible || photo % 2 == 0 ? 8 : 0);
        member.level = 1;
        total += member.data.size();
        writer.add(member);
    }
    writer.finish();
    out.close();
    return total;
}

// The field is passed with its colon. The number is read after the one separator that follows it,
// and std::stol stops at the unit, so "RssAnon:" followed by 5120 kB gives 5120. A field that is
// absent gives 0.
long kilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0) {
            return std::stol(line.substr(length + 1));
        }
    }
    return 0;
}

struct Run {
    double seconds = 0;
    long peakAnonKB = 0; // ours: resident anonymous memory; python: peak resident set
    long baseAnonKB = 0;
    long peakFileKB = 0;
};

Run ours(const fs::path& archive, const fs::path& destination) {
    std::atomic<bool> done{false};
    Run run;
    // Read before the sampler starts and the archive is mapped, so that peak minus base is the
    // growth due to the extraction.
    run.baseAnonKB = kilobytes("RssAnon:");
    std::thread sampler([&] {
        while (!done) {
            run.peakAnonKB = std::max(run.peakAnonKB, kilobytes("RssAnon:"));
            run.peakFileKB = std::max(run.peakFileKB, kilobytes("RssFile:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const auto start = Clock::now();
    {
        // The inner block destroys the archive object before the clock is read, so its teardown
        // counts in the time.
        auto file = orvanta::platform::MappedFile::open(archive);
        if (!file) {
            throw std::runtime_error("cannot map the archive");
        }
        const orvanta::ZipArchive zip(
            std::make_shared<const orvanta::platform::MappedFile>(std::move(*file)));
        zip.extract(destination);
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    done = true;
    // The sampler writes the plain fields of run through a reference; only after the join may they
    // be read or returned.
    sampler.join();
    return run;
}

// The time includes starting the interpreter. Only seconds and peakAnonKB are filled; the other
// fields stay 0.
Run python(const fs::path& archive, const fs::path& destination) {
    Run run;
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execlp("python3", "python3", "-c",
               "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])", archive.c_str(),
               destination.c_str(), static_cast<char*>(nullptr));
        // Reached only when execlp fails. _exit leaves without running the parent's exit handlers
        // or flushing its copied output buffers, and status 127 makes the parent throw.
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this one child, whereas RUSAGE_CHILDREN would carry the largest
    // peak over from earlier rounds. Linux gives ru_maxrss in kilobytes.
    wait4(child, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("python3 failed");
    }
    run.peakAnonKB = usage.ru_maxrss;
    return run;
}

bool sameTrees(const fs::path& a, const fs::path& b) {
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(a)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const fs::path other = b / fs::relative(entry.path(), a);
        auto left = orvanta::platform::MappedFile::open(entry.path());
        auto right = orvanta::platform::MappedFile::open(other);
        if (!left || !right || left->bytes() != right->bytes()) {
            return false;
        }
        ++count;
    }
    // The chat and 500 photos. Without the count, an empty first tree would pass as identical;
    // change it together with generate.
    return count == 501;
}

} // namespace

int main(int argc, char** argv) {
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::path("/tmp/zip");
    fs::create_directories(work);
    const fs::path archive = work / "WhatsApp Chat - Anna.zip";
    const auto generated = Clock::now();
    const std::uint64_t total = generate(archive);
    std::printf("archive: %.0f MB (%.0f MB unpacked, 501 members), generated in %.1f s\n",
                fs::file_size(archive) / 1e6, total / 1e6,
                std::chrono::duration<double>(Clock::now() - generated).count());

    const fs::path outOurs = work / "ours";
    const fs::path outPython = work / "python";
    double oursBest = 1e9;
    double pythonBest = 1e9;
    long growthKB = 0;
    for (int round = 0; round < 3; ++round) {
        // Each run extracts into a folder that does not exist yet, and the sync writes out pending
        // data first, so that one run's disk writes are not charged to the next.
        fs::remove_all(outPython);
        ::sync();
        const Run p = python(archive, outPython);
        fs::remove_all(outOurs);
        ::sync();
        const Run o = ours(archive, outOurs);
        std::printf("round %d: ZipArchive %.2f s (anonymous memory peak %.1f MB, %.1f MB before; file pages"
                    " peak %.0f MB, the mapping); python zipfile %.2f s (peak RSS %.1f MB)\n",
                    round + 1, o.seconds, o.peakAnonKB / 1024.0, o.baseAnonKB / 1024.0, o.peakFileKB / 1024.0,
                    p.seconds, p.peakAnonKB / 1024.0);
        oursBest = std::min(oursBest, o.seconds);
        pythonBest = std::min(pythonBest, p.seconds);
        // Times keep the best round, memory the worst.
        growthKB = std::max(growthKB, o.peakAnonKB - o.baseAnonKB);
    }
    // Compares what the last round left behind, so it has to come before the work folder is
    // removed.
    const bool same = sameTrees(outPython, outOurs);
    std::printf(
        "best: ZipArchive %.2f s, python %.2f s, ratio %.2f; anonymous memory growth at most %.1f MB; "
        "identical output: %s\n",
        oursBest, pythonBest, oursBest / pythonBest, growthKB / 1024.0, same ? "yes" : "NO");
    fs::remove_all(work);
    // Exit status 0 needs identical trees, a best time no slower than Python's and growth under
    // 100 MB, counted in kilobytes. Mapped file pages are left out of the growth.
    return same && oursBest <= pythonBest && growthKB < 100 * 1024 ? 0 : 1;
}
