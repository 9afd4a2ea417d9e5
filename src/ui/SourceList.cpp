/*
 * Shows the rows of SourceListModel in a tree view that SourceRow measures and paints. The view
 * handles the opening of rows, while checkbox clicks and keys on a source row go through the base
 * class to the delegate. A model reset makes the tree forget which rows were open, so openSections
 * runs after it and restores them from notUsedExpanded_.
 */
#include "ui/SourceList.h"

#include "app/SourceListModel.h"
#include "ui/SourceRow.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace orvanta {

using Row = SourceListModel::RowKind;

SourceList::SourceList(AppModel& model, QWidget* parent) : QTreeView(parent) {
    setObjectName("sourceList");
    rows_ = new SourceListModel(model, this);
    delegate_ = new SourceRow(this);
    setItemDelegate(delegate_);
    setModel(rows_);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(0);
    // Stops the tree's own expanding by the user; setExpanded still works from code, which leaves
    // the not-used row as the one that opens and closes.
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformRowHeights(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // The sidebar is drawn on the window's colour.
    setBackgroundRole(QPalette::Window);
    viewport()->setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);

    // Must be connected after setModel: slots run in order of connection, so the view's own reset
    // clears the open rows before openSections opens them again.
    connect(rows_, &QAbstractItemModel::modelReset, this, &SourceList::openSections);
    connect(this, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (rows_->rowKind(index) == Row::notUsed) {
            setNotUsedExpanded(!isNotUsedExpanded());
        }
    });
    // The model may already hold rows from before the connection, for which no reset arrives.
    openSections();
}

// The row is looked for only in last place at the top level; an empty model gives index -1 and so
// an invalid result.
QModelIndex SourceList::notUsedRow() const {
    const int last = rows_->rowCount() - 1;
    if (last < 0 || rows_->rowKind(rows_->index(last, 0)) != Row::notUsed) {
        return {};
    }
    return rows_->index(last, 0);
}

bool SourceList::isNotUsedExpanded() const {
    const QModelIndex row = notUsedRow();
    return row.isValid() && isExpanded(row);
}

void SourceList::setNotUsedExpanded(bool expanded) {
    const QModelIndex row = notUsedRow();
    if (!row.isValid()) {
        return;
    }
    // Remembered for the next reset. Without a not-used row the call returns above and the earlier
    // choice stands.
    notUsedExpanded_ = expanded;
    setExpanded(row, expanded);
}

// Sections are always open; the not-used row keeps what the user chose across rescans.
void SourceList::openSections() {
    for (int i = 0; i < rows_->rowCount(); ++i) {
        const QModelIndex row = rows_->index(i, 0);
        if (rows_->rowKind(row) == Row::section) {
            setExpanded(row, true);
        } else if (rows_->rowKind(row) == Row::notUsed) {
            setExpanded(row, notUsedExpanded_);
        }
    }
}

void SourceList::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    const bool toggles = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                         event->key() == Qt::Key_Enter;
    if (current.isValid() && rows_->rowKind(current) == Row::notUsed && toggles) {
        setNotUsedExpanded(!isNotUsedExpanded());
        return;
    }
    // Space on a source row goes on from here to the delegate's editorEvent, which flips the
    // checkbox.
    QTreeView::keyPressEvent(event);
}

bool SourceList::viewportEvent(QEvent* event) {
    // Texts wrap at the list's width: a new width changes the rows' heights.
    if (event->type() == QEvent::Resize && viewport()->width() != laidOutWidth_) {
        // The width starts at -1, so the first resize schedules a layout; a change of height alone
        // does not.
        laidOutWidth_ = viewport()->width();
        scheduleDelayedItemsLayout();
    }
    return QTreeView::viewportEvent(event);
}

QString SourceList::toolTipAt(QPoint point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) {
        return {};
    }
    // Rebuilds the option the view would give its delegate, so that the tip is found in the same
    // rectangles as the painting. visualRect and the point are both in viewport coordinates.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return delegate_->toolTipAt(option, index, point);
}

} // namespace orvanta
