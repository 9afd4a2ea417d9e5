// The three columns in the main window: their places and widths, and typing in the form while the
// preview follows the edits.
#include "app/ModelFixture.h"
#include "ui/MainView.h"
#include "ui/MainWindow.h"
#include "ui/PDFPreview.h"
#include "ui/PreviewPane.h"
#include "ui/RootView.h"
#include "ui/SettingsColumn.h"
#include "ui/SourceList.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;

namespace {

struct MainColumnsTest : ModelFixture {
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;

    void SetUp() override {
        model = makeModel();
        window = std::make_unique<MainWindow>(*model);
        window->resize(960, 640);
        window->show();
        window->activateWindow();
        // Keyboard focus needs an active window, not merely a visible one, and the typing test
        // depends on it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(wait(model->open(scratch.path().toStdString())));
        // The preview widget appears only after a first rendering has arrived, so the tests can
        // look it up without waiting.
        ASSERT_TRUE(waitUntil([&] { return window->findChild<PDFPreview*>() != nullptr; }));
    }
    void TearDown() override {
        // The window was built on a reference to the model and has to go first.
        window.reset();
        model.reset();
    }
};

TEST_F(MainColumnsTest, ColumnsTakeTheirPlacesAndWidths) {
    auto* sidebar = window->findChild<SourceList*>("sourceList");
    auto* settings = window->findChild<SettingsColumn*>("settingsColumn");
    auto* preview = window->findChild<PreviewPane*>("previewPane");
    ASSERT_TRUE(sidebar && settings && preview);
    EXPECT_TRUE(sidebar->isVisible() && settings->isVisible() && preview->isVisible());
    // The settings column has a fixed width while the others have ranges. The least widths add up
    // to 240 + 330 + 320 = 890, which fits the window's 960.
    EXPECT_EQ(settings->width(), 330);
    EXPECT_GE(sidebar->width(), 240);
    EXPECT_LE(sidebar->width(), 360);
    EXPECT_GE(preview->width(), 320);
    EXPECT_LT(sidebar->geometry().right(), settings->mapTo(window.get(), QPoint()).x());
    // The point at x = width lies just past the column's right edge, so the strict comparison asks
    // for a gap before the preview.
    EXPECT_LT(settings->mapTo(window.get(), QPoint(settings->width(), 0)).x(), preview->mapTo(window.get(), QPoint()).x());
}

TEST_F(MainColumnsTest, TypingKeepsFocusAndCursorWhileThePreviewReloads) {
    auto* title = window->findChild<QLineEdit*>("titleField");
    ASSERT_NE(title, nullptr);
    QTest::mouseClick(title, Qt::LeftButton, {}, {5, title->height() / 2});
    // The click gives the field focus but leaves the cursor wherever it landed, so the cursor is
    // put at the start explicitly.
    title->setCursorPosition(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == title; }));
    PDFPreview* preview = window->findChild<PDFPreview*>();
    const int loadsBefore = preview->loads();
    for (const char* key : {"O", "u", "r"}) {
        // Keys go to whichever widget has the focus, as real typing does; if a reload stole it,
        // the letters would miss the title.
        QTest::keyClicks(QApplication::focusWidget(), key);
        // Long enough for the preview of each keystroke to arrive.
        const int loads = preview->loads();
        ASSERT_TRUE(waitUntil([&] { return preview->loads() > loads; }));
        EXPECT_EQ(QApplication::focusWidget(), title);
    }
    // Exactly one load for each letter: a redundant reload would raise the count.
    EXPECT_EQ(preview->loads(), loadsBefore + 3);
    EXPECT_EQ(title->text(), "OurRelationship evidence");
    // The cursor stands after the three typed letters. Had a reload rewritten the field, it would
    // typically have jumped to the end, at 24.
    EXPECT_EQ(title->cursorPosition(), 3);
    EXPECT_EQ(model->settings().title, "OurRelationship evidence");
}

} // namespace
