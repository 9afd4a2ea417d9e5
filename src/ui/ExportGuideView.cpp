/*
 * Builds a list of topics beside a stack of pages and makes each page on demand. A change of
 * selection leads to followSelection, which uses the row number as the index into both
 * GuideTopic::all() and made_, calls makePage the first time a row is chosen and then brings that
 * page to the front. List rows, topics and made_ therefore have to keep the same order and length.
 * Done runs the callback given to the constructor, which inSheet binds to the sheet's accept.
 */
#include "ui/ExportGuideView.h"

#include "ui/GuideIcon.h"
#include "ui/Look.h"
#include "ui/RoundedPanel.h"
#include "ui/SheetDialog.h"
#include "ui/SymbolView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta {
namespace {

constexpr int kPageMargin = 28;
constexpr int kPageSpacing = 16;
constexpr int kStepSpacing = 10;
constexpr int kNumberSide = 22;
constexpr int kTipMargin = 12;
constexpr qreal kTipRadius = 10;
constexpr int kSidebarTop = 6;

const char* const kNote =
    "Menu names can differ slightly between app versions. Keep your original exports; Orvanta only reads them.";

// Shared by the painted number and by baseline(), so that what is measured is what is drawn.
QFont numberFont() {
    return Look::font(Look::TextStyle::callout, QFont::Bold);
}

// A step's number, centred on a circle of the accent colour at 0.18 opacity.
class StepNumber : public QWidget {
public:
    StepNumber(int number, QWidget* parent) : QWidget(parent), number_(QString::number(number)) {
        setFixedSize(kNumberSide, kNumberSide);
        setFont(numberFont());
    }
    // The number's baseline from the top.
    static int baseline() {
        // The text is centred by its full height, so half the spare height lies above it. With a
        // font height of 16 and an ascent of 13, the baseline is (22 - 16) / 2 + 13 = 16 pixels
        // down.
        const QFontMetrics metrics(numberFont());
        return (kNumberSide - metrics.height()) / 2 + metrics.ascent();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Look::withOpacity(Look::accent(palette()), 0.18));
        painter.drawEllipse(QRectF(rect()));
        // The circle was filled with no pen to avoid an outline; text needs one, so the pen has to
        // be set again before drawText.
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, number_);
    }

private:
    QString number_;
};

QLabel* wrapped(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    // Keeps QLabel from detecting markup in the text, so every character of a topic is shown as
    // written.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Sidebar rows: a selected row is highlighted across its icon too.
class TopicRow : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->showDecorationSelected = true;
    }
};

QFrame* line(QFrame::Shape shape, QWidget* parent) {
    auto* divider = new QFrame(parent);
    divider->setFrameShape(shape);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    return divider;
}

} // namespace

