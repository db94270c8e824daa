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
// SQLite: fp_row(c1, ..., cn), the hash of part of a row, and fp_rows(...), their aggregate over
// a table's rows (Failpoint.cpp).
void registerRowsHash(db::Connection &c);
} // namespace detail

// Takes digests of one connection's database. The statements that read them are kept while the
// schema stays as it was (SQLite: its schema version; PostgreSQL: the list of tables, whose rows
// are hashed whole): a walk takes one after every armed statement. SQLite's functions are
// registered once, as a registration makes the connection prepare all its statements again; and
// with reuse PostgreSQL plans them once (PREPARE), as planning a hundred-table union costs ten
// times its run.
class Digester {
public:
    explicit Digester(db::Connection &c, bool reuse = true) : c_(c), reuse_(reuse && c.isPostgres()) {}
    Digester(const Digester &) = delete;
    Digester &operator=(const Digester &) = delete;
    ~Digester() {
        try {
            if (handle() == handle_ && !c_.inTransaction()) deallocate();
        } catch (...) {
        }
    }

    Digest operator()() {
        refresh();
        Digest out;
        for (const QString &sql : statements_)
            for (const auto &row : c_.query(sql).rows())
                out[row.value(0).toString()] = QStringLiteral("%1 rows %2").arg(row.value(1).toLongLong()).arg(row.value(2).toString());
        return out;
    }

private:
    // the engine's connection: a connection opened again has neither the functions nor the plans
    const void *handle() const {
        const QVariant h = c_.qdb().driver() ? c_.qdb().driver()->handle() : QVariant();
        return h.isValid() ? *static_cast<void *const *>(h.constData()) : nullptr;
    }

    void deallocate() {
        if (!reuse_) return;
        for (const QString &sql : statements_) c_.execute(QStringLiteral("DEALLOCATE ") + sql.mid(8));  // after "EXECUTE "
    }

    void refresh() {
        const void *now = handle();
        const bool reopened = now != handle_;
        if (reopened) statements_.clear();
        handle_ = now;
        QStringList tables;
        qint64 version = 0;
        if (c_.isPostgres()) {
            tables = db::userTables(c_);
            if (!statements_.isEmpty() && tables == tables_) return;
            if (!reopened) deallocate();
        } else {
            if (reopened) detail::registerRowsHash(c_);
            version = c_.scalar(QStringLiteral("PRAGMA schema_version")).toLongLong();
            if (!statements_.isEmpty() && version == schemaVersion_) return;
            tables = db::userTables(c_);
        }
        // SQLite: every table's columns in one statement, in table order
        QHash<QString, QStringList> columns;
        if (!c_.isPostgres()) {
            for (const auto &r : c_.query(QStringLiteral("SELECT lower(m.name), lower(p.name) FROM sqlite_master m, pragma_table_info(m.name) p "
                                                         "WHERE m.type = 'table' ORDER BY m.name, p.cid"))
                                     .rows())
                columns[r.value(0).toString()] << r.value(1).toString();
        }
        statements_.clear();
        for (qsizetype from = 0; from < tables.size(); from += 100) {
            QStringList parts;
            for (const QString &t : tables.mid(from, 100)) {
                // names from the catalogue go into the text: plain identifiers only
                db::requirePlainIdentifier(t);
                if (c_.isPostgres()) {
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
            QString sql = parts.join(QStringLiteral(" UNION ALL "));
            if (reuse_) {
                static int serial = 0;
                const QString name = QStringLiteral("fp_digest_%1").arg(++serial);
                c_.execute(QStringLiteral("PREPARE %1 AS %2").arg(name, sql));
                sql = QStringLiteral("EXECUTE ") + name;
            }
            statements_ << sql;
        }
        tables_ = tables;
        schemaVersion_ = version;
    }

    db::Connection &c_;
    const bool reuse_;
    const void *handle_ = nullptr;
    qint64 schemaVersion_ = 0;
    QStringList tables_;
    QStringList statements_;  // on PostgreSQL with reuse: EXECUTE of the prepared ones
};

inline Digest digest(db::Connection &c) { return Digester(c, false)(); }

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
    Digester digest(c);
    const Digest before = digest();
    c.armFailpoint(0);
    const qint64 start = c.statementCount();
    if (reset) {
        op();
        r.statements = c.statementCount() - start;
        r.wrote = !differences(before, digest()).isEmpty();
        reset();
        if (!differences(before, digest()).isEmpty()) {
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
        r.wrote = !differences(before, digest()).isEmpty();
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
        const QStringList diff = differences(before, digest());
        if (!diff.isEmpty()) {
            r.faults << QStringLiteral("statement %1: changed %2").arg(n).arg(diff.join(QStringLiteral(", ")));
            if (reset) reset();
        }
    }
    return r;
}

} // namespace failpoint
