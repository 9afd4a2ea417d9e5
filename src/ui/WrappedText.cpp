/*
 * Breaks text into lines in one shared loop that hands each line to a callback, so measuring and
 * drawing cannot disagree about where lines break. height() passes a callback that does nothing
 * and keeps the returned height; draw() paints each line at the top it is given and ignores the
 * height.
 */
#include "ui/WrappedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace orvanta::WrappedText {
namespace {

// Lays the text out line by line; `line` gets each line's text, its top and whether it is cut.
template <typename Line>
int layOut(const QString& text, const QFont& font, int width, int maxLines, Line line) {
    if (text.isEmpty() || maxLines < 1) {
        return 0;
    }
    const QFontMetricsF metrics(font);
    // A width of zero or less counts as one pixel, so the layout still gets a positive line width.
    const qreal available = std::max(1, width);
    // The common case: one line that fits.
    if (!text.contains('\n') && metrics.horizontalAdvance(text) <= available) {
        line(text, 0.0, false);
        return int(std::ceil(metrics.lineSpacing()));
    }
    QString prepared = text;
    // QTextLayout breaks at the line separator character. It replaces the line feed one for one.
    prepared.replace('\n', QChar::LineSeparator);
    QTextLayout layout(prepared, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal top = 0;
    for (int count = 0; count < maxLines; ++count) {
        QTextLine next = layout.createLine();
        if (!next.isValid()) {
            break;
        }
        next.setLineWidth(available);
        const int start = next.textStart();
        const int length = next.textLength();
        const bool last = count == maxLines - 1;
        const bool more = start + length < prepared.size();
        if (last && more) {
            // The rest on one line, cut at the width.
            QString rest = prepared.mid(start);
            rest.replace(QChar::LineSeparator, ' ');
            line(metrics.elidedText(rest, Qt::ElideRight, available), top, true);
        } else {
            line(prepared.mid(start, length).remove(QChar::LineSeparator), top, false);
        }
        top += metrics.lineSpacing();
    }
    layout.endLayout();
    // Rounded up so the last line is not clipped: three lines spaced 15.5 apart make 46.5 and
    // return 47.
    return int(std::ceil(top));
}

} // namespace

int height(const QString& text, const QFont& font, int width, int maxLines) {
    return layOut(text, font, width, maxLines, [](const QString&, qreal, bool) {});
}

void draw(QPainter& painter, QPoint origin, const QString& text, const QFont& font, int width, int maxLines) {
    painter.save();
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    layOut(text, font, width, maxLines, [&](const QString& line, qreal top, bool) {
        // drawText() takes the baseline, so the ascent is added to turn the line's top into it.
        painter.drawText(QPointF(origin.x(), origin.y() + top + metrics.ascent()), line);
    });
    painter.restore();
}

} // namespace orvanta::WrappedText
