// The window: the phase switch, the menus, the start screen, the main window's toolbar, empty state,
// sheets and alert, on a model whose scans the test answers.
#include "app/ModelFixture.h"
#include "ui/ContentUnavailableView.h"
#include "ui/MainView.h"
#include "ui/MainWindow.h"
#include "ui/OnboardingView.h"
#include "ui/RootView.h"
#include "ui/SheetDialog.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace orvanta;
using namespace orvanta::test;
namespace fs = std::filesystem;

namespace {

// Holds one model and the window built on it. Both start out null: each test calls build() itself,
// so that it can first set the scan's answer or ask for scans to be held.
struct WindowTest : ModelFixture {
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
    // While set, scans wait here until the test opens it.
    std::shared_ptr<Gate> gate;

    void build(bool holdScans = false) {
        CoreCalls calls = fakeCalls();
        if (holdScans) {
            gate = std::make_shared<Gate>();
            // The captures copy the original scan before calls.scan is replaced, so the wrapper
            // calls the fake scan and not itself. The gate is captured as a shared pointer, which
            // keeps it alive for as long as the model holds this call.
            calls.scan = [this, scan = calls.scan, gate = gate](const fs::path& folder, DateOrder order,
                                                                const std::string& zone, std::stop_token stop) {
                gate->pass();
                return scan(folder, order, zone, stop);
            };
        }
        model = makeModel(std::move(calls));
        window = std::make_unique<MainWindow>(*model);
        window->show();
        window->activateWindow();
        // Key clicks and focus checks depend on the window being the active one, so no test goes
        // on before it is.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // The order matters. The gate opens first, so that a scan still waiting there can finish, for
    // instance after a failed assertion. The window goes before the model because it was built on
    // it.
    void TearDown() override {
        if (gate) {
            gate->open();
        }
        window.reset();
        model.reset();
    }

    // Looked up anew at each call, because a change of phase replaces the screen. A pointer kept
    // from before such a change must not be used afterwards.
    QWidget* screen() const { return window->rootView()->screen(); }
    // Finds by object name and type, and gives null if either does not match.
    template <typename T> T* find(const char* name) const { return window->findChild<T*>(name); }
    QAction* command(const char* name) const { return find<QAction>(name); }

    // Waits twice: for the model to finish opening, then for the window to show the main view.
    // Tests can use mainView() and tool() straight after it.
    void openFolder() {
        ASSERT_TRUE(wait(model->open(scratch.path().toStdString())));
        ASSERT_TRUE(waitUntil([&] { return qobject_cast<MainView*>(screen()) != nullptr; }));
    }

    // Null while another screen is shown, which is what the tests wait on.
    MainView* mainView() const { return qobject_cast<MainView*>(screen()); }
    // Searches the toolbar alone, so a menu command is not found by mistake. Call it only while
    // the main view is shown.
    QAction* tool(const char* name) const { return mainView()->toolBar()->findChild<QAction*>(name); }
};

TEST_F(WindowTest, ScreensFollowThePhaseAndCloseFolderIsOnlyEnabledInTheMainWindow) {
    build(true);
    QAction* close = command("closeFolderCommand");
    ASSERT_NE(close, nullptr);
    ASSERT_NE(qobject_cast<OnboardingView*>(screen()), nullptr);
    EXPECT_FALSE(close->isEnabled());
    EXPECT_TRUE(command("chooseFolderCommand")->isEnabled());

    // The future is kept and not waited for here, since it cannot finish until the gate opens.
    const QFuture<void> opened = model->open(scratch.path().toStdString());
    // With the scan stopped at the gate, the scanning screen stays up for as long as the checks
    // below need.
    ASSERT_TRUE(waitUntil([&] { return gate->reached(); }));
    ASSERT_EQ(screen()->objectName(), "scanningView");
    EXPECT_EQ(screen()->findChild<QLabel*>("scanningLabel")->text(), QString::fromUtf8("Sorting your files\u2026"));
    EXPECT_FALSE(close->isEnabled());

    gate->open();
    ASSERT_TRUE(wait(opened));
    ASSERT_TRUE(waitUntil([&] { return mainView() != nullptr; }));
    EXPECT_TRUE(close->isEnabled());
    EXPECT_EQ(window->windowTitle(), "Orvanta");

    // The menu command goes back to a new start screen.
    QWidget* before = screen();
    close->trigger();
    EXPECT_EQ(model->phase(), AppModel::Phase::needsFolder);
    ASSERT_NE(qobject_cast<OnboardingView*>(screen()), nullptr);
    // Compares the addresses only, as the old screen may no longer be used.
    EXPECT_NE(screen(), before);
    EXPECT_FALSE(close->isEnabled());
}

TEST_F(WindowTest, MenusHoldTheCommandsWithTheirShortcutsInOrder) {
    build();
    auto titles = [](QMenu* menu) {
        QStringList result;
        for (QAction* action : menu->actions()) {
            // Separators are written as "-", so that their places count in the comparison too.
            result << (action->isSeparator() ? "-" : action->text());
        }
        return result;
    };
    EXPECT_EQ(titles(find<QMenu>("fileMenu")),
              (QStringList{QString::fromUtf8("Choose Materials Folder\u2026"), "Close Folder", "-", "&Quit"}));
    EXPECT_EQ(titles(find<QMenu>("helpMenu")),
              (QStringList{"How to Export Your Chats", "-", "About Orvanta", QString::fromUtf8("Check for Updates\u2026"),
                           "Check for Updates Automatically"}));
    EXPECT_EQ(command("chooseFolderCommand")->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(command("closeFolderCommand")->shortcut(), QKeySequence("Ctrl+Shift+W"));

    // Ctrl+O on the start screen and in the main window presents the folder panel; a cancel changes nothing.
    panels->answers = {std::nullopt, std::nullopt};
    // Uses up the first of the two queued cancels; the second is for the key press in the main
    // window.
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(panels->panels.size(), 1u);
    EXPECT_EQ(model->phase(), AppModel::Phase::needsFolder);
    openFolder();
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(panels->panels.size(), 2u);
    EXPECT_EQ(model->phase(), AppModel::Phase::ready);
    QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(model->phase(), AppModel::Phase::needsFolder);

    // The folder has just been closed, so this also shows that the guide command works without a
    // main window.
    command("exportGuideCommand")->trigger();
    EXPECT_TRUE(model->showingGuide());
}

TEST_F(WindowTest, AutomaticUpdatesToggleShowsAndWritesTheUpdatersFlag) {
    build();
    QAction* toggle = command("automaticUpdatesCommand");
    ASSERT_TRUE(toggle->isCheckable());
    // Read and not assumed, so the test holds whether the flag starts on or off.
    const bool initial = model->updater()->automaticallyChecksForUpdates();
    EXPECT_EQ(toggle->isChecked(), initial);
    toggle->trigger();
    EXPECT_EQ(model->updater()->automaticallyChecksForUpdates(), !initial);
    // A change made elsewhere shows the next time the menu opens.
    model->updater()->setAutomaticallyChecksForUpdates(initial);
    // The signal is sent by hand instead of opening the menu. If the flag began as true, the
    // trigger turned it off and the updater was then set back to true, so the action has to be
    // checked again after this signal.
    Q_EMIT find<QMenu>("helpMenu")->aboutToShow();
    EXPECT_EQ(toggle->isChecked(), initial);
}

TEST_F(WindowTest, StartScreenShowsItsTextsAndReturnPresentsTheFolderPanel) {
    build();
    auto* start = qobject_cast<OnboardingView*>(screen());
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->findChild<QLabel*>("onboardingTitle")->text(), "Turn your relationship records into one clear PDF");
    EXPECT_EQ(start->findChild<QLabel*>("onboardingFootnote")->text(),
              "Everything stays on this computer. Orvanta never uploads your files and never changes them.");
    QStringList steps;
    // findChildren returns the labels in the order of the widget tree, so steps[1] is the second
    // step.
    for (QLabel* label : start->findChildren<QLabel*>("stepText")) {
        steps << label->text();
    }
    // Has to stop the test on a mismatch, because steps[1] is read next.
    ASSERT_EQ(steps.size(), 3);
    EXPECT_EQ(steps[1], QString::fromUtf8("Click \u201CChoose Materials Folder\u201D and pick that folder."));

    panels->answers = {std::nullopt};
    QTest::keyClick(window.get(), Qt::Key_Return);
    ASSERT_EQ(panels->panels.size(), 1u);
    EXPECT_EQ(panels->panels[0].kind, Panel::Kind::chooseFolder);
    // A cancel has to leave the same start screen in place, not build a new one. The pointer is
    // also used again below.
    EXPECT_EQ(screen(), start);
    EXPECT_EQ(model->phase(), AppModel::Phase::needsFolder);
    // Return is the window's default action wherever the focus is.
    panels->answers = {std::nullopt};
    start->findChild<QPushButton*>("exampleLink")->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Return);
    // A second panel shows that Return reached the folder button although the example link had the
    // focus.
    EXPECT_EQ(panels->panels.size(), 2u);

