// The general ledger's voucher interface layout: the fixed columns of an interface row and the
// code-remark fields an account set defines (autosetfieldinf, table code "CodeRemark"), which
// follow the fixed columns as one column each.
#pragma once

#include "db/Connection.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace ledger {

struct InterfaceColumn {
    const char *name;
    const char *type;  // portable DDL type
};

// The 59 columns in their order (coutaccset ... cDefine16).
const QVector<InterfaceColumn> &interfaceColumns();
QStringList interfaceColumnNames();
// "name TYPE, ..." of the fixed columns.
QString interfaceColumnsDdl();

struct RemarkField {
    QString name;       // column name (cFieldeName); a plain identifier
    QString fieldType;  // "文本", "数字", "日期", "逻辑", other
    QString sqlType;    // the column's portable type
    QVariant defaultValue;  // NULL when none, else typed for binding
    QString archive;    // cArchiveName, "" when none
};

// The column type of a remark field: " VARCHAR(255)", " NUMERIC(p,s)", " TIMESTAMP", " SMALLINT"
// (with the leading blank, as the suite's helper gives it). A length or scale that is no number
// gives the text type.
QString remarkFieldType(const QString &fieldType, const QString &length, const QString &decimals);

// The remark fields in definition order. A name that is not a plain identifier, or a default that
// does not read as its type, raises DbError(Usage) naming the field.
QVector<RemarkField> remarkFields(db::Connection &conn);

} // namespace ledger
