// The main window's content while a scan result is in: the sources sidebar and, beside it, the
// settings column and the preview pane (or an empty state when the folder gave no source), the
// toolbar, the hand-pick and reading-progress sheets, and the alert that shows the model's failures.
#pragma once

#include <QWidget>

class QAction;
class QMessageBox;
class QSplitter;
class QStackedWidget;
class QToolBar;

namespace orvanta {

class AppModel;
class ContentUnavailableView;
class SheetDialog;

class MainView : public QWidget {
    Q_OBJECT

public:
    // The alert's width, so that a message wraps at a readable width.
    static constexpr int kAlertWidth = 380;

    explicit MainView(AppModel& model, QWidget* parent = nullptr);

    QToolBar* toolBar() const { return toolBar_; }
    // The alert while it is shown, else none.
    QMessageBox* alert() const { return alert_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QAction* addTool(const QString& title, const QString& symbol, const QString& tip, const char* name);
    void followScan();
    void followError();
    void showMessage(const QString& message);

    AppModel& model_;
    QToolBar* toolBar_ = nullptr;
    QSplitter* split_ = nullptr;
    QStackedWidget* detail_ = nullptr;
    ContentUnavailableView* empty_ = nullptr;
    QWidget* columns_ = nullptr;
    SheetDialog* items_ = nullptr;
    SheetDialog* reading_ = nullptr;
    QMessageBox* alert_ = nullptr;
};

} // namespace orvanta
