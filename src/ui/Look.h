// The text styles and colours the views share, in the desktop's own terms: fonts scale with the
// application font, colours come from the palette so they follow a change of it.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QPainter;
class QStyleOptionButton;
class QWidget;

namespace orvanta::Look {

// The text styles, from the largest to the smallest.
enum class TextStyle { largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption };

// The application font at the style's size (relative to body, which is the application font itself).
QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);

// Draws the widget's text in the secondary text colour (it follows the palette).
void useSecondaryText(QWidget* widget);
// Keeps the secondary text colour worked out from the application palette as it changes; call once
// the application exists.
void followPalette();

// The accent colour.
QColor accent(const QPalette& palette);
// A faint fill of the text colour, for grouped boxes behind content.
QColor quaternaryFill(const QPalette& palette);
// `colour` with its opacity multiplied by `opacity`.
QColor withOpacity(QColor colour, qreal opacity);

// Draws a checkbox of an item view's row. On a dark base the style's own frame all but disappears, so
// it is traced in the text colour there.
void drawCheckBox(QPainter& painter, const QStyleOptionButton& box, const QWidget* widget);

} // namespace orvanta::Look
