// Reading a generated mbox of about 200 MB (20,000 messages: plain and multipart, quoted-printable,
// base64, 8-bit Latin-1, encoded words, HTML and attachments) with Importer::emails and
// Importer::email, against Python's mailbox and email packages on the same file; then a mailbox of
// about 4 GB through the same path, with its time and peak memory beyond the mapping.
// Usage: bench_email [work folder, default /tmp/email] [size of the large mailbox in GB, default 4]
#include "model/Importer.h"
#include "platform/MappedFile.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace orvanta;

namespace {

// The accented words and the emoji put multi-byte UTF-8 into the bodies, so the encoders below
// meet bytes of 0x80 and above. Words with Ł or ź do not fit Latin-1 and take the '?' path in
// message(). No word contains a hyphen, which keeps the multipart boundaries out of the text.
const std::vector<std::string> kWords = {
    "the",     "booking", "flight", "weekend",  "dinner", "café",     "naïve",     "über",  "año",
    "photos",  "love",    "visit",  "parents",  "ticket", "Zürich",   "crème",     "déjà",  "Ålesund",
    "message", "😊",       "thanks", "tomorrow", "hotel",  "confirm",  "reference", "rent",  "apartment",
    "garden",  "Kraków",  "señor",  "piñata",   "Łódź",   "together", "invoice",   "train", "München",
};

// Builds one mbox entry per call to message(). The index sets the dates, ids and boundaries, while
// the kind of message, its words and its attachment bytes come from one seeded engine. Every draw
// moves that engine on, so adding, removing or reordering a draw changes all messages after it.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    // Adds whole words until the length is reached, so the result is at least `bytes` long, runs
    // over by less than one word and its separator, and never cuts a UTF-8 sequence. About one
    // word in twelve ends a line.
    std::string sentence(std::size_t bytes) {
        std::string out;
        while (out.size() < bytes) {
            out += kWords[random_() % kWords.size()];
            out += (random_() % 12 == 0) ? ".\n" : " ";
        }
        return out;
    }

