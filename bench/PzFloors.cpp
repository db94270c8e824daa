/*
 * Rebuilds the steps from open stock documents to ledger entries as set-based SQL and compares the
 * resulting row counts with another set of counts. Rows pass through floor_list, floor_sel, a
 * lines table named by the caller, and floor_if, from which the last statement copies entries into
 * dz_AccVouch. The functions share no state but the database, and the table writers drop and
 * recreate their target, so an earlier result is lost. writeLinesFloor writes neither cCode nor
 * strClue, while writeInterfaceFloor joins on the one and groups by both, so they must be filled
 * between the two calls.
 */
#include "PzFloors.h"

#include "db/Catalog.h"
#include "ledger/VoucherInterface.h"

#include "vouchers/ModPz.h"
#include "vouchers/ModPzFill.h"
#include "vouchers/PzLinesTable.h"

#include <cstdio>

namespace bench {

using namespace ledgerwick;

int countRows(db::Connection &c, const QString &table) {
    // A table name cannot be bound as a parameter and is joined into the statement text, so it has
    // to pass the identifier check before the query is built.
    db::requirePlainIdentifier(table);
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

// Publishes the counts as benchmark counters. The three mark counts and the four split counts are
// summed, so a shift between two of them that keeps the sum does not show here; compare looks at
// them one by one.
void PzCounts::report(benchmark::State &state) const {
    state.counters["list"] = list;
    state.counters["selected"] = selection;
    state.counters["lines"] = lines;
    state.counters["vouchers"] = vouchers;
    state.counters["entries"] = entries;
    state.counters["marked"] = subMarked + enMarked + refundMarked;
    state.counters["splits"] = subSplitCoded + subSplitMarked + enSplitCoded + enSplitMarked;
    state.counters["provisions"] = provisionsMarked;
}

// Prints a line to stderr for each count that differs and carries on, so a mismatch neither stops
// the run nor reaches the caller. This object holds the floor's counts and p those of the product.
void PzCounts::compare(const PzCounts &p, const char *what) const {
    // Pairs each printed name with the same field of both objects. A field added to PzCounts is
    // left uncompared until it gets a row here.
    const struct {
        const char *name;
        int floor, product;
    } rows[] = {{"list", list, p.list},           {"selection", selection, p.selection}, {"lines", lines, p.lines},
                {"vouchers", vouchers, p.vouchers}, {"entries", entries, p.entries},      {"ledger marks", subMarked, p.subMarked},
                {"goods-shipped marks", enMarked, p.enMarked}, {"refund marks", refundMarked, p.refundMarked},
                {"ledger split accounts", subSplitCoded, p.subSplitCoded}, {"ledger split marks", subSplitMarked, p.subSplitMarked},
                {"goods-shipped split accounts", enSplitCoded, p.enSplitCoded},
                {"goods-shipped split marks", enSplitMarked, p.enSplitMarked}, {"provision marks", provisionsMarked, p.provisionsMarked},
                {"entry values", entryValues, p.entryValues}};
    for (const auto &r : rows)
        if (r.floor != r.product)
            std::fprintf(stderr, "WARNING: %s writes %d %s rows, the product %d\n", what, r.floor, r.name, r.product);
    // Walks the columns known to this object only. A column missing from p reads as 0 and is
    // reported if the count here is not 0, but a column that only p knows goes unnoticed.
    for (auto it = entryValuesByColumn.begin(); it != entryValuesByColumn.end(); ++it)
        if (it.value() != p.entryValuesByColumn.value(it.key()))
            std::fprintf(stderr, "WARNING: %s writes %d values of entry column %s, the product %d\n", what, it.value(),
                         qPrintable(it.key()), p.entryValuesByColumn.value(it.key()));
}

// Fills the counts that can be read from the ledger and from the documents marked with a voucher.
// The fields list, selection, lines and vouchers are left as they were, so the caller has to set
// them.
void countWrittenBack(db::Connection &c, PzCounts &k) {
    k.entries = countRows(c, QStringLiteral("dz_AccVouch"));
    QStringList values;
    // COUNT over a column skips NULL, so these figures show how many values were written per
    // column, not just how many rows. Two runs with equal row counts still differ here if one of
    // them leaves, say, cDept_ID empty.
    for (const char *col : {"iYear", "iPeriod", "cSign", "iNo_Id", "inid", "dBill_Date", "cBill", "cDigest", "cCode", "md", "mc", "md_f",
                            "mc_f", "nfrat", "nd_s", "nc_s", "cexch_name", "cDept_ID", "cPerson_ID", "cCus_ID", "cSup_ID", "cItem_ID",
                            "cItem_Class", "cOutAccSet", "cOutSysName", "cOutNo_Id", "cOutBillSign", "cOutId", "iFlag", "iBook"})
        values << QStringLiteral("COUNT(%1)").arg(QLatin1String(col));
    // All the column counts come from one statement, so the table is not queried once per column.
    // The result is a single row whose positions follow the order of the values list.
    const auto counted = c.query(QStringLiteral("SELECT %1 FROM dz_AccVouch").arg(values.join(QStringLiteral(", ")))).rows().value(0);
    // The total is added up below, so it has to start from zero for a PzCounts object that is used
    // again.
    k.entryValues = 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        k.entryValues += counted.value(int(i)).toInt();
        // Cuts the column name back out of the expression: COUNT(iYear) loses its first six
        // characters and its closing bracket and leaves iYear, which is the key that compare looks
        // up.
        k.entryValuesByColumn.insert(values[i].mid(6).chopped(1), counted.value(int(i)).toInt());
    }
    // Marks starting with PZ- are left out, so only the others count as written back. Both
    // arguments go in with one call, which puts the column name in both places where the second
    // marker stands.
    const QString marked = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NOT NULL AND %2 NOT LIKE 'PZ-%'");
    k.subMarked = c.scalar(marked.arg(QStringLiteral("Qv_Subsidiary"), QStringLiteral("cPZID"))).toInt();
    k.enMarked = c.scalar(marked.arg(QStringLiteral("Qv_EnSubsidiary"), QStringLiteral("cPZID"))).toInt();
    k.refundMarked = c.scalar(marked.arg(QStringLiteral("yk_drawback"), QStringLiteral("cCredenceCode"))).toInt();
    k.subSplitMarked = c.scalar(marked.arg(QStringLiteral("Qv_Subsidiary_STSub"), QStringLiteral("cDifPZid"))).toInt();
    k.enSplitMarked = c.scalar(marked.arg(QStringLiteral("Qv_EnSubsidiary_STSub"), QStringLiteral("cDifPZid"))).toInt();
    k.provisionsMarked = c.scalar(marked.arg(QStringLiteral("Qv_DecReady"), QStringLiteral("cPZID"))).toInt();
    // COALESCE gives the first of the six codes that is not NULL, so a split row counts once
    // whether one or all of its accounts are set. An empty string counts as set.
    const QString coded = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COALESCE(cInvStdCode, cInvStdOppCode, cLaborStdCode, "
                                         "cManuFixCode, cManuVarCode, cOmCode) IS NOT NULL");
    k.subSplitCoded = c.scalar(coded.arg(QStringLiteral("Qv_Subsidiary_STSub"))).toInt();
    k.enSplitCoded = c.scalar(coded.arg(QStringLiteral("Qv_EnSubsidiary_STSub"))).toInt();
}

// Reports the lines that still have no account, grouped by their texts and source, so that one
// missing account setting gives one warning with a count and not one per line. A NULL, an empty
// and an all-blank cCode are treated alike.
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

// Builds floor_list from four kinds of source, told apart by cSource: Sub, En, Yk and Dec. iSrcID
// holds the key of the source row, and writeLinesFloor uses it to join back. The flag bSel is not
// written here, so it depends on the table definition or on a later update which rows
// writeSelectionFloor takes.
void writeListFloor(db::Connection &c, int year) {
    // The first three sources fill these columns by position, so a change in the order here has to
    // be made in each of their SELECT lists as well. The provision insert names its own shorter
    // list.
    const QString cols = QStringLiteral("dKeepDate, dVouDate, cVouchName, cVouCode, cWhName, cRdName, cAccounter, cVouType, "
                                        "cWhcode, cRdCode, cAccDepName, cAccDepCode, cDepCode, cBusCode, MainID, id, cBusTypeDis, "
                                        "cSrcVouType, cWhValueStyleDis, cSource, iSrcID, iRdsID, cBusType, psvsid, cMemo");
    // Joins the display names for a source row under alias t. The text holds three placeholders
    // for the locale, and they stand before the year in the finished statement, so the parameter
    // lists must give the locale three times and then the year. They are LEFT JOINs, so a row with
    // an unknown code stays and merely lacks its name.
    auto names = [](const char *t) {
        return QStringLiteral("LEFT JOIN VouchType ON VouchType.cVouchType = %1.cVouType "
                              "LEFT JOIN Rd_Style ON Rd_Style.cRdCode = %1.cRdCode "
                              "LEFT JOIN Department ON Department.cDepCode = %1.cAccDep "
                              "LEFT JOIN Warehouse ON Warehouse.cWhCode = %1.cWhCode "
                              "LEFT JOIN Vx_Enum n ON n.EnumType = 'Qv.VchType' AND n.LocaleId = ? AND n.EnumCode = VouchType.cVouchName "
                              "LEFT JOIN Vx_Enum b ON b.EnumType = 'Qv.Bustype' AND b.LocaleId = ? AND b.EnumCode = COALESCE(%1.cBusType, '') "
                              "LEFT JOIN Vx_Enum v ON v.EnumType = 'Qv.ValueStyle' AND v.LocaleId = ? AND v.EnumCode = Warehouse.cWhValueStyle ")
            .arg(QString::fromLatin1(t));
    };
    // The order of insertion decides the AutoID of the list rows, and the selection is later
    // copied in AutoID order. The closing s.AutoID makes the order definite where type, date, code
    // and warehouse are equal.
    const QString order = QStringLiteral(" ORDER BY s.cVouType NULLS FIRST, s.dKeepDate NULLS FIRST, s.cVouCode NULLS FIRST, "
                                         "s.cWhCode NULLS FIRST, s.AutoID");
    const QString locale = modpz::LocaleId();
    // A table left by an earlier run would make the CREATE fail or mix old rows into the new list.
    c.execute(QStringLiteral("DROP TABLE IF EXISTS floor_list"));
    c.execute(QStringLiteral("CREATE TABLE floor_list (AutoID %1, %2)").arg(modpz::fill::identity(c), modpz::BillListColumnsDdl()));
    // Takes the year's rows that have no voucher yet. Rows of type 20 are dropped when the amount
    // and both differences are zero or NULL, as they would move nothing. Dates are cut to their
    // first ten characters, which drops a time part.
    c.execute(QStringLiteral("INSERT INTO floor_list (%1) SELECT substr(CAST(s.dKeepDate AS TEXT), 1, 10), "
                             "substr(CAST(s.dVouDate AS TEXT), 1, 10), n.EnumName, s.cVouCode, Warehouse.cWhName, Rd_Style.cRdName, "
                             "s.cAccounter, s.cVouType, s.cWhCode, Rd_Style.cRdCode, Department.cDepName, s.cAccDep, s.cDepCode, "
                             "s.cBusCode, s.iPZID, s.ID, b.EnumName, s.cSRCVouType, v.EnumName, 'Sub', s.AutoID, s.ID, "
                             "COALESCE(s.cBusType, ''), s.psvsid, s.cMemo "
                             "FROM Qv_Subsidiary s %2"
                             "WHERE s.iYear = ? AND s.cPZID IS NULL AND s.cVouType NOT IN ('33', '34')"
                             " AND NOT (s.cVouType = '20' AND COALESCE(s.iAInPrice, 0) = 0 AND COALESCE(s.iDebitDifCost, 0) = 0"
                             " AND COALESCE(s.iCreditDifCost, 0) = 0)%3")
                  .arg(cols, names("s"), order),
              {locale, locale, locale, year});
    // dispatches and invoices stand twice (every row is neither an adjustment nor standard
    // costed), adjustments of standard costing once
    const QString en = QStringLiteral("INSERT INTO floor_list (%1) SELECT substr(CAST(s.dKeepDate AS TEXT), 1, 10), "
                                      "substr(CAST(s.dVouDate AS TEXT), 1, 10), n.EnumName, s.cVouCode, Warehouse.cWhName, "
                                      "Rd_Style.cRdName, s.cAccounter, s.cVouType, s.cWhCode, Rd_Style.cRdCode, Department.cDepName, "
                                      "s.cAccDep, s.cDepCode, '', s.iEnID, s.OutID, b.EnumName, '', v.EnumName, 'En', s.AutoID, NULL, "
                                      "s.cBusType, NULL, s.cMemo FROM Qv_EnSubsidiary s %2"
                                      "WHERE s.iYear = ? AND s.cPZID IS NULL AND s.bPZ = 1 AND %3%4")
                               .arg(cols, names("s"));
    // Together the three runs give the doubling. A row of type 26 without a memo passes this
    // condition and the next one; with the standard costing memo it passes this one and the last.
    // A row of type 66 fails here and passes exactly one of the other two. writeLinesFloor relies
    // on grouping by iSrcID to undo the doubling.
    c.execute(en.arg(QStringLiteral("s.cVouType <> '66'"), order), {locale, locale, locale, year});
    // COALESCE is needed because a NULL memo compared with a text gives NULL, and such rows would
    // then be lost.
    c.execute(en.arg(QStringLiteral("COALESCE(s.cMemo, '') <> '标准成本计算'"), order), {locale, locale, locale, year});
    c.execute(en.arg(QStringLiteral("s.cMemo = '标准成本计算'"), order), {locale, locale, locale, year});
    // Refunds give one list row per invoice line, with the invoice line as iSrcID and the refund
    // header as MainID. Sale type, Rd_Style and department are inner joins, so a refund line
    // without one of them does not reach the list. Only two names are looked up by locale, hence
    // two parameters.
    c.execute(QStringLiteral("INSERT INTO floor_list (%1) SELECT NULL, substr(CAST(d.dDate AS TEXT), 1, 10), n.EnumName, d.cCode, '', "
                             "Rd_Style.cRdName, '', '63', '', Rd_Style.cRdCode, Department.cDepName, d.cDepCode, '', '', d.ID, "
                             "x.InvoiceAutoID, b.EnumName, '', '', 'Yk', x.InvoiceAutoID, NULL, x.cBusType, NULL, '' "
                             "FROM yk_drawback d JOIN yk_drawbackdetailex x ON x.ID = d.ID JOIN SaleType ON SaleType.cSTCode = x.cSTCode "
                             "JOIN Rd_Style ON Rd_Style.cRdCode = SaleType.cRdCode JOIN Department ON Department.cDepCode = d.cDepCode "
                             "LEFT JOIN VouchType ON VouchType.cVouchType = d.cVouchType "
                             "LEFT JOIN Vx_Enum n ON n.EnumType = 'Qv.VchType' AND n.LocaleId = ? AND n.EnumCode = VouchType.cVouchName "
                             "LEFT JOIN Vx_Enum b ON b.EnumType = 'Qv.Bustype' AND b.LocaleId = ? AND b.EnumCode = x.cBusType "
                             "WHERE d.cVouchType = 'Yk63' AND d.cCredenceCode IS NULL AND d.iState = 2 "
                             "ORDER BY d.dDate NULLS FIRST, d.cCode NULLS FIRST, x.InvoiceAutoID")
                  .arg(cols),
              {locale, locale});
    // Provisions give one row per detail line that has an amount provided or reversed. A cPZID of
    // blanks counts as no voucher here, unlike the plain NULL test used for the other sources.
    c.execute(QStringLiteral("INSERT INTO floor_list (dKeepDate, dVouDate, cVouchName, cVouCode, cAccounter, cVouType, cAccDepName, "
                             "cAccDepCode, MainID, cSource, iSrcID) SELECT substr(CAST(d.dVeriDate AS TEXT), 1, 10), "
                             "substr(CAST(d.dDate AS TEXT), 1, 10), 'provision', d.cDecCode, d.cVeriPerson, d.cVouchType, "
                             "Department.cDepName, d.cDepCode, d.ID, 'Dec', x.AutoID FROM Qv_DecReady d "
                             "JOIN Qv_DecReadys x ON x.ID = d.ID LEFT JOIN Department ON Department.cDepCode = d.cDepCode "
                             "WHERE d.cVouchType = '47' AND COALESCE(rtrim(d.cPZID), '') = '' AND (x.iThisPrice <> 0 OR x.iThisRePrice <> 0) "
                             "ORDER BY d.ID, x.AutoID"));
}

// Copies the rows with a nonzero bSel from the given list into floor_sel; a NULL flag is not
// selected. The list may be floor_list or another table with the same columns.
void writeSelectionFloor(db::Connection &c, const QString &list) {
    db::requirePlainIdentifier(list);
    // The same list serves as INSERT columns and as SELECT columns, so the two cannot drift apart.
    // The rows get a new AutoID, while iSrcID still leads back to the source row.
    const QString cols = QStringLiteral("bSel, dKeepDate, dVouDate, cVouchName, cVouCode, cWhName, cRdName, cAccounter, cVouType, "
                                        "cWhcode, cRdCode, cAccDepName, cAccDepCode, cDepCode, cBusCode, MainID, id, cBusTypeDis, "
                                        "cSource, iSrcID, iRdsID, cBusType, cSrcVouType, psvsid");
    c.execute(QStringLiteral("DROP TABLE IF EXISTS floor_sel"));
    c.execute(QStringLiteral("CREATE TABLE floor_sel (AutoID %1, %2)").arg(modpz::fill::identity(c), modpz::SelectBillsColumnsDdl()));
    // Ordering by the old AutoID keeps the sequence of the list in the new numbering.
    c.execute(QStringLiteral("INSERT INTO floor_sel (%1) SELECT %1 FROM %2 WHERE bSel <> 0 ORDER BY AutoID").arg(cols, list));
}

namespace {

// The columns the lines floor writes: what the builders give a line before the fills.
const QStringList &lineColumns() {
    // Writer uses this order for the INSERT columns and for the SELECT expressions alike. The list
    // is split once and kept for later calls.
    static const QStringList c = QStringLiteral(
        "bSel cVouType cVouTypeName cVouCode strCodeTypeDis strCodeType iDebitPrice iCreditPrice iDebitQuantity iCreditQuantity "
        "iQvSubID iRdsID bCodeFlag cInvCode cInvName cDepCode cDepName cPersonCode cPersonName cCusCode cCusName cVouDate cBusType "
        "bRdFlag cWhCode cRdCode cMemo cSource cInvAddCode cInvStd iOriVouID iOriVouAutoID cOriVouType cStandby")
                                     .split(QLatin1Char(' '));
    return c;
}

using Values = QHash<QString, QString>;

// A row of alias a (a detail-ledger or goods-shipped row) reached from the selection row b.
Values rowValues(const QString &a, bool goodsShipped) {
    // The two ledgers keep the key of the document line under different names, OutID for goods
    // shipped and ID for the detail ledger. It goes into both iRdsID and iOriVouAutoID.
    const QString id = a + (goodsShipped ? QStringLiteral(".OutID") : QStringLiteral(".ID"));
    // The values are SQL expressions, not data. They use the aliases b, inv, dep, per and cus
    // besides a, so the FROM clause must contain the selection row and the joins made by archives.
    // Goods shipped always get bRdFlag 0.
    return {{"bSel", "b.bSel"}, {"cVouType", "b.cVouType"}, {"cVouTypeName", "b.cVouchName"}, {"cVouCode", "b.cVouCode"},
            {"iQvSubID", a + ".AutoID"}, {"iRdsID", id}, {"cInvCode", a + ".cInvCode"}, {"cInvName", "inv.cInvName"},
            {"cDepCode", "dep.cDepCode"}, {"cDepName", "dep.cDepName"}, {"cPersonCode", "per.cPersonCode"},
            {"cPersonName", "per.cPersonName"}, {"cCusCode", "cus.cCusCode"}, {"cCusName", "cus.cCusName"},
            {"cVouDate", a + ".dVouDate"}, {"cBusType", "b.cBusType"}, {"bRdFlag", goodsShipped ? QStringLiteral("0") : a + ".bRdFlag"},
            {"cWhCode", a + ".cWhCode"}, {"cRdCode", a + ".cRdCode"}, {"cMemo", a + ".cMemo"}, {"cSource", "b.cSource"},
            {"cInvAddCode", "inv.cInvAddCode"}, {"cInvStd", "inv.cInvStd"}, {"iOriVouID", a + ".iPZID"}, {"iOriVouAutoID", id},
            {"cOriVouType", a + ".cVouType"}};
}

// Entries of over win against those of v. The map v is taken by value, so the shared base maps
// such as sub and en stay unchanged from one insert to the next.
Values with(Values v, const Values &over) {
    for (auto it = over.begin(); it != over.end(); ++it) v.insert(it.key(), it.value());
    return v;
}

// Packs the part of a line that changes from insert to insert: two texts, both amounts, both
// quantities and the flag. All arguments are SQL expressions, so a fixed text has to arrive with
// its quotes, for example through lit.
Values amounts(const QString &dis, const QString &type, const QString &debit, const QString &credit, const QString &dq,
               const QString &cq, const QString &flag) {
    return {{"strCodeTypeDis", dis}, {"strCodeType", type}, {"iDebitPrice", debit}, {"iCreditPrice", credit},
            {"iDebitQuantity", dq}, {"iCreditQuantity", cq}, {"bCodeFlag", flag}};
}

// Joins the master data that rowValues reads. LEFT JOINs keep a line whose item, department,
// person or customer is unknown. The department is matched on cAccDep, not on cDepCode of the
// source row.
QString archives(const QString &a) {
    return QStringLiteral("LEFT JOIN Inventory inv ON inv.cInvCode = %1.cInvCode LEFT JOIN Department dep ON dep.cDepCode = %1.cAccDep "
                          "LEFT JOIN Person per ON per.cPersonCode = %1.cPersonCode LEFT JOIN Customer cus ON cus.cCusCode = %1.cCusCode ")
        .arg(a);
}

// Turns a map of column expressions and a FROM clause into one INSERT ... SELECT. It holds the
// connection by reference, so it must not outlive it.
struct Writer {
    db::Connection &c;
    QString target;
    void operator()(const Values &v, const QString &from, const db::Params &params) const {
        QStringList exprs;
        // A column without an entry in the map is written as NULL. The reverse case is silent: a
        // key that is missing from lineColumns is never read, so a misspelt name shows up only as
        // an empty column.
        for (const QString &col : lineColumns()) exprs << v.value(col, QStringLiteral("NULL"));
        // All four parts go in with a single arg call, which replaces the markers in one pass, so
        // text inside the expressions is not searched for markers again.
        c.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 %4").arg(target, lineColumns().join(QStringLiteral(", ")),
                                                                        exprs.join(QStringLiteral(", ")), from),
                  params);
    }
};

