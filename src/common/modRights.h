// Data rights: the codes a user may see or change, as code lists and SQL conditions, a check of
// one code and the warehouse list of the opening windows. The rights switches live in the Session.
//
// Conditions are text with ? placeholders and the values they bind, in order: callers append the
// text to their statements and the values to their parameters. Every column name is checked to
// be a plain (optionally qualified) identifier.
#pragma once

#include "common/Session.h"

#include <QString>
#include <QStringList>

namespace ledgerwick {

// A condition and its bound values; empty text: no condition.
struct SqlCondition {
    QString sql;
    db::Params values;
    bool isEmpty() const { return sql.isEmpty(); }
};

// The granted codes that exist, in code order (inventories in id order); every code when the
// user is not limited, none when nothing is granted.
QStringList GetAuthWhList(bool write);
QStringList GetAuthDepList(bool write);
QStringList GetAuthInvList(bool write);
// The login's granted ids; inventory ids are checked to be numbers.
host::AuthIds GetAuthInvIds(bool write);
host::AuthIds GetAuthUserIds(bool write);
// Inventory ("存货"): field IN (?, ...) of the granted ids; operator ("操作员"): the same over user
// ids, or (field is null) when nothing is granted; any other kind, or the switch off: no condition.
SqlCondition GetRightWhere(const QString &field, const QString &kind, bool write);
void LoadRightFlags();
// " in (?, ...)" of the granted codes for the caller's column, " in (NULL)" when the user is
// limited to nothing that exists; empty when the kind's check option is off.
SqlCondition GetAuthInCond(const QString &kind);
bool CheckCodeRight(QString &code, const QString &kind, bool write);
// The entries of the opening windows' warehouse list (code padded to 15, then name), in code
// order. source: a table or view with cWhCode, cWhName, bInCost and cDepCode; empty for Warehouse.
QStringList WarehouseListEntries(const QString &depCode, const QString &source = {});

namespace rights {
// Throws DbError(Usage) unless name is a column, optionally qualified ("inventory.iid").
void requireColumnName(const QString &name);
} // namespace rights

} // namespace ledgerwick
