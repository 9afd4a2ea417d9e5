// A button drawn as a link: its text alone, in the palette's link colour, underlined while the
// pointer is over it.
#pragma once

#include <QPushButton>

namespace orvanta {

class LinkButton : public QPushButton {
    Q_OBJECT

public:
    explicit LinkButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace orvanta
