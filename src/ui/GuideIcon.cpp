/*
 * Picks one of three sources for a topic's picture: kind tries the applications first and then
 * looks for a colour, and icon switches on its answer.
 */
#include "ui/GuideIcon.h"

#include "ui/AppIcons.h"
#include "ui/Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orvanta {
namespace {

QPixmap badge(const QString& symbol, const GuideTopic::Colour& colour, qreal ratio) {
    QPixmap frame(QSize(GuideIcon::kSide, GuideIcon::kSide) * ratio);
    // The painter now works in a 20 by 20 square whatever the ratio; at ratio 2 the pixmap holds
    // 40 by 40 pixels. The inset below is (20 - 18) / 2 = 1.
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = (GuideIcon::kSide - GuideIcon::kBadgeSide) / 2.0;
    QPainterPath square;
    square.addRoundedRect(QRectF(inset, inset, GuideIcon::kBadgeSide, GuideIcon::kBadgeSide), GuideIcon::kBadgeRadius,
                          GuideIcon::kBadgeRadius);
    painter.fillPath(square, QColor::fromRgbF(float(colour.red), float(colour.green), float(colour.blue)));
    const QSize side(GuideIcon::kBadgeSymbolSide, GuideIcon::kBadgeSymbolSide);
    // Integer division keeps the symbol on a whole coordinate: (20 - 11) / 2 gives 4, leaving 5 on
    // the far side.
    const int offset = (GuideIcon::kSide - GuideIcon::kBadgeSymbolSide) / 2;
    painter.drawPixmap(QPoint(offset, offset), Symbols::pixmap(symbol, side, Qt::white, ratio));
    return frame;
}

} // namespace

GuideIcon::Kind GuideIcon::kind() const {
    if (!AppIcons::icon(topic_.apps).isNull()) {
        return Kind::application;
    }
    return topic_.color ? Kind::badge : Kind::symbol;
}

QIcon GuideIcon::icon() const {
    switch (kind()) {
    case Kind::application:
        return AppIcons::icon(topic_.apps);
    case Kind::badge: {
        QIcon drawn;
        // A selected row keeps the badge's own colour rather than a tint of the selection's.
        for (const qreal ratio : {1.0, 2.0}) {
            // The colour can be dereferenced because kind answers badge only when it is set.
            const QPixmap picture = badge(topic_.symbol, *topic_.color, ratio);
            drawn.addPixmap(picture, QIcon::Normal);
            drawn.addPixmap(picture, QIcon::Selected);
        }
        return drawn;
    }
    case Kind::symbol:
        break;
    }
    return Symbols::icon(topic_.symbol);
}

} // namespace orvanta