// Quotes a fixed text for use in SQL. Nothing is escaped, so the text must not contain a single
// quote.
QString lit(const char *s) { return QLatin1Char('\'') + QString::fromUtf8(s) + QLatin1Char('\''); }

// The thirteen difference items and five standard amounts of a split sp, family 'D' or 'S'.
const char *const kItems =
    "(SELECT 1 AS n, 'D' AS f, '材料量差' AS cItem UNION ALL SELECT 2, 'D', '材料价差' UNION ALL SELECT 3, 'D', '人工费用效率差' "
    "UNION ALL SELECT 4, 'D', '人工费用费率差' UNION ALL SELECT 5, 'D', '耗用半成品人工差异' UNION ALL SELECT 6, 'D', '固定制造费用效率差' "
    "UNION ALL SELECT 7, 'D', '固定制造费用费率差' UNION ALL SELECT 8, 'D', '耗用半成品固定制造差异' UNION ALL SELECT 9, 'D', '变动制造费用效率差' "
    "UNION ALL SELECT 10, 'D', '变动制造费用费率差' UNION ALL SELECT 11, 'D', '耗用半成品变动制造差异' UNION ALL SELECT 12, 'D', '委外加工费差异' "
    "UNION ALL SELECT 13, 'D', '耗用半成品委外加工费用差异' UNION ALL SELECT 14, 'S', '材料标准' UNION ALL SELECT 15, 'S', '人工标准' "
    "UNION ALL SELECT 16, 'S', '固定制造标准' UNION ALL SELECT 17, 'S', '变动制造标准' UNION ALL SELECT 18, 'S', '委外加工标准') k ";
