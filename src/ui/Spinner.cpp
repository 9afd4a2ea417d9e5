/*
 * Turns a ring of spokes by advancing a counter on a timer and repainting; the paint works out the
 * fading from that counter alone. The timer runs between the show and hide events, so a hidden
 * spinner costs no repaints and goes on from the step where it stopped.
 */
#include "ui/Spinner.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orvanta {
namespace {
constexpr int kSpokes = 12;
constexpr int kStepMilliseconds = 80;
} // namespace

Spinner::Spinner(int side, QWidget* parent) : QWidget(parent), side_(side) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(kStepMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Wraps within 0 to 11; at 80 ms a step, one turn takes 960 ms.
        step_ = (step_ + 1) % kSpokes;
        update();
    });
}

void Spinner::setColour(std::optional<QColor> colour) {
    colour_ = colour;
    update();
}

void Spinner::showEvent(QShowEvent* event) {
    timer_.start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    const QColor ink = colour_.value_or(palette().color(QPalette::WindowText));
    const qreal outer = side / 2.0;
    const qreal inner = outer * 0.45;
    const qreal thickness = std::max(1.5, side / 9.0);
    QPen pen(ink, thickness, Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The leading spoke is the darkest; the ones behind it fade.
        const int age = (step_ - i + kSpokes) % kSpokes;
        QColor shade = ink;
        // Age 0 keeps the full alpha; age 11, the oldest, keeps a quarter of it.
        shade.setAlphaF(ink.alphaF() * (1.0 - 0.75 * age / (kSpokes - 1)));
        pen.setColor(shade);
        painter.setPen(pen);
        const qreal angle = 2 * M_PI * i / kSpokes;
        // Angle 0 points up and grows clockwise, since y runs downwards.
        const QPointF direction(std::sin(angle), -std::cos(angle));
        // The round cap adds half the thickness, so the line stops that much short of the edge.
        painter.drawLine(direction * inner, direction * (outer - thickness / 2));
    }
}

} // namespace orvanta
