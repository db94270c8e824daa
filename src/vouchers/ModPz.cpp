/*
 * Builds the work tables that lead from costing rows to voucher lines and guards each step on the
 * way. MakeBillList fills a list from the ledger, goods shipped, export refund and provision
 * tables; MakeSelectBills copies its ticked rows, RunSettlementChecks judges them, and MakePzLines
 * turns them into lines. The steps find each other's tables through names kept in the session, so
 * they must run in that order. ConfirmSelection runs the last three in one transaction, while
 * MakeBillList and CheckPurSettle each open their own. Refusals and errors come back to the caller
 * as notices in an Outcome.
 */
#include "vouchers/ModPz.h"
#include "vouchers/ModPzFill.h"

#include "common/ErrorText.h"
#include "common/Session.h"
#include "common/YearsAndPeriods.h"
#include "db/Catalog.h"
#include "db/Tuning.h"
#include "db/SqlHelpers.h"
#include "db/SqlText.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "vouchers/PzLineParts.h"
#include "vouchers/PzLinesTable.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <utility>
#include <vector>

namespace ledgerwick::modpz {

namespace {

using Columns = std::vector<std::pair<const char *, QString>>;

using fill::conn;
using fill::identity;

// "yyyy-mm-dd" of a stored date, whatever type the column has on the engine
QString dayText(const QString &column) { return QStringLiteral("substr(CAST(%1 AS TEXT), 1, 10)").arg(column); }

// Keeps each column name beside its expression, so the two lists cannot drift apart. Columns left
// out take their defaults, such as bSel = 0, and AutoID numbers itself. The last argument carries
// the joins, the WHERE and the ORDER BY, and that order decides the numbering of the rows.
QString insertOf(const QString &table, const Columns &cols, const QString &from) {
    QStringList names, exprs;
    for (const auto &[n, e] : cols) {
        names << QString::fromLatin1(n);
        exprs << e;
    }
    return QStringLiteral("INSERT INTO %1 (%2)\nSELECT %3\n%4").arg(table, names.join(QStringLiteral(", ")),
                                                                     exprs.join(QStringLiteral(",\n  ")), from);
}

// The start date option decides: if it is missing or does not read as a date, payables count as
// not in use.
bool payablesInUse() { return DateOfValue(session().option(QStringLiteral("Jq"), QStringLiteral("dJqStartDate"))).isValid(); }

// Columns of the bill list after AutoID, in table order. Text widths hold what the source
// columns hold.
const char *const kBillListColumns =
    "bSel INTEGER DEFAULT 0, dKeepDate VARCHAR(10), dVouDate VARCHAR(10), cVouchName VARCHAR(255), cVouCode VARCHAR(40), "
    "cWhName VARCHAR(255), cRdName VARCHAR(60), cAccounter VARCHAR(60), cVouType VARCHAR(20), cWhcode VARCHAR(20), "
    "cRdCode VARCHAR(20), cAccDepName VARCHAR(255), cAccDepCode VARCHAR(30), cDepCode VARCHAR(30), cBusCode VARCHAR(50), "
    "MainID INTEGER, id INTEGER, cBusTypeDis VARCHAR(255), cSrcVouType VARCHAR(10), cWhValueStyle VARCHAR(20), "
    "cWhValueStyleDis VARCHAR(255), cSource VARCHAR(50), iSrcID INTEGER, iRdsID INTEGER, cBusType VARCHAR(60), "
    "psvsid INTEGER, cMemo VARCHAR(255), cDigest VARCHAR(120)";

// Differs from the bill list in lacking cWhValueStyleDis, cMemo and cDigest. The column
// cwhvaluestyle starts empty here and is not copied from the list; updateValuation fills it for
// the checks. Any column added here that should come from the list must also be named in
// MakeSelectBills.
const char *const kSelectBillsColumns =
    "bSel INTEGER DEFAULT 0, dKeepDate VARCHAR(10), dVouDate VARCHAR(10), cVouchName VARCHAR(255), cVouCode VARCHAR(40), "
    "cWhName VARCHAR(255), cRdName VARCHAR(60), cAccounter VARCHAR(60), cVouType VARCHAR(20), cWhcode VARCHAR(20), "
    "cRdCode VARCHAR(20), cAccDepName VARCHAR(255), cAccDepCode VARCHAR(30), cDepCode VARCHAR(30), cBusCode VARCHAR(50), "
    "MainID INTEGER, id INTEGER, cBusTypeDis VARCHAR(255), cwhvaluestyle VARCHAR(20) DEFAULT '', cSrcVouType VARCHAR(10), "
    "cSource VARCHAR(50), iSrcID INTEGER, iRdsID INTEGER, cBusType VARCHAR(60), psvsid INTEGER";

// A table of the same name from an earlier build is dropped first, so each build starts empty. The
// name is put into the text unquoted and has to be a plain identifier. Inside a transaction that
// is not committed, the earlier table comes back.
void createWorkTable(db::Connection &c, const QString &name, const char *columns) {
    db::dropTableIfExists(c, name);
    c.execute(QStringLiteral("CREATE TABLE %1 (AutoID %2, %3)").arg(name, identity(c), QString::fromLatin1(columns)));
}

// Planner settings for the work-table statements on PostgreSQL, held until put back so the rest
// of the caller's transaction plans as before: JIT compiling costs more than these statements
// take to run, and the sorts of whole list rows must stay out of temporary files.
db::PlannerBlock workTableSettings(db::Connection &c) { return db::PlannerBlock(c, db::PlannerSettings().noCompiling().sortMemory(64)); }

// An index of a work table; its name is short and stands for the table (index names are
// global on PostgreSQL and cut at 63 characters), and it goes when the table is dropped.
void indexWorkTable(db::Connection &c, const QString &table, const char *suffix, const QStringList &columns) {
    // The table name is lowered before hashing, so its spelling does not change the index name.
    // "ixw", 16 hex digits and a one-letter suffix make 20 characters, well below the limit.
    const QByteArray h = QCryptographicHash::hash(table.toLower().toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    db::createIndexIfMissing(c, QStringLiteral("ixw%1%2").arg(QString::fromLatin1(h), QString::fromLatin1(suffix)), table, columns);
}

// Business types whose two halves share a business number.
const char *const kPairTypes = "('调拨', '组装', '拆卸', '转换')";

// Display names through Vx_Enum, one outer join per enumeration; each join takes the locale as
// its one value, in the order the joins stand in the text.
QString enumJoin(const char *alias, const char *enumType, const QString &codeExpr) {
    // Each call puts one question mark into the statement, so the number of locales a caller binds
    // must equal the number of these joins. The join is an outer one: a code without a translation
    // leaves the name null and keeps the row.
    return QStringLiteral("LEFT JOIN Vx_Enum %1 ON %1.EnumType = '%2' AND %1.LocaleId = ? AND %1.EnumCode = %3\n")
        .arg(QString::fromLatin1(alias), QString::fromLatin1(enumType), codeExpr);
}

// Name rule A: the fixed document names first, then the document type's own name.
QString nameRuleA(const QString &t, bool withSalesIssue) {
    // The first matching branch wins, so the order counts. A row of type 11 with the business type
    // 假退料 gets its special name, while other rows of type 11 fall through to the name of their
    // document type.
    QString s = QStringLiteral("CASE WHEN %1.cVouType = '2501' THEN '直运采购发票' WHEN %1.cVouType = '35' THEN '差异结转单' "
                               "WHEN COALESCE(%1.cBusType, '') = '假退料' AND %1.cVouType = '11' THEN '假退料单' ")
                    .arg(t);
    // Without this branch a row of type 3201 takes the name VouchType gives it.
    if (withSalesIssue) s += QStringLiteral("WHEN %1.cVouType = '3201' THEN '销售出库单' ").arg(t);
    return s + QStringLiteral("ELSE VouchType.cVouchName END");
}

// The ledger row's joins, by table name as the ledger condition names them; the ledger rows
// may come narrowed by a derived table of the same name.
QString ledgerJoins(const QString &vchNameCode, const QString &styleCode, const QString &ledger = QStringLiteral("Qv_Subsidiary")) {
    // A derived table passed as the ledger must carry the alias Qv_Subsidiary, since every join
    // and column names it so. Its question marks come before those of the enumeration joins, of
    // which there are three with a style code and two without.
    return QStringLiteral("FROM %1\n").arg(ledger) +
           QStringLiteral(
               "LEFT JOIN VouchType ON VouchType.cVouchType = Qv_Subsidiary.cVouType\n"
               "LEFT JOIN Rd_Style ON Rd_Style.cRdCode = Qv_Subsidiary.cRdCode\n"
               "LEFT JOIN Department ON Department.cDepCode = Qv_Subsidiary.cAccDep\n"
               "LEFT JOIN Warehouse ON Warehouse.cWhCode = Qv_Subsidiary.cWhCode\n"
               "LEFT JOIN Qv_Subsidiary_STSub ON Qv_Subsidiary_STSub.iQvSubID = Qv_Subsidiary.AutoID\n"
               "LEFT JOIN Inventory ON Inventory.cInvCode = Qv_Subsidiary.cInvCode\n"
               "LEFT JOIN Customer ON Customer.cCusCode = Qv_Subsidiary.cCusCode\n"
               "LEFT JOIN Vendor ON Vendor.cVenCode = Qv_Subsidiary.cVenCode\n") +
           enumJoin("vxName", "Qv.VchType", vchNameCode) +
           enumJoin("vxBus", "Qv.Bustype", QStringLiteral("COALESCE(Qv_Subsidiary.cBusType, '')")) +
           (styleCode.isEmpty() ? QString() : enumJoin("vxStyle", "Qv.ValueStyle", styleCode));
}

// The list columns of a ledger row: "Sub" rows with the type rules, partner rows without.
Columns ledgerColumns(bool typeRules) {
    const QString t = QStringLiteral("Qv_Subsidiary");
    // Blanks a column for one document type. With the rules on, unless("22", "Warehouse.cWhName")
    // gives "CASE WHEN Qv_Subsidiary.cVouType = '22' THEN '' ELSE Warehouse.cWhName END"; with
    // them off the expression comes back unchanged.
    auto unless = [&](const char *type, const QString &expr) {
        return typeRules ? QStringLiteral("CASE WHEN %1.cVouType = '%2' THEN '' ELSE %3 END").arg(t, QString::fromLatin1(type), expr)
                         : expr;
    };
    // With the type rules, a business number is kept only for the pair types. MainID is then the
    // row's own AutoID for types 24 and 30, and otherwise iPZID, through which deletePending and
    // deleteExcluded reach the source document. MakeSelectBills removes some of these columns by
    // name, so a new one must exist in both work tables or be removed there as well.
    return {
        {"dKeepDate", dayText(t + QStringLiteral(".dKeepDate"))},
        {"dVouDate", dayText(t + QStringLiteral(".dVouDate"))},
        {"cVouchName", QStringLiteral("vxName.EnumName")},
        {"cVouCode", t + QStringLiteral(".cVouCode")},
        {"cWhName", unless("22", QStringLiteral("Warehouse.cWhName"))},
        {"cRdName", unless("35", QStringLiteral("Rd_Style.cRdName"))},
        {"cAccounter", t + QStringLiteral(".cAccounter")},
        {"cVouType", t + QStringLiteral(".cVouType")},
        {"cWhcode", unless("22", t + QStringLiteral(".cWhCode"))},
        {"cRdCode", unless("35", QStringLiteral("Rd_Style.cRdCode"))},
        {"cAccDepName", unless("35", QStringLiteral("Department.cDepName"))},
        {"cAccDepCode", unless("35", t + QStringLiteral(".cAccDep"))},
        {"cDepCode", unless("22", t + QStringLiteral(".cDepCode"))},
        {"cBusCode", typeRules ? QStringLiteral("CASE WHEN substr(COALESCE(%1.cBusType, ''), 1, 2) IN %2 THEN %1.cBusCode ELSE '' END")
                                     .arg(t, QString::fromUtf8(kPairTypes))
                               : t + QStringLiteral(".cBusCode")},
        {"MainID", typeRules ? QStringLiteral("CASE WHEN %1.cVouType IN ('24', '30') THEN %1.AutoID ELSE %1.iPZID END").arg(t)
                             : t + QStringLiteral(".iPZID")},
        {"id", t + QStringLiteral(".ID")},
        {"cBusTypeDis", QStringLiteral("vxBus.EnumName")},
        {"cSrcVouType", t + QStringLiteral(".cSRCVouType")},
        {"cWhValueStyleDis", QStringLiteral("vxStyle.EnumName")},
        {"cSource", QStringLiteral("'Sub'")},
        {"iSrcID", t + QStringLiteral(".AutoID")},
        {"iRdsID", t + QStringLiteral(".ID")},
        {"cBusType", QStringLiteral("COALESCE(%1.cBusType, '')").arg(t)},
        {"psvsid", t + QStringLiteral(".psvsid")},
        {"cMemo", t + QStringLiteral(".cMemo")},
    };
}

// PostgreSQL sorts nulls last unless told otherwise, so their place is stated. AutoID at the end
// settles ties, which makes the order, and with it the numbering of the list, repeatable.
const char *const kLedgerOrder =
    "ORDER BY Qv_Subsidiary.cVouType NULLS FIRST, Qv_Subsidiary.dKeepDate NULLS FIRST, Qv_Subsidiary.cVouCode NULLS FIRST, "
    "Qv_Subsidiary.cWhCode NULLS FIRST, Qv_Subsidiary.AutoID";

// Takes the ledger rows of the login year that have no cPZID yet and pass the fixed exclusions.
// Rows of type 20 need a price or cost difference, and rows of type 22 need at least one of five
// standard prices other than zero. The caller's condition follows inside the same WHERE, so it has
// to begin with "and".
void insertLedgerRows(db::Connection &c, const QString &list, const Condition &where, int year, const QString &locale) {
    const QString sql =
        insertOf(list, ledgerColumns(true),
                 ledgerJoins(nameRuleA(QStringLiteral("Qv_Subsidiary"), true),
                             QStringLiteral("CASE WHEN Qv_Subsidiary.cVouType = '22' THEN '' ELSE Warehouse.cWhValueStyle END")) +
                     QStringLiteral(
                         "WHERE Qv_Subsidiary.iYear = ? AND Qv_Subsidiary.cVouType NOT IN ('33', '34')\n"
                         "  AND COALESCE(Qv_Subsidiary.cBusType, '') <> '委外二次核销'\n"
                         "  AND NOT (substr(COALESCE(Qv_Subsidiary.cBusType, ''), 1, 2) = '直运' AND Qv_Subsidiary.iMonth = 0)\n"
                         "  AND Qv_Subsidiary.cPZID IS NULL\n"
                         "  AND NOT (Qv_Subsidiary.cVouType = '20' AND COALESCE(Qv_Subsidiary.iAInPrice, 0) = 0\n"
                         "           AND COALESCE(Qv_Subsidiary.iDebitDifCost, 0) = 0 AND COALESCE(Qv_Subsidiary.iCreditDifCost, 0) = 0)\n"
                         "  AND NOT (Qv_Subsidiary.cVouType = '22' AND COALESCE(Qv_Subsidiary_STSub.fInvStdPrice, 0) = 0\n"
                         "           AND COALESCE(Qv_Subsidiary_STSub.fLaborStdPrice, 0) = 0 AND COALESCE(Qv_Subsidiary_STSub.fManuFixPrice, 0) = 0\n"
                         "           AND COALESCE(Qv_Subsidiary_STSub.fManuVarPrice, 0) = 0 AND COALESCE(Qv_Subsidiary_STSub.fOmPrice, 0) = 0)\n  ") +
                     where.sql + QLatin1Char('\n') + QString::fromLatin1(kLedgerOrder));
    // The values follow the question marks through the text: one locale for each of the three name
    // joins, then the year, then those of the condition.
    c.execute(sql, db::Params{locale, locale, locale, year} + where.values);
}

// List rows whose source document still has a line that is relevant to costing and not yet
// posted in it; {L} stands for the list.
struct PendingDelete {
    // The test that picks the list rows this entry is about. The entries are joined by OR, so a
    // row is held against those entries only whose test it passes.
    const char *listRows;
    // The table of source lines, given the alias s in the statement.
    const char *lines;
    const char *match;  // ties a source line s to the list row
    bool costing = true;
};

// Types that are compared whole stay apart: 32 and 3201 read the same line table, but 3201 only
// looks at lines with bQvCreateBill = 1. Where two characters are cut off, longer types are caught
// as well, so 2501 falls under 25. The entry for types 20 and 21 matches by document code and does
// not ask for bCosting.
const PendingDelete kPendingDeletes[] = {
    {"{L}.cVouType = '01'", "RdRecords01", "s.ID = {L}.MainID"},
    {"{L}.cVouType = '08'", "RdRecords08", "s.ID = {L}.MainID"},
    {"{L}.cVouType = '09'", "RdRecords09", "s.ID = {L}.MainID"},
    {"{L}.cVouType = '10'", "RdRecords10", "s.ID = {L}.MainID"},
    {"{L}.cVouType = '11'", "RdRecords11", "s.ID = {L}.MainID"},
    {"{L}.cVouType = '3201'", "RdRecords32", "s.ID = {L}.MainID AND s.bQvCreateBill = 1"},
    {"{L}.cVouType = '32'", "RdRecords32", "s.ID = {L}.MainID"},
    {"{L}.cVouType = '70'", "Mz_T_VMIUsedVouchs", "s.ID = {L}.MainID"},
    {"substr({L}.cVouType, 1, 2) IN ('05', '06', '5', '6')", "DispatchLists", "s.DLID = {L}.MainID"},
    {"substr({L}.cVouType, 1, 2) IN ('26', '27', '28', '29')", "SaleBillVouchs", "s.SBVID = {L}.MainID"},
    {"substr({L}.cVouType, 1, 2) = '25'", "PurBillVouchs", "s.PBVID = {L}.MainID"},
    {"{L}.cVouType IN ('20', '21')", "JustInVouchs", "s.cJVCode = {L}.cVouCode", false},
    {"upper(substr({L}.cVouType, 1, 2)) = 'YK'", "yk_invoicedetail", "s.ID = {L}.MainID"},
};

// One statement for the thirteen kinds: each row is judged by its own kind's lines only.
void deletePending(db::Connection &c, const QString &list) {
    // A blank or null cbAccounter marks a line as not posted. One such line is enough to remove
    // every list row of its document, even the rows whose own line is posted, because the match
    // goes by document and not by line.
    QStringList kinds;
    for (const PendingDelete &d : kPendingDeletes)
        kinds << QStringLiteral("(%1 AND EXISTS (SELECT 1 FROM %2 s WHERE %3%4 AND COALESCE(rtrim(s.cbAccounter), '') = ''))")
                     .arg(QString::fromLatin1(d.listRows), QString::fromLatin1(d.lines), QString::fromLatin1(d.match),
                          d.costing ? QStringLiteral(" AND s.bCosting = 1") : QString());
    QString sql = QStringLiteral("DELETE FROM {L} WHERE ") + kinds.join(QStringLiteral("\n   OR "));
    // The list name is filled in last, since the mark {L} occurs many times in the joined text.
    c.execute(sql.replace(QStringLiteral("{L}"), list));
}

// Brings in the other half of a paired document. If the list holds a 调拨 row with business number
// B1, the other ledger rows of the login year with the same first two characters of the business
// type and the number B1 are added. The user's condition is not applied to them, so a half outside
// the chosen filter still arrives. The last test keeps rows already listed from entering twice.
void insertPartnerRows(db::Connection &c, const QString &list, int year, const QString &locale) {
    const QString sql = insertOf(
        list, ledgerColumns(false),
        ledgerJoins(QStringLiteral("VouchType.cVouchName"), QStringLiteral("Warehouse.cWhValueStyle")) +
            QStringLiteral("WHERE Qv_Subsidiary.iYear = ?\n"
                           "  AND EXISTS (SELECT 1 FROM %1 p WHERE substr(p.cBusType, 1, 2) IN %2\n"
                           "              AND substr(Qv_Subsidiary.cBusType, 1, 2) = substr(p.cBusType, 1, 2)\n"
                           "              AND Qv_Subsidiary.cBusCode = p.cBusCode)\n"
                           "  AND NOT EXISTS (SELECT 1 FROM %1 x WHERE upper(x.cSource) = 'SUB' AND x.iSrcID = Qv_Subsidiary.AutoID)\n")
                .arg(list, QString::fromUtf8(kPairTypes)) +
            QString::fromLatin1(kLedgerOrder));
    c.execute(sql, {locale, locale, locale, year});
}

void insertGoodsShippedRows(db::Connection &c, const QString &list, const Condition &where, int year, const QString &locale) {
    const QString t = QStringLiteral("Qv_EnSubsidiary");
    // The columns iRdsID and psvsid are not filled for these rows and stay null. The id is InID
    // where bRdFlag is 1 and OutID otherwise, and MainID is iEnID, although the tests on source
    // documents below go through iPZID.
    const Columns cols = {
        {"dKeepDate", dayText(t + QStringLiteral(".dKeepDate"))},
        {"dVouDate", dayText(t + QStringLiteral(".dVouDate"))},
        {"cVouchName", QStringLiteral("vxName.EnumName")},
        {"cVouCode", t + QStringLiteral(".cVouCode")},
        {"cWhName", QStringLiteral("Warehouse.cWhName")},
        {"cRdName", QStringLiteral("Rd_Style.cRdName")},
        {"cAccounter", t + QStringLiteral(".cAccounter")},
        {"cVouType", t + QStringLiteral(".cVouType")},
        {"cWhcode", t + QStringLiteral(".cWhCode")},
        {"cRdCode", QStringLiteral("Rd_Style.cRdCode")},
        {"cAccDepName", QStringLiteral("Department.cDepName")},
        {"cAccDepCode", t + QStringLiteral(".cAccDep")},
        {"cDepCode", t + QStringLiteral(".cDepCode")},
        {"cBusCode", QStringLiteral("''")},
        {"MainID", t + QStringLiteral(".iEnID")},
        {"id", QStringLiteral("CASE WHEN %1.bRdFlag = 1 THEN %1.InID ELSE %1.OutID END").arg(t)},
        {"cBusTypeDis", QStringLiteral("vxBus.EnumName")},
        {"cSrcVouType", QStringLiteral("''")},
        {"cWhValueStyleDis", QStringLiteral("vxStyle.EnumName")},
        {"cSource", QStringLiteral("'En'")},
        {"iSrcID", t + QStringLiteral(".AutoID")},
        {"cBusType", t + QStringLiteral(".cBusType")},
        {"cMemo", t + QStringLiteral(".cMemo")},
    };
    // The three admitting rules run as one statement over one pass of the ledger: rule k's rows
    // follow rule k-1's, each block in the list order, so a row two rules admit stands twice.
    const QString from =
        QStringLiteral("FROM Qv_EnSubsidiary\n"
                       "LEFT JOIN VouchType ON VouchType.cVouchType = Qv_EnSubsidiary.cVouType\n"
                       "LEFT JOIN Rd_Style ON Rd_Style.cRdCode = Qv_EnSubsidiary.cRdCode\n"
                       "LEFT JOIN Department ON Department.cDepCode = Qv_EnSubsidiary.cAccDep\n"
                       "LEFT JOIN Warehouse ON Warehouse.cWhCode = Qv_EnSubsidiary.cWhCode\n"
                       "LEFT JOIN Inventory ON Inventory.cInvCode = Qv_EnSubsidiary.cInvCode\n"
                       "LEFT JOIN Customer ON Customer.cCusCode = Qv_EnSubsidiary.cCusCode\n") +
        enumJoin("vxName", "Qv.VchType", nameRuleA(t, true)) + enumJoin("vxBus", "Qv.Bustype", t + QStringLiteral(".cBusType")) +
        enumJoin("vxStyle", "Qv.ValueStyle", QStringLiteral("Warehouse.cWhValueStyle")) +
        QStringLiteral(
            "CROSS JOIN (SELECT 1 AS n UNION ALL SELECT 2 UNION ALL SELECT 3) k\n"
            "WHERE Qv_EnSubsidiary.iYear = ? AND Qv_EnSubsidiary.cPZID IS NULL AND Qv_EnSubsidiary.bPZ = 1\n"
            "  AND NOT EXISTS (SELECT 1 FROM DispatchLists s WHERE substr(Qv_EnSubsidiary.cVouType, 1, 2) IN ('05', '06', '5', '6')\n"
            "      AND s.DLID = Qv_EnSubsidiary.iPZID AND s.bCosting = 1 AND COALESCE(rtrim(s.cbAccounter), '') = '')\n"
            "  AND NOT EXISTS (SELECT 1 FROM RdRecords32 s WHERE Qv_EnSubsidiary.cVouType = '3201'\n"
            "      AND s.ID = Qv_EnSubsidiary.iPZID AND s.bCosting = 1 AND COALESCE(rtrim(s.cbAccounter), '') = '')\n"
            "  AND NOT EXISTS (SELECT 1 FROM SaleBillVouchs s WHERE substr(Qv_EnSubsidiary.cVouType, 1, 2) IN ('26', '27', '28', '29')\n"
            "      AND s.SBVID = Qv_EnSubsidiary.iPZID AND s.bCosting = 1 AND COALESCE(rtrim(s.cbAccounter), '') = '')\n  ");
    const QString order = QStringLiteral(
        "\nORDER BY k.n, Qv_EnSubsidiary.cVouType NULLS FIRST, Qv_EnSubsidiary.dKeepDate NULLS FIRST, "
        "Qv_EnSubsidiary.cVouCode NULLS FIRST, Qv_EnSubsidiary.cWhCode NULLS FIRST, Qv_EnSubsidiary.AutoID");
    const QString kStd = QStringLiteral("'标准成本计算'");
    // The first rule takes every admitted type but 66, the second every row whose memo is not the
    // standard cost mark, and the third marked rows with some standard price other than zero. A
    // row of type 05 with an empty memo passes the first two and is listed twice; a row of type 66
    // with the mark and no standard price is not listed at all.
    const QString rules =
        QStringLiteral(
            "AND Qv_EnSubsidiary.cVouType NOT IN ('33', '34', '2201')\n"
            "  AND ((k.n = 1 AND Qv_EnSubsidiary.cVouType <> '66')\n"
            "    OR (k.n = 2 AND COALESCE(Qv_EnSubsidiary.cMemo, '') <> %1)\n"
            "    OR (k.n = 3 AND Qv_EnSubsidiary.cMemo = %1 AND EXISTS (SELECT 1 FROM Qv_EnSubsidiary_STSub z\n"
            "        WHERE z.iQvEnSubID = Qv_EnSubsidiary.AutoID AND (z.fInvStdPrice <> 0 OR z.fLaborStdPrice <> 0\n"
            "        OR z.fManuFixPrice <> 0 OR z.fManuVarPrice <> 0 OR z.fOmPrice <> 0))))")
            .arg(kStd);
    // The rules begin with "AND" and the caller's condition follows them, all in the one WHERE.
    // The values are three locales, the year and then the condition's own.
    c.execute(insertOf(list, cols, from + rules + QLatin1Char(' ') + where.sql + order),
              db::Params{locale, locale, locale, year} + where.values);
}

// Lists refunds of type Yk63 that have no cCredenceCode and stand at iState 2, one row for each
// detail line. The type is written as 63 and the source as Yk. There is no posting date, and the
// year is not part of the selection.
void insertExportRefundRows(db::Connection &c, const QString &list, const Condition &where, const QString &locale) {
    const Columns cols = {
        {"dKeepDate", QStringLiteral("NULL")},
        {"dVouDate", dayText(QStringLiteral("yk_drawback.dDate"))},
        {"cVouchName", QStringLiteral("vxName.EnumName")},
        {"cVouCode", QStringLiteral("yk_drawback.cCode")},
        {"cWhName", QStringLiteral("''")},
        {"cRdName", QStringLiteral("Rd_Style.cRdName")},
        {"cAccounter", QStringLiteral("''")},
        {"cVouType", QStringLiteral("'63'")},
        {"cWhcode", QStringLiteral("''")},
        {"cRdCode", QStringLiteral("Rd_Style.cRdCode")},
        {"cAccDepName", QStringLiteral("Department.cDepName")},
        {"cAccDepCode", QStringLiteral("yk_drawback.cDepCode")},
        {"cDepCode", QStringLiteral("''")},
        {"cBusCode", QStringLiteral("''")},
        {"MainID", QStringLiteral("yk_drawback.ID")},
        {"id", QStringLiteral("yk_drawbackdetailex.InvoiceAutoID")},
        {"cBusTypeDis", QStringLiteral("vxBus.EnumName")},
        {"cSrcVouType", QStringLiteral("''")},
        {"cWhValueStyleDis", QStringLiteral("''")},
        {"cSource", QStringLiteral("'Yk'")},
        {"iSrcID", QStringLiteral("yk_drawbackdetailex.InvoiceAutoID")},
        {"cBusType", QStringLiteral("yk_drawbackdetailex.cBusType")},
        {"cMemo", QStringLiteral("''")},
    };
    // The detail, sales type, style and department are inner joins, so a refund lacking any of
    // them is left out. The document type and the inventory are outer joins and only add what they
    // find.
    const QString from =
        QStringLiteral("FROM yk_drawback\n"
                       "JOIN yk_drawbackdetailex ON yk_drawbackdetailex.ID = yk_drawback.ID\n"
                       "JOIN SaleType ON SaleType.cSTCode = yk_drawbackdetailex.cSTCode\n"
                       "JOIN Rd_Style ON Rd_Style.cRdCode = SaleType.cRdCode\n"
                       "JOIN Department ON Department.cDepCode = yk_drawback.cDepCode\n"
                       "LEFT JOIN VouchType ON VouchType.cVouchType = yk_drawback.cVouchType\n"
                       "LEFT JOIN Inventory ON Inventory.cInvCode = yk_drawbackdetailex.cInvCode\n") +
        enumJoin("vxName", "Qv.VchType", QStringLiteral("VouchType.cVouchName")) +
        enumJoin("vxBus", "Qv.Bustype", QStringLiteral("yk_drawbackdetailex.cBusType")) +
        QStringLiteral("WHERE yk_drawback.cVouchType = 'Yk63' AND yk_drawback.cCredenceCode IS NULL AND yk_drawback.iState = 2 ") +
        where.sql +
        QStringLiteral("\nORDER BY yk_drawback.cVouchType, yk_drawback.dDate NULLS FIRST, yk_drawback.cCode NULLS FIRST, "
                       "yk_drawbackdetailex.InvoiceAutoID");
    // Only two name joins stand in this text, so two locales are bound before the condition's
    // values.
    c.execute(insertOf(list, cols, from), db::Params{locale, locale} + where.values);
}

// Lists the lines of type 47 provisions that have a cVeriPerson, no cPZID and at least one line
// with an amount; that line admits the whole document, lines without amounts included. A document
// is then kept whole or not at all: if the condition lets two of three lines through, the second
// statement removes both.
void insertProvisionRows(db::Connection &c, const QString &list, const Condition &where) {
    const QString name = messages::MessageService::instance().GetGroupText(QStringLiteral("Qv.VchType"), QStringLiteral("跌价准备"));
    const Columns cols = {
        {"dKeepDate", dayText(QStringLiteral("Qv_DecReady.dVeriDate"))},
        {"dVouDate", dayText(QStringLiteral("Qv_DecReady.dDate"))},
        {"cVouchName", QStringLiteral("CAST(? AS VARCHAR(255))")},
        {"cVouCode", QStringLiteral("Qv_DecReady.cDecCode")},
        {"cAccounter", QStringLiteral("Qv_DecReady.cVeriPerson")},
        {"cVouType", QStringLiteral("Qv_DecReady.cVouchType")},
        {"cAccDepName", QStringLiteral("Department.cDepName")},
        {"cAccDepCode", QStringLiteral("Qv_DecReady.cDepCode")},
        {"MainID", QStringLiteral("Qv_DecReady.ID")},
        {"cSource", QStringLiteral("'Dec'")},
        {"iSrcID", QStringLiteral("Qv_DecReadys.AutoID")},
    };
    const QString from = QStringLiteral(
        "FROM Qv_DecReady\n"
        "LEFT JOIN Qv_DecReadys ON Qv_DecReadys.ID = Qv_DecReady.ID\n"
        "LEFT JOIN Department ON Department.cDepCode = Qv_DecReady.cDepCode\n"
        "LEFT JOIN Warehouse ON Warehouse.cWhCode = Qv_DecReadys.cWhCode\n"
        "LEFT JOIN Inventory ON Inventory.cInvCode = Qv_DecReadys.cInvCode\n"
        "WHERE COALESCE(rtrim(Qv_DecReady.cVeriPerson), '') <> '' AND COALESCE(rtrim(Qv_DecReady.cPZID), '') = ''\n"
        "  AND Qv_DecReady.cVouchType = '47'\n"
        "  AND EXISTS (SELECT 1 FROM Qv_DecReadys z WHERE z.ID = Qv_DecReady.ID AND (z.iThisPrice <> 0 OR z.iThisRePrice <> 0)) ") +
                         where.sql + QStringLiteral("\nORDER BY Qv_DecReady.ID, Qv_DecReadys.AutoID");
    // The display name stands in the column list, ahead of the condition, so it is bound first.
    // The CAST in its column gives the bare question mark a type.
    c.execute(insertOf(list, cols, from), db::Params{name} + where.values);
    // the voucher marks the whole document: one the condition cut short is not listed
    if (!where.sql.trimmed().isEmpty())
        c.execute(QStringLiteral("DELETE FROM %1 WHERE upper(cSource) = 'DEC' AND EXISTS (SELECT 1 FROM Qv_DecReadys z "
                                 "WHERE z.ID = %1.MainID AND NOT EXISTS (SELECT 1 FROM %1 l WHERE upper(l.cSource) = 'DEC' "
                                 "AND l.iSrcID = z.AutoID))")
                      .arg(list));
}

// Each exclusion also asks once whether its table holds a row that could exclude, so an empty
// one costs no pass over the list.
void deleteExcluded(db::Connection &c, const QString &list) {
    // Purchase invoices that carry a cClue are dropped only while payables are in use.
    if (payablesInUse())
        c.execute(QStringLiteral("DELETE FROM %1 WHERE substr(cVouType, 1, 2) = '25' AND EXISTS (SELECT 1 FROM PurBillVouchs p "
                                 "WHERE p.PBVID = %1.MainID AND COALESCE(rtrim(p.cClue), '') <> '')")
                      .arg(list));
    // Rows of type 20 go when their receipt line, found through iRdsID, belongs to a receipt of
    // the business type 委外加工.
    c.execute(QStringLiteral("DELETE FROM %1 WHERE cVouType = '20' AND COALESCE(rtrim(cBusType), '') <> '' AND EXISTS ("
                             "SELECT 1 FROM RdRecords01 s JOIN RdRecord01 h ON h.ID = s.ID WHERE s.AutoID = %1.iRdsID "
                             "AND h.cBusType = '委外加工') AND EXISTS (SELECT 1 FROM RdRecord01 WHERE cBusType = '委外加工')")
                  .arg(list));
    // Drops the adjustments whose header is marked 'stcost' in cAuto, matched by document code.
    c.execute(QStringLiteral("DELETE FROM %1 WHERE cVouType IN ('20', '21') AND EXISTS (SELECT 1 FROM JustInVouch j "
                             "WHERE j.cJVCode = %1.cVouCode AND j.cAuto = 'stcost') "
                             "AND EXISTS (SELECT 1 FROM JustInVouch WHERE cAuto = 'stcost')")
                  .arg(list));
    // Drops ledger rows entered in bw_CO_JustvouchMakedPZInST. MakeSelectBills repeats this test,
    // because it fetches further rows from the ledger itself.
    c.execute(QStringLiteral("DELETE FROM %1 WHERE upper(cSource) = 'SUB' AND EXISTS (SELECT 1 FROM bw_CO_JustvouchMakedPZInST b "
                             "WHERE b.Autoid_Qv = %1.iSrcID) AND EXISTS (SELECT 1 FROM bw_CO_JustvouchMakedPZInST)")
                  .arg(list));
}

// Without a login object there is nothing to release, and the call does nothing.
void releaseWorkbenchLock() {
    if (session().gLogin) session().gLogin->TaskExec(QStringLiteral("Qv3020"), host::TaskMode::Release);
}

} // namespace

// ---------------------------------------------------------------- conditions

QStringList Condition::allowedTables(Source source) {
    // The names have to agree with the joins of the matching insert function: a table allowed here
    // but not joined there would pass the check and then fail in the database. A table added to a
    // join becomes usable in conditions only once it is named here.
    switch (source) {
    case Source::Ledger:
        return {"Qv_Subsidiary", "Warehouse", "Department", "Rd_Style", "VouchType", "Inventory", "Customer", "Vendor"};
    case Source::GoodsShipped:
        return {"Qv_EnSubsidiary", "Warehouse", "Department", "Rd_Style", "VouchType", "Inventory", "Customer"};
    case Source::ExportRefund:
        return {"yk_drawback", "yk_drawbackdetailex", "Inventory", "VouchType", "SaleType", "Rd_Style", "Department"};
    case Source::Provision:
        return {"Qv_DecReady", "Department", "Qv_DecReadys", "Warehouse", "Inventory"};
    }
    // Reached only for a value outside the enumeration, for which no table is allowed.
    return {};
}

// Judges a condition token by token before it is appended to a statement, and throws for whatever
// is not expressly admitted. For "and Inventory.cInvCCode = ?" the first word passes, Inventory
// must be allowed for the source, its column is skipped, and the one question mark requires
// exactly one value.
void Condition::check(Source source) const {
    using db::sqltext::TokenKind;
    const auto refuse = [] { throw Refusal("Y6.Qv.PzList.BadCondition"); };
    const QList<db::sqltext::Token> tokens = db::sqltext::tokenize(sql);
    const qsizetype first = db::sqltext::nextSignificant(tokens, -1);
    // An empty condition is valid and restricts nothing, but then it may not bring values, since
    // no question mark would take them.
    if (first < 0) {
        if (!values.isEmpty()) refuse();
        return;
    }
    // The text is appended to a WHERE that already holds conditions, so it has to go on with
    // "and".
    if (!tokens[first].isWord(u"and")) refuse();
    static const QStringList forbidden = {"select", "from", "union", "insert", "update", "delete", "drop", "create",
                                          "alter", "into", "exec", "execute", "truncate", "grant", "pragma", "attach",
                                          "copy", "with", "returning"};
    // the functions the selection's own conditions call, and the keywords a parenthesis may follow
    static const QStringList functions = {"rtrim", "upper", "coalesce", "substr"};
    static const QStringList beforeParen = {"and", "or", "not", "in"};
    const QStringList allowed = allowedTables(source);
    int marks = 0;
    for (qsizetype i = first; i < tokens.size(); ++i) {
        const db::sqltext::Token &t = tokens[i];
        if (t.kind == TokenKind::Space) continue;
        for (const QChar ch : t.text)
            if (ch.unicode() > 127) refuse();  // text can stand only as a bound value
        switch (t.kind) {
        case TokenKind::Placeholder:
            ++marks;
            break;
        case TokenKind::Number:
            break;
        case TokenKind::Symbol:
            // Among these are the semicolon, which would begin a second statement, and the signs
            // that open quoted names or comments on some engines.
            if (QStringLiteral(";\\$[]`{}#").contains(t.text)) refuse();
            break;
        case TokenKind::Word: {
            if (forbidden.contains(t.text, Qt::CaseInsensitive)) refuse();
            // what follows past blanks only, so that no comment is passed over
            const auto after = [&](qsizetype k) {
                for (++k; k < tokens.size(); ++k)
                    if (tokens[k].kind != TokenKind::Space) return k;
                return qsizetype(-1);
            };
            qsizetype n = after(i);
            if (n >= 0 && tokens[n].isSymbol(QLatin1Char('.'))) {
                // table.column: a table of this source, and a column that calls nothing
                const qsizetype column = after(n);
                if (column < 0 || tokens[column].kind != TokenKind::Word || !allowed.contains(t.text, Qt::CaseInsensitive)) refuse();
                // Moves the loop past the dot and the column, so that the column is not judged
                // again as a word of its own.
                i = column;
                n = after(i);
                if (n >= 0 && tokens[n].isSymbol(QLatin1Char('('))) refuse();
            } else if (n >= 0 && tokens[n].isSymbol(QLatin1Char('('))) {
                // A word before a bracket is either one of the four functions or a keyword, so no
                // other function can be called.
                if (!functions.contains(t.text, Qt::CaseInsensitive) && !beforeParen.contains(t.text, Qt::CaseInsensitive)) refuse();
            }
            break;
        }
        default:  // literals, quoted names, comments
            refuse();
        }
    }
    // With one value too many or too few, the values bound with the statement would no longer meet
    // their question marks.
    if (marks != values.size()) refuse();
}

// ---------------------------------------------------------------- bill list

// The locale id the enumeration rows are keyed by, as the SQL function UDF_GetLocaleID gives it.
QString BillListColumnsDdl() { return QString::fromLatin1(kBillListColumns); }
QString SelectBillsColumnsDdl() { return QString::fromLatin1(kSelectBillsColumns); }

QString LocaleId() { return QString::number(db::localeIdOf(messages::MessageService::instance().language())); }

// Checks all four conditions before the database is touched, then builds the list in one
// transaction. On any error the transaction is left uncommitted, the session keeps the name it
// had, and the error comes back as a notice, so callers need not catch anything derived from
// std::exception.
Outcome MakeBillList(const Condition &ledger, const Condition &goodsShipped, const Condition &exportRefund,
                     const Condition &provision) {
    try {
        ledger.check(Source::Ledger);
        goodsShipped.check(Source::GoodsShipped);
        exportRefund.check(Source::ExportRefund);
        provision.check(Source::Provision);
        db::Connection &c = conn();
        const int year = session().loginYear();
        const QString locale = LocaleId();
        const QString list = SessionTableName(QString::fromLatin1(kBillListBase));
        db::Transaction tx(c);
        db::PlannerBlock settings = workTableSettings(c);
        createWorkTable(c, list, kBillListColumns);
        insertLedgerRows(c, list, ledger, year, locale);
        // Runs while only the ledger rows are in the list, so partner rows are not judged by it.
        // The goods shipped rows bring comparable tests in their own statement.
        deletePending(c, list);
        if (ledger.partnerTypes) {
            // The two indexes serve the look-ups by source row and by business number in
            // insertPartnerRows, and are made only when it runs.
            indexWorkTable(c, list, "s", {QStringLiteral("iSrcID")});
            indexWorkTable(c, list, "b", {QStringLiteral("cBusCode")});
            insertPartnerRows(c, list, year, locale);
        }
        insertGoodsShippedRows(c, list, goodsShipped, year, locale);
        insertExportRefundRows(c, list, exportRefund, locale);
        insertProvisionRows(c, list, provision);
        // Comes last because the exclusions look at rows from every insert, partner rows included.
        deleteExcluded(c, list);
        settings.restore();
        tx.commit();
        // Set only after the commit, so the session never names a table that a rollback has taken
        // away.
        session().strBillListTable = list;
        return {};
    } catch (const std::exception &e) {
        return {false, {Notice{ErrorText(e), messages::OkOnly | messages::IconError, false}}};
    }
}

// ---------------------------------------------------------------- selection

void MakeSelectBills(bool) {
    // Opens no transaction of its own; ConfirmSelection provides one. The selection consists of
    // the ticked rows and the ledger rows that complete their documents, less those already
    // entered in bw_CO_JustvouchMakedPZInST.
    db::Connection &c = conn();
    // If this session has not built a list yet, the name it would have is used, so a table left
    // under that name can still be read.
    const QString list = session().strBillListTable.isEmpty() ? SessionTableName(QString::fromLatin1(kBillListBase))
                                                              : session().strBillListTable;
    // The name goes into the statements as text, so it is tested before its first use.
    db::requirePlainIdentifier(list);
    const QString sel = SessionTableName(QString::fromLatin1(kSelectBillsBase));
    db::PlannerBlock settings = workTableSettings(c);
    createWorkTable(c, sel, kSelectBillsColumns);
    // Set before the transaction ends, because the checks read the name from the session.
    // ConfirmSelection sets it again if the build fails.
    session().strSelectBillsTable = sel;
    const QString copied = QStringLiteral(
        "bSel, dKeepDate, dVouDate, cVouchName, cVouCode, cWhName, cRdName, cAccounter, cVouType, cWhcode, cRdCode, "
        "cAccDepName, cAccDepCode, cDepCode, cBusCode, MainID, id, cBusTypeDis, cSource, iSrcID, iRdsID, cBusType, "
        "cSrcVouType, psvsid");
    // The same column list serves both sides of the copy. AutoID is not copied: the selection
    // numbers its rows afresh, in the order of the list.
    c.execute(QStringLiteral("INSERT INTO %1 (%3) SELECT %3 FROM %2 WHERE bSel <> 0 ORDER BY AutoID").arg(sel, list, copied));
    indexWorkTable(c, sel, "s", {QStringLiteral("iSrcID")});

    // every ledger row of a ticked purchase receipt or usage document that the selection lacks;
    // the missing rows are found before any look-up is joined to them (on PostgreSQL the
    // OFFSET keeps the planner from merging the two), so a complete selection costs no look-ups
    Columns cols = ledgerColumns(true);
    // The columns cWhValueStyleDis and cMemo do not exist in the selection table. The columns
    // cWhName and cSrcVouType do, but stay null for the rows added here.
    std::erase_if(cols, [](const auto &p) {
        const QByteArray n(p.first);
        return n == "cWhName" || n == "cSrcVouType" || n == "cWhValueStyleDis" || n == "cMemo";
    });
    // The added rows count as ticked, like those copied from the list.
    cols.insert(cols.begin(), {"bSel", QStringLiteral("1")});
    // If one line of a type 01 receipt with three ledger rows is ticked, the other two are found
    // here. DISTINCT keeps several ticked lines of one document from multiplying the result. The
    // outer alias is the name that ledgerJoins expects.
    const QString missing =
        QStringLiteral("(SELECT s.* FROM Qv_Subsidiary s\n"
                       "  JOIN (SELECT DISTINCT cVouCode, cVouType FROM %1 WHERE cVouType IN ('01', '70')) p\n"
                       "    ON p.cVouType = s.cVouType AND p.cVouCode = s.cVouCode\n"
                       "  WHERE s.iYear = ? AND s.cVouType IN ('01', '70')\n"
                       "    AND NOT EXISTS (SELECT 1 FROM %1 x WHERE upper(x.cSource) = 'SUB' AND x.iSrcID = s.AutoID\n"
                       "        AND x.cVouType = s.cVouType AND x.cVouCode = s.cVouCode)%2) Qv_Subsidiary")
            .arg(sel, db::plannerFence(c));
    const QString sql = insertOf(sel, cols,
                                 ledgerJoins(nameRuleA(QStringLiteral("Qv_Subsidiary"), false), QString(), missing) +
                                     QString::fromLatin1(kLedgerOrder));
    const QString locale = LocaleId();
    // The year comes first because the derived table stands in the text ahead of the joins. No
    // style code was passed, so only two locales follow.
    c.execute(sql, {session().loginYear(), locale, locale});
    c.execute(QStringLiteral("DELETE FROM %1 WHERE upper(cSource) = 'SUB' AND EXISTS (SELECT 1 FROM bw_CO_JustvouchMakedPZInST b "
                             "WHERE b.Autoid_Qv = %1.iSrcID)")
                  .arg(sel));
    settings.restore();
}

// ---------------------------------------------------------------- settlement checks

namespace {

// One routine of the family: its document type and source lines, and whether it follows the
// settlement through the source line (the "单到补差" pair) or through the row's psvsid.
struct Routine {
    // The document type as it stands in cVouType, or in cSrcVouType for rows of type 30.
    const char *type;
    const char *lines;
    const char *quantity;  // the source line's quantity that settlement must reach
    // False joins a selected row to its settlement line by psvsid, true by the source line's id
    // together with the type.
    bool bySourceLine;
    bool purchase;
};

const Routine kPur{"01", "RdRecords01", "iQuantity", false, true};
const Routine kVmi{"70", "Mz_T_VMIUsedVouchs", "iConfirmQuantity", false, false};
const Routine kPurDiff{"01", "RdRecords01", "iQuantity", true, true};
const Routine kVmiDiff{"70", "Mz_T_VMIUsedVouchs", "iConfirmQuantity", true, false};

// The first part takes rows of the routine's type and rows of type 30 that stem from it in one go.
// The other two split these kinds, because some checks treat them differently.
enum class Part { ByPsvsid, Plain, Reversal };

// Thrown by a failed check to leave the remaining ones. It is deliberately no std::exception:
// RunSettlementChecks catches it by its own type, and real errors pass through to the callers.
struct Refused {
    Notice notice;
};

// Holds what all checks share: the connection, the selection table, the login year and whether
// payables are in use. It writes to the caller's result by reference, so the warnings gathered so
// far survive when a later check throws.
class Checker {
public:
    Checker(db::Connection &c, const QString &sel, CheckResult &out) : c_(c), sel_(sel), out_(out) {
        year_ = session().loginYear();
        payables_ = payablesInUse() ? 1 : 0;
    }

