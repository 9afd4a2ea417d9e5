// The sources sidebar over generated folders: sections, inclusion, the not-used disclosure, tooltips.
#include "ViewFixture.h"
#include "app/SourceListModel.h"
#include "ui/AppIcons.h"
#include "ui/SourceBadge.h"
#include "ui/SourceList.h"
#include "ui/SourceRow.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

using namespace orvanta;
using namespace orvanta::test;

namespace {

using Row = SourceListModel::RowKind;

// The helpers work on what the list displays: rows are found by walking down the view, and clicks
// go to its viewport in the same coordinates that visualRect returns.
struct SourceListTest : ViewFixture {
    // The texts of the rows the list shows, top to bottom.
    static QStringList shownRows(const SourceList& list) {
        QStringList rows;
        // Starts at the row under the top left corner. indexBelow passes over the children of a
        // collapsed row, so files inside a closed disclosure do not appear in the result.
        for (QModelIndex index = list.indexAt({5, 1}); index.isValid(); index = list.indexBelow(index)) {
            rows.append(index.data().toString());
        }
        return rows;
    }
    // Returns the first match from the top. Where a section and a source share a text, such as
    // "Documents", that is the section. Without a match the index is invalid.
    static QModelIndex rowNamed(const SourceList& list, const QString& text) {
        for (QModelIndex index = list.indexAt({5, 1}); index.isValid(); index = list.indexBelow(index)) {
            if (index.data().toString() == text) {
                return index;
            }
        }
        return {};
    }
    static void click(SourceList& list, QPoint point) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, point);
        QCoreApplication::processEvents();
    }
    static SourceRow::Parts partsOf(SourceList& list, const QModelIndex& row) {
        // Widget and rectangle are set by hand, so the delegate lays the parts out at the row's
        // place in the viewport, and their centres can be used for clicks and tooltips.
        QStyleOptionViewItem option;
        option.widget = &list;
        option.rect = list.visualRect(row);
        return list.rowDelegate()->layOut(option, row);
    }
    // The darkest ink of a row's texts as drawn.
    static int darkestInk(SourceList& list, const QModelIndex& row) {
        const QImage image = list.viewport()->grab(list.visualRect(row)).toImage();
        int darkest = 255;
        for (int y = 0; y < image.height(); ++y) {
            // Starts 40 pixels in, so that the checkbox at the front of the row is left out of the
            // measurement.
            for (int x = 40; x < image.width(); ++x) {
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
            }
        }
        return darkest;
    }
};

TEST_F(SourceListTest, SectionsInOrderOfFirstAppearanceWithTheNotUsedFilesCollapsed) {
    writeDocument("Letters/ticket.pdf", "Flight on 12 March 2024");
    write("Mail/plans.eml", "From: Ivy <ivy@example.com>\nSubject: Plans\nDate: Tue, 5 Mar 2024 14:03:22 +0100\n\nHi\n");
    // This file, data.json and the readme give no source; they are the three counted in "Not used
    // (3)".
    write("notes.txt", "Just some notes\n");
    write("data.json", "{\"hello\": 1}");
    write("Deep/Folder/With/A/Rather/Long/Path/Inside/It/readme", "no extension");
    auto model = openMaterials();
    SourceList list(*model);
    show(list, {280, 700});
    EXPECT_EQ(list.rows()->sections(), QStringList({"Documents", "Emails"}));
    // "Documents" and "Emails" appear twice: once as the section and once as the source below it.
    EXPECT_EQ(shownRows(list), QStringList({"Materials", "Documents", "Documents", "Emails", "Emails", "Not used (3)"}));
    EXPECT_FALSE(list.isNotUsedExpanded());

    // A click opens the disclosure: every skipped file with its reason, the long path cut in the middle
    // and given whole as the tooltip; a rescan that brings the first chat keeps it open.
    click(list, list.visualRect(list.notUsedRow()).center());
    ASSERT_TRUE(list.isNotUsedExpanded());
    const QModelIndex deep = rowNamed(list, "Deep/Folder/With/A/Rather/Long/Path/Inside/It/readme");
    ASSERT_TRUE(deep.isValid());
    const QRect deepRect = list.visualRect(deep);
    // The point lies inside the row's first line of text, where the shortened path is drawn; the
    // row's data still holds the full path.
    EXPECT_EQ(list.toolTipAt(deepRect.topLeft() + QPoint(40, 8)), deep.data().toString());
    EXPECT_FALSE(deep.data(SourceListModel::ReasonRole).toString().isEmpty());

    writeChat("Anna", 4);
    ASSERT_TRUE(wait(model->rescan()));
    // Chats go in above the sections that were already there, so the rows below move down and the
    // open disclosure has to survive the move.
    EXPECT_EQ(list.rows()->sections(), QStringList({"Chats", "Documents", "Emails"}));
    EXPECT_TRUE(list.isNotUsedExpanded());
    EXPECT_EQ(shownRows(list).mid(0, 3), QStringList({"Materials", "Chats", "Anna"}));
    // The row is asked for again because the rescan has changed its position.
    click(list, list.visualRect(list.notUsedRow()).center());
    EXPECT_FALSE(list.isNotUsedExpanded());
}

