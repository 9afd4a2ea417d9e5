#include "ui/Look.h"

#include <QApplication>
#include <QWidget>

namespace orvanta::Look {

QFont font(TextStyle style, QFont::Weight weight) {
    // Sizes in points of a 13-point body text.
    qreal points = 13;
    switch (style) {
    case TextStyle::largeTitle: points = 26; break;
    case TextStyle::title: points = 22; break;
    case TextStyle::title2: points = 17; break;
    case TextStyle::title3: points = 15; break;
    case TextStyle::headline: points = 13; break;
    case TextStyle::body: points = 13; break;
    case TextStyle::callout: points = 12; break;
    case TextStyle::subheadline: points = 11; break;
    case TextStyle::footnote: points = 10; break;
    case TextStyle::caption: points = 10; break;
    }
    QFont result = QApplication::font();
    const qreal body = result.pointSizeF() > 0 ? result.pointSizeF() : 10.0;
    result.setPointSizeF(body * points / 13.0);
    result.setWeight(style == TextStyle::headline && weight == QFont::Normal ? QFont::Bold : weight);
    return result;
}

void useSecondaryText(QWidget* widget) { widget->setForegroundRole(QPalette::PlaceholderText); }

QColor accent(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::Highlight); }

QColor quaternaryFill(const QPalette& palette) {
    return withOpacity(palette.color(QPalette::Active, QPalette::WindowText), 0.1);
}

QColor withOpacity(QColor colour, qreal opacity) {
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

} // namespace orvanta::Look
