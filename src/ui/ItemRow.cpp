#include "ui/ItemRow.h"

#include "app/ItemListModel.h"
#include "ui/Look.h"
#include "ui/Thumbnails.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace orvanta {
namespace {

// The row's inner margins, and the month header's space above and below its text.
constexpr int kInsetX = 12;
constexpr int kInsetY = 5;
constexpr int kCheckGap = 6;
constexpr int kHeaderAbove = 12;
constexpr int kHeaderBelow = 4;
// Texts longer than this never fit on one line.
constexpr int kMeasuredLength = 400;

QFont titleFont() {
    QFont font = Look::font(Look::TextStyle::callout);
    font.setWeight(QFont::Medium);
    return font;
}

QFont headerFont() {
    QFont font = Look::font(Look::TextStyle::callout);
    font.setWeight(QFont::DemiBold);
    return font;
}

bool isMonth(const QModelIndex& index) {
    return index.data(ItemListModel::RowKindRole).value<ItemListModel::RowKind>() == ItemListModel::RowKind::month;
}

int viewWidth(const QStyleOptionViewItem& option) {
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) {
        return view->viewport()->width();
    }
    return option.rect.width();
}

qreal ratioOf(const QStyleOptionViewItem& option) {
    return option.widget ? option.widget->devicePixelRatioF() : qApp->devicePixelRatio();
}

// The text on at most `maxLines` lines of `width`, the last one cut off with an ellipsis when more
// follows; line breaks in the text are kept.
void drawLines(QPainter* painter, const QString& text, const QFont& font, const QRect& rect, int maxLines) {
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font, painter->device());
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrapping);
    const QFontMetricsF metrics(font, painter->device());
    layout.beginLayout();
    qreal y = 0;
    int drawnLines = 0;
    int lastStart = 0;
    bool more = false;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        if (drawnLines == maxLines) {
            more = true;
            break;
        }
        line.setLineWidth(rect.width());
        line.setPosition(QPointF(0, y));
        y += metrics.lineSpacing();
        lastStart = line.textStart();
        ++drawnLines;
    }
    layout.endLayout();
    if (!more) {
        layout.draw(painter, rect.topLeft());
        return;
    }
    for (int i = 0; i + 1 < layout.lineCount() && i + 1 < maxLines; ++i) {
        layout.lineAt(i).draw(painter, rect.topLeft());
    }
    // The last line up to its own line break, with an ellipsis when more follows.
    QString rest = shown.mid(lastStart);
    const qsizetype lineBreak = rest.indexOf(QChar::LineSeparator);
    if (lineBreak >= 0) {
        rest = rest.left(lineBreak) + QChar(0x2026);
    }
    const QString cut = metrics.elidedText(rest, Qt::ElideRight, rect.width());
    painter->setFont(font);
    painter->drawText(QPointF(rect.left(), rect.top() + (drawnLines - 1) * metrics.lineSpacing() + metrics.ascent()),
                      cut);
}

} // namespace

ItemRow::ItemRow(QAbstractItemModel* model, Thumbnails* thumbnails, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), thumbnails_(thumbnails) {
    connect(model_, &QAbstractItemModel::modelReset, this, &ItemRow::forgetHeights);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &ItemRow::forgetHeights);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &ItemRow::forgetHeights);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &ItemRow::forgetHeights);
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex&, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(ItemListModel::TextRole)) {
                    forgetHeights();
                    Q_EMIT sizeHintChanged(topLeft);
                }
            });
}

void ItemRow::forgetHeights() {
    heights_.clear();
}

int ItemRow::thumbnailSide(qreal ratio) const {
    return int(std::lround(kThumbnail * ratio));
}

bool ItemRow::hasThumbnail(const QModelIndex& index, qreal ratio) const {
    const QString file = index.data(ItemListModel::ImageRole).toString();
    return !file.isEmpty() &&
           thumbnails_->peek(file, thumbnailSide(ratio), kThumbnailRadius * ratio).state != Thumbnails::State::none;
}

int ItemRow::textLines(const QString& text, int width) const {
    if (text.isEmpty()) {
        return 0;
    }
    const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'));
    if (lineBreak >= 0) {
        for (qsizetype i = lineBreak + 1; i < text.size(); ++i) {
            if (text[i] != QLatin1Char('\n')) {
                return kMaxTextLines;
            }
        }
    }
    const qsizetype length = lineBreak >= 0 ? lineBreak : text.size();
    if (length == 0) {
        return 0;
    }
    if (length > kMeasuredLength) {
        return kMaxTextLines;
    }
    const QFontMetrics metrics(Look::font(Look::TextStyle::callout));
    return metrics.horizontalAdvance(text.left(length)) > width ? kMaxTextLines : 1;
}

