/*
 * Presents the AppModel's candidates as one flat list in which a heading row for each month
 * precedes that month's items. rebuild computes the rows and their ids from the candidates; data
 * then looks an item up by its index in the model's own list. Titles and redacted texts are made
 * when a view first asks for them and kept until their source changes. Three signals of the
 * AppModel drive updates: candidates rebuild the rows, selection refreshes the check marks, and
 * settings refresh the texts when the hiding rules differ.
 */
#include "app/ItemListModel.h"

#include "app/AppModel.h"
#include "model/Dates.h"
#include "model/MonthKeys.h"
#include "model/Redaction.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace orvanta {
namespace {

std::string prefix(const Evidence& item) {
    switch (item.kind) {
    case ItemKind::message:
    case ItemKind::document: // a document's sender is its category
        return item.sender + " · ";
    case ItemKind::call:
        return "Call · ";
    case ItemKind::photo:
        return "Photo · ";
    case ItemKind::screenshot:
        return "Screenshot · ";
    case ItemKind::video:
        return "Video · ";
    case ItemKind::email:
        return "Email · ";
    }
    return {};
}

} // namespace

// Takes a copy of the hiding rules so that followSettings can tell whether they have changed.
ItemListModel::ItemListModel(AppModel* model, QObject* parent)
    : QAbstractListModel(parent), model_(model), textRules_(model->settings().hiddenText) {
    rebuild();
    connect(model_, &AppModel::candidatesChanged, this, &ItemListModel::followCandidates);
    connect(model_, &AppModel::selectedChanged, this, &ItemListModel::followSelection);
    connect(model_, &AppModel::settingsChanged, this, &ItemListModel::followSettings);
}

QString ItemListModel::title(const Evidence& item) {
    std::string text = prefix(item) + Importer::formatter("MMM d, yyyy h:mm a").format(item.date);
    if (item.dateIsEstimated) {
        text += " (estimated)";
    }
    return QString::fromStdString(text);
}

QString ItemListModel::monthKey(Date date) {
    return QString::fromStdString(Importer::formatter("yyyy-MM").format(date));
}

QString ItemListModel::monthTitle(const QString& key) {
    const auto date = Importer::formatter("yyyy-MM").parse(key.toStdString());
    // A key that does not parse as a month is shown as it stands.
    return date ? QString::fromStdString(Importer::formatter("MMMM yyyy").format(*date)) : key;
}

void ItemListModel::rebuild() {
    const std::vector<Evidence>& candidates = model_->candidates();
    // Months are told apart by number (cheap) and written once each.
    MonthKeys numbers;
    std::unordered_map<std::int64_t, int> monthIndex;
    std::vector<QString> keys;
    std::vector<std::vector<int>> members;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // keys.size() is the index a new month would get; for a known month it is ignored and
        // entry leads to the existing one. Candidates of February, January, February give the keys
        // 2025-02 and 2025-01 with the members {0, 2} and {1}.
        const auto [entry, fresh] = monthIndex.try_emplace(numbers(candidates[i].date), int(keys.size()));
        if (fresh) {
            keys.push_back(monthKey(candidates[i].date));
            members.emplace_back();
        }
        members[entry->second].push_back(int(i));
    }
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // Year first and a two-digit month make the order of the text the order of time.
    std::ranges::sort(order, [&](int a, int b) { return keys[a] < keys[b]; });

    std::vector<Month> months;
    std::vector<Row> rows;
    std::vector<std::string> ids;
    rows.reserve(candidates.size() + keys.size());
    ids.reserve(rows.capacity());
    for (int month : order) {
        const int section = int(months.size());
        months.push_back({keys[month], monthTitle(keys[month])});
        // A candidate of -1 marks a heading. With January sorted first, the example above gives
        // the rows (0, -1), (0, 1), (1, -1), (1, 0), (1, 2).
        rows.push_back({section, -1});
        ids.push_back(keys[month].toStdString());
        for (int candidate : members[month]) {
            rows.push_back({section, candidate});
            ids.push_back(candidates[candidate].id());
        }
    }

    if (ids == ids_) {
        // The same rows with new values (a screenshot's text read, for example).
        months_ = std::move(months);
        // The ids say nothing about an item's date, text or other values, so what was cached from
        // them has to go.
        titles_.assign(rows_.size(), std::nullopt);
        texts_.assign(rows_.size(), std::nullopt);
        // Without rows the last index would be row -1, which is not valid.
        if (!rows_.empty()) {
            Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
        }
        return;
    }
    // Everything is computed before this point, so that views are told of the reset just around
    // the exchange of the members.
    beginResetModel();
    months_ = std::move(months);
    rows_ = std::move(rows);
    ids_ = std::move(ids);
    titles_.assign(rows_.size(), std::nullopt);
    texts_.assign(rows_.size(), std::nullopt);
    endResetModel();
}

