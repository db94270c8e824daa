// Code and name look-ups in the archives, the user-defined item captions, and the rewrite of
// iif(...) into CASE. Table and column names that callers hand in are accepted only when the
// schema has them; values are bound.
#pragma once

#include "db/Connection.h"

#include <QString>
#include <QVariant>
#include <QVector>

class QObject;

namespace ledgerwick {

// The text without its trailing blanks (fixed-width codes come padded).
inline QString rtrimmed(const QString &v) {
    QString s = v;
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    return s;
}

// txt: an object with a "text" property. True when the (trimmed) text is empty or names exactly
// one row by code or name; the control then holds the code (or nothing). sWhere is a fixed
// condition of the caller ("And bService=0"), its values in whereParams. A name the schema lacks
// or a failing read throws DbError, the control keeping its text.
bool CheckCodeOrName(QObject *txt, const QString &sCField, const QString &sNField, const QString &sTable,
                     const QString &sRefField, const QString &sRefTable, const QString &sRefValue, const QString &sWhere,
                     const db::Params &whereParams = {});

// iif(c, a, b) -> (CASE WHEN c THEN a ELSE b END), nested ones included; quoted text is left
// alone. Throws DbError(Usage) for an iif without its closing parenthesis or with other than
// two or three arguments.
QString ReplaceIIFWithCase(const QString &text);

QVariant NullToBlank(const QVariant &vValue, bool bNum = false);

// Elements 1 to 16 receive the captions of the inventory's user-defined items that have one.
void GetInvDefNames(QVector<QString> &strInvDefName);
QString GetUserDefCid(int n);
QString GetInvByCodeName(const QString &text, bool write, QString &code);
// The value, "" for a null, an invalid QVariant when no row matches.
QVariant GetOneValue(const QString &table, const QString &field, const QString &keyField, const QString &keyValue);
QVariant GetArchiveNameItem(const QString &keyField, const QString &keyValue, const QString &nameField, const QString &table);
int GetDefTextLength(const QString &keyField, const QString &keyValue, const QString &lengthField, const QString &table);
QString GetItemClassName(const QString &text);

// Throw DbError(Usage) with a clear text unless the schema has the table / the column.
void requireTable(db::Connection &c, const QString &table);
void requireColumn(db::Connection &c, const QString &table, const QString &column);

} // namespace ledgerwick
