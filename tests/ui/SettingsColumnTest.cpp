// The settings form and the export footer over a model: values shown, rows that come and go, edits
// written back as whole records, the export button's states.
#include "ViewFixture.h"
#include "ui/ExportFooter.h"
#include "ui/GrowingTextField.h"
#include "ui/OptionPicker.h"
#include "ui/ProminentButton.h"
#include "ui/SettingsColumn.h"
#include "ui/Spinner.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

using namespace orvanta;
using namespace orvanta::test;

namespace {

struct SettingsColumnTest : ViewFixture {
    // Finds a widget by type and object name, so the names used in these tests must match those
    // the column sets. The check is EXPECT because GoogleTest's ASSERT works only in functions
    // that return void.
    template <typename T> static T* child(QWidget& column, const char* name) {
        T* found = column.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QString shown(QWidget& column, const char* picker) {
        return child<OptionPicker>(column, picker)->currentText();
    }
    // The user picks the option with this text.
    static void choose(QWidget& column, const char* picker, const QString& text) {
        // Setting the index alone is not enough: QComboBox emits activated for a user's choice and
        // not for a change made in code, so the signal is emitted by hand. A failed ASSERT leaves
        // this helper, not the test that called it.
        auto* box = child<OptionPicker>(column, picker);
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
};

TEST_F(SettingsColumnTest, DefaultsShowTheirOptionsAndStoredValuesOutsideTheListShowNone) {
    auto model = openModel();
    SettingsColumn column(*model);
    show(column, {330, 900});
    EXPECT_EQ(shown(column, "messagesPerMonthPicker"), "Up to 5");
    EXPECT_EQ(shown(column, "photosPerMonthPicker"), "All");
    EXPECT_EQ(shown(column, "arrangementPicker"), "Timeline");
    EXPECT_EQ(shown(column, "paperPicker"), "A4");
    EXPECT_EQ(shown(column, "maxFileMBPicker"), "No limit");
    EXPECT_EQ(shown(column, "dateOrderPicker"), "Automatic");
    const auto* messages = child<OptionPicker>(column, "messagesPerMonthPicker");
    QStringList texts;
    for (int i = 0; i < messages->count(); ++i) {
        texts.append(messages->itemText(i));
    }
    EXPECT_EQ(texts, QStringList({"All", "Up to 3", "Up to 5", "Up to 10", "Up to 20"}));
    EXPECT_EQ(child<OptionPicker>(column, "maxFileMBPicker")->itemText(3), "12 MB");

    // A number that is not offered and an owner who is no sender: no choice shown, nothing written.
    QSignalSpy writes(model.get(), &AppModel::settingsChanged);
    Settings odd = model->settings();
    // 7 is not among All, 3, 5, 10 and 20, so the picker has no entry to select and goes to -1.
    // The single write counted below is the setSettings call itself; a picker that wrote its empty
    // choice back would add another and lose the 7.
    odd.messagesPerMonth = 7;
    odd.ownerName = "Nobody";
    model->setSettings(odd);
    EXPECT_EQ(child<OptionPicker>(column, "messagesPerMonthPicker")->currentIndex(), -1);
    EXPECT_EQ(child<OptionPicker>(column, "ownerNamePicker")->currentIndex(), -1);
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(model->settings().messagesPerMonth, 7);

    choose(column, "messagesPerMonthPicker", "All");
    // "All" is stored as the number 0.
    EXPECT_EQ(model->settings().messagesPerMonth, 0);
    choose(column, "ownerNamePicker", "Not set");
    EXPECT_EQ(model->settings().ownerName, "");
    choose(column, "ownerNamePicker", "Tom");
    EXPECT_EQ(model->settings().ownerName, "Tom");
    choose(column, "maxFileMBPicker", "12 MB");
    choose(column, "arrangementPicker", "Type of evidence");
    choose(column, "paperPicker", "US Letter");
    EXPECT_EQ(model->settings().maxFileMB, 12);
    EXPECT_EQ(model->settings().arrangement, Arrangement::byType);
    EXPECT_EQ(model->settings().paper, PaperSize::letter);
    // One write from setSettings and one for each of the six choices: All, Not set, Tom, 12 MB,
    // Type of evidence and US Letter.
    EXPECT_EQ(writes.count(), 7);
}

TEST_F(SettingsColumnTest, RowsAppearAndDisappearWithTheirConditions) {
    // No Messenger chat and no named sender: neither the time zone nor the owner row.
    Source lines = chat("lines", 3);
    // The owner picker offers senders, so clearing them leaves it nothing to offer and its row
    // stays hidden.
    for (Evidence& line : lines.items) {
        line.sender = {};
    }
    scanned = scanOf({lines});
    auto model = openModel();
    SettingsColumn column(*model);
    show(column, {330, 900});
    auto* from = child<QDateEdit>(column, "rangeStartPicker");
    auto* to = child<QDateEdit>(column, "rangeEndPicker");
    // isRowShown is asked about the field, and the answer holds for the form row the field stands
    // in.
    EXPECT_FALSE(column.isRowShown(from));
    EXPECT_FALSE(column.isRowShown(to));
    EXPECT_FALSE(column.isRowShown(child<OptionPicker>(column, "ownerNamePicker")));
    EXPECT_FALSE(column.isRowShown(child<OptionPicker>(column, "timeZonePicker")));
    EXPECT_TRUE(column.isRowShown(child<QLabel>(column, "samplingNote")));
    EXPECT_FALSE(column.isRowShown(child<QWidget>(column, "gapWarning")));
    // Only system lines: nothing to export.
    EXPECT_EQ(child<QLabel>(column, "selectedLink")->text().contains(">Nothing<"), true);
    EXPECT_FALSE(column.footer()->button()->isEnabled());
    EXPECT_EQ(column.footer()->button()->text(), QString::fromUtf8("Export 0 Items\u2026"));

    // The toggle shows both dates, as stored.
    QTest::mouseClick(child<QCheckBox>(column, "limitDatesToggle"), Qt::LeftButton, {}, {8, 8});
    EXPECT_TRUE(model->settings().limitDates);
    EXPECT_TRUE(column.isRowShown(from));
    EXPECT_TRUE(column.isRowShown(to));
    // The stored date is turned into Unix seconds first; QDateTime then reads them in the system's
    // zone, which is the day the field shows.
    const QDate start = QDateTime::fromSecsSinceEpoch(qint64(unixFromDate(model->settings().rangeStart))).date();
    EXPECT_EQ(from->date(), start);
    // The note belongs to a monthly limit, so choosing "All" takes it away.
    choose(column, "messagesPerMonthPicker", "All");
    EXPECT_FALSE(column.isRowShown(child<QLabel>(column, "samplingNote")));
    QTest::mouseClick(child<QCheckBox>(column, "limitDatesToggle"), Qt::LeftButton, {}, {8, 8});
    EXPECT_FALSE(column.isRowShown(from));

    // A rescan that brings named senders, a Messenger chat and two empty months.
    Source early = chat("early", 3);
    // The Messenger kind is what brings the time zone row; the other chat has named senders but
    // would not show it.
    Source late = chat("late", 3, SourceKind::messenger);
    for (Evidence& message : late.items) {
        // 86400 seconds make a day. The first chat lies in January and this one starts on 30
        // April, so April has material and February and March are the gaps.
        message.date += 120 * 86400.0; // from 30 April 2024
    }
    scanned = scanOf({early, late});
    // The column built before the rescan is still in use, so the rows below must change in place.
    ASSERT_TRUE(wait(model->rescan()));
    EXPECT_TRUE(column.isRowShown(child<OptionPicker>(column, "ownerNamePicker")));
    auto* zone = child<OptionPicker>(column, "timeZonePicker");
    EXPECT_TRUE(column.isRowShown(zone));
    EXPECT_TRUE(column.isRowShown(child<QWidget>(column, "gapWarning")));
    EXPECT_EQ(child<QLabel>(column, "gapWarningText")->text().toStdString(),
              "Nothing selected for Feb 2024, Mar 2024. Add material for those months if you have it.");
    EXPECT_TRUE(column.footer()->button()->isEnabled());

    // Time zones read with blanks and are stored with their underscores; the change rescans.
    const int scansBefore = scans;
    // The list holds the readable form, and the raw identifier must not be found in it.
    EXPECT_GE(zone->findText("Asia/Hong Kong"), 0);
    EXPECT_EQ(zone->findText("Asia/Hong_Kong"), -1);
    choose(column, "timeZonePicker", "Asia/Hong Kong");
    EXPECT_EQ(model->settings().timeZoneID, "Asia/Hong_Kong");
    EXPECT_TRUE(waitUntil([&] { return scans == scansBefore + 1; }));
}

TEST_F(SettingsColumnTest, ToOffersNoDayBeforeFromAndMovingFromPastToLeavesToAlone) {
    auto model = openModel();
    Settings next = model->settings();
    next.limitDates = true;
    // A time of day other than midnight UTC gives the later check something to keep: an edit that
    // stored the bare day would lose it.
    next.rangeStart = utc(2024, 3, 10, 12);
    next.rangeEnd = utc(2024, 3, 20, 12);
    model->setSettings(next);
    SettingsColumn column(*model);
    show(column, {330, 900});
    auto* from = child<QDateEdit>(column, "rangeStartPicker");
    auto* to = child<QDateEdit>(column, "rangeEndPicker");
    // From is the earliest day that To accepts, already when the column is built from stored
    // dates.
    EXPECT_EQ(to->minimumDate(), from->date());

    QSignalSpy writes(model.get(), &AppModel::settingsChanged);
    // QDateEdit signals a date set from code just as it does one typed in, so no signal has to be
    // emitted by hand as with the pickers.
    from->setDate(QDate(2024, 3, 25));
    // Raising the minimum of To to 25 March pushes the day it shows forward from 20 March. That
    // shift must not be written back: one write in total, and rangeEnd as it was.
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(model->settings().rangeEnd, next.rangeEnd);
    EXPECT_EQ(to->minimumDate(), QDate(2024, 3, 25));
    // The stored day is the chosen one in the system's zone; the time of day stays.
    const QDateTime stored = QDateTime::fromSecsSinceEpoch(qint64(unixFromDate(model->settings().rangeStart)));
    const QDateTime before = QDateTime::fromSecsSinceEpoch(qint64(unixFromDate(next.rangeStart)));
    EXPECT_EQ(stored.date(), QDate(2024, 3, 25));
    EXPECT_EQ(stored.time(), before.time());

    // 28 March lies after the new minimum, so the field takes it unchanged and this second edit is
    // written.
    to->setDate(QDate(2024, 3, 28));
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(qint64(unixFromDate(model->settings().rangeEnd))).date(),
              QDate(2024, 3, 28));
    EXPECT_EQ(writes.count(), 2);
}

TEST_F(SettingsColumnTest, TypingWritesOnEveryKeystrokeAndKeepsFocusAndCursor) {
    auto model = openModel();
    SettingsColumn column(*model);
    show(column, {330, 900});
    auto* title = child<QLineEdit>(column, "titleField");
    title->setFocus();
    // The window system grants focus with a delay; keys sent earlier could miss the state this
    // test is about.
    ASSERT_TRUE(QTest::qWaitFor([&] { return title->hasFocus(); }));
    // Three letters in, between "Rel" and "ationship". Typing "abc" there gives "Relabcationship"
    // and leaves the cursor at 3 + 3 = 6. A field refilled after each write would typically throw
    // the cursor to the end.
    title->setCursorPosition(3);
    QSignalSpy writes(model.get(), &AppModel::settingsChanged);
    QTest::keyClicks(title, "abc");
    // Each of the three keys makes its own write; nothing is gathered up until the field loses
    // focus.
    EXPECT_EQ(writes.count(), 3);
    EXPECT_EQ(model->settings().title, "Relabcationship evidence");
    EXPECT_TRUE(title->hasFocus());
    EXPECT_EQ(title->cursorPosition(), 6);
    // The preview that follows the edits leaves the field as it is.
    ASSERT_TRUE(waitUntil([&] { return !model->isRenderingPreview() && renders > 0; }));
    // Goes on handling events after the rendering has ended, so that a late refresh touching the
    // field would still be noticed.
    spin(350);
    EXPECT_TRUE(title->hasFocus());
    EXPECT_EQ(title->cursorPosition(), 6);

    // A change from elsewhere shows at once, the cursor kept where it can be.
    Settings next = model->settings();
    next.applicant = "Anna";
    next.title = "Ours";
    model->setSettings(next);
    EXPECT_EQ(title->text(), "Ours");
    // The cursor stood at 6 but "Ours" has four characters, so it moves to the end, at 4.
    EXPECT_EQ(title->cursorPosition(), 4);
    EXPECT_EQ(child<QLineEdit>(column, "applicantField")->text(), "Anna");
    EXPECT_EQ(child<QLineEdit>(column, "partnerField")->placeholderText(), "Partner or sponsor");
    EXPECT_EQ(child<QLineEdit>(column, "referenceField")->placeholderText(), "Application number");
}

TEST_F(SettingsColumnTest, HideFieldGrowsFromTwoToFiveLinesAndWritesItsLines) {
    auto model = openModel();
    SettingsColumn column(*model);
    show(column, {330, 900});
    auto* hide = child<GrowingTextField>(column, "hideField");
    EXPECT_EQ(hide->placeholderText(), QString::fromUtf8("Phone numbers, addresses\u2026"));
    // The height of the empty field, which is already two lines. The later heights are measured
    // against it, so frame and margins drop out of the sums.
    const int two = hide->height();
    hide->setFocus();
    QTest::keyClicks(hide, "one");
    QTest::keyClick(hide, Qt::Key_Return);
    QTest::keyClicks(hide, "two");
    QTest::keyClick(hide, Qt::Key_Return);
    // The final line break is stored too. With it the text has three lines, the last one empty,
    // and the field grows by one line.
    EXPECT_EQ(model->settings().hiddenText, "one\ntwo\n");
    EXPECT_GT(hide->height(), two);
    const int three = hide->height();
    const int line = hide->fontMetrics().lineSpacing();
    EXPECT_EQ(three - two, line);
    // Four more returns bring the text to seven lines, more than the field shows at once.
    for (const char* more : {"three", "four", "five", "six"}) {
        QTest::keyClicks(hide, more);
        QTest::keyClick(hide, Qt::Key_Return);
    }
    // Growth stops at five lines, three more than the starting two; text beyond that no longer
    // changes the height.
    EXPECT_EQ(hide->height(), two + 3 * line);
    EXPECT_TRUE(hide->hasFocus());
    EXPECT_EQ(hide->textCursor().position(), hide->toPlainText().size());
}

TEST_F(SettingsColumnTest, ExportButtonWaitsForScreenshotsAndSpinsWhileExporting) {
    // Declared before the model, so it outlives it; the pass holds a reference to the gate while
    // it waits.
    Gate gate;
    scanned.sources.push_back(
        source("screenshots", SourceKind::screenshots, {item(ItemKind::screenshot, utc(2024, 1, 3), "", "s", 1)}));
    CoreCalls calls = fakeCalls();
    calls.recognizeScreenshots = [&gate](ScanResult&, const auto&, std::stop_token) { gate.pass(); };
    auto model = makeModel(calls);
    QFuture<void> opened = model->open(scratch.path().toStdString());
    // Once the gate is reached the scan has finished and the reading is under way, so the export
    // count is known while the button still has to wait.
    ASSERT_TRUE(waitUntil([&] { return gate.reached(); }));
    ExportFooter footer(*model);
    show(footer, {300, 120});
    ProminentButton* button = footer.button();
    EXPECT_GT(model->exportCount(), 0);
    EXPECT_EQ(button->text(), QString::fromUtf8("Export %1 Items\u2026").arg(model->exportCount()));
    // There are items to export, so it is the running reading that keeps the button disabled.
    EXPECT_FALSE(button->isEnabled());
    gate.open();
    ASSERT_TRUE(wait(opened));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->isBusy());
    model->setIncluded(model->scan()->sources.back(), false); // the screenshot has no picture to draw