    std::string message(std::int64_t index) {
        // Days stop at 28 so that each date exists in every month. The month moves on every 28
        // messages and the year every 336 (12 * 28). Index 400 gives day 400 % 28 + 1 = 9, month
        // 14 % 12 = 2 (Mar) and year 2015 + 1 = 2016. The index must not be negative, since month
        // could then fall below zero and read outside the table.
        const int day = static_cast<int>(index % 28) + 1;
        const int month = static_cast<int>(index / 28 % 12);
        const int year = 2015 + static_cast<int>(index / 336 % 10);
        static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        char date[96];
        std::snprintf(date, sizeof date, "%d %s %d %02d:%02d:%02d", day, months[month], year,
                      static_cast<int>(index % 24), static_cast<int>(index % 60),
                      static_cast<int>(index * 7 % 60));
        // In an mbox a line starting with "From " opens a message, so this has to come first and
        // on a line of its own.
        std::string envelope =
            "From sender" + std::to_string(index % 97) + "@example.org Mon Jan  1 00:00:00 2024\n";
        std::string headers;
        // Each Received header covers three lines. The tab after the line break marks a
        // continuation, so without it the rest would be read as a new header.
        for (int hop = 0; hop < 3; ++hop) {
            headers += "Received: from mx" + std::to_string(hop) + ".example.net (mx" + std::to_string(hop) +
                       ".example.net [192.0.2." + std::to_string(hop + 1) +
                       "])\n\tby mail.example.org with ESMTPS id abc" + std::to_string(index) +
                       "\n\tfor <me@example.org>; " + date + " +0000\n";
        }
        // In the encoded word an underscore stands for a space and =C3=A9 for é. The block ends
        // after MIME-Version with no blank line, because each branch below still adds its Subject
        // and content headers before the blank line that starts the body.
        headers += "From: =?UTF-8?Q?Ren=C3=A9e_M=C3=BCller?= <renee@example.org>\n"
                   "To: Jamie Rowan <jamie@example.org>\n"
                   "Date: Tue, " +
                   std::string(date) + " +0100\nMessage-ID: <" + std::to_string(index) +
                   "@example.org>\nMIME-Version: 1.0\n";
        // Weights the four kinds: of the values 0 to 19, six give plain text, six an alternative,
        // five a message with an attachment and three Latin-1, or 30, 30, 25 and 15 percent.
        const int kind = static_cast<int>(random_() % 20);
        std::string mail;
        if (kind < 6) { // plain, quoted-printable, UTF-8
            mail = headers + "Subject: =?UTF-8?Q?Caf=C3=A9_plans_" + std::to_string(index) +
                   "?=\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: "
                   "quoted-printable\n\n" +
                   quotedPrintable(sentence(4000)) + "\n";
        } else if (kind < 12) { // alternative: base64 plain and quoted-printable HTML
            // base64() already ends its output with a line break, so the next delimiter follows it
            // directly. quotedPrintable() adds none of its own, so that part needs "\n" before
            // "--alt-". A delimiter counts only at the start of a line.
            mail = headers +
                   "Subject: =?UTF-8?B?Qm9va2luZyBjb25maXJtZWQg4oCTIDIgZ3Vlc3Rz?=\n"
                   "Content-Type: multipart/alternative; boundary=\"alt-" +
                   std::to_string(index) + "\"\n\nThis is a multi-part message.\n--alt-" +
                   std::to_string(index) +
                   "\nContent-Type: text/plain; charset=\"utf-8\"\nContent-Transfer-Encoding: base64\n\n" +
                   base64(sentence(3000)) + "--alt-" + std::to_string(index) +
                   "\nContent-Type: text/html; charset=\"utf-8\"\nContent-Transfer-Encoding: "
                   "quoted-printable\n\n" +
                   quotedPrintable("<html><body><p>" + sentence(3000) + "</p><br>&amp; more</body></html>") +
                   "\n--alt-" + std::to_string(index) + "--\n";
        } else if (kind < 17) { // mixed: alternative plus a PDF attachment
            // The inner boundary is "in-" plus the outer one, so a line "--in-mixed-7" does not
            // start with "--mixed-7" and the two levels stay apart. The inner multipart is closed
            // with its trailing "--" before the outer delimiter opens the attachment. The 14,000
            // attachment bytes become 4,667 groups of four characters, nearly 19 KB with line
            // breaks.
            const std::string b = "mixed-" + std::to_string(index);
            mail =
                headers + "Subject: Invoice " + std::to_string(index) +
                "\nContent-Type: multipart/mixed; boundary=\"" + b + "\"\n\n--" + b +
                "\nContent-Type: multipart/alternative; boundary=\"in-" + b + "\"\n\n--in-" + b +
                "\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: quoted-printable\n\n" +
                quotedPrintable(sentence(2000)) + "\n--in-" + b +
                "\nContent-Type: text/html; charset=utf-8\n\n<div>" + sentence(2000) + "</div>\n--in-" + b +
                "--\n--" + b +
                "\nContent-Type: application/pdf; name=\"invoice.pdf\"\nContent-Transfer-Encoding: base64\n"
                "Content-Disposition: attachment; filename=\"invoice.pdf\"\n\n" +
                base64(binary(14000)) + "--" + b + "--\n";
        } else { // 8-bit Latin-1 with an ISO-8859-1 encoded word and an escaped From line
            std::string body = sentence(4000);
            std::string latin1;
            for (std::size_t i = 0; i < body.size(); ++i) {
                const auto c = static_cast<unsigned char>(body[i]);
                // A UTF-8 lead byte of 0xC3 covers U+00C0 to U+00FF, whose Latin-1 byte is 0xC0
                // plus the low six bits of the second byte: é is C3 A9, and 0xC0 | 0x29 gives
                // 0xE9. The ++i consumes that second byte. Other non-ASCII characters give one '?'
                // for each of their bytes, so the emoji becomes four.
                if (c == 0xC3 && i + 1 < body.size()) {
                    latin1 += static_cast<char>(0xC0 | (static_cast<unsigned char>(body[++i]) & 0x3F));
                } else if (c < 0x80) {
                    latin1 += body[i];
                } else {
                    latin1 += '?';
                }
            }
            // The ">" keeps the last body line from starting with "From ", which would split the
            // message in two.
            mail = headers +
                   "Subject: =?ISO-8859-1?Q?Re=3A_D=E9j=E0_vu?=\n"
                   "Content-Type: text/plain; charset=ISO-8859-1\nContent-Transfer-Encoding: 8bit\n\n" +
                   latin1 + "\n>From the archive\n";
        }
        // The branches end their mail with a line break, so this one adds the empty line that
        // separates it from the next "From " line.
        return envelope + mail + "\n";
    }

private:
    // Escapes '=' and all bytes from 0x80 up as three characters and passes line breaks through. A
    // piece that would take the line past 75 characters goes after a soft break, which leaves room
    // for the closing "=" within the limit of 76. At column 74 an escape would reach 77, so the
    // break comes first and the escape stays whole.
    static std::string quotedPrintable(const std::string& text) {
        static const char* hex = "0123456789ABCDEF";
        std::string out;
        std::size_t line = 0;
        for (const char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            std::string piece;
            if (c == '\n') {
                out += '\n';
                line = 0;
                continue;
            }
            if (c >= 0x80 || c == '=') {
                piece = {'=', hex[c >> 4], hex[c & 15]};
            } else {
                piece = std::string(1, ch);
            }
            if (line + piece.size() > 75) {
                out += "=\n";
                line = 0;
            }
            out += piece;
            line += piece.size();
        }
        return out;
    }

