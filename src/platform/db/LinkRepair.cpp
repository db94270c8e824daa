#include "db/LinkRepair.h"

#include "db/StatementCache.h"

namespace db {

namespace {

QString filled(QString sql, const HeadLink &l) {
    return sql.replace(QLatin1String("{lines}"), l.lines)
        .replace(QLatin1String("{lineKey}"), l.lineKey)
        .replace(QLatin1String("{heads}"), l.heads)
        .replace(QLatin1String("{headKey}"), l.headKey)
        .replace(QLatin1String("{code}"), l.code)
        .replace(QLatin1String("{link}"), l.link)
        .replace(QLatin1String("{due}"), l.due);
}

constexpr qsizetype kSlice = 500;

} // namespace

void forEachSlice(Connection &c, const QString &sql, const QList<QVariant> &values) {
    for (qsizetype from = 0; from < values.size(); from += kSlice) {
        const QList<QVariant> part = values.mid(from, kSlice);
        const QString marks = QStringList(part.size(), QStringLiteral("?")).join(u',');
        // the full slices share one prepared text
        preparedStatement(c, sql.arg(marks))->execute(part);
    }
}

void dropNotes(Connection &c, const QString &due, const QList<QVariant> &ids) {
    requirePlainIdentifier(due);
    forEachSlice(c, QStringLiteral("DELETE FROM %1 WHERE DueID IN (%2)").arg(due, QStringLiteral("%1")), ids);
}

void repairHeadLinks(Connection &c, const HeadLink &l) {
    for (const QString &name : {l.lines, l.lineKey, l.heads, l.headKey, l.code, l.link}) requirePlainIdentifier(name);
    QString sql;
    if (c.isPostgres()) {
        sql = QStringLiteral("UPDATE {lines} SET {link} = h.{headKey} FROM {heads} h "
                             "WHERE h.{code} = {lines}.{code} AND ({lines}.{link} IS NULL OR {lines}.{link} <> h.{headKey})");
    } else {
        sql = QStringLiteral("UPDATE {lines} SET {link} = w.hk FROM ("
                             "SELECT s.{lineKey} AS lk, h.{headKey} AS hk FROM {heads} h JOIN {lines} s ON s.{code} = h.{code} AND s.{link} < h.{headKey} "
                             "UNION ALL SELECT s.{lineKey}, h.{headKey} FROM {heads} h JOIN {lines} s ON s.{code} = h.{code} AND s.{link} > h.{headKey} "
                             "UNION ALL SELECT s.{lineKey}, h.{headKey} FROM {lines} s JOIN {heads} h ON h.{code} = s.{code} WHERE s.{link} IS NULL"
                             ") w WHERE {lines}.{lineKey} = w.lk");
    }
    // kept prepared: every save of a voucher runs it
    preparedStatement(c, filled(sql, l))->execute();
}

void repairNotedHeadLinks(Connection &c, const HeadLink &l) {
    for (const QString &name : {l.lines, l.lineKey, l.heads, l.headKey, l.code, l.link, l.due}) requirePlainIdentifier(name);
    const Recordset notes = preparedStatement(c, filled(QStringLiteral("SELECT DueID, {lineKey}, {code} FROM {due}"), l))->query();
    if (notes.isEmpty()) return;
    QList<QVariant> ids, keys, codes;
    bool whole = false;
    for (const auto &row : notes.rows()) {
        ids << row.value(0);
        if (!row.value(1).isNull()) keys << row.value(1);
        else if (!row.value(2).isNull()) codes << row.value(2);
        else whole = true;
    }
    if (whole) {
        repairHeadLinks(c, l);
    } else {
        // only lines whose link is wrong are written: their head's key, where their code has one
        const QString set = filled(QStringLiteral("UPDATE {lines} SET {link} = (SELECT h.{headKey} FROM {heads} h WHERE h.{code} = {lines}.{code}) "
                                                  "WHERE {lines}.%2 IN (%1) AND EXISTS (SELECT 1 FROM {heads} h WHERE h.{code} = {lines}.{code} "
                                                  "AND ({lines}.{link} IS NULL OR {lines}.{link} <> h.{headKey}))"),
                                   l);
        forEachSlice(c, set.arg(QStringLiteral("%1"), l.lineKey), keys);
        forEachSlice(c, set.arg(QStringLiteral("%1"), l.code), codes);
    }
    dropNotes(c, l.due, ids);
}

} // namespace db
