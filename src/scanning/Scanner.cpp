#include "scanning/Scanner.h"

#include "model/Charsets.h"
#include "model/Importer.h"
#include "model/Text.h"
#include "platform/Jobs.h"
#include "platform/MappedFile.h"
#include "platform/PdfDocument.h"
#include "platform/Sha256.h"
#include "scanning/Attachments.h"
#include "scanning/ChatSource.h"
#include "scanning/EmailItems.h"
#include "scanning/FileCategory.h"
#include "scanning/FileTypes.h"
#include "scanning/ImageInfo.h"
#include "scanning/Listing.h"
#include "scanning/LooseFileDates.h"
#include "scanning/LooseFileGroups.h"
#include "scanning/MetaConversations.h"
#include "scanning/RecordStep.h"
#include "scanning/TelegramSources.h"
#include "scanning/VideoInfo.h"
#include "scanning/WhatsAppArchive.h"
#include "scanning/WhatsAppSource.h"

#include <unicode/timezone.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace orvanta::Scanner {

namespace fs = std::filesystem;

namespace {

// A messages.csv counts as this kind of export only when the verification.txt beside it starts
// with these words.
constexpr std::string_view kQuilleryReport = "Quillery verification report";

bool isImage(std::string_view extension) {
    return imageTypes().count(extension) > 0;
}
bool isVideo(std::string_view extension) {
    return videoTypes().count(extension) > 0;
}

// Text of UTF-16 bytes (byte-order mark first, else big-endian); none when they are not UTF-16.
std::optional<std::string> utf16Text(std::string_view bytes) {
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    const char* encoding = "UTF-16BE";
    if (bytes.starts_with("\xFF\xFE")) {
        encoding = "UTF-16LE";
        bytes.remove_prefix(2);
    } else if (bytes.starts_with("\xFE\xFF")) {
        bytes.remove_prefix(2);
    }
    const std::optional<Charset> charset = Charset::named(encoding);
    return charset ? charset->decode(bytes, true) : std::nullopt;
}

// Copies the text out, because the mapping ends with this function. An unreadable file and one
// that is not UTF-8 both give none.
std::optional<std::string> readUtf8File(const fs::path& file) {
    auto mapped = platform::MappedFile::open(file);
    if (!mapped || !isValidUtf8(mapped->bytes())) {
        return std::nullopt;
    }
    return std::string(mapped->bytes());
}

// What the scan reads of a PDF document.
struct DocumentInfo {
    int pageCount = 0;
    std::string firstPageText;
    std::optional<Date> creationDate; // an instant
};

std::optional<DocumentInfo> documentInfo(const fs::path& file) {
    auto pdf = platform::PdfDocument::open(file);
    if (!pdf) {
        return std::nullopt;
    }
    DocumentInfo info;
    info.pageCount = pdf->pageCount();
    if (info.pageCount > 0) {
        info.firstPageText = pdf->pageText(0);
    }
    if (auto created = pdf->creationDate()) {
        info.creationDate = dateFromUnix(*created);
    }
    return info;
}

// The zone of the identifier; one that names no zone is the system's current zone.
std::unique_ptr<icu::TimeZone> zoneNamed(const std::string& identifier) {
    // ICU answers an unknown identifier with a zone of its own instead of null, so the result is
    // compared with that zone.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toUnicode(identifier)));
    if (*zone == icu::TimeZone::getUnknown()) {
        zone.reset(icu::TimeZone::createDefault());
    }
    return zone;
}

std::string identifierOf(const icu::TimeZone& zone) {
    icu::UnicodeString id;
    zone.getID(id);
    return toUtf8(id);
}

// What reading a chat file or an e-mail file gives, before anything of the scan's state changes. Made on
// any thread; the scan then places it in order.
struct Reading {
    // Says which of the fields below hold the result. skip is the default, so a reader that stops
    // early yields a skipped file as long as it sets a reason.
    enum class Kind { skip, line, email, whatsapp, table, telegram, meta };
    Kind kind = Kind::skip;
    std::string reason; // skip
    std::string title;  // line
    std::vector<Evidence> items;
    std::vector<Importer::TelegramChat> chats;
    Importer::MetaFile meta;
    WhatsAppReading whatsapp;
};

Reading skipWith(std::string reason) {
    Reading reading;
    reading.reason = std::move(reason);
    return reading;
}

bool looksLikeLine(std::string_view head) {
    if (head.starts_with("[LINE]") || head.starts_with("\uFEFF[LINE]")) {
        return true;
    }
    bool dayHeader = false;
    int messages = 0;
    for (const std::string& line : splitLines(head)) {
        dayHeader = dayHeader || Importer::lineDay(line).has_value();
        if (Importer::lineMessage().contains(line)) {
            ++messages;
        }
    }
    return dayHeader && messages >= 2;
}

Reading readTextFile(std::string_view bytes, const std::string& fingerprint, DateOrder order,
                     const std::stop_token& stop) {
    std::string decoded;
    std::string_view text = bytes;
    if (!isValidUtf8(text)) {
        auto utf16 = utf16Text(text);
        if (!utf16) {
            return skipWith("Text file in an unknown encoding.");
        }
        decoded = std::move(*utf16);
        text = decoded;
    }
    Reading reading;
    if (looksLikeLine(graphemePrefix(text, 3000))) {
        try {
            Importer::LineChat chat = Importer::line(text, fingerprint);
            reading.kind = Reading::Kind::line;
            reading.title = std::move(chat.title);
            reading.items = std::move(chat.items);
        } catch (const std::exception& error) {
            reading.reason = std::string("Looks like a LINE chat, but: ") + error.what();
        }
        return reading;
    }
    if (Importer::looksLikeEmail(text)) {
        reading.kind = Reading::Kind::email;
        reading.items = emailItems(text, FileRecord{{}, fingerprint, 0}, stop);
        return reading;
    }
    if (!Importer::looksLikeWhatsApp(text)) {
        return skipWith("Text file that is not a chat export.");
    }
    reading.kind = Reading::Kind::whatsapp;
    reading.whatsapp = readWhatsApp(text, fingerprint, order);
    return reading;
}

Reading readChatTable(std::string_view text, const std::string& fingerprint, DateOrder order) {
    if (!isValidUtf8(text)) {
        return skipWith("Text file in an unknown encoding.");
    }
    const auto header = Importer::csvHeader(text);
    // Looks into header, so it must not be called before header is known to hold a value; the
    // condition below tests that first.
    auto has = [&](std::string_view column) {
        return std::find(header->begin(), header->end(), column) != header->end();
    };
    if (!header || !has("date") || !has("sender") || !has("text")) {
        return skipWith("Spreadsheet without date, sender and text columns.");
    }
    // Settled on the whole table before parsing, so all rows are read alike. When the table does
    // not tell, 03/04/2024 is 3 April.
    if (order == DateOrder::automatic) {
        order = Importer::detectOrder(text).value_or(DateOrder::dayFirst);
    }
    try {
        Reading reading;
        reading.kind = Reading::Kind::table;
        reading.items = Importer::csv(text, fingerprint, order).items;
        return reading;
    } catch (const std::exception& error) {
        return skipWith(error.what());
    }
}

// Tells the formats apart by content. The kind is set only after the parser has returned, so an
// exception leaves it at skip, with the parser's message in the reason.
Reading readDataFile(std::string_view bytes, const std::string& fingerprint, const icu::TimeZone& zone) {
    Reading reading;
    if (Importer::isTelegram(bytes)) {
        try {
            reading.chats = Importer::telegram(bytes, fingerprint);
            reading.kind = Reading::Kind::telegram;
        } catch (const std::exception& error) {
            reading.reason = std::string("Looks like a Telegram export, but: ") + error.what();
        }
        return reading;
    }
    if (Importer::isMeta(bytes)) {
        try {
            reading.meta = Importer::meta(bytes, fingerprint, zone);
            reading.kind = Reading::Kind::meta;
        } catch (const std::exception& error) {
            reading.reason = error.what();
        }
        return reading;
    }
    return skipWith("Data file that is not a Telegram, Messenger or Instagram export.");
}

// Invalid sequences of an e-mail file read as replacement characters, message by message.
Reading readEmailFile(std::string_view bytes, const std::string& fingerprint, const std::stop_token& stop) {
    Reading reading;
    reading.kind = Reading::Kind::email;
    reading.items = emailItems(bytes, FileRecord{{}, fingerprint, 0}, stop);
    return reading;
}

// What is read of a file ahead of the sequential pass, on another thread.
struct Prefetched {
    bool probed = false;
    std::optional<platform::FileDigest> digest;
    std::optional<ImageInfo> image;
    std::optional<VideoInfo> video;
    std::optional<Date> fallback;    // of a picture, video or document without a date of its own
    std::optional<Evidence> picture; // a picture's item, for the sequential pass to take
    bool pictureRead = false;        // image and picture were read (not for a picture a chat claimed)
    // A PDF's reading: queued for the document lane, taken by a thread, read by the library with its
    // dates still to find (by the job `dating`), or done (pdf, printedDate and category hold what it
    // gave). Guarded by the lane's lock.
    enum class DocumentStep : unsigned char { none, queued, taken, read, done };
    DocumentStep documentStep = DocumentStep::none;
    platform::Jobs* dating = nullptr;
    std::optional<platform::FileStamp> documentStamp; // of the file that pdf was read from
    std::optional<DocumentInfo> pdf;
    std::optional<Date> printedDate; // of a PDF's first page
    std::string category;            // of a PDF
    std::optional<Reading> reading;  // of a chat file or an e-mail file
};

class Scan {
public:
    Scan(fs::path folder, DateOrder order, std::string zoneID, bool recognizeText, std::stop_token stop)
        : folder_(std::move(folder)), order_(order), zone_(zoneNamed(zoneID)), recognizeText_(recognizeText),
          stop_(std::move(stop)), recorder_(folder_) {}
    ~Scan() {
        // The jobs read this scan's state: none begins or runs any longer.
        for (AheadGroup& group : ahead_) {
            group.jobs.reset();
        }
        // Then no more documents are queued, and none is dated.
        lane_.jobs.clear();
        lane_.dating.clear();
    }
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;

