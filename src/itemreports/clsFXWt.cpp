/*
 * Lists ledger lines of Qv_Subsidiary, with one row per item detail of each line's split, in a
 * temporary table on the run connection. The filter becomes bound SQL conditions first, and the
 * voucher types chosen are handed back separately and added once the transaction is open. The
 * column list and the joins are shared by two ways of filling the table: one statement with the
 * split summed per row, or work tables of the chosen lines and their sums. Both ways bind the
 * rounding decimals and the language by position, so columns, joins and parameters must change
 * together.
 */
#include "itemreports/clsFXWt.h"

#include "db/PerRowJoin.h"
#include "db/SqlHelpers.h"
#include "db/Tuning.h"
#include "db/WorkTable.h"
#include "host/HostLogin.h"
#include "itemreports/ItemDrill.h"
#include "itemreports/PubMod.h"
#include "messages/MessageService.h"

#include <QDate>

namespace foldview {

namespace {

// One result column: the name it carries in the table, and the SQL that computes it. The
// expression may hold "?" marks, which are bound in column order.
struct Col {
    QString name;
    QString expr;
};

// The result's columns in their order. "it" is the line's split summed per item detail.
QList<Col> resultColumns() {
    // The expressions use the aliases set up by joinsAfterSplit (base, it, fx, did, amo, dz, bt
    // and others), so a join renamed or dropped there breaks the select here.
    QList<Col> c;
    for (const char *n : {"dVouDate", "cVouCode", "dKeepDate", "cAccounter", "cBusCode", "strContractCode", "cproordercode", "iproorderids",
                          "cworkprocode", "cworkcentercode", "cworkcentername", "cProCode", "csaleordercode", "isaleorderids", "exoCode",
                          "iExRowno", "centrustordercode", "cpurordercode", "cIMOrderCode", "cDemandCode", "cdemandmemo", "cItem_Class"})
        c.append({QString::fromLatin1(n), QStringLiteral("base.") + QString::fromLatin1(n)});
    // The business type shows its name from the enumeration in the session's language, and falls
    // back to the stored value when no name is found.
    c += QList<Col>{{"cItem_Classname", "base.cItemCName"},
                    {"cItemCode", "base.cItemCode"},
                    {"cName", "base.cName"},
                    {"iPzid", "base.iPZID"},
                    {"cPZdigest", "base.cPzdigest"},
                    {"cBusType", "CAST(COALESCE(bt.n, base.cBusType) AS VARCHAR(150))"},
                    {"cWhCode", "base.cWhCode"},
                    {"cWhName", "Warehouse.cWhName"},
                    {"cCCCode", "Customer.cCCCode"},
                    {"cCusName", "Customer.cCusName"},
                    {"cVCCode", "Vendor.cVCCode"},
                    {"cVenName", "Vendor.cVenName"},
                    {"cDepName", "Department.cDepName"},
                    {"cHandler", "base.cHandler"}};
    // The numbers 17 to 21 are left out, so this adds 32 columns: cDefine1 to cDefine16 and
    // cDefine22 to cDefine37.
    for (int i = 1; i <= 37; ++i)
        if (i <= 16 || i >= 22) c.append({QStringLiteral("cDefine%1").arg(i), QStringLiteral("base.cDefine%1").arg(i)});
    c += QList<Col>{{"cCCName", "CustomerClass.cCCName"}, {"cCusCode", "Customer.cCusCode"}, {"cVCName", "VendorClass.cVCName"},
                    {"cVenCode", "Vendor.cVenCode"},      {"cAccDep", "base.cAccDep"},       {"cInvCCode", "Inventory.cInvCCode"},
                    {"cInvCode", "base.cInvCode"},        {"cInvName", "Inventory.cInvName"}, {"cInvAddCode", "Inventory.cInvAddCode"}};
    for (int i = 1; i <= 10; ++i) c.append({QStringLiteral("cFree%1").arg(i), QStringLiteral("base.cFree%1").arg(i)});
    c += QList<Col>{{"cInvStd", "Inventory.cInvStd"},
                    {"cComUnitName", "unit.cComUnitName"},
                    // the archive keeps no unit groups: no auxiliary unit
                    {"cAssComUnitName", "CAST(NULL AS VARCHAR(60))"}};
    for (int i = 1; i <= 16; ++i) c.append({QStringLiteral("cInvDefine%1").arg(i), QStringLiteral("Inventory.cInvDefine%1").arg(i)});
    // Unit cost of the split on the receipt side. A quantity that is null or zero gives NULL
    // instead of a division by zero, and the factor 1.0 keeps whole numbers from dividing as
    // integers. With pin 10, qin 3 and 4 decimals the cost is 3.3333. Its mark is bound anew
    // wherever the text is used, here and inside iUnitCost.
    const QString inCost = QStringLiteral("CASE WHEN COALESCE(it.qin, 0) = 0 THEN NULL ELSE round(COALESCE(it.pin, 0) * 1.0 / it.qin, ?) END");
    const QString outCost = QStringLiteral("CASE WHEN COALESCE(it.qout, 0) = 0 THEN NULL ELSE round(COALESCE(it.pout, 0) * 1.0 / it.qout, ?) END");
    // For type '0' the cost object is an inventory, so its code and name come from did and ainv;
    // other types read them from did and amo. iUnitUsed is the split's quantity per unit of the
    // line, on the side bRdFlag picks: a receipt of 100 with 25 on an item detail gives 0.25. A
    // new "?" in these expressions needs its value at the same place in the decimals of
    // MoveDataDetail.
    c += QList<Col>{
        {"cRdCode", "base.cRdCode"},
        {"cRdName", "rd.cRdName"},
        {"cMemo", "base.cMemo"},
        {"iAInQuantity", "base.iAInQuantity"},
        {"iInCost", "base.iInCost"},
        {"iAInPrice", "base.iAInPrice"},
        {"iAOutQuantity", "base.iAOutQuantity"},
        {"iOutCost", "base.iOutCost"},
        {"iAOutPrice", "base.iAOutPrice"},
        {"cfxcCode", "cls.cFxCCode"},
        {"cfxcName", "cls.cfxCName"},
        {"cfxCode", "fx.cFxCode"},
        {"cfxName", "fx.cFxName"},
        {"cAmoType", "amot.cAmoTypeName"},
        {"cAmoID", "CASE WHEN did.cAmoType = '0' THEN did.cInvCode ELSE did.cAmoID END"},
        {"cAmoName", "CASE WHEN did.cAmoType = '0' THEN ainv.cInvName ELSE amo.cAmoName END"},
        {"iItemInQuantity", "it.qin"},
        {"iIteminCost", inCost},
        {"iIteminPrice", "it.pin"},
        {"iItemoutQuantity", "it.qout"},
        {"iItemoutCost", outCost},
        {"iItemOutPrice", "it.pout"},
        {"iUnitUsed", "CASE WHEN base.bRdFlag = 1 THEN CASE WHEN COALESCE(base.iAInQuantity, 0) = 0 OR COALESCE(it.qin, 0) = 0 THEN NULL"
                      " ELSE round(it.qin * 1.0 / base.iAInQuantity, ?) END"
                      " ELSE CASE WHEN COALESCE(base.iAOutQuantity, 0) = 0 OR COALESCE(it.qout, 0) = 0 THEN NULL"
                      " ELSE round(it.qout * 1.0 / base.iAOutQuantity, ?) END END"},
        {"iUnitCost", QStringLiteral("CASE WHEN base.bRdFlag = 1 THEN ") + inCost + QStringLiteral(" ELSE ") + outCost + QStringLiteral(" END")},
        {"cPzID", "base.cPZID"},
        {"AutoID", "base.AutoID"},
        {"cVouType", "base.cVouType"},
        {"PzNoId", "dz.n"},
        {"cDeptID", "KjQ_CostCenterMap.cDeptID"},
        {"costDepName", "KjQ_CostCenter.cDepName"},
        {"cBatchqv", "base.cBatchQv"}};
    return c;
}

// The joins a condition of the filter may name.
const QString kCondJoins = QStringLiteral(
    " LEFT JOIN Inventory ON Inventory.cInvCode = base.cInvCode"
    " LEFT JOIN Vendor ON Vendor.cVenCode = base.cVenCode"
    " LEFT JOIN Customer ON Customer.cCusCode = base.cCusCode"
    " LEFT JOIN KjQ_CostCenterMap ON KjQ_CostCenterMap.cBusID = base.cAccDep");

// The joins of the fill after the line and its split "it" (summed per line and item detail, so
// that a line counts once however many split rows of one detail it holds).
QString joinsAfterSplit() {
    // The condition joins come first because later ones build on them: unit needs Inventory, the
    // two class tables need Vendor and Customer, and KjQ_CostCenter needs its map. The period is
    // matched as year and two-digit month, so month 3 of 2023 becomes '202303'. dz and bt are
    // grouped to one row per key with MIN, so several vouchers or names cannot multiply a line.
    // The one mark is the language for amot.
    return kCondJoins +
           QStringLiteral(
               " LEFT JOIN Warehouse ON Warehouse.cWhCode = base.cWhCode"
               " LEFT JOIN Department ON Department.cDepCode = base.cAccDep"
               " LEFT JOIN ComputationUnit unit ON unit.cComunitCode = Inventory.cComunitCode"
               " LEFT JOIN VendorClass ON VendorClass.cVCCode = Vendor.cVCCode"
               " LEFT JOIN CustomerClass ON CustomerClass.cCCCode = Customer.cCCCode"
               " LEFT JOIN Rd_Style rd ON rd.cRdCode = base.cRdCode"
               " LEFT JOIN Kj_FxDef fx ON fx.iFxID = it.iItemID"
               " LEFT JOIN Kj_FxClassDef cls ON cls.iFxCID = fx.cFxCID"
               " LEFT JOIN Kj_FxMapExpDID did ON did.iFxDID = it.iItemDetailID"
               " LEFT JOIN Inventory ainv ON ainv.cInvCode = did.cInvCode"
               " LEFT JOIN Kj_CostExpDetail_Period amo ON amo.cAmoID = did.cAmoID AND amo.cAmoType = did.cAmoType"
               " AND amo.iPeriod = CAST(base.iYear AS VARCHAR(4)) || CASE WHEN base.iMonth < 10 THEN '0' ELSE '' END || CAST(base.iMonth AS VARCHAR(2))"
               " LEFT JOIN Kj_AmoTypeName amot ON amot.cAmoType = did.cAmoType AND amot.localid = ?"
               " LEFT JOIN KjQ_CostCenter ON KjQ_CostCenter.cDeptID = KjQ_CostCenterMap.cDeptID"
               " LEFT JOIN (SELECT cOutNo_Id, MIN(iNo_Id) AS n FROM dz_AccVouch GROUP BY cOutNo_Id) dz ON dz.cOutNo_Id = base.cPZID"
               " LEFT JOIN (SELECT EnumCode, MIN(EnumName) AS n FROM Vx_Enum WHERE upper(EnumType) = 'QV.BUSTYPE'"
               " AND LocaleId = CAST(UDF_GetLocaleID() AS VARCHAR(10)) GROUP BY EnumCode) bt ON bt.EnumCode = base.cBusType");
}

// A line's split summed per item detail, at the scale of the work table's columns.
const QString kSplitSums = QStringLiteral("CAST(SUM(i.iItemInQuantity) AS NUMERIC(28,6)) AS qin, CAST(SUM(i.iItemInPrice) AS NUMERIC(28,2)) AS pin,"
                                          " CAST(SUM(i.iItemOutQuantity) AS NUMERIC(28,6)) AS qout, CAST(SUM(i.iItemOutPrice) AS NUMERIC(28,2)) AS pout");

// The rows the list never shows: openings, direct shipments, and transfers' receipts of no amount.
const QString kListedOnly = QStringLiteral(
    " AND base.iMonth <> 0 AND substr(COALESCE(base.cBusType, ''), 1, 2) <> '直运'"
    " AND NOT (base.cVouType = '20' AND COALESCE(base.iAInPrice, 0) = 0 AND COALESCE(base.iDebitDifCost, 0) = 0"
    " AND COALESCE(base.iCreditDifCost, 0) = 0)");

// Reads an ISO date with outer spaces ignored. Text that is no date throws FilterRefused with the
// key and the value, so it never reaches the SQL.
QDate dateOf(const QString &key, const QString &v) {
    const QDate d = QDate::fromString(v.trimmed(), Qt::ISODate);
    if (!d.isValid()) throw FilterRefused(key, v);
    return d;
}

// Adds a lower bound, an upper bound, both or neither, depending on which texts are filled; both
// ends are inclusive. The values are bound but expr is written into the SQL as it stands, so
// callers must pass only expressions they have chosen themselves.
void addRange(SqlPart &cond, const QString &expr, const QString &x, const QString &y) {
    if (!x.trimmed().isEmpty()) cond.add(QStringLiteral(" AND ") + expr + QStringLiteral(" >= ?"), {x.trimmed()});
    if (!y.trimmed().isEmpty()) cond.add(QStringLiteral(" AND ") + expr + QStringLiteral(" <= ?"), {y.trimmed()});
}

// Adds an IN list with one mark per code, the values in the same order. The list must hold at
// least one code, since none would give "IN ()".
void addIn(SqlPart &cond, const QString &expr, const QStringList &codes) {
    QStringList marks;
    db::Params values;
    for (const QString &c : codes) {
        marks << QStringLiteral("?");
        values << c;
    }
    cond.add(QStringLiteral(" AND ") + expr + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'), values);
}

} // namespace

// The ledger columns a filter key may name, built once on first use. filterCondition compares
// without regard to case and writes this list's spelling into the SQL, never the key's own text.
const QStringList &clsFXWt::ledgerKeys() {
    static const QStringList keys = [] {
        QStringList k = {"cDepCode", "cRdCode", "cAccDep", "cProCode", "cHandler", "cMaker", "cAccounter", "cBusCode", "cVouCode",
                         "cPersonCode", "cItemCode", "cItem_class", "cOrderCode", "cBillCode", "cMemo", "cworkprocode", "cworkcentercode",
                         "cproordercode", "csaleordercode", "centrustordercode", "cpurordercode", "strContractCode", "cPTCode", "cSTCode"};
        for (int i = 1; i <= 10; ++i) k << QStringLiteral("cFree%1").arg(i);
        return k;
    }();
    return keys;
}

// Turns the chosen type codes into one bracketed condition, or an empty part when nothing is
// chosen. For 01, 30 and 70 the code with a 1 appended stands for the same voucher type with bFlag
// = 1. Choosing "01" and "32" gives cVouType IN ('32', '3201') OR (cVouType = '01' AND bFlag <>
// 1).
SqlPart clsFXWt::voucherTypeCondition(const QStringList &chosen) {
    QStringList list = chosen;
    SqlPart terms;
    for (const char *pair : {"01", "30", "70"}) {
        const QString settled = QString::fromLatin1(pair), estimated = settled + QLatin1Char('1');
        const bool a = list.contains(settled), b = list.contains(estimated);
        // With both codes of a pair chosen the flag does not matter and both stay in the list for
        // the plain IN below; with neither there is nothing to add.
        if (a == b) continue;
        if (!terms.isEmpty()) terms.add(QStringLiteral(" OR "));
        terms.add(QStringLiteral("(base.cVouType = ? AND base.bFlag ") + (a ? QStringLiteral("<> 1)") : QStringLiteral("= 1)")), {settled});
        // The code is now covered by its own term. Left in the list, it would also enter the IN
        // list without the flag test and let in the rows the term excludes.
        list.removeAll(a ? settled : estimated);
    }
    QStringList codes;
    for (const QString &c : list) {
        // A three-digit code gets here only when its two-digit partner was chosen too. Both become
        // the same two digits, and removeDuplicates keeps one of them.
        if (c == QLatin1String("011") || c == QLatin1String("301") || c == QLatin1String("701")) codes << c.left(2);
        else codes << c;
        // Some types bring a companion that the ledger stores under its own code: 32 takes 3201
        // along, 25 takes 2501 and 05 takes 06.
        if (c == QLatin1String("32")) codes << QStringLiteral("3201");
        if (c == QLatin1String("25")) codes << QStringLiteral("2501");
        if (c == QLatin1String("05")) codes << QStringLiteral("06");
    }
    codes.removeDuplicates();
    SqlPart out;
    if (!codes.isEmpty()) {
        QStringList marks;
        db::Params values;
        for (const QString &c : codes) {
            marks << QStringLiteral("?");
            values << c;
        }
        // The outer brackets hold the OR together, as the caller joins this part to the other
        // conditions with AND. The code values are added before those of the terms, matching the
        // order of the marks.
        out.add(QStringLiteral(" (base.cVouType IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'), values);
        if (!terms.isEmpty()) out.add(QStringLiteral(" OR ")).add(terms);
        out.add(QStringLiteral(")"));
    } else if (!terms.isEmpty()) {
        out.add(QStringLiteral(" (")).add(terms).add(QStringLiteral(")"));
    }
    return out;
}

// Builds the condition that follows WHERE and returns the chosen voucher types through
// voucherTypes. It opens with a test that applies to every run, so each later piece can start with
// " AND". It also writes a group token on every filter item, which the two GetWhereWithToken calls
// after the loop depend on.
SqlPart clsFXWt::filterCondition(filter::FilterObject &f, QStringList &voucherTypes) {
    SqlPart cond{QStringLiteral(" base.cVouType NOT IN ('33', '34')"), {}};
    voucherTypes.clear();
    auto &ms = messages::MessageService::instance();
    for (filter::FilterItem *item : f.items()) {
        // Holds only until the end of the loop body, where the token of the item's branch replaces
        // it; an item whose branch throws keeps this one.
        item->LngGrouptoken = 1;
        const QString key = item->Name(), x = item->varValue, y = item->varValue2;
        const bool range = item->RangeInput(), multi = item->IsMultSel(), none = x.trimmed().isEmpty() && y.trimmed().isEmpty();
        // Token 0 is for items turned into SQL here, 1 and 3 for the groups fetched after the
        // loop. An item handled here that kept token 1 or 3 would be asked for a second time.
        int token = 0;
        if (key == QLatin1String("cVouType")) {
            // Adds no condition yet: the codes go back to the caller, which passes them to
            // voucherTypeCondition.
            voucherTypes = SummaryProvider::QuoteCodeList(x);
        } else if (key == QLatin1String("cBusType")) {
            QStringList types;
            for (const QString &part : x.split(QLatin1Char('\t'))) {
                // The value is a tab-separated list. Leading spaces are stripped and empty parts
                // skipped, and what GroupEntry returns, not the text entered, is compared with the
                // ledger.
                QString t = part;
                while (t.startsWith(QLatin1Char(' '))) t.remove(0, 1);
                if (t.isEmpty()) continue;
                t = ms.GroupEntry(QStringLiteral("Qv.Bustype"), t);
                types << t;
                // consignment sales also stand under their short type
                if (t == QStringLiteral("委托代销")) types << QStringLiteral("委托");
            }
            if (!types.isEmpty()) addIn(cond, QStringLiteral("base.cBusType"), types);
        } else if (key == QLatin1String("PzNoId")) {
            token = 3;
        } else if (key == QLatin1String("cBatchqv")) {
            token = 1;
        } else if (key == QLatin1String("dVouDate") || key == QLatin1String("dKeepDate")) {
            // Each end is checked and added on its own, so a single date gives an open span. The
            // key can go into the SQL because the branch admits just these two names.
            if (!x.trimmed().isEmpty()) cond.add(QStringLiteral(" AND base.") + key + QStringLiteral(" >= ?"), {db::dateParam(dateOf(key, x))});
            if (!y.trimmed().isEmpty()) cond.add(QStringLiteral(" AND base.") + key + QStringLiteral(" <= ?"), {db::dateParam(dateOf(key, y))});
        } else if (key == QLatin1String("Inventory.cInvCCode") || key == QLatin1String("Customer.cCCCode") || key == QLatin1String("Vendor.cVCCode")) {
            if (none) {
            } else if (range) {
                addRange(cond, key, x, y);
            } else {
                // A single class code is matched as a prefix, so "01" also takes a class such as
                // "0101"; a range compares the codes themselves.
                cond.add(QStringLiteral(" AND ") + db::likeCondition(key), {db::likeStartsWith(x.trimmed())});
            }
        } else if (key == QLatin1String("Customer.cCusCode") || key == QLatin1String("Vendor.cVenCode") ||
                   key == QLatin1String("Inventory.cInvCode") || key == QLatin1String("cWhCode") || key == QLatin1String("cDeptID")) {
            // The warehouse is a column of the line and the department comes from the cost centre
            // map; the remaining keys already carry their table's name. The tables named here must
            // be among kCondJoins, or the pick of lines in MoveDataDetail would not know them.
            const QString expr = key == QLatin1String("cWhCode")   ? QStringLiteral("base.cWhCode")
                                 : key == QLatin1String("cDeptID") ? QStringLiteral("KjQ_CostCenterMap.cDeptID")
                                                                    : key;
            // The order of the tests matters: a multiple choice with a filled first value is read
            // as a list even if the item also allows a range. cDeptID never takes the list way.
            if (none) {
            } else if (multi && key != QLatin1String("cDeptID") && !x.trimmed().isEmpty()) {
                addIn(cond, expr, SummaryProvider::QuoteCodeList(x));
            } else if (range) {
                addRange(cond, expr, x, y);
            } else {
                cond.add(QStringLiteral(" AND ") + expr + QStringLiteral(" = ?"), {x.trimmed()});
            }
        } else {
            // a user-defined field of the inventory, or a ledger column of the allow-list
            QString expr;
            // The ten letters are followed by the field's number, which must be 1 to 16.
            // cInvDefine17 or a suffix that is no number leaves expr empty and is refused below.
            if (key.left(10).compare(QLatin1String("cinvdefine"), Qt::CaseInsensitive) == 0) {
                bool ok = false;
                const int n = key.mid(10).toInt(&ok);
                if (ok && n >= 1 && n <= 16) expr = QStringLiteral("Inventory.cInvDefine%1").arg(n);
            } else {
                for (const QString &k : ledgerKeys())
                    if (k.compare(key, Qt::CaseInsensitive) == 0) expr = QStringLiteral("base.") + k;
            }
            // Raised before the value is looked at, so an unknown key stops the run even when its
            // item is empty. The kind Usage makes MoveDataDetail pass the error on instead of
            // returning its failure string.
            if (expr.isEmpty()) throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Fx.BadKey", {key}));
            if (none) {
                token = 1;
            } else if (range) {
                addRange(cond, expr, x, y);
            } else {
                cond.add(QStringLiteral(" AND ") + expr + QStringLiteral(" = ?"), {x.trimmed()});
            }
        }
        item->LngGrouptoken = token;
    }
    // what the filter service builds itself: the batch, and the voucher number against the ledger voucher
    const filter::SqlFragment batch = f.GetWhereWithToken(1);
    if (!batch.isEmpty()) cond.add(QStringLiteral(" AND ") + batch.sql, batch.values);
    const filter::SqlFragment number = f.GetWhereWithToken(3);
    // EXISTS keeps a line single when several dz_AccVouch rows share its cPZID. The inner alias dz
    // hides the join of the same name in the fill.
    if (!number.isEmpty())
        cond.add(QStringLiteral(" AND EXISTS (SELECT 1 FROM dz_AccVouch dz WHERE dz.cOutNo_Id = base.cPZID AND ") + number.sql + QLatin1Char(')'),
                 number.values);
    return cond;
}

// Fills the result table and returns an empty string on success or a single blank on failure. A
// refused filter value or a usage error found while building the condition is thrown to the caller
// instead.
QString clsFXWt::MoveDataDetail() {
    filter::FilterObject &f = runFilter();
    QStringList types;
    // a key the list cannot turn into a condition, or a value of the wrong kind, stops the run before it starts
    SqlPart cond;
    try {
        cond = filterCondition(f, types);
    } catch (const FilterRefused &) {
        throw;
    } catch (const db::DbError &e) {
        if (e.kind() == db::DbError::Kind::Usage) throw;
        return QStringLiteral(" ");
    }
    // From here on every standard exception ends as the blank string, and the transaction is left
    // without its commit.
    try {
        db::Connection &c = runConnection();
        db::Transaction tx(c);
        // The language of the run's arguments wins; the login's is used only when that is empty
        // and a login is there.
        const QString language = runArgs().LangID.isEmpty() && runArgs().Login ? runArgs().Login->LanguageRegion() : runArgs().LangID;
        // Must come before the fill, as the join for the business type names reads the session's
        // locale through UDF_GetLocaleID().
        db::setSessionLocaleId(c, db::localeIdOf(language));
        const SqlPart types_ = voucherTypeCondition(types);
        // The part starts with its own space, so "AND" needs none after it. With no type chosen
        // the list is left unrestricted by type.
        if (!types_.isEmpty()) cond.add(QStringLiteral(" AND")).add(types_);
        // The option sets a lower bound on the keeping date besides whatever the filter asks for.
        // Only its first ten characters are read, which drops a time of day after the date; an
        // empty option sets no bound.
        const QString first = GetAccInformation(QStringLiteral("Qv"), QStringLiteral("dQvFirstDate"), c).trimmed();
        if (!first.isEmpty()) cond.add(QStringLiteral(" AND base.dKeepDate >= ?"), {db::dateParam(QDate::fromString(first.left(10), Qt::ISODate))});
        // q rounds the unit used and p the costs.
        const int q = StockDecimals(c, QStringLiteral("iStrsQuanDecDgt"), 2);
        const int p = StockDecimals(c, QStringLiteral("iStrsPriDecDgt"), 4);
        const QString result = orvan_tmpTable();
        // The name is written into the statements as text and cannot be bound, so it is checked
        // before first use.
        db::requirePlainIdentifier(result);
        // Both lists are filled in one pass and stay in step, which the INSERT further down relies
        // on when it pairs the column names with the expressions.
        QStringList names, exprs;
        for (const Col &col : resultColumns()) {
            names << col.name;
            exprs << col.expr + QStringLiteral(" AS ") + col.name;
        }
        // decimals in the order of their marks: the two item costs, the unit used twice, the unit cost's two
        const db::Params decimals = {p, p, q, q, p, p, language};
        // the result is a table of the run connection, which the host reads there: its wide rows
        // never go through the database's log, and a failed run takes it with the connection
        if (db::joinsPerRow(c)) {
            // one statement, each line's split summed beside it: no work tables of the lines and
            // their splits, and no INSERT of the wide rows into a layout made first; not compiled,
            // which costs more than the run saves
            const db::PlannerBlock planner(c, db::PlannerSettings().noCompiling());
            // The split has to be joined before joinsAfterSplit, whose fx and did joins read
            // it.iItemID and it.iItemDetailID. The values begin with the six decimals of the
            // select list and then the language of the amot join, as the marks stand in the text.
            SqlPart fill{QStringLiteral("CREATE TEMPORARY TABLE ") + result + QStringLiteral(" AS SELECT ") + exprs.join(QStringLiteral(", ")) +
                             QStringLiteral(" FROM Qv_Subsidiary base") +
                             db::perRowJoin(c, QStringLiteral("SELECT i.iItemDetailID, i.iItemID, ") + kSplitSums +
                                                   QStringLiteral(" FROM Qv_Subsidiary_Item i WHERE i.iSubID = base.AutoID GROUP BY i.iItemDetailID, i.iItemID"),
                                            QStringLiteral("it")) +
                             joinsAfterSplit() + QStringLiteral(" WHERE"),
                         decimals};
            // The filter's values come last because WHERE closes the statement.
            fill.add(cond).add(kListedOnly);
            c.executeUtility(fill.sql, fill.values);
        } else {
            // the lines of the list, then their splits summed per item detail
            const QString suffix = WorkTableSuffix();
            const QString lines = QStringLiteral("fxwt_l") + suffix, split = QStringLiteral("fxwt_s") + suffix;
            // Only the condition joins are needed to choose lines. The filter's values are used up
            // here, so the later INSERT into the result binds the decimals and the language alone.
            SqlPart pick{QStringLiteral("SELECT base.AutoID FROM Qv_Subsidiary base") + kCondJoins + QStringLiteral(" WHERE"), {}};
            pick.add(cond).add(kListedOnly);
            db::createTemporaryTableAs(c, lines, pick.sql, pick.values);
            // The scales equal the casts in kSplitSums, so both ways of filling compute the unit
            // costs from sums of the same precision.
            db::createTemporaryTable(c, split, QStringLiteral("iSubID INTEGER, iItemDetailID INTEGER, iItemID INTEGER, qin NUMERIC(28,6),"
                                                              " pin NUMERIC(28,2), qout NUMERIC(28,6), pout NUMERIC(28,2)"));
            // Two split rows of one line and one item detail, with 3 and 2 received, become one
            // row with qin 5. A line without a split gets no row here.
            c.execute(QStringLiteral("INSERT INTO ") + split +
                      QStringLiteral(" SELECT i.iSubID, i.iItemDetailID, i.iItemID, SUM(i.iItemInQuantity), SUM(i.iItemInPrice), SUM(i.iItemOutQuantity),"
                                     " SUM(i.iItemOutPrice)") +
                      // the chosen lines drive (CROSS JOIN keeps that order on SQLite, which else reads every split row)
                      QStringLiteral(" FROM ") + lines +
                      QStringLiteral(" l CROSS JOIN Qv_Subsidiary_Item i WHERE i.iSubID = l.AutoID GROUP BY i.iSubID, i.iItemDetailID, i.iItemID"));
            // The final select looks up the sums by line, which without the index could mean
            // scanning the split table for each one.
            db::createTemporaryIndex(c, QStringLiteral("ix_") + split, split, {QStringLiteral("iSubID")});
            progress(40);
            // The LEFT JOIN keeps lines without a split, their item columns NULL. The text holds
            // one mark, the language: the layout statement puts a constant in its place and the
            // INSERT binds it after the decimals.
            const QString joins = QStringLiteral(" FROM ") + lines + QStringLiteral(" l JOIN Qv_Subsidiary base ON base.AutoID = l.AutoID LEFT JOIN ") +
                                  split + QStringLiteral(" it ON it.iSubID = base.AutoID") + joinsAfterSplit();
            // the layout: the same select with fixed decimals and no rows
            c.execute(QStringLiteral("CREATE TEMPORARY TABLE ") + result + QStringLiteral(" AS SELECT ") +
                      exprs.join(QStringLiteral(", ")).replace(QStringLiteral(", ?)"), QStringLiteral(", 2)")) +
                      QString(joins).replace(QLatin1Char('?'), QStringLiteral("''")) + QStringLiteral(" WHERE 1 = 0"));
            // The select repeats the layout's expressions with the real decimals bound in place of
            // the fixed ones, so the rows are rounded by the options read above.
            c.execute(QStringLiteral("INSERT INTO ") + result + QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ") +
                          exprs.join(QStringLiteral(", ")) + joins,
                      decimals);
            // The work tables can go only now, since the INSERT reads both of them.
            db::dropTemporaryTable(c, split);
            db::dropTemporaryTable(c, lines);
        }
        tx.commit();
        progress(100);
        return {};
    } catch (const std::exception &) {
        // The blank tells the caller that the run failed; the exception's own message is not
        // passed on.
        return QStringLiteral(" ");
    }
}

// Drills by the AutoID of the row, so that column must stay in resultColumns under this name.
void clsFXWt::Execute(reports::ReportArgs &e) { drillRow(e, QStringLiteral("AutoID"), false); }

} // namespace foldview
