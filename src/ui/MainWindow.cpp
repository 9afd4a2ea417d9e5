/*
 * Builds the window around the root view and its menus, and passes menu commands on to the model
 * and its updater. The constructor sets up the content, then the menus, then the phase connection,
 * because followPhase touches an action that buildMenus creates. From then on phaseChanged
 * switches the Close Folder command on and off, while the update checkbox is refreshed from the
 * updater whenever Help opens.
 */
#include "ui/MainWindow.h"

#include "app/AppModel.h"
#include "ui/RootView.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace orvanta {

MainWindow::MainWindow(AppModel& model, QWidget* parent) : QMainWindow(parent), model_(model) {
    setObjectName("mainWindow");
    setWindowTitle("Orvanta");
    root_ = new RootView(model_);
    // The minimum is set on the content, not the window, so the menu bar's height comes on top of
    // it.
    root_->setMinimumSize(kMinimumWidth, kMinimumHeight);
    setCentralWidget(root_);
    buildMenus();
    connect(&model_, &AppModel::phaseChanged, this, &MainWindow::followPhase);
    followPhase();
    resize(1200, 800);
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("fileMenu");
    QAction* choose = file->addAction(QString::fromUtf8("Choose Materials Folder\u2026"));
    choose->setObjectName("chooseFolderCommand");
    choose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(choose, &QAction::triggered, this, [this] { model_.chooseFolder(); });
    closeFolder_ = file->addAction("Close Folder");
    closeFolder_->setObjectName("closeFolderCommand");
    closeFolder_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    connect(closeFolder_, &QAction::triggered, this, [this] { model_.closeFolder(); });
    file->addSeparator();
    QAction* quit = file->addAction("&Quit");
    quit->setObjectName("quitCommand");
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    // Quit closes the window; by Qt's default the event loop ends once the last window has closed.
    connect(quit, &QAction::triggered, this, &QMainWindow::close);

    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("helpMenu");
    QAction* guide = help->addAction("How to Export Your Chats");
    guide->setObjectName("exportGuideCommand");
    connect(guide, &QAction::triggered, this, [this] { model_.setShowingGuide(true); });
    help->addSeparator();
    QAction* about = help->addAction("About Orvanta");
    about->setObjectName("aboutCommand");
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &MainWindow::showAbout);
    Updater* updater = model_.updater();
    QAction* check = help->addAction(QString::fromUtf8("Check for Updates\u2026"));
    check->setObjectName("checkForUpdatesCommand");
    connect(check, &QAction::triggered, updater, &Updater::checkForUpdates);
    automaticUpdates_ = help->addAction("Check for Updates Automatically");
    automaticUpdates_->setObjectName("automaticUpdatesCommand");
    automaticUpdates_->setCheckable(true);
    // The flag lives in the updater: read it each time the menu opens, write it when toggled.
    connect(help, &QMenu::aboutToShow, this,
            [this, updater] { automaticUpdates_->setChecked(updater->automaticallyChecksForUpdates()); });
    // Connected to triggered, which setChecked does not emit, so refreshing the tick does not
    // write the flag back to the updater.
    connect(automaticUpdates_, &QAction::triggered, updater, &Updater::setAutomaticallyChecksForUpdates);
    automaticUpdates_->setChecked(updater->automaticallyChecksForUpdates());
}

void MainWindow::followPhase() { closeFolder_->setEnabled(model_.phase() == AppModel::Phase::ready); }

void MainWindow::showAbout() {
    QMessageBox::about(this, "About Orvanta",
                       QString("<b>Orvanta</b> %1<p>Turn your relationship records into one clear PDF.</p>")
                           .arg(model_.updater()->currentVersion().toHtmlEscaped()));
}

void MainWindow::setContentSize(QSize size) {
    // What the window has beyond the root view, added back after the requested size is raised to
    // the minimum in each direction. With a menu bar 24 high, a request for 800 by 700 becomes 960
    // by 700, so the window is resized to 960 by 724.
    const QSize frame = this->size() - root_->size();
    resize(size.expandedTo({kMinimumWidth, kMinimumHeight}) + frame);
}

} // namespace orvanta
