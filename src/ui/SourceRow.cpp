/*
 * Measures, paints and handles clicks for the rows of the sources list without a widget per row.
 * layOut turns a row's data and the list's width into rectangles, and the height, the painting,
 * the checkbox clicks and the tooltips are worked out from them, so a change of geometry belongs
 * there. Fonts and the heights of wrapped texts are cached between calls. The heights are valid
 * for one caption font, so fonts() drops them when the application's font changes.
 */
#include "ui/SourceRow.h"

#include "app/SourceListModel.h"
#include "ui/Look.h"
#include "ui/SourceBadge.h"
#include "ui/Symbols.h"
#include "ui/WrappedText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QToolTip>

namespace orvanta {
namespace {

using Row = SourceListModel::RowKind;

constexpr int kInset = 10;          // left and right of every row
constexpr int kSourcePadding = 4;   // above and below a source row
constexpr int kCheckboxGap = 8;     // checkbox to the texts
constexpr int kFirstLine = 20;      // the line of badge and name
constexpr int kBadgeGap = 6;        // badge to name
constexpr int kLineGap = 2;         // between the lines of a row
constexpr int kSkippedIndent = 18;  // skipped files under the disclosure's title
constexpr int kSkippedPadding = 3;  // above and below a skipped file
constexpr int kFolderHeight = 28;
constexpr int kFolderSymbol = 16;
constexpr int kDisclosureHeight = 26;
constexpr int kDisclosureArrow = 10;
// These limits go both to the measuring in layOut and to the drawing in paint; if the two
// differed, a text could run over the row below or leave a gap.
constexpr int kDetailLines = 2;
constexpr int kNoteLines = 4;
constexpr int kReasonLines = 4;

Row kindOf(const QModelIndex& index) {
    return index.data(SourceListModel::RowKindRole).value<Row>();
}

// Rows span the list's visible width.
int rowWidth(const QStyleOptionViewItem& option) {
    // The viewport's width is used because option.rect may differ from it; without a scroll area
    // the option's own width has to do.
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(option.widget)) {
        return area->viewport()->width();
    }
    return option.rect.width();
}

// The size comes from the style in use, so the space beside the checkbox follows the platform's
// indicator rather than a fixed number.
QSize checkboxSize(const QStyleOptionViewItem& option) {
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    return {style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, option.widget),
            style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, option.widget)};
}

QColor secondary(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::PlaceholderText);
}

} // namespace

SourceRow::SourceRow(QObject* parent) : QStyledItemDelegate(parent) {}

// The window colour decides between the two oranges: lightness runs from 0 to 255, so a window of
// grey 50 counts as dark and one of grey 240 as light.
QColor SourceRow::noteColour(const QPalette& palette) {
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
}

const SourceRow::Fonts& SourceRow::fonts() const {
    // The key is empty before the first call, which forces the fonts to be built. Later calls
    // rebuild them only when the application's font is no longer the one they were made from.
    if (fonts_.captionKey.isEmpty() || fonts_.base != QApplication::font()) {
        fonts_.base = QApplication::font();
        fonts_.body = Look::font(Look::TextStyle::body);
        fonts_.caption = Look::font(Look::TextStyle::caption);
        fonts_.header = Look::font(Look::TextStyle::subheadline, QFont::Bold);
        fonts_.bodyLine = QFontMetrics(fonts_.body).height();
        fonts_.headerLine = QFontMetrics(fonts_.header).height();
        fonts_.captionKey = fonts_.caption.key();
        // The cached heights were measured in the old caption font and would give rows of the
        // wrong height.
        heights_.clear();
    }
    return fonts_;
}

// Only caption texts wrap.
int SourceRow::textHeight(const QString& text, int width, int maxLines) const {
    // The width and line limit come first in the key because the same text wraps differently under
    // each. layOut calls fonts() before it comes here, so heights of a replaced font are gone
    // before this lookup.
    const QString key = QString::number(width) + ':' + QString::number(maxLines) + ':' + text;
    if (const auto known = heights_.constFind(key); known != heights_.constEnd()) {
        return *known;
    }
    // Dragging the list's edge adds entries for each new width, so the table is emptied once it
    // has passed 20000 entries and fills again as rows are measured.
    if (heights_.size() > 20000) {
        heights_.clear();
    }
    const int height = WrappedText::height(text, fonts().caption, width, maxLines);
    heights_.insert(key, height);
    return height;
}

