// One named symbol drawn at a fixed size in a colour of the palette (or a fixed colour), worked out
// each time it is drawn so that it follows a change of palette.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <functional>

namespace orvanta {

class SymbolView : public QWidget {
    Q_OBJECT

public:
    using Tint = std::function<QColor(const QPalette&)>;

    SymbolView(QString symbol, int side, Tint tint, QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    QSize sizeHint() const override { return {side_, side_}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    int side_;
    Tint tint_;
};

} // namespace orvanta