    // Valuation method of each ordinary purchase row's inventory.
    void updateValuation() {
        // Has to run before the checks, since branch leaves out rows by this valuation. The max
        // makes sure the subquery gives a single value. A row without a ledger row behind it gets
        // null, which the checks read as an empty text.
        c_.execute(QStringLiteral(
                       "UPDATE %1 SET cwhvaluestyle = (SELECT max(i.cValueType) FROM Qv_Subsidiary q JOIN Inventory i "
                       "ON i.cInvCode = q.cInvCode WHERE q.AutoID = %1.iSrcID AND upper(%1.cSource) = 'SUB') "
                       "WHERE cBusType = '普通采购' AND cVouType IN ('01', '70', '30')")
                       .arg(sel_));
    }

    // Runs one numbered check and returns quietly when no row is hit. Check 1 only leaves a
    // warning and lets the others go on; every other check throws its notice, so the user sees the
    // first refusal and not a collection.
    void run(const Routine &r, int check) {
        QString sql;
        db::Params params;
        if (!r.bySourceLine) {
            sql = branch(r, check, Part::ByPsvsid, params) + QStringLiteral(" LIMIT 1");
        } else {
            db::Params second;
            const QString plain = branch(r, check, Part::Plain, params);
            // Check 8 looks at the plain rows only, so rows of type 30 are not measured against
            // the source quantity.
            if (check == 8) {
                sql = plain + QStringLiteral(" LIMIT 1");
            } else {
                // Each half is wrapped with its own LIMIT, since a single one at the end would
                // apply to the whole union. The values of the second half are appended after those
                // of the first, as their question marks stand.
                sql = QStringLiteral("SELECT * FROM (%1 LIMIT 1) a UNION ALL SELECT * FROM (%2 LIMIT 1) b")
                          .arg(plain, branch(r, check, Part::Reversal, second));
                params.append(second);
            }
        }
        if (c_.query(sql, params).isEmpty()) return;
        Notice n{noticeText(check), style(check), check != 4};
        if (check == 1) {
            out_.warnings << n;
            return;
        }
        throw Refused{n};
    }