void ItemListModel::followCandidates() {
    rebuild();
}

void ItemListModel::followSelection() {
    if (!rows_.empty()) {
        // One change can touch many items, so the whole range is reported, but with the check role
        // alone; titles and texts need not be read again.
        Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1), {Qt::CheckStateRole});
    }
}

void ItemListModel::followSettings() {
    const std::string& rules = model_->settings().hiddenText;
    // settingsChanged also comes for settings that do not affect the texts; comparing the rules
    // spares redacting everything again.
    if (rules == textRules_) {
        return;
    }
    textRules_ = rules;
    texts_.assign(rows_.size(), std::nullopt);
    if (!rows_.empty()) {
        Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1), {TextRole});
    }
}

bool ItemListModel::holds(const QModelIndex& index) const {
    // An index from another model would have a row that means nothing here.
    return index.isValid() && index.model() == this && !index.parent().isValid() && index.row() < int(rows_.size());
}

const Evidence* ItemListModel::itemAt(int row) const {
    if (row < 0 || row >= int(rows_.size()) || rows_[row].candidate < 0) {
        return nullptr;
    }
    const std::vector<Evidence>& candidates = model_->candidates();
    const int candidate = rows_[row].candidate;
    // The model's list may already have shrunk while the rows still describe the old one, hence
    // the check. The pointer leads into that list and is good until it changes.
    return candidate < int(candidates.size()) ? &candidates[candidate] : nullptr;
}

int ItemListModel::rowCount(const QModelIndex& parent) const {
    // Items have no children, as in a list model only the invalid root index has rows.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
    if (!holds(index)) {
        return {};
    }
    const int row = index.row();
    const Row& entry = rows_[row];
    if (entry.candidate < 0) {
        switch (role) {
        case Qt::DisplayRole:
            return months_[entry.month].title;
        case RowKindRole:
            return QVariant::fromValue(RowKind::month);
        case MonthKeyRole:
            return months_[entry.month].key;
        default:
            return {};
        }
    }
    const Evidence* item = itemAt(row);
    if (item == nullptr) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // Formatted on first use, so a long list costs nothing for rows that are never shown.
        if (!titles_[row]) {
            titles_[row] = title(*item);
        }
        return *titles_[row];
    case Qt::CheckStateRole:
        // Not cached: the AppModel owns the selection.
        return model_->isSelected(*item) ? Qt::Checked : Qt::Unchecked;
    case RowKindRole:
        return QVariant::fromValue(RowKind::item);
    case ItemRole:
        return QVariant::fromValue(*item);
    case TextRole:
        if (!texts_[row]) {
            // An email is represented by its heading, the other kinds by their text. Without rules
            // the line passes unchanged.
            const std::string& line = item->kind == ItemKind::email ? item->heading.str() : item->text;
            texts_[row] = QString::fromStdString(textRules_.empty() ? line : Importer::redact(line, textRules_));
        }
        return *texts_[row];
    case ImageRole:
        // A document yields no image even when it has an imageURL.
        if (item->imageURL && item->kind != ItemKind::document) {
            return QString::fromStdString(item->imageURL->string());
        }
        return {};
    case MonthKeyRole:
        return months_[entry.month].key;
    default:
        return {};
    }
}

bool ItemListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole ||
        !holds(index)) {
        return false;
    }
    const Evidence* item = itemAt(index.row());
    if (item == nullptr) {
        return false;
    }
    // A copy: picking recomputes the model's lists.
    const Evidence picked = *item;
    // A partly checked value counts as not selected. No dataChanged is emitted here;
    // followSelection does that on selectedChanged.
    model_->setSelected(picked, static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked);
    return true;
}

Qt::ItemFlags ItemListModel::flags(const QModelIndex& index) const {
    // Month headings get no flags, so they can be neither enabled nor checked.
    if (!holds(index) ||
        rows_[index.row()].candidate < 0) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> ItemListModel::roleNames() const {
    // Starts from the inherited names so that standard roles such as "display" stay available.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(RowKindRole, "rowKind");
    names.insert(ItemRole, "item");
    names.insert(TextRole, "text");
    names.insert(ImageRole, "image");
    names.insert(MonthKeyRole, "monthKey");
    return names;
}

QStringList ItemListModel::months() const {
    QStringList keys;
    for (const Month& month : months_) {
        keys << month.key;
    }
    return keys;
}

int ItemListModel::rowOf(const std::string& id) const {
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        // ids_ also holds the month keys of the headings, so those rows are skipped; an id that is
        // not found gives -1.
        if (rows_[row].candidate >= 0 && ids_[row] == id) {
            return int(row);
        }
    }
    return -1;
}

} // namespace orvanta
