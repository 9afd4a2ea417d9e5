// From an open folder to a ready window: the scan, the owner-name guess, the selection and the
// screenshot pass.
#include "app/AppModel.h"

#include "app/FutureWatch.h"
#include "model/Selection.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <exception>

namespace orvanta {

namespace fs = std::filesystem;

namespace {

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

Settings withoutItemPicks(Settings settings) {
    settings.excludedItems.clear();
    settings.addedItems.clear();
    return settings;
}

// Whether the date is inside the settings' window: from the start of rangeStart's day to the start of
// the day after rangeEnd's (as the selection reads it).
struct Window {
    bool limited;
    Date start;
    Date end;
    explicit Window(const Settings& settings)
        : limited(settings.limitDates), start(dayStart(settings.rangeStart)),
          end(dayStart(settings.rangeEnd) + 86400) {}
    bool contains(Date date) const { return !limited || (date >= start && date < end); }
    static Date dayStart(Date date) { return std::floor(date / 86400) * 86400; }
};

// Large values let go of on a worker thread: freeing many items takes a while.
template <typename T> void releaseLater(std::shared_ptr<T> value) {
    if (value.use_count() == 1) {
        (void)QtConcurrent::run([value = std::move(value)]() mutable { value.reset(); });
    }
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
    // An older request's scan would be dropped: let it end early. A screenshot pass still runs until
    // a newer scan replaces the one it reads, so that the texts it finds are not lost meanwhile.
    scanStop_.request_stop();
    scanStop_ = std::stop_source();
    QFuture<Scanned> scanning =
        QtConcurrent::run([scan = calls_.scan, folder, order, zone, stop = scanStop_.get_token()]() -> Scanned {
            try {
                return withDateOrder(scan(folder, order, zone, stop));
            } catch (const std::exception&) {
                return {};
            }
        });
    whenDone(this, scanning, [this, folder, generation, done](QFuture<Scanned> finished) {
        Scanned scan = finished.resultCount() > 0 ? finished.result() : Scanned{};
        const SharedScan result = scan.scan;
        if (!result || generation != rescanGeneration_ || folder_ != folder) {
            done->finish();
            return;
        }
        // A pass over the scan replaced here can no longer be applied.
        readingStop_.request_stop();
        setScan(scan.scan, scan.byDate);
        guessOwnerName();
        recompute();
        setPhase(Phase::ready);
        const std::int64_t total = calls_.screenshotsToRead(**result);
        if (total < 1) {
            done->finish();
            return;
        }
        readScreenshots(result, folder, total, done);
    });
    return done->future();
}

void AppModel::readScreenshots(SharedScan result, const fs::path& folder, std::int64_t total,
                               std::shared_ptr<QPromise<void>> done) {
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
    auto read = std::make_shared<Scanned>();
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
            *read = withDateOrder(std::move(copy));
        });
    auto* watcher = new QFutureWatcher<std::int64_t>(this);
    connect(watcher, &QFutureWatcherBase::resultReadyAt, this,
            [this, watcher](int index) { setScreenshotsRead(watcher->resultAt(index)); });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, sheet, read, result, folder, done] {
        watcher->deleteLater();
        sheet->stop();
        sheet->deleteLater();
        // Overlapping passes share the progress fields: they are reset when the last one ends.
        if (--passesRunning_ == 0) {
            setShowingReadingProgress(false);
            setIsReadingScreenshots(false);
        }
        // Applied only over the scan it read: never over a newer one, nor after the folder closed.
        if (read->scan && scan_ == result && folder_ == folder) {
            setScan(read->scan, read->byDate);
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

AppModel::Scanned AppModel::withDateOrder(ScanResult result) {
    auto byDate = std::make_shared<const std::vector<ItemRef>>(itemsByDate(result));
    return {std::make_shared<const std::optional<ScanResult>>(std::move(result)), std::move(byDate)};
}

std::vector<AppModel::ItemRef> AppModel::itemsByDate(const ScanResult& scan) {
    std::vector<ItemRef> refs;
    for (std::uint32_t source = 0; source < scan.sources.size(); ++source) {
        const std::vector<Evidence>& items = scan.sources[source].items;
        for (std::uint32_t item = 0; item < items.size(); ++item) {
            refs.push_back({items[item].date, source, item});
        }
    }
    std::ranges::stable_sort(refs, {}, &ItemRef::date);
    return refs;
}

std::vector<Evidence> AppModel::itemsAt(const std::vector<ItemRef>& refs, const ScanResult& scan) {
    std::vector<Evidence> items;
    items.reserve(refs.size());
    for (const ItemRef& ref : refs) {
        items.push_back(scan.sources[ref.source].items[ref.item]);
    }
    return items;
}

const std::vector<Evidence>& AppModel::candidates() const {
    if (!candidatesRead_) {
        releaseLater(std::exchange(candidates_, std::make_shared<const std::vector<Evidence>>(
                                                    candidatesScan_->has_value()
                                                        ? itemsAt(candidateRefs_, **candidatesScan_)
                                                        : std::vector<Evidence>{})));
        candidatesRead_ = true;
    }
    return *candidates_;
}

void AppModel::recompute() {
    if (!scan_->has_value()) {
        return;
    }
    const ScanResult& scan = **scan_;
    Settings fields = selectionFields(settings_);
    const bool scanChanged = selectionScan_ != scan_;
    if (!scanChanged && selectionSettings_ == fields) {
        schedulePreview();
        return;
    }
    // The candidates: the items of the sources switched on, inside the window, taken in date order.
    if (scanChanged || withoutItemPicks(fields) != withoutItemPicks(*selectionSettings_)) {
        const Window window(settings_);
        std::vector<bool> included;
        for (const Source& source : scan.sources) {
            included.push_back(!settings_.excludedSources.contains(source.id));
        }
        std::vector<ItemRef> refs;
        refs.reserve(scanByDate_->size());
        for (const ItemRef& ref : *scanByDate_) {
            if (included[ref.source] && window.contains(ref.date)) {
                refs.push_back(ref);
            }
        }
        // Places in the same scan are the same items; in another scan they are compared as items.
        const bool same = scanChanged ? itemsAt(refs, scan) == candidates() : refs == candidateRefs_;
        // Places always point into the current scan, so that the next change compares like with like.
        candidateRefs_ = std::move(refs);
        candidatesScan_ = scan_;
        if (!same) {
            candidatesRead_ = false;
            Q_EMIT candidatesChanged();
        }
    }
    std::vector<Evidence> selected = Selection::selected(scan, settings_);
    if (selected != *selected_) {
        releaseLater(std::exchange(selected_, std::make_shared<const std::vector<Evidence>>(std::move(selected))));
        selectedIDs_.clear();
        selectedIDs_.reserve(selected_->size());
        for (const Evidence& item : *selected_) {
            selectedIDs_.insert(item.id());
        }
        updateSummaries();
        Q_EMIT selectedChanged();
    }
    selectionScan_ = scan_;
    selectionSettings_ = std::move(fields);
    schedulePreview();
}

} // namespace orvanta