// made_ starts with one null entry per topic. It has to have its full length before the body runs,
// because followSelection indexes it at the end of the constructor.
ExportGuideView::ExportGuideView(std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), dismiss_(std::move(dismiss)), made_(GuideTopic::all().size(), nullptr) {
    setObjectName("exportGuide");
    setWindowTitle("Export Guide");
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    // The sidebar column: the topics a little below its top edge, on the window's colour.
    auto* sidebar = new QWidget(this);
    sidebar->setObjectName("guideSidebar");
    sidebar->setFixedWidth(kSidebarWidth);
    sidebar->setBackgroundRole(QPalette::Window);
    // A plain child widget does not paint its own background, so the role set above shows only
    // with this on.
    sidebar->setAutoFillBackground(true);
    auto* sidebarColumn = new QVBoxLayout(sidebar);
    sidebarColumn->setContentsMargins(0, kSidebarTop, 0, 0);
    topics_ = new QListWidget(sidebar);
    topics_->setObjectName("guideTopics");
    topics_->setFixedWidth(kSidebarWidth);
    // The view does not take ownership of a delegate; the parent given here is what deletes it
    // with the list.
    topics_->setItemDelegate(new TopicRow(topics_));
    sidebarColumn->addWidget(topics_);
    topics_->setFrameShape(QFrame::NoFrame);
    topics_->setIconSize(QSize(GuideIcon::kSide, GuideIcon::kSide));
    topics_->setSelectionMode(QAbstractItemView::SingleSelection);
    topics_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    topics_->viewport()->setBackgroundRole(QPalette::Window);
    topics_->setSpacing(1);
    // Rows are appended in the order of GuideTopic::all(), which is what lets a row number serve
    // as a topic index. Sorting or filtering the list would break that.
    for (const GuideTopic& topic : GuideTopic::all()) {
        auto* row = new QListWidgetItem(GuideIcon(topic).icon(), topic.title, topics_);
        row->setData(Qt::UserRole, topic.title);
    }

    pages_ = new QStackedWidget(this);
    pages_->setObjectName("guidePages");
    empty_ = new QWidget(pages_);
    empty_->setObjectName("guideEmptyPage");
    pages_->addWidget(empty_);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(sidebar);
    body->addWidget(line(QFrame::VLine, this));
    body->addWidget(pages_, 1);

    auto* done = new QPushButton("Done", this);
    done->setObjectName("guideDoneButton");
    done->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(14, 10, 14, 10);
    buttons->addStretch(1);
    buttons->addWidget(done);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(body, 1);
    column->addWidget(line(QFrame::HLine, this));
    column->addLayout(buttons);

    connect(done, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a guide made without an action simply ignores
        // the click.
        if (dismiss_) {
            dismiss_();
        }
    });
    // Connected before the first row is chosen, so followSelection may already run from the
    // signal. The direct call below sets the page in either case; a second run finds the page in
    // made_ and makes nothing new.
    connect(topics_, &QListWidget::itemSelectionChanged, this, &ExportGuideView::followSelection);
    topics_->setCurrentRow(0);
    followSelection();
}

// The guide is returned without a parent, so the caller has to place it in a widget that will own
// it. The callback holds the sheet by reference, so the sheet must still exist whenever Done is
// clicked. The model is not used.
QWidget* ExportGuideView::inSheet(AppModel&, SheetDialog& sheet) {
    auto* guide = new ExportGuideView([&sheet] { sheet.accept(); });
    sheet.setWindowTitle(guide->windowTitle());
    return guide;
}

QSize ExportGuideView::sizeHint() const {
    return {860, 600};
}

std::optional<GuideTopic> ExportGuideView::selection() const {
    const QList<QListWidgetItem*> chosen = topics_->selectedItems();
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    // The cast is in range because the list has exactly one row per topic. The topic is copied
    // into the result, so the caller does not depend on the list.
    return GuideTopic::all()[std::size_t(topics_->row(chosen.front()))];
}

QWidget* ExportGuideView::page() const {
    return pages_->currentWidget();
}

void ExportGuideView::followSelection() {
    const QList<QListWidgetItem*> chosen = topics_->selectedItems();
    if (chosen.isEmpty()) {
        pages_->setCurrentWidget(empty_);
        return;
    }
    const std::size_t row = std::size_t(topics_->row(chosen.front()));
    // Choosing row 3 for the first time finds a null entry, builds the page and adds it to the
    // stack, which becomes its owner. Coming back to row 3 later reuses the same widget, with its
    // scroll position. The page has to be in the stack before setCurrentWidget can show it.
    if (made_[row] == nullptr) {
        made_[row] = makePage(GuideTopic::all()[row]);
        pages_->addWidget(made_[row]);
    }
    pages_->setCurrentWidget(made_[row]);
}