ItemRow::Geometry ItemRow::geometry(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    Geometry parts;
    const QRect row = option.rect;
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const int titleHeight = QFontMetrics(titleFont()).height();
    const int checkWidth = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, option.widget);
    const int checkHeight = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget);
    const int top = row.top() + kInsetY;
    int x = row.left() + kInsetX;
    parts.check = QRect(x, top + (titleHeight - checkHeight) / 2, checkWidth, checkHeight);
    x += checkWidth + kCheckGap;
    if (hasThumbnail(index, ratioOf(option))) {
        parts.thumbnail = QRect(x, top, kThumbnail, kThumbnail);
        x += kThumbnail + kSpacing;
    }
    const int width = std::max(1, row.right() - kInsetX - x + 1);
    parts.title = QRect(x, top, width, titleHeight);
    parts.textLines = textLines(index.data(ItemListModel::TextRole).toString(), width);
    if (parts.textLines > 0) {
        const int lineHeight = QFontMetrics(Look::font(Look::TextStyle::callout)).lineSpacing();
        parts.text = QRect(x, parts.title.bottom() + 1 + kLineSpacing, width, parts.textLines * lineHeight);
    }
    return parts;
}

QSize ItemRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int width = viewWidth(option);
    if (isMonth(index)) {
        return {width, kHeaderAbove + QFontMetrics(headerFont()).height() + kHeaderBelow};
    }
    if (width != heightsWidth_) {
        heights_.clear();
        heightsWidth_ = width;
    }
    if (heights_.size() != std::size_t(model_->rowCount())) {
        heights_.assign(std::size_t(model_->rowCount()), 0);
    }
    int& height = heights_[std::size_t(index.row())];
    if (height == 0) {
        QStyleOptionViewItem sized = option;
        sized.rect = QRect(0, 0, width, 0);
        const Geometry parts = geometry(sized, index);
        const int content = std::max(parts.thumbnail.isEmpty() ? 0 : kThumbnail,
                                     (parts.text.isEmpty() ? parts.title.bottom() : parts.text.bottom()) + 1 - kInsetY);
        height = content + 2 * kInsetY;
    }
    return {width, height};
}

void ItemRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    const QPalette& palette = option.palette;
    if (isMonth(index)) {
        const QFont font = headerFont();
        painter->setFont(font);
        painter->setPen(palette.color(QPalette::PlaceholderText));
        const QFontMetrics metrics(font);
        const QRect text(option.rect.left() + kInsetX, option.rect.top() + kHeaderAbove,
                         option.rect.width() - 2 * kInsetX, metrics.height());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        painter->restore();
        return;
    }

    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    if ((option.state & QStyle::State_HasFocus) && widget && widget->hasFocus() &&
        widget->property(kMarksCurrent).toBool()) {
        QColor current = palette.color(QPalette::Highlight);
        current.setAlphaF(0.14f);
        painter->fillRect(option.rect, current);
    }
    const Geometry parts = geometry(option, index);

    QStyleOptionButton check;
    check.rect = parts.check;
    check.palette = palette;
    check.state = QStyle::State_Enabled | (option.state & QStyle::State_Active);
    check.state |= index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked ? QStyle::State_On
                                                                                           : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, widget);

    if (!parts.thumbnail.isEmpty()) {
        const qreal ratio = ratioOf(option);
        Thumbnails::Entry entry = thumbnails_->thumbnail(index.data(ItemListModel::ImageRole).toString(),
                                                         thumbnailSide(ratio), kThumbnailRadius * ratio);
        painter->setRenderHint(QPainter::Antialiasing);
        if (entry.state == Thumbnails::State::ready) {
            entry.image.setDevicePixelRatio(ratio);
            painter->drawImage(parts.thumbnail.topLeft(), entry.image);
        } else {
            QColor placeholder = palette.color(QPalette::Text);
            placeholder.setAlphaF(0.08f);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(parts.thumbnail), kThumbnailRadius, kThumbnailRadius);
            painter->fillPath(shape, placeholder);
        }
    }

    const QFont title = titleFont();
    painter->setFont(title);
    painter->setPen(palette.color(QPalette::Text));
    painter->drawText(parts.title, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(title).elidedText(index.data().toString(), Qt::ElideRight, parts.title.width()));
    if (!parts.text.isEmpty()) {
        painter->setPen(palette.color(QPalette::PlaceholderText));
        drawLines(painter, index.data(ItemListModel::TextRole).toString(), Look::font(Look::TextStyle::callout), parts.text,
                  kMaxTextLines);
    }
    painter->restore();
}

bool ItemRow::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                          const QModelIndex& index) {
    const Qt::ItemFlags flags = model->flags(index);
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled)) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint())) {
            return false;
        }
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select) {
            return false;
        }
        break;
    }
    default:
        return false;
    }
    const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

bool ItemRow::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                        const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || isMonth(index)) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    if (geometry(option, index).title.contains(event->pos())) {
        QToolTip::showText(event->globalPos(), index.data(Qt::ToolTipRole).toString(), view->viewport(),
                           option.rect);
    } else {
        QToolTip::hideText();
    }
    return true;
}

} // namespace orvanta
