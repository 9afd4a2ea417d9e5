/*
 * Copies the model's scan into flat row vectors and answers view queries from those copies, so
 * rows stay stable between change signals. Each index carries its place in the tree as a number:
 * zero for a top row, otherwise the parent's row plus one. Queries resolve that number through
 * topRow first and then pick the child by its own row. Checking a box writes to the application
 * model and not to the rows; the new state comes back through the settings signal.
 */
#include "app/SourceListModel.h"

#include "app/AppModel.h"

#include <algorithm>

namespace orvanta {

namespace {
// Top rows use zero as their internal id, which is why child rows store their parent's row plus
// one: a child of row 0 must not look like a top row.
constexpr quintptr kTopLevel = 0;
} // namespace

// The first rebuild needs no reset signals because no view can be attached yet; later rebuilds
// must sit between beginResetModel and endResetModel.
SourceListModel::SourceListModel(AppModel& model, QObject* parent) : QAbstractItemModel(parent), model_(model) {
    rebuild();
    connect(&model_, &AppModel::scanChanged, this, [this] {
        beginResetModel();
        rebuild();
        endResetModel();
    });
    connect(&model_, &AppModel::folderChanged, this, &SourceListModel::folderMayHaveChanged);
    connect(&model_, &AppModel::isDemoChanged, this, &SourceListModel::folderMayHaveChanged);
    connect(&model_, &AppModel::settingsChanged, this, &SourceListModel::exclusionsMayHaveChanged);
}

// Chat kinds are tested first, so sources from different chat programs share one title and
// therefore one section. Kinds not named in the switch fall under "Documents".
QString SourceListModel::groupTitle(SourceKind kind) {
    if (isChat(kind)) {
        return "Chats";
    }
    switch (kind) {
    case SourceKind::photos:
        return "Photos";
    case SourceKind::screenshots:
        return "Screenshots";
    case SourceKind::videos:
        return "Videos";
    case SourceKind::emails:
        return "Emails";
    default:
        return "Documents";
    }
}

QStringList SourceListModel::sections() const {
    QStringList titles;
    for (const TopRow& row : top_) {
        if (row.kind == RowKind::section) {
            titles.append(row.title);
        }
    }
    return titles;
}

// Outside the demo this dereferences the model's folder, so callers make sure there is one.
QString SourceListModel::folderTitle() const {
    if (model_.isDemo()) {
        return "Example folder";
    }
    const auto& folder = *model_.folder();
    // A path with a trailing slash has an empty filename: for "/home/trip/" the parent path is
    // "/home/trip", which gives "trip".
    const std::filesystem::path name = folder.filename().empty() ? folder.parent_path().filename() : folder.filename();
    return QString::fromStdString(name.string());
}

// Emits nothing itself. The row order is folder, sections, not-used; folderMayHaveChanged relies
// on the folder row being first. The exclusions are copied before the early return, so they are
// current even without a scan.
void SourceListModel::rebuild() {
    top_.clear();
    skipped_.clear();
    excluded_ = model_.settings().excludedSources;
    if (model_.folder()) {
        top_.push_back(TopRow{RowKind::folder, folderTitle(), {}});
    }
    const auto& scan = model_.scan();
    if (!scan) {
        return;
    }
    // This is 1 with a folder row and 0 without. Searching from here keeps a folder named "Photos"
    // from being mistaken for the section of that title.
    const std::size_t firstSection = top_.size();
    for (std::size_t i = 0; i < scan->sources.size(); ++i) {
        const Source& source = scan->sources[i];
        const QString title = groupTitle(source.kind);
        auto section = std::find_if(top_.begin() + firstSection, top_.end(),
                                    [&](const TopRow& row) { return row.title == title; });
        if (section == top_.end()) {
            top_.push_back(TopRow{RowKind::section, title, {}});
            // push_back may move the vector's storage, so the iterator is taken afresh. Sources
            // ordered chat, photo, chat thus give "Chats" with two children, then "Photos" with
            // one.
            section = top_.end() - 1;
        }
        SourceRow row{i, source.id, source.kind, QString::fromStdString(source.name),
                      QString::fromStdString(source.detail), {}};
        for (const std::string& note : source.notes) {
            row.notes.append(QString::fromStdString(note));
        }
        section->sources.push_back(std::move(row));
    }
    if (!scan->skipped.empty()) {
        top_.push_back(TopRow{RowKind::notUsed, QString("Not used (%1)").arg(scan->skipped.size()), {}});
        skipped_.reserve(scan->skipped.size());
        for (const SkippedFile& file : scan->skipped) {
            skipped_.push_back({QString::fromStdString(file.path), QString::fromStdString(file.reason)});
        }
    }
}

// Gaining or losing the folder shifts the top rows, and with them the parent numbers held in
// indexes, so it takes a full reset. A mere change of title updates row 0 in place, which leaves
// the view's selection and expansion alone.
void SourceListModel::folderMayHaveChanged() {
    const bool hasRow = !top_.empty() && top_.front().kind == RowKind::folder;
    if (hasRow != model_.folder().has_value()) {
        beginResetModel();
        rebuild();
        endResetModel();
        return;
    }
    if (hasRow) {
        const QString title = folderTitle();
        if (title != top_.front().title) {
            top_.front().title = title;
            const QModelIndex row = index(0, 0);
            Q_EMIT dataChanged(row, row, {Qt::DisplayRole});
        }
    }
}

// Settings change for other reasons too, so an unchanged set ends here without a signal.
void SourceListModel::exclusionsMayHaveChanged() {
    if (model_.settings().excludedSources == excluded_) {
        return;
    }
    // The copy is replaced before any dataChanged, because views answer that signal by calling
    // data(), which reads excluded_.
    excluded_ = model_.settings().excludedSources;
    for (std::size_t i = 0; i < top_.size(); ++i) {
        if (top_[i].kind == RowKind::section && !top_[i].sources.empty()) {
            const QModelIndex parent = index(int(i), 0);
            // A dataChanged range must lie under one parent, hence one signal for each section.
            // Empty sections are skipped since their last row would be -1.
            Q_EMIT dataChanged(index(0, 0, parent), index(int(top_[i].sources.size()) - 1, 0, parent),
                               {Qt::CheckStateRole, ExcludedRole});
        }
    }
}

// For a child this yields the top row it belongs to, not the child. An internal id of 3 means top
// row 2. Null for an invalid index or a top row past the end.
const SourceListModel::TopRow* SourceListModel::topRow(const QModelIndex& index) const {
    if (!index.isValid()) {
        return nullptr;
    }
    const quintptr parent = index.internalId();
    const std::size_t row = parent == kTopLevel ? std::size_t(index.row()) : std::size_t(parent - 1);
    return row < top_.size() ? &top_[row] : nullptr;
}

// Needs an index for which topRow gives a row; data, setData and flags test that beforehand. A
// child's kind follows from its parent's.
SourceListModel::RowKind SourceListModel::rowKind(const QModelIndex& index) const {
    const TopRow* top = topRow(index);
    if (index.internalId() == kTopLevel) {
        return top->kind;
    }
    return top->kind == RowKind::notUsed ? RowKind::skipped : RowKind::source;
}

// rowCount does the bounds check for the parent as well: rows without children count 0, so any
// child index asked of them comes out invalid.
QModelIndex SourceListModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0 || row >= rowCount(parent)) {
        return {};
    }
    return createIndex(row, column, parent.isValid() ? quintptr(parent.row()) + 1 : kTopLevel);
}