// Picks the split column that belongs to the item number of kItems, so the two must be changed
// together. Item 2, for example, reads fInvPriceDif and item 14 reads fInvStdPrice; the ELSE
// stands for 18. The split has to be joined as sp and the items as k.
const char *const kItemAmount =
    "CASE k.n WHEN 1 THEN sp.fInvQuanDif WHEN 2 THEN sp.fInvPriceDif WHEN 3 THEN sp.fLbrQuanDif WHEN 4 THEN sp.fLbrPriceDif "
    "WHEN 5 THEN sp.fSemiLbrQuanDif WHEN 6 THEN sp.fManuFixQuanDif WHEN 7 THEN sp.fManuFixPriceDif WHEN 8 THEN sp.fSemiManuFixQuanDif "
    "WHEN 9 THEN sp.fManuVarQuanDif WHEN 10 THEN sp.fManuVarPriceDif WHEN 11 THEN sp.fSemiManuVarQuanDif WHEN 12 THEN sp.fOmCostDif "
    "WHEN 13 THEN sp.fSemiOmQuanDif WHEN 14 THEN sp.fInvStdPrice WHEN 15 THEN sp.fLaborStdPrice WHEN 16 THEN sp.fManuFixPrice "
    "WHEN 17 THEN sp.fManuVarPrice ELSE sp.fOmPrice END";
