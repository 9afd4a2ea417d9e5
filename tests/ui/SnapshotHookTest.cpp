// The picture of the window that scripts ask for with the defaults keys.
#include "app/ModelFixture.h"
#include "ui/MainWindow.h"
#include "ui/RootView.h"
#include "ui/SheetDialog.h"
#include "ui/SnapshotHook.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QMenuBar>
#include <QStyle>
#include <QTest>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Empty pieces around the "x" are dropped, so "x1000xx700x" reads as 1000 and 700. Exactly two
// numbers must remain, which rules out "1200x" and "1x2x3". Fractions are rounded, 700.6 to 701
// and 1000.4 to 1000; negative numbers, words and "nan" give nothing.
TEST(SnapshotWindowSize, ReadsWidthAndHeightOrNothing) {
    const struct {
        const char* text;
        std::optional<QSize> size;
    } cases[] = {
        {"1200x800", QSize(1200, 800)}, {"x1000xx700x", QSize(1000, 700)}, {"1000.4x700.6", QSize(1000, 701)},
        {"1200", std::nullopt},         {"1x2x3", std::nullopt},           {"widexhigh", std::nullopt},
        {"1200x", std::nullopt},        {"", std::nullopt},                {"-5x10", std::nullopt},
        {"nanx10", std::nullopt},
    };
    for (const auto& sample : cases) {
        EXPECT_EQ(SnapshotHook::windowSize(sample.text), sample.size) << sample.text;
    }
}

struct SnapshotTest : ModelFixture {
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;

    // The same arguments feed the model and the hook. The hook is called last, on a window that is
    // already exposed, and it returns before the picture is taken.
    void start(QStringList arguments) {
        auto defaults = this->defaults(arguments);
        model = makeModel(fakeCalls(), arguments);
        window = std::make_unique<MainWindow>(*model);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        SnapshotHook::snapshotIfRequested(*defaults, *window);
    }

    void TearDown() override {
        // The window was built on the model, so it has to go first.
        window.reset();
        model.reset();
        // The palette belongs to the application and would otherwise carry over into the next
        // test.
        QApplication::setPalette(QPalette());
    }

    // Waits for the hook's picture: scheduling, no delay, then the settling half second.
    QImage picture(const QString& path) {
        // Waits for content and not just for the file's existence. If nothing comes in time, the
        // image loaded below is null and the caller's check reports it.
        waitUntil([&] { return QFileInfo(path).size() > 0; }, 5000);
        spin(50);
        return QImage(path, "PNG");
    }
};

TEST_F(SnapshotTest, WritesAPictureOfTheWindowAtTheGivenContentSize) {
    const QString path = scratch.filePath("window.png");
    start({"-OVSnapshot", path, "-OVWindow", "1000x700", "-OVDelay", "0"});
    const QImage image = picture(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(window->rootView()->size(), QSize(1000, 700));
    // The requested size is that of the content, so the menu bar comes on top. With a bar 22 high
    // and a pixel ratio of 2, the picture measures 2000 by 1444.
    EXPECT_EQ(image.size(), QSize(1000, 700 + window->menuBar()->height()) * window->devicePixelRatio());
}

TEST_F(SnapshotTest, MalformedSizeLeavesTheWindowAloneAndStillTakesThePicture) {
    const QString path = scratch.filePath("window.png");
    start({"-OVSnapshot", path, "-OVWindow", "1000x700x3", "-OVDelay", "0"});
    // Three numbers are no size, so what the window has now must still hold once the picture is
    // written.
    const QSize before = window->size();
    const QImage image = picture(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(window->size(), before);
    EXPECT_EQ(image.size(), before * window->devicePixelRatio());
}

TEST_F(SnapshotTest, PicturesTheSheetWhenOneIsShown) {
    const QString path = scratch.filePath("sheet.png");
    start({"-OVSnapshot", path, "-OVDelay", "0"});
    SheetDialog* guide = window->rootView()->guideSheet();
    guide->setMinimumSize(500, 300);
    // Shown after the hook was called: what is pictured is decided when the picture is taken, not
    // when it is requested.
    model->setShowingGuide(true);
    ASSERT_TRUE(guide->isVisible());
    const QImage image = picture(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), guide->size() * guide->devicePixelRatio());
}

TEST_F(SnapshotTest, FolderThatDoesNotExistGetsNothing) {
    const QString path = scratch.filePath("missing/window.png");
    start({"-OVSnapshot", path, "-OVDelay", "0"});
    // Longer than the settling time, so the missing file means that none was written and not that
    // it is still to come.
    spin(1300);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(scratch.filePath("missing")));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(SnapshotTest, LightKeyGivesTheApplicationTheLightPaletteWithoutAPicture) {
    QPalette dark;
    // A dark palette is set first; under a light one the check below could pass without the key
    // doing anything.
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    QApplication::setPalette(dark);
    start({"-OVLight", "YES"});
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              QApplication::style()->standardPalette().color(QPalette::Window));
}

} // namespace
