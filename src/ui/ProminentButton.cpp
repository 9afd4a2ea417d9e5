/*
 * Paints a push button by hand instead of through the style, and keeps a child spinner lined up
 * with the painted title. The busy state has no field of its own: it is read from the spinner's
 * hidden flag. Title and spinner are both placed from contentRect, which depends on that flag, so
 * a change of busy state or size has to place the spinner anew. They also share one ink colour,
 * handed to the spinner again when the button is enabled, disabled or given another palette.
 */
#include "ui/ProminentButton.h"

#include "ui/Look.h"
#include "ui/Spinner.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace orvanta {
namespace {
constexpr int kHeight = 32;
constexpr int kRadius = 7;
constexpr int kSpinnerSide = 16;
constexpr int kSpinnerGap = 6;
constexpr int kPadding = 16;
} // namespace

ProminentButton::ProminentButton(QWidget* parent) : QPushButton(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    spinner_ = new Spinner(kSpinnerSide, this);
    spinner_->setObjectName("exportSpinner");
    spinner_->setColour(ink());
    spinner_->hide();
}

// The title's colour, which the spinner shares: white on the accent, a faded text colour on the grey of
// a disabled button (it is disabled while it spins, and the spinner must still show).
QColor ProminentButton::ink() const {
    // The Active group is named because a disabled widget would otherwise get the palette's
    // Disabled colours, faded once already.
    return isEnabled() ? QColor(Qt::white) : Look::withOpacity(palette().color(QPalette::Active, QPalette::WindowText), 0.4);
}

void ProminentButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) {
        spinner_->setColour(ink());
    }
}

void ProminentButton::setBusy(bool busy) {
    // The spinner's visibility is set first, since placeSpinner measures by isBusy.
    spinner_->setVisible(busy);
    placeSpinner();
    update();
}

bool ProminentButton::isBusy() const {
    // isHidden looks at the spinner's own flag, so a busy button still answers true while its
    // window is not on screen.
    return !spinner_->isHidden();
}

int ProminentButton::titleWidth() const {
    return fontMetrics().horizontalAdvance(text()) + 2 * kPadding;
}

QSize ProminentButton::sizeHint() const {
    return {titleWidth() + kSpinnerSide + kSpinnerGap, kHeight};
}

QSize ProminentButton::minimumSizeHint() const {
    return {2 * kPadding, kHeight};
}

// With a width of 200 and a title of 80, the idle content starts at 60; busy it is 102 wide,
// starts at 49, and its title at 71.
QRect ProminentButton::contentRect() const {
    const int title = fontMetrics().horizontalAdvance(text());
    const int width = title + (isBusy() ? kSpinnerSide + kSpinnerGap : 0);
    return {(this->width() - width) / 2, 0, width, height()};
}

void ProminentButton::placeSpinner() {
    const QRect content = contentRect();
    spinner_->setGeometry(content.left(), (height() - kSpinnerSide) / 2, kSpinnerSide, kSpinnerSide);
}

void ProminentButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    placeSpinner();
}

void ProminentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Look::accent(palette());
    if (isDown()) {
        fill = fill.darker(115);
    }
    // Comes after the pressed shade and replaces it.
    if (!isEnabled()) {
        fill = Look::withOpacity(palette().color(QPalette::Active, QPalette::WindowText), 0.12);
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(shape, fill);
    painter.setPen(ink());
    painter.setFont(font());
    QRect title = contentRect();
    if (isBusy()) {
        title.setLeft(title.left() + kSpinnerSide + kSpinnerGap);
    }
    painter.drawText(title, Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

} // namespace orvanta
