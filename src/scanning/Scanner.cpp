#include "scanning/Scanner.h"

#include "model/Importer.h"
#include "model/Text.h"
#include "platform/MappedFile.h"
#include "platform/PdfDocument.h"
#include "platform/Sha256.h"
#include "scanning/LooseFileGroups.h"
#include "scanning/RecordStep.h"

#include <tbb/parallel_for_each.h>
#include <unicode/timezone.h>
#include <unicode/ucnv.h>

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace orvanta::Scanner {

namespace fs = std::filesystem;

namespace {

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
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        encoding = "UTF-16LE";
        bytes.remove_prefix(2);
    } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
               static_cast<unsigned char>(bytes[1]) == 0xFF) {
        bytes.remove_prefix(2);
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(encoding, &status), ucnv_close);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    icu::UnicodeString text(bytes.data(), static_cast<std::int32_t>(bytes.size()), converter.get(), status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // Lone surrogates are no text.
    for (std::int32_t i = 0; i < text.length(); ++i) {
        const char16_t unit = text.charAt(i);
        if (U16_IS_LEAD(unit) && i + 1 < text.length() && U16_IS_TRAIL(text.charAt(i + 1))) {
            ++i;
        } else if (U16_IS_SURROGATE(unit)) {
            return std::nullopt;
        }
    }
    return toUtf8(text);
}