// Cross joined with a split el, this makes four rows out of one, one per cost element. The
// trailing blank after the alias is needed, as further SQL is appended directly.
const char *const kElements = "(SELECT 1 AS n, '人工费用' AS cElement UNION ALL SELECT 2, '固定制造费用' UNION ALL SELECT 3, '变动制造费用' "
                              "UNION ALL SELECT 4, '委外加工费用') k ";
// The element's total amount, chosen by the number from kElements; the ELSE stands for element 4.
const char *const kElementAmount =
    "CASE k.n WHEN 1 THEN el.fLaborStdPrice WHEN 2 THEN el.fManuFixPrice WHEN 3 THEN el.fManuVarPrice ELSE el.fOmPrice END";
// The element's cost per unit under the same numbering. It is multiplied by a quantity, whereas
// kElementAmount is used as it stands.
const char *const kElementCost = "CASE k.n WHEN 1 THEN el.fLaborStdCost WHEN 2 THEN el.fManuFixCost WHEN 3 THEN el.fManuVarCost ELSE el.fOmCost END";

} // namespace

// Joins each selected row back to its source ledger and writes its voucher lines, one INSERT per
// kind of line. A cross join with a small number table makes several lines out of one source row
// where needed. The target is rebuilt on each call, and goodsShippedStyle decides which credit
// line a consignment sale gets.
void writeLinesFloor(db::Connection &c, int year, const QString &sel, const QString &target, bool goodsShippedStyle) {
    db::requirePlainIdentifier(sel);
    db::requirePlainIdentifier(target);
    c.execute(QStringLiteral("DROP TABLE IF EXISTS ") + target);
    c.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(target, pzlines::ColumnsDdl(c.engine())));
    // a voucher's lines are found by its group id, as in the lines table
    c.execute(QStringLiteral("CREATE INDEX %1_clue ON %1 (strClue)").arg(target));
    const Writer insert{c, target};
    // A NULL business type has to become an empty text, since NOT IN and <> on NULL give NULL and
    // would drop the row from every insert that excludes certain types.
    const QString bus = QStringLiteral("COALESCE(s.cBusType, '')");
    const QString S = QStringLiteral("st.fInvStdPrice");
    // Flag for the stock side of a line: 1 when the row has an incoming amount, otherwise 2. flagC
    // is its mirror for the counter line, so the two lines of a pair carry opposite flags.
    const QString flagR = QStringLiteral("CASE WHEN s.iAInPrice IS NULL THEN 2 ELSE 1 END");
    const QString flagC = QStringLiteral("CASE WHEN s.iAInPrice IS NULL THEN 1 ELSE 2 END");
    // Gives the amount only if bRdFlag equals the flag, otherwise NULL. For the stock line an
    // amount of 80 with bRdFlag 1 becomes a debit of 80 and no credit.
    auto bySide = [](const QString &a, int flag) { return QStringLiteral("CASE WHEN s.bRdFlag = %1 THEN %2 END").arg(flag).arg(a); };
    // The opposite of bySide: NULL on the named side, the amount elsewhere. The counter of that
    // same row therefore has no debit and a credit of 80. A NULL bRdFlag fills both sides here,
    // while bySide fills neither.
    auto unlessSide = [](const QString &a, int flag) { return QStringLiteral("CASE WHEN s.bRdFlag = %1 THEN NULL ELSE %2 END").arg(flag).arg(a); };
    const Values sub = rowValues(QStringLiteral("s"), false);
    // Common FROM and WHERE for detail-ledger rows. It holds one placeholder, the year, so each
    // insert built on it passes exactly that. Rows that have gained a voucher since the selection
    // are left out.
    const QString subFrom = QStringLiteral("FROM %1 b JOIN Qv_Subsidiary s ON s.AutoID = b.iSrcID %3") + archives(QStringLiteral("s")) +
                            QStringLiteral("WHERE b.cSource = 'Sub' AND s.iYear = ? AND s.cPZID IS NULL AND %2");
    // The markers are numbered table, condition, joins, although the joins stand before the
    // condition in the text; hence the order of the arguments.
    auto fromSub = [&](const QString &joins, const QString &where) { return subFrom.arg(sel, where, joins); };
    // A LEFT JOIN, because direct sales take their amount from the ledger row and need a line even
    // without a split.
    const QString split = QStringLiteral("LEFT JOIN Qv_Subsidiary_STSub st ON st.iQvSubID = s.AutoID ");

    // inventory side of the material (direct sales at their own amounts); adjustments without
    // a standard amount move nothing
    const QString material = QStringLiteral("CASE WHEN %1 = '直运销售' THEN COALESCE(s.iAInPrice, s.iAOutPrice) ELSE %2 END").arg(bus, S);
    // Types 20 and 21 need a nonzero standard amount, while other types get a line even if the
    // amount is empty. Type 35 is left out here but does get a counter and a price difference line
    // below.
    insert(with(sub, amounts(lit("直接材料"), lit("存货"), bySide(material, 1), bySide(material, 0), "s.iAInQuantity", "s.iAOutQuantity", flagR)),
           fromSub(split, QStringLiteral("s.cVouType NOT IN ('47', '22', '35') AND %1 NOT IN ('直运采购', '委外加工', '差异调整') "
                                         "AND NOT (COALESCE(%2, 0) = 0 AND s.cVouType IN ('20', '21'))")
                              .arg(bus, S)),
           {year});
    // its counter side (goods shipped for dispatches); a counter that moves nothing is left out
    const QString counterText = QStringLiteral(
        "CASE WHEN s.cVouType IN ('05', '5', '3201') THEN '分期收款发出商品直接材料' "
        "WHEN s.cVouType IN ('06', '6') THEN '委托代销发出商品直接材料' ELSE '直接材料对方' END");
    // Direct sales swap the order of the two ledger amounts against the stock side, so that the
    // counter prefers the outgoing amount and the stock line the incoming one.
    const QString counter = QStringLiteral("CASE WHEN %1 = '直运销售' THEN COALESCE(s.iAOutPrice, s.iAInPrice) ELSE COALESCE(%2, 0) END").arg(bus, S);
    // The quantities are crossed as the amounts are: the outgoing quantity goes to the debit and
    // the incoming one to the credit. They stay NULL if there is no standard amount. The
    // goods-shipped types listed in the condition keep their line even at an amount of zero.
    insert(with(sub, amounts(counterText, counterText, unlessSide(counter, 1), unlessSide(counter, 0),
                             QStringLiteral("CASE WHEN %1 IS NOT NULL THEN s.iAOutQuantity END").arg(S),
                             QStringLiteral("CASE WHEN %1 IS NOT NULL THEN s.iAInQuantity END").arg(S), flagC)),
           fromSub(split, QStringLiteral("s.cVouType NOT IN ('47', '20', '21', '22') AND %1 NOT IN ('直运采购', '委外加工', '差异调整') "
                                         "AND (COALESCE(%2, 0) <> 0 OR s.cVouType IN ('05', '5', '3201', '06', '6'))")
                              .arg(bus, counter)),
           {year});
    // counters of adjustments: their differences
    const QString dd = QStringLiteral("COALESCE(s.iDebitDifCost, 0)"), cd = QStringLiteral("COALESCE(s.iCreditDifCost, 0)");
    // Here the amounts are crossed: with bRdFlag 1 and a debit difference of 12 the counter gets a
    // credit of 12, with bRdFlag 0 and a credit difference of 7 a debit of 7. The last condition
    // tests these same two expressions, so a row without a difference on its side gives no line.
    insert(with(sub, amounts(counterText, counterText, unlessSide(cd, 1), unlessSide(dd, 0),
                             QStringLiteral("CASE WHEN s.iCreditDifCost IS NOT NULL THEN s.iAOutQuantity END"),
                             QStringLiteral("CASE WHEN s.iDebitDifCost IS NOT NULL THEN s.iAInQuantity END"),
                             QStringLiteral("CASE WHEN s.iDebitDifCost IS NULL THEN 1 ELSE 2 END"))),
           fromSub(QString(), QStringLiteral("s.cVouType IN ('20', '21', '22') AND %1 NOT IN ('直运采购', '委外加工', '直运销售', '期末处理', '差异调整') "
                                             "AND COALESCE(%2, 0) - COALESCE(%3, 0) <> 0")
                                  .arg(bus, unlessSide(cd, 1), unlessSide(dd, 0))),
           {year});
    // cost elements of the split and their counters
    const QString elements = QStringLiteral("JOIN Qv_Subsidiary_STSub el ON el.iQvSubID = s.AutoID CROSS JOIN ") + QString::fromUtf8(kElements);
    const QString elementAmount = QStringLiteral("round(%1, 2)").arg(QString::fromUtf8(kElementAmount));
    const QString elementCost = QString::fromUtf8(kElementCost);
    // Shuts out both direct-shipment types by their common first two characters, and variance
    // adjustments, which have their own inserts below.
    const QString notDirect = QStringLiteral("substr(%1, 1, 2) <> '直运' AND %1 <> '差异调整'").arg(bus);
    // Types 01 and 70 follow a rule of their own: only subcontracting is excluded for them,
    // whereas the other types must satisfy notDirect. The comparison with 0 also drops elements
    // whose amount is NULL.
    insert(with(sub, amounts("k.cElement", "k.cElement", bySide(elementAmount, 1), bySide(elementAmount, 0), "NULL", "NULL", flagR)),
           fromSub(elements, QStringLiteral("((s.cVouType NOT IN ('01', '70', '22') AND %1) OR (s.cVouType IN ('01', '70') AND %2 <> '委外加工')) "
                                            "AND %3 <> 0")
                                 .arg(notDirect, bus, elementAmount)),
           {year});
    // The counter is worked out as quantity times unit cost, not copied from the element amount:
    // 10 pieces at 1.5 give 15. The outgoing quantity makes the debit and the incoming one the
    // credit. The filter still tests the element amount, so a counter is written for the same
    // elements as above, except that types 01 and 70 get none.
    insert(with(sub, amounts(QStringLiteral("CASE WHEN s.cVouType IN ('05', '5', '3201') THEN '分期收款发出商品' || k.cElement "
                                            "WHEN s.cVouType IN ('06', '6') THEN '委托代销发出商品' || k.cElement ELSE k.cElement || '对方' END"),
                             "k.cElement", QStringLiteral("round(s.iAOutQuantity * %1, 2)").arg(elementCost),
                             QStringLiteral("round(s.iAInQuantity * %1, 2)").arg(elementCost), "NULL", "NULL", flagC)),
           fromSub(elements, QStringLiteral("s.cVouType NOT IN ('01', '70', '22') AND %1 AND %2 <> 0").arg(notDirect, elementAmount)), {year});
    // material price differences
    const QString difNonZero = QStringLiteral("%1 - %2 <> 0").arg(dd, cd);
    // The ledger's two differences are copied to their own sides without looking at bRdFlag. A row
    // with 5 on both sides nets to zero and gives no line, except for type 35, which passes
    // without that test.
    insert(with(sub, amounts(lit("材料价差"), lit("材料价差"), "s.iDebitDifCost", "s.iCreditDifCost", "NULL", "NULL", flagR)),
           fromSub(QString(), QStringLiteral("((s.cVouType NOT IN ('47', '22', '01', '70', '05', '5', '3201', '06', '6', '32') AND %1 NOT IN "
                                             "('直运采购', '委外加工', '委外发料', '直运销售', '转换入库', '组装入库', '差异调整', '调拨入库') "
                                             "AND (%2 OR s.cVouType = '35')) OR (s.cVouType IN ('01', '70') AND %1 <> '委外加工' AND %2))")
                                  .arg(bus, difNonZero)),
           {year});
    // difference items of variance adjustments, and the counters of the hand-made ones
    const QString items = QStringLiteral("JOIN Qv_Subsidiary_STSub sp ON sp.iQvSubID = s.AutoID CROSS JOIN ") + QString::fromUtf8(kItems) +
                          QStringLiteral("LEFT JOIN JustInVouch j ON j.cJVCode = s.cVouCode ");
    const QString itemAmount = QString::fromUtf8(kItemAmount);
    // Restricts the items to family D, so the five standard amounts never appear for these
    // adjustments.
    const QString variance = QStringLiteral("s.cVouType = '21' AND %1 = '差异调整' AND k.f = 'D' AND COALESCE(%2, 0) <> 0").arg(bus, itemAmount);
    // A difference is written as a credit with its own sign, so a favourable and an unfavourable
    // one both stand on this side. A missing document or a NULL iJustType counts as 0 and
    // therefore gets this line and the counter.
    insert(with(sub, amounts("k.cItem", "k.cItem", "NULL", itemAmount, "NULL", "NULL", "2")),
           fromSub(items, variance + QStringLiteral(" AND COALESCE(j.iJustType, 0) IN (0, 1)")), {year});
    // Only type 0 gets the counter; for type 1 the item line stands without one from this insert.
    insert(with(sub, amounts("k.cItem || '对方'", "k.cItem || '对方'", QStringLiteral("COALESCE(%1, 0)").arg(itemAmount), "NULL", "NULL", "NULL", "1")),
           fromSub(items, variance + QStringLiteral(" AND COALESCE(j.iJustType, 0) = 0")), {year});

    // direct-shipment purchases: the invoice's goods, its tax and its payable
    insert(with(sub, with(amounts(lit("直接材料"), lit("存货"), "pl.iMoney", "NULL", "pl.iPBVQuantity", "NULL", "1"),
                          {{"cVouType", "'25'"}, {"cSource", "'ZY'"}, {"iOriVouID", "ph.PBVID"}, {"iOriVouAutoID", "pl.ID"}})),
           fromSub(QStringLiteral("LEFT JOIN PurBillVouchs pl ON pl.ID = s.ID LEFT JOIN PurBillVouch ph ON ph.PBVID = pl.PBVID "),
                   bus + QStringLiteral(" = '直运采购'")),
           {year});
    // One invoice line gives up to three lines here. With goods of 100, tax of 13 and a sum of
    // 113, the goods line above and the tax line are debits and the payable is a credit of 113.
    // Tax on lost goods is a debit with its sign turned, and the payable is left out when bPayment
    // is set.
    insert(with(sub, with(amounts("CASE k.n WHEN 1 THEN '税金' WHEN 2 THEN '进项税转出' ELSE '应付' END",
                                  "CASE k.n WHEN 1 THEN '税金' WHEN 2 THEN '进项税转出' ELSE '应付' END",
                                  "CASE k.n WHEN 1 THEN pbs.iTaxPrice WHEN 2 THEN -1 * pbs.mNLostTax END", "CASE WHEN k.n = 3 THEN pbs.iSum END",
                                  "CASE k.n WHEN 1 THEN pbs.iPBVQuantity WHEN 2 THEN pbs.iNLostQuan END",
                                  "CASE WHEN k.n = 3 THEN pbs.iPBVQuantity END", "CASE WHEN k.n = 3 THEN 2 ELSE 1 END"),
                          {{"cVouType", "'25'"}, {"cSource", "'ZY'"}, {"iOriVouID", "pb.PBVID"}, {"iOriVouAutoID", "pbs.ID"}})),
           fromSub(QStringLiteral("JOIN PurBillVouchs pbs ON pbs.ID = s.ID JOIN PurBillVouch pb ON pb.PBVID = pbs.PBVID "
                                  "CROSS JOIN (SELECT 1 AS n UNION ALL SELECT 2 UNION ALL SELECT 3) k "),
                   bus + QStringLiteral(" = '直运采购' AND ((k.n = 1 AND COALESCE(pbs.iTaxPrice, 0) <> 0) OR (k.n = 2 AND COALESCE(pbs.mNLostTax, 0) <> 0) "
                                        "OR (k.n = 3 AND COALESCE(pb.bPayment, 0) = 0 AND COALESCE(pbs.iSum, 0) <> 0))")),
           {year});

    // provisions and their reversals, each with its counter
    const QString provision = QStringLiteral("CASE WHEN x.n = 1 THEN l.iThisPrice ELSE l.iThisRePrice END");
    // Provisions have no row in the detail ledger, so their map is written out in full with the
    // aliases l for the detail and h for the header. It has no customer, and cStandby marks the
    // counter lines.
    const Values dec{{"bSel", "b.bSel"}, {"cVouType", "b.cVouType"}, {"cVouTypeName", "b.cVouchName"}, {"cVouCode", "b.cVouCode"},
                     {"iQvSubID", "l.AutoID"}, {"iRdsID", "h.ID"}, {"cInvCode", "l.cInvCode"}, {"cInvName", "inv.cInvName"},
                     {"cDepCode", "dep.cDepCode"}, {"cDepName", "dep.cDepName"}, {"cPersonCode", "per.cPersonCode"},
                     {"cPersonName", "per.cPersonName"}, {"cVouDate", "h.dDate"}, {"cBusType", "''"}, {"bRdFlag", "1"},
                     {"cWhCode", "l.cWhCode"}, {"cRdCode", "''"}, {"cMemo", "''"}, {"cSource", "'Dec'"}, {"cInvAddCode", "inv.cInvAddCode"},
                     {"cInvStd", "inv.cInvStd"}, {"iOriVouID", "h.ID"}, {"iOriVouAutoID", "l.AutoID"}, {"cOriVouType", "h.cVouchType"},
                     {"cStandby", "CASE WHEN y.n = 2 THEN '计提' END"}};
    // x: 1 provided (credit), 2 reversed (debit); y: 1 the provision line, 2 its counter
    insert(with(dec, amounts("CASE WHEN y.n = 1 THEN '计提' WHEN x.n = 1 THEN '直接材料' ELSE '直接材料对方' END",
                             "CASE WHEN y.n = 1 THEN '计提' ELSE '对方' END",
                             QStringLiteral("CASE WHEN x.n = y.n THEN NULL ELSE %1 END").arg(provision),
                             QStringLiteral("CASE WHEN x.n = y.n THEN %1 END").arg(provision), "NULL", "NULL",
                             "CASE WHEN x.n = y.n THEN 2 ELSE 1 END")),
           QStringLiteral("FROM %1 b JOIN Qv_DecReadys l ON l.AutoID = b.iSrcID JOIN Qv_DecReady h ON h.ID = l.ID "
                          "CROSS JOIN (SELECT 1 AS n UNION ALL SELECT 2) x CROSS JOIN (SELECT 1 AS n UNION ALL SELECT 2) y "
                          "LEFT JOIN Inventory inv ON inv.cInvCode = l.cInvCode LEFT JOIN Department dep ON dep.cDepCode = h.cDepCode "
                          "LEFT JOIN Person per ON per.cPersonCode = h.cPersonCode "
                          "WHERE b.cSource = 'Dec' AND b.cVouType = '47' AND COALESCE(%2, 0) > 0")
               .arg(sel, provision),
           {});

    // goods shipped: each row once, though the list may name it twice
    const Values en = rowValues(QStringLiteral("e"), true);
    // The subquery keeps the lowest AutoID per source row, which undoes the doubling made by
    // writeListFloor; without it the amounts would be posted twice. The markers here are table,
    // joins, condition, unlike in fromSub.
    const QString enFrom = QStringLiteral("FROM (SELECT iSrcID, MIN(AutoID) AS id FROM %1 WHERE cSource = 'En' GROUP BY iSrcID) f "
                                          "JOIN %1 b ON b.AutoID = f.id JOIN Qv_EnSubsidiary e ON e.AutoID = f.iSrcID %2") +
                           archives(QStringLiteral("e")) + QStringLiteral("WHERE e.iYear = ? AND e.cPZID IS NULL AND %3");
    const QString enBus = QStringLiteral("COALESCE(e.cBusType, '')");
    const QString consignment = QStringLiteral("substr(%1, 1, 2) = '委托'").arg(enBus);
    const QString sales = QStringLiteral("e.cVouType IN ('26', '27', '28', '29', '65')");
    // An inner join, so goods-shipped rows without a split give no material lines.
    const QString enSplit = QStringLiteral("JOIN Qv_EnSubsidiary_STSub st ON st.iQvEnSubID = e.AutoID ");
    // y: 1 the consignment's stock line (unless goods shipped carry their own account), 2 the
    // goods-shipped line, 3 the counter
    insert(with(en, amounts(QStringLiteral("CASE y.n WHEN 1 THEN '直接材料' WHEN 2 THEN CASE WHEN %1 THEN '委托代销发出商品直接材料' "
                                           "ELSE '分期收款发出商品直接材料' END ELSE '直接材料对方' END")
                                .arg(consignment),
                            "CASE y.n WHEN 1 THEN '存货' WHEN 2 THEN '发出商品' ELSE '对方' END", "CASE WHEN y.n = 3 THEN st.fInvStdPrice END",
                            "CASE WHEN y.n < 3 THEN st.fInvStdPrice END", "CASE WHEN y.n = 3 THEN e.iAOutQuantity END",
                            "CASE WHEN y.n < 3 THEN e.iAOutQuantity END", "CASE WHEN y.n = 3 THEN 1 ELSE 2 END")),
           enFrom.arg(sel, enSplit + QStringLiteral("CROSS JOIN (SELECT 1 AS n UNION ALL SELECT 2 UNION ALL SELECT 3) y "),
                      sales + QStringLiteral(" AND ((y.n = 1 AND %1 AND %2) OR (y.n = 2 AND %3 IN %4) "
                                             "OR (y.n = 3 AND %3 IN ('委托', '委托代销', '分期收款', '普通销售') AND COALESCE(st.fInvStdPrice, 0) <> 0))")
                                  .arg(goodsShippedStyle ? QStringLiteral("1 = 0") : QStringLiteral("1 = 1"), consignment, enBus,
                                       goodsShippedStyle ? QStringLiteral("('委托', '委托代销', '分期收款', '普通销售')")
                                                         : QStringLiteral("('分期收款', '普通销售')"))),
           {year});
    // The number table y doubles each element into the goods-shipped line (1) and its counter (2).
    const QString enElements = QStringLiteral("JOIN Qv_EnSubsidiary_STSub el ON el.iQvEnSubID = e.AutoID CROSS JOIN ") + QString::fromUtf8(kElements) +
                               QStringLiteral("CROSS JOIN (SELECT 1 AS n UNION ALL SELECT 2) y ");
    // The amount is used unrounded here, unlike in the detail-ledger lines, and the same
    // expression feeds both sides, so the two lines match.
    const QString enAmount = QString::fromUtf8(kElementAmount);
    // The credit goes to the goods-shipped line and the debit to the counter. Both carry the same
    // strCodeType, so only the display text and the flag tell them apart.
    insert(with(en, amounts(QStringLiteral("CASE WHEN y.n = 2 THEN k.cElement || '对方' WHEN %1 THEN '委托代销发出商品' || k.cElement "
                                           "ELSE '分期收款发出商品' || k.cElement END")
                                .arg(consignment),
                            "k.cElement", QStringLiteral("CASE WHEN y.n = 2 THEN %1 END").arg(enAmount),
                            QStringLiteral("CASE WHEN y.n = 1 THEN %1 END").arg(enAmount), "NULL", "NULL", "CASE WHEN y.n = 2 THEN 1 ELSE 2 END")),
           enFrom.arg(sel, enElements, sales + QStringLiteral(" AND COALESCE(%1, 0) <> 0").arg(enAmount)), {year});
    // standard-cost differences of goods-shipped adjustments: the item and its counter
    const QString enItems = QStringLiteral("JOIN Qv_EnSubsidiary_STSub sp ON sp.iQvEnSubID = e.AutoID CROSS JOIN ") + QString::fromUtf8(kItems) +
                            QStringLiteral("CROSS JOIN (SELECT 1 AS n UNION ALL SELECT 2) y LEFT JOIN JustInVouchs jl ON jl.AutoID = e.OutID "
                                           "LEFT JOIN JustInVouch jh ON jh.cJVCode = jl.cJVCode ");
    const QString prefix = QStringLiteral("CASE WHEN %1 IN ('委托', '委托代销') THEN '委托代销-' ELSE '发出商品-' END").arg(enBus);
    // Only the item line carries the prefix for the kind of goods shipped; the counter has the
    // plain item name with its suffix.
    const QString itemText = QStringLiteral("CASE WHEN y.n = 1 THEN %1 || k.cItem ELSE k.cItem || '对方' END").arg(prefix);
    // The field cAuto chooses the family: without a value the thirteen differences are written,
    // with a value the five standard amounts. An adjustment that is not found has a NULL cAuto and
    // so counts among the first.
    insert(with(en, amounts(itemText, itemText, QStringLiteral("CASE WHEN y.n = 2 THEN %1 END").arg(itemAmount),
                            QStringLiteral("CASE WHEN y.n = 1 THEN %1 END").arg(itemAmount), "CASE WHEN y.n = 2 THEN e.iAOutQuantity END",
                            "CASE WHEN y.n = 1 THEN e.iAOutQuantity END", "CASE WHEN y.n = 2 THEN 1 ELSE 2 END")),
           enFrom.arg(sel, enItems,
                      QStringLiteral("e.cVouType = '66' AND ((k.f = 'D' AND jh.cAuto IS NULL) OR (k.f = 'S' AND jh.cAuto IS NOT NULL)) "
                                     "AND %1 IN ('委托', '委托代销', '分期收款', '普通销售') AND COALESCE(%2, 0) <> 0")
                          .arg(enBus, itemAmount)),
           {year});

    // export refunds: cost transfer, refund receivable and excise, each with its counter
    const QString refund = QStringLiteral("CASE WHEN k.n <= 2 THEN COALESCE(d.fDrbTaxMoney, 0) - COALESCE(d.fVatMoney, 0) "
                                          "WHEN k.n <= 4 THEN COALESCE(d.fVatMoney, 0) ELSE COALESCE(d.fExciseMoney, 0) END");
    const QString refundType = QStringLiteral("CASE k.n WHEN 1 THEN '退税转成本' WHEN 2 THEN '进项税额转出' WHEN 3 THEN '应收出口退税' "
                                              "WHEN 4 THEN '出口退税' WHEN 5 THEN '应收出口退税' ELSE '对方' END");
    const QString debit = QStringLiteral("k.n IN (1, 3, 5)");
    // The two maps have no key in common, so the order of merging does not matter. Unlike the
    // other sources, the item is an inner join, so a refund for an unknown item gives no lines.
    insert(with(amounts(refundType, refundType, QStringLiteral("CASE WHEN %1 THEN %2 END").arg(debit, refund),
                        QStringLiteral("CASE WHEN %1 THEN NULL ELSE %2 END").arg(debit, refund),
                        QStringLiteral("CASE WHEN %1 THEN d.fDrQty END").arg(debit), QStringLiteral("CASE WHEN %1 THEN NULL ELSE d.fDrQty END").arg(debit),
                        QStringLiteral("CASE WHEN %1 THEN 1 ELSE 2 END").arg(debit)),
                {{"bSel", "b.bSel"}, {"cVouType", "b.cVouType"}, {"cVouTypeName", "b.cVouchName"}, {"cVouCode", "b.cVouCode"},
                 {"iQvSubID", "b.ID"}, {"iRdsID", "b.MainID"}, {"cInvCode", "d.cInvCode"}, {"cInvName", "inv.cInvName"},
                 {"cDepCode", "dep.cDepCode"}, {"cDepName", "dep.cDepName"}, {"cPersonCode", "per.cPersonCode"},
                 {"cPersonName", "per.cPersonName"}, {"cCusCode", "cus.cCusCode"}, {"cCusName", "cus.cCusName"}, {"cVouDate", "h.dDate"},
                 {"cBusType", "b.cBusType"}, {"bRdFlag", "0"}, {"cWhCode", "''"}, {"cRdCode", "b.cRdCode"}, {"cSource", "b.cSource"},
                 {"cInvAddCode", "inv.cInvAddCode"}, {"cInvStd", "inv.cInvStd"}}),
           QStringLiteral("FROM %1 b JOIN yk_drawbackdetailex d ON d.InvoiceAutoID = b.iSrcID JOIN yk_drawback h ON h.ID = d.ID "
                          "JOIN Inventory inv ON inv.cInvCode = d.cInvCode LEFT JOIN Department dep ON dep.cDepCode = h.cDepCode "
                          "LEFT JOIN Person per ON per.cPersonCode = h.cPersonCode LEFT JOIN Customer cus ON cus.cCusCode = d.cCusCode "
                          "CROSS JOIN (SELECT 1 AS n UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL SELECT 5 "
                          "UNION ALL SELECT 6) k WHERE b.cSource = 'Yk' AND h.cCredenceCode IS NULL AND h.cVouchType = 'Yk63' AND %2 <> 0")
               .arg(sel, refund),
           {});
}

