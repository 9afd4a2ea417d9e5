/*
 * Chooses and draws the picture that stands for a source kind. The size, the tooltip and the
 * drawing test the same things in the same order: an application icon, then the kind's badge
 * colours, then the plain symbol. That order has to stay the same in all three, or a row would
 * reserve room or show a tip for a picture it does not draw. Finished pixmaps go into one table
 * kept for the life of the process, shared by icons and symbols and never emptied here.
 */
#include "ui/SourceBadge.h"

#include "app/SourceListModel.h"
#include "ui/AppIcons.h"
#include "ui/Symbols.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace orvanta::SourceBadge {
namespace {

constexpr int kIconSide = 20;
constexpr int kBadgeSide = 18;
constexpr int kBadgeRadius = 5;
// A symbol at 9 points bold fills about this many pixels of the badge; a plain symbol about 15.
constexpr int kBadgeSymbolSide = 11;
constexpr int kPlainSymbolSide = 15;

// Integer division puts an odd leftover pixel on the right and bottom: an 11 pixel symbol in an 18
// pixel badge starts at 3 and leaves 4 after it.
QRect centred(const QRect& frame, QSize size) {
    return {frame.x() + (frame.width() - size.width()) / 2, frame.y() + (frame.height() - size.height()) / 2,
            size.width(), size.height()};
}

QIcon applicationIcon(SourceKind kind) {
    return AppIcons::icon(applicationIDs(kind));
}

// Drawing pictures again on every frame of a scrolling list costs more than the rest of a row.
QHash<QString, QPixmap>& pictures() {
    static QHash<QString, QPixmap> drawn;
    return drawn;
}

// Whatever changes the pixels must be part of the key, or a picture of the wrong size or colour
// would be reused. White "video" at 15 x 15 and ratio 2 gives "video|15x15|2|ffffffff".
QString pictureKey(const QString& name, QSize size, qreal ratio, const QColor& tint = {}) {
    return name + '|' + QString::number(size.width()) + 'x' + QString::number(size.height()) + '|' +
           QString::number(ratio) + '|' + QString::number(tint.rgba(), 16);
}

QPixmap applicationPicture(const QIcon& icon, QSize size, qreal ratio) {
    // Copies of one QIcon share its cacheKey, so they find the same picture. The "icon:" prefix
    // keeps these entries apart from the named symbols in the same table.
    const QString key = pictureKey("icon:" + QString::number(icon.cacheKey()), size, ratio);
    if (const auto known = pictures().constFind(key); known != pictures().constEnd()) {
        return *known;
    }
    QPixmap picture = icon.pixmap(size, ratio);
    pictures().insert(key, picture);
    return picture;
}

QString plainSymbol(SourceKind kind) {
    switch (kind) {
    case SourceKind::photos:
        return "photo.on.rectangle";
    case SourceKind::screenshots:
        return "iphone";
    case SourceKind::videos:
        return "video";
    case SourceKind::emails:
        return "envelope";
    default:
        return "doc.text";
    }
}

} // namespace

// A kind that falls to the default has no identifiers to look up, so its look depends on the badge
// colours or the plain symbol.
std::vector<QString> applicationIDs(SourceKind kind) {
    switch (kind) {
    case SourceKind::whatsapp:
        return {"net.whatsapp.WhatsApp", "com.github.eneshecan.WhatsAppForLinux"};
    case SourceKind::telegram:
        return {"ru.keepcoder.Telegram", "org.telegram.desktop", "telegram-desktop_telegram-desktop",
                "telegramdesktop"};
    case SourceKind::line:
        return {"jp.naver.line.mac"};
    case SourceKind::quillery:
        return {"com.apple.MobileSMS"};
    case SourceKind::photos:
        return {"com.apple.Photos", "org.gnome.Shotwell", "org.gnome.Photos", "org.kde.digikam"};
    case SourceKind::emails:
        return {"com.apple.mail", "org.mozilla.Thunderbird", "thunderbird", "org.gnome.Evolution",
                "org.kde.kmail2", "org.gnome.Geary"};
    default:
        return {};
    }
}

std::optional<QString> applicationName(SourceKind kind) {
    switch (kind) {
    case SourceKind::whatsapp:
        return "WhatsApp";
    case SourceKind::telegram:
        return "Telegram";
    case SourceKind::messenger:
        return "Messenger";
    case SourceKind::instagram:
        return "Instagram";
    case SourceKind::line:
        return "LINE";
    case SourceKind::quillery:
        return "iMessage";
    default:
        return std::nullopt;
    }
}

// Photos and emails have identifiers but no application name, so with an installed application
// their tip is the group's title. A kind drawn as a plain symbol gets no tip.
QString toolTip(SourceKind kind) {
    if (!applicationIcon(kind).isNull()) {
        return applicationName(kind).value_or(SourceListModel::groupTitle(kind));
    }
    if (badge(kind)) {
        return applicationName(kind).value_or("Chat");
    }
    return {};
}

QSize size(SourceKind kind) {
    if (!applicationIcon(kind).isNull()) {
        return {kIconSide, kIconSide};
    }
    if (badge(kind)) {
        return {kBadgeSide, kBadgeSide};
    }
    return {kBadgeSide, kPlainSymbolSide};
}

void paint(QPainter& painter, const QRect& frame, SourceKind kind, const QPalette& palette) {
    // Pixmaps are made at the device's pixel ratio so that they stay sharp on dense screens; a
    // painter without a device counts as ratio 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (const QIcon icon = applicationIcon(kind); !icon.isNull()) {
        // Stretched to the frame.
        painter.drawPixmap(frame, applicationPicture(icon, frame.size(), ratio));
        return;
    }
    if (const auto colours = badge(kind)) {
        // Saved and restored so that antialiasing does not carry over to what the caller draws
        // next.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath square;
        square.addRoundedRect(QRectF(frame), kBadgeRadius, kBadgeRadius);
        painter.fillPath(square, QColor::fromRgbF(float(colours->red), float(colours->green), float(colours->blue)));
        painter.restore();
        const QSize side(kBadgeSymbolSide, kBadgeSymbolSide);
        painter.drawPixmap(centred(frame, side), symbol(QString::fromStdString(colours->symbol), side, Qt::white, ratio));
        return;
    }
    const QSize side(kPlainSymbolSide, kPlainSymbolSide);
    // The Active group is named outright, so the symbol keeps its colour when the window loses
    // activation. In an 18 x 15 frame the 15 pixel symbol starts one pixel from the left.
    painter.drawPixmap(centred(frame, side),
                       symbol(plainSymbol(kind), side, palette.color(QPalette::Active, QPalette::PlaceholderText), ratio));
}

QPixmap symbol(const QString& name, QSize size, const QColor& tint, qreal ratio) {
    const QString key = pictureKey(name, size, ratio, tint);
    if (const auto known = pictures().constFind(key); known != pictures().constEnd()) {
        return *known;
    }
    QPixmap picture = Symbols::pixmap(name, size, tint, ratio);
    pictures().insert(key, picture);
    return picture;
}

} // namespace orvanta::SourceBadge