std::optional<std::string> readUtf8File(const fs::path& file) {
    auto mapped = platform::MappedFile::open(file);
    if (!mapped || !isValidUtf8(mapped->bytes())) {
        return std::nullopt;
    }
    return std::string(mapped->bytes());
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The file name of a path inside a folder, when the name does not lead out of it.
std::optional<fs::path> inside(const fs::path& folder, const std::string& name) {
    const fs::path relative = fs::path(name).lexically_normal();
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") {
        return std::nullopt;
    }
    return folder / relative;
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

// What is read of loose files ahead of the sequential pass, in parallel.
struct Prefetched {
    std::optional<platform::FileDigest> digest;
    std::optional<ImageInfo> image;
    std::optional<VideoInfo> video;
    std::optional<DocumentInfo> pdf;
};

// The zone of the identifier; one that names no zone is the system's current zone.
std::unique_ptr<icu::TimeZone> zoneNamed(const std::string& identifier) {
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

class Scan {
public:
    Scan(fs::path folder, DateOrder order, std::string zoneID, bool recognizeText)
        : folder_(std::move(folder)), order_(order), zone_(zoneNamed(zoneID)), recognizeText_(recognizeText),
          recorder_(folder_) {}

    ScanResult run() {
        ScanResult result;
        result.folder = folder_;
        const std::vector<fs::path> listing = listFiles(folder_);
        if (listing.size() >= kFileLimit) {
            recorder_.skip("…", "Only the first 20000 files were read.");
        }
        quilleryPass(listing);

        std::vector<fs::path> chats;
        std::vector<fs::path> others;
        for (const fs::path& file : listing) {
            (chatTypes().count(extensionOf(file)) ? chats : others).push_back(file);
        }
        prefetch(chats, /*probe=*/false);
        for (const fs::path& file : chats) {
            process(file);
        }
        // Every chat has claimed its attachments by now: what is left is read ahead in parallel.
        prefetch(others, /*probe=*/true);
        for (const fs::path& file : others) {
            process(file);
        }

        result.sources = std::move(sources_);
        appendGroups(std::move(loose_), result.sources);
        for (Source& source : conversations_.sources(identifierOf(*zone_))) {
            result.sources.push_back(std::move(source));
        }
        sortSources(result.sources);
        result.skipped = std::move(recorder_.skipped());
        sortSkipped(result.skipped);
        return result;
    }

private:
    bool isConsumed(const fs::path& file) const { return consumed_.count(standardized(file).string()) > 0; }
    void consume(const fs::path& file) { consumed_.insert(standardized(file).string()); }

    std::optional<RecordedFile> record(const fs::path& file) { return recorder_.record(file); }

    void skip(const std::string& path, std::string reason) { recorder_.skip(path, std::move(reason)); }

    // Fingerprints (and, for loose files, the readers' results) of the files not yet consumed.
    void prefetch(const std::vector<fs::path>& files, bool probe) {
        std::vector<std::pair<fs::path, std::string>> wanted;
        for (const fs::path& file : files) {
            const std::string extension = extensionOf(file);
            const bool read = extension == "zip" || extension == "txt" || extension == "csv" ||
                              extension == "json" || extension == "eml" || extension == "mbox" ||
                              isImage(extension) || extension == "pdf" || isVideo(extension);
            if (read && !isConsumed(file)) {
                wanted.emplace_back(file, extension);
            }
        }
        std::vector<Prefetched> results(wanted.size());
        std::vector<std::size_t> order(wanted.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        tbb::parallel_for_each(order.begin(), order.end(), [&](std::size_t i) {
            const auto& [file, extension] = wanted[i];
            Prefetched& out = results[i];
            out.digest = platform::sha256File(file);
            if (!probe || !out.digest) {
                return;
            }
            if (isImage(extension)) {
                out.image = imageInfo(file);
            } else if (isVideo(extension)) {
                out.video = videoInfo(file, out.digest->sha256);
            } else if (extension == "pdf") {
                out.pdf = documentInfo(file);
            }
        });
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            if (results[i].digest) {
                recorder_.provideFingerprint(wanted[i].first, results[i].digest->sha256);
            }
            prefetched_[standardized(wanted[i].first).string()] = std::move(results[i]);
        }
    }

    Prefetched* prefetchedFor(const fs::path& file) {
        auto found = prefetched_.find(standardized(file).string());
        return found == prefetched_.end() ? nullptr : &found->second;
    }

    void quilleryPass(const std::vector<fs::path>& listing) {
        for (const fs::path& file : listing) {
            if (file.filename() != "messages.csv") {
                continue;
            }
            const fs::path exportFolder = file.parent_path();
            const auto report = readUtf8File(exportFolder / "verification.txt");
            if (!report || !startsWith(*report, kQuilleryReport)) {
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
                    startsWith(standard.string(), attachmentsPrefix)) {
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
                const auto candidate = inside(exportFolder / "attachments", *item.attachmentName);
                std::error_code error;
                if (!candidate || !fs::exists(*candidate, error)) {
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
                                          std::move(items), exportFolder.filename().string(), {}));
        }
    }

    void process(const fs::path& file) {
        if (isConsumed(file)) {
            return;
        }
        const std::string extension = extensionOf(file);
        if (extension == "html") {
            webPage(file);
            return;
        }
        const bool known = extension == "zip" || extension == "txt" || extension == "csv" ||
                           extension == "json" || extension == "eml" || extension == "mbox" ||
                           isImage(extension) || extension == "pdf" || isVideo(extension);
        if (!known) {
            skip(recorder_.relative(file), "Not a file type Orvanta reads.");
            return;
        }
        auto recorded = record(file);
        if (!recorded) {
            return;
        }
        if (extension == "zip") {
            archive(file, *recorded);
        } else if (extension == "txt") {
            textFile(file, *recorded);
        } else if (extension == "csv") {
            chatTable(file, *recorded);
        } else if (extension == "json") {
            dataFile(file, *recorded);
        } else if (extension == "eml" || extension == "mbox") {
            emailFile(*recorded);
        } else if (isImage(extension)) {
            image(file, *recorded);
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
        const auto chat = extractWhatsAppZip(file, recorded.record.sha256);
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
        addChat(whatsappSource(*text, recorded.record, chat->stem().string(), order_, chat->parent_path(),
                               consumed_,
                               archiveMemberRecord(recorder_.recordFunction(), recorded.record.path)));
    }

    static bool looksLikeLine(std::string_view head) {
        if (startsWith(head, "[LINE]") || startsWith(head, "\uFEFF[LINE]")) {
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

    void textFile(const fs::path& file, const RecordedFile& recorded) {
        std::string decoded;
        std::string_view text = recorded.bytes();
        if (!isValidUtf8(text)) {
            auto utf16 = utf16Text(text);
            if (!utf16) {
                skip(recorded.record.path, "Text file in an unknown encoding.");
                return;
            }
            decoded = std::move(*utf16);
            text = decoded;
        }
        const std::string head = graphemePrefix(text, 3000);
        if (looksLikeLine(head)) {
            Importer::LineChat chat;
            try {
                chat = Importer::line(text, recorded.record.sha256);
            } catch (const std::exception& error) {
                skip(recorded.record.path, std::string("Looks like a LINE chat, but: ") + error.what());
                return;
            }
            std::string name = chat.title;
            if (name.empty()) {
                name = replaceAll(file.stem().string(), "[LINE] Chat with ", "");
            }
            sources_.push_back(chatSource(SourceKind::line, recorded.record, {}, std::move(chat.items),
                                          std::move(name), {}));
            return;
        }
        if (Importer::looksLikeEmail(text)) {
            emailItemsOf(text, recorded.record);
            return;
        }
        if (!Importer::looksLikeWhatsApp(text)) {
            skip(recorded.record.path, "Text file that is not a chat export.");
            return;
        }
        const std::string name =
            file.filename() == "_chat.txt" ? file.parent_path().filename().string() : file.stem().string();
        addChat(whatsappSource(text, recorded.record, name, order_, file.parent_path(), consumed_,
                               recorder_.recordFunction()));
    }

    void chatTable(const fs::path& file, const RecordedFile& recorded) {
        const std::string_view text = recorded.bytes();
        if (!isValidUtf8(text)) {
            skip(recorded.record.path, "Text file in an unknown encoding.");
            return;
        }
        const auto header = Importer::csvHeader(text);
        auto has = [&](std::string_view column) {
            return std::find(header->begin(), header->end(), column) != header->end();
        };
        if (!header || !has("date") || !has("sender") || !has("text")) {
            skip(recorded.record.path, "Spreadsheet without date, sender and text columns.");
            return;
        }
        DateOrder order = order_;
        if (order == DateOrder::automatic) {
            order = Importer::detectOrder(text).value_or(DateOrder::dayFirst);
        }
        ImportResult table;
        try {
            table = Importer::csv(text, recorded.record.sha256, order);
        } catch (const std::exception& error) {
            skip(recorded.record.path, error.what());
            return;
        }
        sources_.push_back(chatSource(SourceKind::chatCSV, recorded.record, {}, std::move(table.items),
                                      file.stem().string(), {}));
    }

    void dataFile(const fs::path& file, const RecordedFile& recorded) {
        const std::string_view bytes = recorded.bytes();
        if (Importer::isTelegram(bytes)) {
            std::vector<Importer::TelegramChat> chats;
            try {
                chats = Importer::telegram(bytes, recorded.record.sha256);
            } catch (const std::exception& error) {
                skip(recorded.record.path, std::string("Looks like a Telegram export, but: ") + error.what());
                return;
            }
            for (Source& source : telegramSources(std::move(chats), recorded.record, file, consumed_,
                                                  recorder_.recordFunction())) {
                sources_.push_back(std::move(source));
            }
            return;
        }
        if (Importer::isMeta(bytes)) {
            Importer::MetaFile conversation;
            try {
                conversation = Importer::meta(bytes, recorded.record.sha256, *zone_);
            } catch (const std::exception& error) {
                skip(recorded.record.path, error.what());
                return;
            }
            conversations_.add(file, recorded.record, std::move(conversation), folder_, consumed_,
                               recorder_.recordFunction());
            return;
        }
        skip(recorded.record.path, "Data file that is not a Telegram, Messenger or Instagram export.");
    }

    void webPage(const fs::path& file) {
        std::string head;
        if (auto mapped = platform::MappedFile::open(file); mapped && isValidUtf8(mapped->bytes())) {
            head = graphemePrefix(mapped->bytes(), 4000);
        }
        const std::string path = recorder_.relative(file);
        if (head.find("Telegram") != std::string::npos) {
            skip(path, "Telegram HTML export. Export the chat again and choose “Machine-readable JSON”.");
        } else if (startsWith(file.filename().string(), "message_")) {
            skip(path, "Messenger/Instagram HTML download. Request it again and choose the JSON format.");
        } else {
            skip(path, "Web page; Orvanta does not read HTML.");
        }
    }

    void emailItemsOf(std::string_view text, const FileRecord& file) {
        std::vector<Evidence> items = emailItems(text, file);
        if (items.empty()) {
            skip(file.path, "No dated email found.");
            return;
        }
        for (Evidence& item : items) {
            loose_.emails.items.push_back(std::move(item));
        }
        loose_.emails.files.push_back(file);
    }

    void emailFile(const RecordedFile& recorded) {
        // Invalid sequences read as replacement characters, message by message.
        emailItemsOf(recorded.bytes(), recorded.record);
    }

    static Evidence looseItem(ItemKind kind, const fs::path& file, const FileRecord& record) {
        Evidence item;
        item.kind = kind;
        item.text = file.stem().string();
        item.fileID = record.sha256;
        item.position = 1;
        return item;
    }

    void image(const fs::path& file, const RecordedFile& recorded) {
        Prefetched* ahead = prefetchedFor(file);
        const std::optional<ImageInfo> info = ahead ? ahead->image : imageInfo(file);
        if (!info) {
            skip(recorded.record.path, "Image could not be opened.");
            return;
        }
        Evidence item =
            looseItem(info->isScreenshot ? ItemKind::screenshot : ItemKind::photo, file, recorded.record);
        item.date = info->date ? *info->date : fallbackDate(file);
        item.dateIsEstimated = !info->date;
        item.imageURL = file;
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
        Prefetched* ahead = prefetchedFor(file);
        const std::optional<DocumentInfo> pdf = ahead ? ahead->pdf : documentInfo(file);
        if (!pdf || pdf->pageCount <= 0) {
            skip(recorded.record.path, "PDF could not be opened (it may be password protected).");
            return;
        }
        Evidence item = looseItem(ItemKind::document, file, recorded.record);
        if (auto printed = firstDate(pdf->firstPageText)) {
            item.date = *printed;
        } else if (pdf->creationDate) {
            item.date = inCurrentZone(*pdf->creationDate);
        } else {
            item.date = fallbackDate(file);
        }
        item.dateIsEstimated = true;
        item.sender = category(pdf->firstPageText, file.filename().string());
        item.imageURL = file;
        loose_.documents.items.push_back(std::move(item));
        loose_.documents.files.push_back(recorded.record);
    }

    void video(const fs::path& file, const RecordedFile& recorded) {
        Prefetched* ahead = prefetchedFor(file);
        const std::optional<VideoInfo> info = ahead ? ahead->video : videoInfo(file, recorded.record.sha256);
        if (!info) {
            skip(recorded.record.path, "Video could not be opened.");
            return;
        }
        Evidence item = looseItem(ItemKind::video, file, recorded.record);
        item.date = info->date ? *info->date : fallbackDate(file);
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
    Recorder recorder_;
    ConsumedSet consumed_;
    std::vector<Source> sources_;
    LooseFiles loose_;
    ConversationGroups conversations_;
    std::unordered_map<std::string, Prefetched> prefetched_;
};

} // namespace

ScanResult scan(const fs::path& folder, DateOrder order, const std::string& timeZoneID, bool recognizeText) {
    try {
        return Scan(folder, order, timeZoneID, recognizeText).run();
    } catch (const std::exception&) {
        // Readers turn their own failures into skipped files; this only guards the promise never to throw.
        ScanResult result;
        result.folder = folder;
        return result;
    }
}

} // namespace orvanta::Scanner