    ScanResult run() {
        ScanResult result;
        result.folder = folder_;
        // Fingerprints and probes are read ahead on all cores from the moment a file is listed, while
        // the chats are then read here in order; every result is that of the sequential order, only
        // computed earlier. A loose file that a chat later claims is read for nothing, never wrongly.
        // A chat's pictures are neither items nor skipped files: their read-ahead, when it has not
        // begun, takes only the fingerprint.
        recorder_.setPreparation([this](const fs::path& file) {
            const std::string key = standardKey(file);
            claim(key);
            waitFor(key);
        });
        recorder_.setFingerprintLookup([this](const fs::path& file) -> std::optional<platform::FileDigest> {
            waitFor(file);
            const Prefetched* ahead = prefetchedFor(file);
            if (ahead == nullptr || !ahead->digest) {
                return std::nullopt;
            }
            return ahead->digest;
        });
        const std::vector<fs::path> listing = listFiles(folder_, [this](const fs::path& file) {
            const std::string extension = extensionOf(file);
            if (!isVideo(extension)) {
                addAhead(file, extension,
                         chatTypes().count(extension) > 0 || isLargeMailbox(file, extension));
            }
        });
        startAhead();
        if (listing.size() >= kFileLimit) {
            recorder_.skip("…", "Only the first 20000 files were read.");
        }
        quilleryPass(listing);

        // What the sequential pass needs of each file's path, made on all workers.
        std::vector<Listed> listed(listing.size());
        constexpr std::size_t kStretch = 256;
        platform::parallelFor((listing.size() + kStretch - 1) / kStretch, [&](std::size_t k) {
            for (std::size_t i = k * kStretch; i < std::min(listing.size(), (k + 1) * kStretch); ++i) {
                listed[i] = {standardKey(listing[i]), extensionOf(listing[i]),
                             recorder_.relative(listing[i])};
            }
        });
        std::vector<std::size_t> chats;
        std::vector<std::size_t> others;
        std::vector<std::size_t> videos;
        for (std::size_t i = 0; i < listing.size(); ++i) {
            (chatTypes().count(listed[i].extension) ? chats : others).push_back(i);
            if (isVideo(listed[i].extension)) {
                videos.push_back(i);
            }
        }
        for (const std::size_t i : chats) {
            stopIfRequested(stop_);
            process(listing[i], listed[i]);
        }
        // Videos write preview frames: only those that no chat claimed are read.
        for (const std::size_t i : videos) {
            if (!isConsumed(listed[i].key)) {
                addAhead(listing[i], listed[i].extension, false);
            }
        }
        startAhead();
        for (const std::size_t i : others) {
            stopIfRequested(stop_);
            process(listing[i], listed[i]);
        }

        result.sources = std::move(sources_);
        appendGroups(std::move(loose_), result.sources);
        for (Source& source : std::move(conversations_).sources(identifierOf(*zone_))) {
            result.sources.push_back(std::move(source));
        }
        sortSources(result.sources);
        result.skipped = std::move(recorder_.skipped());
        sortSkipped(result.skipped);
        return result;
    }

private:
    bool isConsumed(const fs::path& file) const { return isConsumed(standardKey(file)); }
    bool isConsumed(const std::string& key) const { return consumed_.count(key) > 0; }
    void consume(const fs::path& file) { consumed_.insert(standardKey(file)); }

