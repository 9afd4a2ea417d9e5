// A text field of several lines that grows downwards with its text, between a least and a most number
// of lines, and scrolls beyond that. Line breaks are part of its text.
#pragma once

#include <QPlainTextEdit>

namespace orvanta {

class GrowingTextField : public QPlainTextEdit {
    Q_OBJECT

public:
    GrowingTextField(int minLines, int maxLines, QWidget* parent = nullptr);

    // The lines the text takes at the field's width (at least one).
    int shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int heightFor(int lines) const;
    void fit();

    int minLines_;
    int maxLines_;
};

} // namespace orvanta
