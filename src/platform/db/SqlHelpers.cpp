/*
 * Lets SQLite answer calls to functions that it lacks itself, and holds the locale id of the
 * running session. registerSqliteHelpers binds the callbacks to the raw handle of one connection,
 * so it must run on each connection before a statement there uses one of the names. The id is one
 * process-wide atomic: setSessionLocaleId writes it, and UDF_GetLocaleID reads it on whichever
 * connection asks. On PostgreSQL the id also goes into a session setting.
 */
#include "db/SqlHelpers.h"

#include "db/Connection.h"
#include "db/Numeric.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <sqlite3.h>

#include <atomic>

namespace db {

namespace {

// the locale id of this process's session (one session per loaded component)
std::atomic<int> g_localeId{2052};

void sqlLocaleId(sqlite3_context *c, int, sqlite3_value **) { sqlite3_result_int(c, g_localeId.load()); }

// str(x [, len [, decimals]]): right-justified text, rounded half away from zero, '*' when too wide
void sqlStr(sqlite3_context *c, int argc, sqlite3_value **v) {
    if (sqlite3_value_type(v[0]) == SQLITE_NULL) {
        sqlite3_result_null(c);
        return;
    }
    // str(x) is the same as str(x, 10, 0).
    const int len = argc > 1 ? sqlite3_value_int(v[1]) : 10;
    const int dec = argc > 2 ? sqlite3_value_int(v[2]) : 0;
    const QString t = formatStr(sqlite3_value_double(v[0]), len, dec);
    const QByteArray u = t.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because u is gone once the
    // callback returns.
    sqlite3_result_text(c, u.constData(), u.size(), SQLITE_TRANSIENT);
}

// SQLite hands this struct out as zeroed raw memory and runs no constructor or destructor on it,
// so it holds plain pointers that aggStep creates and aggFinal deletes.
struct AggState {
    QStringList *parts;
    QString *sep;
};

void aggStep(sqlite3_context *c, int, sqlite3_value **v) {
    auto *st = static_cast<AggState *>(sqlite3_aggregate_context(c, sizeof(AggState)));
    if (!st) return;
    if (!st->parts) {
        st->parts = new QStringList;
        st->sep = new QString;
    }
    // A NULL value adds nothing, but the lists exist by now, so a group of NULLs alone reaches
    // aggFinal with an empty list and gives NULL.
    if (sqlite3_value_type(v[0]) == SQLITE_NULL) return;
    st->parts->append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v[0]))));
    // One separator serves the whole group, the last that was not NULL: rows ('a', ',') and ('b',
    // ';') give a;b.
    if (sqlite3_value_type(v[1]) != SQLITE_NULL)
        *st->sep = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v[1])));
}

void aggFinal(sqlite3_context *c) {
    // Size 0 asks for the state without allocating it, so a group with no rows yields a null
    // pointer here.
    auto *st = static_cast<AggState *>(sqlite3_aggregate_context(c, 0));
    if (!st || !st->parts || st->parts->isEmpty()) {
        sqlite3_result_null(c);
    } else {
        const QByteArray u = st->parts->join(*st->sep).toUtf8();
        sqlite3_result_text(c, u.constData(), u.size(), SQLITE_TRANSIENT);
    }
    if (st) {
        delete st->parts;
        delete st->sep;
        st->parts = nullptr;
        st->sep = nullptr;
    }
}

