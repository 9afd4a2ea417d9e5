/*
 * Measures and paints the rows of a list that mixes month headers with checkable items, and flips
 * an item's check state on a click or key. sizeHint() settles a row's height from text widths it
 * mostly estimates, while paint() takes its rectangles from geometry() and its cut texts from
 * lines(), so the two paths must add up the same insets and gaps. Both rest on measures(), which
 * drops the kept heights when the application font differs. Heights and cut lines are kept by row
 * number, so changes to the model's rows or texts empty them.
 */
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
// Characters below this have one advance each, so a sum of advances gives a text's width closely.
constexpr char16_t kSimpleCharacters = 0x300;
// A sum of advances this close to the width is measured exactly (kerning moves it a little).
constexpr qreal kEstimateMargin = 0.08;
// Rows whose cut lines are kept: a few screens' worth.
constexpr int kKeptRows = 400;

bool isMonth(const QModelIndex& index) {
    return index.data(ItemListModel::RowKindRole).value<ItemListModel::RowKind>() == ItemListModel::RowKind::month;
}

// The viewport's width, without scroll bars, when an item view asks; the option's own rectangle is
// only the fallback.
int viewWidth(const QStyleOptionViewItem& option) {
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) {
        return view->viewport()->width();
    }
    return option.rect.width();
}

qreal ratioOf(const QStyleOptionViewItem& option) {
    return option.widget ? option.widget->devicePixelRatioF() : qApp->devicePixelRatio();
}

// The text broken into at most `maxLines` lines of `width`, the last one cut off with an ellipsis when
// more follows; line breaks in the text are kept.
QStringList breakLines(const QString& text, const QFont& font, int width, int maxLines) {
    QString shown = text;
    // QTextLayout starts a new line at a line separator but not at '\n'. One character replaces
    // one, so the length stays the same.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font);
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrapping);
    QStringList lines;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        const QString piece = shown.mid(line.textStart(), line.textLength());
        // With two lines allowed, "a\nb\nc" first gives "a". The second line ends before the text
        // does, so it falls through to the code below and becomes "b" with an ellipsis. A last
        // line that reaches the end of the text is taken as it is.
        if (lines.size() + 1 < maxLines || line.textStart() + line.textLength() >= shown.size()) {
            lines << QString(piece).remove(QChar::LineSeparator);
            if (lines.size() == maxLines) {
                break;
            }
            continue;
        }
        // The last line up to its own line break, with an ellipsis as more follows.
        QString rest = shown.mid(line.textStart());
        const qsizetype lineBreak = rest.indexOf(QChar::LineSeparator);
        if (lineBreak >= 0) {
            rest = rest.left(lineBreak) + QChar(0x2026);
        }
        // An ellipsis added for a following line stays even when the line fits the width. Without
        // a line break the rest is wider than one line, and elidedText() cuts it.
        lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
        break;
    }
    layout.endLayout();
    return lines;
}

// Lays the text out ahead of drawing. Plain text is set because QStaticText otherwise guesses from
// the content and could read an item's text as markup. paint() must set the same font, or the
// layout is done again when drawn.
QStaticText prepared(const QString& text, const QFont& font) {
    QStaticText line(text);
    line.setTextFormat(Qt::PlainText);
    line.setPerformanceHint(QStaticText::AggressiveCaching);
    line.prepare(QTransform(), font);
    return line;
}

} // namespace

ItemRow::ItemRow(QAbstractItemModel* model, Thumbnails* thumbnails, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), thumbnails_(thumbnails), lines_(kKeptRows) {
    // Kept heights and lines know their row only by its number, so they are worthless once rows
    // come, go or change places.
    connect(model_, &QAbstractItemModel::modelReset, this, &ItemRow::forgetHeights);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &ItemRow::forgetHeights);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &ItemRow::forgetHeights);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &ItemRow::forgetHeights);
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex&, const QList<int>& roles) {
                // An empty role list means that anything may have changed. A change reported for
                // other roles alone, such as a tick of the checkbox, leaves heights and cut lines
                // in place.
                if (roles.isEmpty() || roles.contains(ItemListModel::TextRole)) {
                    forgetHeights();
                    Q_EMIT sizeHintChanged(topLeft);
                }
            });
}

void ItemRow::forgetHeights() {
    heights_.clear();
    lines_.clear();
}