    // Compares quantities for settlements of rows that have a type 33 ledger row in the login
    // year. It works in two steps: the settlement lines concerned go into a scratch table, and
    // each one's quantity is then held against the sum of the ledger rows that refer to it.
    void openingEstimates() {
        const QString scratch = SessionTableName(QString::fromLatin1(kCheckScratchBase));
        db::dropTableIfExists(c_, scratch);
        c_.execute(QStringLiteral("CREATE TABLE %1 (psvsid INTEGER)").arg(scratch));
        // A row of type 30 is looked up by its source type, so 30 with the source type 01 searches
        // under 01. The outer join can leave a null psvsid for a row without a settlement line,
        // which the join of the next query drops.
        c_.execute(QStringLiteral(
                       "INSERT INTO %1 (psvsid) SELECT DISTINCT psl.ID FROM %2 sb\n"
                       "LEFT JOIN PurSettleVouchs psl ON psl.iRdsID = sb.id\n"
                       "  AND psl.cUpSoType = CASE WHEN sb.cVouType = '30' THEN sb.cSrcVouType ELSE sb.cVouType END\n"
                       "WHERE sb.cBusType = '普通采购' AND COALESCE(sb.cwhvaluestyle, '') NOT IN ('计划价法', '售价法')\n"
                       "  AND EXISTS (SELECT 1 FROM Qv_Subsidiary q WHERE q.iYear = ? AND q.cVouType = '33' AND q.ID = sb.id\n"
                       "      AND q.cSRCVouType = CASE WHEN sb.cVouType = '30' THEN sb.cSrcVouType ELSE sb.cVouType END)")
                       .arg(scratch, sel_),
                   {year_});
        // Both sides are rounded to six decimals, so 10 and 10.0000004 count as equal. A
        // settlement line without any ledger row is not a hit: its sum is null, and so is the
        // comparison.
        const bool found = !c_.query(QStringLiteral(
                                         "SELECT 1 FROM %1 t JOIN PurSettleVouchs p ON p.ID = t.psvsid "
                                         "WHERE round(CAST(COALESCE(p.iSVQuantity, 0) AS NUMERIC(28, 6)), 6) <> "
                                         "(SELECT round(CAST(sum(q.iAInQuantity) AS NUMERIC(28, 6)), 6) "
                                         "FROM Qv_Subsidiary q WHERE q.psvsid = p.ID) LIMIT 1")
                                         .arg(scratch))
                                .isEmpty();
        // Dropped before the result is used, so the scratch table goes whether or not the refusal
        // is thrown.
        db::dropTableIfExists(c_, scratch);
        if (found) throw Refused{Notice{noticeText(9), style(9), true}};
    }