    std::optional<RecordedFile> record(const fs::path& file) { return recorder_.record(file); }

    void skip(const std::string& path, std::string reason) { recorder_.skip(path, std::move(reason)); }

    // The extensions that process() takes to the record step. html is absent, as a web page is
    // neither fingerprinted nor parsed.
    static bool isRecorded(std::string_view extension) {
        return extension == "zip" || extension == "txt" || extension == "csv" || extension == "json" ||
               extension == "eml" || extension == "mbox" || isImage(extension) || extension == "pdf" ||
               isVideo(extension);
    }

    // Files read ahead by one group of jobs, started in this order.
    struct AheadGroup {
        std::vector<std::pair<fs::path, std::string>> files;
        std::vector<Prefetched> results;
        std::unique_ptr<std::atomic<bool>[]> claimed; // pictures a chat claims
        std::unique_ptr<platform::Jobs> jobs;
    };

    // Text files of this size or more are read while another worker takes their fingerprint.
    static constexpr std::int64_t kLargeText = std::int64_t{64} << 20;

    // A large mailbox is the longest reading of a scan: queued behind the files made ahead of need, its
    // fingerprint was the last thing the scan waited for.
    static bool isLargeMailbox(const fs::path& file, std::string_view extension) {
        if (extension != "mbox") {
            return false;
        }
        const auto stamp = platform::stampOf(file);
        return stamp && stamp->size >= kLargeText;
    }

    // Files join the newest group; a chat file or a large mailbox (a long reading) or a full group
    // starts it at once.
    void addAhead(const fs::path& file, const std::string& extension, bool now) {
        if (!isRecorded(extension)) {
            return;
        }
        // A chat file is read in a group of its own, before the files made ahead of need: the
        // sequential pass takes the chats first.
        if (now) {
            startAhead();
        }
        if (ahead_.empty() || ahead_.back().jobs) {
            ahead_.emplace_back();
        }
        AheadGroup& group = ahead_.back();
        aheadIndex_.emplace(standardKey(file), std::pair{&group, group.files.size()});
        group.files.emplace_back(file, extension);
        if (now) {
            startAhead(platform::Jobs::Order::awaited);
        } else if (group.files.size() >= 32) {
            startAhead();
        }
    }