// Returns a row's cut texts, making them on first use or when the width differs. The width also
// changes when a row gains or loses its thumbnail, so such a row is cut again. The reference
// points into the cache and holds only until the next insertion or clearing.
const ItemRow::Lines& ItemRow::lines(const QModelIndex& index, int width) const {
    if (const Lines* kept = lines_.object(index.row()); kept != nullptr && kept->width == width) {
        return *kept;
    }
    const Measures& measured = measures();
    auto* made = new Lines;
    made->width = width;
    made->title = prepared(QFontMetricsF(measured.title).elidedText(index.data().toString(), Qt::ElideRight, width),
                           measured.title);
    for (const QString& line :
         breakLines(index.data(ItemListModel::TextRole).toString(), measured.text, width, kMaxTextLines)) {
        made->text.push_back(prepared(line, measured.text));
    }
    // The cache takes ownership and may delete the rows used longest ago. Each entry costs 1 of
    // kKeptRows, so the new one always fits and can be fetched back at once.
    lines_.insert(index.row(), made);
    return *lines_.object(index.row());
}

int ItemRow::thumbnailSide(qreal ratio) const {
    return int(std::lround(kThumbnail * ratio));
}

// Only peeks, with the same file, side and radius that paint() later passes to thumbnail(). An
// image in any state but none gets its space, so a row whose image is not ready yet is already
// laid out for it.
bool ItemRow::hasThumbnail(const QModelIndex& index, qreal ratio) const {
    const QString file = index.data(ItemListModel::ImageRole).toString();
    return !file.isEmpty() &&
           thumbnails_->peek(file, thumbnailSide(ratio), kThumbnailRadius * ratio).state != Thumbnails::State::none;
}

const ItemRow::Measures& ItemRow::measures() const {
    const QFont base = QApplication::font();
    // Comparing the font on each call replaces listening for font changes: the first row measured
    // or painted afterwards makes the measures again.
    if (!measures_ || measures_->base != base) {
        Measures made;
        made.base = base;
        made.text = Look::font(Look::TextStyle::callout);
        made.title = Look::font(Look::TextStyle::callout, QFont::Medium);
        made.header = Look::font(Look::TextStyle::callout, QFont::DemiBold);
        made.titleHeight = QFontMetrics(made.title).height();
        made.lineHeight = QFontMetrics(made.text).lineSpacing();
        made.headerHeight = QFontMetrics(made.header).height();
        made.checkWidth = QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth);
        made.checkHeight = QApplication::style()->pixelMetric(QStyle::PM_IndicatorHeight);
        const QFontMetricsF text(made.text);
        made.advances.resize(kSimpleCharacters);
        // One advance per character, at the index of its code, so textLines() can look widths up
        // instead of shaping each text.
        for (char16_t c = 0; c < kSimpleCharacters; ++c) {
            made.advances[c] = text.horizontalAdvance(QChar(c));
            made.widest = std::max(made.widest, made.advances[c]);
        }
        measures_ = std::move(made);
        // The kept heights were worked out with the old fonts.
        heights_.clear();
    }
    return *measures_;
}