    // A chosen folder leads to the main window.
    panels->answers = {fs::path(scratch.path().toStdString())};
    start->chooseButton()->click();
    ASSERT_TRUE(waitUntil([&] { return mainView() != nullptr; }));
}

TEST_F(WindowTest, TryAnExampleReachesTheMainWindowOnTheExampleFolder) {
    build();
    screen()->findChild<QPushButton*>("exampleLink")->click();
    ASSERT_TRUE(waitUntil([&] { return mainView() != nullptr; }, 120000));
    // The main window alone would not prove much, since an ordinary folder leads there too. The
    // demo flag tells the two apart.
    EXPECT_TRUE(model->isDemo());
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_TRUE(command("closeFolderCommand")->isEnabled());
}

TEST_F(WindowTest, GuideSheetOpensOverEitherScreenAndClosingItClearsTheFlag) {
    build();
    // The sheet belongs to the root view and not to a screen, so this one pointer serves over the
    // start screen and, further down, over the main window.
    SheetDialog* guide = window->rootView()->guideSheet();
    screen()->findChild<QPushButton*>("guideLink")->click();
    ASSERT_TRUE(model->showingGuide());
    ASSERT_TRUE(waitUntil([&] { return guide->isVisible(); }));
    EXPECT_TRUE(guide->isModal());
    EXPECT_EQ(guide->windowModality(), Qt::WindowModal);
    // The content exists only while the sheet is open: it is there now and null again after
    // reject().
    EXPECT_NE(guide->content(), nullptr);
    // A second request while it is open changes nothing.
    model->setShowingGuide(true);
    EXPECT_TRUE(guide->isVisible());
    // Closes the sheet from the user's side, as Escape does in a dialog. The flag has to follow,
    // or the model would still count the guide as shown.
    guide->reject();
    EXPECT_FALSE(model->showingGuide());
    EXPECT_EQ(guide->content(), nullptr);

    openFolder();
    tool("exportGuideAction")->trigger();
    ASSERT_TRUE(waitUntil([&] { return guide->isVisible(); }));
    // The model closing it hides it.
    model->setShowingGuide(false);
    EXPECT_FALSE(guide->isVisible());
}

TEST_F(WindowTest, ToolbarHoldsFourEnabledButtonsThatCallTheModel) {
    build();
    openFolder();
    QToolBar* bar = mainView()->toolBar();
    QStringList titles;
    QStringList tips;
    for (QAction* action : bar->actions()) {
        titles << action->text();
        tips << action->toolTip();
        EXPECT_TRUE(action->isEnabled());
        EXPECT_FALSE(action->icon().isNull());
        // A separator or an embedded widget would give null here, so this also proves that each
        // entry is a plain button.
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    }
    EXPECT_EQ(titles, (QStringList{"Close Folder", "Export Guide", "Choose Folder", "Rescan"}));
    EXPECT_EQ(tips, (QStringList{"Close this folder and go back to the start screen",
                                 "How to export chats, emails and photos from each app",
                                 "Choose a different materials folder",
                                 "Read the folder again to pick up files you added"}));

    // Opening the folder has already caused a scan, so the count is compared with its value before
    // the click and not with a fixed number.
    const int before = scans;
    tool("rescanAction")->trigger();
    ASSERT_TRUE(waitUntil([&] { return scans == before + 1; }));
    EXPECT_NE(mainView(), nullptr);

    panels->answers = {std::nullopt};
    tool("chooseFolderAction")->trigger();
    EXPECT_EQ(panels->panels.size(), 1u);

    tool("exportGuideAction")->trigger();
    EXPECT_TRUE(model->showingGuide());
    model->setShowingGuide(false);

    tool("closeFolderAction")->trigger();
    EXPECT_EQ(model->phase(), AppModel::Phase::needsFolder);
    EXPECT_NE(qobject_cast<OnboardingView*>(screen()), nullptr);
}

TEST_F(WindowTest, EmptyFolderShowsTheEmptyStateUntilARescanFindsASource) {
    // This is what the fake scan answers with. It is replaced further down, between two scans of
    // the same model.
    scanned = scanOf({});
    build();
    openFolder();
    auto* detail = mainView()->findChild<QStackedWidget*>("detail");
    auto* empty = mainView()->findChild<ContentUnavailableView*>("emptyState");
    ASSERT_EQ(detail->currentWidget(), empty);
    // Only the detail side changes to the empty state; the source list stays visible.
    EXPECT_TRUE(mainView()->findChild<QWidget*>("sourceList")->isVisible());
    EXPECT_EQ(empty->titleLabel()->text(), "Nothing Orvanta can read here");
    EXPECT_EQ(empty->descriptionLabel()->text(),
              "Add chat exports, photos, videos, PDF documents or emails to the folder, then click Rescan.");
    ASSERT_NE(empty->actionButton(), nullptr);
    EXPECT_EQ(empty->actionButton()->text(), QString::fromUtf8("Choose Another Folder\u2026"));
    panels->answers = {std::nullopt};
    empty->actionButton()->click();
    EXPECT_EQ(panels->panels.size(), 1u);
    EXPECT_EQ(detail->currentWidget(), empty);

    scanned = scanOf({chat("chat", 5)});
    MainView* shown = mainView();
    ASSERT_TRUE(wait(model->rescan()));
    // A rescan updates the main view in place. If it built a new one, the detail pointer used on
    // the next line would belong to the old view.
    EXPECT_EQ(mainView(), shown);
    EXPECT_EQ(detail->currentWidget()->objectName(), "workingColumns");
}

TEST_F(WindowTest, AlertShowsEachFailureAndItsOkClearsTheMessage) {
    build();
    // A message set on the start screen waits for the main window.
    model->setErrorMessage(QString("Could not write the example folder."));
    // There is no condition to wait for when nothing should happen, so the event loop runs for a
    // moment to give a wrong alert the chance to appear.
    spin(20);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    openFolder();
    // alert() is null while no alert exists, so that is tested before isVisible().
    ASSERT_TRUE(waitUntil([&] { return mainView()->alert() != nullptr && mainView()->alert()->isVisible(); }));
    QMessageBox* alert = mainView()->alert();
    EXPECT_EQ(alert->windowTitle(), "Something went wrong");
    EXPECT_EQ(alert->informativeText(), "Could not write the example folder.");
    alert->button(QMessageBox::Ok)->click();
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    // The message is cleared within the click, but the alert itself may go later, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return mainView()->alert() == nullptr; }));

    // A later failure opens it again, at once.
    model->setErrorMessage(QString("The disk is full."));
    ASSERT_NE(mainView()->alert(), nullptr);
    EXPECT_TRUE(mainView()->alert()->isVisible());
    EXPECT_EQ(mainView()->alert()->informativeText(), "The disk is full.");
    // A message that looks like markup is shown word for word.
    const QString markup = "Could not read <b>notes</b> &amp; <i>plans</i>.txt";
    model->setErrorMessage(markup);
    const auto labels = mainView()->alert()->findChildren<QLabel*>();
    // A message box holds several labels, so the one that shows the message is found by its exact
    // text. The alert is still open from the message before, so this also covers a change of text
    // in an open alert.
    const auto shown = std::find_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == markup; });
    ASSERT_NE(shown, labels.end());
    // With automatic detection Qt would take this text for rich text, hide the tags and turn &amp;
    // into a plain ampersand.
    EXPECT_EQ((*shown)->textFormat(), Qt::PlainText);
    // The model clearing the message closes it.
    model->setErrorMessage(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return mainView()->alert() == nullptr; }));
}

