// The reading-progress sheet: the bar against a total of at least 1, the count, the explanation, and
// "Continue in Background" closing the sheet while the reading goes on.
#include "app/ModelFixture.h"
#include "ui/ComputerTexts.h"
#include "ui/ReadingProgressView.h"
#include "ui/SheetDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// A total below 1 counts as 1 and the result stays between 0 and kSteps. So 1 of 0 fills the bar,
// 7 of 4 stops at kSteps, and -1 of -5 becomes -1 of 1, which is held at 0.
TEST(ReadingProgress, TheBarCountsAgainstATotalOfAtLeastOne) {
    const struct {
        std::int64_t read, total;
        int steps;
    } cases[] = {
        {0, 0, 0}, {0, 4, 0}, {1, 0, ReadingProgressView::kSteps}, {1, 4, ReadingProgressView::kSteps / 4},
        {4, 4, ReadingProgressView::kSteps}, {7, 4, ReadingProgressView::kSteps}, {-1, -5, 0},
    };
    for (const auto& entry : cases) {
        // The pair is streamed so that a failure names its row; the loop goes on to the remaining
        // rows after a failed check.
        EXPECT_EQ(ReadingProgressView::steps(entry.read, entry.total), entry.steps) << entry.read << "/" << entry.total;
    }
    EXPECT_EQ(ReadingProgressView::countText(12, 345), "12 of 345 screenshots read");
}

struct ReadingProgressViewTest : ModelFixture {
    // Holds the reading pass still. The pass reaches it through the fixture, so a test has to open
    // it and wait for the pass to finish before the fixture goes away.
    Gate gate;

    ReadingProgressViewTest() {
        std::vector<Evidence> shots;
        // The counter is also the day of February, which gives the four shots different dates.
        // Four matches the total that heldReading reports.
        for (int i = 1; i <= 4; ++i) {
            shots.push_back(item(ItemKind::screenshot, utc(2024, 2, i), "", "shot", i, "Screenshot"));
        }
        scanned = scanOf({source("screenshots", SourceKind::screenshots, shots)});
    }

    // The reading-progress sheet, as the main window holds it, over the window.
    static SheetDialog* sheetOver(QWidget& window, AppModel& model) {
        // The dialog gets the getter, setter and change signal of one model flag. That ties the
        // two in both directions: setting the flag shows the sheet, and closing the sheet clears
        // the flag.
        auto* sheet = new SheetDialog(model, &AppModel::showingReadingProgress, &AppModel::setShowingReadingProgress,
                                      &AppModel::showingReadingProgressChanged, &ReadingProgressView::inSheet, &window);
        window.show();
        return sheet;
    }

    // A pass that reads one screenshot, then waits for the test.
    CoreCalls heldReading() {
        CoreCalls calls = fakeCalls();
        // The first report comes before the gate and the last one after it, so a test can look at
        // a steady "1 of 4" for as long as it likes.
        calls.recognizeScreenshots = [this](ScanResult&, const auto& progress, std::stop_token) {
            progress(1, 4);
            gate.pass();
            progress(4, 4);
        };
        return calls;
    }
};

TEST_F(ReadingProgressViewTest, FollowsThePassAndContinuesInTheBackground) {
    auto model = makeModel(heldReading());
    // The future is kept and not waited for here: it cannot finish while the pass stands at the
    // gate.
    QFuture<void> opened = model->open(scratch.path().toStdString());
    ASSERT_TRUE(waitUntil([&] { return model->showingReadingProgress() && model->screenshotsRead() == 1; }));

    // Declared after the model and so destroyed before it, while the model that the sheet refers
    // to still exists.
    QWidget window;
    auto* sheet = sheetOver(window, *model);
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    // Sizes are compared below, and they are settled only once the window system has exposed the
    // sheet.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    auto& view = *qobject_cast<ReadingProgressView*>(sheet->content());
    EXPECT_EQ(view.width(), 420);
    EXPECT_EQ(sheet->width(), 420);
    auto* bar = view.findChild<QProgressBar*>("readingBar");
    EXPECT_EQ(bar->value(), bar->maximum() / 4);
    auto* count = view.findChild<QLabel*>("readingCount");
    EXPECT_EQ(count->text(), "1 of 4 screenshots read");
    EXPECT_EQ(view.findChild<QLabel*>("readingTitle")->text(), "Reading text in your screenshots");
    // The whole explanation fits: the sheet is as tall as its wrapped text needs.
    auto* explanation = view.findChild<QLabel*>("readingExplanation");
    EXPECT_GE(explanation->height(), explanation->heightForWidth(explanation->width()));
    // Digits of equal width keep the count from shifting sideways as its numbers change.
    const QFontMetricsF figures(count->font());
    for (char figure = '1'; figure <= '9'; ++figure) {
        EXPECT_EQ(figures.horizontalAdvance(QLatin1Char(figure)), figures.horizontalAdvance(QLatin1Char('0')));
    }

    // The gate is still closed at this point, which is why the model must report the reading as
    // running although the sheet is gone.
    QTest::mouseClick(view.findChild<QPushButton*>("continueButton"), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(model->showingReadingProgress());
    EXPECT_TRUE(model->isReadingScreenshots());
    gate.open();
    ASSERT_TRUE(wait(opened));
    EXPECT_EQ(model->screenshotsRead(), 4);
    EXPECT_FALSE(model->isReadingScreenshots());
}

TEST_F(ReadingProgressViewTest, TheEndOfThePassClosesTheSheet) {
    auto model = makeModel(heldReading());
    QFuture<void> opened = model->open(scratch.path().toStdString());
    ASSERT_TRUE(waitUntil([&] { return model->showingReadingProgress(); }));
    QWidget window;
    auto* sheet = sheetOver(window, *model);
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    gate.open();
    // The last report arrives before the pass returns, so a count of 4 does not yet mean a closed
    // sheet. The checks wait for the future as well.
    ASSERT_TRUE(waitUntil([&] { return model->screenshotsRead() == 4; }));
    // The end of the pass closes the sheet.
    ASSERT_TRUE(wait(opened));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(model->showingReadingProgress());
}

TEST(ReadingProgress, TheExplanationNamesThisComputer) {
    const QString text = ComputerTexts::kReadingExplanation;
    // The wording depends on the build, so one run checks one of the two branches.
    if (ComputerTexts::kMacBuild) {
        EXPECT_TRUE(text.contains("this Mac"));
    } else {
        EXPECT_FALSE(text.contains("Mac"));
        EXPECT_TRUE(text.contains("It all happens on this computer."));
        EXPECT_TRUE(text.startsWith("This lets Orvanta cover the words you choose to hide."));
        EXPECT_TRUE(text.endsWith("You can export when it finishes."));
    }
}

} // namespace
