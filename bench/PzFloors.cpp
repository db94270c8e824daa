#include "PzFloors.h"

#include <cstdio>

namespace bench {

int countRows(db::Connection &c, const QString &table) {
    db::requirePlainIdentifier(table);
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

void PzCounts::report(benchmark::State &state) const {
    state.counters["list"] = list;
    state.counters["selected"] = selection;
    state.counters["lines"] = lines;
    state.counters["vouchers"] = vouchers;
    state.counters["entries"] = entries;
    state.counters["marked"] = subMarked + enMarked + refundMarked;
}

void PzCounts::compare(const PzCounts &p, const char *what) const {
    const struct {
        const char *name;
        int floor, product;
    } rows[] = {{"list", list, p.list},           {"selection", selection, p.selection}, {"lines", lines, p.lines},
                {"vouchers", vouchers, p.vouchers}, {"entries", entries, p.entries},      {"ledger marks", subMarked, p.subMarked},
                {"goods-shipped marks", enMarked, p.enMarked}, {"refund marks", refundMarked, p.refundMarked}};
    for (const auto &r : rows)
        if (r.floor != r.product)
            std::fprintf(stderr, "WARNING: %s writes %d %s rows, the product %d\n", what, r.floor, r.name, r.product);
}

void countWrittenBack(db::Connection &c, PzCounts &k) {
    k.entries = countRows(c, QStringLiteral("dz_AccVouch"));
    const QString marked = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NOT NULL AND %2 NOT LIKE 'PZ-%'");
    k.subMarked = c.scalar(marked.arg(QStringLiteral("Qv_Subsidiary"), QStringLiteral("cPZID"))).toInt();
    k.enMarked = c.scalar(marked.arg(QStringLiteral("Qv_EnSubsidiary"), QStringLiteral("cPZID"))).toInt();
    k.refundMarked = c.scalar(marked.arg(QStringLiteral("yk_drawback"), QStringLiteral("cCredenceCode"))).toInt();
}

void warnUnaccounted(db::Connection &c, const QString &lines) {
    db::requirePlainIdentifier(lines);
    const auto rows = c.query(QStringLiteral("SELECT strCodeTypeDis, strCodeType, cSource, COUNT(*) FROM %1 WHERE COALESCE(trim(cCode), '') = '' "
                                             "GROUP BY strCodeTypeDis, strCodeType, cSource ORDER BY 1, 2, 3")
                                  .arg(lines))
                          .rows();
    for (const auto &r : rows)
        std::fprintf(stderr, "WARNING: %d lines of type %s / %s (%s) without account\n", r.value(3).toInt(), qPrintable(r.value(0).toString()),
                     qPrintable(r.value(1).toString()), qPrintable(r.value(2).toString()));
}

} // namespace bench