    // Matters only while payables are in use. The invoice header is joined as an outer one, so a
    // line without a header counts as not verified, just like one whose cPBVVerifier is blank.
    void directShipment() {
        if (!payables_) return;
        const bool found = !c_.query(QStringLiteral("SELECT 1 FROM %1 sb JOIN PurBillVouchs pb ON pb.ID = sb.id "
                                                    "LEFT JOIN PurBillVouch ph ON ph.PBVID = pb.PBVID "
                                                    "WHERE sb.cBusType = '直运采购' AND COALESCE(rtrim(ph.cPBVVerifier), '') = '' LIMIT 1")
                                         .arg(sel_))
                                .isEmpty();
        if (found) throw Refused{Notice{noticeText(10), style(10), true}};
    }

private:
    static QString noticeText(int check) {
        // The check number is the index, and the empty first entry makes the counting start at 1.
        // A new check needs its key here and, if it is not an error, its icon in style.
        static const char *const keys[] = {"",
                                           "Y6.Qv.DORVEL.06031",
                                           "Y6.Qv.DORVEL.06032",
                                           "Y6.Qv.DORVEL.06034",
                                           "Y6.Qv.DORVEL.APP.02011038",
                                           "Y6.Qv.DORVEL.06041",
                                           "Y6.Qv.DORVEL.06052",
                                           "Y6.Qv.DORVEL.06057",
                                           "Y6.Qv.Y671.0030",
                                           "Y6.Qv.DORVEL.06066",
                                           "Y6.Qv.DORVEL.06014"};
        const messages::MessageService &ms = messages::MessageService::instance();
        const QString key = QString::fromLatin1(keys[check]);
        // The text of check 4 has a place for an argument, which is filled with nothing.
        return check == 4 ? ms.GetTextWithArgs(key, {QString()}) : ms.GetText(key);
    }
    static int style(int check) {
        switch (check) {
        case 1: return messages::IconWarning;
        case 4:
        case 9: return messages::IconInfo;
        default: return messages::IconError;
        }
    }

