// Digests of the voucher lines: per document type the items of the digest set-up, each with the
// separator, cut to 60 characters; lines still without one take their document type name.
// Item names become SQL only through the lists of known columns; texts are bound.
#include "vouchers/ModPz.h"
#include "vouchers/ModPzFill.h"

#include "suite/DigestSet.h"
#include "vouchers/PzLinesTable.h"

namespace ledgerwick::modpz {

using namespace fill;

namespace {

struct Expr {
    QStringList terms;
    db::Params params;
    bool readsAccount = false;  // names the line's account or its name
    bool warehouse = false, rdStyle = false;  // reads the joined warehouse or receipt-type name
};

// A term that adds value and the separator when the tested text is not empty.
void conditional(Expr &e, const QString &test, const QString &value, const QString &sep) {
    e.terms << QStringLiteral("CASE WHEN COALESCE(%1, '') = '' THEN '' ELSE %2 || ? END").arg(test, value);
    e.params << sep;
}

QString dotted(const QString &col) { return QStringLiteral("replace(substr(CAST(%1 AS VARCHAR(30)), 1, 10), '-', '.')").arg(col); }

QString knownLineColumn(const QString &name) {
    for (const QString &col : pzlines::Columns())
        if (col.compare(name, Qt::CaseInsensitive) == 0 && col != QLatin1String("AutoID")) return col;
    return {};
}

// The fixed text of cdigsetdefine1..5: appended with the separator when the row exists.
void fixedText(Expr &e, const QString &makeType, const QString &item, const QString &sep) {
    const db::Recordset rs = conn().query(QStringLiteral("SELECT COALESCE(cFieldValue, '') AS v FROM Vx_VouchersDigestDefine "
                                                         "WHERE cMakeType = ? AND cSubID = 'Qv' AND lower(cField) = ? AND LocaleId = ? "
                                                         "ORDER BY AutoID LIMIT 1"),
                                          {makeType == QLatin1String("04") ? QStringLiteral("25") : makeType, item, LocaleId()});
    if (rs.isEmpty()) return;
    e.terms << QStringLiteral("?");
    e.params << rs.value(0).toString().trimmed() + sep;
}

// Terms every digest knows; false when the item is none of them.
bool commonTerm(Expr &e, const QString &t, const QString &item, const QString &makeType, const QString &sep) {
    if (item == QLatin1String("dvoudate") || item == QLatin1String("ddate")) {
        const QString d = dotted(t + QStringLiteral(".cVouDate"));
        conditional(e, d, d, sep);
    } else if (item == QLatin1String("dveridate") || item == QLatin1String("cdefine4") || item == QLatin1String("cdefine6")) {
        const QString d = dotted(t + QLatin1Char('.') + knownLineColumn(item));
        conditional(e, d, d, sep);
    } else if (item == QLatin1String("cdefine5") || item == QLatin1String("cdefine7") || item == QLatin1String("cdefine15") ||
               item == QLatin1String("cdefine16")) {
        const QString v = QStringLiteral("CAST(%1.%2 AS VARCHAR(12))").arg(t, knownLineColumn(item));
        conditional(e, v, v, sep);
    } else if (item.startsWith(QLatin1String("cdigsetdefine")) && item.size() == 14 && item.back() >= QLatin1Char('1') &&
               item.back() <= QLatin1Char('5')) {
        fixedText(e, makeType, item, sep);
    } else {
        return false;
    }
    return true;
}

QString makeTypeOf(const QString &vouType) {
    const QString k = vouType.left(2);
    if (k == QLatin1String("27")) return QStringLiteral("26");
    if (k == QLatin1String("06")) return QStringLiteral("05");
    return k;
}

QStringList digestItems(const QString &makeType) {
    QStringList out;
    db::Recordset rs = suite::ReadDigestSet(conn(), QStringLiteral("Qv"), makeType);
    for (const auto &row : rs.rows()) out << row.value(rs.indexOf(QStringLiteral("cfield"))).toString().trimmed().toLower();
    return out;
}

// The digest of the lines of one document type, as an expression over the line.
Expr digestByVouType(const QString &t, const QString &vouType, const QString &sep) {
    const QString makeType = makeTypeOf(vouType);
    const QStringList items = digestItems(makeType);
    Expr e;
    if (items.isEmpty()) e.terms << t + QStringLiteral(".cMemo");
    for (const QString &item : items) {
        if (commonTerm(e, t, item, makeType, sep)) continue;
        if (item == QLatin1String("cvouchname")) {
            const QString v = QStringLiteral("rtrim(%1.cVouTypeName)").arg(t);
            conditional(e, v, v, sep);
        } else if (item == QLatin1String("cwhname")) {
            const QString v = QStringLiteral("rtrim(dwh.cWhName)");
            conditional(e, v, v, sep);
            e.warehouse = true;
        } else if (item == QLatin1String("crdname")) {
            const QString v = QStringLiteral("rtrim(drd.cRdName)");
            conditional(e, v, v, sep);
            e.rdStyle = true;
        } else if (const QString col = knownLineColumn(item); !col.isEmpty()) {
            if (col.compare(QLatin1String("cCode"), Qt::CaseInsensitive) == 0 || col.compare(QLatin1String("cCodeName"), Qt::CaseInsensitive) == 0)
                e.readsAccount = true;
            const QString v = QStringLiteral("rtrim(CAST(%1.%2 AS VARCHAR(3000)))").arg(t, col);
            conditional(e, v, v, sep);
        }  // an unknown item adds nothing
    }
    return e;
}

Expr provisionDigest(const QString &t, const QString &sep) {
    const QString makeType = QStringLiteral("47");
    const QStringList items = digestItems(makeType);
    QStringList headColumns;
    if (!items.isEmpty()) headColumns = db::tableColumns(conn(), QStringLiteral("Qv_DecReady"));
    Expr e;
    if (items.isEmpty()) e.terms << t + QStringLiteral(".cVouTypeName");
    for (const QString &item : items) {
        if (commonTerm(e, t, item, makeType, sep)) continue;
        if (item == QLatin1String("cvouchname")) {
            conditional(e, t + QStringLiteral(".cVouTypeName"), t + QStringLiteral(".cVouTypeName"), sep);
        } else if (item == QLatin1String("cdepname")) {
            conditional(e, t + QStringLiteral(".cDepName"), t + QStringLiteral(".cDepName"), sep);
        } else if (headColumns.contains(item)) {
            const QString v = QStringLiteral("(SELECT CAST(h.%2 AS VARCHAR(3000)) FROM Qv_DecReadys ds JOIN Qv_DecReady h ON h.ID = ds.ID "
                                             "WHERE ds.AutoID = %1.iQvSubID)")
                                  .arg(t, item);
            conditional(e, v, v, sep);
        }
    }
    return e;
}

} // namespace

namespace fill {

LineDigests lineDigests(const QString &table) {
    const QString t = QStringLiteral("l");
    QString sep = session().option(QStringLiteral("Dz"), QStringLiteral("cSepChar"));
    if (sep.isEmpty()) sep = QStringLiteral("_");
    const db::Recordset types =
        conn().query(QStringLiteral("SELECT DISTINCT cVouType FROM %1 WHERE bCreateDegist = 1 AND cVouType IS NOT NULL ORDER BY cVouType").arg(table));
    LineDigests out;
    QString cases;
    bool warehouse = false, rdStyle = false;
    for (const auto &row : types.rows()) {
        const QString type = row.value(0).toString();
        const bool provision = type == QLatin1String("47");
        const Expr e = provision ? provisionDigest(t, sep) : digestByVouType(t, type, sep);
        const QString expr = e.terms.isEmpty() ? QStringLiteral("''") : e.terms.join(QStringLiteral("\n || "));
        // provision lines take theirs whatever their own mark
        cases += provision ? QStringLiteral("WHEN %1.cVouType = '47' ").arg(t)
                           : QStringLiteral("WHEN %1.cVouType = ? AND %1.bCreateDegist = 1 ").arg(t);
        if (!provision) out.params << type;
        cases += QStringLiteral("THEN substr(%1, 1, 60)\n").arg(expr);
        out.params += e.params;
        out.readsAccount = out.readsAccount || e.readsAccount;
        warehouse = warehouse || e.warehouse;
        rdStyle = rdStyle || e.rdStyle;
    }
    // the names by their keys (each the table's primary key): joined once, not looked up per line
    if (warehouse) out.joins += QStringLiteral(" LEFT JOIN WareHouse dwh ON dwh.cWhCode = %1.cWhCode").arg(t);
    if (rdStyle) out.joins += QStringLiteral(" LEFT JOIN Rd_Style drd ON drd.cRdCode = %1.cRdCode").arg(t);
    const QString digest = cases.isEmpty() ? t + QStringLiteral(".cDigest") : QStringLiteral("CASE %1ELSE %2.cDigest END").arg(cases, t);
    out.expr = QStringLiteral("COALESCE(NULLIF(%1, ''), substr(%2.cVouTypeName, 1, 60))").arg(digest, t);
    return out;
}

} // namespace fill

void MakePzDigests() {
    const QString t = lines();
    // every type's digest and the type name where none results, in one pass over the lines
    const LineDigests d = lineDigests(t);
    conn().execute(QStringLiteral("UPDATE %1 SET cDigest = x.d FROM (SELECT l.AutoID AS id, %2 AS d FROM %1 l%3) x WHERE x.id = %1.AutoID")
                       .arg(t, d.expr, d.joins),
                   d.params);
}

} // namespace ledgerwick::modpz
