/*
 * Builds the main screen, a toolbar over a split view with the sources on the left and either an
 * empty state or the working columns on the right, and keeps it in step with the model. Buttons
 * only call the model; what is shown changes when the model's signals come back. followScan()
 * picks the right-hand page, and followError() opens, updates or closes a single alert to match
 * the model's message. The two sheets follow flags of the model in the same way.
 */
#include "ui/MainView.h"

#include "app/AppModel.h"
#include "ui/ContentUnavailableView.h"
#include "ui/ItemPicker.h"
#include "ui/PreviewPane.h"
#include "ui/ReadingProgressView.h"
#include "ui/SettingsColumn.h"
#include "ui/SheetDialog.h"
#include "ui/SourceList.h"
#include "ui/Symbols.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace orvanta {
namespace {

// The split view's divider: a line of the other dividers' colour, easy to grab a little to either side.
class DividerHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // At a handle width of 1, Qt makes the handle wider than its line so it can be grabbed,
        // and keeps the extra as margins. Filling only the contents leaves a thin line.
        painter.fillRect(contentsRect(), palette().color(QPalette::Mid));
    }
};

class DividedSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    // QSplitter makes its handles through this function as widgets are added, so overriding it is
    // the way to get handles of another class.
    QSplitterHandle* createHandle() override { return new DividerHandle(orientation(), this); }
};

} // namespace

// The order matters in places: addTool() needs the toolbar, and followScan() needs both pages of
// the detail stack.
MainView::MainView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("mainView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The toolbar: four buttons, always enabled, each with its title beside its symbol.
    toolBar_ = new QToolBar;
    toolBar_->setObjectName("mainToolBar");
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize({16, 16});
    connect(addTool("Close Folder", "xmark.circle", "Close this folder and go back to the start screen",
                    "closeFolderAction"),
            &QAction::triggered, this, [this] { model_.closeFolder(); });
    connect(addTool("Export Guide", "questionmark.circle", "How to export chats, emails and photos from each app",
                    "exportGuideAction"),
            &QAction::triggered, this, [this] { model_.setShowingGuide(true); });
    connect(addTool("Choose Folder", "folder", "Choose a different materials folder", "chooseFolderAction"),
            &QAction::triggered, this, [this] { model_.chooseFolder(); });
    connect(addTool("Rescan", "arrow.clockwise", "Read the folder again to pick up files you added", "rescanAction"),
            &QAction::triggered, this, [this] { model_.rescan(); });
    layout->addWidget(toolBar_);
    auto* underline = new QFrame;
    underline->setObjectName("toolBarLine");
    underline->setFrameShape(QFrame::HLine);
    underline->setFrameShadow(QFrame::Plain);
    underline->setFixedHeight(1);
    underline->setForegroundRole(QPalette::Mid);
    layout->addWidget(underline);

    // The split view: the sidebar, and the detail column beside it.
    split_ = new DividedSplitter(Qt::Horizontal);
    split_->setObjectName("mainSplit");
    split_->setHandleWidth(1);
    // Dragging the divider stops at a side's minimum width instead of hiding that side.
    split_->setChildrenCollapsible(false);
    QWidget* sidebar = new SourceList(model_);
    sidebar->setMinimumWidth(240);
    sidebar->setMaximumWidth(360);
    split_->addWidget(sidebar);

    detail_ = new QStackedWidget;
    detail_->setObjectName("detail");
    empty_ = new ContentUnavailableView(
        "folder.badge.questionmark", "Nothing Orvanta can read here",
        "Add chat exports, photos, videos, PDF documents or emails to the folder, then click Rescan.",
        QString::fromUtf8("Choose Another Folder\u2026"));
    empty_->setObjectName("emptyState");
    connect(empty_, &ContentUnavailableView::actionTriggered, this, [this] { model_.chooseFolder(); });
    detail_->addWidget(empty_);

    columns_ = new QWidget;
    columns_->setObjectName("workingColumns");
    auto* row = new QHBoxLayout(columns_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QWidget* settings = new SettingsColumn(model_);
    // The settings keep their width and the preview takes the rest. Together the columns need at
    // least 330 + 1 + 320 = 651.
    settings->setFixedWidth(330);
    row->addWidget(settings);
    auto* divider = new QFrame;
    divider->setObjectName("columnDivider");
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedWidth(1);
    divider->setForegroundRole(QPalette::Mid);
    row->addWidget(divider);
    QWidget* preview = new PreviewPane(model_);
    preview->setMinimumWidth(320);
    row->addWidget(preview, 1);
    detail_->addWidget(columns_);
    split_->addWidget(detail_);
    // When the window is resized, the detail side takes the change and the sidebar keeps its
    // width.
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    split_->setSizes({280, 10000});
    layout->addWidget(split_, 1);

    // The two sheets, bound to their flags.
    items_ = new SheetDialog(
        model_, &AppModel::showingItems, &AppModel::setShowingItems, &AppModel::showingItemsChanged,
        &ItemPicker::inSheet,
        this);
    items_->setObjectName("itemsSheet");
    reading_ = new SheetDialog(
        model_, &AppModel::showingReadingProgress, &AppModel::setShowingReadingProgress,
        &AppModel::showingReadingProgressChanged,
        &ReadingProgressView::inSheet,
        this);
    reading_->setObjectName("readingSheet");

    connect(&model_, &AppModel::scanChanged, this, &MainView::followScan);
    connect(&model_, &AppModel::errorMessageChanged, this, &MainView::followError);
    // The model may hold a scan already, whose signal came before the connection. A waiting error
    // needs no such call, since showEvent() looks for one.
    followScan();
}

// Adds a button at the toolbar's end. The object name serves to find the action and is not shown.
QAction* MainView::addTool(const QString& title, const QString& symbol, const QString& tip, const char* name) {
    QAction* action = toolBar_->addAction(Symbols::icon(symbol), title);
    action->setObjectName(name);
    action->setToolTip(tip);
    return action;
}

void MainView::followScan() {
    const auto& scan = model_.scan();
    // No scan at all and a scan without sources both lead to the empty state.
    QWidget* wanted = scan && !scan->sources.empty() ? columns_ : static_cast<QWidget*>(empty_);
    if (detail_->currentWidget() != wanted) {
        detail_->setCurrentWidget(wanted);
    }
}

void MainView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A message that came while another screen was shown waits for this one.
    QTimer::singleShot(0, this, &MainView::followError);
}

