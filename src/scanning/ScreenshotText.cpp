#include "scanning/ScreenshotText.h"

#include "platform/Jobs.h"
#include "platform/TextRecognition.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace orvanta::Scanner {

namespace {

struct TextCache {
    std::mutex lock;
    std::unordered_map<std::string, std::vector<TextBox>> boxes;
};

// Lives until the process ends and is never destroyed, so that a pass still running on a detached
// thread at exit never sees it go.
TextCache& textCache() {
    static auto* cache = new TextCache;
    return *cache;
}

std::optional<std::vector<TextBox>> cachedText(const std::string& fingerprint) {
    auto& cache = textCache();
    std::lock_guard guard(cache.lock);
    const auto found = cache.boxes.find(fingerprint);
    if (found == cache.boxes.end()) {
        return std::nullopt;
    }
    return found->second;
}

void storeText(const std::string& fingerprint, const std::vector<TextBox>& boxes) {
    auto& cache = textCache();
    std::lock_guard guard(cache.lock);
    cache.boxes.insert_or_assign(fingerprint, boxes);
}

// Engines lent to the threads that recognise: made when none is free, and all but one given up when the
// last pass that uses them ends (each holds its own language data and buffers, 15 MB or more).
class EnginePool {
public:
    static EnginePool& shared() {
        static auto* pool = new EnginePool; // never destroyed, like the cache
        return *pool;
    }

    std::unique_ptr<platform::TextRecognizer> take() {
        {
            const std::lock_guard guard(lock_);
            if (!idle_.empty()) {
                std::unique_ptr<platform::TextRecognizer> engine = std::move(idle_.back());
                idle_.pop_back();
                return engine;
            }
        }
        return std::make_unique<platform::TextRecognizer>();
    }

    void give(std::unique_ptr<platform::TextRecognizer> engine) {
        const std::lock_guard guard(lock_);
        idle_.push_back(std::move(engine));
    }

    // Held by a pass for its whole run.
    class Pass {
    public:
        Pass() {
            const std::lock_guard guard(shared().lock_);
            ++shared().passes_;
        }
        ~Pass() {
            EnginePool& pool = shared();
            std::vector<std::unique_ptr<platform::TextRecognizer>> released;
            {
                const std::lock_guard guard(pool.lock_);
                if (--pool.passes_ == 0 && pool.idle_.size() > 1) {
                    released.assign(std::make_move_iterator(pool.idle_.begin() + 1),
                                    std::make_move_iterator(pool.idle_.end()));
                    pool.idle_.resize(1);
                }
            }
        }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
    };

private:
    std::mutex lock_;
    std::vector<std::unique_ptr<platform::TextRecognizer>> idle_;
    int passes_ = 0;
};

// Recognition on an engine of the pool; empty on any failure.
std::vector<TextBox> readText(const std::filesystem::path& image) {
    try {
        EnginePool& pool = EnginePool::shared();
        std::unique_ptr<platform::TextRecognizer> engine = pool.take();
        std::optional<std::vector<platform::RecognisedLine>> lines = engine->recognize(image);
        pool.give(std::move(engine));
        std::vector<TextBox> boxes;
        if (lines) {
            boxes.reserve(lines->size());
            for (platform::RecognisedLine& line : *lines) {
                boxes.push_back(TextBox{std::move(line.text), line.x, line.y, line.width, line.height});
            }
        }
        return boxes;
    } catch (...) {
        return {};
    }
}

} // namespace

std::vector<TextBox> recognizeText(const std::filesystem::path& image, const std::string& fingerprint) {
    try {
        if (auto cached = cachedText(fingerprint)) {
            return std::move(*cached);
        }
        auto boxes = readText(image);
        storeText(fingerprint, boxes);
        return boxes;
    } catch (...) {
        return {};
    }
}

void applyTextBoxes(Evidence& item, std::vector<TextBox> boxes) {
    if (!boxes.empty()) {
        std::string text;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (i > 0) {
                text += '\n';
            }
            text += boxes[i].text;
        }
        item.text = std::move(text);
    }
    item.textBoxes = std::move(boxes);
}

std::int64_t screenshotsToRead(const ScanResult& result) {
    std::int64_t count = 0;
    for (const auto& source : result.sources) {
        if (source.kind == SourceKind::screenshots) {
            count += std::count_if(source.items.begin(), source.items.end(),
                                   [](const Evidence& item) { return item.textBoxes.empty(); });
        }
    }
    return count;
}

void recognizeScreenshots(ScanResult& result, const ProgressFunction& progress, std::stop_token stop) {
    stopIfRequested(stop);
    const std::int64_t total = screenshotsToRead(result);
    std::int64_t done = 0;

    // The screenshots to read in order, one reading per fingerprint: a later file with the same
    // bytes gets the answer of the first, as it would from the cache.
    struct Reading {
        std::filesystem::path image;
        std::string fingerprint;
        std::vector<Evidence*> items;
        std::vector<TextBox> boxes;
    };
    std::vector<Reading> readings;
    std::unordered_map<std::string, std::size_t> readingByFingerprint;
    for (auto& source : result.sources) {
        if (source.kind != SourceKind::screenshots) {
            continue;
        }
        for (auto& item : source.items) {
            if (!item.textBoxes.empty() || !item.imageURL) {
                continue;
            }
            const auto [found, added] = readingByFingerprint.try_emplace(item.fileID, readings.size());
            if (added) {
                readings.push_back(Reading{*item.imageURL, item.fileID, {}, {}});
            }
            readings[found->second].items.push_back(&item);
        }
    }

    // Progress is told as each reading comes in; the result changes only once every one is in.
    const auto report = [&](const Reading& reading) {
        for (std::size_t i = 0; i < reading.items.size(); ++i) {
            stopIfRequested(stop);
            ++done;
            if (progress) {
                progress(done, total);
            }
        }
    };
    const auto apply = [&] {
        for (Reading& reading : readings) {
            for (Evidence* item : reading.items) {
                applyTextBoxes(*item, reading.boxes);
            }
        }
    };

    // Answers already cached need no worker.
    std::vector<std::size_t> toRecognize;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        if (auto cached = cachedText(readings[i].fingerprint)) {
            readings[i].boxes = std::move(*cached);
            report(readings[i]);
        } else {
            toRecognize.push_back(i);
        }
    }

    // The screenshots are read on the shared workers, in order, and each finished one comes back to this
    // thread, which reports it (reading one itself when none is finished yet).
    const EnginePool::Pass pass;
    platform::Jobs reading(toRecognize.size(), [&](std::size_t k) {
        if (!stop.stop_requested()) {
            Reading& screenshot = readings[toRecognize[k]];
            screenshot.boxes = recognizeText(screenshot.image, screenshot.fingerprint);
        }
    });
    while (const std::optional<std::size_t> k = reading.next()) {
        report(readings[toRecognize[*k]]);
    }
    stopIfRequested(stop);
    apply();
}

void warmUpTextRecognition() {
    // The warmed engine waits in the pool for the first screenshot.
    try {
        EnginePool& pool = EnginePool::shared();
        std::unique_ptr<platform::TextRecognizer> engine = pool.take();
        const std::vector<unsigned char> blank(64 * 64, 255);
        engine->recognize(blank.data(), 64, 64, 64);
        pool.give(std::move(engine));
    } catch (...) {
    }
}

} // namespace orvanta::Scanner