// Builds the whole scrolling page for one topic and returns it without a parent; followSelection
// hands it to the stack at once.
QWidget* ExportGuideView::makePage(const GuideTopic& topic) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName("guidePage");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* content = new QWidget;
    auto* across = new QHBoxLayout(content);
    across->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget(content);
    page->setMaximumWidth(kPageMaximumWidth);
    // The page takes the width first, up to its maximum, and the empty stretch takes the
    // remainder, which keeps the text column at the left. At the preferred width of 860, roughly
    // 640 pixels remain beside the sidebar, so the page stops at 620.
    across->addWidget(page, 1);
    across->addStretch(0);

    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    stack->setSpacing(kPageSpacing);

    QLabel* title = wrapped(topic.title, Look::font(Look::TextStyle::title2, QFont::DemiBold), page);
    title->setObjectName("guideTitle");
    stack->addWidget(title);
    QLabel* summary = wrapped(topic.summary, Look::font(Look::TextStyle::body), page);
    summary->setObjectName("guideSummary");
    Look::useSecondaryText(summary);
    stack->addWidget(summary);

    auto* steps = new QVBoxLayout;
    steps->setSpacing(kStepSpacing);
    const QFont stepFont = Look::font(Look::TextStyle::body);
    // The number's baseline and the first line's meet.
    const int shift = StepNumber::baseline() - QFontMetrics(stepFont).ascent();
    for (int i = 0; i < topic.steps.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(kStepSpacing);
        auto* number = new StepNumber(i + 1, page);
        number->setObjectName("guideStepNumber");
        QLabel* text = wrapped(topic.steps[i], stepFont, page);
        text->setObjectName("guideStep");
        // Only one of the two margins can be above zero. With a number baseline of 16 and a text
        // ascent of 12, shift is 4 and the text moves down 4 pixels; with an ascent of 18, shift
        // is -2 and the number moves down 2 instead.
        text->setContentsMargins(0, std::max(0, shift), 0, 0);
        number->setContentsMargins(0, 0, 0, 0);
        auto* numberColumn = new QVBoxLayout;
        numberColumn->setContentsMargins(0, std::max(0, -shift), 0, 0);
        numberColumn->addWidget(number);
        // Holds the circle beside the first line when the step wraps over several lines.
        numberColumn->addStretch(1);
        row->addLayout(numberColumn);
        row->addWidget(text, 1);
        steps->addLayout(row);
    }
    stack->addLayout(steps);

    if (topic.tip) {
        auto* tip = new RoundedPanel(
            kTipRadius, [](const QPalette& palette) { return Look::withOpacity(Look::quaternaryFill(palette), 0.5); },
            page);
        tip->setObjectName("guideTip");
        auto* inside = new QHBoxLayout(tip);
        inside->setContentsMargins(kTipMargin, kTipMargin, kTipMargin, kTipMargin);
        const QFont tipFont = Look::font(Look::TextStyle::callout);
        // The bulb is as tall as one line of the tip, so with top alignment it sits beside the
        // first line however far the text wraps.
        const int symbolSide = QFontMetrics(tipFont).height();
        auto* bulb = new SymbolView("lightbulb", symbolSide, [](const QPalette& palette) {
            return palette.color(QPalette::Active, QPalette::PlaceholderText);
        }, tip);
        QLabel* text = wrapped(*topic.tip, tipFont, tip);
        text->setObjectName("guideTipText");
        Look::useSecondaryText(text);
        inside->addWidget(bulb, 0, Qt::AlignTop);
        inside->addWidget(text, 1);
        stack->addWidget(tip);
    }

    QLabel* note = wrapped(kNote, Look::font(Look::TextStyle::footnote), page);
    note->setObjectName("guideNote");
    Look::useSecondaryText(note);
    stack->addWidget(note);
    // The scroll area stretches its content to fill the viewport; this takes the spare height on a
    // short page so that the blocks stay together at the top.
    stack->addStretch(1);

    content->setBackgroundRole(QPalette::Base);
    content->setAutoFillBackground(true);
    // The layout is complete before this call, as QScrollArea requires of a widget handed to it.
    // The scroll area then owns the content.
    scroll->setWidget(content);
    return scroll;
}

} // namespace orvanta
