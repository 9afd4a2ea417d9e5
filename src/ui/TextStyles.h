// The text roles the views name (body, callout, headline, ...) as fonts scaled from the application's
// font, which stands for the body size, and the secondary text colour of a palette.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

namespace orvanta::TextStyles {

QFont body();
QFont callout();
QFont footnote();
QFont caption();
// Body size, semibold.
QFont headline();
QFont title2();

// The font when its ten figures are of equal width, else a font of the same size and weight from a family
// whose figures are (so that counts do not jitter as they grow).
QFont tabularFigures(const QFont& font);

// The palette's text colour, faded for second lines and notes.
QColor secondary(const QPalette& palette);

} // namespace orvanta::TextStyles