// The number of lines a second text takes, without laying it out: 0 when there is nothing to show,
// 1 when it fits, else kMaxTextLines. Cheap tests come first, since a list may ask this for each
// of its rows.
int ItemRow::textLines(const QString& text, int width) const {
    if (text.isEmpty()) {
        return 0;
    }
    const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'));
    if (lineBreak >= 0) {
        // Only a line break with something after it makes a second line: "a\nb" takes the maximum,
        // while "a\n\n" counts as "a" alone and "\n" as no text.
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
    const Measures& measured = measures();
    if (length * measured.widest <= width) {
        return 1;
    }
    // Most texts are Latin: add up the advances and measure only what comes close to the width.
    qreal sum = 0;
    // The sum stops at the first character outside the table, and the exact measurement below then
    // decides.
    bool simple = true;
    for (qsizetype i = 0; i < length && simple; ++i) {
        const char16_t c = text[i].unicode();
        simple = c < kSimpleCharacters;
        sum += simple ? measured.advances[c] : 0;
    }
    // With a width of 200, a sum under 184 fits and one over 216 does not. What lies between is
    // left to the exact measurement.
    if (simple && sum < width * (1 - kEstimateMargin)) {
        return 1;
    }
    if (simple && sum > width * (1 + kEstimateMargin)) {
        return kMaxTextLines;
    }
    // Only the part before the first line break is measured; what follows it is at most more line
    // breaks.
    return QFontMetricsF(measured.text).horizontalAdvance(text.left(length)) > width ? kMaxTextLines : 1;
}

// Places the parts from left to right: checkbox, thumbnail if there is one, then title and text
// sharing the remaining width. sizeHint() repeats this sum for the height, so a change to an inset
// or gap here belongs there too.
ItemRow::Geometry ItemRow::geometry(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    Geometry parts;
    const QRect row = option.rect;
    const Measures& measured = measures();
    const int top = row.top() + kInsetY;
    int x = row.left() + kInsetX;
    // Centred on the title's line, not on the whole row: a title 17 high and a box 13 high put the
    // box 2 below the top.
    parts.check = QRect(x, top + (measured.titleHeight - measured.checkHeight) / 2, measured.checkWidth,
                        measured.checkHeight);
    x += measured.checkWidth + kCheckGap;
    if (hasThumbnail(index, ratioOf(option))) {
        parts.thumbnail = QRect(x, top, kThumbnail, kThumbnail);
        x += kThumbnail + kSpacing;
    }
    // QRect::right() is the last pixel inside, hence the + 1. In a row 560 wide starting at 0,
    // with a checkbox of 16 and a thumbnail, x is 12 + 16 + 6 + 36 + 8 = 78 and 470 remains. At
    // least 1 is kept, so a very narrow row never yields a negative width.
    const int width = std::max(1, row.right() - kInsetX - x + 1);
    parts.title = QRect(x, top, width, measured.titleHeight);
    parts.textLines = textLines(index.data(ItemListModel::TextRole).toString(), width);
    if (parts.textLines > 0) {
        // QRect::bottom() is also the last pixel inside, so the + 1 leaves exactly kLineSpacing
        // between title and text.
        parts.text =
            QRect(x, parts.title.bottom() + 1 + kLineSpacing, width, parts.textLines * measured.lineHeight);
    }
    return parts;
}

QSize ItemRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int width = viewWidth(option);
    // Must come before the heights are touched: it may clear them, and `height` below is a
    // reference into that vector. Later calls for the same row find the font unchanged and clear
    // nothing.
    const Measures& measured = measures();
    if (isMonth(index)) {
        return {width, kHeaderAbove + measured.headerHeight + kHeaderBelow};
    }
    // All kept heights belong to one width, so a resized view starts over.
    if (width != heightsWidth_) {
        heights_.clear();
        heightsWidth_ = width;
    }
    // Rows are measured one at a time as the view asks for them; until then their entry is 0.
    if (heights_.size() != std::size_t(model_->rowCount())) {
        heights_.assign(std::size_t(model_->rowCount()), 0);
    }
    int& height = heights_[std::size_t(index.row())];
    // No measured height can be 0, since the two insets alone make 10.
    if (height == 0) {
        // As geometry() lays the row out, without the rectangles.
        const bool thumbnail = hasThumbnail(index, ratioOf(option));
        const int x = kInsetX + measured.checkWidth + kCheckGap + (thumbnail ? kThumbnail + kSpacing : 0);
        const int lines = textLines(index.data(ItemListModel::TextRole).toString(), std::max(1, width - kInsetX - x));
        const int text = lines > 0 ? kLineSpacing + lines * measured.lineHeight : 0;
        // The taller of thumbnail and texts decides. With a title 16 high, lines of 15 and two
        // lines of text, that is max(36, 16 + 2 + 30) + 10 = 58; with a thumbnail and no text it
        // is max(36, 16) + 10 = 46.
        height = std::max(thumbnail ? kThumbnail : 0, measured.titleHeight + text) + 2 * kInsetY;
    }
    return {width, height};
}

void ItemRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    const QPalette& palette = option.palette;
    if (isMonth(index)) {
        const QFont& font = measures().header;
        painter->setFont(font);
        // Headers are not enabled rows, yet read like the section titles they are.
        painter->setPen(palette.color(QPalette::Active, QPalette::PlaceholderText));
        const QFontMetrics metrics(font);
        const QRect text(option.rect.left() + kInsetX, option.rect.top() + kHeaderAbove,
                         option.rect.width() - 2 * kInsetX, metrics.height());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        painter->restore();
        return;
    }

    const QWidget* widget = option.widget;
    if ((option.state & QStyle::State_HasFocus) && widget && widget->hasFocus() &&
        widget->property(kMarksCurrent).toBool()) {
        // A faint tint over the background, as the title and text are drawn in their normal
        // colours on top of it.
        QColor current = palette.color(QPalette::Highlight);
        current.setAlphaF(0.14f);
        painter->fillRect(option.rect, current);
    }
    const Geometry parts = geometry(option, index);

    QStyleOptionButton check;
    check.rect = parts.check;
    check.palette = palette;
    // The state is built anew rather than copied from the option, so focus or selection of the row
    // does not show in the box.
    check.state = QStyle::State_Enabled | (option.state & QStyle::State_Active);
    check.state |= index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked ? QStyle::State_On
                                                                                           : QStyle::State_Off;
    Look::drawCheckBox(*painter, check, widget);

    if (!parts.thumbnail.isEmpty()) {
        const qreal ratio = ratioOf(option);
        // Asks for the image itself, where the layout only peeked. The size and radius are in
        // physical pixels, unlike the rectangle it is drawn into.
        Thumbnails::Entry entry = thumbnails_->thumbnail(index.data(ItemListModel::ImageRole).toString(),
                                                         thumbnailSide(ratio), kThumbnailRadius * ratio);
        painter->setRenderHint(QPainter::Antialiasing);
        if (entry.state == Thumbnails::State::ready) {
            // The image has physical pixels, 72 a side at a ratio of 2. Telling it the ratio makes
            // it cover 36 device-independent pixels; without this it would be drawn twice as
            // large.
            entry.image.setDevicePixelRatio(ratio);
            painter->drawImage(parts.thumbnail.topLeft(), entry.image);
        } else {
            // Until the image is ready, a faint shape with the same size and corners holds its
            // place.
            QColor placeholder = palette.color(QPalette::Text);
            placeholder.setAlphaF(0.08f);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(parts.thumbnail), kThumbnailRadius, kThumbnailRadius);
            painter->fillPath(shape, placeholder);
        }
    }

    const Measures& measured = measures();
    // Cut to the width geometry() gave the title, which the text lines share.
    const Lines& shown = lines(index, parts.title.width());
    painter->setFont(measured.title);
    painter->setPen(palette.color(QPalette::Text));
    painter->drawStaticText(parts.title.topLeft(), shown.title);
    if (!parts.text.isEmpty()) {
        painter->setFont(measured.text);
        painter->setPen(palette.color(QPalette::PlaceholderText));
        // No more lines than the row was measured for.
        const std::size_t count = std::min(shown.text.size(), std::size_t(parts.textLines));
        for (std::size_t i = 0; i < count; ++i) {
            painter->drawStaticText(parts.text.left(), parts.text.top() + int(i) * measured.lineHeight, shown.text[i]);
        }
    }
    painter->restore();
}

// Flips the checkbox on the release of the left button or on a key press, for rows that are both
// checkable and enabled. Returning false leaves the event to the view.
bool ItemRow::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                          const QModelIndex& index) {
    const Qt::ItemFlags flags = model->flags(index);
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled)) {
        return false;
    }
    switch (event->type()) {
    // A left press is consumed without changing anything; the release acts. A double click brings
    // two releases and so flips the box twice, back to where it began.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Moving the pointer off the row before letting go cancels the click.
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
    // Any state but checked turns into checked. Nothing is kept here: the model takes or refuses
    // the value, and paint() reads it back from there.
    const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// Limits an item's tooltip to its title, the text that may have been cut. Headers and other kinds
// of help keep the standard behaviour.
bool ItemRow::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                        const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || isMonth(index)) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    if (geometry(option, index).title.contains(event->pos())) {
        QToolTip::showText(event->globalPos(), index.data(Qt::ToolTipRole).toString(), view->viewport(),
                           option.rect);
    } else {
        // Over the rest of the row a tooltip still showing is taken away, and returning true keeps
        // the standard delegate from showing one for the whole row.
        QToolTip::hideText();
    }
    return true;
}

} // namespace orvanta
