/*
 * Shows a header line over a stack with one of three bodies: a hint that nothing is selected, a
 * spinner, or the document. The model's signals lead to two methods that read the state afresh,
 * followHeader for the header and followBody for the stack. The hint and the spinner last as long
 * as the pane, while the document view is made when a PDF is first due and deleted when the pane
 * turns to another body.
 */
#include "ui/PreviewPane.h"

#include "app/AppModel.h"
#include "app/Defaults.h"
#include "ui/ContentUnavailableView.h"
#include "ui/Look.h"
#include "ui/PDFPreview.h"
#include "ui/Spinner.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

namespace orvanta {
namespace {

constexpr const char* kStartPageKey = "OVPage";
constexpr int kSmallSpinner = 16;
constexpr int kLargeSpinner = 32;

QLabel* captionLabel(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setFont(Look::font(Look::TextStyle::caption));
    Look::useSecondaryText(label);
    return label;
}

} // namespace

PreviewPane::PreviewPane(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("previewPane");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget;
    header->setObjectName("previewHeader");
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 8, 14, 8);
    title_ = new QLabel;
    title_->setObjectName("previewTitle");
    title_->setFont(Look::font(Look::TextStyle::headline));
    row->addWidget(title_);
    truncation_ = captionLabel("previewTruncationNote");
    truncation_->setText(QString("(first %1 items; the export includes all)").arg(AppModel::kPreviewItemLimit));
    row->addWidget(truncation_);
    row->addStretch(1);
    progress_ = captionLabel("screenshotProgress");
    progress_->setToolTip("Needed to hide words in screenshots. The preview updates when it is done.");
    row->addWidget(progress_);
    rendering_ = new Spinner(kSmallSpinner);
    rendering_->setObjectName("previewSpinner");
    row->addWidget(rendering_);
    // Fixed while the spinner and notes still count towards the height, before followHeader hides
    // any of them, so the body does not shift as they come and go.
    header->setFixedHeight(header->sizeHint().height());
    layout->addWidget(header);

    auto* divider = new QFrame;
    divider->setObjectName("previewDivider");
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    divider->setForegroundRole(QPalette::Mid);
    layout->addWidget(divider);

    body_ = new QStackedWidget;
    body_->setObjectName("previewBody");
    nothing_ = new ContentUnavailableView("doc", "Nothing selected", "Tick a source on the left or widen the date range.");
    nothing_->setObjectName("nothingSelected");
    body_->addWidget(nothing_);
    waiting_ = new QWidget;
    waiting_->setObjectName("previewWaiting");
    auto* centre = new QVBoxLayout(waiting_);
    auto* spinner = new Spinner(kLargeSpinner);
    spinner->setObjectName("previewWaitingSpinner");
    centre->addWidget(spinner, 0, Qt::AlignCenter);
    body_->addWidget(waiting_);
    layout->addWidget(body_, 1);

    // The list deduces one type, so a signal can join it only if its signature is the same as the
    // others'.
    for (auto changed : {&AppModel::previewPageCountChanged, &AppModel::previewTruncatedChanged,
                         &AppModel::isReadingScreenshotsChanged, &AppModel::screenshotsReadChanged,
                         &AppModel::screenshotsTotalChanged, &AppModel::isRenderingPreviewChanged}) {
        connect(&model_, changed, this, &PreviewPane::followHeader);
    }
    connect(&model_, &AppModel::selectedChanged, this, &PreviewPane::followBody);
    connect(&model_, &AppModel::previewPDFChanged, this, &PreviewPane::followBody);
    // Signals report only changes, so the state the model is already in is read here.
    followHeader();
    followBody();
}

QWidget* PreviewPane::shownBody() const {
    return body_->currentWidget();
}

int PreviewPane::startPage() const {
    const std::optional<double> page = model_.defaults().number(kStartPageKey);
    if (!page || !std::isfinite(*page)) {
        return 0;
    }
    // Clamped as a double, because converting one outside int's range is undefined. 3.9 gives 3,
    // and 1e12 gives INT_MAX, which PDFPreview brings down to the last page.
    return int(std::clamp(std::trunc(*page), double(INT_MIN), double(INT_MAX)));
}

void PreviewPane::followHeader() {
    const std::int64_t pages = model_.previewPageCount();
    const QString title = pages >= 1 ? QString::fromUtf8("Preview \u00b7 %1 pages").arg(pages) : QString("Preview");
    if (title_->text() != title) {
        title_->setText(title);
    }
    truncation_->setVisible(model_.previewTruncated());
    if (model_.isReadingScreenshots()) {
        progress_->setText(QString("Reading text in screenshots: %1 of %2")
                               .arg(model_.screenshotsRead())
                               .arg(model_.screenshotsTotal()));
    }
    progress_->setVisible(model_.isReadingScreenshots());
    rendering_->setVisible(model_.isRenderingPreview());
}

// The export count is asked first: at zero the hint shows even if the model still has a PDF. With
// items but no PDF the spinner shows, and a null shown stands for the document.
void PreviewPane::followBody() {
    QWidget* shown = nothing_;
    if (model_.exportCount() > 0) {
        shown = model_.previewPDF() ? nullptr : waiting_;
    }
    if (shown) {
        // Leaving the document: the next preview gets a fresh view.
        if (preview_) {
            body_->removeWidget(preview_);
            delete preview_;
            // The next call tests this pointer to decide whether to make a view, so it must not
            // keep the deleted one.
            preview_ = nullptr;
        }
        body_->setCurrentWidget(shown);
        return;
    }
    if (!preview_) {
        preview_ = new PDFPreview(startPage());
        body_->addWidget(preview_);
    }
    body_->setCurrentWidget(preview_);
    // A view that was kept returns to the reader's page when the bytes differ, and setData returns
    // at once when they are the same, as when only the selection changed.
    preview_->setData(*model_.previewPDF());
}

} // namespace orvanta