TEST_F(SourceListTest, UntickingDimsTheRowAndTickingRestoresIt) {
    writeChat("Anna", 6);
    writeChat("Ben", 6);
    auto model = openMaterials();
    SourceList list(*model);
    show(list, {300, 500});
    const QModelIndex anna = rowNamed(list, "Anna");
    ASSERT_TRUE(anna.isValid());
    // Measured while the row is ticked, as the reference for both the dimmed and the restored
    // state.
    const int inkBefore = darkestInk(list, anna);
    const SourceRow::Parts parts = partsOf(list, anna);

    click(list, parts.checkbox.center());
    const std::string annaID = model->scan()->sources[0].id;
    // The settings record what is left out, so unticking a source adds its id and ticking it
    // removes the id again.
    EXPECT_EQ(model->settings().excludedSources, std::set<std::string>{annaID});
    QCoreApplication::processEvents();
    EXPECT_EQ(anna.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // At half opacity on white, an ink of 30 turns into about 142, well past the margin of 40.
    EXPECT_GT(darkestInk(list, anna), inkBefore + 40); // drawn at half opacity
    EXPECT_EQ(list.visualRect(rowNamed(list, "Anna")), list.visualRect(anna)); // left in place

    // A click beside the checkbox does not toggle; Space on the current row does.
    click(list, parts.name.center());
    // The set still holds one id: a click on the name that toggled the source would have emptied
    // it.
    EXPECT_EQ(model->settings().excludedSources.size(), 1u);
    list.setFocus();
    list.setCurrentIndex(anna);
    QTest::keyClick(list.viewport(), Qt::Key_Space);
    EXPECT_TRUE(model->settings().excludedSources.empty());
    QCoreApplication::processEvents();
    EXPECT_LT(darkestInk(list, anna), inkBefore + 10);
}

TEST_F(SourceListTest, NotesDetailsAndTheFolderRow) {
    Source photos = source("photos", SourceKind::photos, {});
    photos.name = "Camera roll";
    photos.detail = "12 photos";
    photos.notes = {"2 photos have no camera date; marked as estimated.", "Second note"};
    scanned = scanOf({photos});
    // A run of 600 letters without a space has to be broken inside the word, which makes the
    // reason far longer than the row can show.
    scanned.skipped = {{"x.bin", std::string(600, 'w') + " end"}};
    auto model = openModel();
    SourceList list(*model);
    show(list, {260, 600});
    // The skipped file has a visible row only while the disclosure is open, and the layout check
    // at the end looks it up by name.
    list.setNotUsedExpanded(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownRows(list).front(), QDir(scratch.path()).dirName());

    const QModelIndex row = rowNamed(list, "Camera roll");
    // A valid parent shows that the source stands under a section and not at the top level.
    ASSERT_TRUE(row.isValid() && row.parent().isValid());
    const SourceRow::Parts parts = partsOf(list, row);
    ASSERT_EQ(parts.notes.size(), 2u);
    // From the top: the detail, the first note, the second note, with none of them reaching below
    // the row. An overlap would also make the tooltips below ambiguous.
    EXPECT_LT(parts.detail.bottom(), parts.notes[0].top());
    EXPECT_LT(parts.notes[0].bottom(), parts.notes[1].top());
    EXPECT_LE(parts.notes[1].bottom(), list.visualRect(row).bottom());
    EXPECT_EQ(list.toolTipAt(parts.notes[1].center()), "Second note");
    EXPECT_EQ(list.toolTipAt(parts.detail.center()), "12 photos");
    // The notes are drawn in orange.
    const QImage image = list.viewport()->grab(parts.notes[0]).toImage();
    bool orange = false;
    for (int y = 0; y < image.height() && !orange; ++y) {
        for (int x = 0; x < image.width() && !orange; ++x) {
            const QColor ink = image.pixelColor(x, y);
            // Text edges are blended with the background, so a range is tested and one matching
            // pixel is enough. A colour such as 255, 149, 0 fits; white fails on its green and
            // blue.
            orange = ink.red() > 200 && ink.green() > 90 && ink.green() < 190 && ink.blue() < 80;
        }
    }
    EXPECT_TRUE(orange);

    // A reason of many lines takes four at the most.
    const SourceRow::Parts skipped = partsOf(list, rowNamed(list, "x.bin"));
    const int line = QFontMetrics(list.font()).height();
    // Four lines fall between these bounds, which leave some room for differences in line spacing
    // between fonts.
    EXPECT_GT(skipped.reason.height(), 2 * line);
    EXPECT_LT(skipped.reason.height(), 5 * line);
}

TEST_F(SourceListTest, TheExampleFolderIsNamedAsSuch) {
    // No folder is open when the list is built, so the list has to pick up the example once the
    // model has loaded it.
    auto model = makeModel();
    SourceList list(*model);
    show(list, {280, 400});
    ASSERT_TRUE(wait(model->tryExample()));
    ASSERT_TRUE(model->isDemo());
    EXPECT_EQ(shownRows(list).front(), "Example folder");
}

// XDG_DATA_HOME and XDG_DATA_DIRS pointed at a scratch folder for one test.
struct BadgeTest : ::testing::Test {
    QTemporaryDir scratch;
    // Read when the fixture is constructed, which GoogleTest does before SetUp replaces both
    // variables.
    QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
    void SetUp() override {
        qputenv("XDG_DATA_HOME", scratch.filePath("home").toUtf8());
        qputenv("XDG_DATA_DIRS", scratch.filePath("system").toUtf8());
        // Icons found earlier are remembered, so the cache is emptied whenever the folders change:
        // here, and again once the old values are back.
        AppIcons::clearCache();
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", savedHome);
        qputenv("XDG_DATA_DIRS", savedDirs);
        AppIcons::clearCache();
    }
    void install(const QString& id) {
        // QFile does not create missing folders, so the path has to exist before the entry is
        // opened.
        QDir().mkpath(scratch.filePath("system/applications"));
        QImage picture(32, 32, QImage::Format_ARGB32);
        picture.fill(Qt::magenta);
        picture.save(scratch.filePath(id + ".png"));
        QFile entry(scratch.filePath("system/applications/" + id + ".desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        // Icon holds an absolute path, so the picture is found without any icon theme being
        // installed.
        entry.write(("[Desktop Entry]\nType=Application\nIcon=" + scratch.filePath(id + ".png") + "\n").toUtf8());
    }
};

TEST_F(BadgeTest, TooltipsAndSizesWithAndWithoutInstalledApplications) {
    struct Case {
        SourceKind kind;
        QString tip;
        QSize size;
    };
    // With no application installed, the chat kinds have a tooltip and a square badge, while
    // photos, emails and documents have a flatter one and no tooltip.
    const std::vector<Case> without = {
        {SourceKind::telegram, "Telegram", {18, 18}}, {SourceKind::chatCSV, "Chat", {18, 18}},
        {SourceKind::quillery, "iMessage", {18, 18}}, {SourceKind::photos, "", {18, 15}},
        {SourceKind::emails, "", {18, 15}},           {SourceKind::documents, "", {18, 15}},
    };
    for (const Case& c : without) {
        EXPECT_EQ(SourceBadge::toolTip(c.kind), c.tip) << toText(c.kind);
        EXPECT_EQ(SourceBadge::size(c.kind), c.size) << toText(c.kind);
    }
    // The checks above have already looked for these applications, and a remembered miss would
    // hide the ones installed now.
    AppIcons::clearCache();
    install("org.telegram.desktop");
    install("org.gnome.Shotwell");
    install("thunderbird");
    // A kind whose application is found grows to 20 by 20, and photos and emails gain a tooltip.
    // WhatsApp was not installed and keeps the size of 18.
    const std::vector<Case> with = {
        {SourceKind::telegram, "Telegram", {20, 20}},
        {SourceKind::photos, "Photos", {20, 20}},
        {SourceKind::emails, "Emails", {20, 20}},
        {SourceKind::whatsapp, "WhatsApp", {18, 18}},
    };
    for (const Case& c : with) {
        EXPECT_EQ(SourceBadge::toolTip(c.kind), c.tip) << toText(c.kind);
        EXPECT_EQ(SourceBadge::size(c.kind), c.size) << toText(c.kind);
    }
    // The installed application's icon is what the badge draws, stretched to its frame.
    QImage drawn(20, 20, QImage::Format_ARGB32);
    // Starts out white, so any magenta found afterwards must come from the badge.
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    SourceBadge::paint(painter, {0, 0, 20, 20}, SourceKind::telegram, QPalette());
    painter.end();
    // The installed picture is 32 by 32. Magenta close to two opposite corners shows that it was
    // scaled to the whole 20 by 20 frame, with no margin left.
    EXPECT_EQ(drawn.pixelColor(1, 1), QColor(Qt::magenta));
    EXPECT_EQ(drawn.pixelColor(18, 18), QColor(Qt::magenta));
}

} // namespace
