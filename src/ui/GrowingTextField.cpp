/*
 * Keeps the field's fixed height equal to what its text needs. An edit or a resize leads to fit,
 * which takes the height from sizeHint; that counts the lines at the current width and clamps the
 * count between the two limits.
 */
#include "ui/GrowingTextField.h"

#include "ui/WrappedText.h"

#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace orvanta {

GrowingTextField::GrowingTextField(int minLines, int maxLines, QWidget* parent)
    : QPlainTextEdit(parent), minLines_(minLines), maxLines_(maxLines) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document(), &QTextDocument::contentsChanged, this, &GrowingTextField::fit);
    fit();
}

int GrowingTextField::shownLines() const {
    const int width = std::max(1, viewport()->width() - 2 * int(document()->documentMargin()));
    const QFontMetrics metrics(font());
    int lines = 0;
    // Counting stops once it passes maxLines_, as sizeHint clamps the result anyway. Above that
    // limit the result means only "too many", not an exact count.
    for (QTextBlock block = document()->begin(); block.isValid() && lines <= maxLines_; block = block.next()) {
        const QString text = block.text();
        if (text.isEmpty() || metrics.horizontalAdvance(text) <= width) {
            ++lines;
            continue;
        }
        // The wrapped height is turned back into lines: 51 pixels at a spacing of 17 gives 3.
        const int height = WrappedText::height(text, font(), width, maxLines_ + 1);
        lines += std::max(1, int(std::lround(height / QFontMetricsF(font()).lineSpacing())));
    }
    return std::max(1, lines);
}

int GrowingTextField::heightFor(int lines) const {
    const int frame = 2 * frameWidth();
    const int margins = contentsMargins().top() + contentsMargins().bottom();
    return lines * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + frame + margins;
}

QSize GrowingTextField::sizeHint() const {
    return {QPlainTextEdit::sizeHint().width(), heightFor(std::clamp(shownLines(), minLines_, maxLines_))};
}

QSize GrowingTextField::minimumSizeHint() const {
    return {QPlainTextEdit::minimumSizeHint().width(), heightFor(minLines_)};
}

void GrowingTextField::fit() {
    const int height = sizeHint().height();
    // Setting the height causes a resize, which calls fit again; this test ends the cycle once the
    // height is right.
    if (height != this->height() || height != minimumHeight()) {
        setFixedHeight(height);
    }
}

void GrowingTextField::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    fit();
}

} // namespace orvanta