// newid(): a new GUID as upper-case text with hyphens, a fresh one on every call
void sqlNewId(sqlite3_context *c, int, sqlite3_value **) {
    const QByteArray u = QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper();
    sqlite3_result_text(c, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Qv_fn_GetDifCost(kind, side, edition, difFlag, planned, actual): the twin of the PostgreSQL
// function in schema/functions/pg.sql (one side of d = actual - planned, the other NULL)
void sqlDifCost(sqlite3_context *c, int, sqlite3_value **v) {
    // The first argument, kind, is not used. Planned 100 and actual 97.5 give d = -2.5; with
    // edition 0 and difFlag 1 that belongs to side 1, which gets 2.5, while side 0 gets NULL. With
    // edition 1 a positive d goes to side 1 as well, as a negative number.
    const int side = sqlite3_value_int(v[1]), edition = sqlite3_value_int(v[2]), difFlag = sqlite3_value_int(v[3]);
    const double d = roundHalfAway(sqlite3_value_double(v[5]) - sqlite3_value_double(v[4]), 2);
    int sideOf = 0;
    if (edition == 1 || (difFlag == 1 && d < 0)) sideOf = 1;
    // Zero is returned as it is, since negating it would give a negative zero.
    if (side != sideOf) sqlite3_result_null(c);
    else sqlite3_result_double(c, sideOf == 1 ? (d == 0 ? 0.0 : -d) : d);
}

// KjF_GetCurPeriod(): twin of the PostgreSQL function in schema/functions/pg.sql, the same
// query run on the calling connection
void sqlKjCurPeriod(sqlite3_context *c, int, sqlite3_value **) {
    // Three sources in turn: the smallest cPeriod; else the first open period of the earliest year
    // that has one, its month padded to two digits (2024 and 3 give 202403); else month 12 of the
    // last year.
    static const char *const sql =
        "SELECT COALESCE((SELECT min(cPeriod) FROM Kj_CurPeriod), "
        "(SELECT CAST(d.iYear AS TEXT) || substr('0' || CAST(min(d.iPeriod) AS TEXT), -2) FROM Dz_mend d "
        "WHERE d.iPeriod BETWEEN 1 AND 12 AND COALESCE(d.bFlag_Qv, 0) = 0 GROUP BY d.iYear ORDER BY d.iYear LIMIT 1), "
        "CAST(COALESCE((SELECT max(iYear) FROM Dz_mend), 0) AS TEXT) || '12')";
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(sqlite3_context_db_handle(c), sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_result_error(c, sqlite3_errmsg(sqlite3_context_db_handle(c)), -1);
        sqlite3_finalize(st);
        return;
    }
    // The result is copied out before the finalize, since the column value belongs to the
    // statement.
    if (sqlite3_step(st) == SQLITE_ROW) sqlite3_result_value(c, sqlite3_column_value(st, 0));
    else sqlite3_result_null(c);
    sqlite3_finalize(st);
}

} // namespace

void registerSqliteHelpers(const QSqlDatabase &db) {
    const QVariant h = db.driver()->handle();
    // The type name is checked before the cast below, because other drivers wrap other pointers in
    // the same QVariant; a PostgreSQL connection leaves here untouched.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return;
    sqlite3 *s = *static_cast<sqlite3 *const *>(h.constData());
    if (!s) return;
    // The deterministic flag lets SQLite reuse a result for equal arguments. Only str and
    // Qv_fn_GetDifCost carry it; newid with it could repeat one GUID over many rows, and the
    // locale id and current period change without any argument changing.
    const int f = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(s, "str", -1, f, nullptr, sqlStr, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(s, "string_agg", 2, SQLITE_UTF8, nullptr, nullptr, aggStep, aggFinal, nullptr);
    sqlite3_create_function_v2(s, "UDF_GetLocaleID", 0, SQLITE_UTF8, nullptr, sqlLocaleId, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(s, "Qv_fn_GetDifCost", 6, f, nullptr, sqlDifCost, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(s, "newid", 0, SQLITE_UTF8, nullptr, sqlNewId, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(s, "KjF_GetCurPeriod", 0, SQLITE_UTF8, nullptr, sqlKjCurPeriod, nullptr, nullptr, nullptr);
}

int localeIdOf(const QString &language) {
    // Case and separator are evened out first, so zh_TW and zh-tw both give 1028.
    const QString l = language.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (l == QLatin1String("zh-tw")) return 1028;
    if (l == QLatin1String("en-us")) return 1033;
    return 2052;
}

void setSessionLocaleId(Connection &c, int localeId) {
    g_localeId = localeId;
    // The false keeps the setting for the whole session instead of the current transaction.
    if (c.isPostgres())
        c.scalar(QStringLiteral("SELECT set_config('costing.localeid', ?, false)"), {QString::number(localeId)});
}

} // namespace db