    // Packs three bytes into 24 bits and writes them as four six-bit letters. Missing bytes at the
    // end count as zero and show as '=': the single byte 'M' (0x4D) gives 19, 16 and two pads,
    // "TQ==". Lines break after 76 characters, or 57 input bytes. Non-empty output ends with
    // exactly one line break, which message() relies on before a delimiter.
    static std::string base64(const std::string& bytes) {
        static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        std::size_t column = 0;
        for (std::size_t i = 0; i < bytes.size(); i += 3) {
            std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
            if (i + 1 < bytes.size()) {
                n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
            }
            if (i + 2 < bytes.size()) {
                n |= static_cast<unsigned char>(bytes[i + 2]);
            }
            out += alphabet[n >> 18 & 63];
            out += alphabet[n >> 12 & 63];
            out += i + 1 < bytes.size() ? alphabet[n >> 6 & 63] : '=';
            out += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
            column += 4;
            if (column >= 76) {
                out += '\n';
                column = 0;
            }
        }
        if (column > 0) {
            out += '\n';
        }
        return out;
    }

    std::string binary(std::size_t bytes) {
        // Only this marker resembles a PDF; the rest is the low eight bits of successive draws.
        std::string out = "%PDF-1.4\n";
        while (out.size() < bytes) {
            out += static_cast<char>(random_());
        }
        return out;
    }

    std::mt19937 random_;
};

// Writes messages until the file holds about `bytes`; returns the number of messages.
std::int64_t writeMailbox(const fs::path& path, std::size_t bytes, std::int64_t atLeast) {
    std::ofstream out(path, std::ios::binary);
    // The seed is fixed and the index starts at 0, so the large mailbox begins with the same
    // messages as the small one.
    Generator generator(42);
    std::string buffer;
    std::size_t written = 0;
    std::int64_t count = 0;
    // With `bytes` at 0 the count alone ends the loop, giving exactly `atLeast` messages. With a
    // size, only flushed blocks count as written, so the loop stops just after a flush and the
    // file runs over by less than one block of about 8 MB.
    while (written < bytes || count < atLeast) {
        buffer += generator.message(count++);
        if (buffer.size() > (8 << 20)) {
            out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            written += buffer.size();
            buffer.clear();
        }
        if (bytes == 0 && count >= atLeast) {
            break;
        }
    }
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // A stream stays in its failed state, so this one test also covers the block writes inside the
    // loop.
    if (!out) {
        throw std::runtime_error("could not write " + path.string());
    }
    return count;
}

// Returns the number after `field` in the process status, such as 5120 for "RssAnon: 5120 kB". The
// field must include its colon, since atol skips blanks but would stop at a colon and give 0. A
// missing file or field also gives 0.
long kilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::atol(line.c_str() + std::strlen(field));
        }
    }
    return 0;
}

// Result of one timed run. pythonRun() fills only the time and peakAnonKB, and there the latter
// holds the whole peak resident size, file pages included.
struct Run {
    double seconds = 0;
    std::size_t messages = 0;
    std::size_t items = 0;
    std::size_t textBytes = 0;
    long baseAnonKB = 0;
    long peakAnonKB = 0;
    long peakFileKB = 0;
};

