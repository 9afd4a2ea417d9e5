// The hand-pick sheet's content: every candidate by month with a checkbox that picks it in or out by
// hand, the selection's summary, "Back to Automatic Choice" and "Done" (the default button), which calls
// the sheet's dismiss action. It shows the model's fields and calls its operations.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QListView;
class QPushButton;

namespace orvanta {

class AppModel;
class ItemListModel;
class ItemRow;
class SheetDialog;

class ItemPicker : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 620;

    ItemPicker(AppModel* model, std::function<void()> dismiss, QWidget* parent = nullptr);
    // The picker as the content of its sheet, which it sizes to itself and which Done closes.
    static QWidget* inSheet(AppModel& model, SheetDialog& sheet);

    bool eventFilter(QObject* watched, QEvent* event) override;

    QListView* list() const { return list_; }
    ItemListModel* items() const { return items_; }

private:
    void followSelection();
    void followSettings();

    AppModel* model_;
    std::function<void()> dismiss_;
    ItemListModel* items_;
    ItemRow* rows_;
    QLabel* summary_;
    QListView* list_;
    QPushButton* reset_;
    QPushButton* done_;
};

} // namespace orvanta
