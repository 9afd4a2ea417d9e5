// An indeterminate progress indicator: spokes around a centre, turning while the spinner is visible,
// drawn in the palette's text colour (or a colour of its own).
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace orvanta {

class Spinner : public QWidget {
    Q_OBJECT

public:
    // `side` in pixels: 16 for the small control size.
    explicit Spinner(int side = 16, QWidget* parent = nullptr);

    void setColour(std::optional<QColor> colour);
    QSize sizeHint() const override { return {side_, side_}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int side_;
    int step_ = 0;
    std::optional<QColor> colour_;
    QTimer timer_;
};

} // namespace orvanta
