// Rescans, the owner-name guess, the selection's order and the screenshot pass.
#include "ModelFixture.h"

#include "model/Selection.h"
#include "scanning/ScreenshotText.h"

#include <QSignalSpy>

#include <thread>

using namespace orvanta;
using namespace orvanta::test;
namespace fs = std::filesystem;

namespace {

// Checks what the model does with results that arrive late or out of order: scans, rescans and the
// screenshot pass, and the candidates and owner name derived from them. Opening a folder runs a
// scan and then, if there are screenshots, a pass that fills in their texts while the window is
// already usable. Gates hold a scan or a pass at a chosen point, so that a test can close the
// folder or start a rescan in between. The scans read the fixture's scanned value when they run,
// so a test can change it before a rescan.
struct ScanningTest : ModelFixture {
    Gate readingGate;
    // Read when a pass starts. Once readingGate is open, later passes go through it without
    // waiting.
    bool holdReading = false;
    // Milliseconds per screenshot, so with the three screenshots below a pause of 250 makes a pass
    // of 750 ms.
    int readingPause = 0;

    ScanningTest() {
        std::vector<Evidence> shots;
        for (int i = 1; i <= 3; ++i) {
            // Sources keep this order, so sources[1] in the tests is the screenshot source and
            // sources[0] the chat.
            shots.push_back(item(ItemKind::screenshot, utc(2024, 2, i), "", "shot", i, "Screenshot"));
        }
        scanned = scanOf({chat("chat", 20), source("screenshots", SourceKind::screenshots, shots)});
    }

    // The pass: each screenshot gets one box, with a report after it.
    CoreCalls readingCalls() {
        CoreCalls calls = fakeCalls();
        // The stop token is ignored on purpose of the calls that use it: a cancelled pass still
        // runs to its end and reports, and the model has to cope with that.
        calls.recognizeScreenshots = [this](ScanResult& result, const auto& progress, std::stop_token) {
            if (holdReading) {
                readingGate.pass();
            }
            // Counted before the first box is applied, so the total stays the same through all
            // reports of a pass.
            const std::int64_t total = Scanner::screenshotsToRead(result);
            std::int64_t done = 0;
            for (Source& source : result.sources) {
                for (Evidence& shot : source.items) {
                    if (source.kind == SourceKind::screenshots) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(readingPause));
                        Scanner::applyTextBoxes(shot, {TextBox{"read text", 0, 0, 1, 0.1}});
                        // The count is raised before the report, so three screenshots report 1, 2,
                        // 3 and the last report equals the total.
                        progress(++done, total);
                    }
                }
            }
        };
        return calls;
    }
};

// Follows one long pass from opening to the end: the phase turns ready first, the texts come
// after, and the future ends last.
TEST_F(ScanningTest, FirstScanReadsScreenshotsInTheBackgroundWithProgress) {
    readingPause = 250;
    auto model = makeModel(readingCalls());
    // Created before open, so it sees both changes of phase: to scanning and then to ready.
    QSignalSpy phase(model.get(), &AppModel::phaseChanged);
    std::vector<std::int64_t> reports;
    QObject::connect(model.get(), &AppModel::screenshotsReadChanged,
                     [&] { reports.push_back(model->screenshotsRead()); });
    QSignalSpy sheet(model.get(), &AppModel::showingReadingProgressChanged);
    QFuture<void> opened = model->open(scratch.path().toStdString());
    // open sets the phase before it returns, without waiting for the event loop.
    EXPECT_EQ(model->phase(), AppModel::Phase::scanning);
    ASSERT_TRUE(waitUntil([&] { return model->phase() == AppModel::Phase::ready; }));
    // The window is ready while the text is still being read.
    EXPECT_TRUE(model->isReadingScreenshots());
    EXPECT_EQ(model->screenshotsTotal(), 3);
    // The first screenshot takes 250 ms, so no text can be in the scan yet.
    EXPECT_TRUE(model->scan()->sources[1].items[0].textBoxes.empty());
    ASSERT_TRUE(wait(opened));
    EXPECT_FALSE(model->isReadingScreenshots());
    // Each report reaches the property in order, and none is skipped or repeated.
    EXPECT_EQ(reports, (std::vector<std::int64_t>{1, 2, 3}));
    // A pass of 0.75 s outlasts the 0.4 s of the sheet's delay: shown, then closed.
    EXPECT_EQ(sheet.count(), 2);
    EXPECT_FALSE(model->showingReadingProgress());
    EXPECT_EQ(model->scan()->sources[1].items[0].text, "read text");
    EXPECT_EQ(phase.count(), 2);
}

