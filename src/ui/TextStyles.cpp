/*
 * Derives each role's font from the application font at the moment of the call, so a font kept by
 * a caller does not follow a later change of it.
 */
#include "ui/TextStyles.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>

namespace orvanta::TextStyles {
namespace {

// The roles' sizes relative to a body text of 13.
QFont scaled(double size, QFont::Weight weight = QFont::Normal) {
    QFont font = QApplication::font();
    // A font set in pixels reports a point size of -1 and is scaled in pixels instead. With a
    // 13-pixel font, caption() gives 10 pixels; adding 0.5 rounds to the nearest.
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * size / 13.0);
    } else {
        font.setPixelSize(std::max(1, int(font.pixelSize() * size / 13.0 + 0.5)));
    }
    font.setWeight(weight);
    return font;
}

bool equalFigures(const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char figure = '1'; figure <= '9'; ++figure) {
        if (metrics.horizontalAdvance(QLatin1Char(figure)) != zero) {
            return false;
        }
    }
    return true;
}

} // namespace

QFont tabularFigures(const QFont& font) {
    if (equalFigures(font)) {
        return font;
    }
    for (const char* family : {"Noto Sans", "DejaVu Sans"}) {
        QFont other = font;
        other.setFamilies({QString::fromLatin1(family)});
        // QFontInfo tells the family really used, so a substitute for a family that is not
        // installed is turned down.
        if (QFontInfo(other).family() == QLatin1String(family) && equalFigures(other)) {
            return other;
        }
    }
    // With no suitable family, uneven figures are accepted.
    return font;
}

QFont body() {
    return scaled(13);
}
QFont callout() {
    return scaled(12);
}
QFont footnote() {
    return scaled(10);
}
QFont caption() {
    return scaled(10);
}
QFont headline() {
    return scaled(13, QFont::DemiBold);
}
QFont title2() {
    return scaled(17);
}

QColor secondary(const QPalette& palette) {
    QColor colour = palette.color(QPalette::Text);
    // Replaces the colour's own alpha rather than multiplying it.
    colour.setAlphaF(0.6f);
    return colour;
}

} // namespace orvanta::TextStyles
