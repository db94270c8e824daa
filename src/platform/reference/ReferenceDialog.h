// Stands in for the suite's query-based pick list: a class tree and a list, both read by
// parameterised statements, shown modally; the result is the picked row.
#pragma once

#include "db/Connection.h"
#include "reference/PickDialog.h"

#include <QHash>
#include <memory>

namespace reference {

class ReferenceDialog {
public:
    ReferenceDialog() = default;

    // Reads the tree and the list on the login's connection. The numeric options are kept for
    // the callers' sake and mean nothing here. False (with lastError) when a statement fails.
    bool setup(db::Connection &login, int mode, const QString &classTreeQuery, const QString &listQuery,
               const QString &caption, const QString &archiveName, int opt1, int opt2, int &opt3, int opt4,
               const db::Params &listParams = {});
    // Which list columns the search box looks at and which the tree narrows (for a class tree
    // without a matching list column the tree is left out).
    void setColumns(const QString &codeColumn, const QString &nameColumn);
    void setSearchText(const QString &text) { search_ = text; }
    // Column titles shown over the list's first columns (the field names otherwise).
    void setColumnTitles(const QStringList &titles) { titles_ = titles; }

    void show();
    // The picked row, positioned on it; null after a cancel. Its fields answer both the list's
    // own names (aliases included) and, behind an alias, the archive's column names.
    std::shared_ptr<db::Recordset> result() const { return result_; }

    const QString &lastError() const { return lastError_; }
    const QString &archiveName() const { return archive_; }

    // "a.cWhCode AS 仓库编码" -> {"仓库编码": "cWhCode"}, from the top-level select list.
    static QHash<QString, QString> aliasMap(const QString &query);

private:
    db::Recordset list_;
    db::Recordset tree_;
    QString treeColumn_;
    QString caption_;
    QString archive_;
    QString codeColumn_;
    QString nameColumn_;
    QString search_;
    QStringList titles_;
    QHash<QString, QString> aliases_;
    QString lastError_;
    bool ready_ = false;
    std::shared_ptr<db::Recordset> result_;
};

// The picked row as a one-row recordset that answers the underlying names of aliased columns.
std::shared_ptr<db::Recordset> pickedRow(const db::Recordset &list, int row, const QHash<QString, QString> &aliases);

} // namespace reference