    // The save panel stays open: the export runs, the button spins and is disabled.
    QTest::mouseClick(button, Qt::LeftButton);
    // The request for a file name arrives a little after the click. It then stays pending until
    // the test answers, which keeps the export running for the checks below.
    ASSERT_TRUE(waitUntil([&] { return !panels->pending.empty(); }));
    EXPECT_TRUE(model->isExporting());
    EXPECT_TRUE(button->isBusy());
    EXPECT_TRUE(button->spinner()->isVisible());
    EXPECT_FALSE(button->isEnabled());
    // An answer without a path ends the export, and the button must come back as it was before the
    // click.
    panels->answer(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !model->isExporting(); }));
    EXPECT_FALSE(button->isBusy());
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(SettingsColumnTest, SelectedLinkOpensTheHandPickSheet) {
    auto model = openModel();
    SettingsColumn column(*model);
    show(column, {330, 900});
    auto* link = child<QLabel>(column, "selectedLink");
    EXPECT_TRUE(link->text().contains(model->summary()));
    EXPECT_EQ(link->toolTip(), "See and change the individual items");
    // The signal stands for a click on the link, so the test needs no position inside the label's
    // text.
    Q_EMIT link->linkActivated("items");
    EXPECT_TRUE(model->showingItems());
}

} // namespace
