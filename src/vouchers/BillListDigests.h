// The digests of the document list: a short description of each listed document composed in
// the database from the elements the digest set-up names for the document's kind, joined by the
// separator option and cut to 60 characters. One statement per document type. Element names are
// matched against the names this code knows and the list table's own columns; separator and
// fixed texts are bound, never written into the statement.
#pragma once

#include "db/Connection.h"

#include <QString>
#include <QStringList>

namespace ledgerwick::frmp {

// The digest kind of a document type: its first two characters, with 27 -> 26, 06 -> 05, 04 -> 25.
QString DigestKind(const QString &docType);
// The kind of a business type's first two characters (调拨 12, 组装 13, 拆卸 14, 转换 15), else empty.
QString BusinessDigestKind(const QString &prefix);

// The separator: option cSepChar of "Dz", "_" when empty.
QString DigestSeparator();

// Columns of the document list table; a set-up element naming one of them shows its value.
const QStringList &BillListColumns();

// Fills cDigest of every row of the list table: by document type, provision documents on their
// own road, then the type name where a digest stayed empty. A type whose statement fails keeps
// empty digests (and so gets its type name); other failures pass to the caller.
void FillListDigests(db::Connection &c, const QString &listTable, const QString &separator);

// The documents of one type; false when the type's digest could not be composed or written.
bool DigestByDocumentType(db::Connection &c, const QString &listTable, const QString &docType, const QString &separator);
void DigestProvisionDocuments(db::Connection &c, const QString &listTable, const QString &separator);
void FillEmptyDigests(db::Connection &c, const QString &listTable);
// The documents whose business type begins with prefix (transfers, assemblies, dismantlings,
// conversions), by their business kind. The list fill does not use it.
void DigestByBusinessType(db::Connection &c, const QString &listTable, const QString &prefix, const QString &separator);

} // namespace ledgerwick::frmp