    void startAhead(platform::Jobs::Order order = platform::Jobs::Order::ahead) {
        if (ahead_.empty() || ahead_.back().jobs) {
            return;
        }
        AheadGroup& group = ahead_.back();
        group.results.resize(group.files.size());
        group.claimed = std::make_unique<std::atomic<bool>[]>(group.files.size());
        // Documents go to their lane as they are listed: the library's lock makes them the longest
        // chain of the scan.
        for (std::size_t i = 0; i < group.files.size(); ++i) {
            if (group.files[i].second == "pdf") {
                queueDocument(group.files[i].first, group.results[i]);
            }
        }
        group.jobs = std::make_unique<platform::Jobs>(
            group.files.size(), [this, &group](std::size_t i) { readAheadJob(group, i); }, order);
    }

    void readAheadJob(AheadGroup& group, std::size_t i) {
        if (stop_.stop_requested()) {
            return;
        }
        const auto& [file, extension] = group.files[i];
        Prefetched& out = group.results[i];
        try {
            if (readWhileHashing(file, extension, out)) {
                return;
            }
            if (isImage(extension) || isText(extension)) {
                readOnce(file, extension, out, group.claimed[i].load(std::memory_order_relaxed));
                return;
            }
            out.digest = platform::sha256File(file);
            if (out.digest && isVideo(extension)) {
                out.video = videoInfo(file, out.digest->sha256);
                if (out.video && !out.video->date) {
                    out.fallback = fallbackDate(file, out.digest->stamp.modified);
                }
            }
            // A document is read in the document lane, an archive in the sequential pass.
            // What was read must be of the state that was fingerprinted.
            out.probed = out.digest && platform::stampOf(file) == out.digest->stamp;
        } catch (const std::exception&) {
            // The sequential pass reads the file itself.
        }
    }

    static bool isText(std::string_view extension) {
        return extension == "txt" || extension == "csv" || extension == "json" || extension == "eml" ||
               extension == "mbox";
    }

    // A picture or a text file is opened once for its fingerprint and what is read of it (of a picture
    // that a chat claimed, only the fingerprint).
    void readOnce(const fs::path& file, const std::string& extension, Prefetched& out, bool claimed) const {
        const auto bytes = platform::MappedFile::open(file);
        if (!bytes) {
            return;
        }
        out.digest = platform::sha256Of(*bytes);
        if (!out.digest) {
            return;
        }
        if (isImage(extension) && !claimed) {
            out.pictureRead = true;
            out.image = imageInfo(file, bytes->bytes());
            if (out.image) {
                const Date date =
                    out.image->date ? *out.image->date : fallbackDate(file, out.digest->stamp.modified);
                out.picture = pictureItem(file, out.digest->sha256, *out.image, date);
            }
        } else if (!isImage(extension)) {
            out.reading = read(extension, bytes->bytes(), out.digest->sha256);
        }
        if (bytes->changed()) {
            out.digest.reset();
            out.image.reset();
            out.picture.reset();
            out.reading.reset();
            return;
        }
        out.probed = platform::stampOf(file) == out.digest->stamp;
    }

    // A large text file is read while another worker takes its fingerprint, which the items get once
    // both are done. False for other files.
    bool readWhileHashing(const fs::path& file, const std::string& extension, Prefetched& out) {
        if (extension != "txt" && extension != "mbox" && extension != "eml") {
            return false;
        }
        if (const auto stamp = platform::stampOf(file); !stamp || stamp->size < kLargeText) {
            return false;
        }
        std::optional<platform::FileDigest> digest;
        platform::Jobs hashing(
            1, [&](std::size_t) { digest = platform::sha256File(file); }, platform::Jobs::Order::awaited);
        // Stands in for the fingerprint until it is known; no fingerprint looks like it.
        const std::string standIn(64, '?');
        std::optional<Reading> reading;
        std::optional<platform::FileStamp> readStamp;
        if (auto mapped = platform::MappedFile::open(file)) {
            reading = read(extension, mapped->bytes(), standIn);
            readStamp = mapped->stamp();
            if (mapped->changed()) {
                reading.reset();
            }
        }
        hashing.finish(0);
        out.digest = std::move(digest);
        if (reading && out.digest && out.digest->stamp == readStamp) {
            withFileID(*reading, out.digest->sha256);
            out.reading = std::move(reading);
        }
        out.probed = out.digest && platform::stampOf(file) == out.digest->stamp;
        return true;
    }

    // Every item of a text file's reading gets the file's fingerprint.
    static void withFileID(Reading& reading, const std::string& fingerprint) {
        std::vector<Evidence>* lists[] = {&reading.items,
                                          reading.whatsapp.result ? &reading.whatsapp.result->items : nullptr};
        for (std::vector<Evidence>* items : lists) {
            if (items == nullptr) {
                continue;
            }
            // In pieces with a copy of the text each, so that the workers share no counter.
            constexpr std::size_t kPiece = std::size_t{1} << 20;
            platform::parallelFor((items->size() + kPiece - 1) / kPiece, [&](std::size_t piece) {
                const SharedText fileID(fingerprint);
                const std::size_t end = std::min(items->size(), (piece + 1) * kPiece);
                for (std::size_t i = piece * kPiece; i < end; ++i) {
                    (*items)[i].fileID = fileID;
                }
            });
        }
    }

