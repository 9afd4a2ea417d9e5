// A box drawn as a filled rounded rectangle behind its children; the fill is worked out from the
// palette each time it is drawn.
#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

#include <functional>

namespace orvanta {

class RoundedPanel : public QWidget {
    Q_OBJECT

public:
    using Fill = std::function<QColor(const QPalette&)>;

    RoundedPanel(qreal radius, Fill fill, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
    Fill fill_;
};

} // namespace orvanta
