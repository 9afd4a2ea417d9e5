#include "ui/OrvantaApp.h"

#include "app/AppModel.h"
#include "app/Defaults.h"
#include "app/FileDialogPresenter.h"
#include "ui/Symbols.h"

#include <QApplication>
#include <QMainWindow>

#include <memory>

namespace orvanta::OrvantaApp {

int run(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvanta"));
    Symbols::useTheme();

    auto defaults = std::make_shared<Defaults>(QApplication::arguments());
    AppModel model(defaults);
    model.setPanelPresenter(std::make_shared<FileDialogPresenter>());

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orvanta"));
    window.setMinimumSize(960, 640);
    window.show();
    model.start();
    return QApplication::exec();
}

} // namespace orvanta::OrvantaApp