// Condenses the lines into one row per ledger entry by a single grouped INSERT. The auxiliary
// columns are chosen first from the accounts of the year, then the grouping key is put together
// from the run's options. Every plain column in the SELECT must also be in the key, which is why
// both are built from the same strings.
void writeInterfaceFloor(db::Connection &c, const QString &lines, const InterfaceRun &run) {
    db::requirePlainIdentifier(lines);
    db::dropTableIfExists(c, QStringLiteral("floor_if"));
    // the ledger's interface layout, indexed by voucher as the ledger's own table is
    c.execute(QStringLiteral("CREATE TABLE floor_if (%1)").arg(ledger::interfaceColumnsDdl()));
    c.execute(QStringLiteral("CREATE INDEX ix_floor_if ON floor_if (coutno_id)"));
    // the auxiliary columns of the flags some account of the year carries (the others stay NULL)
    QStringList flagSums{QStringLiteral("bDept"), QStringLiteral("bPerson"), QStringLiteral("bCus"), QStringLiteral("bSup"),
                         QStringLiteral("bItem")};
    for (int i = 1; i <= 16; ++i) flagSums << QStringLiteral("bcDefine%1").arg(i);
    // The expression gives 1 if at least one account has the flag. A year without accounts still
    // returns one row, whose NULLs read as 0, so no auxiliary column is written.
    for (QString &f : flagSums) f = QStringLiteral("max(CASE WHEN %1 = 1 THEN 1 ELSE 0 END)").arg(f);
    const auto flags = c.query(QStringLiteral("SELECT %1 FROM Code WHERE iYear = ?").arg(flagSums.join(QStringLiteral(", "))), {run.year})
                           .rows()
                           .value(0);
    // Positions 0 to 4 are the five named flags and 5 to 20 the sixteen cDefine flags, so cDefine1
    // is asked for as 4 + 1.
    const auto on = [&](int i) { return flags.value(i).toInt() == 1; };
    QStringList auxCols, auxExprs;
    // Adds column and expression together, which keeps the two lists in step; they are joined into
    // the INSERT and the SELECT separately.
    const auto aux = [&](bool wanted, const QString &col, const QString &expr) {
        if (!wanted) return;
        auxCols << col;
        auxExprs << expr;
    };
    // An account kept by person also needs the department, so either flag brings in the column.
    aux(on(0) || on(1), QStringLiteral("cDept_ID"), QStringLiteral("CASE WHEN a.bDept = 1 OR a.bPerson = 1 THEN L.cDepCode END"));
    aux(on(1), QStringLiteral("cPerson_ID"), QStringLiteral("CASE WHEN a.bPerson = 1 THEN L.cPersonCode END"));
    aux(on(2), QStringLiteral("cCus_ID"), QStringLiteral("CASE WHEN a.bCus = 1 THEN L.cCusCode END"));
    aux(on(3), QStringLiteral("cSup_ID"), QStringLiteral("CASE WHEN a.bSup = 1 THEN L.cVenCode END"));
    // For the item class ch a missing item code is replaced by the inventory code; other classes
    // keep the NULL.
    aux(on(4), QStringLiteral("cItem_ID"),
        QStringLiteral("CASE WHEN a.bItem = 1 THEN (CASE WHEN L.cItemClass = 'ch' THEN COALESCE(L.cItemCode, L.cInvCode) ELSE L.cItemCode END) END"));
    aux(on(4), QStringLiteral("citem_class"), QStringLiteral("CASE WHEN a.bItem = 1 THEN L.cItemClass END"));
    for (int i = 1; i <= 16; ++i)
        aux(on(4 + i), QStringLiteral("cDefine%1").arg(i), QStringLiteral("CASE WHEN a.bcDefine%1 = 1 THEN CAST(L.cDefine%1 AS VARCHAR(120)) END").arg(i));
    const QString auxList = auxCols.isEmpty() ? QString() : QStringLiteral(", ") + auxCols.join(QStringLiteral(", "));
    const QString auxValues = auxExprs.isEmpty() ? QString() : QStringLiteral(", ") + auxExprs.join(QStringLiteral(", "));
    // If upstream changes are not allowed, the account of the listed line types is locked with 0.
    // The expression then depends on the line and has to join the grouping key below.
    const QString codeEdit = run.allowUpBill ? QStringLiteral("1")
                                             : QStringLiteral("CASE WHEN L.strCodeType IN ('存货', '材料价差', '计提', '调拨费用科目', "
                                                              "'组装费用科目', '拆卸费用科目', '转换费用科目', '发出商品') THEN 0 ELSE 1 END");
    const QString valueEdit = run.allowUpBill ? QStringLiteral("1")
                                              : QStringLiteral("CASE WHEN upper(COALESCE(a.cOther, '')) LIKE '%QV%' THEN 0 ELSE 1 END");
    const QString bg = QStringLiteral("CASE WHEN COALESCE(L.iBG_Ctrl, 0) = 0 THEN NULL ELSE -1 END");
    // The first part keeps debit and credit lines apart: a debit of 100 and a credit of 40 on the
    // same account stay two entries and are not netted to 60.
    QString key = QStringLiteral("CASE WHEN L.iDebitPrice IS NULL THEN 1 ELSE 0 END, L.strClue, a.cCode, L.cMoneyType, L.iRate, "
                                 "L.bCodeFlag, ") + bg;
    // When merging, the voucher type is reduced to a maximum and must stay out of the key, or
    // lines of different types would not fall together.
    if (!run.merge) key += QStringLiteral(", L.cVouType");
    if (!run.allowUpBill) key += QStringLiteral(", ") + codeEdit;
    // The auxiliary values split an entry only where the account carries the flag; elsewhere the
    // expression is NULL and lines of different departments, for example, are added up.
    key += auxValues;
    // Lines whose account is unknown in the year are kept by the LEFT JOIN, with a NULL cCode. Its
    // placeholder comes after those of the SELECT list, so the year is passed a second time as the
    // last parameter.
    QString from = QStringLiteral("%1 L LEFT JOIN Code a ON a.cCode = L.cCode AND a.iYear = ?").arg(lines);
    if (run.merge)
        from += QStringLiteral(" LEFT JOIN (SELECT strClue, COUNT(*) AS n FROM (SELECT DISTINCT strClue, cVouType, cVouCode FROM %1) x "
                               "GROUP BY strClue) D ON D.strClue = L.strClue")
                    .arg(lines);
    // Row numbers are given after HAVING, so InID runs from 1 without gaps in each strClue,
    // entries with a nonzero debit first. Groups whose sums are zero on both sides are dropped.
    // The ninth marker is filled by a second arg call, so none of the inserted parts may contain a
    // percent sign followed by a digit.
    c.execute(QStringLiteral(
                  "INSERT INTO floor_if (coutaccset, ioutyear, coutsysname, coutsysver, ioutperiod, coutsign, InID, coutno_id, "
                  "coutbillsign, coutid, doutdate, idoc, cbill, cdigest, cCode, md, mc, md_f, mc_f, cexch_name, nfrat, cname, nd_s, "
                  "nc_s, bvouchedit, bvouchaddordele, bvouchmoneyhold, bvalueedit, bcodeedit, csign, ccodecontrol, bpcsedit, "
                  "bdeptedit, bitemedit, bcussupinput, doutbilldate, iBG_ControlResult%8) "
                  "SELECT ?, ?, 'Qv', '8.0', ?, '存货核算', row_number() OVER (PARTITION BY L.strClue ORDER BY "
                  "CASE WHEN sum(L.iDebitPrice) <> 0 THEN 0 ELSE 1 END, a.cCode NULLS FIRST, min(L.AutoID)), L.strClue, %1, "
                  "max(L.cVouCode), max(L.cVouDate), %2, ?, max(L.cDigest), a.cCode, sum(L.iDebitPrice), sum(L.iCreditPrice), "
                  "sum(CASE WHEN L.iDebitPrice IS NOT NULL THEN L.iForMoney END), "
                  "sum(CASE WHEN L.iCreditPrice IS NOT NULL THEN L.iForMoney END), L.cMoneyType, L.iRate, max(L.cPersonName), "
                  "sum(L.iDebitQuantity), sum(L.iCreditQuantity), 1, 1, 0, max(%3), %4, ?, "
                  "max(CASE WHEN upper(a.cOther) = 'JQ' OR upper(a.cOther) LIKE '%QV%' THEN a.cOther ELSE 'Qv,Hx,#' END), "
                  "1, 1, 1, 1, ?, %5%9 FROM %6 GROUP BY %7 "
                  "HAVING COALESCE(sum(L.iDebitPrice), 0) <> 0 OR COALESCE(sum(L.iCreditPrice), 0) <> 0")
                  .arg(run.merge ? QStringLiteral("max(L.cVouType)") : QStringLiteral("L.cVouType"),
                       run.merge ? QStringLiteral("max(D.n)") : QStringLiteral("1"), valueEdit, codeEdit, bg, from, key, auxList)
                  .arg(auxValues),
              {run.accId, run.year, run.period, run.user, run.sign, db::dateText(run.date), run.year});
}

