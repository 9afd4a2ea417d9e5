// The hand-pick sheet: its header, rows that pick by hand with a click, "Back to Automatic Choice",
// Return as "Done", thumbnails, and the sheet following the model's flag.
#include "app/ItemListModel.h"
#include "app/ModelFixture.h"
#include "ui/ItemPicker.h"
#include "ui/ItemRow.h"
#include "ui/SheetDialog.h"
#include "ui/Thumbnails.h"

#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;

namespace {

struct ItemPickerTest : ModelFixture {
    // A picture of three upright bands, red, green and blue from left to right.
    QString bands(const QString& name, int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        QPainter painter(&image);
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
        for (int band = 0; band < 3; ++band) {
            // Each band is painted one pixel wider than a third and the next band covers the
            // excess. At a width of 300 the bands start at 0, 100 and 200; at widths that do not
            // divide by three the extra pixel closes the gap left by rounding down.
            painter.fillRect(band * width / 3, 0, width / 3 + 1, height, colours[band]);
        }
        // The painter has to let go of the image before it is saved.
        painter.end();
        const QString file = scratch.filePath(name);
        EXPECT_TRUE(image.save(file));
        return file;
    }

    // A window with the hand-pick sheet, as the main window holds it, open in front of it.
    std::unique_ptr<QWidget> window;
    // Not owned here: the sheet is a child of the window and is destroyed with it.
    SheetDialog* sheet = nullptr;