// A pass without pauses ends before the sheet's delay is over, so the sheet must never open. A
// scan without screenshots starts no pass at all.
TEST_F(ScanningTest, ShortPassNeverShowsTheSheetAndAFolderWithoutScreenshotsHasNone) {
    auto model = makeModel(readingCalls());
    QSignalSpy sheet(model.get(), &AppModel::showingReadingProgressChanged);
    QSignalSpy reading(model.get(), &AppModel::isReadingScreenshotsChanged);
    ASSERT_TRUE(wait(model->open(scratch.path().toStdString())));
    EXPECT_EQ(reading.count(), 2);
    // Waits past the 0.4 s delay, since a timer left running after the pass would open the sheet
    // only then.
    spin(450);
    EXPECT_EQ(sheet.count(), 0);

    scanned = scanOf({chat("chat", 5)});
    reading.clear();
    ASSERT_TRUE(wait(model->rescan()));
    EXPECT_EQ(reading.count(), 0);
    // With no new pass, the total keeps the 3 of the last one.
    EXPECT_EQ(model->screenshotsTotal(), 3);
}

// Closing the folder asks the running scan to stop, and whatever the scan still returns is thrown
// away.
TEST_F(ScanningTest, ClosingTheFolderDuringTheScanDropsItsResult) {
    Gate scanGate;
    std::stop_token scanStop;
    CoreCalls calls = fakeCalls();
    auto scan = calls.scan;
    calls.scan = [&scanGate, &scanStop, scan](const fs::path& folder, DateOrder order, const std::string& zone,
                                              std::stop_token stop) {
        // Stored before the gate, so the token can be checked as soon as the gate is reached.
        scanStop = stop;
        scanGate.pass();
        return scan(folder, order, zone, stop);
    };
    auto model = makeModel(calls);
    QFuture<void> opened = model->open(scratch.path().toStdString());
    ASSERT_TRUE(waitUntil([&] { return scanGate.reached(); }));
    model->closeFolder();
    EXPECT_TRUE(scanStop.stop_requested());
    // Created after the folder was closed, so it counts what the late result does and not the
    // closing itself.
    QSignalSpy scanSpy(model.get(), &AppModel::scanChanged);
    scanGate.open();
    // The future still has to finish, or a caller waiting for it would hang after the folder is
    // closed.
    ASSERT_TRUE(wait(opened));
    EXPECT_EQ(model->phase(), AppModel::Phase::needsFolder);
    EXPECT_FALSE(model->scan());
    EXPECT_EQ(scanSpy.count(), 0);
}

// Closes the folder from inside the signal that announces the pass. The pass runs on, and at its
// end the flags have to fall although there is no scan left to put the texts in.
TEST_F(ScanningTest, ClosingTheFolderDuringThePassResetsTheFlagsAndKeepsNoScan) {
    holdReading = true;
    auto model = makeModel(readingCalls());
    // A lambda without a context object is called directly, so closeFolder re-enters the model in
    // the middle of its own signal. When the flag falls again, the condition is false and nothing
    // more happens.
    QObject::connect(model.get(), &AppModel::isReadingScreenshotsChanged, [&] {
        if (model->isReadingScreenshots()) {
            model->closeFolder();
        }
    });
    QSignalSpy selected(model.get(), &AppModel::selectedChanged);
    QFuture<void> opened = model->open(scratch.path().toStdString());
    ASSERT_TRUE(waitUntil([&] { return readingGate.reached(); }));
    // The gate holds the pass for longer than the sheet's delay, so there is an open sheet to be
    // closed.
    EXPECT_TRUE(waitUntil([&] { return model->showingReadingProgress(); }));
    // Taken before the pass may end, so the comparison below covers what its end does: without a
    // scan it must not recompute the selection.
    const int selectedBefore = static_cast<int>(selected.count());
    readingGate.open();
    ASSERT_TRUE(wait(opened));
    EXPECT_FALSE(model->isReadingScreenshots());
    EXPECT_FALSE(model->showingReadingProgress());
    EXPECT_FALSE(model->scan());
    EXPECT_EQ(selected.count(), selectedBefore);
}

