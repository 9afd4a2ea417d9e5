/*
 * Runs a chain of timers on the window, grabs it or the dialog in front of it, and writes the
 * result as a PNG. snapshotIfRequested reads the keys during the call and starts the chain;
 * capture ends it. The window is held through a QPointer and tested again after the waits, because
 * it may be closed or destroyed meanwhile. With the default delay the grab comes about 500 + 3000
 * + 500 ms after the call.
 */
#include "ui/SnapshotHook.h"

#include "app/Defaults.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QStyle>
#include <QTimer>

#include <cmath>

namespace orvanta::SnapshotHook {

namespace {

// The sheet in front of the window when one is shown, else the window.
QWidget* pictured(MainWindow& window) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal->isVisible() && modal->parentWidget() != nullptr &&
        modal->parentWidget()->window() == &window) {
        return modal;
    }
    // Reached when there is no active modal widget or it does not hang directly on this window, as
    // with a dialog opened from another dialog; this search covers children at any depth.
    const auto dialogs = window.findChildren<QDialog*>();
    for (QDialog* dialog : dialogs) {
        if (dialog->isVisible() && dialog->isWindow()) {
            return dialog;
        }
    }
    return &window;
}

void capture(QPointer<MainWindow> window, const QString& path) {
    if (!window || !window->isVisible()) {
        return;
    }
    window->raise();
    window->activateWindow();
    // Let pending layout and drawing happen first.
    QEventLoop settle;
    QTimer::singleShot(kSettleMilliseconds, &settle, &QEventLoop::quit);
    settle.exec();
    // The nested event loop has run other events, and one of them may have destroyed the window.
    if (!window) {
        return;
    }
    QWidget* target = pictured(*window);
    const QPixmap picture = target->grab();
    if (picture.isNull()) {
        return;
    }
    // The picture is encoded in memory first: Truncate empties a file already at the path, so a
    // failed encoding must end before the file is opened.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        return;
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(png);
    }
}

} // namespace

std::optional<QSize> windowSize(const QString& text) {
    const QStringList pieces = text.split('x', Qt::SkipEmptyParts);
    if (pieces.size() != 2) {
        return std::nullopt;
    }
    bool widthRead = false;
    bool heightRead = false;
    const double width = pieces[0].toDouble(&widthRead);
    const double height = pieces[1].toDouble(&heightRead);
    if (!widthRead || !heightRead || !std::isfinite(width) || !std::isfinite(height) || width < 0 || height < 0 ||
        width > 100000 || height > 100000) {
        return std::nullopt;
    }
    return QSize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
}

void snapshotIfRequested(const Defaults& defaults, MainWindow& window) {
    if (defaults.flag("OVLight")) {
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
    const std::optional<QString> path = defaults.text("OVSnapshot");
    if (!path || path->isEmpty()) {
        return;
    }
    const std::optional<QString> size = defaults.text("OVWindow");
    const std::optional<double> seconds = defaults.number("OVDelay");
    double delay = seconds.value_or(kDefaultDelaySeconds);
    if (!std::isfinite(delay) || delay < 0) {
        delay = 0;
    }
    // Capped at a day: 86400 s is 86400000 ms, which still fits an int.
    const int milliseconds = static_cast<int>(std::min(delay, 86400.0) * 1000);
    QPointer<MainWindow> target(&window);
    QTimer::singleShot(kScheduleMilliseconds, &window, [target, path = *path, size, milliseconds] {
        if (!target || !target->isVisible()) {
            return;
        }
        if (size) {
            if (const auto content = windowSize(*size)) {
                target->setContentSize(*content);
            }
        }
        QTimer::singleShot(milliseconds, target, [target, path] { capture(target, path); });
    });
}

} // namespace orvanta::SnapshotHook
