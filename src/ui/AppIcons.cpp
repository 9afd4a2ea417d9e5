/*
 * Turns a list of application identifiers into one icon and remembers the answer under the joined
 * list. On a miss, the identifiers are tried in order against the desktop files, and the Icon
 * value of the first installed one is resolved to a picture. The table of answers is shared by
 * icon and clearCache without a lock, so both belong on one thread.
 */
#include "ui/AppIcons.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>

#include <optional>

namespace orvanta::AppIcons {
namespace {

// Built at the first call, not during program start, and kept until the process ends.
QHash<QString, QIcon>& cache() {
    static QHash<QString, QIcon> entries;
    return entries;
}

// The key-value pairs of the desktop entry's main group.
QHash<QString, QString> desktopEntry(const QString& file) {
    QHash<QString, QString> keys;
    QFile entry(file);
    if (!entry.open(QIODevice::ReadOnly)) {
        return keys;
    }
    bool inMainGroup = false;
    while (!entry.atEnd()) {
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        // Each group header switches collecting on or off, so an Icon key under a later group such
        // as [Desktop Action new] is not taken for the application's own.
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // Requiring a position above 0 drops lines without "=" and lines with an empty key. Only
        // the first "=" splits: "Exec=app --x=1" gives the key Exec and the value "app --x=1".
        if (inMainGroup && equals > 0) {
            const QString key = line.left(equals).trimmed();
            // The first of several equal keys wins.
            if (!keys.contains(key)) {
                keys.insert(key, line.mid(equals + 1).trimmed());
            }
        }
    }
    return keys;
}

// The entry of an installed application: the first folder holding "<id>.desktop" decides, and an
// entry marked Hidden there counts as removed.
std::optional<QHash<QString, QString>> installedEntry(const QString& id) {
    // A slash would let the identifier reach into other folders once it is joined to the path
    // below.
    if (id.isEmpty() || id.contains('/')) {
        return std::nullopt;
    }
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        const QString file = folder + '/' + id + ".desktop";
        if (!QFileInfo(file).isFile()) {
            continue;
        }
        QHash<QString, QString> keys = desktopEntry(file);
        // Returning here, instead of going on to the next folder, lets a Hidden entry in an
        // earlier folder mask an entry of the same name in a later one. Without the key the value
        // is an empty string, which does not match.
        if (keys.value("Hidden").compare("true", Qt::CaseInsensitive) == 0) {
            return std::nullopt;
        }
        return keys;
    }
    return std::nullopt;
}

// The entry's Icon: an absolute file, a name in the icon theme, or a picture in the pixmaps folder.
QIcon entryIcon(const QString& name) {
    if (name.isEmpty()) {
        return {};
    }
    // An absolute path that is missing gives a null icon; the theme is not tried for it.
    if (QFileInfo(name).isAbsolute()) {
        return QFileInfo(name).isFile() ? QIcon(name) : QIcon();
    }
    QIcon themed = QIcon::fromTheme(name);
    if (!themed.isNull()) {
        return themed;
    }
    for (const char* extension : {".png", ".svg", ".xpm"}) {
        const QString file = "/usr/share/pixmaps/" + name + extension;
        if (QFileInfo(file).isFile()) {
            return QIcon(file);
        }
    }
    return {};
}

} // namespace

QIcon icon(const std::vector<QString>& ids) {
    QStringList parts;
    for (const QString& id : ids) {
        parts.append(id);
    }
    // Order counts: {"a", "b"} is kept under "a,b" and {"b", "a"} under "b,a", since the first
    // installed identifier decides.
    const QString key = parts.join(',');
    if (auto known = cache().constFind(key); known != cache().constEnd()) {
        return *known;
    }
    QIcon result;
    for (const QString& id : ids) {
        if (auto entry = installedEntry(id)) {
            result = entryIcon(entry->value("Icon"));
            // The search ends at the first installed application even if its icon is null; later
            // identifiers do not stand in for it.
            break;
        }
    }
    cache().insert(key, result);
    return result;
}

void clearCache() {
    cache().clear();
}

} // namespace orvanta::AppIcons
