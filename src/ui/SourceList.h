// The sources sidebar: the folder row, the sources in sections by group with a checkbox each, and the
// files that were not used behind a disclosure row that starts collapsed. A list over SourceListModel,
// so thousands of rows scroll without a widget each; clicking or pressing Space on the not-used row
// opens or closes it.
#pragma once

#include <QTreeView>

namespace orvanta {

class AppModel;
class SourceListModel;
class SourceRow;

class SourceList : public QTreeView {
    Q_OBJECT

public:
    explicit SourceList(AppModel& model, QWidget* parent = nullptr);

    SourceListModel* rows() const { return rows_; }
    SourceRow* rowDelegate() const { return delegate_; }
    // The not-used row, or an invalid index when there is none.
    QModelIndex notUsedRow() const;
    bool isNotUsedExpanded() const;
    void setNotUsedExpanded(bool expanded);
    // The tooltip of the part of a row under a point of the viewport; empty for none.
    QString toolTipAt(QPoint point) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void openSections();

    SourceListModel* rows_ = nullptr;
    SourceRow* delegate_ = nullptr;
    bool notUsedExpanded_ = false;
    int laidOutWidth_ = -1;
};

} // namespace orvanta