// Rectangles are in the coordinates of option.rect, of which the left and top are used, and never
// the height; sizeHint relies on this. Parts a row does not have stay null rectangles, which
// contain no point. QRect::right() and bottom() are the last pixel inside, hence the "+ 1"
// wherever the next part begins.
SourceRow::Parts SourceRow::layOut(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    Parts parts;
    const int left = option.rect.left();
    const int top = option.rect.top();
    const int right = left + rowWidth(option) - kInset;
    switch (kindOf(index)) {
    case Row::folder: {
        const int line = fonts().bodyLine;
        // The 16 pixel symbol starts at 10 and sits (28 - 16) / 2 = 6 below the row's top; the
        // name begins at 10 + 16 + 6 = 32 and is centred by its own line height.
        parts.badge = QRect(left + kInset, top + (kFolderHeight - kFolderSymbol) / 2, kFolderSymbol, kFolderSymbol);
        const int x = parts.badge.right() + 1 + kBadgeGap;
        parts.name = QRect(x, top + (kFolderHeight - line) / 2, right - x, line);
        break;
    }
    case Row::section: {
        const int line = fonts().headerLine;
        // The 10 pixels above the title are counted again in sizeHint, which adds 4 below; both
        // places must change together.
        parts.name = QRect(left + kInset, top + 10, right - left - kInset, line);
        break;
    }
    case Row::notUsed: {
        const int line = fonts().bodyLine;
        parts.disclosure = QRect(left + kInset, top + (kDisclosureHeight - kDisclosureArrow) / 2, kDisclosureArrow,
                                 kDisclosureArrow);
        const int x = parts.disclosure.right() + 1 + kBadgeGap;
        parts.name = QRect(x, top + (kDisclosureHeight - line) / 2, right - x, line);
        break;
    }
    case Row::skipped: {
        // With the list 300 wide, the texts start at 10 + 18 = 28 and are 290 - 28 = 262 wide. The
        // reason begins 2 pixels under the name and takes its wrapped height.
        const int x = left + kInset + kSkippedIndent;
        const int width = right - x;
        int y = top + kSkippedPadding;
        parts.name = QRect(x, y, width, fonts().bodyLine);
        y = parts.name.bottom() + 1 + kLineGap;
        const QString reason = index.data(SourceListModel::ReasonRole).toString();
        parts.reason = QRect(x, y, width, textHeight(reason, width, kReasonLines));
        break;
    }
    case Row::source: {
        // With a 16 pixel indicator the checkbox starts at 10 and the texts at 10 + 16 + 8 = 34.
        // The name comes after the badge, at 60 for a 20 pixel icon and at 58 for an 18 pixel
        // badge, while detail and notes go back to 34.
        int y = top + kSourcePadding;
        const QSize box = checkboxSize(option);
        parts.checkbox = QRect(QPoint(left + kInset, y + (kFirstLine - box.height()) / 2), box);
        const int x = parts.checkbox.right() + 1 + kCheckboxGap;
        const int width = right - x;
        const QSize badge = SourceBadge::size(SourceKind(index.data(SourceListModel::SourceKindRole).toInt()));
        parts.badge = QRect(QPoint(x, y + (kFirstLine - badge.height()) / 2), badge);
        const int nameX = parts.badge.right() + 1 + kBadgeGap;
        const int line = fonts().bodyLine;
        parts.name = QRect(nameX, y + (kFirstLine - line) / 2, right - nameX, line);
        // From here y is the bottom of what has been placed so far, and each text starts 2 pixels
        // under it. A detail 30 high starts at 4 + 20 + 2 = 26 and ends at 56, so a first note
        // starts at 58.
        y += kFirstLine;
        const QString detail = index.data(SourceListModel::DetailRole).toString();
        // Without a detail the rectangle stays null and y does not move, so notes close up under
        // the name.
        if (!detail.isEmpty()) {
            parts.detail = QRect(x, y + kLineGap, width, textHeight(detail, width, kDetailLines));
            y = parts.detail.bottom() + 1;
        }
        for (const QString& note : index.data(SourceListModel::NotesRole).toStringList()) {
            parts.notes.emplace_back(x, y + kLineGap, width, textHeight(note, width, kNoteLines));
            y = parts.notes.back().bottom() + 1;
        }
        break;
    }
    }
    return parts;
}

