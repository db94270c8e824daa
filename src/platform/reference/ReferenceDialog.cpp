/*
 * Runs a list query and an optional class tree query, shows the rows in a PickDialog and keeps the
 * picked row as a one-row recordset. setup has to succeed before show does anything, since it
 * loads the data and sets ready_. It also reads the column aliases out of the query text, so that
 * pickedRow can offer a value under its source column's name as well as under the alias.
 */
#include "reference/ReferenceDialog.h"

#include "messages/MessageService.h"
#include "reference/ArchiveReference.h"
#include "db/SqlText.h"

#include <QRegularExpression>

namespace reference {

QHash<QString, QString> ReferenceDialog::aliasMap(const QString &query) {
    QHash<QString, QString> out;
    const qsizetype sel = db::sqltext::findTopLevelWord(query, u"select");
    if (sel < 0) return out;
    const qsizetype from = db::sqltext::findTopLevelWord(query, u"from", sel + 6);
    // The 6 is the length of the word select. In SELECT a.cCode AS Code FROM t the two words stand
    // at 0 and 23, so 17 characters are taken; without a FROM, -1 takes the rest.
    const QString list = query.mid(sel + 6, from < 0 ? -1 : from - sel - 6);
    static const QRegularExpression item(
        QStringLiteral("^(?:[A-Za-z_][A-Za-z0-9_]*\\.)?([A-Za-z_][A-Za-z0-9_]*)\\s+(?:[Aa][Ss]\\s+)?\"?([^\\s\"]+)\"?$"));
    for (const QString &part : db::sqltext::splitTopLevel(list)) {
        const auto m = item.match(part);
        // The item a.cCode AS Code maps Code to cCode. An alias that differs from its column only
        // in case is left out, as it would add no new name.
        if (m.hasMatch() && m.captured(1).compare(m.captured(2), Qt::CaseInsensitive) != 0) out.insert(m.captured(2), m.captured(1));
    }
    return out;
}

bool ReferenceDialog::setup(db::Connection &login, int, const QString &classTreeQuery, const QString &listQuery,
                            const QString &caption, const QString &archiveName, int, int, int &, int,
                            const db::Params &listParams) {
    ready_ = false;
    result_.reset();
    caption_ = caption;
    archive_ = archiveName;
    try {
        list_ = login.query(listQuery, listParams);
        // Emptied so that a later setup without a tree query does not show the earlier tree.
        tree_ = db::Recordset();
        treeColumn_.clear();
        if (!classTreeQuery.trimmed().isEmpty()) {
            tree_ = login.query(classTreeQuery);
            const QString first = tree_.fieldName(0);
            // The list is filtered by the column named like the tree's first one. If the list
            // lacks it, treeColumn_ stays empty and show leaves the tree out.
            if (list_.hasField(first)) treeColumn_ = first;
        }
    } catch (const db::DbError &e) {
        lastError_ = messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Err.Database"),
                                                                          {e.text().section(QLatin1Char('\n'), 0, 0)});
        return false;
    }
    aliases_ = aliasMap(listQuery);
    ready_ = true;
    return true;
}

void ReferenceDialog::setColumns(const QString &codeColumn, const QString &nameColumn) {
    codeColumn_ = codeColumn;
    nameColumn_ = nameColumn;
}

void ReferenceDialog::show() {
    result_.reset();
    if (!ready_) return;
    PickDialog dlg;
    dlg.setWindowTitle(caption_.isEmpty() ? referenceTitle(archive_) : caption_);
    dlg.setCodeColumn(codeColumn_);
    dlg.setNameColumn(nameColumn_);
    dlg.setRows(list_);
    if (!titles_.isEmpty()) dlg.setColumnTitles(titles_);
    if (!treeColumn_.isEmpty()) dlg.setClassTree(tree_, treeColumn_);
    if (!search_.isEmpty()) dlg.setSearchText(search_);
    if (dlg.run()) result_ = pickedRow(list_, dlg.pickedRow(), aliases_);
}

std::shared_ptr<db::Recordset> pickedRow(const db::Recordset &list, int row, const QHash<QString, QString> &aliases) {
    QStringList names = list.fieldNames();
    QVector<QVariant> values = list.rows().value(row);
    // Names and values grow in step while the loop covers only the list's own columns. A row with
    // Code 1001, an alias of cCode, gains a column cCode that also holds 1001, unless that name is
    // already there.
    for (int i = 0, n = list.fieldCount(); i < n; ++i) {
        const auto it = aliases.constFind(list.fieldName(i));
        if (it != aliases.constEnd() && !names.contains(*it, Qt::CaseInsensitive)) {
            names << *it;
            values << values.value(i);
        }
    }
    return std::make_shared<db::Recordset>(names, QVector<QVector<QVariant>>{values});
}

} // namespace reference