    static void readDocument(const fs::path& file, Prefetched& out) {
        openDocument(file, out);
        dateDocument(file, out);
    }

    // What the PDF library gives of a document.
    static void openDocument(const fs::path& file, Prefetched& out) {
        // Of use only when read from the state of the file that is fingerprinted.
        out.documentStamp = platform::stampOf(file);
        out.pdf = documentInfo(file);
        if (platform::stampOf(file) != out.documentStamp) {
            out.documentStamp.reset();
        }
    }

    // What is found in the text of its first page.
    static void dateDocument(const fs::path& file, Prefetched& out) {
        if (out.pdf) {
            out.printedDate = firstDate(out.pdf->firstPageText);
            out.category = category(out.pdf->firstPageText, file.filename().string());
            if (!out.printedDate && !out.pdf->creationDate && out.documentStamp) {
                out.fallback = fallbackDate(file, out.documentStamp->modified);
            }
        }
    }

    // The PDF library takes one lock for every call, so documents are read by two workers at the most,
    // and the dates in a document's text are looked for in a job of its own on any worker. Documents
    // are queued as they are listed; readers take the queue in jobs of their own (a thread waiting for
    // a file's read-ahead never waits for the documents of others), so that no worker waits for the
    // lock while there are files to fingerprint.
    void queueDocument(const fs::path& file, Prefetched& out) {
        constexpr int kReaders = 2;
        const std::lock_guard lock(lane_.lock);
        out.documentStep = Prefetched::DocumentStep::queued;
        lane_.queue.emplace_back(file, &out);
        if (lane_.readers < kReaders) {
            ++lane_.readers;
            lane_.jobs.push_back(std::make_unique<platform::Jobs>(
                1, [this](std::size_t) { readDocuments(); }, platform::Jobs::Order::awaited));
        }
    }

    void readDocuments() {
        std::unique_lock lock(lane_.lock);
        while (!lane_.queue.empty() && !stop_.stop_requested()) {
            auto [next, ahead] = std::move(lane_.queue.front());
            lane_.queue.pop_front();
            if (ahead->documentStep != Prefetched::DocumentStep::queued) {
                continue; // taken by the sequential pass
            }
            ahead->documentStep = Prefetched::DocumentStep::taken;
            lock.unlock();
            try {
                openDocument(next, *ahead);
            } catch (const std::exception&) {
                ahead->pdf.reset();
            }
            lock.lock();
            ahead->documentStep = Prefetched::DocumentStep::read;
            lane_.dating.push_back(std::make_unique<platform::Jobs>(
                1,
                [this, file = next, out = ahead](std::size_t) {
                    try {
                        dateDocument(file, *out);
                    } catch (const std::exception&) {
                        out->pdf.reset();
                    }
                    const std::lock_guard done(lane_.lock);
                    out->documentStep = Prefetched::DocumentStep::done;
                    lane_.done.notify_all();
                },
                platform::Jobs::Order::awaited));
            ahead->dating = lane_.dating.back().get();
            lane_.done.notify_all();
        }
        --lane_.readers;
    }

    // The document's reading from the lane: taken here when it is still queued, waited for when a worker
    // reads it.
    void documentOf(const fs::path& file, Prefetched& ahead) {
        std::unique_lock lock(lane_.lock);
        if (ahead.documentStep == Prefetched::DocumentStep::queued) {
            ahead.documentStep = Prefetched::DocumentStep::taken;
            lock.unlock();
            readDocument(file, ahead);
            lock.lock();
            ahead.documentStep = Prefetched::DocumentStep::done;
            return;
        }
        lane_.done.wait(lock, [&] { return ahead.documentStep != Prefetched::DocumentStep::taken; });
        if (ahead.documentStep == Prefetched::DocumentStep::read) {
            platform::Jobs* dating = ahead.dating;
            lock.unlock();
            dating->finish(0);
        }
    }

    // Marks a picture as claimed by a chat, for its read-ahead if it has not begun. Any thread.
    void claim(const std::string& key) {
        if (auto found = aheadIndex_.find(key); found != aheadIndex_.end()) {
            const auto& [group, index] = found->second;
            if (group->claimed) {
                group->claimed[index].store(true, std::memory_order_relaxed);
            }
        }
    }

    // Returns once the file's read-ahead, if it has one, is complete; it runs here when no worker has
    // begun it.
    void waitFor(const fs::path& file) { waitFor(standardKey(file)); }
    void waitFor(const std::string& key) {
        if (auto found = aheadIndex_.find(key); found != aheadIndex_.end()) {
            const auto& [group, index] = found->second;
            if (group->jobs) {
                group->jobs->finish(index);
            }
        }
    }

