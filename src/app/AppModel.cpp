// The model's state, the folder it opens and closes, the panels, and the stored settings record.
#include "app/AppModel.h"

#include "app/Defaults.h"
#include "app/DemoFolder.h"
#include "app/FolderAccess.h"
#include "app/FutureWatch.h"
#include "app/Updater.h"
#include "platform/TemporaryFolder.h"

#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <string_view>

#ifndef ORVANTA_VERSION
// The fallback must be a quoted string, because QStringLiteral in the constructor accepts only a
// string literal.
#define ORVANTA_VERSION "0"
#endif

namespace orvanta {

namespace fs = std::filesystem;

AppModel::AppModel(std::shared_ptr<Defaults> defaults, QObject* parent)
    : AppModel(std::move(defaults), CoreCalls::standard(), parent) {}

// The shared pointers start out pointing at empty values, not null, so scan() and selected()
// dereference them without a check. Keep that when replacing one: "no scan" is a pointer to an
// empty optional. candidatesScan_ copies scan_, which works because scan_ is declared earlier in
// the class.
AppModel::AppModel(std::shared_ptr<Defaults> defaults, CoreCalls calls, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), calls_(std::move(calls)),
      revealer_(std::make_shared<DesktopRevealer>()),
      scan_(std::make_shared<const std::optional<ScanResult>>()),
      scanByDate_(std::make_shared<const std::vector<ItemRef>>()),
      selected_(std::make_shared<const std::vector<Evidence>>()),
      candidatesScan_(scan_), candidates_(std::make_shared<const std::vector<Evidence>>()) {
    // One wait leads to one renderPreview; starting the timer again while it runs begins the wait
    // anew.
    previewTimer_.setSingleShot(true);
    previewTimer_.setTimerType(Qt::PreciseTimer);
    previewTimer_.setInterval(kPreviewDelayMilliseconds);
    connect(&previewTimer_, &QTimer::timeout, this, &AppModel::renderPreview);

    // Parented to the model, so Qt deletes the updater together with it.
    updater_ = new Updater(defaults_, QStringLiteral(ORVANTA_VERSION), this);
    updater_->start();

    // This goes through the ordinary setter, so a stored record that equals the default one does
    // nothing, and any other is recomputed like a user's change. It comes last because that path
    // can schedule a preview, which needs the timer set up above.
    if (std::optional<Settings> stored = storedSettings()) {
        setSettings(*stored);
    }
}

// The stop requests only raise a flag; the destructor does not wait for the workers to notice it.
AppModel::~AppModel() {
    // Work still running has nobody to report to: let it end early where it can.
    scanStop_.request_stop();
    readingStop_.request_stop();
    previewStop_.request_stop();
}

void AppModel::setPanelPresenter(std::shared_ptr<PanelPresenter> presenter) {
    presenter_ = std::move(presenter);
}

void AppModel::setFileRevealer(std::shared_ptr<FileRevealer> revealer) {
    revealer_ = std::move(revealer);
}

// ---- Field writers ----

void AppModel::setPhase(Phase phase) {
    assign(phase_, phase, &AppModel::phaseChanged);
}

void AppModel::setFolder(std::optional<fs::path> folder) {
    assign(folder_, std::move(folder), &AppModel::folderChanged);
}

// The entries of byDate are positions inside this very scan, so both must come from the same
// result. Both pointers are replaced before the signal, so a slot cannot see a new scan with old
// positions.
void AppModel::setScan(SharedScan scan, SharedRefs byDate) {
    scan_ = std::move(scan);
    scanByDate_ = std::move(byDate);
    Q_EMIT scanChanged();
}

void AppModel::setIsDemo(bool isDemo) {
    assign(isDemo_, isDemo, &AppModel::isDemoChanged);
}

void AppModel::setPreview(std::optional<QByteArray> pdf) {
    assign(previewPDF_, std::move(pdf), &AppModel::previewPDFChanged);
}

void AppModel::setPreviewPageCount(std::int64_t count) {
    assign(previewPageCount_, count, &AppModel::previewPageCountChanged);
}

void AppModel::setPreviewTruncated(bool truncated) {
    assign(previewTruncated_, truncated, &AppModel::previewTruncatedChanged);
}

void AppModel::setIsRenderingPreview(bool rendering) {
    assign(isRenderingPreview_, rendering, &AppModel::isRenderingPreviewChanged);
}

void AppModel::setIsExporting(bool exporting) {
    assign(isExporting_, exporting, &AppModel::isExportingChanged);
}

void AppModel::setErrorMessage(const std::optional<QString>& message) {
    assign(errorMessage_, message, &AppModel::errorMessageChanged);
}

void AppModel::setShowingItems(bool showing) {
    assign(showingItems_, showing, &AppModel::showingItemsChanged);
}

void AppModel::setShowingGuide(bool showing) {
    assign(showingGuide_, showing, &AppModel::showingGuideChanged);
}

void AppModel::setIsReadingScreenshots(bool reading) {
    assign(isReadingScreenshots_, reading, &AppModel::isReadingScreenshotsChanged);
}

void AppModel::setScreenshotsRead(std::int64_t count) {
    assign(screenshotsRead_, count, &AppModel::screenshotsReadChanged);
}

void AppModel::setScreenshotsTotal(std::int64_t count) {
    assign(screenshotsTotal_, count, &AppModel::screenshotsTotalChanged);
}

void AppModel::setShowingReadingProgress(bool showing) {
    assign(showingReadingProgress_, showing, &AppModel::showingReadingProgressChanged);
}

// ---- The settings record ----

void AppModel::setSettings(const Settings& settings) {
    // This also ends the loop when a view answers settingsChanged by writing the same record back.
    if (settings == settings_) {
        return;
    }
    // The new record is in place before the signal. A slot may call setSettings again from there;
    // the outer call then goes on with whatever settings_ holds by that time, so the newest record
    // is the one saved.
    const Settings previous = std::exchange(settings_, settings);
    Q_EMIT settingsChanged();
    observeSettings(previous);
}

void AppModel::observeSettings(const Settings& previous) {
    if (previous.dateOrder != settings_.dateOrder || previous.timeZoneID != settings_.timeZoneID) {
        // After the observer: the scan takes the record as it is then. A rescan asked for meanwhile
        // (opening a folder right after the change) already reads this record, so none is added.
        const std::uint64_t requested = rescanGeneration_;
        // Example: with the generation at 4, two changes in one event each queue a call holding 4.
        // The first rescans and moves the generation to 5; the second sees 5 and does nothing.
        // Passing this as context drops the call if the model is destroyed first.
        QTimer::singleShot(0, this, [this, requested] {
            if (rescanGeneration_ == requested) {
                rescan();
            }
        });
    }
    save();
    recompute();
}

void AppModel::save() {
    // The user's own record stays stored untouched during the example, which lets chooseFolder
    // bring it back.
    if (isDemo_) {
        return;
    }
    std::string bytes;
    try {
        bytes = settings_.encode();
    } catch (const std::exception&) {
        // A record that cannot be encoded leaves the previously stored one in place.
        return;
    }
    defaults_->setValue(kSettingsKey, QByteArray::fromStdString(bytes));
}

// The answer is none both when nothing is stored and when the bytes do not decode, so callers
// treat the two alike.
std::optional<Settings> AppModel::storedSettings() const {
    const std::optional<QByteArray> bytes = defaults_->bytes(kSettingsKey);
    if (!bytes) {
        return std::nullopt;
    }
    return Settings::decode(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
}

// ---- Start, folders and panels ----

QFuture<void> AppModel::start() {
    // The call may be left empty. Its future is dropped on purpose: opening the folder does not
    // wait for the warm-up.
    if (calls_.warmUpTextRecognition) {
        (void)QtConcurrent::run(calls_.warmUpTextRecognition);
    }
    if (std::optional<fs::path> folder = FolderAccess::restore(*defaults_)) {
        return open(*folder);
    }
    return finishedFuture();
}

QFuture<void> AppModel::chooseFolder() {
    // The promise is shared with the callbacks below, so it outlives this function, which returns
    // while the panel is still open.
    auto done = startedPromise();
    Panel panel;
    panel.kind = Panel::Kind::chooseFolder;
    panel.prompt = "Choose";
    panel.message = "Choose the folder with your chat exports, photos and documents.";
    whenDone(this, present(panel), [this, done](QFuture<std::optional<fs::path>> chosen) {
        // A future that ended without a result has nothing to read, so it counts as a cancelled
        // panel.
        const std::optional<fs::path> folder = chosen.resultCount() > 0 ? chosen.result() : std::nullopt;
        if (!folder) {
            done->finish();
            return;
        }
        FolderAccess::startAccess(*folder);
        if (std::optional<QByteArray> bookmark = FolderAccess::bookmark(*folder)) {
            defaults_->setValue(kBookmarkKey, *bookmark);
        }
        // The order matters: the stored record replaces the example's while isDemo_ is still true,
        // so save() skips that write. Only after setIsDemo(false) do changes reach the defaults
        // again.
        if (isDemo_) {
            setSettings(storedSettings().value_or(Settings()));
        }
        setIsDemo(false);
        resetHandPicks();
        Settings next = settings_;
        // resetHandPicks leaves excluded sources alone, so they are cleared here. All of this
        // happens before open(), so the new folder's scan starts with the cleaned record.
        next.excludedSources.clear();
        setSettings(next);
        // The caller's future ends only when the scan of the chosen folder has ended, not when the
        // panel closes.
        whenDone(this, open(*folder), [done](QFuture<void>) { done->finish(); });
    });
    return done->future();
}

QFuture<void> AppModel::open(const fs::path& folder) {
    // The folder is set first because rescan() works on the open folder and takes no argument.
    setFolder(folder);
    setPhase(Phase::scanning);
    return rescan();
}

void AppModel::closeFolder() {
    defaults_->remove(kBookmarkKey);
    // Whatever still runs for this folder is dropped when it ends.
    scanStop_.request_stop();
    readingStop_.request_stop();
    setFolder(std::nullopt);
    // Fresh empty values rather than null pointers, as readers dereference them unchecked.
    setScan(std::make_shared<const std::optional<ScanResult>>(), std::make_shared<const std::vector<ItemRef>>());
    // The pending render is cancelled before the preview is emptied, so that it does not bring
    // back pages of the closed folder.
    cancelPreview();
    setPreview(std::nullopt);
    setPhase(Phase::needsFolder);
}

QFuture<std::optional<fs::path>> AppModel::present(const Panel& panel) {
    // QPromise can be moved but not copied; the shared pointer lets the callback be copied and
    // keeps the promise alive until the panel answers.
    auto promise = std::make_shared<QPromise<std::optional<fs::path>>>();
    promise->start();
    QFuture<std::optional<fs::path>> future = promise->future();
    if (!presenter_) {
        promise->addResult(std::nullopt);
        promise->finish();
        return future;
    }
    presenter_->present(panel, [promise](std::optional<fs::path> chosen) {
        // Only the first answer counts. A presenter that reports twice, say once for the choice
        // and once for closing, does not add a second result.
        if (promise->future().isFinished()) {
            return;
        }
        promise->addResult(std::move(chosen));
        promise->finish();
    });
    return future;
}

QFuture<void> AppModel::tryExample() {
    // Written at once on the GUI thread (about half a second): no second request can start meanwhile.
    fs::path folder;
    try {
        folder = platform::temporaryFolder() / "Orvanta Example";
        DemoFolder::make(folder);
    } catch (const std::exception& error) {
        // Nothing has been changed yet at this point, so a failure leaves the current folder,
        // settings and phase as they were.
        setErrorMessage(QString::fromUtf8(error.what()));
        return finishedFuture();
    }
    // Before the settings change, so that the example's settings are not stored.
    setIsDemo(true);
    // If this changes the date order or time zone, a rescan is queued, but open() below requests
    // its own first, and the queued one then finds a newer generation and does nothing.
    setSettings(DemoFolder::settings());
    return open(folder);
}

} // namespace orvanta
