// The foot of the settings column: the export button ("Export N Items…", a spinner while the export
// runs; disabled with nothing to export, while exporting and while screenshots are being read) and
// the caption under it.
#pragma once

#include <QWidget>

class QLabel;

namespace orvanta {

class AppModel;
class ProminentButton;

class ExportFooter : public QWidget {
    Q_OBJECT

public:
    explicit ExportFooter(AppModel& model, QWidget* parent = nullptr);

    ProminentButton* button() const { return button_; }
    QLabel* caption() const { return caption_; }

private:
    void follow();

    AppModel& model_;
    ProminentButton* button_ = nullptr;
    QLabel* caption_ = nullptr;
};

} // namespace orvanta