QModelIndex SourceListModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kTopLevel) {
        return {};
    }
    return createIndex(int(child.internalId() - 1), 0, kTopLevel);
}

int SourceListModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return int(top_.size());
    }
    // Children are leaves. Without the test on the internal id, a child's row number would be
    // looked up in top_ as if it were a top row.
    if (parent.column() != 0 || parent.internalId() != kTopLevel) {
        return 0;
    }
    const TopRow& top = top_[std::size_t(parent.row())];
    switch (top.kind) {
    case RowKind::section:
        return int(top.sources.size());
    case RowKind::notUsed:
        return int(skipped_.size());
    default:
        return 0;
    }
}

int SourceListModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant SourceListModel::data(const QModelIndex& index, int role) const {
    const TopRow* top = topRow(index);
    if (!top) {
        return {};
    }
    const RowKind kind = rowKind(index);
    if (role == RowKindRole) {
        return QVariant::fromValue(kind);
    }
    if (kind == RowKind::source) {
        const SourceRow& row = top->sources[std::size_t(index.row())];
        const bool excluded = excluded_.contains(row.id);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return row.name;
        case Qt::CheckStateRole:
            return excluded ? Qt::Unchecked : Qt::Checked;
        case SourceKindRole:
            return int(row.kind);
        case DetailRole:
            return row.detail;
        case NotesRole:
            return row.notes;
        case ExcludedRole:
            return excluded;
        default:
            return {};
        }
    }
    if (kind == RowKind::skipped) {
        const SkippedRow& row = skipped_[std::size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return row.path;
        case ReasonRole:
            return row.reason;
        default:
            return {};
        }
    }
    // Folder, section and not-used rows have just a title, besides the row kind answered above.
    return role == Qt::DisplayRole ? QVariant(top->title) : QVariant();
}

bool SourceListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !topRow(index) || rowKind(index) != RowKind::source) {
        return false;
    }
    const auto& scan = model_.scan();
    const SourceRow& row = topRow(index)->sources[std::size_t(index.row())];
    // The row's position may be out of date if the scan was replaced after the rows were built.
    // Both the bounds and the id have to match, or the wrong source would be switched.
    if (!scan || row.position >= scan->sources.size() || scan->sources[row.position].id != row.id) {
        return false;
    }
    // Only Qt::Checked includes the source; a partial check counts as excluding it. No dataChanged
    // is sent here, as the displayed state changes when excluded_ is refreshed from the settings.
    model_.setIncluded(scan->sources[row.position], value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags SourceListModel::flags(const QModelIndex& index) const {
    if (!topRow(index)) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags result = Qt::ItemIsEnabled;
    if (rowKind(index) == RowKind::source) {
        result |= Qt::ItemIsUserCheckable;
    }
    return result;
}

} // namespace orvanta