QSize SourceRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int width = rowWidth(option);
    QStyleOptionViewItem at = option;
    // Laid out from the origin, the bottom edge of the last part can be read directly as a height.
    at.rect = QRect(0, 0, width, 0);
    switch (kindOf(index)) {
    case Row::folder:
        return {width, kFolderHeight};
    case Row::section:
        return {width, 10 + fonts().headerLine + 4};
    case Row::notUsed:
        return {width, kDisclosureHeight};
    case Row::skipped:
        return {width, layOut(at, index).reason.bottom() + 1 + kSkippedPadding};
    case Row::source: {
        const Parts parts = layOut(at, index);
        // The lowest part decides: the last note, else the detail, else the first line. A source
        // with neither is 4 + 20 + 4 = 28 high; with a detail ending at 56 it is 60.
        const int bottom = !parts.notes.empty() ? parts.notes.back().bottom() + 1
                           : !parts.detail.isEmpty() ? parts.detail.bottom() + 1
                                                     : kSourcePadding + kFirstLine;
        return {width, bottom + kSourcePadding};
    }
    }
    return {width, kFolderHeight};
}

void SourceRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const Parts parts = layOut(option, index);
    const QPalette& palette = option.palette;
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    painter->save();
    // The keyboard's current row, where Space acts.
    const Row kind = kindOf(index);
    // Folder, section and skipped rows show no mark because no key acts on them. It is drawn
    // before the opacity of an excluded source is set, so it keeps its full strength there.
    if ((option.state & QStyle::State_HasFocus) && (kind == Row::source || kind == Row::notUsed)) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Look::withOpacity(palette.color(QPalette::Active, QPalette::Highlight), 0.18));
        painter->drawRoundedRect(QRectF(option.rect.adjusted(4, 1, -4, -1)), 5, 5);
    }
    const QString title = index.data(Qt::DisplayRole).toString();
    const QFont body = fonts().body;
    const QFontMetrics bodyMetrics(body);
    switch (kind) {
    case Row::folder:
        painter->drawPixmap(parts.badge, SourceBadge::symbol("folder", parts.badge.size(), secondary(palette),
                                                             painter->device()->devicePixelRatioF()));
        painter->setFont(body);
        painter->setPen(secondary(palette));
        painter->drawText(parts.name, Qt::AlignLeft | Qt::AlignVCenter,
                          bodyMetrics.elidedText(title, Qt::ElideRight, parts.name.width()));
        break;
    case Row::section:
        painter->setFont(fonts().header);
        painter->setPen(secondary(palette));
        painter->drawText(parts.name, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(fonts().header).elidedText(title, Qt::ElideRight, parts.name.width()));
        break;
    case Row::notUsed: {
        QStyleOption arrow;
        // initFrom fills in the widget's rectangle and palette, so the arrow's own values have to
        // be set after it.
        arrow.initFrom(widget);
        arrow.rect = parts.disclosure;
        // Both roles are set so that the arrow takes the secondary colour whichever of the two the
        // style draws with.
        arrow.palette.setColor(QPalette::ButtonText, secondary(palette));
        arrow.palette.setColor(QPalette::WindowText, secondary(palette));
        const bool expanded = option.state & QStyle::State_Open;
        style->drawPrimitive(expanded ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight, &arrow,
                             painter, widget);
        painter->setFont(body);
        painter->setPen(palette.color(QPalette::Active, QPalette::Text));
        painter->drawText(parts.name, Qt::AlignLeft | Qt::AlignVCenter,
                          bodyMetrics.elidedText(title, Qt::ElideRight, parts.name.width()));
        break;
    }
    case Row::skipped:
        painter->setFont(body);
        painter->setPen(palette.color(QPalette::Active, QPalette::Text));
        // A skipped file's name is shortened in the middle, which keeps its beginning and its
        // extension readable; the other titles lose their end.
        painter->drawText(parts.name, Qt::AlignLeft | Qt::AlignVCenter,
                          bodyMetrics.elidedText(title, Qt::ElideMiddle, parts.name.width()));
        painter->setPen(secondary(palette));
        WrappedText::draw(*painter, parts.reason.topLeft(), index.data(SourceListModel::ReasonRole).toString(),
                          fonts().caption, parts.reason.width(), kReasonLines);
        break;
    case Row::source: {
        if (index.data(SourceListModel::ExcludedRole).toBool()) {
            // Fades everything drawn after it in this row, checkbox and badge included, until the
            // restore at the end.
            painter->setOpacity(0.5);
        }
        QStyleOptionButton box;
        box.initFrom(widget);
        box.rect = parts.checkbox;
        // Replaces the state taken from the widget, so focus or hover of the whole list does not
        // show on each checkbox. Any value other than Checked is drawn as off.
        box.state = QStyle::State_Enabled |
                    (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        Look::drawCheckBox(*painter, box, widget);
        SourceBadge::paint(*painter, parts.badge, SourceKind(index.data(SourceListModel::SourceKindRole).toInt()),
                           palette);
        painter->setFont(body);
        painter->setPen(palette.color(QPalette::Active, QPalette::Text));
        painter->drawText(parts.name, Qt::AlignLeft | Qt::AlignVCenter,
                          bodyMetrics.elidedText(title, Qt::ElideRight, parts.name.width()));
        painter->setPen(secondary(palette));
        if (!parts.detail.isEmpty()) {
            WrappedText::draw(*painter, parts.detail.topLeft(), index.data(SourceListModel::DetailRole).toString(),
                              fonts().caption, parts.detail.width(), kDetailLines);
        }
        painter->setPen(noteColour(palette));
        const QStringList notes = index.data(SourceListModel::NotesRole).toStringList();
        // The texts are read from the model separately from the rectangles, so the loop stops at
        // the shorter of the two lists.
        for (std::size_t i = 0; i < parts.notes.size() && i < std::size_t(notes.size()); ++i) {
            WrappedText::draw(*painter, parts.notes[i].topLeft(), notes[qsizetype(i)], fonts().caption,
                              parts.notes[i].width(), kNoteLines);
        }
        break;
    }
    }
    painter->restore();
}