TEST_F(WindowTest, SheetsFollowTheirFlagsAndClosingWritesFalse) {
    build();
    openFolder();
    auto* items = mainView()->findChild<SheetDialog*>("itemsSheet");
    auto* reading = mainView()->findChild<SheetDialog*>("readingSheet");
    model->setShowingItems(true);
    // Checked without a wait: the sheet has to be visible by the time the setter returns.
    ASSERT_TRUE(items->isVisible());
    EXPECT_FALSE(reading->isVisible());
    items->reject();
    EXPECT_FALSE(model->showingItems());
    model->setShowingReadingProgress(true);
    ASSERT_TRUE(reading->isVisible());
    // The other sheet was closed with reject(), this one with close(). Both ways have to write
    // false to the model.
    reading->close();
    EXPECT_FALSE(model->showingReadingProgress());
}

TEST_F(WindowTest, ClosingASheetOrTheAlertGivesTheFocusBackToTheFieldBehind) {
    build();
    openFolder();
    auto* title = mainView()->findChild<QLineEdit*>("titleField");
    title->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), title);
    // Each opens, then closes by the model's word.
    const std::pair<std::function<void()>, std::function<void()>> sheets[] = {
        {[&] { model->setShowingReadingProgress(true); }, [&] { model->setShowingReadingProgress(false); }},
        {[&] { model->setShowingItems(true); }, [&] { model->setShowingItems(false); }},
        {[&] { model->setErrorMessage(QString("The disk is full.")); }, [&] { model->setErrorMessage(std::nullopt); }},
    };
    for (const auto& [open, close] : sheets) {
        open();
        // Waits until the sheet is both modal and the active window. Without this the focus might
        // never have left the field, and the check after closing would pass without testing
        // anything.
        ASSERT_TRUE(waitUntil([] {
            QWidget* sheet = QApplication::activeModalWidget();
            return sheet != nullptr && QApplication::activeWindow() == sheet;
        }));
        close();
        // The focus comes back through the event loop once the window is active again, so it is
        // waited for.
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == title; }));
        EXPECT_EQ(QApplication::activeWindow(), window.get());
    }
}

TEST_F(WindowTest, ContentCannotBeMadeSmallerThanTheMinimum) {
    build();
    window->resize(400, 300);
    // Lets the resize and layout events arrive before the size is read.
    spin(20);
    // Measured on the root view and not on the window, whose height also includes the menu bar.
    EXPECT_GE(window->rootView()->width(), MainWindow::kMinimumWidth);
    EXPECT_GE(window->rootView()->height(), MainWindow::kMinimumHeight);
    window->setContentSize({1100, 700});
    // A size above the minimum is taken exactly as given.
    ASSERT_TRUE(waitUntil([&] { return window->rootView()->size() == QSize(1100, 700); }, 2000));
    openFolder();
    window->setContentSize({100, 100});
    // The request for 100 by 100 ends at exactly 960 by 640, so the minimum also holds with the
    // main view shown.
    ASSERT_TRUE(waitUntil([&] { return window->rootView()->size() == QSize(960, 640); }, 2000));
}

} // namespace
