/*
 * Lays out a fixed-width panel with a progress bar and a count line, and follows two counters of
 * the model. A change of either counter leads to the same refresh, which reads both again, so bar
 * and text are taken from the same pair. The view never closes anything itself: its button runs
 * the dismiss callback, and inSheet supplies one that accepts the sheet.
 */
#include "ui/ReadingProgressView.h"

#include "app/AppModel.h"
#include "ui/ComputerTexts.h"
#include "ui/Look.h"
#include "ui/SheetDialog.h"

#include <QFontInfo>
#include <QFontMetricsF>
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

// One digit whose width differs from that of zero is enough to refuse the font.
bool equalFigures(const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char figure = '1'; figure <= '9'; ++figure) {
        if (metrics.horizontalAdvance(QLatin1Char(figure)) != zero) {
            return false;
        }
    }
    return true;
}

// The font when its ten figures are of equal width, else the same size from a family whose figures are.
QFont tabularFigures(const QFont& font) {
    if (equalFigures(font)) {
        return font;
    }
    for (const char* family : {"Noto Sans", "DejaVu Sans"}) {
        QFont other = font;
        other.setFamilies({QString::fromLatin1(family)});
        // Qt quietly substitutes another font when a family is not installed. QFontInfo names the
        // font really used, so a substitute is passed over; if neither family fits, the caller's
        // font is returned as it was.
        if (QFontInfo(other).family() == QLatin1String(family) && equalFigures(other)) {
            return other;
        }
    }
    return font;
}

} // namespace

ReadingProgressView::ReadingProgressView(AppModel* model, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), model_(model), dismiss_(std::move(dismiss)) {
    setObjectName("readingProgress");
    setWindowTitle("Reading Screenshots");

    auto* title = new QLabel("Reading text in your screenshots", this);
    title->setObjectName("readingTitle");
    title->setFont(Look::font(Look::TextStyle::headline));

    bar_ = new QProgressBar(this);
    bar_->setObjectName("readingBar");
    bar_->setRange(0, kSteps);
    bar_->setTextVisible(false);

    count_ = new QLabel(this);
    count_->setObjectName("readingCount");
    // Figures of equal width, so the line keeps still as the count grows.
    count_->setFont(tabularFigures(Look::font(Look::TextStyle::body)));

    auto* explanation = new QLabel(ComputerTexts::kReadingExplanation, this);
    explanation->setObjectName("readingExplanation");
    explanation->setFont(Look::font(Look::TextStyle::callout));
    explanation->setWordWrap(true);
    Look::useSecondaryText(explanation);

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

    connect(button, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a view made without a dismiss action just
        // ignores the click.
        if (dismiss_) {
            dismiss_();
        }
    });
    connect(model_, &AppModel::screenshotsReadChanged, this, &ReadingProgressView::followProgress);
    connect(model_, &AppModel::screenshotsTotalChanged, this, &ReadingProgressView::followProgress);
    // The signals tell only of later changes, so the present state is shown once by hand, before
    // the size is taken.
    followProgress();
    // 420 wide; as tall as the wrapped explanation needs.
    setFixedSize(kWidth, column->totalHeightForWidth(kWidth));
}

QWidget* ReadingProgressView::inSheet(AppModel& model, SheetDialog& sheet) {
    // The callback keeps a reference to the sheet, which must therefore outlive the view. The view
    // has no parent yet; the caller has to take it over.
    auto* progress = new ReadingProgressView(&model, [&sheet] { sheet.accept(); });
    sheet.setWindowTitle(progress->windowTitle());
    // The sheet must already have its layout here. SetFixedSize holds the sheet to the size its
    // content asks for.
    sheet.layout()->setSizeConstraint(QLayout::SetFixedSize);
    return progress;
}

QString ReadingProgressView::countText(std::int64_t read, std::int64_t total) {
    return QStringLiteral("%1 of %2 screenshots read").arg(read).arg(total);
}

// Reading 3 of 8 gives 0.375, so 3750 steps. A total of 0 counts as 1, which avoids a division by
// zero, and 9 of 8 is held at 10000.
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

} // namespace orvanta
