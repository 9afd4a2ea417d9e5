#include "ui/OrvantaApp.h"

#include "app/AppModel.h"
#include "app/Defaults.h"
#include "app/FileDialogPresenter.h"
#include "ui/MainWindow.h"
#include "ui/SnapshotHook.h"
#include "ui/Look.h"
#include "ui/Symbols.h"
#include "ui/UpdateAlert.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <QtGlobal>

#include <memory>

namespace orvanta::OrvantaApp {

int run(int argc, char** argv) {
    // Nothing is logged: Qt's own warnings (a missing runtime folder, a font it cannot load) go nowhere.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication application(argc, argv);
    QApplication::setApplicationName("Orvanta");
    QApplication::setApplicationDisplayName("Orvanta");
    QApplication::setDesktopFileName("orvanta");
    Symbols::useTheme();
    Look::followPalette();
    QApplication::setWindowIcon(QIcon::fromTheme("orvanta", QIcon(":/orvanta.svg")));

    // The one model, for the life of the process.
    auto defaults = std::make_shared<Defaults>(QApplication::arguments());
    AppModel model(defaults);
    model.setPanelPresenter(std::make_shared<FileDialogPresenter>());

    MainWindow window(model);
    model.updater()->setReporter(std::make_shared<UpdateAlert>(&window));
    window.show();
    window.raise();
    window.activateWindow();
    SnapshotHook::snapshotIfRequested(*defaults, window);
    model.start();
    return QApplication::exec();
}

} // namespace orvanta::OrvantaApp
