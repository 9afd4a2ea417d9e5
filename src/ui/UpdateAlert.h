// Tells the user what a check for updates found, in a message box in front of the window.
#pragma once

#include "app/Updater.h"

#include <QPointer>
#include <QWidget>

namespace orvanta {

class UpdateAlert : public UpdateReporter {
public:
    explicit UpdateAlert(QWidget* window) : window_(window) {}

    void report(const UpdateOutcome& outcome) override;

private:
    QPointer<QWidget> window_;
};

} // namespace orvanta