bool SourceRow::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                            const QModelIndex& index) {
    // Other rows leave the event to the view, which is how a click on the not-used row reaches
    // SourceList.
    if (kindOf(index) != Row::source) {
        return false;
    }
    const auto toggle = [&] {
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The target is 3 pixels larger than the checkbox on each side, so a 16 pixel indicator
        // takes clicks over 22 x 22. Other buttons and clicks elsewhere in the row are left to the
        // view.
        if (mouse->button() != Qt::LeftButton ||
            !layOut(option, index).checkbox.adjusted(-3, -3, 3, 3).contains(mouse->position().toPoint())) {
            return false;
        }
        // Press and double-click are claimed without a change and the release does the toggling,
        // so one click flips the box once.
        if (event->type() == QEvent::MouseButtonRelease) {
            toggle();
        }
        return true;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select) {
            return false;
        }
        toggle();
        return true;
    }
    default:
        return false;
    }
}

// The point is in the same viewport coordinates as option.rect. Names, details and notes give
// their full text, including what was cut off in the drawing; the gaps between parts give an empty
// string.
QString SourceRow::toolTipAt(const QStyleOptionViewItem& option, const QModelIndex& index, QPoint point) const {
    const Parts parts = layOut(option, index);
    switch (kindOf(index)) {
    case Row::source: {
        if (parts.badge.contains(point)) {
            return SourceBadge::toolTip(SourceKind(index.data(SourceListModel::SourceKindRole).toInt()));
        }
        if (parts.name.contains(point)) {
            return index.data(Qt::DisplayRole).toString();
        }
        if (parts.detail.contains(point)) {
            return index.data(SourceListModel::DetailRole).toString();
        }
        const QStringList notes = index.data(SourceListModel::NotesRole).toStringList();
        for (std::size_t i = 0; i < parts.notes.size() && i < std::size_t(notes.size()); ++i) {
            if (parts.notes[i].contains(point)) {
                return notes[qsizetype(i)];
            }
        }
        return {};
    }
    case Row::skipped:
        // The reason has no tip; the name has one because it may be shortened.
        return parts.name.contains(point) ? index.data(Qt::DisplayRole).toString() : QString();
    default:
        return {};
    }
}

bool SourceRow::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                          const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QString tip = toolTipAt(option, index, event->pos());
    if (tip.isEmpty()) {
        // Moving from a part with a tip to one without must take down the tip still showing. The
        // event counts as handled either way, so the base class adds no tip of its own.
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(event->globalPos(), tip, view);
    }
    return true;
}

} // namespace orvanta
