/*
 * Asks the desktop's file manager over D-Bus to show the files, and opens the first file's folder
 * instead when there is no session bus or the call fails.
 */
#include "app/Panels.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

namespace orvanta {

namespace {

QUrl fileUrl(const std::filesystem::path& file) {
    return QUrl::fromLocalFile(QFile::decodeName(file.c_str()));
}

} // namespace

void DesktopRevealer::reveal(const std::vector<std::filesystem::path>& files) {
    if (files.empty()) {
        return;
    }
    const QUrl folder = fileUrl(files.front().parent_path());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    QStringList uris;
    for (const auto& file : files) {
        // The bus interface takes URIs, so spaces and non-ASCII characters have to be
        // percent-encoded.
        uris << QString::fromUtf8(fileUrl(file).toEncoded());
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    // ShowItems expects a startup id after the URIs; both arguments are needed to match its
    // signature.
    call << uris << QString();
    // The call does not block. The watcher has no parent and so deletes itself once the answer is
    // in.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher* finished) {
        if (finished->isError()) {
            QDesktopServices::openUrl(folder);
        }
        finished->deleteLater();
    });
}

} // namespace orvanta
