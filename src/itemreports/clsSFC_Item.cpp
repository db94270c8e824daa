/*
 * Builds a year's summary of openings, receipts, issues and balances by cost item, in steps that
 * hand their state on through members. ParseFilter turns the filter into row conditions, the lower
 * date, group conditions and the mode; CreateResultTable makes an empty result and a work table of
 * the same columns; FillWorkTable sums the ledger and its splits into the work table;
 * MoveWorkToResult totals that into the result. They have to run in this order, since each uses
 * the mode, conditions or work table set before it.
 */
#include "itemreports/clsSFC_Item.h"

#include "db/Catalog.h"
#include "db/Tuning.h"
#include "db/WorkTable.h"
#include "host/HostLogin.h"
#include "itemreports/PubMod.h"

namespace foldview {

namespace {

struct SfcCol {
    QString name;
    QString source;
};

// The descriptive columns (warehouse, inventory, unit, batch, free items, custom fields,
// department) and where a ledger row takes them from; freeFrom replaces the free items' source.
QList<SfcCol> descriptive(const QString &freeFrom = QStringLiteral("base")) {
    QList<SfcCol> c = {{"cWhCode", "wh.cWhCode"},         {"cWhName", "wh.cWhName"},       {"cInvCode", "inv.cInvCode"},
                    {"cInvName", "inv.cInvName"},      {"cInvStd", "inv.cInvStd"},      {"cInvAddCode", "inv.cInvAddCode"},
                    {"cUnitCode", "unit.cComunitCode"}, {"cUnitName", "unit.cComUnitName"}, {"cBatchQv", "base.cBatchQv"}};
    for (int i = 1; i <= 10; ++i) c.append(SfcCol{QStringLiteral("cFree%1").arg(i), freeFrom + QStringLiteral(".cFree%1").arg(i)});
    for (int i = 1; i <= 16; ++i) c.append(SfcCol{QStringLiteral("cInvDefine%1").arg(i), QStringLiteral("inv.cInvDefine%1").arg(i)});
    // 17 to 21 are skipped; ledgerKeys() leaves the same gap and has to change together with this
    // loop.
    for (int i = 1; i <= 37; ++i)
        if (i <= 16 || i >= 22) c.append(SfcCol{QStringLiteral("cDefine%1").arg(i), QStringLiteral("base.cDefine%1").arg(i)});
    c.append(SfcCol{"cDepCode", "dep.cDepCode"});
    c.append(SfcCol{"cDepName", "dep.cDepName"});
    return c;
}

// Names and sources keep the order of the list, because the INSERT column lists and the SELECT
// lists built from them are matched by position.
QStringList nameList(const QList<SfcCol> &cols) {
    QStringList out;
    for (const SfcCol &c : cols) out << c.name;
    return out;
}
QString names(const QList<SfcCol> &cols) { return nameList(cols).join(QStringLiteral(", ")); }
QString sources(const QList<SfcCol> &cols) {
    QStringList out;
    for (const SfcCol &c : cols) out << c.source;
    return out.join(QStringLiteral(", "));
}

// Left joins, so a ledger row without a department or with an unknown code stays, its names null.
// unit hangs on inv and has to follow it. The filter conditions use the aliases wh, inv and dep,
// which is why these joins also stand inside the summing subqueries.
const QString kDescJoins = QStringLiteral(
    " LEFT JOIN Warehouse wh ON wh.cWhCode = base.cWhCode"
    " LEFT JOIN Inventory inv ON inv.cInvCode = base.cInvCode"
    " LEFT JOIN ComputationUnit unit ON unit.cComunitCode = inv.cComunitCode"
    " LEFT JOIN Department dep ON dep.cDepCode = base.cDepCode");

// Nets are in less out: 10 in and 4 out give 6, 7 out alone gives -7. Nulls count as zero, so a
// missing side does not make the difference null.
const QString kSplitQ = QStringLiteral("SUM(COALESCE(item.iItemInQuantity, 0) - COALESCE(item.iItemOutQuantity, 0))");
const QString kSplitM = QStringLiteral("SUM(COALESCE(item.iItemInPrice, 0) - COALESCE(item.iItemOutPrice, 0))");
const QString kLedgerQ = QStringLiteral("SUM(COALESCE(base.iAInQuantity, 0) - COALESCE(base.iAOutQuantity, 0))");
const QString kLedgerM = QStringLiteral("SUM(COALESCE(base.iAInPrice, 0) - COALESCE(base.iAOutPrice, 0))");
// The states of the work table are 1 opening, 2 receipt, 3 issue and 4 balance. A ledger row
// yields 2 or 3 here; 1 and 4 are given by the fill steps.
const QString kStateOfRow = QStringLiteral("CASE WHEN base.bRdFlag = 1 THEN 2 ELSE 3 END");

// Entry n - 1 belongs to cFSType n: 1 keeps groups with some movement, 2 those with none, 3 those
// with receipts but no issues, 4 those with issues but no receipts. The columns carry no alias, as
// the same text serves the grouping by warehouse and inventory and the final query of mode 2.
const char *const kFsHaving[] = {
    "(SUM(COALESCE(iInQuantity, 0)) <> 0 OR SUM(COALESCE(iOutQuantity, 0)) <> 0 OR SUM(COALESCE(iInMoney, 0)) <> 0 OR "
    "SUM(COALESCE(iOutMoney, 0)) <> 0)",
    "(SUM(COALESCE(iInQuantity, 0)) = 0 AND SUM(COALESCE(iOutQuantity, 0)) = 0 AND SUM(COALESCE(iInMoney, 0)) = 0 AND "
    "SUM(COALESCE(iOutMoney, 0)) = 0)",
    "((SUM(COALESCE(iInQuantity, 0)) <> 0 OR SUM(COALESCE(iInMoney, 0)) <> 0) AND (SUM(COALESCE(iOutQuantity, 0)) = 0 AND "
    "SUM(COALESCE(iOutMoney, 0)) = 0))",
    "((SUM(COALESCE(iInQuantity, 0)) = 0 AND SUM(COALESCE(iInMoney, 0)) = 0) AND (SUM(COALESCE(iOutQuantity, 0)) <> 0 OR "
    "SUM(COALESCE(iOutMoney, 0)) <> 0))"};

} // namespace

clsSFC_Item::clsSFC_Item() { suffix_ = WorkTableSuffix(); }

// The value is a set of digits: 0 asks for a positive total, 1 for zero, 2 for a negative one,
// joined by OR. cJudgeMoney with "02" thus keeps groups whose balance in money is above or below
// zero.
QString clsSFC_Item::judgeGroup(const QString &key, const QString &value) {
    const QString q = QStringLiteral("SUM(COALESCE(iQmQuantity, 0))"), m = QStringLiteral("SUM(COALESCE(iQmMoney, 0))");
    QStringList parts[3];
    const QString k = key.toLower();
    if (k == QLatin1String("cjudgequantity")) {
        parts[0] << q + QStringLiteral(" > 0");
        parts[1] << q + QStringLiteral(" = 0");
        parts[2] << q + QStringLiteral(" < 0");
    } else if (k == QLatin1String("cjudgemoney")) {
        parts[0] << m + QStringLiteral(" > 0");
        parts[1] << m + QStringLiteral(" = 0");
        parts[2] << m + QStringLiteral(" < 0");
    } else {
        // The sign of the unit cost is that of quantity times money, which needs no division:
        // quantity 5 and money -20 give -100 and count as negative. Zero is judged on the money
        // alone.
        parts[0] << q + QStringLiteral(" * ") + m + QStringLiteral(" > 0");
        parts[1] << m + QStringLiteral(" = 0");
        parts[2] << q + QStringLiteral(" * ") + m + QStringLiteral(" < 0");
    }
    QStringList present;
    // The digits are looked for in a fixed order, so "20" and "02" give the same text; other
    // characters are passed over, and a value without 0, 1 or 2 is refused.
    for (int digit = 0; digit < 3; ++digit)
        if (value.contains(QChar(u'0' + digit))) present << parts[digit];
    if (present.isEmpty()) throw FilterRefused(key, value);
    return QLatin1Char('(') + present.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

void clsSFC_Item::ParseFilter(filter::FilterObject &f) {
    mode_ = 0;
    grade_ = 1;
    year_ = 0;
    before_ = {};
    having_.clear();
    statType_.clear();
    monthFrom_ = 0;
    fromQC_ = false;
    bool sawYear = false;
    const QDate loginDate = runArgs().Login ? runArgs().Login->CurDate() : QDate::currentDate();
    readFilter(f, [&](const QString &name, const QString &x, const QString &y) {
        const QString key = name.toLower();
        const QString v = x.trimmed();
        if (key == QLatin1String("cmodal")) {
            if (!v.isEmpty()) {
                bool ok = false;
                mode_ = v.toInt(&ok);
                if (!ok) throw FilterRefused(name, x);
            }
        } else if (key == QLatin1String("iyear")) {
            year_ = yearOf(name, x);
            sawYear = true;
            cond_.add(QStringLiteral(" AND base.iYear = ?"), {year_});
        } else if (key == QLatin1String("cinvclass")) {
            addPrefix(QStringLiteral("inv.cInvCCode"), v);
        } else if (key == QLatin1String("cinvcode")) {
            addList(QStringLiteral("inv.cInvCode"), x);
        } else if (key == QLatin1String("dkeepdate") || key == QLatin1String("dvoudate")) {
            const QString col = key == QLatin1String("dkeepdate") ? QStringLiteral("dKeepDate") : QStringLiteral("dVouDate");
            // The lower date does not limit what is read: it is kept in before_, without an alias
            // as it is applied to the work table, and turns earlier movements into openings. The
            // upper date limits the ledger rows. For 1 to 31 March, a receipt of 10 February is
            // read and counted as opening, while an issue of 2 April is not read.
            addDate(before_, name, col, "<", x);
            addDate(cond_, name, QStringLiteral("base.") + col, "<=", y);
        } else if (key == QLatin1String("cwhcode")) {
            if (QuoteCodeList(x).isEmpty()) cond_.add(QStringLiteral(" AND wh.cWhCode IS NOT NULL"));
            else addList(QStringLiteral("wh.cWhCode"), x);
        } else if (key == QLatin1String("cdepcode")) {
            addList(QStringLiteral("dep.cDepCode"), x);
        } else if (key == QLatin1String("cfstype")) {
            // The code is kept for the cFSType column of the result. A single digit from 1 to 4
            // adds its condition; 0 or a longer text adds none.
            if (!v.isEmpty()) statType_ = v;
            const int n = v.size() == 1 ? v.at(0).unicode() - u'0' : 0;
            if (n >= 1 && n <= 4) having_ = AppendHaving(having_, QString::fromLatin1(kFsHaving[n - 1]));
        } else if (key == QLatin1String("igrade")) {
            if (!v.isEmpty()) {
                bool ok = false;
                grade_ = v.toInt(&ok);
                if (!ok) throw FilterRefused(name, x);
            }
        } else if (key == QLatin1String("cjudgequantity") || key == QLatin1String("cjudgemoney") || key == QLatin1String("cjudgecost")) {
            if (!v.isEmpty()) having_ = AppendHaving(having_, judgeGroup(name, v));
        } else if (key == QLatin1String("bincludeexpire")) {
            // Inventory without an end date counts as open until 9999-12-31, and an end date equal
            // to the login date still passes.
            if (v == QLatin1String("0")) cond_.add(QStringLiteral(" AND COALESCE(inv.dEDate, '9999-12-31') >= ?"), {db::dateParam(loginDate)});
        } else if (key == QLatin1String("bincludetransvouch")) {
            // COALESCE matters here: NOT IN on a null business type is neither true nor false and
            // would drop the row.
            if (v == QLatin1String("0")) cond_.add(QStringLiteral(" AND COALESCE(base.cBusType, '') NOT IN ('调拨出库', '调拨入库')"));
        } else {
            return addNumberedKey(name, x);
        }
        return true;
    });
    if (!sawYear) throw FilterRefused(QStringLiteral("iYear"), QString());
    if (mode_ < 0 || mode_ > 2) throw FilterRefused(QStringLiteral("cModal"), QString::number(mode_));
    if (grade_ < 1) throw FilterRefused(QStringLiteral("iGrade"), QString::number(grade_));
    // A start month above zero switches the source: openings then come from the Qv_Subsidiary_QC
    // tables, and movements count from that month on. With 4, months 1 to 3 are not read as
    // movements.
    monthFrom_ = startMonthRule(year_);
    fromQC_ = monthFrom_ > 0;
}

void clsSFC_Item::CreateResultTable(const QString &result) {
    // The name is joined into the SQL text, where no parameter can take its place, so it must be a
    // plain identifier.
    db::requirePlainIdentifier(result);
    work_ = runTable(workBase());
    db::dropTemporaryTable(conn(), work_);
    const bool classes = mode_ == 0;
    const QString item = classes ? QStringLiteral("cls.cFxCCode AS cFXCode, cls.cfxCName AS cFXName")
                                 : QStringLiteral("fx.cFxCode AS cFXCode, fx.cFxName AS cFXName");
    QStringList cols;
    for (const SfcCol &c : descriptive()) cols << c.source + QStringLiteral(" AS ") + c.name;
    // The condition 1 = 0 copies no row; the query just lends the columns their types.
    // iAInQuantity gives its type to the quantities and iAInPrice to the money columns, whatever
    // they hold later; columns without a source are typed by CAST.
    exec(QStringLiteral("CREATE TABLE ") + result + QStringLiteral(" AS SELECT base.AutoID AS autoid, ") + cols.join(QStringLiteral(", ")) +
         QStringLiteral(", base.dKeepDate AS dKeepDate, base.dVouDate AS dVouDate, ") + item +
         QStringLiteral(", base.iAInQuantity AS iQcQuantity, base.iAInPrice AS iQcMoney, base.iAInQuantity AS iInQuantity,"
                        " base.iAInPrice AS iInMoney, base.iAInQuantity AS iOutQuantity, base.iAInPrice AS iOutMoney,"
                        " base.iAInQuantity AS iQmQuantity, base.iAInPrice AS iQmMoney,"
                        " CAST(NULL AS VARCHAR(2)) AS cJudgeQuantity, CAST(NULL AS VARCHAR(2)) AS cJudgeMoney,"
                        " CAST(NULL AS VARCHAR(2)) AS cJudgeCost, CAST(NULL AS VARCHAR(40)) AS cState, CAST(NULL AS INTEGER) AS iState,"
                        " base.iAInQuantity AS iQuantity, base.iAInPrice AS iMoney, CAST(NULL AS VARCHAR(10)) AS cFSType,"
                        " CAST(NULL AS VARCHAR(128)) AS cFxCName, CAST(NULL AS VARCHAR(60)) AS cAmoCode,"
                        " CAST(NULL AS VARCHAR(255)) AS cAmoName"
                        " FROM Qv_Subsidiary_Item item JOIN Qv_Subsidiary base ON item.iSubID = base.AutoID") +
         kDescJoins + QStringLiteral(" LEFT JOIN Kj_FxDef fx ON item.iItemDetailID = fx.iFxID") +
         (classes ? QStringLiteral(" LEFT JOIN Kj_FxClassDef cls ON fx.cFxCID = cls.iFxCID") : QString()) + QStringLiteral(" WHERE 1 = 0"));
    exec(QStringLiteral("CREATE TEMP TABLE ") + work_ + QStringLiteral(" AS SELECT * FROM ") + result + QStringLiteral(" WHERE 1 = 0"));
}

// An opening is a row of document type 34; a movement has a month above zero and, under the
// start-month rule, not below monthFrom_. Text and values are appended together, because the
// question marks are filled by position.
SqlPart clsSFC_Item::yearFilter(bool movements) const {
    SqlPart p = cond_;
    if (movements) {
        if (monthFrom_ > 0) p.add(QStringLiteral(" AND base.iMonth >= ?"), {monthFrom_});
        p.add(QStringLiteral(" AND base.iMonth > 0 AND base.iYear = ?"), {year_});
    } else {
        p.add(QStringLiteral(" AND base.cVouType = '34' AND base.iYear = ?"), {year_});
    }
    return p;
}

void clsSFC_Item::FillWorkTable() {
    if (mode_ != 2) FillItemRows();
    else FillDetailRows();
}

namespace {

// The ledger's own columns behind the descriptive ones: the codes the archives are joined by, the
// batch, free items and custom fields.
QStringList ledgerKeys() {
    // These have to cover the base columns that descriptive() and kDescJoins read: the outer query
    // sees the ledger through the summing subquery alone, and a column missing here would not be
    // found there.
    QStringList c = {QStringLiteral("cWhCode"), QStringLiteral("cInvCode"), QStringLiteral("cDepCode"), QStringLiteral("cBatchQv")};
    for (int i = 1; i <= 10; ++i) c << QStringLiteral("cFree%1").arg(i);
    for (int i = 1; i <= 37; ++i)
        if (i <= 16 || i >= 22) c << QStringLiteral("cDefine%1").arg(i);
    return c;
}

// The rows of `from` that pass `where`, summed per ledger keys, posting date and the extra keys
// (expression, name), as a table named "base" that the descriptive joins read as they read the
// ledger. Grouping the many rows by the few narrow codes first and the few sums by the wide
// names after is much faster than grouping the rows by the names; as the archives are joined
// by their keys, every such group falls in one group of names, so the sums of the sums, and
// the smallest of the smallest, are those of the rows.
// The sums are fenced off: conditions of the statement around them stay out of the grouping, where
// PostgreSQL would take their marks for rare and plan the year's rows as a few.
SqlPart summedByKeys(const QString &from, const QList<std::pair<QString, QString>> &extraKeys, const QStringList &sums, const SqlPart &where,
                     const QString &fence) {
    QStringList keys;
    for (const QString &k : ledgerKeys()) keys << QStringLiteral("base.") + k;
    // The posting date is a key as well, since the outer queries group by it and the lower date
    // may be tested against it.
    keys << QStringLiteral("base.dKeepDate");
    QStringList select = keys, group = keys;
    for (const auto &[expr, name] : extraKeys) {
        select << expr + QStringLiteral(" AS ") + name;
        group << expr;
    }
    // The smallest AutoID represents the group and later ties item rows to inventory rows. The
    // filter goes between the joins and the GROUP BY, as it may name wh, inv and dep; the archives
    // are joined again outside, where their names are selected.
    SqlPart p{QStringLiteral(" FROM (SELECT MIN(base.AutoID) AS autoid, MIN(base.dVouDate) AS dVouDate, ") + select.join(QStringLiteral(", ")) +
                  QStringLiteral(", ") + sums.join(QStringLiteral(", ")) + from + kDescJoins,
              {}};
    p.add(where);
    p.add(QStringLiteral(" GROUP BY ") + group.join(QStringLiteral(", ")) + fence + QStringLiteral(") base") + kDescJoins);
    return p;
}

// As summedByKeys, where the rows are those of a numbered table (alias "base", with the ledger's
// columns the sums and extra keys read, and "g", the number of the row's group of ledger keys and
// posting date): summed per number and extra keys, each sum with the keys and posting date of
// its first ledger row, which are those of every row of the group.
SqlPart summedByNumber(const QString &from, const QList<std::pair<QString, QString>> &extraKeys, const QStringList &sums,
                       const QString &fence) {
    QStringList keys;
    for (const QString &k : ledgerKeys()) keys << QStringLiteral("k.") + k;
    keys << QStringLiteral("k.dKeepDate");
    // Unlike in summedByKeys, the ledger keys are not selected in the inner query; they come from
    // k afterwards. extraKeys must not be empty, or the select list would have two commas in a
    // row.
    QStringList select, group = {QStringLiteral("base.g")};
    for (const auto &[expr, name] : extraKeys) {
        select << expr + QStringLiteral(" AS ") + name;
        group << expr;
    }
    // No condition and no values are needed, as the numbered table already holds just the rows
    // that passed the filter.
    return {QStringLiteral(" FROM (SELECT ") + keys.join(QStringLiteral(", ")) +
                QStringLiteral(", s.* FROM (SELECT MIN(base.AutoID) AS autoid, MIN(base.dVouDate) AS dVouDate, ") + select.join(QStringLiteral(", ")) +
                QStringLiteral(", ") + sums.join(QStringLiteral(", ")) + from + QStringLiteral(" GROUP BY ") + group.join(QStringLiteral(", ")) + fence +
                QStringLiteral(") s JOIN Qv_Subsidiary k ON k.AutoID = s.autoid) base") + kDescJoins,
            {}};
}

} // namespace

// Fills two kinds of row. Item rows have a cost item or class code and put their figures in
// iQuantity and iMoney, with zero in the opening, receipt and issue columns; inventory rows start
// with an empty code and use those columns instead. Keeping them apart stops an inventory figure
// from being repeated for each of its cost items. The later steps apply the lower date, add
// balance rows and give the inventory rows a code.
void clsSFC_Item::FillItemRows() {
    const QList<SfcCol> desc = descriptive();
    const QString ds = sources(desc);
    const bool classes = mode_ == 0;
    // the cost item of the sums ("base.iItemID")
    SqlPart itemJoins{QStringLiteral(" LEFT JOIN Kj_FxDef fx ON fx.iFxID = base.iItemID"), {}};
    QString itemCols = QStringLiteral("fx.cFxCode, fx.cFxName");
    if (classes) {
        // fxcls is the class of the asked grade whose code begins the item's class code: at grade
        // 1, class 0102 is reported as 01. A class above the asked grade finds none, such as 01 at
        // grade 2 where codes have four characters, and COALESCE then keeps the item's own class.
        itemJoins.add(QStringLiteral(" LEFT JOIN Kj_FxClassDef cls ON cls.iFxCID = fx.cFxCID"
                                     " LEFT JOIN Kj_FxClassDef fxcls ON fxcls.iGrade = ?"
                                     " AND substr(cls.cFxCCode, 1, length(fxcls.cFxCCode)) = fxcls.cFxCCode"),
                      {grade_});
        itemCols = QStringLiteral("COALESCE(fxcls.cFxCCode, cls.cFxCCode), COALESCE(fxcls.cfxCName, cls.cfxCName)");
    }
    const QString itemSrc = fromQC_ ? QStringLiteral(" FROM Qv_Subsidiary_QC_Item item JOIN Qv_Subsidiary_QC base ON item.iSubQCID = base.AutoID")
                                    : QStringLiteral(" FROM Qv_Subsidiary_Item item JOIN Qv_Subsidiary base ON item.iSubID = base.AutoID");
    const QString baseSrc = fromQC_ ? QStringLiteral(" FROM Qv_Subsidiary_QC base") : QStringLiteral(" FROM Qv_Subsidiary base");
    // The branches of the UNION ALL have to deliver their columns in this order, since they are
    // matched by position.
    const QStringList intoColumns = QStringList{QStringLiteral("autoid")} + nameList(desc) +
                                    QStringList{"dKeepDate", "dVouDate", "cFXCode", "cFXName", "iState", "iQuantity", "iMoney", "iQcQuantity",
                                                "iQcMoney", "iInQuantity", "iInMoney", "iOutQuantity", "iOutMoney", "iQmQuantity", "iQmMoney"};
    const QString into = QStringLiteral("SELECT MIN(base.autoid), ") + ds + QStringLiteral(", base.dKeepDate, MIN(base.dVouDate), ");
    const std::pair<QString, QString> item{QStringLiteral("item.iItemID"), QStringLiteral("iItemID")};
    const QString fence = db::plannerFence(conn());
    const std::pair<QString, QString> state{kStateOfRow, QStringLiteral("st")};
    const QStringList splitNet = {kSplitQ + QStringLiteral(" AS nq"), kSplitM + QStringLiteral(" AS nm")};
    const QStringList ledgerNet = {kLedgerQ + QStringLiteral(" AS lq"), kLedgerM + QStringLiteral(" AS lm")};

    // q and m are the size of a movement, nq and nm its signed net: an issue of 7 gives q 7 and nq
    // -7. The state tells the direction.
    const QStringList moved = {QStringLiteral("SUM(COALESCE(item.iItemInQuantity, 0) + COALESCE(item.iItemOutQuantity, 0)) AS q"),
                               QStringLiteral("SUM(COALESCE(item.iItemInPrice, 0) + COALESCE(item.iItemOutPrice, 0)) AS m")};
    const QStringList inOut = {QStringLiteral("SUM(COALESCE(base.iAInQuantity, 0)) AS iq"), QStringLiteral("SUM(COALESCE(base.iAInPrice, 0)) AS im"),
                               QStringLiteral("SUM(COALESCE(base.iAOutQuantity, 0)) AS oq"), QStringLiteral("SUM(COALESCE(base.iAOutPrice, 0)) AS om")};
    const QString inventoryFigures = QStringLiteral(
        "'', '', base.st, NULL, NULL, CASE WHEN base.st = 1 THEN SUM(base.lq) END, CASE WHEN base.st = 1 THEN SUM(base.lm) END,"
        " CASE WHEN base.st = 1 THEN 0 ELSE SUM(base.iq) END, CASE WHEN base.st = 1 THEN NULL ELSE SUM(base.im) END,"
        " CASE WHEN base.st = 1 THEN 0 ELSE SUM(base.oq) END, CASE WHEN base.st = 1 THEN NULL ELSE SUM(base.om) END, SUM(base.lq), SUM(base.lm)");
    SqlPart s;
    QString numberedTable;  // where the rows are numbered first: a temporary table of the run, dropped once the work table is filled
    if (!fromQC_) {
        // openings and movements from one pass over the ledger: the rows summed with two marks
        // (an opening, a movement of the months asked), and each sum taken once as an opening
        // (kind 1) and once as a movement (kind 2) where its mark says so
        // (no start-month rule here: it takes the openings from the copy tables)
        SqlPart which = cond_;
        // A row of type 34 with month 0 gets the opening mark, a row of another type with month 5
        // the movement mark; a row of type 34 with month 5 gets both and is counted once as each.
        which.add(QStringLiteral(" AND base.iYear = ? AND (base.cVouType = '34' OR base.iMonth > 0)"), {year_});
        const QList<std::pair<QString, QString>> marks = {{QStringLiteral("CASE WHEN base.cVouType = '34' THEN 1 ELSE 0 END"), QStringLiteral("o")},
                                                          {QStringLiteral("CASE WHEN base.iMonth > 0 THEN 1 ELSE 0 END"), QStringLiteral("mv")},
                                                          state};
        const QString kinds = QStringLiteral(" CROSS JOIN (SELECT 1 AS k UNION ALL SELECT 2) kind");
        // The cross join doubles each sum, and this keeps the copies whose mark is set. A sum with
        // o = 1 and mv = 0 leaves its kind 1 copy, which kindState labels 1.
        const QString kindWhere = QStringLiteral(" WHERE ((kind.k = 1 AND base.o = 1) OR (kind.k = 2 AND base.mv = 1))");
        const QString kindState = QStringLiteral("CASE WHEN kind.k = 1 THEN 1 ELSE base.st END");

        // 1. item openings and movements
        s = {into + itemCols + QStringLiteral(", ") + kindState +
                 QStringLiteral(", SUM(CASE WHEN kind.k = 1 THEN base.nq ELSE base.q END), SUM(CASE WHEN kind.k = 1 THEN base.nm ELSE base.m END),"
                                " 0, 0, 0, 0, 0, 0, SUM(base.nq), SUM(base.nm)"),
             {}};
        // the year's rows in table order (SQLite), their splits found by their ledger row
        const QString ledger = QStringLiteral(" FROM Qv_Subsidiary base") + db::readInTableOrder(conn());
        SqlPart itemSums, inventorySums;
        if (db::groupsWideKeysByNumber(conn())) {
            // the year's rows numbered by their group of ledger keys and posting date in one sort of
            // those keys; the splits and the rows are then summed by that number alone
            numberedTable = runTable(QStringLiteral("Qv_SFC_Numbered"));
            db::dropTemporaryTable(conn(), numberedTable);
            QStringList keys;
            for (const QString &k : ledgerKeys()) keys << QStringLiteral("base.") + k;
            // Rows with equal keys and date share one rank, nulls counting as equal as they do in
            // GROUP BY. The columns after g are the ones the marks and sums read; a new sum on
            // another ledger column needs it listed here too.
            SqlPart n{QStringLiteral("CREATE TEMP TABLE ") + numberedTable + QStringLiteral(" AS SELECT base.AutoID, DENSE_RANK() OVER (ORDER BY ") +
                          keys.join(QStringLiteral(", ")) +
                          QStringLiteral(", base.dKeepDate) AS g, base.dVouDate, base.cVouType, base.iMonth, base.bRdFlag, base.iAInQuantity,"
                                         " base.iAInPrice, base.iAOutQuantity, base.iAOutPrice") +
                          ledger + kDescJoins,
                      {}};
            exec(n.add(which));
            const QString numbered = QStringLiteral(" FROM ") + numberedTable + QStringLiteral(" base");
            itemSums = summedByNumber(numbered + QStringLiteral(" JOIN Qv_Subsidiary_Item item ON item.iSubID = base.AutoID"),
                                      QList<std::pair<QString, QString>>{item} + marks, moved + splitNet, fence);
            inventorySums = summedByNumber(numbered, marks, inOut + ledgerNet, fence);
        } else {
            itemSums = summedByKeys(ledger + QStringLiteral(" JOIN Qv_Subsidiary_Item item ON item.iSubID = base.AutoID"),
                                    QList<std::pair<QString, QString>>{item} + marks, moved + splitNet, which, fence);
            inventorySums = summedByKeys(ledger, marks, inOut + ledgerNet, which, fence);
        }
        s.add(itemSums);
        // The values follow the text: those of the sums come first, then the grade inside
        // itemJoins.
        s.add(kinds).add(itemJoins).add(kindWhere);
        s.add(QStringLiteral(" GROUP BY ") + ds + QStringLiteral(", base.dKeepDate, ") + itemCols + QStringLiteral(", ") + kindState);

        // 2. inventory openings and movements
        s.add(QStringLiteral(" UNION ALL ") + into + QStringLiteral("'', '', ") + kindState +
                 QStringLiteral(", NULL, NULL, SUM(CASE WHEN kind.k = 1 THEN base.lq END), SUM(CASE WHEN kind.k = 1 THEN base.lm END),"
                                " SUM(CASE WHEN kind.k = 1 THEN 0 ELSE base.iq END), SUM(CASE WHEN kind.k = 2 THEN base.im END),"
                                " SUM(CASE WHEN kind.k = 1 THEN 0 ELSE base.oq END), SUM(CASE WHEN kind.k = 2 THEN base.om END),"
                                " SUM(base.lq), SUM(base.lm)"));
        s.add(inventorySums);
        s.add(kinds + kindWhere).add(QStringLiteral(" GROUP BY ") + ds + QStringLiteral(", base.dKeepDate, ") + kindState);
    } else {
        // the openings from the copy tables
        // 1. item openings
        s = {into + itemCols + QStringLiteral(", 1, SUM(base.nq), SUM(base.nm), 0, 0, 0, 0, 0, 0, SUM(base.nq), SUM(base.nm)"), {}};
        s.add(summedByKeys(itemSrc, {item}, splitNet, yearFilter(false), fence)).add(itemJoins);
        s.add(QStringLiteral(" GROUP BY ") + ds + QStringLiteral(", base.dKeepDate, ") + itemCols);

        // 2. item movements of the year
        s.add(QStringLiteral(" UNION ALL ") + into + itemCols + QStringLiteral(", base.st, SUM(base.q), SUM(base.m), 0, 0, 0, 0, 0, 0, SUM(base.nq), SUM(base.nm)"));
        // The state is an extra key here, so receipts and issues of one group stay separate rows.
        // Movements are read from the ledger even though the openings come from the copies.
        s.add(summedByKeys(QStringLiteral(" FROM Qv_Subsidiary_Item item JOIN Qv_Subsidiary base ON item.iSubID = base.AutoID"), {item, state},
                           moved + splitNet, yearFilter(true), fence))
            .add(itemJoins);
        s.add(QStringLiteral(" GROUP BY ") + ds + QStringLiteral(", base.dKeepDate, ") + itemCols + QStringLiteral(", base.st"));

        // 3. inventory openings
        s.add(QStringLiteral(" UNION ALL ") + into +
              QStringLiteral("'', '', 1, NULL, NULL, SUM(base.lq), SUM(base.lm), 0, NULL, 0, NULL, SUM(base.lq), SUM(base.lm)"));
        s.add(summedByKeys(baseSrc, {}, ledgerNet, yearFilter(false), fence)).add(QStringLiteral(" GROUP BY ") + ds + QStringLiteral(", base.dKeepDate"));

        // 4. inventory movements of the year
        s.add(QStringLiteral(" UNION ALL ") + into + inventoryFigures);
        s.add(summedByKeys(QStringLiteral(" FROM Qv_Subsidiary base"), {state}, inOut + ledgerNet, yearFilter(true), fence))
            .add(QStringLiteral(" GROUP BY ") + ds + QStringLiteral(", base.dKeepDate, base.st"));
    }
    // the item and inventory rows in one statement that makes the work table: on PostgreSQL the
    // grouped reads of the year get a parallel plan, the splits joined inside it by a hash table
    {
        // Nested loops are switched off for this one statement; restore() puts the settings back
        // before the steps that follow.
        db::PlannerBlock hashJoins(conn(), db::PlannerSettings().noNestedLoops());
        db::fillTemporaryTableAs(conn(), work_, intoColumns, s.sql, s.values);
        hashJoins.restore();
    }
    if (!numberedTable.isEmpty()) db::dropTemporaryTable(conn(), numberedTable);
    progress(50);
    db::analyseWorkTable(conn(), work_);

    // 5. movements before the lower date become openings
    if (!before_.isEmpty()) {
        // The right-hand sides read the row as it was, so CASE still sees the old state although
        // iState is set to 1. A receipt of 5 stays 5, an issue of 7 becomes -7, and an inventory
        // row with 7 out gets an opening of -7. iQm is left alone, as the net does not change.
        // Rows already in state 1 are skipped, or their opening would be overwritten with zero.
        SqlPart u{QStringLiteral("UPDATE ") + work_ +
                      QStringLiteral(" SET iState = 1, iQuantity = CASE WHEN iState = 2 THEN iQuantity ELSE -iQuantity END,"
                                     " iMoney = CASE WHEN iState = 2 THEN iMoney ELSE -iMoney END,"
                                     " iQcQuantity = COALESCE(iInQuantity, 0) - COALESCE(iOutQuantity, 0),"
                                     " iQcMoney = COALESCE(iInMoney, 0) - COALESCE(iOutMoney, 0),"
                                     " iInQuantity = 0, iInMoney = 0, iOutQuantity = 0, iOutMoney = 0 WHERE COALESCE(iState, 0) <> 1"),
                  {}};
        exec(u.add(before_));
    }

    // 6. balance rows of the cost items
    const QString wn = names(desc);
    // An opening of 10, a receipt of 5 and an issue of 7 have nets 10, 5 and -7 and give a balance
    // row of 8. This has to come before step 7, while an empty code still tells inventory rows
    // apart.
    exec(QStringLiteral("INSERT INTO ") + work_ + QStringLiteral(" (autoid, ") + wn +
         QStringLiteral(", dKeepDate, dVouDate, cFXCode, cFXName, iState, iQuantity, iMoney) SELECT MIN(autoid), ") + wn +
         QStringLiteral(", dKeepDate, MIN(dVouDate), cFXCode, cFXName, 4, SUM(iQmQuantity), SUM(iQmMoney) FROM ") + work_ +
         QStringLiteral(" WHERE COALESCE(cFXCode, '') <> '' GROUP BY ") + wn + QStringLiteral(", dKeepDate, cFXCode, cFXName"));

    // 7. inventory rows take the smallest item code of their group's item rows
    db::createTemporaryIndex(conn(), runTable(QStringLiteral("ix_sfc")), work_, {QStringLiteral("autoid"), QStringLiteral("iState")});
    // Item rows 02 and 01 with the same autoid and state give 01, and the name is read for that
    // same code. An inventory row without such item rows keeps its empty code and is removed at
    // the end of MoveWorkToResult. Step 5 has to be done by now, since it changes the state
    // matched here.
    const QString smallest = QStringLiteral("(SELECT MIN(i.cFXCode) FROM ") + work_ + QStringLiteral(" i WHERE i.autoid = ") + work_ +
                             QStringLiteral(".autoid AND i.iState = ") + work_ + QStringLiteral(".iState AND COALESCE(i.cFXCode, '') <> '')");
    exec(QStringLiteral("UPDATE ") + work_ + QStringLiteral(" SET cFXCode = ") + smallest + QStringLiteral(", cFXName = (SELECT MIN(n.cFXName) FROM ") +
         work_ + QStringLiteral(" n WHERE n.autoid = ") + work_ + QStringLiteral(".autoid AND n.iState = ") + work_ +
         QStringLiteral(".iState AND n.cFXCode = ") + smallest + QStringLiteral(") WHERE COALESCE(cFXCode, '') = '' AND ") + smallest +
         QStringLiteral(" IS NOT NULL"));

    exec(QStringLiteral("UPDATE ") + work_ + QStringLiteral(" SET cState = CASE iState WHEN 1 THEN ? WHEN 2 THEN ? WHEN 3 THEN ? WHEN 4 THEN ? END"),
         {stateText(1), stateText(2), stateText(3), stateText(4)});
}

// Sums the splits by expense detail instead of by cost item alone. Openings, receipts and issues
// go straight to their own columns, so there are no separate inventory or balance rows, and
// autoid, iQuantity and iMoney are not filled.
void clsSFC_Item::FillDetailRows() {
    // 1. the cost period of the year's openings
    const db::Recordset rs = conn().query(
        QStringLiteral("SELECT cValue FROM AccInformation WHERE cSysID = 'Kj' AND cID = '11002' AND substr(cValue, 1, 4) = ? ORDER BY cValue"),
        {QString::number(year_)});
    // The smallest period found for the year is used, such as 202404; without an entry it is the
    // first month, 202401 for 2024.
    const QString costPeriod = rs.isEmpty() ? QString::number(year_) + QStringLiteral("01") : rs.value(0).toString();
    const QString language = runArgs().Login ? runArgs().Login->LanguageRegion() : QString();

    const QList<SfcCol> desc = descriptive(QStringLiteral("mapd"));
    const QString ds = sources(desc);
    // A detail of type 0 is an inventory item and takes its code and name from there; other types
    // take theirs from the expense details of the period.
    const QString detailCols = QStringLiteral(
        "fx.cFxCode, fx.cFxName, amot.cAmoTypeName,"
        " CASE WHEN did.cAmoType = '0' THEN mapd.cInvCode ELSE mapd.cAmoID END,"
        " CASE WHEN did.cAmoType = '0' THEN ainv.cInvName ELSE amo.cAmoName END");
    // The period is either a question mark with its value or an expression over the row. The
    // language is appended last because its mark comes after the period's. Where an item has no
    // details (bHasDetails not 1), mapd finds nothing and the row stays, with a null detail code
    // and name.
    auto detailJoins = [&](const QString &period, const db::Params &periodValues) {
        SqlPart j{QStringLiteral(" LEFT JOIN Kj_FxDef fx ON fx.iFxID = item.iItemID"
                                 " LEFT JOIN Kj_FxClassDef cls ON cls.iFxCID = fx.cFxCID"
                                 " LEFT JOIN Kj_FxMapExpDetails mapd ON mapd.iFxDID = item.iItemDetailID AND fx.bHasDetails = 1"
                                 " LEFT JOIN Kj_CostExpDetail_Period amo ON amo.cAmoID = COALESCE(mapd.cAmoID, '')"
                                 " AND mapd.cInvCode IS NULL AND amo.cAmoType = mapd.cAmoType AND amo.iPeriod = ") +
                      period +
                      QStringLiteral(" LEFT JOIN Inventory ainv ON ainv.cInvCode = mapd.cInvCode"
                                     " LEFT JOIN Kj_FxMapExpDID did ON did.iFxDID = item.iItemDetailID"
                                     " LEFT JOIN Kj_AmoTypeName amot ON amot.cAmoType = did.cAmoType AND amot.localid = ?"),
                  periodValues};
        j.values << language;
        return j;
    };
    const QStringList intoColumns = nameList(desc) + QStringList{"dKeepDate",   "dVouDate",    "cFXCode",   "cFXName",  "cFxCName",
                                                                               "cAmoCode",    "cAmoName",    "iState",    "iQcQuantity",
                                                                               "iQcMoney",    "iInQuantity", "iInMoney",  "iOutQuantity",
                                                                               "iOutMoney",   "iQmQuantity", "iQmMoney"};
    const QString into = QStringLiteral("SELECT ") + ds + QStringLiteral(", base.dKeepDate, MIN(base.dVouDate), ") + detailCols;
    const QString groupBy = QStringLiteral(" GROUP BY ") + ds + QStringLiteral(", base.dKeepDate, ") + detailCols;

    // 2. detail openings
    const QString itemSrc = fromQC_ ? QStringLiteral(" FROM Qv_Subsidiary_QC_Item item JOIN Qv_Subsidiary_QC base ON item.iSubQCID = base.AutoID")
                                    : QStringLiteral(" FROM Qv_Subsidiary_Item item JOIN Qv_Subsidiary base ON item.iSubID = base.AutoID");
    SqlPart s{into + QStringLiteral(", 1, ") + kSplitQ + QStringLiteral(", ") + kSplitM + QStringLiteral(", 0, 0, 0, 0, ") + kSplitQ +
                  QStringLiteral(", ") + kSplitM + itemSrc + kDescJoins,
              {}};
    s.add(detailJoins(QStringLiteral("?"), {costPeriod})).add(yearFilter(false)).add(groupBy);

    // 3. detail movements of the year, each at the expense details of its own period
    const QString rowPeriod = QStringLiteral(
        "(CAST(base.iYear AS VARCHAR(4)) || CASE WHEN base.iMonth < 10 THEN '0' ELSE '' END || CAST(base.iMonth AS VARCHAR(2)))");
    // The left join keeps movements without a split; having no cost item, they go out with the
    // DELETE in MoveWorkToResult. The null state sets movements apart from the openings in state
    // 1.
    s.add(QStringLiteral(" UNION ALL ") + into +
          QStringLiteral(", NULL, 0, 0, SUM(COALESCE(item.iItemInQuantity, 0)), SUM(item.iItemInPrice),"
                         " SUM(COALESCE(item.iItemOutQuantity, 0)), SUM(item.iItemOutPrice), ") +
          kSplitQ + QStringLiteral(", ") + kSplitM +
          QStringLiteral(" FROM Qv_Subsidiary base LEFT JOIN Qv_Subsidiary_Item item ON item.iSubID = base.AutoID") + kDescJoins);
    s.add(detailJoins(rowPeriod, {})).add(yearFilter(true)).add(groupBy);
    // both in one statement that makes the work table (a parallel plan on PostgreSQL)
    db::fillTemporaryTableAs(conn(), work_, intoColumns, s.sql, s.values);
    progress(50);
    db::analyseWorkTable(conn(), work_);

    // 4. movements before the lower date become openings (their state stays empty)
    if (!before_.isEmpty()) {
        // Null counts as 0 in the condition, so movements pass and openings are left alone. An
        // issue of 7 before the date becomes an opening of -7.
        SqlPart u{QStringLiteral("UPDATE ") + work_ +
                      QStringLiteral(" SET iQcQuantity = COALESCE(iInQuantity, 0) - COALESCE(iOutQuantity, 0),"
                                     " iQcMoney = COALESCE(iInMoney, 0) - COALESCE(iOutMoney, 0),"
                                     " iInQuantity = 0, iInMoney = 0, iOutQuantity = 0, iOutMoney = 0 WHERE COALESCE(iState, 0) <> 1"),
                  {}};
        exec(u.add(before_));
    }
    // 5.
    exec(QStringLiteral("UPDATE ") + work_ + QStringLiteral(" SET cState = ''"));
}

void clsSFC_Item::MoveWorkToResult(const QString &result) {
    QList<SfcCol> desc = descriptive();
    QStringList src;
    for (const SfcCol &c : desc) src << (c.name == QLatin1String("cBatchQv") ? QStringLiteral("COALESCE(w.cBatchQv, '')") : QStringLiteral("w.") + c.name);
    QStringList grp;
    for (const SfcCol &c : desc) grp << QStringLiteral("w.") + c.name;
    const QString dn = names(desc);
    const QString groupIndex = runTable(QStringLiteral("Qv_SFC_IX_GroupIndex"));
    // In modes 0 and 1 the group conditions are tested on the totals of a warehouse and inventory
    // pair; the pairs that pass are kept in a table of their own and their rows are taken whole.
    // Two rows with balances 8 and -8 both stay when a zero balance is asked for. Mode 2 tests the
    // conditions on the groups of the final query instead.
    const bool useIndex = mode_ != 2 && !having_.isEmpty();
    if (useIndex) {
        db::dropTemporaryTable(conn(), groupIndex);
        exec(QStringLiteral("CREATE TEMP TABLE ") + groupIndex + QStringLiteral(" AS SELECT cWhCode, cInvCode FROM ") + work_ +
             QStringLiteral(" GROUP BY cWhCode, cInvCode ") + having_);
    }
    // The balance is worked out anew as opening plus receipts less issues (10 + 5 - 7 = 8) rather
    // than copied from the work table. In modes 0 and 1, item and balance rows have nothing in
    // those columns and get 0, so a total over the result counts the inventory rows alone.
    QString sql = QStringLiteral("INSERT INTO ") + result + QStringLiteral(" (autoid, ") + dn +
                  QStringLiteral(", cFXCode, cFXName, cState, iState, cFxCName, cAmoCode, cAmoName, iQuantity, iMoney, iQcQuantity, iQcMoney,"
                                 " iInQuantity, iInMoney, iOutQuantity, iOutMoney, iQmQuantity, iQmMoney, cFSType) SELECT w.autoid, ") +
                  src.join(QStringLiteral(", ")) +
                  QStringLiteral(", w.cFXCode, w.cFXName, w.cState, w.iState, w.cFxCName, w.cAmoCode, w.cAmoName, SUM(w.iQuantity),"
                                 " SUM(w.iMoney), SUM(w.iQcQuantity), SUM(w.iQcMoney), SUM(w.iInQuantity), SUM(w.iInMoney),"
                                 " SUM(w.iOutQuantity), SUM(w.iOutMoney),"
                                 " SUM(COALESCE(w.iQcQuantity, 0) + COALESCE(w.iInQuantity, 0) - COALESCE(w.iOutQuantity, 0)),"
                                 " SUM(COALESCE(w.iQcMoney, 0) + COALESCE(w.iInMoney, 0) - COALESCE(w.iOutMoney, 0)), ? FROM ") +
                  work_ + QStringLiteral(" w");
    // A null warehouse or inventory code has to match too; a bare equals sign on nulls would lose
    // the rows of a pair that passed.
    if (useIndex)
        sql += QStringLiteral(" JOIN ") + groupIndex +
               QStringLiteral(" g ON COALESCE(g.cWhCode, '') = COALESCE(w.cWhCode, '') AND COALESCE(g.cInvCode, '') = COALESCE(w.cInvCode, '')");
    sql += QStringLiteral(" GROUP BY w.autoid, ") + grp.join(QStringLiteral(", ")) +
           QStringLiteral(", w.cFXCode, w.cFXName, w.cState, w.iState, w.cFxCName, w.cAmoCode, w.cAmoName");
    if (mode_ == 2) sql += QLatin1Char(' ') + having_;
    exec(sql, {statType_});
    // Rows with neither an item code nor a name, such as inventory rows that found no split in
    // step 7, are not reported. Both have to be empty; a name alone keeps the row.
    exec(QStringLiteral("DELETE FROM ") + result + QStringLiteral(" WHERE COALESCE(cFXCode, '') = '' AND COALESCE(cFXName, '') = ''"));
    if (useIndex) db::dropTemporaryTable(conn(), groupIndex);
}

} // namespace foldview