// The older scan finishes after the newer one. Results count by the order in which the scans were
// started, not by the order in which they arrive.
TEST_F(ScanningTest, OnlyTheNewestRescanIsApplied) {
    // The first scan (day first) is held until the second (month first) has been applied.
    Gate firstGate;
    CoreCalls calls = fakeCalls();
    auto scan = calls.scan;
    calls.scan = [&](const fs::path& folder, DateOrder order, const std::string& zone, std::stop_token stop) {
        ScanResult result = scan(folder, order, zone, stop);
        // Writes the date order into the first source's name, so the scan in the model tells which
        // run it came from.
        result.sources[0].name = std::string(toText(order));
        // Held after its result is complete, so what arrives late is a full but stale scan.
        if (order == DateOrder::dayFirst) {
            firstGate.pass();
        }
        return result;
    };
    auto model = makeModel(calls);
    Settings next = model->settings();
    // Set before the folder opens, so that the first scan is the one the gate holds.
    next.dateOrder = DateOrder::dayFirst;
    model->setSettings(next);
    spin(10); // the rescan this starts finds no folder
    QFuture<void> first = model->open(scratch.path().toStdString());
    ASSERT_TRUE(waitUntil([&] { return firstGate.reached(); }));
    next.dateOrder = DateOrder::monthFirst;
    // A new date order starts a rescan by itself, without a call of rescan.
    model->setSettings(next);
    ASSERT_TRUE(waitUntil([&] { return model->scan().has_value(); }));
    EXPECT_EQ(model->scan()->sources[0].name, "Month / Day");
    EXPECT_EQ(model->phase(), AppModel::Phase::ready);
    firstGate.open();
    ASSERT_TRUE(wait(first));
    // Gives a stale result that is still queued the time to arrive before the name is checked
    // again.
    spin(20);
    EXPECT_EQ(model->scan()->sources[0].name, "Month / Day");
}

// A pass and a rescan overlap. The pass belongs to the scan still on show, so its texts go in
// there, and the rescan must not lose them when it replaces that scan.
TEST_F(ScanningTest, TextsReadWhileARescanRunsAreKeptUntilItsScanArrives) {
    // The pass is held; so is every scan after the first.
    holdReading = true;
    Gate scanGate;
    CoreCalls calls = readingCalls();
    auto scan = calls.scan;
    calls.scan = [&, scan](const fs::path& folder, DateOrder order, const std::string& zone, std::stop_token stop) {
        // The counter is still 0 when the first scan gets here, because the inner scan raises it
        // afterwards. The first scan therefore passes and the second waits.
        if (scans > 0) {
            scanGate.pass();
        }
        return scan(folder, order, zone, stop);
    };
    auto model = makeModel(calls);
    QFuture<void> opened = model->open(scratch.path().toStdString());
    ASSERT_TRUE(waitUntil([&] { return readingGate.reached(); }));
    QFuture<void> rescanned = model->rescan();
    ASSERT_TRUE(waitUntil([&] { return scanGate.reached(); }));
    readingGate.open();
    // The first future ends while the rescan is still held, so open does not wait for a rescan
    // started later.
    ASSERT_TRUE(wait(opened));
    // Exportable again, and the screenshots have the texts that mask the hidden words.
    EXPECT_FALSE(model->isReadingScreenshots());
    EXPECT_EQ(model->scan()->sources[1].items[0].text, "read text");
    scanGate.open();
    ASSERT_TRUE(wait(rescanned));
    EXPECT_EQ(model->scan()->sources[1].items[0].text, "read text");
    // Merging the two results must not start a third scan.
    EXPECT_EQ(scans, 2);
}

// A name that is a sender in the scan stays. Otherwise the sender whose name contains the
// applicant takes its place, or the name is cleared.
TEST_F(ScanningTest, OwnerNameGuess) {
    const struct {
        const char* owner;
        const char* applicant;
        const char* guessed;
    } cases[] = {
        {"", "anna", "Anna B."},      // contained, ignoring case
        {"Tom", "Anna", "Tom"},       // a sender already: kept
        {"Nobody", "Zed", ""},        // not a sender, and nobody contains the applicant
        {"Nobody", "", ""},           // no applicant: no guess
        {"", "Tom", "Tom"},
    };
    for (const auto& c : cases) {
        auto model = makeModel(readingCalls());
        Settings settings = model->settings();
        settings.ownerName = c.owner;
        settings.applicant = c.applicant;
        // Set before the folder opens, because the guess is made from the senders of the scan that
        // arrives. Both names are written in every round, so nothing carries over from the stored
        // settings.
        model->setSettings(settings);
        ASSERT_TRUE(wait(model->open(scratch.path().toStdString())));
        EXPECT_EQ(model->settings().ownerName, c.guessed) << c.owner << " / " << c.applicant;
        // The guess is also saved, so the stored settings and the model's agree.
        EXPECT_EQ(Settings::decode(stored(AppModel::kSettingsKey)->toStdString())->ownerName, c.guessed);
    }
}