    // One SELECT of a check over the candidates of one part.
    QString branch(const Routine &r, int check, Part part, db::Params &params) const {
        const QString T = QString::fromLatin1(r.type);
        const QString src = QString::fromLatin1(r.lines);
        // Every check starts from the same rows: ordinary purchases whose inventory is not valued
        // at a planned or selling price.
        QString cand = QStringLiteral("sb.cBusType = '普通采购' AND COALESCE(sb.cwhvaluestyle, '') NOT IN ('计划价法', '售价法') AND ");
        switch (part) {
        case Part::ByPsvsid:
            cand += QStringLiteral("(sb.cVouType = '%1' OR (sb.cVouType = '30' AND sb.cSrcVouType = '%1'))").arg(T);
            break;
        case Part::Plain: cand += QStringLiteral("sb.cVouType = '%1'").arg(T); break;
        case Part::Reversal: cand += QStringLiteral("sb.cVouType = '30' AND sb.cSrcVouType = '%1'").arg(T); break;
        }
        const bool byPsvsid = part == Part::ByPsvsid;
        // the psvsid line of the receipt routine's clue check is taken whatever its source type
        const bool anySourceType = byPsvsid && r.purchase && check == 2;
        // Both ways end at one settlement line psl for a selected row. Only the way through the
        // source line always needs the type as well, because ids of different line tables can
        // coincide.
        QString from = byPsvsid ? QStringLiteral("JOIN PurSettleVouchs psl ON psl.ID = sb.psvsid%1")
                                      .arg(anySourceType ? QString() : QStringLiteral(" AND psl.cUpSoType = '%1'").arg(T))
                                : QStringLiteral("JOIN PurSettleVouchs psl ON psl.iRdsID = sb.id AND psl.cUpSoType = '%1'").arg(T);
        from += QStringLiteral(" JOIN PurSettleVouch psv ON psv.PSVID = psl.PSVID");
        // The alias l2 runs over all lines of the settlement, not only the row's own, so a
        // selected row can be refused because of another line settled with it.
        const QString lines = QStringLiteral(" JOIN PurSettleVouchs l2 ON l2.PSVID = psl.PSVID");
        const QString notOpening = QStringLiteral(" AND COALESCE(psv.BFirst, 0) = 0");
        const bool purDiff = r.bySourceLine && r.purchase;
        const QString ledgerType =
            QStringLiteral("(q.cVouType = '%1' OR (q.cVouType = '30' AND q.cSRCVouType = '%1'))").arg(T);
        QString cond;
        switch (check) {
        // Hits when the settlement also covers a line of another source document: with the row's
        // line in document 10 and another line in document 12, the warning is given.
        case 1:
            from += lines + QStringLiteral(" JOIN %1 other ON other.AutoID = l2.iRdsID JOIN %1 own ON own.AutoID = sb.id").arg(src);
            cond = QStringLiteral("other.ID <> own.ID");
            break;
        case 2:
            // With the outer join, an invoice line without a header has no verifier and is hit
            // while payables are in use; with the inner join such a line drops out. A cClue that
            // is not null is a hit in either case, whether or not payables are in use.
            from += lines + QStringLiteral(" JOIN PurBillVouchs pb ON pb.ID = l2.iBsID %1 PurBillVouch ph ON ph.PBVID = pb.PBVID")
                                .arg(byPsvsid ? QStringLiteral("JOIN") : QStringLiteral("LEFT JOIN"));
            cond = QStringLiteral("psv.cSettleType IN ('01', '02') AND (pb.cClue IS NOT NULL OR "
                                  "(CAST(? AS INTEGER) = 1 AND COALESCE(rtrim(ph.cPBVVerifier), '') = ''))");
            params << payables_;
            if (purDiff) cond += notOpening;
            break;
        case 3:
            // One item valued at a planned or selling price anywhere in the settlement is enough,
            // even though the selected row itself is valued otherwise.
            from += lines + QStringLiteral(" JOIN %1 s3 ON s3.AutoID = l2.iRdsID JOIN Inventory i3 ON i3.cInvCode = s3.cInvCode").arg(src);
            cond = QStringLiteral("i3.cValueType IN ('计划价法', '售价法')");
            break;
        case 4:
            from += lines + QStringLiteral(" JOIN PurBillVouchs pb ON pb.ID = l2.iBsID");
            cond = QStringLiteral("COALESCE(CAST(pb.dSDate AS TEXT), '') = ''");
            // For receipts found through psvsid, a settlement line with bAccount unset is a hit as
            // well, even when the invoice line has its date.
            if (byPsvsid && r.purchase) cond = QStringLiteral("(%1 OR COALESCE(l2.bAccount, 0) = 0)").arg(cond);
            if (purDiff) cond += notOpening;
            break;
        case 5:
            // Looks for settled lines with a quantity whose source line is not posted. By psvsid
            // only lines of the routine's own type are judged. By source line, a line of another
            // type or without a source line is a hit too, because NOT EXISTS finds nothing posted
            // for it.
            if (byPsvsid) {
                from += lines + QStringLiteral(" AND l2.cUpSoType = '%1' JOIN %2 s5 ON s5.AutoID = l2.iRdsID").arg(T, src);
                cond = QStringLiteral("COALESCE(l2.iSVQuantity, 0) <> 0 AND COALESCE(rtrim(s5.cbAccounter), '') = ''");
            } else {
                from += lines;
                cond = QStringLiteral("COALESCE(l2.iSVQuantity, 0) <> 0 AND NOT EXISTS (SELECT 1 FROM %1 s5 WHERE l2.cUpSoType = '%2' "
                                      "AND s5.AutoID = l2.iRdsID AND COALESCE(rtrim(s5.cbAccounter), '') <> '')")
                           .arg(src, T);
                if (purDiff && part == Part::Reversal) cond += notOpening;
            }
            break;
        case 6: {
            // Limits the search to the login year for the usage document routines, except for
            // their rows of type 30. The receipt routines look through the ledger rows of all
            // years.
            const bool loginYearOnly = !r.purchase && (byPsvsid || part == Part::Plain);
            QString ledger = QStringLiteral("%1 AND q.cPZID IS NOT NULL AND q.bFlag <> 1").arg(ledgerType);
            if (loginYearOnly) {
                ledger += QStringLiteral(" AND q.iYear = ?");
                params << year_;
            }
            if (byPsvsid) {
                from += lines;
                cond = QStringLiteral("EXISTS (SELECT 1 FROM Qv_Subsidiary q WHERE q.psvsid = l2.ID AND %1)").arg(ledger);
            } else {
                cond = QStringLiteral("EXISTS (SELECT 1 FROM Qv_Subsidiary q WHERE q.ID = sb.id AND %1)").arg(ledger);
            }
            break;
        }
        case 7:
            // Both halves are needed for a hit: a ledger row of the source line with bFlag = 1,
            // and a type 20 row of the business type 暂估报销 that already has a cPZID, both in the
            // login year. Each takes the year once, hence two values.
            cond = QStringLiteral("EXISTS (SELECT 1 FROM Qv_Subsidiary e WHERE e.iYear = ? AND e.ID = psl.iRdsID "
                                  "AND e.cVouType = psl.cUpSoType AND e.bFlag = 1) "
                                  "AND EXISTS (SELECT 1 FROM Qv_Subsidiary j WHERE j.iYear = ? AND j.ID = psl.iRdsID "
                                  "AND j.cVouType = '20' AND j.cBusType = '暂估报销' AND j.cPZID IS NOT NULL)");
            params << year_ << year_;
            break;
        case 8:
            from += QStringLiteral(" LEFT JOIN %1 s8 ON s8.AutoID = sb.id").arg(src);
            // A source quantity of 10 with 6 settled is a hit, and so is a settlement line with
            // bAccount = 0 whatever its quantity. Nulls count as zero on both sides.
            cond = QStringLiteral("(COALESCE(s8.%1, 0) <> COALESCE(s8.iSQuantity, 0) OR psl.bAccount = 0)")
                       .arg(QString::fromLatin1(r.quantity));
            break;
        default: break;
        }
        // The question marks stand only in the condition, so the order in which the cases push
        // their values is the order in the text. Each check number needs its own case above,
        // because an empty condition would leave the statement ending in "AND".
        return QStringLiteral("SELECT 1 AS hit FROM %1 sb %2 WHERE %3 AND %4").arg(sel_, from, cand, cond);
    }

