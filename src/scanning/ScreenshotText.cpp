#include "scanning/ScreenshotText.h"

#include "platform/TextRecognition.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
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

// Recognition on this thread's own engine, made on first use; empty on any failure.
std::vector<TextBox> readText(const std::filesystem::path& image) {
    thread_local std::unique_ptr<platform::TextRecognizer> recognizer;
    try {
        if (!recognizer) {
            recognizer = std::make_unique<platform::TextRecognizer>();
        }
        std::vector<TextBox> boxes;
        if (auto lines = recognizer->recognize(image)) {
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

// Joins its threads when it goes, telling them to take no further work first.
class Workers {
public:
    explicit Workers(std::atomic<bool>& stop) : stop_(stop) {}
    ~Workers() {
        stop_ = true;
        for (auto& thread : threads_) {
            thread.join();
        }
    }
    template <typename Work> void start(std::size_t count, const Work& work) {
        for (std::size_t i = 0; i < count; ++i) {
            try {
                threads_.emplace_back(work);
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    bool empty() const { return threads_.empty(); }

private:
    std::atomic<bool>& stop_;
    std::vector<std::thread> threads_;
};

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
    if (toRecognize.empty()) {
        stopIfRequested(stop);
        apply();
        return;
    }

    // Workers take the next screenshot in order and hand each finished one back to this thread,
    // which reports progress. `finished` never grows past its reserved size, so the workers allocate
    // nothing of this pass.
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<std::size_t> finished;
    finished.reserve(toRecognize.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> halt{false};
    const auto work = [&] {
        for (std::size_t k = next++; !halt && k < toRecognize.size(); k = next++) {
            Reading& reading = readings[toRecognize[k]];
            if (!stop.stop_requested()) {
                reading.boxes = recognizeText(reading.image, reading.fingerprint);
            }
            {
                std::lock_guard guard(mutex);
                finished.push_back(toRecognize[k]);
            }
            ready.notify_one();
        }
    };

    Workers workers(halt);
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    workers.start(std::min(cores, toRecognize.size()), work);
    if (workers.empty()) {
        work();
    }
    std::vector<std::size_t> batch;
    for (std::size_t reported = 0; reported < toRecognize.size();) {
        {
            std::unique_lock guard(mutex);
            ready.wait(guard, [&] { return !finished.empty(); });
            batch.assign(finished.begin(), finished.end());
            finished.clear();
        }
        for (const std::size_t i : batch) {
            report(readings[i]);
            ++reported;
        }
    }
    stopIfRequested(stop);
    apply();
}

void warmUpTextRecognition() {
    try {
        platform::warmUpTextRecognition();
    } catch (...) {
    }
}

} // namespace orvanta::Scanner
