// A large push button filled with the accent colour, its title centred in white, with a small
// spinner before the title while it is busy.
#pragma once

#include <QPushButton>

namespace orvanta {

class Spinner;

class ProminentButton : public QPushButton {
    Q_OBJECT

public:
    explicit ProminentButton(QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const;
    Spinner* spinner() const { return spinner_; }

    // The padded title's width, without room for the spinner.
    int titleWidth() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The spinner and the title, centred together.
    QRect contentRect() const;
    void placeSpinner();
    QColor ink() const;

    Spinner* spinner_ = nullptr;
};

} // namespace orvanta
