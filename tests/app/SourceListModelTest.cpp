// The sidebar's item model over a scan: sections, source rows and their inclusion, skipped files.
#include "ModelFixture.h"
#include "app/SourceListModel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>

using namespace orvanta;
using namespace orvanta::test;

namespace {

using Row = SourceListModel::RowKind;

// Checks the tree of rows that the sidebar shows for a scan: the folder, one section per group of
// sources with the sources below it, and the skipped files at the end. The rows are built on a
// live AppModel and follow its signals, so the tests open, rescan and close the folder and then
// read the rows again. Ticking a row goes the other way, through setData into the model's excluded
// sources, and comes back as a changed row.
struct SourceListModelTest : ModelFixture {
    // Reads the display text of the direct children of parent. The default index stands for the
    // invisible root, which gives the top-level rows.
    static QStringList titles(const SourceListModel& rows, const QModelIndex& parent = {}) {
        QStringList result;
        for (int i = 0; i < rows.rowCount(parent); ++i) {
            result.append(rows.index(i, 0, parent).data().toString());
        }
        return result;
    }
};

// Sections appear in the order in which the scan first meets them. WhatsApp, Telegram and CSV
// chats share one section, so "csv" goes under "Chats" although an email source comes before it.
TEST_F(SourceListModelTest, SectionsFollowFirstAppearanceAndHoldTheirSourcesInScanOrder) {
    Source letters = source("letters", SourceKind::documents, {});
    Source email = source("mail", SourceKind::emails, {});
    scanned = scanOf({letters, chat("wa", 3), chat("tg", 3, SourceKind::telegram), email,
                      chat("csv", 3, SourceKind::chatCSV), source("pics", SourceKind::photos, {})});
    scanned.skipped = {{"a.bin", "Not a file Orvanta can read"}, {"b.bin", "Same"}, {"c/d.bin", "Same"}};
    auto model = makeModel();
    // Built before a folder is open, so the rows below come from following the model and not from
    // the constructor.
    SourceListModel rows(*model);
    // Checks the item model's rules on each change it signals and aborts the test when one is
    // broken.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(rows.rowCount(), 0); // no folder open: nothing at all

    ASSERT_TRUE(wait(model->open(scratch.path().toStdString())));
    EXPECT_EQ(rows.sections(), QStringList({"Documents", "Chats", "Emails", "Photos"}));
    const QString folderName = QDir(scratch.path()).dirName();
    EXPECT_EQ(titles(rows), QStringList({folderName, "Documents", "Chats", "Emails", "Photos", "Not used (3)"}));
    EXPECT_EQ(rows.index(0, 0).data(SourceListModel::RowKindRole).value<Row>(), Row::folder);
    // Row 0 is the folder and row 1 "Documents", so row 2 is "Chats".
    EXPECT_EQ(titles(rows, rows.index(2, 0)), QStringList({"wa", "tg", "csv"}));
    // The last top-level row, after the folder and four sections. The index goes stale with the
    // rescan below, so it is not used after that.
    const QModelIndex notUsed = rows.index(5, 0);
    EXPECT_EQ(notUsed.data(SourceListModel::RowKindRole).value<Row>(), Row::notUsed);
    // The whole relative path is shown, so files of the same name in different folders can be told
    // apart.
    EXPECT_EQ(titles(rows, notUsed), QStringList({"a.bin", "b.bin", "c/d.bin"}));
    EXPECT_EQ(rows.index(2, 0, notUsed).data(SourceListModel::ReasonRole).toString(), "Same");

    // Without skipped files there is no not-used row; closing the folder empties the list.
    scanned.skipped.clear();
    ASSERT_TRUE(wait(model->rescan()));
    EXPECT_EQ(titles(rows).last(), "Photos");
    model->closeFolder();
    EXPECT_EQ(rows.rowCount(), 0);
}

// A check mark mirrors the settings: an unticked source has its id in excludedSources, and ticking
// it again takes the id out.
TEST_F(SourceListModelTest, CheckStatesAreTheInclusionOfEachSource) {
    Source first = chat("one", 3);
    first.detail = "3 messages";
    first.notes = {"First note", "Second note"};
    scanned = scanOf({first, chat("two", 3)});
    auto model = openModel();
    SourceListModel rows(*model);
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Row 0 is the folder, so the one section of this scan is row 1.
    const QModelIndex chats = rows.index(1, 0);
    const QModelIndex one = rows.index(0, 0, chats);
    EXPECT_EQ(one.data(SourceListModel::DetailRole).toString(), "3 messages");
    EXPECT_EQ(one.data(SourceListModel::NotesRole).toStringList(), QStringList({"First note", "Second note"}));
    EXPECT_TRUE(rows.flags(one) & Qt::ItemIsUserCheckable);
    // A section has no check box of its own. The attempt to set one at the end is refused with
    // false.
    EXPECT_FALSE(rows.flags(chats) & Qt::ItemIsUserCheckable);

    QSignalSpy changes(&rows, &QAbstractItemModel::dataChanged);
    // A reset would make the indexes held here invalid and drop the state of an attached view, so
    // a toggle has to come as a changed row.
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    EXPECT_TRUE(rows.setData(one, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(model->settings().excludedSources, std::set<std::string>{"one"});
    EXPECT_EQ(one.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(one.data(SourceListModel::ExcludedRole).toBool());
    EXPECT_EQ(rows.index(1, 0, chats).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // One signal for one ticked row, although the change travels through the settings and back.
    ASSERT_EQ(changes.count(), 1);

    // Another settings change leaves the rows alone; including again restores the check.
    Settings next = model->settings();
    next.title = "Other";
    model->setSettings(next);
    // The title is no part of the rows, so the count stays at 1.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(rows.setData(one, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model->settings().excludedSources.empty());
    EXPECT_FALSE(one.data(SourceListModel::ExcludedRole).toBool());
    EXPECT_EQ(resets.count(), 0);
    EXPECT_FALSE(rows.setData(chats, Qt::Unchecked, Qt::CheckStateRole));
}

} // namespace
