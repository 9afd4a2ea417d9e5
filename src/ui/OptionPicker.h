// A pop-up choice among fixed options, each a display text and the value it stands for. It shows the
// option of the value it is given, or no choice at all when no option has that value; only the user's
// choice is reported. The wheel changes it only while it has the focus, so scrolling a form over it
// scrolls the form.
#pragma once

#include <QComboBox>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace orvanta {

class OptionPicker : public QComboBox {
    Q_OBJECT

public:
    using Options = std::vector<std::pair<QString, QVariant>>;

    explicit OptionPicker(QWidget* parent = nullptr);

    // Replaces the options when they differ; the shown value stays.
    void setOptions(const Options& options);
    const Options& options() const { return options_; }
    // Shows the option of the value, or none.
    void showValue(const QVariant& value);

Q_SIGNALS:
    // The user chose the option of this value.
    void chosen(const QVariant& value);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    Options options_;
    QVariant shown_;
};

} // namespace orvanta
