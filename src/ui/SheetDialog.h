// A window-modal dialog in front of the main window that stands for a sheet: it is shown while one of
// the model's Boolean fields is true and hidden when it turns false; closing it writes false. Each time
// it opens, its content is made anew by the factory and dropped again when it closes.
#pragma once

#include <QDialog>

#include <functional>

namespace orvanta {

class AppModel;

class SheetDialog : public QDialog {
    Q_OBJECT

public:
    using Getter = bool (AppModel::*)() const;
    using Setter = void (AppModel::*)(bool);
    using Signal = void (AppModel::*)();
    // Makes the sheet's content; the dialog becomes its parent.
    using Content = std::function<QWidget*(AppModel& model, SheetDialog& sheet)>;

    SheetDialog(AppModel& model, Getter shown, Setter setShown, Signal changed, Content content,
                QWidget* parent);

    // Once a sheet or alert in front of `owner`'s window has closed, makes that window active again
    // when nothing else is, so that the keyboard focus goes back where it was.
    static void giveBackActivation(QWidget* owner);

    // The content while the sheet is shown, else none.
    QWidget* content() const { return content_; }

private:
    void follow();
    void closed();

    AppModel& model_;
    Getter shown_;
    Setter setShown_;
    Content makeContent_;
    QWidget* content_ = nullptr;
};

} // namespace orvanta
