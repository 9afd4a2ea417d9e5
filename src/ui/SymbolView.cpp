/*
 * Paints the symbol centred in the widget, calling the tint with the current palette on each
 * paint, so the tint must hold a callable.
 */
#include "ui/SymbolView.h"

#include "ui/Symbols.h"

#include <QPainter>

namespace orvanta {

SymbolView::SymbolView(QString symbol, int side, Tint tint, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), side_(side), tint_(std::move(tint)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::paintEvent(QPaintEvent*) {
    const QPixmap drawn = Symbols::pixmap(symbol_, {side_, side_}, tint_(palette()), devicePixelRatioF());
    // An unknown symbol or a missing theme icon leaves the widget blank.
    if (drawn.isNull()) {
        return;
    }
    QPainter painter(this);
    const QRect square((width() - side_) / 2, (height() - side_) / 2, side_, side_);
    painter.drawPixmap(square, drawn);
}

} // namespace orvanta