    ItemPicker* shownPicker(AppModel& model) {
        // A second call destroys the previous window together with its sheet and picker. Pointers
        // from an earlier call are dead after this line, so a test must use the newly returned
        // picker.
        window = std::make_unique<QWidget>();
        window->resize(800, 700);
        // The sheet is tied to the model by the flag's getter, setter and change signal, and
        // inSheet supplies its content. Tests therefore open and close it through the flag and
        // never call show() on it.
        sheet = new SheetDialog(model, &AppModel::showingItems, &AppModel::setShowingItems,
                                &AppModel::showingItemsChanged, &ItemPicker::inSheet, window.get());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        model.setShowingItems(true);
        EXPECT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
        auto* picker = qobject_cast<ItemPicker*>(sheet->content());
        EXPECT_NE(picker, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        return picker;
    }

    QPushButton* reset(ItemPicker& picker) { return picker.findChild<QPushButton*>("resetButton"); }

    void click(ItemPicker& picker, const std::string& id) {
        const QModelIndex index = picker.items()->index(picker.items()->rowOf(id));
        // A row outside the viewport has a rectangle that a click cannot reach, so the row is
        // brought into view before its rectangle is read.
        picker.list()->scrollTo(index);
        QTest::mouseClick(picker.list()->viewport(), Qt::LeftButton, {}, picker.list()->visualRect(index).center());
    }

    const Evidence& firstWhere(const AppModel& model, bool selected) {
        // The scan must hold at least one candidate in the wanted state, so a test has to call
        // this before it leaves out the source.
        const auto found = std::ranges::find_if(model.candidates(),
                                                [&](const Evidence& e) { return model.isSelected(e) == selected; });
        EXPECT_NE(found, model.candidates().end());
        return *found;
    }
};

TEST_F(ItemPickerTest, HeaderShowsTheSummaryAndFollowsClicks) {
    auto model = openModel();
    auto* picker = shownPicker(*model);
    EXPECT_EQ(picker->size(), QSize(560, 620));
    EXPECT_EQ(sheet->size(), QSize(560, 620));
    EXPECT_TRUE(sheet->isModal());
    EXPECT_EQ(picker->findChild<QLabel*>("itemsTitle")->text(), "Items");
    auto* summary = picker->findChild<QLabel*>("summary");
    EXPECT_EQ(summary->text(), model->summary());
    EXPECT_FALSE(reset(*picker)->isEnabled());
    EXPECT_TRUE(picker->findChild<QPushButton*>("doneButton")->isDefault());

    // Untick an item the automatic choice picked, then tick it again: the hand-picks are as before.
    const Settings before = model->settings();
    const QString summaryBefore = summary->text();
    // The identifier is kept as a string of its own because the clicks below change the model that
    // the evidence was found in.
    const std::string picked = firstWhere(*model, true).id();
    click(*picker, picked);
    // Unticking an automatic pick is stored as an exclusion. Ticking it again must remove that
    // exclusion and not record an addition, or the settings would differ from the ones saved
    // before.
    EXPECT_EQ(model->settings().excludedItems, std::set<std::string>{picked});
    EXPECT_NE(summary->text(), summaryBefore);
    EXPECT_TRUE(reset(*picker)->isEnabled());
    click(*picker, picked);
    EXPECT_EQ(model->settings(), before);
    EXPECT_EQ(summary->text(), summaryBefore);
    EXPECT_FALSE(reset(*picker)->isEnabled());

    // Space flips the current row too.
    const std::string left = firstWhere(*model, false).id();
    // Space acts on the current row, so the row is made current first, without a click that would
    // already flip it.
    picker->list()->setCurrentIndex(picker->items()->index(picker->items()->rowOf(left)));
    QTest::keyClick(picker->list(), Qt::Key_Space);
    // The mirror case: ticking an item that the automatic choice left out is stored as an
    // addition.
    EXPECT_EQ(model->settings().addedItems, std::set<std::string>{left});

    // Back to the automatic choice: both sets emptied, the button disabled again.
    click(*picker, picked);
    // By now one item is excluded and another added, so a reset that emptied only one of the sets
    // would fail the comparison with the starting settings.
    QTest::mouseClick(reset(*picker), Qt::LeftButton);
    EXPECT_EQ(model->settings(), before);
    EXPECT_FALSE(reset(*picker)->isEnabled());
    EXPECT_EQ(picker->items()->index(picker->items()->rowOf(picked)).data(Qt::CheckStateRole).value<Qt::CheckState>(),
              Qt::Checked);
}

TEST_F(ItemPickerTest, ReturnClosesTheSheetAsDoneDoesAndTheFlagClosesIt) {
    auto model = openModel();
    auto* picker = shownPicker(*model);
    const Settings before = model->settings();
    // The key goes to the list, as it would while someone moves through the rows. It must close
    // the sheet without flipping a row, which the unchanged settings confirm.
    QTest::keyClick(picker->list(), Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(model->showingItems());
    EXPECT_EQ(model->settings(), before);

    picker = shownPicker(*model);
    QTest::mouseClick(picker->findChild<QPushButton*>("doneButton"), Qt::LeftButton);
    EXPECT_FALSE(model->showingItems());
    shownPicker(*model);
    // Closing from the model's side: no button or key is involved, only the flag.
    model->setShowingItems(false);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(ItemPickerTest, NoCandidatesLeaveAnEmptyListAndResetFollowsStoredHandPicks) {
    auto model = openModel();
    // The order matters: the exclusion needs a candidate to work on, and leaving out the source in
    // the next step removes them all. The stored exclusion outlives its candidate, which is why
    // the reset button is enabled over an empty list.
    model->setSelected(firstWhere(*model, true), false);
    model->setIncluded(model->scan()->sources.front(), false);
    auto* picker = shownPicker(*model);
    EXPECT_EQ(picker->items()->rowCount(), 0);
    EXPECT_EQ(picker->findChild<QLabel*>("summary")->text(), "Nothing");
    EXPECT_TRUE(reset(*picker)->isEnabled());
    QTest::mouseClick(reset(*picker), Qt::LeftButton);
    EXPECT_FALSE(reset(*picker)->isEnabled());
}

TEST_F(ItemPickerTest, ThumbnailsAreCroppedRoundedSquaresNeverForDocumentsOrUnreadableFiles) {
    // A wide picture is cropped to its middle, not squeezed: the square's edges are green.
    const QImage square = Thumbnails::make(bands("wide.png", 300, 100), 36, 4);
    ASSERT_EQ(square.size(), QSize(36, 36));
    // The corner is fully transparent because the radius of 4 cuts it away.
    EXPECT_EQ(qAlpha(square.pixel(0, 0)), 0);
    // The middle square of a 300 by 100 picture spans x from 100 to 199, which is exactly the
    // green band. Squeezing the whole width into the square would put red at this edge and blue at
    // the opposite one.
    EXPECT_EQ(QColor(square.pixel(1, 18)), QColor(Qt::green));
    EXPECT_EQ(QColor(square.pixel(34, 18)), QColor(Qt::green));
    EXPECT_TRUE(Thumbnails::make(scratch.filePath("missing.jpg"), 36, 4).isNull());

    Evidence photo = item(ItemKind::photo, utc(2024, 3, 1), "", "p", 1);
    // A tall picture keeps its full width of 60 when cropped, so all three bands remain and the
    // centre is green.
    photo.imageURL = bands("tall.jpg", 60, 200).toStdString();
    Evidence broken = item(ItemKind::photo, utc(2024, 3, 2), "", "b", 1);
    broken.imageURL = scratch.filePath("not-a-picture.jpg").toStdString();
    QFile junk(scratch.filePath("not-a-picture.jpg"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("no picture here");
    // Closed before the model opens, so that the bytes are on the disk when a thumbnail is
    // attempted.
    junk.close();
    Evidence document = item(ItemKind::document, utc(2024, 3, 3), "Travel", "d", 1);
    // The document points at a picture that can be read, so its missing thumbnail can only come
    // from its kind.
    document.imageURL = photo.imageURL;
    scanned = scanOf({source("p", SourceKind::photos, {photo, broken}), source("d", SourceKind::documents, {document})});
    auto model = openModel();
    auto* picker = shownPicker(*model);
    // The cast is unchecked and relies on the picker's list using ItemRow as its delegate.
    auto* rows = static_cast<ItemRow*>(picker->list()->itemDelegate());
    const auto geometryOf = [&](const std::string& id) {
        const QModelIndex index = picker->items()->index(picker->items()->rowOf(id));
        // Builds the option as the view does for painting, so that the geometry is the one the row
        // is drawn with. It is worked out anew on each call because it changes once a thumbnail
        // has arrived.
        QStyleOptionViewItem option;
        option.initFrom(picker->list());
        option.widget = picker->list();
        option.rect = picker->list()->visualRect(index);
        return rows->geometry(option, index);
    };
    // The repaint is synchronous, so busy() is read after the rows have been painted and could ask
    // for their thumbnails. Without it the wait might end before any work had begun.
    ASSERT_TRUE(waitUntil([&] {
        picker->list()->viewport()->repaint();
        return !Thumbnails::shared()->busy();
    }));
    EXPECT_EQ(geometryOf("p:1").thumbnail.size(), QSize(36, 36));
    EXPECT_TRUE(geometryOf("b:1").thumbnail.isEmpty());
    EXPECT_TRUE(geometryOf("d:1").thumbnail.isEmpty());
    // Without a thumbnail the title starts where the thumbnail would have been.
    EXPECT_EQ(geometryOf("b:1").title.left(), geometryOf("p:1").thumbnail.left());

    // Grabs the viewport and not the list, because the row geometry is in viewport coordinates and
    // can then be used on the image as it is.
    const QImage shown = picker->list()->viewport()->grab().toImage();
    const QRect thumbnail = geometryOf("p:1").thumbnail;
    // JPEG: green within the encoder's error.
    const QColor centre(shown.pixel(thumbnail.center()));
    EXPECT_TRUE(centre.green() > 230 && centre.red() < 30 && centre.blue() < 30) << centre.name().toStdString();
}

TEST_F(ItemPickerTest, AHideChangeRewritesTheOpenListsSecondLines) {
    Evidence message = item(ItemKind::message, utc(2024, 5, 2), "Tom", "m", 1, "short");
    scanned = scanOf({source("m", SourceKind::whatsapp, {message})});
    auto model = openModel();
    auto* picker = shownPicker(*model);
    const QModelIndex row = picker->items()->index(picker->items()->rowOf("m:1"));
    const int before = picker->list()->visualRect(row).height();
    // A phrase that makes the line long enough to need a second one: the row grows.
    Settings next = model->settings();
    // The phrase is the message's entire text, so the open row must change to the placeholder
    // alone.
    next.hiddenText = "short";
    model->setSettings(next);
    EXPECT_EQ(row.data(ItemListModel::TextRole).toString(), "[REDACTED]");
    Evidence longer = message;
    // Three hundred letters without the hidden phrase: nothing is replaced, and the text is too
    // long for one line.
    longer.text = std::string(300, 'w');
    scanned = scanOf({source("m", SourceKind::whatsapp, {longer})});
    // Replacing the scan result does nothing by itself; the model takes it up on the rescan.
    ASSERT_TRUE(wait(model->rescan()));
    // The rectangle is asked for again on each try, since the list may lay its rows out later than
    // the rescan finishes.
    ASSERT_TRUE(waitUntil([&] { return picker->list()->visualRect(row).height() > before; }));
}

} // namespace