    db::Connection &c_;
    QString sel_;
    // Belongs to the caller and has to outlive the checker.
    CheckResult &out_;
    int year_ = 0;
    int payables_ = 0;
};

void checkVmi(Checker &k, bool linkBills) {
    // The routines without differences skip checks 1, 7 and 8, so they produce no warnings.
    if (linkBills)
        for (int check : {2, 3, 4, 5, 6}) k.run(kVmi, check);
}

void checkVmiDiff(Checker &k, bool linkBills) {
    if (linkBills)
        for (int check = 1; check <= 8; ++check) k.run(kVmiDiff, check);
}

// The valuation is filled first, because the checks choose their rows by it. The direct shipment
// check does not depend on linked bills and runs in either case. The usage documents come last, so
// a refusal about receipts is the one shown when both would fail.
void checkPurDiff(Checker &k, bool linkBills) {
    if (linkBills) {
        k.updateValuation();
        for (int check = 1; check <= 8; ++check) k.run(kPurDiff, check);
        k.openingEstimates();
    }
    k.directShipment();
    checkVmiDiff(k, linkBills);
}

void checkPur(Checker &k, bool linkBills) {
    if (linkBills) {
        k.updateValuation();
        for (int check : {2, 3, 4, 5, 6}) k.run(kPur, check);
        k.openingEstimates();
    }
    // Runs even without linked bills, as it looks at the invoice of the row itself and not at a
    // settlement.
    k.directShipment();
    checkVmi(k, linkBills);
}

} // namespace

// Judges the selection table named in the session and leaves the transaction to the caller, though
// it writes as well: the valuation column and the scratch table. A refusal comes back in the
// result; database errors are thrown on.
CheckResult RunSettlementChecks(bool linkBills) {
    CheckResult out;
    const QString sel = session().strSelectBillsTable;
    db::requirePlainIdentifier(sel);
    // The estimate option picks the family: 单到补差 follows settlements through the source line, and
    // any other value through psvsid.
    const bool diff = session().option(QStringLiteral("Qv"), QStringLiteral("cEstimate")) == QStringLiteral("单到补差");
    Checker k(conn(), sel, out);
    try {
        if (diff) checkPurDiff(k, linkBills);
        else checkPur(k, linkBills);
    } catch (const Refused &r) {
        out.passed = false;
        out.refusal = r.notice;
    }
    return out;
}

namespace {

// After the transaction has ended: the warnings, then the refusal or the error; the lock goes
// with a refusal.
Outcome answerRefusal(const CheckResult &r) {
    Outcome out{r.passed, r.warnings};
    if (r.passed) return out;
    out.notices << r.refusal;
    releaseWorkbenchLock();
    return out;
}

// The caller decides about the lock: CheckPurSettle gives it back on every error, ConfirmSelection
// only when the error arose during the checks.
Outcome answerError(const std::exception &e, bool releaseLock) {
    if (releaseLock) releaseWorkbenchLock();
    return {false, {Notice{ErrorText(e), messages::OkOnly | messages::IconError}}};
}

} // namespace

// Checks a selection that already exists. The commit keeps the valuation written on the way; after
// a refusal the transaction ends without it. The result is declared outside the block, so it can
// be answered once the transaction is gone.
Outcome CheckPurSettle(bool linkBills) {
    CheckResult r;
    try {
        db::Transaction tx(conn());
        r = RunSettlementChecks(linkBills);
        if (r.passed) tx.commit();
    } catch (const std::exception &e) {
        return answerError(e, true);
    }
    return answerRefusal(r);
}

// Builds the selection, checks it and makes the lines in one transaction, so a refusal or an error
// at any point leaves none of the three behind. The lines are made only after the checks have
// passed.
Outcome ConfirmSelection(bool linkBills, const BuildProgress &progress) {
    // the selection and the checks, then each step of the lines
    const int total = int(PzLineSteps().size()) + 2;
    const auto tell = [&](int done) {
        if (progress) progress(done, total);
    };
    CheckResult r;
    // True only while the checks run. The catch below reads it to tell an error of the checks,
    // which releases the lock, from one of the selection or the lines, which does not.
    bool checking = false;
    try {
        db::Connection &c = conn();
        db::Transaction tx(c);
        MakeSelectBills(linkBills);
        tell(1);
        checking = true;
        r = RunSettlementChecks(linkBills);
        checking = false;
        if (r.passed) {
            tell(2);
            // The 13 line steps follow the two already reported, so their counts 1 to 13 are
            // passed on as 3 to 15 out of 15.
            MakePzLines(linkBills, [&](int done, int) { tell(2 + done); });
            tx.commit();
        }
    } catch (const std::exception &e) {
        // the names of the previous build stand again with their tables
        session().strSelectBillsTable = SessionTableName(QString::fromLatin1(kSelectBillsBase));
        return answerError(e, checking);
    }
    return answerRefusal(r);
}

// ---------------------------------------------------------------- voucher lines

namespace {

// The line builders and fillers; each adds its lines when its own work is built.

} // namespace

// The first eleven names stand for the builders in MakePzLineBuilders, in the same order, and the
// last two for the work of FillPzLines. A new builder has to be added in both places, or the
// progress no longer reaches its total.
QStringList PzLineSteps() {
    return {"MakeInventoryLines", "MakeCounterLines",       "MakeProvisionLines",    "MakeGoodsShippedLines",
            "MakeCostElementLines", "MakeDirectSaleInvLines", "MakeDirectSaleOppLines", "MakeDirectPurInvLines",
            "MakeDirectPurTaxLines", "MakeEnStdDifLines",    "MakeDrawbackLines",     "FillPzAccounts",
            "SetItemClassCh"};
}

// The filling comes after all builders, because it completes lines that must exist by then.
void MakePzLines(bool linkBills, const BuildProgress &progress) {
    const int total = int(PzLineSteps().size());
    MakePzLineBuilders(linkBills, progress);
    // the accounts and the item class by one write of the lines
    FillPzLines();
    // One call does the work of the last two steps, so both are reported together once it has
    // returned: 12 and then 13 of 13.
    if (progress) progress(total - 1, total);
    if (progress) progress(total, total);
}

// Creates the line table first, since every builder adds to it, and then runs the builders one
// after another. It does not fill in accounts or item classes, so a caller using it directly gets
// lines without that step.
void MakePzLineBuilders(bool linkBills, const BuildProgress &progress) {
    pzlines::Create(conn());
    // the selected rows joined once for every builder
    lineparts::SelectedRows rows;
    // in the order of PzLineSteps()
    const std::function<void()> builders[] = {[&] { MakeInventoryLines(linkBills); },
                                              MakeCounterLines,
                                              MakeProvisionLines,
                                              MakeGoodsShippedLines,
                                              MakeCostElementLines,
                                              MakeDirectSaleInvLines,
                                              MakeDirectSaleOppLines,
                                              MakeDirectPurInvLines,
                                              MakeDirectPurTaxLines,
                                              MakeEnStdDifLines,
                                              MakeDrawbackLines};
    const int total = int(PzLineSteps().size());
    int done = 0;
    for (const auto &build : builders) {
        build();
        // Reported after the builder has finished. The total includes the two filling steps, so
        // this loop ends at 11 of 13.
        if (progress) progress(++done, total);
    }
    // The joined rows are shared by all builders and may go only after the last one.
    rows.drop();
}

} // namespace ledgerwick::modpz
