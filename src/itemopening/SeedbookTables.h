// The itemized opening's work area names and the statements its loading shares: the session's
// names of the connection tables, the select of the list rows (the first document's columns),
// and the checks that turn a caller's order and sum lists into SQL built only from known
// column names.
#pragma once

#include "db/Connection.h"

#include <QString>
#include <QStringList>

namespace seedbook {

// The work area's tables as suite::sessionTableName names them ("Qv_AccountArea" ...), and the
// itemized opening's own connection tables ("PageTempTable", "tmpQvChoose", "tmpQvJZ") under the
// same session suffix.
QString areaTable(const QString &base);
QString ownTable(const QString &base);

// The opening rows' table and their split table with the column naming the row.
struct OpeningTables {
    QString rows;     // Qv_Subsidiary or Qv_Subsidiary_QC
    QString items;    // Qv_Subsidiary_Item or Qv_Subsidiary_QC_Item
    QString itemKey;  // iSubID or iSubQCID
};
OpeningTables openingTables(bool fromQC);

// The first document's columns, in order, and its select over the opening rows joined to the
// work area (alias area) and the item sums; `extraJoin` joins more (the list), `where` filters.
const QStringList &dom1Columns();
QString dom1Select(const OpeningTables &t, const QString &extraJoin, const QString &where);
const QStringList &dom3Columns();

// "col [asc|desc], ..." with every col among `allowed` (any letter case) -> "alias.col ASC, ...";
// empty text gives empty text. DbError Usage for anything else.
QString orderList(const QString &text, const QStringList &allowed, const QString &alias);

} // namespace seedbook
