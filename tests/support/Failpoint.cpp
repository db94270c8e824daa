// The row hashes of the atomicity checks' SQLite digest. Compiled optimised (tests/CMakeLists.txt):
// a walk hashes every row of the database after each armed statement, and byte loops built
// without optimisation made that half of a walk's time.
#include "Failpoint.h"

#include <QSqlDriver>

namespace failpoint::detail {

namespace {

quint64 mix(quint64 x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}
quint64 bytesHash(quint64 h, const void *data, int n) {
    const auto *p = static_cast<const unsigned char *>(data);
    for (int i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
    return h;
}
quint64 valuesHash(int argc, sqlite3_value **v) {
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
void rowPart(sqlite3_context *ctx, int argc, sqlite3_value **v) {
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(valuesHash(argc, v)));
}
// fp_rows(c1, ..., cn): an aggregate over the rows of the columns given.
void rowsStep(sqlite3_context *ctx, int argc, sqlite3_value **v) {
    auto *sum = static_cast<quint64 *>(sqlite3_aggregate_context(ctx, 2 * sizeof(quint64)));
    if (!sum) return;
    const quint64 h = valuesHash(argc, v);
    sum[0] += mix(h);
    sum[1] += mix(h ^ 0x5851f42d4c957f2dULL);
}
void rowsFinal(sqlite3_context *ctx) {
    auto *sum = static_cast<quint64 *>(sqlite3_aggregate_context(ctx, 0));
    const QByteArray text = sum ? QByteArray::number(sum[0], 16) + '.' + QByteArray::number(sum[1], 16) : QByteArray("0");
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

} // namespace

void registerRowsHash(db::Connection &c) {
    const QVariant h = c.qdb().driver() ? c.qdb().driver()->handle() : QVariant();
    if (!h.isValid()) return;
    sqlite3 *handle = *static_cast<sqlite3 *const *>(h.constData());
    sqlite3_create_function(handle, "fp_row", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, rowPart, nullptr, nullptr);
    sqlite3_create_function(handle, "fp_rows", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, rowsStep, rowsFinal);
}

} // namespace failpoint::detail
