// The stored settings record, the settings change observer, choosing, opening and closing folders.
#include "ModelFixture.h"

#include <QSignalSpy>

using namespace orvanta;
using namespace orvanta::test;
namespace fs = std::filesystem;

namespace {

using StateTest = ModelFixture;

TEST_F(StateTest, StoredRecordThatDiffersIsTakenAndStoredAgain) {
    Settings record;
    record.title = "Our story";
    record.dateOrder = DateOrder::dayFirst;
    // Stored with spacing that the encoder does not write: storing again re-encodes it.
    QByteArray bytes = QByteArray::fromStdString(record.encode());
    // The values hold no comma, so this changes the spacing between fields and not the record
    // itself.
    bytes.replace(",", ", ");
    defaults()->setValue(AppModel::kSettingsKey, bytes);
    auto model = makeModel();
    // start() is never called here: the stored settings have to be in place once makeModel()
    // returns.
    EXPECT_EQ(model->settings(), record);
    EXPECT_EQ(*stored(AppModel::kSettingsKey), QByteArray::fromStdString(record.encode()));
    // The rescan that the changed date order starts finds no folder.
    spin(50);
    EXPECT_EQ(scans, 0);
    EXPECT_EQ(model->phase(), AppModel::Phase::needsFolder);
}

// Two things could ask for a scan at launch, the date order that differs from the default and the
// bookmarked folder. Together they must lead to one scan, made with the stored order.
TEST_F(StateTest, ChangedDateOrderAtLaunchScansTheRestoredFolderOnce) {
    Settings record;
    record.dateOrder = DateOrder::monthFirst;
    defaults()->setValue(AppModel::kSettingsKey, QByteArray::fromStdString(record.encode()));
    defaults()->setValue(AppModel::kBookmarkKey, QByteArray::fromStdString(scratch.path().toStdString()));
    auto model = makeModel();
    ASSERT_TRUE(wait(model->start()));
    // Leaves time for a second scan to show up before the count is checked.
    spin(50);
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(lastScanOrder(), DateOrder::monthFirst);
    EXPECT_EQ(model->phase(), AppModel::Phase::ready);
}

TEST_F(StateTest, UndecodableBytesLeaveTheDefaultsUntilTheFirstChange) {
    // Well-formed JSON, but with a number where the title's text belongs, so decoding the record
    // fails.
    defaults()->setValue(AppModel::kSettingsKey, QByteArray("{\"title\": 5}"));
    auto model = makeModel();
    EXPECT_EQ(model->settings().title, Settings().title);
    // Making the model must not overwrite bytes it could not read; the first setSettings() with a
    // changed value replaces them.
    EXPECT_EQ(*stored(AppModel::kSettingsKey), QByteArray("{\"title\": 5}"));
    Settings next = model->settings();
    next.title = "Changed";
    model->setSettings(next);
    EXPECT_EQ(Settings::decode(stored(AppModel::kSettingsKey)->toStdString())->title, "Changed");
}

TEST_F(StateTest, TitleChangeIsStoredRecomputedAndPreviewedWithoutRescan) {
    auto model = openModel();
    // Waits for the first preview, so that its render is not counted among those the title change
    // causes.
    ASSERT_TRUE(waitUntil([&] { return model->previewPDF().has_value(); }));
    const int scansBefore = scans;
    const int rendersBefore = renders;
    QSignalSpy settingsSpy(model.get(), &AppModel::settingsChanged);
    QSignalSpy selectedSpy(model.get(), &AppModel::selectedChanged);
    QSignalSpy previewSpy(model.get(), &AppModel::previewPDFChanged);

    Settings next = model->settings();
    model->setSettings(next); // equal: nothing at all
    EXPECT_EQ(settingsSpy.count(), 0);
    next.title = "A new title";
    model->setSettings(next);
    EXPECT_EQ(settingsSpy.count(), 1);
    EXPECT_EQ(Settings::decode(stored(AppModel::kSettingsKey)->toStdString())->title, "A new title");
    ASSERT_TRUE(waitUntil([&] { return previewSpy.count() == 1; }));
    // One change gives one render with the new title. The selection does not notify and the folder
    // is not read again, as neither depends on the title.
    EXPECT_EQ(renders, rendersBefore + 1);
    EXPECT_EQ(lastRendered().settings.title, "A new title");
    EXPECT_EQ(selectedSpy.count(), 0);
    EXPECT_EQ(scans, scansBefore);
}

TEST_F(StateTest, DateOrderOrZoneChangeAlsoRescans) {
    auto model = openModel();
    for (const auto& change : std::vector<std::function<void(Settings&)>>{
             [](Settings& s) { s.dateOrder = DateOrder::monthFirst; },
             [](Settings& s) { s.timeZoneID = "Asia/Tokyo"; }}) {
        const int before = scans;
        // Each pass starts from the model's current settings, so the changes add up: the second
        // pass has the Tokyo zone and still the month-first order. That is why the check after the
        // loop expects monthFirst from the last scan.
        Settings next = model->settings();
        change(next);
        model->setSettings(next);
        // The record is stored by the time setSettings() returns, while the scan has to be waited
        // for.
        EXPECT_EQ(*Settings::decode(stored(AppModel::kSettingsKey)->toStdString()), next);
        ASSERT_TRUE(waitUntil([&] { return scans == before + 1; }));
    }
    EXPECT_EQ(lastScanOrder(), DateOrder::monthFirst);
}

TEST_F(StateTest, CancelledFolderPanelChangesNothing) {
    auto model = openModel();
    Settings picks = model->settings();
    // A hand pick that choosing a folder would clear, so that a cancelled panel can be seen to
    // leave it alone.
    picks.excludedSources = {"chat"};
    model->setSettings(picks);
    // Differs from the open folder's path, so a bookmark written despite the cancel would show up.
    defaults()->setValue(AppModel::kBookmarkKey, QByteArray("/kept"));
    const int before = scans;
    // An answer without a path stands for the cancelled panel.
    panels->answers.push_back(std::nullopt);
    ASSERT_TRUE(wait(model->chooseFolder()));
    ASSERT_EQ(panels->panels.size(), 1u);
    const Panel& panel = panels->panels.front();
    EXPECT_EQ(panel.kind, Panel::Kind::chooseFolder);
    EXPECT_EQ(panel.prompt, "Choose");
    EXPECT_EQ(panel.message, "Choose the folder with your chat exports, photos and documents.");
    EXPECT_EQ(model->settings(), picks);
    EXPECT_EQ(model->folder(), fs::path(scratch.path().toStdString()));
    EXPECT_EQ(stored(AppModel::kBookmarkKey), QByteArray("/kept"));
    EXPECT_EQ(scans, before);
}

TEST_F(StateTest, ChosenFolderIsBookmarkedClearedOfHandPicksAndOpened) {
    auto model = makeModel();
    Settings picks = model->settings();
    // The title is no hand pick: it has to survive the new folder, while the three lists below are
    // emptied.
    picks.title = "Kept";
    picks.excludedSources = {"chat"};
    picks.excludedItems = {"chat:1"};
    picks.addedItems = {"chat:2"};
    model->setSettings(picks);
    QSignalSpy settingsSpy(model.get(), &AppModel::settingsChanged);
    QSignalSpy phaseSpy(model.get(), &AppModel::phaseChanged);
    // When the scan starts, the three writes have been made.
    int writesBeforeScan = -1;
    // Reads the count at the moment the phase turns to scanning. Checking after chooseFolder() has
    // finished could not tell whether the lists were emptied before the scan or after it.
    QObject::connect(model.get(), &AppModel::phaseChanged, [&] {
        if (model->phase() == AppModel::Phase::scanning) {
            writesBeforeScan = static_cast<int>(settingsSpy.count());
        }
    });
    const fs::path folder = scratch.path().toStdString();
    panels->answers.push_back(folder);
    ASSERT_TRUE(wait(model->chooseFolder()));
    // One notification for each of the three lists, as each held an entry.
    EXPECT_EQ(writesBeforeScan, 3);
    EXPECT_EQ(model->folder(), folder);
    EXPECT_EQ(model->phase(), AppModel::Phase::ready);
    // Once to scanning and once to ready.
    EXPECT_EQ(phaseSpy.count(), 2);
    EXPECT_EQ(model->settings().title, "Kept");
    EXPECT_TRUE(model->settings().excludedSources.empty());
    EXPECT_TRUE(model->settings().excludedItems.empty());
    EXPECT_TRUE(model->settings().addedItems.empty());
    EXPECT_EQ(stored(AppModel::kBookmarkKey), QByteArray::fromStdString(folder.native()));

    // Already empty: the three writes change nothing.
    settingsSpy.clear();
    // The same folder again, with the lists emptied by the first choice, so no settings
    // notification may come.
    panels->answers.push_back(folder);
    ASSERT_TRUE(wait(model->chooseFolder()));
    EXPECT_EQ(settingsSpy.count(), 0);
}

TEST_F(StateTest, CloseFolderThenRestartStaysOnTheStartScreen) {
    {
        auto model = makeModel();
        panels->answers.push_back(fs::path(scratch.path().toStdString()));
        // The model dies with this block. The next one is made afresh and knows the folder from
        // the stored bookmark alone.
        ASSERT_TRUE(wait(model->chooseFolder()));
    }
    {
        // A restart reopens the bookmarked folder.
        auto model = makeModel();
        QFuture<void> started = model->start();
        // The phase changes within start() itself, before its future finishes, so the start screen
        // is already gone when start() returns.
        EXPECT_EQ(model->phase(), AppModel::Phase::scanning);
        ASSERT_TRUE(wait(started));
        EXPECT_EQ(model->phase(), AppModel::Phase::ready);
        ASSERT_TRUE(model->scan());
        // Closing also removes the bookmark, which the third model below relies on: its start()
        // finds nothing to reopen.
        model->closeFolder();
        EXPECT_EQ(model->phase(), AppModel::Phase::needsFolder);
        EXPECT_FALSE(model->folder());
        EXPECT_FALSE(model->scan());
        EXPECT_FALSE(model->previewPDF());
        // What the last scan selected stays until the next one.
        EXPECT_FALSE(model->selected().empty());
    }
    auto model = makeModel();
    ASSERT_TRUE(wait(model->start()));
    EXPECT_EQ(model->phase(), AppModel::Phase::needsFolder);
    EXPECT_FALSE(stored(AppModel::kBookmarkKey));
}

TEST_F(StateTest, BookmarkOfADeletedFolderKeepsTheStartScreenAndTheValue) {
    const fs::path folder = scratch.filePath("gone").toStdString();
    // Made and removed again, so the bookmark names a folder that did exist but is gone at launch.
    fs::create_directory(folder);
    defaults()->setValue(AppModel::kBookmarkKey, QByteArray::fromStdString(folder.native()));
    fs::remove(folder);
    auto model = makeModel();
    ASSERT_TRUE(wait(model->start()));
    EXPECT_EQ(model->phase(), AppModel::Phase::needsFolder);
    EXPECT_EQ(scans, 0);
    // The failed reopening must not erase the bookmark, unlike closeFolder(), which does.
    EXPECT_EQ(stored(AppModel::kBookmarkKey), QByteArray::fromStdString(folder.native()));
}

TEST_F(StateTest, LaunchArgumentOpensItsFolderWithoutStoringIt) {
    const QString folder = scratch.path();
    // The folder comes in as an argument name followed by its value, with no bookmark stored
    // beforehand.
    auto model = makeModel(fakeCalls(), {"-materialsFolderBookmark", folder});
    ASSERT_TRUE(wait(model->start()));
    EXPECT_EQ(model->phase(), AppModel::Phase::ready);
    EXPECT_EQ(model->folder(), fs::path(folder.toStdString()));
    // Still nothing stored after a successful scan, so the argument counts for this launch only.
    EXPECT_FALSE(stored(AppModel::kBookmarkKey));
}

TEST_F(StateTest, FieldsNotifyOnlyRealChanges) {
    auto model = makeModel();
    QSignalSpy items(model.get(), &AppModel::showingItemsChanged);
    QSignalSpy guide(model.get(), &AppModel::showingGuideChanged);
    QSignalSpy error(model.get(), &AppModel::errorMessageChanged);
    model->setShowingItems(true);
    model->setShowingItems(true);
    // Already false in a new model, so this write must not notify.
    model->setShowingGuide(false);
    model->setErrorMessage(QString("Broken"));
    model->setErrorMessage(QString("Broken"));
    model->setErrorMessage(std::nullopt);
    EXPECT_EQ(items.count(), 1);
    EXPECT_EQ(guide.count(), 0);
    // "Broken" notifies once and its repeat not at all; going back to no message is the second
    // change.
    EXPECT_EQ(error.count(), 2);
    // Every write of the scan notifies, also an equal one.
    QSignalSpy scan(model.get(), &AppModel::scanChanged);
    // No folder was ever opened, so both calls replace an empty scan with an empty one and still
    // notify twice.
    model->closeFolder();
    model->closeFolder();
    EXPECT_EQ(scan.count(), 2);
}

} // namespace
