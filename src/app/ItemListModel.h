// The hand-pick list: every candidate of the application model under the header of its calendar month,
// months oldest first, items in candidate order. One row per month header and one per item; an item row
// is checkable, its check state is whether the item is selected, and setting it picks the item by hand.
#pragma once

#include "model/Records.h"

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace orvanta {

class AppModel;

class ItemListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        // RowKind of the row.
        RowKindRole = Qt::UserRole + 1,
        // The whole Evidence of an item row.
        ItemRole,
        // An item's second line: an e-mail's heading or any other item's text, hidden phrases redacted.
        TextRole,
        // The image file of an item row that may show a thumbnail (never a document's), else null.
        ImageRole,
        // A month row's key, "yyyy-MM".
        MonthKeyRole,
    };
    Q_ENUM(Role)
    enum class RowKind { month, item };
    Q_ENUM(RowKind)

    explicit ItemListModel(AppModel* model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The month keys of the sections, in order.
    QStringList months() const;
    // The row of the item with this identity; -1 when it is not listed.
    int rowOf(const std::string& id) const;

    // The title line: the kind's prefix, " · " and the date, with " (estimated)" when it was guessed.
    static QString title(const Evidence& item);
    // The item's month as "yyyy-MM", as written in its source.
    static QString monthKey(Date date);
    // A month key written as "MMMM yyyy" ("March 2024").
    static QString monthTitle(const QString& key);

private:
    struct Row {
        int month = 0;      // index into months_
        int candidate = -1; // index into the candidates; -1 for the month's header
    };
    struct Month {
        QString key;
        QString title;
    };

    void rebuild();
    void followCandidates();
    void followSelection();
    void followSettings();
    bool holds(const QModelIndex& index) const;
    const Evidence* itemAt(int row) const;

    AppModel* model_;
    std::vector<Month> months_;
    std::vector<Row> rows_;
    // Identities of the listed items in row order, to tell a real change of the list from new values.
    std::vector<std::string> ids_;
    // Made when first asked for; the texts for the hidden phrases they were made with.
    mutable std::vector<std::optional<QString>> titles_;
    mutable std::vector<std::optional<QString>> texts_;
    std::string textRules_;
};

} // namespace orvanta
