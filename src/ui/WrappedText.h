// Text broken into lines at a width, at most a given number of lines, the last one cut with an
// ellipsis when the text goes on. Line feeds in the text break lines too.
#pragma once

#include <QFont>
#include <QPoint>
#include <QString>

class QPainter;

namespace orvanta::WrappedText {

// The height of the lines the text takes (0 for the empty text).
int height(const QString& text, const QFont& font, int width, int maxLines);

// Draws those lines in the painter's pen, the first line's top-left corner at `origin`.
void draw(QPainter& painter, QPoint origin, const QString& text, const QFont& font, int width, int maxLines);

} // namespace orvanta::WrappedText
