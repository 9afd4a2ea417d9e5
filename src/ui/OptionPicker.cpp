/*
 * Keeps the wanted value apart from the combo box's index, so a value outlasts changes to the list
 * and can wait for an option that matches it.
 */
#include "ui/OptionPicker.h"

#include <QSignalBlocker>
#include <QWheelEvent>

namespace orvanta {

OptionPicker::OptionPicker(QWidget* parent) : QComboBox(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated comes from the user's choice, not from setCurrentIndex, so showValue does not
    // report back; choosing the current option again does report.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && std::size_t(index) < options_.size()) {
            shown_ = options_[std::size_t(index)].second;
            Q_EMIT chosen(shown_);
        }
    });
}

void OptionPicker::setOptions(const Options& options) {
    if (options == options_) {
        return;
    }
    options_ = options;
    const QSignalBlocker blocker(this);
    clear();
    for (const auto& [text, value] : options_) {
        addItem(text, value);
    }
    showValue(shown_);
}

void OptionPicker::showValue(const QVariant& value) {
    shown_ = value;
    // The first match wins; without one, -1 clears the choice while shown_ still holds the value.
    int index = -1;
    for (std::size_t i = 0; i < options_.size(); ++i) {
        if (options_[i].second == value) {
            index = int(i);
            break;
        }
    }
    if (index != currentIndex()) {
        const QSignalBlocker blocker(this);
        setCurrentIndex(index);
    }
}

void OptionPicker::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

} // namespace orvanta