    // The read-ahead of a file, once it is complete and of the state that the record step took in;
    // none otherwise.
    Prefetched* prefetchedFor(const fs::path& file, const RecordedFile& recorded) {
        return ofState(prefetchedFor(file), recorded);
    }
    static Prefetched* ofState(Prefetched* ahead, const RecordedFile& recorded) {
        return ahead && ahead->digest && ahead->digest->stamp == recorded.stamp ? ahead : nullptr;
    }

    // A file that changed after the record step took it in "Could not be read.": what was read of it
    // may be of another state than its fingerprint. (What the read-ahead read needs no look: the record
    // step found the file in the state it was read in.)
    bool changedSince(const fs::path& file, const RecordedFile& recorded) {
        if (!(recorded.file && recorded.file->changed()) && platform::stampOf(file) == recorded.stamp) {
            return false;
        }
        skip(recorded.record.path, "Could not be read.");
        return true;
    }

    // The read-ahead of a file, once it is complete; none otherwise.
    Prefetched* prefetchedFor(const fs::path& file) { return prefetchedFor(standardKey(file)); }
    Prefetched* prefetchedFor(const std::string& key) {
        auto found = aheadIndex_.find(key);
        if (found == aheadIndex_.end()) {
            return nullptr;
        }
        const auto& [group, index] = found->second;
        if (!group->jobs || !group->jobs->done(index)) {
            return nullptr;
        }
        Prefetched& ahead = group->results[index];
        return ahead.probed ? &ahead : nullptr;
    }

    void quilleryPass(const std::vector<fs::path>& listing) {
        for (const fs::path& file : listing) {
            stopIfRequested(stop_);
            // The listing's names are whole paths: no need to take them apart.
            if (!file.native().ends_with("/messages.csv")) {
                continue;
            }
            const fs::path exportFolder = file.parent_path();
            const auto report = readUtf8File(exportFolder / "verification.txt");
            if (!report || !report->starts_with(kQuilleryReport)) {
                continue;
            }
            auto table = record(file);
            if (!table) {
                consume(file);
                continue;
            }
            if (!isValidUtf8(table->bytes())) {
                continue;
            }
            const fs::path standardFolder = standardized(exportFolder);
            const std::string attachmentsPrefix = (standardFolder / "attachments").string() + "/";
            for (const fs::path& other : listing) {
                const fs::path standard = standardized(other);
                if (standard.parent_path() == standardFolder ||
                    standard.string().starts_with(attachmentsPrefix)) {
                    consumed_.insert(standard.string());
                }
            }
            std::vector<Evidence> items;
            try {
                items = Importer::csv(table->bytes(), table->record.sha256, DateOrder::automatic).items;
            } catch (const std::exception& error) {
                skip(table->record.path, error.what());
                continue;
            }
            std::vector<FileRecord> media;
            for (Evidence& item : items) {
                if (!item.attachmentName) {
                    continue;
                }
                // The attachments folder is no link either.
                const auto candidate = below(exportFolder, "attachments")
                                           ? below(exportFolder / "attachments", *item.attachmentName)
                                           : std::nullopt;
                std::error_code error;
                if (!candidate || !fs::exists(fs::symlink_status(*candidate, error))) {
                    continue;
                }
                consume(*candidate);
                if (!isImage(extensionOf(*candidate))) {
                    continue;
                }
                if (auto picture = record(*candidate)) {
                    media.push_back(picture->record);
                    item.imageURL = *candidate;
                    item.attachmentID = picture->record.sha256;
                }
            }
            sources_.push_back(chatSource(SourceKind::quillery, table->record, std::move(media),
                                          std::move(items), textOf(exportFolder.filename()), {}));
        }
    }

    // A listed file's standard path (its key), extension and display path.
    struct Listed {
        std::string key;
        std::string extension;
        std::string display;
    };

    void process(const fs::path& file, const Listed& listed) {
        const std::string& key = listed.key;
        if (isConsumed(key)) {
            return;
        }
        waitFor(key);
        const std::string& extension = listed.extension;
        if (extension == "html") {
            webPage(file);
            return;
        }
        const bool known = extension == "zip" || extension == "txt" || extension == "csv" ||
                           extension == "json" || extension == "eml" || extension == "mbox" ||
                           isImage(extension) || extension == "pdf" || isVideo(extension);
        if (!known) {
            skip(listed.display, "Not a file type Orvanta reads.");
            return;
        }
        // An archive is unpacked from the bytes that were fingerprinted.
        const bool readHere = extension == "zip" || extension == "txt" || extension == "csv" ||
                              extension == "json" || extension == "eml" || extension == "mbox";
        Prefetched* const ahead = prefetchedFor(key);
        auto recorded = recorder_.record(file, listed.display, readHere && !(ahead && ahead->reading));
        if (!recorded) {
            return;
        }
        if (extension == "zip") {
            archive(file, *recorded);
        } else if (extension == "txt" || extension == "csv" || extension == "json" || extension == "eml" ||
                   extension == "mbox") {
            Reading reading = readingOf(file, *recorded);
            if (!changedSince(file, *recorded)) {
                place(file, *recorded, std::move(reading));
            }
        } else if (isImage(extension)) {
            image(file, *recorded, ofState(ahead, *recorded));
        } else if (extension == "pdf") {
            document(file, *recorded);
        } else {
            video(file, *recorded);
        }
    }

