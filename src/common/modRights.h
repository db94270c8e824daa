// Data rights: the codes a user may see or change, as SQL lists and conditions, the session's
// rights switches, a check of one code and the warehouse list of the opening windows.
//
// Lists and conditions are text for callers to place into their statements. Every code in them
// comes from the database or from the rights lists, parsed and quoted again here ('a''b'), and
// every column name is checked to be a plain (optionally qualified) identifier.
#pragma once

#include "common/modServiceContext.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace ledgerwick {

extern bool blnWarehouseCheck;
extern bool blnDepartmentCheck;
extern bool blnInventoryCheck;
extern bool blnOperatorCheck;
extern QString strRightField;

QString GetAuthWhList(bool write);
QString GetAuthDepList(bool write);
QString GetAuthInvList(bool write);
QString GetAuthInvIds(bool write);
QString GetAuthUserIds(bool write);
QString GetRightWhere(const QString &field, const QString &kind, bool write);
void LoadRightFlags();
QString GetAuthInCond(const QString &kind);
bool CheckCodeRight(QString &code, const QString &kind, bool write);
// list: a QListWidget or a QComboBox. source: a table or view with cWhCode, cWhName, bInCost
// and cDepCode; empty for Warehouse.
void FillWarehouseList(QWidget *list, const QString &depCode, const QString &source = {});

namespace rights {
// The items of a rights list ("01,'02',N'0''3'" -> 01, 02, 0'3); "Null" and "" give none.
QStringList parseIdList(const QString &list);
// 'a','b''c' : each item quoted, quotes doubled.
QString quoteList(const QStringList &codes);
// Throws DbError(Usage) unless name is a column, optionally qualified ("inventory.iid").
void requireColumnName(const QString &name);
} // namespace rights

} // namespace ledgerwick
