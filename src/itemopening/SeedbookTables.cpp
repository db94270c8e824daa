/*
 * Builds table names, column lists and SQL text for the itemized opening; no statement is run
 * here. Work area names are made per session, and openingTables picks which stored opening rows a
 * select reads. dom1Select writes its columns in the order dom1Columns lists them, so the two must
 * be changed together. orderList turns a caller's text into the body of an ORDER BY and takes the
 * column names from the list it is handed.
 */
#include "itemopening/SeedbookTables.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "messages/MessageService.h"
#include "suite/SessionTables.h"

#include <QRegularExpression>

namespace seedbook {

QString areaTable(const QString &base) { return suite::sessionTableName(base); }

// Finds the suffix by naming a known work table and cutting the base off its front, which holds as
// long as sessionTableName only appends. If that gave Qv_AccountArea_7, PageTempTable would become
// PageTempTable_7. A table name cannot be a bound value and goes into SQL as text, hence the
// identifier check before it is returned.
QString ownTable(const QString &base) {
    // the suffix the work area's names carry, so that one session's tables share it
    static const QString probe = QStringLiteral("Qv_AccountArea");
    const QString name = base + suite::sessionTableName(probe).mid(probe.size());
    db::requirePlainIdentifier(name);
    return name;
}

OpeningTables openingTables(bool fromQC) {
    if (fromQC) return {QStringLiteral("Qv_Subsidiary_QC"), QStringLiteral("Qv_Subsidiary_QC_Item"), QStringLiteral("iSubQCID")};
    return {QStringLiteral("Qv_Subsidiary"), QStringLiteral("Qv_Subsidiary_Item"), QStringLiteral("iSubID")};
}

namespace {

// Both ends are included: cFree from 1 to 10 gives the ten names cFree1 to cFree10, and a start
// above the end gives an empty list.
QStringList sbNumbered(const char *stem, int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i) out << QString::fromLatin1(stem) + QString::number(i);
    return out;
}

} // namespace

const QStringList &dom1Columns() {
    static const QStringList cols = [] {
        QStringList c = QStringLiteral("ListSerialNum SelCol autoid AreaID cVouCode cWhCode cDepCode cInvCode cVenCode cAccDep "
                                       "cPersonCode cInvHead cWhName cDepName cInvName cInvAddCode cInvStd cVenAbbName cAccDepName "
                                       "cPersonName cInvM_Unit iquantity iunitprice iprice dVouDate cBatchqv dMadeDateqv iMassDateqv "
                                       "dVDateqv cMassUnit InvCodeName citem_class citemcname citemcode cName")
                            .split(QLatin1Char(' '));
        // The cDefine numbers jump from 16 to 22, here as in dom1Select.
        c << sbNumbered("cDefine", 1, 16) << sbNumbered("cDefine", 22, 37) << sbNumbered("cFree", 1, 10)
          << sbNumbered("cInvDefine", 1, 16) << QStringLiteral("cfxPrice") << QStringLiteral("cDifPrice");
        return c;
    }();
    return cols;
}

const QStringList &dom3Columns() {
    static const QStringList cols = [] {
        QStringList c = QStringLiteral("ListSerialNum AreaID iItemID iItemDetailID cfxCode cfxName cAmoTypeName cAmoID iQuantity iPrice "
                                       "iunitCost")
                            .split(QLatin1Char(' '));
        c << sbNumbered("cFree", 1, 10)
          << QStringLiteral("cAmoName iunitQuantity iunitPrice FxProportion DetailProportion").split(QLatin1Char(' '));
        return c;
    }();
    return cols;
}

