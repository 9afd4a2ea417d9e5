// From an open folder to a ready window: the scan, the owner-name guess, the selection and the
// screenshot pass.
#include "app/AppModel.h"

#include "app/FutureWatch.h"
#include "model/Selection.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>

namespace orvanta {

namespace fs = std::filesystem;

namespace {

using SharedScan = std::shared_ptr<const std::optional<ScanResult>>;

// The record with every field that the selection does not read set to one value.
Settings selectionFields(const Settings& settings) {
    static const Settings blank;
    Settings fields = settings;
    fields.title = blank.title;
    fields.applicant.clear();
    fields.partner.clear();
    fields.reference.clear();
    fields.ownerName.clear();
    fields.hiddenText.clear();
    fields.paper = blank.paper;
    fields.arrangement = blank.arrangement;
    fields.maxFileMB = 0;
    fields.dateOrder = blank.dateOrder;
    fields.timeZoneID.clear();
    return fields;
}

} // namespace

QFuture<void> AppModel::rescan() {
    auto done = startedPromise();
    if (!folder_) {
        done->finish();
        return done->future();
    }
    const fs::path folder = *folder_;
    const DateOrder order = settings_.dateOrder;
    const std::string zone = settings_.timeZoneID;
    const std::uint64_t generation = ++rescanGeneration_;
    // An older request's results would be dropped: let its work end early.
    scanStop_.request_stop();
    readingStop_.request_stop();
    scanStop_ = std::stop_source();
    QFuture<SharedScan> scanned =
        QtConcurrent::run([scan = calls_.scan, folder, order, zone, stop = scanStop_.get_token()]() -> SharedScan {
            try {
                return std::make_shared<const std::optional<ScanResult>>(scan(folder, order, zone, stop));
            } catch (const std::exception&) {
                return nullptr;
            }
        });
    whenDone(this, scanned, [this, folder, generation, done](QFuture<SharedScan> finished) {
        SharedScan result = finished.resultCount() > 0 ? finished.result() : nullptr;
        if (!result || generation != rescanGeneration_ || folder_ != folder) {
            done->finish();
            return;
        }
        setScan(result);
        guessOwnerName();
        recompute();
        setPhase(Phase::ready);
        const std::int64_t total = calls_.screenshotsToRead(**result);
        if (total < 1) {
            done->finish();
            return;
        }
        readScreenshots(result, folder, generation, total, done);
    });
    return done->future();
}

void AppModel::readScreenshots(SharedScan result, const fs::path& folder, std::uint64_t generation,
                               std::int64_t total, std::shared_ptr<QPromise<void>> done) {
    setScreenshotsTotal(total);
    setScreenshotsRead(0);
    setIsReadingScreenshots(true);
    ++passesRunning_;

    auto* sheet = new QTimer(this);
    sheet->setSingleShot(true);
    sheet->setTimerType(Qt::PreciseTimer);
    connect(sheet, &QTimer::timeout, this, [this] { setShowingReadingProgress(true); });
    sheet->start(kSheetDelayMilliseconds);

    // The pass works on its own copy, made on its thread; the reports are its future's results.
    readingStop_ = std::stop_source();
    auto read = std::make_shared<std::optional<ScanResult>>();
    QFuture<std::int64_t> pass = QtConcurrent::run(
        [recognize = calls_.recognizeScreenshots, result, read, stop = readingStop_.get_token()](
            QPromise<std::int64_t>& progress) {
            ScanResult copy = **result;
            try {
                recognize(
                    copy, [&progress](std::int64_t done, std::int64_t) { progress.addResult(done); }, stop);
            } catch (const std::exception&) {
                return;
            }
            *read = std::move(copy);
        });
    auto* watcher = new QFutureWatcher<std::int64_t>(this);
    connect(watcher, &QFutureWatcherBase::resultReadyAt, this,
            [this, watcher](int index) { setScreenshotsRead(watcher->resultAt(index)); });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, sheet, read, folder, generation, done] {
        watcher->deleteLater();
        sheet->stop();
        sheet->deleteLater();
        // Overlapping passes share the progress fields: they are reset when the last one ends.
        if (--passesRunning_ == 0) {
            setShowingReadingProgress(false);
            setIsReadingScreenshots(false);
        }
        if (*read && generation == rescanGeneration_ && folder_ == folder) {
            setScan(std::make_shared<const std::optional<ScanResult>>(std::move(*read)));
            recompute();
        }
        done->finish();
    });
    watcher->setFuture(pass);
}

void AppModel::guessOwnerName() {
    const std::vector<std::string> names = senders();
    if (!settings_.ownerName.empty() && std::ranges::find(names, settings_.ownerName) != names.end()) {
        return;
    }
    std::string guess;
    const QString applicant = QString::fromStdString(settings_.applicant);
    if (!applicant.isEmpty()) {
        for (const std::string& name : names) {
            if (QString::fromStdString(name).contains(applicant, Qt::CaseInsensitive)) {
                guess = name;
                break;
            }
        }
    }
    Settings next = settings_;
    next.ownerName = guess;
    setSettings(next);
}

void AppModel::recompute() {
    if (!scan_->has_value()) {
        return;
    }
    const ScanResult& scan = **scan_;
    Settings fields = selectionFields(settings_);
    if (selectionScanVersion_ != scanVersion_ || selectionSettings_ != fields) {
        std::vector<Evidence> candidates = Selection::candidates(scan, settings_);
        std::ranges::stable_sort(candidates, {}, &Evidence::date);
        if (candidates != *candidates_) {
            candidates_ = std::make_shared<const std::vector<Evidence>>(std::move(candidates));
            Q_EMIT candidatesChanged();
        }
        std::vector<Evidence> selected = Selection::selected(scan, settings_);
        if (selected != *selected_) {
            selected_ = std::make_shared<const std::vector<Evidence>>(std::move(selected));
            selectedIDs_.clear();
            selectedIDs_.reserve(selected_->size());
            for (const Evidence& item : *selected_) {
                selectedIDs_.insert(item.id());
            }
            updateSummaries();
            Q_EMIT selectedChanged();
        }
        selectionScanVersion_ = scanVersion_;
        selectionSettings_ = std::move(fields);
    }
    schedulePreview();
}

} // namespace orvanta
