// Atomicity checks: an operation is run once to count its statements, then once per statement
// with that statement made to fail, and every table of the database must read as it did before.
#pragma once

#include "db/Catalog.h"
#include "db/Connection.h"

#include <QHash>
#include <QSqlDriver>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <map>

#include <sqlite3.h>

namespace failpoint {

using Digest = std::map<QString, QString>;

// A value as text for comparing rows: NULL apart from the empty text, doubles to 17 digits.
inline QString renderValue(const QVariant &v) {
    if (!v.isValid() || v.isNull()) return QStringLiteral("\\N");
    if (v.metaType().id() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

// Per table: row count and a sum of hashes of its rows (row order is not data), worked out by
// the engine, a hundred tables a statement: the check runs after every armed statement of an
// operation, and a query per table, or every row fetched and rendered here, would make it the
// cost of the whole suite. Every cell counts with its full value and its type.
namespace detail {

// SQLite: fp_rows(c1, ..., cn), an aggregate over the rows of the columns given.
inline quint64 mix(quint64 x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}
inline quint64 bytesHash(quint64 h, const void *data, int n) {
    const auto *p = static_cast<const unsigned char *>(data);
    for (int i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
    return h;
}
inline quint64 valuesHash(int argc, sqlite3_value **v) {
    quint64 h = 0xcbf29ce484222325ULL;
    for (int i = 0; i < argc; ++i) {
        const int type = sqlite3_value_type(v[i]);
        h = bytesHash(h, &type, sizeof type);
        if (type == SQLITE_INTEGER) {
            const sqlite3_int64 n = sqlite3_value_int64(v[i]);
            h = bytesHash(h, &n, sizeof n);
        } else if (type == SQLITE_FLOAT) {
            const double d = sqlite3_value_double(v[i]);
            h = bytesHash(h, &d, sizeof d);
        } else if (type != SQLITE_NULL) {
            const void *b = type == SQLITE_BLOB ? sqlite3_value_blob(v[i]) : static_cast<const void *>(sqlite3_value_text(v[i]));
            const int n = sqlite3_value_bytes(v[i]);
            h = bytesHash(h, &n, sizeof n);
            h = bytesHash(h, b, n);
        }
    }
    return h;
}
// fp_row(c1, ..., cn): the hash of part of a row (a function takes 127 values at most).
inline void rowPart(sqlite3_context *ctx, int argc, sqlite3_value **v) {
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(valuesHash(argc, v)));
}
inline void rowsStep(sqlite3_context *ctx, int argc, sqlite3_value **v) {
    auto *sum = static_cast<quint64 *>(sqlite3_aggregate_context(ctx, 2 * sizeof(quint64)));
    if (!sum) return;
    const quint64 h = valuesHash(argc, v);
    sum[0] += mix(h);
    sum[1] += mix(h ^ 0x5851f42d4c957f2dULL);
}
inline void rowsFinal(sqlite3_context *ctx) {
    auto *sum = static_cast<quint64 *>(sqlite3_aggregate_context(ctx, 0));
    const QByteArray text = sum ? QByteArray::number(sum[0], 16) + '.' + QByteArray::number(sum[1], 16) : QByteArray("0");
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}
inline void registerRowsHash(db::Connection &c) {
    const QVariant h = c.qdb().driver() ? c.qdb().driver()->handle() : QVariant();
    if (!h.isValid()) return;
    sqlite3 *handle = *static_cast<sqlite3 *const *>(h.constData());
    sqlite3_create_function(handle, "fp_row", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, rowPart, nullptr, nullptr);
    sqlite3_create_function(handle, "fp_rows", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, rowsStep, rowsFinal);
}

} // namespace detail

inline Digest digest(db::Connection &c) {
    Digest out;
    const QStringList tables = db::userTables(c);
    // SQLite: every table's columns in one statement, in table order
    QHash<QString, QStringList> columns;
    if (!c.isPostgres()) {
        detail::registerRowsHash(c);
        for (const auto &r : c.query(QStringLiteral("SELECT lower(m.name), lower(p.name) FROM sqlite_master m, pragma_table_info(m.name) p "
                                                    "WHERE m.type = 'table' ORDER BY m.name, p.cid"))
                                 .rows())
            columns[r.value(0).toString()] << r.value(1).toString();
    }
    for (qsizetype from = 0; from < tables.size(); from += 100) {
        QStringList parts;
        for (const QString &t : tables.mid(from, 100)) {
            // names from the catalogue go into the text: plain identifiers only
            db::requirePlainIdentifier(t);
            if (c.isPostgres()) {
                // the sum of a 60-bit hash of each row's text, exact (numeric)
                parts << QStringLiteral("SELECT '%1', count(*), COALESCE(sum(('x' || substr(md5(x::text), 1, 15))::bit(60)::bigint), 0)::text "
                                        "FROM %1 x")
                             .arg(t);
                continue;
            }
            const QStringList cols = columns.value(t);
            for (const QString &col : cols) db::requirePlainIdentifier(col);
            QStringList row;
            for (qsizetype i = 0; i < cols.size(); i += 100) row << QStringLiteral("fp_row(%1)").arg(cols.mid(i, 100).join(QStringLiteral(", ")));
            parts << QStringLiteral("SELECT '%1', count(*), fp_rows(%2) FROM %1").arg(t, row.join(QStringLiteral(", ")));
        }
        for (const auto &row : c.query(parts.join(QStringLiteral(" UNION ALL "))).rows())
            out[row.value(0).toString()] = QStringLiteral("%1 rows %2").arg(row.value(1).toLongLong()).arg(row.value(2).toString());
    }
    return out;
}

// Names of the tables that differ, added or gone.
inline QStringList differences(const Digest &before, const Digest &after) {
    QStringList out;
    for (const auto &[table, d] : before) {
        auto it = after.find(table);
        if (it == after.end()) out << table + QStringLiteral(" (gone)");
        else if (it->second != d) out << table + QStringLiteral(" (") + d + QStringLiteral(" -> ") + it->second + QLatin1Char(')');
    }
    for (const auto &[table, d] : after)
        if (!before.count(table)) out << table + QStringLiteral(" (new)");
    return out;
}

struct Result {
    qint64 statements = 0;  // statements of the unarmed run
    bool wrote = false;     // the unarmed run changed some table
    QStringList faults;     // one line per armed run that left the database changed or did not fail
};

// op runs the operation the way the application does: it may throw or report its failure in
// its own way. Without reset the counting run joins an outer transaction that is rolled back
// afterwards; with reset it runs as it is and reset() puts the database back.
inline Result atEveryStatement(db::Connection &c, const std::function<void()> &op, const std::function<void()> &reset = {}) {
    Result r;
    const Digest before = digest(c);
    c.armFailpoint(0);
    const qint64 start = c.statementCount();
    if (reset) {
        op();
        r.statements = c.statementCount() - start;
        r.wrote = !differences(before, digest(c)).isEmpty();
        reset();
        if (!differences(before, digest(c)).isEmpty()) {
            r.faults << QStringLiteral("reset does not restore the database");
            return r;
        }
    } else {
        c.BeginTrans();
        try {
            op();
        } catch (...) {
            c.RollbackTrans();
            throw;
        }
        r.statements = c.statementCount() - start;
        r.wrote = !differences(before, digest(c)).isEmpty();
        c.RollbackTrans();
    }
    for (qint64 n = 1; n <= r.statements; ++n) {
        c.armFailpoint(n);
        QString thrown;
        try {
            op();
        } catch (const std::exception &e) {
            thrown = QString::fromUtf8(e.what());
        }
        const bool fired = c.failpointFired();
        c.armFailpoint(0);
        if (!fired) r.faults << QStringLiteral("statement %1: never reached (the counting run had %2)").arg(n).arg(r.statements);
        if (c.inTransaction()) {
            r.faults << QStringLiteral("statement %1: a transaction was left open").arg(n);
            while (c.inTransaction()) c.RollbackTrans();
        }
        const QStringList diff = differences(before, digest(c));
        if (!diff.isEmpty()) {
            r.faults << QStringLiteral("statement %1: changed %2").arg(n).arg(diff.join(QStringLiteral(", ")));
            if (reset) reset();
        }
    }
    return r;
}

} // namespace failpoint
