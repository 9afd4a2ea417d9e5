// The one observable application state. It lives on the GUI thread: views read its fields, follow
// their change signals and call its operations there; background work gets copies of values and hands
// its results back through watchers parented to the model.
//
// Every field `x` has a getter `x()` and a signal `xChanged()` that fires only when the value really
// changes (`scan` fires on every write). The fields the views write have a setter `setX(...)`.
// Asynchronous operations return at once with a QFuture that finishes when the operation has ended;
// none of them throws, and none waits on the GUI thread: a failure ends in `errorMessage`.
#pragma once

#include "app/CoreCalls.h"
#include "app/FolderAccess.h"
#include "app/Panels.h"
#include "app/Updater.h"
#include "model/Records.h"
#include "model/Settings.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_set>
#include <vector>

namespace orvanta {

class Defaults;

class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(orvanta::Updater* updater READ updater CONSTANT)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(std::optional<std::filesystem::path> folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(std::optional<orvanta::ScanResult> scan READ scan NOTIFY scanChanged)
    Q_PROPERTY(bool isDemo READ isDemo NOTIFY isDemoChanged)
    Q_PROPERTY(orvanta::Settings settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(std::vector<orvanta::Evidence> selected READ selected NOTIFY selectedChanged)
    Q_PROPERTY(std::vector<orvanta::Evidence> candidates READ candidates NOTIFY candidatesChanged)
    Q_PROPERTY(std::optional<QByteArray> previewPDF READ previewPDF NOTIFY previewPDFChanged)
    Q_PROPERTY(std::int64_t previewPageCount READ previewPageCount NOTIFY previewPageCountChanged)
    Q_PROPERTY(bool previewTruncated READ previewTruncated NOTIFY previewTruncatedChanged)
    Q_PROPERTY(bool isRenderingPreview READ isRenderingPreview NOTIFY isRenderingPreviewChanged)
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY isExportingChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool showingItems READ showingItems WRITE setShowingItems NOTIFY showingItemsChanged)
    Q_PROPERTY(bool showingGuide READ showingGuide WRITE setShowingGuide NOTIFY showingGuideChanged)
    Q_PROPERTY(bool isReadingScreenshots READ isReadingScreenshots NOTIFY isReadingScreenshotsChanged)
    Q_PROPERTY(std::int64_t screenshotsRead READ screenshotsRead NOTIFY screenshotsReadChanged)
    Q_PROPERTY(std::int64_t screenshotsTotal READ screenshotsTotal NOTIFY screenshotsTotalChanged)
    Q_PROPERTY(bool showingReadingProgress READ showingReadingProgress WRITE setShowingReadingProgress NOTIFY
                   showingReadingProgressChanged)

public:
    // Which screen the window shows.
    enum class Phase {
        needsFolder, // no folder is open: the start screen
        scanning,    // a folder was opened and its first scan runs: the full-window progress
        ready,       // a scan result is in: the main window
    };
    Q_ENUM(Phase)

    // The defaults keys of the stored settings record (its JSON bytes) and of the folder's bookmark.
    static constexpr const char* kSettingsKey = "settings";
    static constexpr const char* kBookmarkKey = FolderAccess::kBookmarkKey;
    // The preview shows at most this many items, rendered this long after the last change.
    static constexpr std::size_t kPreviewItemLimit = 250;
    static constexpr int kPreviewDelayMilliseconds = 250;
    // The reading-progress sheet appears when the screenshot pass still runs this long after it began.
    static constexpr int kSheetDelayMilliseconds = 400;

    // The default state, the updater created and started, then the settings record stored under
    // "settings" (when it decodes). The real core is used unless `calls` says otherwise.
    explicit AppModel(std::shared_ptr<Defaults> defaults, QObject* parent = nullptr);
    AppModel(std::shared_ptr<Defaults> defaults, CoreCalls calls, QObject* parent = nullptr);
    ~AppModel() override;

    // The open and save panels. Without a presenter every panel counts as cancelled.
    void setPanelPresenter(std::shared_ptr<PanelPresenter> presenter);
    // Shows written files; a DesktopRevealer unless set otherwise.
    void setFileRevealer(std::shared_ptr<FileRevealer> revealer);
    Defaults& defaults() const { return *defaults_; }

    // ---- Fields, in order ----

    // The software updater, for the two update menu commands.
    Updater* updater() const { return updater_; }
    Phase phase() const { return phase_; }
    // The open materials folder.
    const std::optional<std::filesystem::path>& folder() const { return folder_; }
    // The last scan result.
    const std::optional<ScanResult>& scan() const { return *scan_; }
    // The built-in example folder is open (no settings change is stored meanwhile).
    bool isDemo() const { return isDemo_; }
    // The one settings record. Views write a copy with one field replaced through setSettings.
    const Settings& settings() const { return settings_; }
    // The items that go into the PDF, in selection order.
    const std::vector<Evidence>& selected() const { return *selected_; }
    // Every item the user may pick, by date (equal dates in source order). Made on first read after a
    // change: a view that does not show them costs nothing.
    const std::vector<Evidence>& candidates() const;
    // The last preview document.
    const std::optional<QByteArray>& previewPDF() const { return previewPDF_; }
    std::int64_t previewPageCount() const { return previewPageCount_; }
    // The last preview holds only the first kPreviewItemLimit items.
    bool previewTruncated() const { return previewTruncated_; }
    // A preview render is under way (a spinner).
    bool isRenderingPreview() const { return isRenderingPreview_; }
    bool isExporting() const { return isExporting_; }
    // The message of the last failed action; the window's alert shows it and sets it back to none.
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    // The hand-pick sheet is shown.
    bool showingItems() const { return showingItems_; }
    // The export guide is shown.
    bool showingGuide() const { return showingGuide_; }
    // The screenshot pass is under way (export refused, preview notes it).
    bool isReadingScreenshots() const { return isReadingScreenshots_; }
    std::int64_t screenshotsRead() const { return screenshotsRead_; }
    std::int64_t screenshotsTotal() const { return screenshotsTotal_; }
    // The reading-progress sheet is shown.
    bool showingReadingProgress() const { return showingReadingProgress_; }

    // Every assignment runs the settings change observer: an equal record changes nothing; otherwise the
    // record is stored (not while the example is open), the selection recomputed and a preview
    // scheduled, and a changed date order or time zone also starts a rescan.
    void setSettings(const Settings& settings);
    void setErrorMessage(const std::optional<QString>& message);
    void setShowingItems(bool showing);
    void setShowingGuide(bool showing);
    void setShowingReadingProgress(bool showing);

    // ---- Hand-picks and summaries ----
    // These read `scan` and `selected`: follow scanChanged and selectedChanged to show them.

    // Ticks a whole source in or out (its id leaves or joins settings.excludedSources).
    void setIncluded(const Source& source, bool included);
    // Ticks one item in or out against the automatic proposal.
    void setSelected(const Evidence& item, bool selected);
    // Back to the automatic choice: both item sets emptied; excluded sources stay.
    void resetHandPicks();
    // Whether the item is in `selected`.
    bool isSelected(const Evidence& item) const;
    // The senders of all conversations, each once, in order of first appearance.
    std::vector<std::string> senders() const;
    // Some source is a Messenger or Instagram conversation (their times need a zone).
    bool hasUTCChats() const;
    // The time-zone picker's identifiers, ascending: a fixed list and the system's current zone.
    static const std::vector<std::string>& commonTimeZones();
    // One line such as "24 messages, 6 photos, 1 document", or "Nothing".
    const QString& summary() const { return summary_; }
    // The selected items that are not chat system lines.
    std::int64_t exportCount() const { return exportCount_; }
    // Every month between the first and the last selected item that holds none, as "MMM yyyy".
    const QStringList& gapMonths() const { return gapMonths_; }

    // ---- Operations ----

    // Starts text recognition warming up in the background and opens the bookmarked folder, if any.
    QFuture<void> start();
    // The folder panel; a chosen folder is bookmarked, ends the example, clears the hand-picks and
    // excluded sources and is opened.
    QFuture<void> chooseFolder();
    // Opens the folder (phase scanning) and scans it.
    QFuture<void> open(const std::filesystem::path& folder);
    // Forgets the bookmark, the folder, the scan and the preview; back to the start screen.
    void closeFolder();
    // Shows a panel through the presenter; yields the chosen location or none.
    QFuture<std::optional<std::filesystem::path>> present(const Panel& panel);
    // Scans the open folder again, then reads the text of its screenshots. Only the newest request's
    // scan is applied, and a pass's texts only over the scan it read.
    QFuture<void> rescan();
    // Renders every selected item, splits by settings.maxFileMB, asks where to save, writes atomically
    // and shows the written files.
    QFuture<void> exportPDF();

    // The document name of the exported files: title and applicant joined by " - ", "/" made "-".
    static QString documentName(const Settings& settings);
    // settings.maxFileMB in bytes; none for no limit (0, negative, or beyond 64 bits).
    static std::optional<std::int64_t> byteLimit(std::int64_t maxFileMB);

public Q_SLOTS:
    // Writes and opens the built-in example folder (the start screen's "Try an example").
    QFuture<void> tryExample();

Q_SIGNALS:
    void phaseChanged();
    void folderChanged();
    void scanChanged();
    void isDemoChanged();
    void settingsChanged();
    void selectedChanged();
    void candidatesChanged();
    void previewPDFChanged();
    void previewPageCountChanged();
    void previewTruncatedChanged();
    void isRenderingPreviewChanged();
    void isExportingChanged();
    void errorMessageChanged();
    void showingItemsChanged();
    void showingGuideChanged();
    void isReadingScreenshotsChanged();
    void screenshotsReadChanged();
    void screenshotsTotalChanged();
    void showingReadingProgressChanged();
    // A preview render ended and its result was applied (published, or kept the old preview on failure).
    void previewFinished();

private:
    // Writes the field and emits the signal when the value differs.
    template <typename T, typename Signal> void assign(T& field, T value, Signal changed) {
        if (field == value) {
            return;
        }
        field = std::move(value);
        Q_EMIT(this->*changed)();
    }

    void observeSettings(const Settings& previous);
    void save();
    std::optional<Settings> storedSettings() const;
    void setPhase(Phase phase);
    void setFolder(std::optional<std::filesystem::path> folder);
    // An item of the scan by its place, with its date.
    struct ItemRef {
        Date date = 0;
        std::uint32_t source = 0;
        std::uint32_t item = 0;
        bool operator==(const ItemRef&) const = default;
    };
    using SharedScan = std::shared_ptr<const std::optional<ScanResult>>;
    using SharedRefs = std::shared_ptr<const std::vector<ItemRef>>;
    // Every item of a scan stably sorted by date: the candidates before any filter.
    static std::vector<ItemRef> itemsByDate(const ScanResult& scan);
    static std::vector<Evidence> itemsAt(const std::vector<ItemRef>& refs, const ScanResult& scan);
    // A scan result with its items in date order, both made on a worker thread.
    struct Scanned {
        SharedScan scan;
        SharedRefs byDate;
    };
    static Scanned withDateOrder(ScanResult result);

    void setScan(SharedScan scan, SharedRefs byDate);
    void setIsDemo(bool isDemo);
    void setPreview(std::optional<QByteArray> pdf);
    void setPreviewPageCount(std::int64_t count);
    void setPreviewTruncated(bool truncated);
    void setIsRenderingPreview(bool rendering);
    void setIsExporting(bool exporting);
    void setIsReadingScreenshots(bool reading);
    void setScreenshotsRead(std::int64_t count);
    void setScreenshotsTotal(std::int64_t count);

    void guessOwnerName();
    void recompute();
    void readScreenshots(SharedScan result, const std::filesystem::path& folder, std::int64_t total,
                         std::shared_ptr<QPromise<void>> done);
    void schedulePreview();
    void cancelPreview();
    void renderPreview();
    void saveParts(std::shared_ptr<const std::vector<std::string>> parts, std::optional<std::int64_t> limit,
                   const QString& name, std::shared_ptr<QPromise<void>> done);
    void updateSummaries();

    std::shared_ptr<Defaults> defaults_;
    CoreCalls calls_;
    std::shared_ptr<PanelPresenter> presenter_;
    std::shared_ptr<FileRevealer> revealer_;

    Updater* updater_ = nullptr;
    Phase phase_ = Phase::needsFolder;
    std::optional<std::filesystem::path> folder_;
    // Shared with background work that copies from it; replaced whole, never changed in place.
    SharedScan scan_;
    SharedRefs scanByDate_;
    bool isDemo_ = false;
    Settings settings_;
    std::shared_ptr<const std::vector<Evidence>> selected_;
    // The candidates as places in candidatesScan_, and their items once read.
    std::vector<ItemRef> candidateRefs_;
    SharedScan candidatesScan_;
    mutable std::shared_ptr<const std::vector<Evidence>> candidates_;
    mutable bool candidatesRead_ = true;
    std::optional<QByteArray> previewPDF_;
    std::int64_t previewPageCount_ = 0;
    bool previewTruncated_ = false;
    bool isRenderingPreview_ = false;
    bool isExporting_ = false;
    std::optional<QString> errorMessage_;
    bool showingItems_ = false;
    bool showingGuide_ = false;
    bool isReadingScreenshots_ = false;
    std::int64_t screenshotsRead_ = 0;
    std::int64_t screenshotsTotal_ = 0;
    bool showingReadingProgress_ = false;
    std::unordered_set<std::string> selectedIDs_;

    // Derived from `selected` when it changes.
    QString summary_ = "Nothing";
    std::int64_t exportCount_ = 0;
    QStringList gapMonths_;

    // Rescans: each request takes the next generation; only the newest one's scan is applied.
    std::uint64_t rescanGeneration_ = 0;
    std::stop_source scanStop_;
    std::stop_source readingStop_;
    int passesRunning_ = 0;
    // The selection is rebuilt only when the scan or a field it depends on changed.
    SharedScan selectionScan_;
    std::optional<Settings> selectionSettings_;

    // The pending preview: the wait, then the render; each request takes the next generation.
    QTimer previewTimer_;
    std::uint64_t previewGeneration_ = 0;
    // What the pending preview renders, taken when it was scheduled.
    std::shared_ptr<const std::vector<Evidence>> previewSelected_;
    std::shared_ptr<const std::optional<ScanResult>> previewScan_;
    Settings previewSettings_;
    bool previewTruncation_ = false;
    std::stop_source previewStop_;
};

} // namespace orvanta
