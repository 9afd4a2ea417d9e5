/*
 * Fills its whole rectangle with one rounded shape and no outline, in the colour that the fill
 * function returns.
 */
#include "ui/RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>

namespace orvanta {

RoundedPanel::RoundedPanel(qreal radius, Fill fill, QWidget* parent)
    : QWidget(parent), radius_(radius), fill_(std::move(fill)) {}

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_(palette()));
    // A radius of 8 in a box 10 by 6 becomes 3.
    const qreal radius = std::min({radius_, width() / 2.0, height() / 2.0});
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

} // namespace orvanta
