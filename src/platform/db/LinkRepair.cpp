/*
 * Rewrites the head key that lines carry, either across the whole table or just for the lines and
 * codes noted as touched. The noted repair reads the notes first, updates by line key and then by
 * code in slices, and last deletes the notes it read; a note without a key turns it into the full
 * repair. Table and column names become part of the SQL text and are therefore checked beforehand,
 * while values are bound.
 */
#include "db/LinkRepair.h"

#include "db/StatementCache.h"

namespace db {

namespace {

// Plain text substitution with no check of its own, so callers run requirePlainIdentifier on the
// names first.
QString filled(QString sql, const HeadLink &l) {
    return sql.replace(QLatin1String("{lines}"), l.lines)
        .replace(QLatin1String("{lineKey}"), l.lineKey)
        .replace(QLatin1String("{heads}"), l.heads)
        .replace(QLatin1String("{headKey}"), l.headKey)
        .replace(QLatin1String("{code}"), l.code)
        .replace(QLatin1String("{link}"), l.link);
}

constexpr qsizetype kSlice = 500;

} // namespace

void forEachSlice(Connection &c, const QString &sql, const QList<QVariant> &values) {
    // 1,200 values run as slices of 500, 500 and 200, which takes two prepared texts; an empty
    // list runs nothing.
    for (qsizetype from = 0; from < values.size(); from += kSlice) {
        const QList<QVariant> part = values.mid(from, kSlice);
        const QString marks = QStringList(part.size(), QStringLiteral("?")).join(u',');
        // the full slices share one prepared text
        preparedStatement(c, sql.arg(marks))->execute(part);
    }
}

DueNotes readNotes(Connection &c, const QString &due, const QStringList &keyColumns) {
    requirePlainIdentifier(due);
    for (const QString &column : keyColumns) requirePlainIdentifier(column);
    DueNotes notes;
    notes.keys.resize(size_t(keyColumns.size()));
    const Recordset rows = preparedStatement(c, QStringLiteral("SELECT DueID, %1 FROM %2").arg(keyColumns.join(QStringLiteral(", ")), due))->query();
    for (const auto &row : rows.rows()) {
        notes.ids << row.value(0);
        // Stops at the first filled key column, found at k + 1 because DueID comes first. With two
        // key columns, a row (7, null, A) gives k = 1 and adds A to keys[1]; a row (8, null, null)
        // ends with k = 2 and sets whole.
        int k = 0;
        while (k < keyColumns.size() && row.value(k + 1).isNull()) ++k;
        if (k < keyColumns.size()) notes.keys[size_t(k)] << row.value(k + 1);
        else notes.whole = true;
    }
    return notes;
}

void dropNotes(Connection &c, const QString &due, const DueNotes &notes) {
    requirePlainIdentifier(due);
    // The inner %1 is put in for %2, leaving a placeholder that forEachSlice fills with each
    // slice's marks.
    forEachSlice(c, QStringLiteral("DELETE FROM %1 WHERE DueID IN (%2)").arg(due, QStringLiteral("%1")), notes.ids);
}

void repairHeadLinks(Connection &c, const HeadLink &l) {
    for (const QString &name : {l.lines, l.lineKey, l.heads, l.headKey, l.code, l.link}) requirePlainIdentifier(name);
    QString sql;
    if (c.isPostgres()) {
        // A null link needs its own test, since <> against null is not true.
        sql = QStringLiteral("UPDATE {lines} SET {link} = h.{headKey} FROM {heads} h "
                             "WHERE h.{code} = {lines}.{code} AND ({lines}.{link} IS NULL OR {lines}.{link} <> h.{headKey})");
    } else {
        // The < and > branches skip null links, so the third adds them, and with codes unique
        // among the heads no line comes out twice.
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
    const DueNotes notes = readNotes(c, l.due, {l.lineKey, l.code});
    if (notes.isEmpty()) return;
    if (notes.whole) {
        repairHeadLinks(c, l);
    } else {
        // only lines whose link is wrong are written: their head's key, where their code has one
        const QString set = filled(QStringLiteral("UPDATE {lines} SET {link} = (SELECT h.{headKey} FROM {heads} h WHERE h.{code} = {lines}.{code}) "
                                                  "WHERE {lines}.%2 IN (%1) AND EXISTS (SELECT 1 FROM {heads} h WHERE h.{code} = {lines}.{code} "
                                                  "AND ({lines}.{link} IS NULL OR {lines}.{link} <> h.{headKey}))"),
                                   l);
        // keys[0] and keys[1] follow the column order passed to readNotes. A line noted both ways
        // is written once, as the second pass finds its link already right.
        forEachSlice(c, set.arg(QStringLiteral("%1"), l.lineKey), notes.keys[0]);
        forEachSlice(c, set.arg(QStringLiteral("%1"), l.code), notes.keys[1]);
    }
    // Comes after the updates, so that if one throws, the notes are still there for another run.
    dropNotes(c, l.due, notes);
}

} // namespace db
