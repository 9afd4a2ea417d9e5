/*
 * Shows the model's items in a list between a header with a summary and a footer with two buttons.
 * The rows come from an ItemListModel over the app model and are drawn by an ItemRow delegate,
 * while the selectedChanged and settingsChanged signals refresh the summary and the reset button.
 * The event filter keeps one flag, stored as a property on the list itself, that says whether the
 * current row is marked.
 */
#include "ui/ItemPicker.h"

#include "app/AppModel.h"
#include "app/ItemListModel.h"
#include "ui/ItemRow.h"
#include "ui/Look.h"
#include "ui/SheetDialog.h"
#include "ui/Thumbnails.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvanta {
namespace {

constexpr int kMargin = 14;

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

} // namespace

// The model must not be null and has to outlive the view: it is read before the constructor ends
// and again on later signals.
ItemPicker::ItemPicker(AppModel* model, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), model_(model), dismiss_(std::move(dismiss)), items_(new ItemListModel(model, this)) {
    setObjectName("itemPicker");
    setWindowTitle("Items");
    setFixedSize(kWidth, kHeight);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    auto* title = new QLabel("Items", header);
    title->setObjectName("itemsTitle");
    title->setFont(Look::font(Look::TextStyle::headline));
    summary_ = new QLabel(header);
    summary_->setObjectName("summary");
    Look::useSecondaryText(summary_);
    headerRow->addWidget(title, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    headerRow->addWidget(summary_, 0, Qt::AlignVCenter);

    list_ = new QListView(this);
    list_->setObjectName("items");
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(false);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A steady width: rows are measured once, not again when a scroll bar comes or goes.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setModel(items_);
    Thumbnails* thumbnails = Thumbnails::shared();
    rows_ = new ItemRow(items_, thumbnails, list_);
    list_->setItemDelegate(rows_);
    list_->verticalScrollBar()->setSingleStep(24);
    // Key presses reach the list itself but mouse presses reach its viewport, so the filter has to
    // watch both.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    // The thumbnails object is shared, not owned here. Naming the viewport as the context ends the
    // connection when the viewport goes, so a late signal can't reach a destroyed list.
    connect(thumbnails, &Thumbnails::made, list_->viewport(), [this] { list_->viewport()->update(); });

    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    reset_ = new QPushButton("Back to Automatic Choice", footer);
    reset_->setObjectName("resetButton");
    // In a dialog, a focused auto-default button would take over the Enter key; without this,
    // Enter could reset the choice instead of meaning Done.
    reset_->setAutoDefault(false);
    done_ = new QPushButton("Done", footer);
    done_->setObjectName("doneButton");
    done_->setDefault(true);
    footerRow->addWidget(reset_);
    footerRow->addStretch(1);
    footerRow->addWidget(done_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(divider(this));
    column->addWidget(list_, 1);
    column->addWidget(divider(this));
    column->addWidget(footer);

    connect(reset_, &QPushButton::clicked, model_, &AppModel::resetHandPicks);
    connect(done_, &QPushButton::clicked, this, [this] {
        if (dismiss_) {
            dismiss_();
        }
    });
    connect(model_, &AppModel::selectedChanged, this, &ItemPicker::followSelection);
    connect(model_, &AppModel::settingsChanged, this, &ItemPicker::followSettings);
    followSelection();
    followSettings();
    list_->setFocus();
}

bool ItemPicker::eventFilter(QObject* watched, QEvent* event) {
    // The current row is marked once the keyboard moves it, and no longer after a click.
    bool marks = list_->property(ItemRow::kMarksCurrent).toBool();
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return, Enter and Escape leave the flag as it was, as they don't move the current row.
        // Any other key sets it: after a click, Down turns the mark on, while Escape leaves it
        // off.
        marks = marks || (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape);
    } else if (watched == list_->viewport() && event->type() == QEvent::MouseButtonPress) {
        marks = false;
    }
    // Repaints only on a real change; a second Down finds the flag already set.
    if (marks != list_->property(ItemRow::kMarksCurrent).toBool()) {
        list_->setProperty(ItemRow::kMarksCurrent, marks);
        list_->viewport()->update();
    }
    // The event is only observed, so the list still handles the key or click itself.
    return QWidget::eventFilter(watched, event);
}

QWidget* ItemPicker::inSheet(AppModel& model, SheetDialog& sheet) {
    auto* picker = new ItemPicker(&model, [&sheet] { sheet.accept(); });
    sheet.setWindowTitle(picker->windowTitle());
    // Makes the sheet follow the picker's fixed size, so it can't be resized around it. The sheet
    // must already have its layout when this runs.
    sheet.layout()->setSizeConstraint(QLayout::SetFixedSize);
    return picker;
}

void ItemPicker::followSelection() {
    if (summary_->text() != model_->summary()) {
        summary_->setText(model_->summary());
    }
}

void ItemPicker::followSettings() {
    const Settings& settings = model_->settings();
    // Either kind of hand pick is enough: one excluded item and no added ones enables the button,
    // and two empty collections disable it.
    reset_->setEnabled(!settings.excludedItems.empty() || !settings.addedItems.empty());
}

} // namespace orvanta