Run orvantaRun(const fs::path& path) {
    Run run;
    run.baseAnonKB = kilobytes("RssAnon:");
    std::atomic<bool> done = false;
    // The sampler alone writes the two peaks, and they are read only after join(), so they need no
    // lock. A peak that falls between two samples 20 ms apart can be missed.
    std::thread sampler([&] {
        while (!done) {
            run.peakAnonKB = std::max(run.peakAnonKB, kilobytes("RssAnon:"));
            run.peakFileKB = std::max(run.peakFileKB, kilobytes("RssFile:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const auto start = Clock::now();
    {
        // The mapping is declared before the messages and so outlives them. The block ends before
        // the clock is read, so releasing both is part of the measured time.
        auto file = platform::MappedFile::open(path);
        if (!file) {
            throw std::runtime_error("cannot map " + path.string());
        }
        const std::vector<Importer::RawEmail> messages = Importer::emails(file->bytes());
        run.messages = messages.size();
        for (const Importer::RawEmail& message : messages) {
            // The item lives for one iteration only, so the memory peak does not include all
            // parsed items together.
            if (auto item = Importer::email(message, "fingerprint", message.position)) {
                ++run.items;
                run.textBytes += item->text.size() + item->heading.size();
            }
        }
    }
    // Taken before the sampler is stopped, so that waiting out its last sleep does not count.
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    done = true;
    sampler.join();
    return run;
}

// Prefers the plain body and falls back to HTML. It counts characters, while textBytes counts
// bytes, so the two totals differ for accented text.
constexpr const char* kPython = R"(
import email, email.policy, mailbox, sys
box = mailbox.mbox(sys.argv[1], create=False)
count = 0
chars = 0
for key in box.iterkeys():
    message = email.message_from_bytes(box.get_bytes(key), policy=email.policy.default)
    body = message.get_body(preferencelist=('plain', 'html'))
    text = body.get_content() if body is not None else ''
    count += 1
    chars += len(text)
print('python read', count, 'messages,', chars, 'characters of text')
)";

Run pythonRun(const fs::path& path) {
    Run run;
    // Otherwise lines still buffered here could appear after the child's own output when stdout is
    // a file or pipe.
    std::fflush(stdout);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execlp("python3", "python3", "-c", kPython, path.c_str(), static_cast<char*>(nullptr));
        // Reached only if python3 could not be started. _exit leaves the copied stdio buffers and
        // exit handlers of the parent alone, and 127 becomes the exception below.
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this one child, with the peak in kilobytes on Linux. The time
    // includes starting the interpreter and its imports.
    wait4(child, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakAnonKB = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("python3 failed");
    }
    return run;
}

} // namespace

int main(int argc, char** argv) {
    const fs::path work = argc > 1 ? argv[1] : "/tmp/email";
    // A size of 0 skips the large mailbox, and so does text that is not a number, for which atof
    // returns 0.
    const double largeGB = argc > 2 ? std::atof(argv[2]) : 4.0;
    fs::create_directories(work);
    const fs::path small = work / "bench.mbox";
    const fs::path large = work / "large.mbox";
    // Gathers the checks for the exit code: 0 when all hold, 1 when a count, speed or memory check
    // fails, 2 when an exception ends the run.
    bool ok = true;
    try {
        const std::int64_t count = writeMailbox(small, 0, 20000);
        std::printf("mailbox: %lld messages, %.1f MB\n", static_cast<long long>(count),
                    static_cast<double>(fs::file_size(small)) / 1e6);
        // Python takes minutes here: one run of it, the best of three of ours.
        double oursBest = 1e9;
        for (int round = 0; round < 3; ++round) {
            const Run ours = orvantaRun(small);
            std::printf("round %d: Orvanta %.3f s (%zu messages, %zu items, %.1f MB of text, peak %.1f MB "
                        "anonymous)\n",
                        round + 1, ours.seconds, ours.messages, ours.items, ours.textBytes / 1e6,
                        ours.peakAnonKB / 1024.0);
            oursBest = std::min(oursBest, ours.seconds);
            ok = ok && ours.items == static_cast<std::size_t>(count);
        }
        const Run peer = pythonRun(small);
        std::printf("python mailbox + email (default policy): %.2f s (peak RSS %.0f MB)\n", peer.seconds,
                    peer.peakAnonKB / 1024.0);
        std::printf("best: Orvanta %.3f s (%.0f MB/s), python %.2f s: %.1f times faster\n", oursBest,
                    static_cast<double>(fs::file_size(small)) / 1e6 / oursBest, peer.seconds,
                    peer.seconds / oursBest);
        // The speed check asks for a factor of five: with a best run of 1.2 s, Python must take at
        // least 6 s.
        ok = ok && peer.seconds >= 5 * oursBest;
        fs::remove(small);

        if (largeGB > 0) {
            const auto bytes = static_cast<std::size_t>(largeGB * 1e9);
            const auto writeStart = Clock::now();
            const std::int64_t largeCount = writeMailbox(large, bytes, 0);
            std::printf("large mailbox: %lld messages, %.2f GB (written in %.0f s)\n",
                        static_cast<long long>(largeCount), static_cast<double>(fs::file_size(large)) / 1e9,
                        std::chrono::duration<double>(Clock::now() - writeStart).count());
            const Run ours = orvantaRun(large);
            // Anonymous memory leaves out the mapped file pages, which the kernel counts
            // separately, so a mailbox of several GB can still meet the 200 MB limit on growth.
            const double growthMB = (ours.peakAnonKB - ours.baseAnonKB) / 1024.0;
            std::printf("large: Orvanta %.2f s (%.0f MB/s), %zu items; resident beyond the mapping: "
                        "peak %.1f MB anonymous (%.1f MB growth), mapped file pages peak %.0f MB\n",
                        ours.seconds, static_cast<double>(fs::file_size(large)) / 1e6 / ours.seconds,
                        ours.items, ours.peakAnonKB / 1024.0, growthMB, ours.peakFileKB / 1024.0);
            ok = ok && ours.items == static_cast<std::size_t>(largeCount) && growthMB < 200;
            fs::remove(large);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        // Removing a file that does not exist is no error, so both can be tried wherever the
        // exception came from.
        fs::remove(small);
        fs::remove(large);
        return 2;
    }
    return ok ? 0 : 1;
}
