/*
 * Replaces a push button's look with its text alone, while clicks, keys and signals stay those of
 * QPushButton.
 */
#include "ui/LinkButton.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace orvanta {

LinkButton::LinkButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setFlat(true);
    // Otherwise Enter in a dialog could press the link while it has the focus.
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    // Has the widget repainted as the pointer enters and leaves, which the underline relies on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 4, metrics.height() + 4};
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont drawn = font();
    drawn.setUnderline(underMouse() && isEnabled());
    painter.setFont(drawn);
    // The active group even in an inactive window, so the link keeps its colour there.
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.setPen(isEnabled() ? palette().color(group, QPalette::Link) : palette().color(group, QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

} // namespace orvanta
