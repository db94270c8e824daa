// Atomicity checks: an operation is run once to count its statements, then once per statement
// with that statement made to fail, and every table of the database must read as it did before.
#pragma once

#include "db/Catalog.h"
#include "db/Connection.h"

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <map>

namespace failpoint {

// Per table: row count and a hash of the rows in sorted order (row order is not data).
using Digest = std::map<QString, QString>;

inline QString renderValue(const QVariant &v) {
    if (!v.isValid() || v.isNull()) return QStringLiteral("\\N");
    if (v.metaType().id() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

inline Digest digest(db::Connection &c) {
    Digest out;
    for (const QString &table : db::userTables(c)) {
        const db::Recordset rs = c.query(QStringLiteral("SELECT * FROM ") + table);
        QStringList rows;
        rows.reserve(rs.RecordCount());
        for (const auto &row : rs.rows()) {
            QStringList cells;
            for (const QVariant &v : row) cells << renderValue(v);
            rows << cells.join(QChar(0x1f));
        }
        std::sort(rows.begin(), rows.end());
        QCryptographicHash h(QCryptographicHash::Sha1);
        for (const QString &r : rows) {
            h.addData(r.toUtf8());
            h.addData(QByteArrayView("\x1e", 1));
        }
        out[table] = QStringLiteral("%1 rows %2").arg(rows.size()).arg(QString::fromLatin1(h.result().toHex()));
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