// Merges sources that are not sorted themselves. a:2 is one second before March 2 and comes first,
// then a:1 and b:1 share a time and keep the order of their sources.
TEST_F(ScanningTest, CandidatesAreByDateWithTiesInSourceOrder) {
    Source first = source("a", SourceKind::whatsapp,
                          {item(ItemKind::message, utc(2024, 3, 2), "Anna", "a", 1),
                           item(ItemKind::message, utc(2024, 3, 1, 23, 59, 59), "Anna", "a", 2),
                           item(ItemKind::message, utc(2024, 3, 4), "Anna", "a", 3)});
    Source second = source("b", SourceKind::whatsapp,
                           {item(ItemKind::message, utc(2024, 3, 2), "Tom", "b", 1),
                            item(ItemKind::call, utc(2024, 3, 3, 12), "Tom", "b", 2)});
    // A source without items must not disturb the merge.
    scanned = scanOf({first, second, source("empty", SourceKind::photos, {})});
    auto model = openModel();
    std::vector<std::string> order;
    for (const Evidence& candidate : model->candidates()) {
        order.push_back(candidate.id());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"a:2", "a:1", "b:1", "b:2", "a:3"}));
    EXPECT_TRUE(model->isSelected(model->candidates()[0]));

    // Each change of the sources or the window gives what the selection's own candidates give, sorted.
    QSignalSpy changed(model.get(), &AppModel::candidatesChanged);
    // The steps build on one another, since each starts from the model's current settings. The
    // flag says whether the list changes, and with it whether the signal may be sent.
    const struct {
        std::function<void(Settings&)> change;
        bool differs;
    } steps[] = {
        {[](Settings& s) { s.excludedSources = {"empty"}; }, false},
        {[](Settings& s) { s.excludedSources = {"a"}; }, true},
        {[](Settings& s) { s.excludedItems = {"b:1"}; }, false},
        {[](Settings& s) {
             s.excludedSources.clear();
             s.limitDates = true;
             s.rangeStart = utc(2024, 3, 2, 18);
             s.rangeEnd = utc(2024, 3, 3, 6);
         },
         true},
        {[](Settings& s) { s.rangeEnd = utc(2024, 3, 3, 7); }, false},
        {[](Settings& s) { s.limitDates = false; }, true},
    };
    for (const auto& step : steps) {
        changed.clear();
        Settings next = model->settings();
        step.change(next);
        model->setSettings(next);
        std::vector<Evidence> expected = Selection::candidates(*model->scan(), model->settings());
        // The sort has to be stable, or items with equal dates could leave their source order and
        // differ from the model's list.
        std::ranges::stable_sort(expected, {}, &Evidence::date);
        EXPECT_EQ(model->candidates(), expected);
        EXPECT_EQ(changed.count(), step.differs ? 1 : 0);
    }
}

// The rescan moves the kept chat from index 0 to index 1 while the candidates stay equal. Anything
// remembered by source position is out of date after that, and the next change would show it.
TEST_F(ScanningTest, CandidatesFollowAChangeAfterARescanThatMovedTheSources) {
    // The first scan has one chat; the rescan finds a second one, switched off, sorted before it.
    const Date day = utc(2024, 5, 1);
    const Source kept = source("kept", SourceKind::whatsapp, {item(ItemKind::message, day, "Anna", "kept", 1)});
    const Source found = source("found", SourceKind::whatsapp, {item(ItemKind::message, day, "Tom", "found", 1)});
    scanned = scanOf({kept});
    auto model = openModel();
    Settings next = model->settings();
    // The id is not in the scan yet. The exclusion is kept and applies once the rescan finds the
    // source.
    next.excludedSources = {"found"};
    model->setSettings(next);
    scanned = scanOf({found, kept});
    QSignalSpy changed(model.get(), &AppModel::candidatesChanged);
    ASSERT_TRUE(wait(model->rescan()));
    EXPECT_EQ(changed.count(), 0) << "the same candidates";

    // One write that swaps which chat is on: the candidate sits where the other one sat before.
    next.excludedSources = {"kept"};
    model->setSettings(next);
    // Both lists hold one item with the same date at the same place, so the change shows only if
    // the items themselves are compared.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model->candidates(), Selection::candidates(*model->scan(), model->settings()));
}

// After the folder is closed, a changed setting is stored but starts neither a new selection nor a
// preview.
TEST_F(ScanningTest, WithoutAScanNothingIsRecomputed) {
    auto model = openModel();
    model->closeFolder();
    const std::vector<Evidence> before = model->selected();
    QSignalSpy selected(model.get(), &AppModel::selectedChanged);
    QSignalSpy preview(model.get(), &AppModel::isRenderingPreviewChanged);
    Settings next = model->settings();
    next.messagesPerMonth = 1;
    model->setSettings(next);
    // Long enough for the preview's debounce to run out, so a render started by mistake would be
    // seen.
    spin(300);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(preview.count(), 0);
    EXPECT_EQ(model->selected(), before);
}

} // namespace
