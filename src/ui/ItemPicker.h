// The hand-pick sheet: every candidate by month with a checkbox that picks it in or out by hand, the
// selection's summary, "Back to Automatic Choice" and "Done". It shows the model's fields and calls its
// operations; closing it clears AppModel::showingItems, and clearing that closes it.
#pragma once

#include <QDialog>

class QLabel;
class QListView;
class QPushButton;

namespace orvanta {

class AppModel;
class ItemListModel;
class ItemRow;

class ItemPicker : public QDialog {
    Q_OBJECT

public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 620;

    explicit ItemPicker(AppModel* model, QWidget* parent = nullptr);

    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QListView* list() const { return list_; }
    ItemListModel* items() const { return items_; }

private:
    void followSelection();
    void followSettings();

    AppModel* model_;
    ItemListModel* items_;
    ItemRow* rows_;
    QLabel* summary_;
    QListView* list_;
    QPushButton* reset_;
    QPushButton* done_;
};

} // namespace orvanta
