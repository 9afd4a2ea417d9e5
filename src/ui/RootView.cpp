/*
 * Shows one screen at a time in a stacked widget and replaces it when the model's phase changes.
 * The constructor runs followPhase once itself, because the signal reports only later changes. The
 * guide sheet gets the model's getter, setter and change signal for its own visibility, and a
 * change of screen leaves it alone.
 */
#include "ui/RootView.h"

#include "ui/Look.h"
#include "ui/MainView.h"
#include "ui/OnboardingView.h"
#include "ui/ExportGuideView.h"
#include "ui/SheetDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// "Sorting your files…": a busy indicator with its label, in the middle of the window.
QWidget* scanningScreen() {
    auto* screen = new QWidget;
    screen->setObjectName("scanningView");
    auto* layout = new QVBoxLayout(screen);
    layout->addStretch(1);
    auto* bar = new QProgressBar;
    bar->setObjectName("scanningProgress");
    // A range from 0 to 0 makes the bar show activity without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(200);
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    auto* label = new QLabel(QString::fromUtf8("Sorting your files\u2026"));
    label->setObjectName("scanningLabel");
    layout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return screen;
}

} // namespace

RootView::RootView(AppModel& model, QWidget* parent) : QStackedWidget(parent), model_(model) {
    setObjectName("rootView");
    guide_ = new SheetDialog(
        model_, &AppModel::showingGuide, &AppModel::setShowingGuide, &AppModel::showingGuideChanged,
        &ExportGuideView::inSheet,
        this);
    guide_->setObjectName("guideSheet");
    connect(&model_, &AppModel::phaseChanged, this, &RootView::followPhase);
    followPhase();
}

// Each screen is made when its phase begins and dropped when it ends, so it starts from the model.
void RootView::followPhase() {
    const AppModel::Phase phase = model_.phase();
    // shown_ starts empty, so the first call always builds a screen; a repeated signal for the
    // same phase keeps the present one with its state.
    if (shown_ == phase) {
        return;
    }
    shown_ = phase;
    QWidget* next = nullptr;
    switch (phase) {
    case AppModel::Phase::needsFolder: next = new OnboardingView(model_); break;
    case AppModel::Phase::scanning: next = scanningScreen(); break;
    case AppModel::Phase::ready: next = new MainView(model_); break;
    }
    QWidget* previous = currentWidget();
    addWidget(next);
    setCurrentWidget(next);
    if (previous != nullptr) {
        // removeWidget does not delete the screen. Deletion waits for the event loop, since the
        // phase may have changed from within one of the old screen's own handlers.
        removeWidget(previous);
        previous->deleteLater();
    }
}

} // namespace orvanta
