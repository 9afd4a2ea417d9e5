/*
 * Works out fonts and colours from the application's font and palette at each call, and keeps one
 * palette role, the placeholder text, in step with the window text. followPalette() installs an
 * event filter on the application that recomputes that role, and widgets given it by
 * useSecondaryText() pick the colour up from the palette.
 */
#include "ui/Look.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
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
    // A font sized in pixels reports no positive point size, so 10 points stand in for it.
    const qreal body = result.pointSizeF() > 0 ? result.pointSizeF() : 10.0;
    // Desktop fonts are small already: the smaller styles stay readable.
    result.setPointSizeF(body * std::max(points / 13.0, 0.85));
    // A headline is bold unless the caller asks for a weight other than normal. With a 10-point
    // application font, a title gets 22 / 13 of it, about 16.9 points, while a footnote would get
    // 7.7 and is held at 8.5.
    result.setWeight(style == TextStyle::headline && weight == QFont::Normal ? QFont::Bold : weight);
    return result;
}

void useSecondaryText(QWidget* widget) { widget->setForegroundRole(QPalette::PlaceholderText); }

namespace {

// Gives the application palette's placeholder role the secondary text colour, each time the palette
// changes (desktop palettes often leave that role dark).
class SecondaryFollower : public QObject {
public:
    using QObject::QObject;

    // Setting the palette brings another palette change event and so another call. That one finds
    // each group as wanted and sets nothing, which ends the loop; without the comparison it would
    // go on.
    void apply() {
        QPalette palette = QApplication::palette();
        bool changed = false;
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const qreal opacity = group == QPalette::Disabled ? 0.35 : 0.55;
            const QColor wanted = withOpacity(palette.color(group, QPalette::WindowText), opacity);
            if (palette.color(group, QPalette::PlaceholderText) != wanted) {
                palette.setColor(group, QPalette::PlaceholderText, wanted);
                changed = true;
            }
        }
        if (changed) {
            QApplication::setPalette(palette);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
            apply();
        }
        // Only watches: the event goes on to the application.
        return false;
    }
};

} // namespace

void followPalette() {
    static SecondaryFollower* follower = nullptr;
    // Later calls add no second filter, they only apply the colour again. The application owns the
    // follower.
    if (follower == nullptr) {
        follower = new SecondaryFollower(qApp);
        qApp->installEventFilter(follower);
    }
    follower->apply();
}

QColor accent(const QPalette& palette) { return palette.color(QPalette::Active, QPalette::Highlight); }

QColor quaternaryFill(const QPalette& palette) {
    return withOpacity(palette.color(QPalette::Active, QPalette::WindowText), 0.1);
}

QColor withOpacity(QColor colour, qreal opacity) {
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

void drawCheckBox(QPainter& painter, const QStyleOptionButton& box, const QWidget* widget) {
    const QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, widget);
    // The caller must fill in the box's palette, since its base colour decides whether the outline
    // is drawn.
    if (box.palette.color(QPalette::Base).lightness() < 128) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(withOpacity(box.palette.color(QPalette::Text), 0.45));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel inwards on each side puts the one-pixel line on pixel centres: a box 16
        // wide is traced from 0.5 to 15.5, inside its own rectangle.
        painter.drawRoundedRect(QRectF(box.rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        painter.restore();
    }
}

} // namespace orvanta::Look