// The alert is shown while the model holds a message; its OK clears the message.
void MainView::followError() {
    const auto& message = model_.errorMessage();
    if (!message) {
        if (alert_ != nullptr) {
            // done() emits finished, so the handler connected below runs and resets alert_. The
            // message is already gone by then, so the handler does not clear it again.
            alert_->done(QMessageBox::Ok);
        }
        return;
    }
    // The message stays in the model, and showEvent() comes back for it.
    if (!isVisible()) {
        return;
    }
    if (alert_ == nullptr) {
        // The title is the alert's own first line too: a window manager may draw no title bar.
        alert_ = new QMessageBox(QMessageBox::Warning, "Something went wrong", "<b>Something went wrong</b>",
                                 QMessageBox::Ok, this);
        alert_->setObjectName("errorAlert");
        alert_->setTextFormat(Qt::RichText);
        alert_->setWindowModality(Qt::WindowModal);
        // Runs however the alert closes, by its button or by done() above. alert_ is reset before
        // the message is cleared because clearing it may lead straight back into followError(),
        // which must then find no alert to close. The dialog is deleted later, as it is still
        // emitting its signal here.
        connect(alert_, &QMessageBox::finished, this, [this] {
            SheetDialog::giveBackActivation(this);
            alert_->deleteLater();
            alert_ = nullptr;
            if (model_.errorMessage()) {
                model_.setErrorMessage(std::nullopt);
            }
        });
        showMessage(*message);
        // Messages wrap at a readable width rather than at the width of the title.
        if (auto* grid = qobject_cast<QGridLayout*>(alert_->layout())) {
            // An empty item in a new last row, spanning all columns, widens the grid without
            // adding height.
            grid->addItem(new QSpacerItem(kAlertWidth, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(),
                          0, 1, grid->columnCount());
        }
        // open() returns at once, unlike exec(), so model changes still reach followError() while
        // the alert is up.
        alert_->open();
    } else if (alert_->informativeText() != *message) {
        showMessage(*message);
    }
}

// The message word for word: never read as markup.
void MainView::showMessage(const QString& message) {
    // Must come first, as the message box creates the label for this text only when it is set.
    alert_->setInformativeText(message);
    for (QLabel* label : alert_->findChildren<QLabel*>()) {
        // The box offers no access to that label, so it is found by its exact text. A message such
        // as "<b>a</b>" then shows its brackets, while the alert's own first line stays rich text.
        if (label->text() == message) {
            label->setTextFormat(Qt::PlainText);
        }
    }
}

} // namespace orvanta
