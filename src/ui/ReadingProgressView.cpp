#include "ui/ReadingProgressView.h"

#include "app/AppModel.h"
#include "ui/ComputerTexts.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvanta {
namespace {

constexpr int kMargin = 22;
constexpr int kSpacing = 14;

} // namespace

ReadingProgressView::ReadingProgressView(AppModel* model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName("readingProgress");
    setWindowTitle("Reading Screenshots");

    auto* title = new QLabel("Reading text in your screenshots", this);
    title->setObjectName("readingTitle");
    title->setFont(TextStyles::headline());

    bar_ = new QProgressBar(this);
    bar_->setObjectName("readingBar");
    bar_->setRange(0, kSteps);
    bar_->setTextVisible(false);

    count_ = new QLabel(this);
    count_->setObjectName("readingCount");
    // Figures of equal width, so the line keeps still as the count grows.
    count_->setFont(TextStyles::tabularFigures(TextStyles::body()));

    auto* explanation = new QLabel(ComputerTexts::kReadingExplanation, this);
    explanation->setObjectName("readingExplanation");
    explanation->setFont(TextStyles::callout());
    explanation->setWordWrap(true);
    QPalette faded = explanation->palette();
    faded.setColor(QPalette::WindowText, TextStyles::secondary(faded));
    explanation->setPalette(faded);

    auto* button = new QPushButton("Continue in Background", this);
    button->setObjectName("continueButton");
    button->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(button);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(kSpacing);
    column->addWidget(title);
    column->addWidget(bar_);
    column->addWidget(count_);
    column->addWidget(explanation);
    column->addLayout(buttons);

    connect(button, &QPushButton::clicked, this, &QDialog::accept);
    connect(model_, &AppModel::screenshotsReadChanged, this, &ReadingProgressView::followProgress);
    connect(model_, &AppModel::screenshotsTotalChanged, this, &ReadingProgressView::followProgress);
    connect(model_, &AppModel::showingReadingProgressChanged, this, [this] {
        if (!model_->showingReadingProgress() && isVisible()) {
            done(QDialog::Accepted);
        }
    });
    followProgress();
    // 420 wide; as tall as the wrapped explanation needs.
    setFixedSize(kWidth, column->totalHeightForWidth(kWidth));
}

QString ReadingProgressView::countText(std::int64_t read, std::int64_t total) {
    return QStringLiteral("%1 of %2 screenshots read").arg(read).arg(total);
}

int ReadingProgressView::steps(std::int64_t read, std::int64_t total) {
    const double whole = total < 1 ? 1.0 : double(total);
    const double fraction = std::clamp(double(read) / whole, 0.0, 1.0);
    return int(std::lround(fraction * kSteps));
}

void ReadingProgressView::followProgress() {
    bar_->setValue(steps(model_->screenshotsRead(), model_->screenshotsTotal()));
    const QString text = countText(model_->screenshotsRead(), model_->screenshotsTotal());
    if (count_->text() != text) {
        count_->setText(text);
    }
}

void ReadingProgressView::done(int result) {
    QDialog::done(result);
    model_->setShowingReadingProgress(false);
}

} // namespace orvanta
