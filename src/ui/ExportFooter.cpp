/*
 * Clicks on the button go straight to the model's exportPDF. In the other direction, three model
 * signals lead to one method, follow, which reads the count and both busy flags afresh, so no copy
 * of that state is held here.
 */
#include "ui/ExportFooter.h"

#include "app/AppModel.h"
#include "ui/Look.h"
#include "ui/ProminentButton.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

ExportFooter::ExportFooter(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("exportFooter");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    button_ = new ProminentButton;
    button_->setObjectName("exportButton");
    connect(button_, &QPushButton::clicked, this, [this] { model_.exportPDF(); });
    layout->addWidget(button_);

    caption_ = new QLabel("Saves a PDF with a contents page, page numbers and a list of the source files. "
                          "Your original files are never changed.");
    caption_->setObjectName("exportCaption");
    caption_->setWordWrap(true);
    caption_->setFont(Look::font(Look::TextStyle::caption));
    Look::useSecondaryText(caption_);
    layout->addWidget(caption_);

    connect(&model_, &AppModel::selectedChanged, this, &ExportFooter::follow);
    connect(&model_, &AppModel::isExportingChanged, this, &ExportFooter::follow);
    connect(&model_, &AppModel::isReadingScreenshotsChanged, this, &ExportFooter::follow);
    // The signals report only later changes, so this first call gives the button its title and
    // state.
    follow();
}

void ExportFooter::follow() {
    const QString title = QString::fromUtf8("Export %1 Items\u2026").arg(model_.exportCount());
    // A signal that leaves the count alone, such as the start of an export, then causes no new
    // layout pass.
    if (button_->text() != title) {
        button_->setText(title);
        button_->updateGeometry();
    }
    button_->setBusy(model_.isExporting());
    button_->setEnabled(model_.exportCount() > 0 && !model_.isExporting() && !model_.isReadingScreenshots());
}

} // namespace orvanta
