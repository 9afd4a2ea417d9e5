// A model on its own defaults file, with panels answered by the test, revealed files recorded, and
// scans, readings and renders that tests can replace, count and hold back.
#pragma once

#include "TestSupport.h"
#include "app/AppModel.h"
#include "app/Defaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace orvanta::test {

// Runs the event loop until the condition holds; false after the time limit.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

template <typename T> bool wait(const QFuture<T>& future, int milliseconds = 20000) {
    return waitUntil([&] { return future.isFinished(); }, milliseconds);
}

// Runs the event loop for a while.
inline void spin(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Panels answered from a queue of answers, or held until the test answers them.
class FakePresenter : public PanelPresenter {
public:
    void present(const Panel& panel, std::function<void(std::optional<std::filesystem::path>)> done) override {
        panels.push_back(panel);
        if (answers.empty()) {
            pending.push_back(std::move(done));
            return;
        }
        done(answers.front());
        answers.pop_front();
    }
    // Answers the oldest panel still open.
    void answer(std::optional<std::filesystem::path> chosen) {
        auto done = std::move(pending.front());
        pending.pop_front();
        done(std::move(chosen));
    }

    std::deque<std::optional<std::filesystem::path>> answers;
    std::deque<std::function<void(std::optional<std::filesystem::path>)>> pending;
    std::vector<Panel> panels;
};

class FakeRevealer : public FileRevealer {
public:
    void reveal(const std::vector<std::filesystem::path>& files) override { revealed.push_back(files); }
    std::vector<std::vector<std::filesystem::path>> revealed;
};

// A gate that background calls wait at until the test opens it.
class Gate {
public:
    void pass() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Whether some call waits at the gate now (or went through it).
    bool reached() {
        std::lock_guard lock(mutex_);
        return waiting_ > 0;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int waiting_ = 0;
};

inline Evidence item(ItemKind kind, Date date, std::string sender, std::string fileID, std::int64_t position,
                     std::string text = "") {
    Evidence evidence;
    evidence.kind = kind;
    evidence.date = date;
    evidence.sender = std::move(sender);
    evidence.text = text.empty() ? "Item " + std::to_string(position) : std::move(text);
    evidence.fileID = std::move(fileID);
    evidence.position = position;
    return evidence;
}

// A source of the items, with a file record for its id (the items' fileID).
inline Source source(std::string id, SourceKind kind, std::vector<Evidence> items) {
    Source result;
    result.id = id;
    result.kind = kind;
    result.name = id;
    result.files.push_back(FileRecord{id + ".txt", id, 100});
    result.items = std::move(items);
    return result;
}

// A chat of `count` messages, one a day from 1 January 2024, by Anna B. and Tom in turn.
inline Source chat(const std::string& id, int count, SourceKind kind = SourceKind::whatsapp) {
    std::vector<Evidence> items;
    for (int i = 0; i < count; ++i) {
        items.push_back(item(ItemKind::message, utc(2024, 1, 1) + i * 86400.0, i % 2 == 0 ? "Anna B." : "Tom", id,
                             i + 1));
    }
    return source(id, kind, std::move(items));
}

inline ScanResult scanOf(std::vector<Source> sources, std::filesystem::path folder = "/materials") {
    ScanResult scan;
    scan.folder = std::move(folder);
    scan.sources = std::move(sources);
    return scan;
}

struct ModelFixture : ::testing::Test {
    QTemporaryDir scratch;
    std::shared_ptr<FakePresenter> panels = std::make_shared<FakePresenter>();
    std::shared_ptr<FakeRevealer> revealer = std::make_shared<FakeRevealer>();

    // What the fake scan returns (folder set to the scanned one), how often it ran, and with what.
    ScanResult scanned = scanOf({chat("chat", 40)});
    std::atomic<int> scans = 0;
    std::atomic<int> renders = 0;
    std::mutex seenMutex;
    std::vector<DateOrder> scanOrders;
    std::vector<ExportInput> rendered;

    // Work a test's model left running still calls into this fixture: let it end first.
    ~ModelFixture() override { QThreadPool::globalInstance()->waitForDone(); }

    // The date order of the last scan (scans run on other threads).
    DateOrder lastScanOrder() {
        std::lock_guard lock(seenMutex);
        return scanOrders.back();
    }
    // What the last render was given (renders run on other threads).
    ExportInput lastRendered() {
        std::lock_guard lock(seenMutex);
        return rendered.empty() ? ExportInput{} : rendered.back();
    }
    std::vector<std::size_t> renderedSizes() {
        std::lock_guard lock(seenMutex);
        std::vector<std::size_t> sizes;
        for (const ExportInput& input : rendered) {
            sizes.push_back(input.items.size());
        }
        return sizes;
    }

    QString defaultsFile() const { return scratch.filePath("defaults.ini"); }

    std::shared_ptr<Defaults> defaults(QStringList arguments = {}) const {
        arguments.prepend("orvanta");
        return std::make_shared<Defaults>(defaultsFile(), arguments);
    }

    // The real core but for the scan, which returns `scanned`, and the counted render.
    CoreCalls fakeCalls() {
        CoreCalls calls = CoreCalls::standard();
        calls.scan = [this](const std::filesystem::path& folder, DateOrder order, const std::string&,
                            std::stop_token) {
            {
                std::lock_guard lock(seenMutex);
                scanOrders.push_back(order);
            }
            // Counted once its order is recorded: a test that saw the count may read the order.
            ++scans;
            ScanResult result = scanned;
            result.folder = folder;
            return result;
        };
        calls.make = [this](const ExportInput& input, std::stop_token stop) {
            ++renders;
            {
                std::lock_guard lock(seenMutex);
                rendered.push_back(input);
            }
            return PDFExporter::make(input);
            (void)stop;
        };
        calls.warmUpTextRecognition = [] {};
        return calls;
    }

    std::unique_ptr<AppModel> makeModel(CoreCalls calls, QStringList arguments = {}) {
        auto model = std::make_unique<AppModel>(defaults(std::move(arguments)), std::move(calls));
        model->setPanelPresenter(panels);
        model->setFileRevealer(revealer);
        return model;
    }
    std::unique_ptr<AppModel> makeModel() { return makeModel(fakeCalls()); }

    // A model with the folder open and its scan in.
    std::unique_ptr<AppModel> openModel(CoreCalls calls) {
        auto model = makeModel(std::move(calls));
        EXPECT_TRUE(wait(model->open(scratch.path().toStdString())));
        EXPECT_EQ(model->phase(), AppModel::Phase::ready);
        return model;
    }
    std::unique_ptr<AppModel> openModel() { return openModel(fakeCalls()); }

    // The bytes stored under the key in the defaults file, read afresh.
    std::optional<QByteArray> stored(const QString& key) const {
        Defaults fresh(defaultsFile(), {});
        return fresh.bytes(key);
    }
};

} // namespace orvanta::test
