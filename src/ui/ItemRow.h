// Draws the rows of the hand-pick list: an item as a checkbox with its thumbnail, its title and its
// second line, or a month's header. A click anywhere on an item row, or Space, flips its checkbox.
// Row heights are measured once per row and width and kept until the row's text changes.
#pragma once

#include <QCache>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <optional>
#include <vector>

namespace orvanta {

class Thumbnails;

class ItemRow : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The list's model is an ItemListModel.
    ItemRow(QAbstractItemModel* model, Thumbnails* thumbnails, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // A Boolean property of the view: its current row is marked (set while the keyboard moves it).
    static constexpr const char* kMarksCurrent = "marksCurrentRow";

    // Sizes in device-independent pixels.
    static constexpr int kThumbnail = 36;
    static constexpr qreal kThumbnailRadius = 4;
    static constexpr int kSpacing = 8;
    static constexpr int kLineSpacing = 2;
    static constexpr int kMaxTextLines = 2;

    // Where the parts of an item row go.
    struct Geometry {
        QRect check;
        QRect thumbnail; // empty without a thumbnail
        QRect title;
        QRect text;      // empty without a second line
        int textLines = 0;
    };
    Geometry geometry(const QStyleOptionViewItem& option, const QModelIndex& index) const;

private:
    // The fonts and their measures, made again when the application font changes.
    struct Measures {
        QFont base;
        QFont title;
        QFont text;
        QFont header;
        int titleHeight = 0;
        int lineHeight = 0;
        int headerHeight = 0;
        int checkWidth = 0;
        int checkHeight = 0;
        // Advances of the text font's characters below U+0300, for a quick width.
        std::vector<qreal> advances;
        qreal widest = 0;
    };
    // A row's title and second lines as cut to the width, ready to draw.
    struct Lines {
        int width = -1;
        QStaticText title;
        std::vector<QStaticText> text;
    };
    const Measures& measures() const;
    const Lines& lines(const QModelIndex& index, int width) const;
    void forgetHeights();
    int textLines(const QString& text, int width) const;
    bool hasThumbnail(const QModelIndex& index, qreal ratio) const;
    int thumbnailSide(qreal ratio) const;

    QAbstractItemModel* model_;
    Thumbnails* thumbnails_;
    mutable std::optional<Measures> measures_;
    mutable std::vector<int> heights_; // 0: not measured
    // The rows drawn lately.
    mutable QCache<int, Lines> lines_;
    mutable int heightsWidth_ = -1;
};

} // namespace orvanta