// extraJoin stands directly against the next LEFT JOIN, so a non-empty one must end with a space,
// and where must bring its own WHERE keyword. A placeholder inside extraJoin would come before the
// year's and shift the order of the bound values. The INNER JOIN drops opening rows that have no
// line in the work area, while a missing warehouse or vendor only leaves its name NULL.
QString dom1Select(const OpeningTables &t, const QString &extraJoin, const QString &where) {
    const QString area = areaTable(QStringLiteral("Qv_AccountArea"));
    const QString areaItem = areaTable(QStringLiteral("Qv_AccountArea_Item"));
    QStringList cols;
    cols << QStringLiteral("0 AS ListSerialNum") << QStringLiteral("CAST('' AS VARCHAR(2)) AS SelCol") << QStringLiteral("area.AutoID AS autoid")
         << QStringLiteral("area.AreaID AS AreaID");
    for (const char *c : {"cVouCode", "cWhCode", "cDepCode", "cInvCode", "cVenCode", "cAccDep", "cPersonCode", "cInvHead"})
        cols << QStringLiteral("s.%1 AS %1").arg(QLatin1String(c));
    cols << QStringLiteral("wh.cWhName AS cWhName") << QStringLiteral("dep.cDepName AS cDepName") << QStringLiteral("inv.cInvName AS cInvName")
         << QStringLiteral("inv.cInvAddCode AS cInvAddCode") << QStringLiteral("inv.cInvStd AS cInvStd")
         << QStringLiteral("ven.cVenAbbName AS cVenAbbName") << QStringLiteral("accdep.cDepName AS cAccDepName")
         << QStringLiteral("per.cPersonName AS cPersonName") << QStringLiteral("cu.cComUnitName AS cInvM_Unit")
         << QStringLiteral("area.iquantity AS iquantity") << QStringLiteral("area.iunitprice AS iunitprice") << QStringLiteral("area.iprice AS iprice");
    for (const char *c : {"dVouDate", "cBatchqv", "dMadeDateqv", "iMassDateqv", "dVDateqv"}) cols << QStringLiteral("s.%1 AS %1").arg(QLatin1String(c));
    // There is no ELSE, so a unit other than 1, 2 or 3 comes out as NULL.
    cols << QStringLiteral("CASE CAST(s.cMassUnit AS VARCHAR(10)) WHEN '1' THEN '年' WHEN '2' THEN '月' WHEN '3' THEN '日' END AS cMassUnit")
         << QStringLiteral("acc.cCode_Name AS InvCodeName");
    for (const char *c : {"citem_class", "citemcname", "citemcode", "cName"}) cols << QStringLiteral("s.%1 AS %1").arg(QLatin1String(c));
    for (const QString &c : sbNumbered("cDefine", 1, 16) + sbNumbered("cDefine", 22, 37) + sbNumbered("cFree", 1, 10))
        cols << QStringLiteral("s.%1 AS %1").arg(c);
    for (const QString &c : sbNumbered("cInvDefine", 1, 16)) cols << QStringLiteral("inv.%1 AS %1").arg(c);
    // a row's own lines, found by their index: a page never sums the whole split table
    const QString fx = QStringLiteral("(SELECT SUM(x.iPrice) FROM %1 x WHERE x.AreaID = area.AreaID)").arg(areaItem);
    // With iprice 100 and lines of 60 and 30, cfxPrice is 90 and cDifPrice 10. Without lines SUM
    // gives NULL: cfxPrice stays NULL, while COALESCE makes cDifPrice the full 100.
    cols << fx + QStringLiteral(" AS cfxPrice") << QStringLiteral("area.iprice - COALESCE(%1, 0) AS cDifPrice").arg(fx);
    // the year of the chart of accounts is the statement's first value
    return QStringLiteral("SELECT %1 FROM %2 s INNER JOIN %3 area ON area.AutoID = s.AutoID %4"
                          "LEFT JOIN Warehouse wh ON wh.cWhCode = s.cWhCode LEFT JOIN Department dep ON dep.cDepCode = s.cDepCode "
                          "LEFT JOIN Department accdep ON accdep.cDepCode = s.cAccDep LEFT JOIN Inventory inv ON inv.cInvCode = s.cInvCode "
                          "LEFT JOIN Vendor ven ON ven.cVenCode = s.cVenCode LEFT JOIN Person per ON per.cPersonCode = s.cPersonCode "
                          "LEFT JOIN ComputationUnit cu ON cu.cComunitCode = inv.cComunitCode "
                          "LEFT JOIN Code acc ON acc.cCode = s.cInvHead AND acc.iYear = ? %5")
        .arg(cols.join(QStringLiteral(", ")), t.rows, area, extraJoin, where);
}

QString orderList(const QString &text, const QStringList &allowed, const QString &alias) {
    static const QRegularExpression item(QStringLiteral("^\\s*(?:[A-Za-z_][A-Za-z0-9_]*\\.)?([A-Za-z_][A-Za-z0-9_]*)\\s*(asc|desc)?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (text.trimmed().isEmpty()) return {};
    QStringList out;
    // An empty part, as after a trailing comma, fails the pattern and is refused like an unknown
    // column.
    for (const QString &part : text.split(QLatin1Char(','))) {
        const auto m = item.match(part);
        QString column;
        // The caller's own prefix is dropped and the spelling in allowed is used: with alias area,
        // "x.CINVCODE desc" becomes area.cInvCode DESC NULLS LAST.
        if (m.hasMatch())
            for (const QString &a : allowed)
                if (a.compare(m.captured(1), Qt::CaseInsensitive) == 0) column = a;
        if (column.isEmpty())
            throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Sb.BadColumnList", {part.trimmed()}));
        const bool desc = m.captured(2).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
        // NULLs first ascending, as the original's database sorted them
        out << alias + QLatin1Char('.') + column + (desc ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST"));
    }
    return out.join(QStringLiteral(", "));
}

} // namespace seedbook