    void addChat(std::variant<Source, SkippedFile> made) {
        if (auto* source = std::get_if<Source>(&made)) {
            sources_.push_back(std::move(*source));
        } else {
            auto& skipped = std::get<SkippedFile>(made);
            skip(skipped.path, std::move(skipped.reason));
        }
    }

    void archive(const fs::path& file, const RecordedFile& recorded) {
        const auto chat = extractWhatsAppZip(recorded.file, recorded.record.sha256, stop_);
        if (changedSince(file, recorded)) {
            return;
        }
        if (!chat) {
            skip(recorded.record.path, "ZIP without a chat export inside. Unzip it into the folder if it "
                                       "holds photos or documents.");
            return;
        }
        const auto text = readUtf8File(*chat);
        if (!text) {
            skip(recorded.record.path, "Chat inside the ZIP is not UTF-8 text.");
            return;
        }
        addChat(whatsappSource(*text, recorded.record, textOf(chat->stem()), order_, chat->parent_path(),
                               consumed_,
                               archiveMemberRecord(recorder_.recordFunction(), recorded.record.path)));
    }

    // The reading of a chat or e-mail file: read ahead, or read now.
    Reading readingOf(const fs::path& file, const RecordedFile& recorded) {
        if (Prefetched* ahead = prefetchedFor(file, recorded); ahead && ahead->reading) {
            return std::move(*ahead->reading);
        }
        return read(extensionOf(file), recorded.bytes(), recorded.record.sha256);
    }

    Reading read(const std::string& extension, std::string_view bytes, const std::string& fingerprint) const {
        if (extension == "txt") {
            return readTextFile(bytes, fingerprint, order_, stop_);
        }
        if (extension == "csv") {
            return readChatTable(bytes, fingerprint, order_);
        }
        if (extension == "json") {
            return readDataFile(bytes, fingerprint, *zone_);
        }
        return readEmailFile(bytes, fingerprint, stop_);
    }

    // A chat or e-mail file's reading joins the result.
    void place(const fs::path& file, const RecordedFile& recorded, Reading reading) {
        const FileRecord& record = recorded.record;
        switch (reading.kind) {
        case Reading::Kind::skip:
            skip(record.path, std::move(reading.reason));
            return;
        case Reading::Kind::line: {
            std::string name = std::move(reading.title);
            if (name.empty()) {
                name = replaceAll(textOf(file.stem()), "[LINE] Chat with ", "");
            }
            sources_.push_back(
                chatSource(SourceKind::line, record, {}, std::move(reading.items), std::move(name), {}));
            return;
        }
        case Reading::Kind::email:
            if (reading.items.empty()) {
                skip(record.path, "No dated email found.");
                return;
            }
            if (loose_.emails.items.empty()) {
                loose_.emails.items = std::move(reading.items);
            } else {
                loose_.emails.items.insert(loose_.emails.items.end(),
                                           std::make_move_iterator(reading.items.begin()),
                                           std::make_move_iterator(reading.items.end()));
            }
            loose_.emails.files.push_back(record);
            return;
        case Reading::Kind::whatsapp: {
            const std::string name =
                textOf(file.filename() == "_chat.txt" ? file.parent_path().filename() : file.stem());
            addChat(whatsappSource(std::move(reading.whatsapp), record, name, file.parent_path(), consumed_,
                                   recorder_.recordFunction()));
            return;
        }
        case Reading::Kind::table:
            sources_.push_back(chatSource(SourceKind::chatCSV, record, {}, std::move(reading.items),
                                          textOf(file.stem()), {}));
            return;
        case Reading::Kind::telegram:
            for (Source& source : telegramSources(std::move(reading.chats), record, file, consumed_,
                                                  recorder_.recordFunction())) {
                sources_.push_back(std::move(source));
            }
            return;
        case Reading::Kind::meta:
            conversations_.add(file, record, std::move(reading.meta), folder_, consumed_,
                               recorder_.recordFunction());
            return;
        }
    }

    void webPage(const fs::path& file) {
        std::string head;
        if (auto mapped = platform::MappedFile::open(file); mapped && isValidUtf8(mapped->bytes())) {
            head = graphemePrefix(mapped->bytes(), 4000);
        }
        const std::string path = recorder_.relative(file);
        if (head.find("Telegram") != std::string::npos) {
            skip(path, "Telegram HTML export. Export the chat again and choose “Machine-readable JSON”.");
        } else if (file.filename().string().starts_with("message_")) {
            skip(path, "Messenger/Instagram HTML download. Request it again and choose the JSON format.");
        } else {
            skip(path, "Web page; Orvanta does not read HTML.");
        }
    }

    static Date fallbackOf(const fs::path& file, const Prefetched* ahead) {
        return ahead && ahead->fallback ? *ahead->fallback : fallbackDate(file);
    }

    static Evidence looseItem(ItemKind kind, const fs::path& file, const std::string& fingerprint) {
        Evidence item;
        item.kind = kind;
        item.text = textOf(file.stem());
        item.fileID = fingerprint;
        item.position = 1;
        return item;
    }

