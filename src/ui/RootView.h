// The window's content: the start screen, the full-window progress of the first scan, or the main
// window, chosen by the model's phase; and the export guide in front of whichever is shown.
#pragma once

#include "app/AppModel.h"

#include <QStackedWidget>

namespace orvanta {

class SheetDialog;

class RootView : public QStackedWidget {
    Q_OBJECT

public:
    explicit RootView(AppModel& model, QWidget* parent = nullptr);

    // The screen that the phase shows.
    QWidget* screen() const { return currentWidget(); }
    SheetDialog* guideSheet() const { return guide_; }

private:
    void followPhase();

    AppModel& model_;
    std::optional<AppModel::Phase> shown_;
    SheetDialog* guide_ = nullptr;
};

} // namespace orvanta
