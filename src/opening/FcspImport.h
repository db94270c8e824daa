// The variances of the goods-shipped openings taken from a workbook: row 1 holds the titles, each
// data row names an opening by its AutoID with its warehouse and inventory; the rows go into a
// session work table (one bound insert per worksheet row), are checked by set-based statements,
// and the variances of the rows that pass are written in one transaction. Each loaded row's
// outcome is written into the column after the last title of a copy of the workbook, which
// replaces the file only after the variances have committed.
#pragma once

#include "db/Connection.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace fcsp {

struct ImportScope {
    int loginYear = 0;
    int mode = 0;                   // 0 instalment, 1 consignment: which openings an AutoID may name
    bool byInventory = false;       // costing basis "按存货核算": the inventory needs a valuation method
    QString table;                  // the session work table's name
    QString okText;                 // the outcome of a row that passed
    QString badTitlesText;          // the text of a repeated title or an unreadable title row
    // Of the codes of a kind ("warehouse", "department", "inventory"), those the user may write;
    // empty: every code.
    std::function<QSet<QString>(const QString &kind, const QStringList &codes)> writable;
    // The messages of the three row-right refusals, by kind.
    QString noWarehouseRight, noDepartmentRight, noInventoryRight;
};

// Runs the import of the file. False with errorInfo when it did not run to its end: then no
// variance is written and the file is untouched.
bool DoInputData(db::Connection &c, const QString &file, const ImportScope &scope, QString &errorInfo);

// Whether the file name passes the import's name test (".xls" anywhere, in any case).
bool IsWorkbookName(const QString &file);

} // namespace fcsp
