// An empty state: a large symbol, a title, a description and, when given, one action button, centred
// in the space the view has.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace orvanta {

class ContentUnavailableView : public QWidget {
    Q_OBJECT

public:
    // Without `actionTitle` there is no button.
    ContentUnavailableView(const QString& symbol, const QString& title, const QString& description,
                           const QString& actionTitle = {}, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* descriptionLabel() const { return description_; }
    // None without an action.
    QPushButton* actionButton() const { return action_; }

Q_SIGNALS:
    void actionTriggered();

private:
    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
    QPushButton* action_ = nullptr;
};

} // namespace orvanta
