// The start screen: what Orvanta is for, the three steps, and the three ways forward (choose the
// materials folder, open the export guide, try the example). It shows nothing of the model.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvanta {

class AppModel;

class OnboardingView : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingView(AppModel& model, QWidget* parent = nullptr);

    QPushButton* chooseButton() const { return choose_; }

private:
    QWidget* step(int number, const QString& text);

    AppModel& model_;
    QPushButton* choose_ = nullptr;
};

} // namespace orvanta
