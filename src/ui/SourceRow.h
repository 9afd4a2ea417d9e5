// Draws the rows of the sources sidebar and answers their tooltips: the folder row, the section
// headers, the source rows (checkbox, badge, name, detail, orange notes; dimmed while excluded), the
// not-used disclosure row and the skipped files with their reasons. Row heights follow the list's
// width; the heights of texts are remembered, since thousands of skipped files share few reasons.
#pragma once

#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>

#include <vector>

namespace orvanta {

class SourceRow : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit SourceRow(QObject* parent = nullptr);

    // The orange of notes and warnings, for light and dark palettes.
    static QColor noteColour(const QPalette& palette);

    // Where the parts of a row lie; empty rectangles for the parts the row does not have.
    struct Parts {
        QRect checkbox;
        QRect badge;
        QRect name; // also the folder row's and the not-used row's title, and a skipped file's path
        QRect detail;
        std::vector<QRect> notes;
        QRect reason;
        QRect disclosure;
    };
    Parts layOut(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The tooltip of the part under `point` (in the view's viewport); empty for none.
    QString toolTipAt(const QStyleOptionViewItem& option, const QModelIndex& index, QPoint point) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    struct Fonts {
        QFont base; // the application font they were made from
        QFont body;
        QFont caption;
        QFont header;
        int bodyLine = 0;
        int headerLine = 0;
        QString captionKey;
    };
    // The row fonts, made again when the application font changed.
    const Fonts& fonts() const;
    // The height of a caption text, remembered.
    int textHeight(const QString& text, int width, int maxLines) const;
    mutable Fonts fonts_;
    mutable QHash<QString, int> heights_;
};

} // namespace orvanta