// Gives the statement that copies one voucher from floor_if into the ledger. The first parameter
// is the voucher number to assign and the second the group id in coutno_id, so it is run once per
// voucher and after writeInterfaceFloor.
const QString &saveEntriesFloorSql() {
    // the columns the ledger's save copies from the interface rows
    static const QString sql = QStringLiteral(
        "INSERT INTO dz_AccVouch (iYear, iPeriod, cSign, iNo_Id, inid, dBill_Date, cBill, cDigest, cCode, md, mc, md_f, mc_f, nfrat, "
        "nd_s, nc_s, cexch_name, cDept_ID, cPerson_ID, cCus_ID, cSup_ID, cItem_ID, cItem_Class, cOutAccSet, cOutSysName, cOutNo_Id, "
        "cOutBillSign, cOutId, iFlag, iBook) "
        "SELECT ioutyear, ioutperiod, csign, ?, InID, doutbilldate, cbill, cdigest, cCode, COALESCE(md, 0), COALESCE(mc, 0), md_f, "
        "mc_f, nfrat, nd_s, nc_s, cexch_name, cDept_ID, cPerson_ID, cCus_ID, cSup_ID, cItem_ID, citem_class, coutaccset, "
        "coutsysname, coutno_id, coutbillsign, coutid, 0, 0 FROM floor_if WHERE coutno_id = ?");
    return sql;
}

} // namespace bench