    // `date`: the picture's own, else its fallback date.
    static Evidence pictureItem(const fs::path& file, const std::string& fingerprint, const ImageInfo& info,
                                Date date) {
        Evidence item =
            looseItem(info.isScreenshot ? ItemKind::screenshot : ItemKind::photo, file, fingerprint);
        item.date = date;
        item.dateIsEstimated = !info.date;
        item.imageURL = file;
        return item;
    }

    // `ahead`: the file's read-ahead, of the state that the record step took in, if there is one.
    void image(const fs::path& file, const RecordedFile& recorded, Prefetched* ahead) {
        if (ahead && !ahead->pictureRead) {
            ahead = nullptr; // its read-ahead took only the fingerprint: read it here
        }
        const std::optional<ImageInfo> info = ahead ? ahead->image : imageInfo(file);
        if (!ahead && changedSince(file, recorded)) {
            return;
        }
        if (!info) {
            skip(recorded.record.path, "Image could not be opened.");
            return;
        }
        Evidence item = ahead && ahead->picture ? std::move(*ahead->picture)
                                                : pictureItem(file, recorded.record.sha256, *info,
                                                              info->date ? *info->date : fallbackDate(file));
        if (!info->isScreenshot) {
            if (!info->date) {
                ++loose_.photosWithoutCameraDate;
            }
            loose_.photos.items.push_back(std::move(item));
            loose_.photos.files.push_back(recorded.record);
            return;
        }
        if (recognizeText_) {
            applyTextBoxes(item, recognizeText(file, recorded.record.sha256));
        }
        loose_.screenshots.items.push_back(std::move(item));
        loose_.screenshots.files.push_back(recorded.record);
    }

    void document(const fs::path& file, const RecordedFile& recorded) {
        Prefetched* found = prefetchedFor(file, recorded);
        if (found) {
            documentOf(file, *found);
        }
        const Prefetched* ahead = found && found->documentStep == Prefetched::DocumentStep::done &&
                                          found->documentStamp == recorded.stamp
                                      ? found
                                      : nullptr;
        const std::optional<DocumentInfo> pdf = ahead ? ahead->pdf : documentInfo(file);
        if (!ahead && changedSince(file, recorded)) {
            return;
        }
        if (!pdf || pdf->pageCount <= 0) {
            skip(recorded.record.path, "PDF could not be opened (it may be password protected).");
            return;
        }
        Evidence item = looseItem(ItemKind::document, file, recorded.record.sha256);
        const std::optional<Date> printedDate = ahead ? ahead->printedDate : firstDate(pdf->firstPageText);
        if (auto printed = printedDate) {
            item.date = *printed;
        } else if (pdf->creationDate) {
            item.date = inCurrentZone(*pdf->creationDate);
        } else {
            item.date = fallbackOf(file, ahead);
        }
        item.dateIsEstimated = true;
        item.sender = ahead ? ahead->category : category(pdf->firstPageText, file.filename().string());
        item.imageURL = file;
        loose_.documents.items.push_back(std::move(item));
        loose_.documents.files.push_back(recorded.record);
    }

    void video(const fs::path& file, const RecordedFile& recorded) {
        const Prefetched* ahead = prefetchedFor(file, recorded);
        const std::optional<VideoInfo> info = ahead ? ahead->video : videoInfo(file, recorded.record.sha256);
        if (!ahead && changedSince(file, recorded)) {
            return;
        }
        if (!info) {
            skip(recorded.record.path, "Video could not be opened.");
            return;
        }
        Evidence item = looseItem(ItemKind::video, file, recorded.record.sha256);
        item.date = info->date ? *info->date : fallbackOf(file, ahead);
        item.dateIsEstimated = !info->date;
        item.duration = info->duration;
        item.imageURL = info->frame;
        loose_.videos.items.push_back(std::move(item));
        loose_.videos.files.push_back(recorded.record);
    }

    fs::path folder_;
    DateOrder order_;
    std::unique_ptr<icu::TimeZone> zone_;
    bool recognizeText_;
    std::stop_token stop_;
    Recorder recorder_;
    ConsumedSet consumed_;
    std::vector<Source> sources_;
    LooseFiles loose_;
    ConversationGroups conversations_;
    // The read-ahead: every file but videos as it is listed, the videos once the chats are placed; each
    // file's group and place in it.
    std::deque<AheadGroup> ahead_;
    std::unordered_map<std::string, std::pair<AheadGroup*, std::size_t>> aheadIndex_;
    struct DocumentLane {
        std::mutex lock;
        std::condition_variable done;
        std::deque<std::pair<fs::path, Prefetched*>> queue;
        int readers = 0;
        std::vector<std::unique_ptr<platform::Jobs>> jobs;
        std::vector<std::unique_ptr<platform::Jobs>> dating; // one per document read by a worker
    } lane_;
};

} // namespace

ScanResult scan(const fs::path& folder, DateOrder order, const std::string& timeZoneID, bool recognizeText,
                std::stop_token stop) {
    try {
        return Scan(folder, order, timeZoneID, recognizeText, std::move(stop)).run();
    } catch (const Stopped&) {
        throw;
    } catch (const std::exception&) {
        // Readers turn their own failures into skipped files; this only guards the promise never to throw.
        ScanResult result;
        result.folder = folder;
        return result;
    }
}

} // namespace orvanta::Scanner
