// The sidebar's rows over the model's scan result, as a two-level item model: the folder row, one
// section per group title (in order of first appearance, its sources as children) and the not-used
// row (the skipped files as children). A source's check state is its inclusion; changing it calls
// AppModel::setIncluded. Follows the model's change signals: a new scan resets the rows, a changed
// set of excluded sources only changes their check states.
#pragma once

#include "model/Records.h"

#include <QAbstractItemModel>
#include <QString>
#include <QStringList>

#include <set>
#include <string>
#include <vector>

namespace orvanta {

class AppModel;

class SourceListModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum class RowKind { folder, section, source, notUsed, skipped };
    Q_ENUM(RowKind)

    enum Role {
        RowKindRole = Qt::UserRole + 1, // RowKind
        SourceKindRole,                 // int of SourceKind, source rows
        DetailRole,                     // QString, source rows
        NotesRole,                      // QStringList, source rows
        ExcludedRole,                   // bool, source rows
        ReasonRole,                     // QString, skipped rows
    };

    explicit SourceListModel(AppModel& model, QObject* parent = nullptr);

    // The sidebar group of a kind: "Chats", "Photos", "Screenshots", "Videos", "Emails" or "Documents".
    static QString groupTitle(SourceKind kind);
    // The group titles of the scan's sources in order of first appearance, each once.
    QStringList sections() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    RowKind rowKind(const QModelIndex& index) const;

private:
    struct SourceRow {
        std::size_t position = 0; // in the scan's sources
        std::string id;
        SourceKind kind = SourceKind::whatsapp;
        QString name;
        QString detail;
        QStringList notes;
    };
    struct SkippedRow {
        QString path;
        QString reason;
    };
    struct TopRow {
        RowKind kind = RowKind::folder;
        QString title;
        std::vector<SourceRow> sources; // a section's
    };

    void rebuild();
    void folderMayHaveChanged();
    void exclusionsMayHaveChanged();
    QString folderTitle() const;
    const TopRow* topRow(const QModelIndex& index) const;

    AppModel& model_;
    std::vector<TopRow> top_;
    std::vector<SkippedRow> skipped_;
    std::set<std::string> excluded_;
};

} // namespace orvanta
