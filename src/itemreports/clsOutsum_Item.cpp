/*
 * Fills a result table with the year's issue lines of the ledger and their item splits, described
 * by some hundred document columns. ParseFilter turns the filter into the condition cond_ and sets
 * mode_, grade_ and year_; CreateResultTable stores the table's name in result_ and lays out its
 * columns; FillWorkTable then reads the rows by mode_ and writes them through WriteResult.
 * FillProjectClasses comes last, since it updates rows that are already in the result.
 * documentColumns is the one list behind the layout, the SELECTs and the result's column names, so
 * a column is added or moved there.
 */
#include "itemreports/clsOutsum_Item.h"

#include "db/Catalog.h"
#include "db/Tuning.h"
#include "db/WorkTable.h"
#include "host/HostLogin.h"
#include "itemreports/PubMod.h"

namespace foldview {

namespace {

// The layout differs from the source where the result later holds something else than the ledger's
// column. cVouType, for instance, is laid out as VARCHAR(200), because WriteResult replaces the
// code by its name.
struct DocCol {
    QString name;
    QString source;  // expression of the insert
    QString layout;  // expression of the empty layout
};

// The document columns, autoid to cFree10 without cSource, and where an issue row takes them.
QList<DocCol> documentColumns() {
    // The order matters: FillItemRows joins two SELECTs by UNION ALL, which matches columns by
    // position. The sources of cItemCCode and cItemCName are only first values, which
    // FillProjectClasses overwrites where it finds the project's class.
    QList<DocCol> c = {
        {"autoid", "base.AutoID", "base.AutoID"},
        {"dVouDate", "base.dVouDate", "base.dVouDate"},
        {"cVouType", "base.cVouType", "CAST(NULL AS VARCHAR(200))"},
        {"cBusType", "base.cBusType", "CAST(NULL AS VARCHAR(200))"},
        {"cVouCode", "base.cVouCode", "base.cVouCode"},
        {"cWhCode", "base.cWhCode", "base.cWhCode"},
        {"cWhName", "wh.cWhName", "wh.cWhName"},
        {"cInvCCode", "inv.cInvCCode", "inv.cInvCCode"},
        {"cInvCode", "base.cInvCode", "base.cInvCode"},
        {"cInvName", "inv.cInvName", "inv.cInvName"},
        {"cInvStd", "inv.cInvStd", "inv.cInvStd"},
        {"cInvAddCode", "inv.cInvAddCode", "inv.cInvAddCode"},
        {"cInvPspCode", "base.cPSPCode", "base.cPSPCode"},
        {"cInvPspName", "psp.cInvName", "psp.cInvName"},
        {"dKeepDate", "base.dKeepDate", "base.dKeepDate"},
        {"RdCode", "base.cRdCode", "base.cRdCode"},
        {"RdName", "rd.cRdName", "rd.cRdName"},
        {"cCostCenter", "cost.cCode", "cost.cCode"},
        {"cCostCenterName", "cost.cName", "cost.cName"},
        {"cDepCode", "base.cAccDep", "base.cAccDep"},
        {"cDepName", "dep.cDepName", "dep.cDepName"},
        {"cProCode", "base.cProCode", "base.cProCode"},
        {"cWhDep", "base.cDepCode", "base.cDepCode"},
        {"cWhDepName", "whdep.cDepName", "whdep.cDepName"},
        {"cCusCCode", "cus.cCCCode", "cus.cCCCode"},
        {"cCusCName", "cuscls.cCCName", "cuscls.cCCName"},
        {"cCusCode", "base.cCusCode", "base.cCusCode"},
        {"cCusName", "cus.cCusName", "cus.cCusName"},
        {"cVenCode", "base.cVenCode", "base.cVenCode"},
        {"cVenName", "ven.cVenName", "ven.cVenName"},
        {"cItem_Class", "base.cItem_class", "base.cItem_class"},
        {"cItem_ClassName", "fitem.cItem_Name", "fitem.cItem_Name"},
        {"cItemCCode", "base.cItem_class", "CAST(NULL AS VARCHAR(40))"},
        {"cItemCName", "base.cItemCName", "CAST(NULL AS VARCHAR(255))"},
        {"cItemCode", "base.cItemCode", "base.cItemCode"},
        {"cItemName", "base.cName", "CAST(NULL AS VARCHAR(255))"},
        {"cOppHead", "base.cOppHead", "base.cOppHead"},
        {"cOppHeadName", "code.cCode_Name", "code.cCode_Name"},
        {"strContractCode", "base.strContractCode", "base.strContractCode"},
        {"cProordercode", "base.cproordercode", "base.cproordercode"},
        {"iProorderids", "base.iproorderids", "base.iproorderids"},
        {"cworkprocode", "base.cworkprocode", "base.cworkprocode"},
        {"cworkcentercode", "work.WcCode", "work.WcCode"},
        {"cworkcentername", "base.cworkcentername", "base.cworkcentername"},
        {"cSaleorderCode", "base.csaleordercode", "base.csaleordercode"},
        {"isaleorderids", "base.isaleorderids", "base.isaleorderids"},
        {"exoCode", "base.exocode", "base.exocode"},
        {"iexrowno", "base.iexrowno", "base.iexrowno"},
        {"cImordercode", "base.cimordercode", "base.cimordercode"},
        {"cpurorderCode", "base.cpurordercode", "base.cpurordercode"},
        {"centrustordercode", "base.centrustordercode", "base.centrustordercode"},
        {"cBuscode", "base.cBusCode", "base.cBusCode"},
        {"cperson", "base.cPersonCode", "base.cPersonCode"},
        {"cPersonName", "person.cPersonName", "person.cPersonName"},
        {"cMaker", "base.cMaker", "base.cMaker"},
        {"cMakerName", "maker.cUser_Name", "maker.cUser_Name"}};
    // The numbers 17 to 21 are left out, which gives 32 columns: cDefine1 to cDefine16 and
    // cDefine22 to cDefine37.
    for (int i = 1; i <= 37; ++i)
        if (i <= 16 || i >= 22) {
            const QString n = QStringLiteral("cDefine%1").arg(i);
            c.append(DocCol{n, QStringLiteral("base.") + n, QStringLiteral("base.") + n});
        }
    for (int i = 1; i <= 16; ++i) {
        const QString n = QStringLiteral("cInvDefine%1").arg(i);
        c.append(DocCol{n, QStringLiteral("inv.") + n, QStringLiteral("inv.") + n});
    }
    c.append(DocCol{"cBatchQv", "base.cBatchQv", "base.cBatchQv"});
    for (int i = 1; i <= 10; ++i) {
        const QString n = QStringLiteral("cFree%1").arg(i);
        c.append(DocCol{n, QStringLiteral("base.") + n, QStringLiteral("base.") + n});
    }
    return c;
}

// The field is a pointer to a member, so the same loop can collect the names, the sources or the
// layouts.
QStringList joinedList(const QList<DocCol> &cols, QString DocCol::*field) {
    QStringList out;
    for (const DocCol &c : cols) out << c.*field;
    return out;
}
QString joined(const QList<DocCol> &cols, QString DocCol::*field) { return joinedList(cols, field).join(QStringLiteral(", ")); }
// The sources, each named as its column (the names of a union's rows are those of its first part).
QString named(const QList<DocCol> &cols) {
    // Needed for the first SELECT, because WriteResult reads the rows as w.name. A bare
    // base.cAccDep would otherwise come out as cAccDep and not as cDepCode.
    QStringList out;
    for (const DocCol &c : cols) out << c.source + QStringLiteral(" AS ") + c.name;
    return out.join(QStringLiteral(", "));
}

// The joins of the document columns (the work centre's cost centre by its work-centre code,
// else by the accounting department's).
const QString kDocJoins = QStringLiteral(
    " LEFT JOIN Warehouse wh ON wh.cWhCode = base.cWhCode"
    " LEFT JOIN Inventory inv ON inv.cInvCode = base.cInvCode"
    " LEFT JOIN Inventory psp ON psp.cInvCode = base.cPSPCode"
    " LEFT JOIN Rd_Style rd ON rd.cRdCode = base.cRdCode"
    " LEFT JOIN sfc_workcenter work ON work.Description = base.cworkcentername"
    " LEFT JOIN Kj_CostCenterMap costmap ON costmap.cDepCode = CASE WHEN costmap.bISWCID = 1 THEN work.WcCode ELSE base.cAccDep END"
    " LEFT JOIN Kj_CostCenter cost ON cost.cCode = costmap.cCostCenterCode"
    " LEFT JOIN Customer cus ON cus.cCusCode = base.cCusCode"
    " LEFT JOIN CustomerClass cuscls ON cuscls.cCCCode = cus.cCCCode"
    " LEFT JOIN Vendor ven ON ven.cVenCode = base.cVenCode"
    " LEFT JOIN Department dep ON dep.cDepCode = base.cAccDep"
    " LEFT JOIN Department whdep ON whdep.cDepCode = base.cDepCode"
    " LEFT JOIN Code code ON code.cCode = base.cOppHead AND code.iYear = base.iYear"
    " LEFT JOIN Person person ON person.cPersonCode = base.cPersonCode"
    " LEFT JOIN Oq_user maker ON maker.cUser_Id = base.cMaker"
    " LEFT JOIN fitem ON fitem.cItem_Class = base.cItem_class");

} // namespace

clsOutsum_Item::clsOutsum_Item() { suffix_ = WorkTableSuffix(); }

// Starts from the defaults, mode 0 and grade 1, and appends one condition per key to cond_, with
// the values bound in the same order as their question marks. The checks that need the whole
// filter, a year given and mode and grade in range, come after the keys are read. The conditions
// name aliases such as wh, inv and cus, so they fit only a query that contains kDocJoins.
void clsOutsum_Item::ParseFilter(filter::FilterObject &f) {
    mode_ = 0;
    grade_ = 1;
    year_ = 0;
    source_.clear();
    bool sawYear = false;
    const QDate loginDate = runArgs().Login ? runArgs().Login->CurDate() : QDate::currentDate();
    struct Plain {
        const char *key, *expr;
        int kind;  // 0 list, 1 text equal, 2 number equal, 3 text compared as is
    };
    static const Plain plain[] = {
        {"cBusType", "base.cBusType", 0},          {"cVouCode", "base.cVouCode", 1},          {"cInvCode", "inv.cInvCode", 0},
        {"cInvPspCode", "base.cPSPCode", 0},       {"RdCode", "base.cRdCode", 0},             {"cDepCode", "base.cAccDep", 0},
        {"cProCode", "base.cProCode", 1},          {"cWhDep", "base.cDepCode", 0},            {"cCusCode", "base.cCusCode", 0},
        {"cVenCode", "base.cVenCode", 0},          {"cItem_Class", "base.cItem_class", 1},    {"cItemCode", "base.cItemCode", 0},
        {"cOppHead", "base.cOppHead", 0},          {"strContractCode", "base.strContractCode", 1},
        {"cProordercode", "base.cproordercode", 1}, {"iProorderids", "base.iproorderids", 2}, {"cworkprocode", "base.cworkprocode", 3},
        {"cworkcentername", "base.cworkcentername", 0}, {"cSaleorderCode", "base.csaleordercode", 1},
        {"isaleorderids", "base.isaleorderids", 2}, {"exoCode", "base.exocode", 1},          {"iexrowno", "base.iexrowno", 2},
        {"cImordercode", "base.cimordercode", 1},  {"cpurorderCode", "base.cpurordercode", 1},
        {"centrustordercode", "base.centrustordercode", 1}, {"cBuscode", "base.cBusCode", 1}, {"cperson", "base.cPersonCode", 0},
        {"cMaker", "base.cMaker", 0}};
    // The function returns true for a key it has dealt with, even if the key added no condition.
    // Keys it does not know itself go on to addNumberedKey, whose answer is passed back.
    readFilter(f, [&](const QString &name, const QString &x, const QString &y) {
        const QString key = name.toLower();
        const QString v = x.trimmed();
        if (key == QLatin1String("cmodal")) {
            // A blank value keeps the default of 0, while text that is no number is refused at
            // once. Whether the number is in range is checked after the loop.
            if (!v.isEmpty()) {
                bool ok = false;
                mode_ = v.toInt(&ok);
                if (!ok) throw FilterRefused(name, x);
            }
            return true;
        }
        if (key == QLatin1String("igrade")) {
            if (!v.isEmpty()) {
                bool ok = false;
                grade_ = v.toInt(&ok);
                if (!ok) throw FilterRefused(name, x);
            }
            return true;
        }
        if (key == QLatin1String("iyear")) {
            year_ = yearOf(name, x);
            sawYear = true;
            cond_.add(QStringLiteral(" AND base.iYear = ?"), {year_});
            return true;
        }
        if (key == QLatin1String("csource")) {
            source_ = v;
            // Only "0" takes lines without regard to their splits. Any other value, blank
            // included, keeps the lines that have at least one row in Qv_Subsidiary_ItemOut.
            if (v != QLatin1String("0"))
                cond_.add(QStringLiteral(" AND base.AutoID IN (SELECT DISTINCT iSubID FROM Qv_Subsidiary_ItemOut)"));
            return true;
        }
        if (key == QLatin1String("dvoudate") || key == QLatin1String("dkeepdate")) {
            const QString col = key == QLatin1String("dvoudate") ? QStringLiteral("base.dVouDate") : QStringLiteral("base.dKeepDate");
            // The first value of the pair is the lower bound and the second the upper one; both
            // days are included.
            addDate(cond_, name, col, ">=", x);
            addDate(cond_, name, col, "<=", y);
            return true;
        }
        if (key == QLatin1String("cvoutype")) {
            // a sales issue also stands under its older codes, a type 32 under its variant 3201
            QStringList codes;
            // Choosing 05 and 32 gives the list 05, 06, 5, 6, 32, 3201, which goes to addList
            // joined by tabs. The added codes are the document's own variants, so leaving one out
            // would lose lines stored under it.
            for (const QString &c : QuoteCodeList(x)) {
                codes << c;
                if (c == QLatin1String("05")) codes << QStringLiteral("06") << QStringLiteral("5") << QStringLiteral("6");
                if (c == QLatin1String("32")) codes << QStringLiteral("3201");
            }
            addList(QStringLiteral("base.cVouType"), codes.join(QLatin1Char('\t')));
            return true;
        }
        if (key == QLatin1String("cwhcode")) {
            // With no warehouse chosen, the condition still asks for a warehouse that exists. The
            // join to Warehouse is a left join, so wh.cWhCode is null for a line whose code is
            // blank or unknown there.
            if (QuoteCodeList(x).isEmpty()) cond_.add(QStringLiteral(" AND wh.cWhCode IS NOT NULL"));
            else addList(QStringLiteral("wh.cWhCode"), x);
            return true;
        }
        if (key == QLatin1String("cinvccode")) {
            addPrefix(QStringLiteral("inv.cInvCCode"), v);
            return true;
        }
        if (key == QLatin1String("ccusccode")) {
            addPrefix(QStringLiteral("cus.cCCCode"), v);
            return true;
        }
        if (key == QLatin1String("dincludeexpire")) {
            // An inventory without an end date counts as ending on 9999-12-31 and so stays. With a
            // login date of 2024-05-10, one ending that day stays and one ending on 2024-05-09
            // drops out. Values other than "0" add no condition.
            if (v == QLatin1String("0")) cond_.add(QStringLiteral(" AND COALESCE(inv.dEDate, '9999-12-31') >= ?"), {db::dateParam(loginDate)});
            return true;
        }
        // The keys are compared without regard to case. Lists and numbers get the untrimmed value
        // x, and the text kinds get the trimmed v.
        for (const Plain &p : plain) {
            if (key.compare(QLatin1String(p.key), Qt::CaseInsensitive) != 0) continue;
            const QString expr = QString::fromLatin1(p.expr);
            if (p.kind == 0) addList(expr, x);
            else if (p.kind == 2) addNumberEqual(name, expr, x);
            else addTextEqual(expr, v);
            return true;
        }
        bool ok = false;
        // The number after "cinvdefine" decides how the value is compared: 1 to 10 as a list, 11
        // to 14 as a number, 15 and 16 as text. So cInvDefine12 goes to addNumberEqual, and
        // cInvDefine17 is reported as unknown.
        if (key.startsWith(QLatin1String("cinvdefine"))) {
            const int n = key.mid(10).toInt(&ok);
            if (!ok || n < 1 || n > 16) return false;
            const QString col = QStringLiteral("inv.cInvDefine%1").arg(n);
            if (n <= 10) addList(col, x);
            else if (n <= 14) addNumberEqual(name, col, x);
            else addTextEqual(col, v);
            return true;
        }
        return addNumberedKey(name, x);
    });
    // The year cannot be left out: the start month below and the year condition in issueFilter
    // both depend on it, and year_ would still be 0.
    if (!sawYear) throw FilterRefused(QStringLiteral("iYear"), QString());
    if (mode_ < 0 || mode_ > 2) throw FilterRefused(QStringLiteral("cModal"), QString::number(mode_));
    if (grade_ < 1) throw FilterRefused(QStringLiteral("iGrade"), QString::number(grade_));
    // Months before the start month are left out: with a result of 4, January to March do not
    // appear. A result of 0 or less adds no limit.
    const int d = startMonthRule(year_);
    if (d > 0) cond_.add(QStringLiteral(" AND base.iMonth >= ?"), {d});
}

// Lets the database derive the column types: the result is first created from an empty SELECT over
// the real tables, copied as the temporary work table, then dropped and created again with fewer
// columns. ParseFilter must have run, because mode_ decides whether the item columns take their
// types from the item class or from the item.
void clsOutsum_Item::CreateResultTable(const QString &result) {
    // The name is joined into every statement on the result table from here on, also in
    // WriteResult and FillProjectClasses, so it is checked before it is stored.
    db::requirePlainIdentifier(result);
    result_ = result;
    work_ = runTable(workBase());
    // A work table of the same name left on this connection would make the CREATE TEMP TABLE below
    // fail.
    db::dropTemporaryTable(conn(), work_);
    QStringList cols;
    for (const DocCol &c : documentColumns()) cols << c.layout + QStringLiteral(" AS ") + c.name;
    const QString item = mode_ == 0 ? QStringLiteral("cls.cFxCCode AS cFXCode, cls.cfxCName AS cFXName")
                                    : QStringLiteral("fx.cFxCode AS cFXCode, fx.cFxName AS cFXName");
    const QString from = QStringLiteral(" FROM Qv_Subsidiary_Item item JOIN Qv_Subsidiary base ON item.iSubID = base.AutoID") + kDocJoins +
                         QStringLiteral(" LEFT JOIN Kj_FxDef fx ON fx.iFxID = item.iItemID") +
                         (mode_ == 0 ? QStringLiteral(" LEFT JOIN Kj_FxClassDef cls ON cls.iFxCID = fx.cFxCID") : QString()) +
                         QStringLiteral(" WHERE 1 = 0");
    // The incoming quantity and price lend only their types here; since the SELECT has WHERE 1 =
    // 0, no value of theirs reaches the table. The casts give a type to columns that have no
    // ledger column to take it from.
    const QString amounts = QStringLiteral(", base.iAInQuantity AS iQuantity, base.iAInPrice AS iMoney, base.iAInPrice AS iFXMoney, ") +
                            QStringLiteral("CAST(NULL AS VARCHAR(40)) AS cCross, CAST(NULL AS VARCHAR(128)) AS cFxCName,"
                                           " CAST(NULL AS VARCHAR(60)) AS cAmoCode, CAST(NULL AS VARCHAR(255)) AS cAmoName");
    exec(QStringLiteral("CREATE TABLE ") + result + QStringLiteral(" AS SELECT CAST(NULL AS VARCHAR(2)) AS cSource, ") + cols.join(QStringLiteral(", ")) +
         QStringLiteral(", ") + item + amounts + from);
    // Has to come before the DROP, as the work table copies its columns from the result.
    exec(QStringLiteral("CREATE TEMP TABLE ") + work_ + QStringLiteral(" AS SELECT * FROM ") + result + QStringLiteral(" WHERE 1 = 0"));
    // the result has neither the source nor the cross column
    exec(QStringLiteral("DROP TABLE ") + result);
    // The final column list starts from the same names as the layout, so only cSource and cCross
    // fall away.
    QStringList kept;
    for (const DocCol &c : documentColumns()) kept << c.name;
    exec(QStringLiteral("CREATE TABLE ") + result + QStringLiteral(" AS SELECT ") + kept.join(QStringLiteral(", ")) +
         QStringLiteral(", cFXCode, cFXName, iQuantity, iMoney, iFXMoney, cFxCName, cAmoCode, cAmoName FROM ") + work_ +
         QStringLiteral(" WHERE 1 = 0"));
}

// Returns a copy, so cond_ stays unchanged and FillItemRows can ask for it twice. Each call brings
// its own set of bound values, which the two halves of the union need because each has its own
// question marks.
SqlPart clsOutsum_Item::issueFilter() const {
    SqlPart p = cond_;
    p.add(QStringLiteral(" AND base.bRdFlag = 0 AND base.iYear = ?"), {year_});
    return p;
}

void clsOutsum_Item::FillWorkTable() {
    // Mode 2 shows the details behind an item; modes 0 and 1 show item classes or items. The
    // project classes wait until the rows are written, because they are looked up per class found
    // in the result.
    if (mode_ != 2) FillItemRows();
    else FillDetailRows();
    FillProjectClasses();
}

// Writes two kinds of rows so that sums stay right. An issue of 10 pieces worth 100, split 60 and
// 40 over two items, gives two item rows with iFXMoney 60 and 40, and one inventory row with
// quantity 10 and money 100. If quantity and money stood on the item rows, they would be counted
// twice.
void clsOutsum_Item::FillItemRows() {
    const QList<DocCol> doc = documentColumns();
    const QString ds = joined(doc, &DocCol::source);
    // Both split tables get the alias item, so the rest of the statement is the same whichever one
    // is read.
    const QString splits = splitsFromLedger() ? QStringLiteral(" FROM Qv_Subsidiary_Item item") : QStringLiteral(" FROM Qv_Subsidiary_ItemOut item");
    SqlPart itemJoins{QStringLiteral(" LEFT JOIN Kj_FxDef fx ON fx.iFxID = item.iItemID"), {}};
    QString itemCols = QStringLiteral("fx.cFxCode AS cFXCode, fx.cFxName AS cFXName");
    if (mode_ == 0) {
        // Finds the class of the wanted grade whose code begins the item's own class code. With
        // grade 1 and class 0102, the class 01 matches, as the first two characters are equal.
        itemJoins.add(QStringLiteral(" LEFT JOIN Kj_FxClassDef cls ON cls.iFxCID = fx.cFxCID"
                                     " LEFT JOIN Kj_FxClassDef fxcls ON fxcls.iGrade = ?"
                                     " AND substr(cls.cFxCCode, 1, length(fxcls.cFxCCode)) = fxcls.cFxCCode"),
                      {grade_});
        // An item whose class lies above the wanted grade has no match there and keeps its own
        // class. With grade 2 and an item directly in class 01, the row shows 01.
        itemCols = QStringLiteral("COALESCE(fxcls.cFxCCode, cls.cFxCCode) AS cFXCode, COALESCE(fxcls.cfxCName, cls.cfxCName) AS cFXName");
    }
    // 1. item rows
    SqlPart s{QStringLiteral("SELECT ") + named(doc) + QStringLiteral(", ") + itemCols +
                  QStringLiteral(", NULL AS iQuantity, NULL AS iMoney, item.iItemOutPrice AS iFXMoney") + splits +
                  QStringLiteral(" JOIN Qv_Subsidiary base ON item.iSubID = base.AutoID") + kDocJoins,
              {}};
    // The joins go before the filter because their question mark for the grade comes first in the
    // text; the bound values must follow the same order.
    s.add(itemJoins).add(issueFilter());
    // 2. inventory rows
    s.add(QStringLiteral(" UNION ALL SELECT ") + ds + QStringLiteral(", NULL, NULL, base.iAOutQuantity, base.iAOutPrice, NULL FROM Qv_Subsidiary base") +
          kDocJoins);
    // The second half repeats the whole filter with its values, so that inventory rows come from
    // the same lines as the item rows. Lines without any split still get their inventory row here.
    s.add(issueFilter());
    // The figures are named as in the first SELECT, since a union takes its column names from
    // there. WriteResult adds the item's code and name itself.
    WriteResult(s, {QStringLiteral("iQuantity"), QStringLiteral("iMoney"), QStringLiteral("iFXMoney")});
    progress(50);
}

// Gives one row per split row, with the quantity and money of the split and not of the ledger
// line. No inventory rows are added, so a line without splits does not appear. cFxCName holds the
// name of the detail's type here.
void clsOutsum_Item::FillDetailRows() {
    const QList<DocCol> doc = documentColumns();
    const QString splits = splitsFromLedger() ? QStringLiteral(" FROM Qv_Subsidiary_Item item") : QStringLiteral(" FROM Qv_Subsidiary_ItemOut item");
    const QString language = runArgs().Login ? runArgs().Login->LanguageRegion() : QString();
    // A detail of type '0' is an inventory and shows its code and name; the others show the
    // expense detail of the line's own period. The period is the year with a two-digit month, so
    // March 2024 is looked up as '202403'. A type without a name in the session's language leaves
    // cFxCName null, as the join is a left one.
    SqlPart s{QStringLiteral("SELECT ") + named(doc) +
                  QStringLiteral(", fx.cFxCode AS cFXCode, fx.cFxName AS cFXName, item.iItemOutQuantity AS iQuantity, item.iItemOutPrice AS iMoney,"
                                 " amot.cAmoTypeName AS cFxCName, CASE WHEN did.cAmoType = '0' THEN did.cInvCode ELSE did.cAmoID END AS cAmoCode,"
                                 " CASE WHEN did.cAmoType = '0' THEN ainv.cInvName ELSE amo.cAmoName END AS cAmoName") +
                  splits + QStringLiteral(" JOIN Qv_Subsidiary base ON item.iSubID = base.AutoID") + kDocJoins +
                  QStringLiteral(" LEFT JOIN Kj_FxDef fx ON fx.iFxID = item.iItemID"
                                 " LEFT JOIN Kj_FxClassDef cls ON cls.iFxCID = fx.cFxCID"
                                 " LEFT JOIN Kj_FxMapExpDID did ON did.iFxDID = item.iItemDetailID"
                                 " LEFT JOIN Inventory ainv ON ainv.cInvCode = did.cInvCode"
                                 " LEFT JOIN Kj_CostExpDetail_Period amo ON amo.cAmoID = COALESCE(did.cAmoID, '') AND did.cInvCode IS NULL"
                                 " AND amo.cAmoType = did.cAmoType AND amo.iPeriod = (CAST(base.iYear AS VARCHAR(4))"
                                 " || CASE WHEN base.iMonth < 10 THEN '0' ELSE '' END || CAST(base.iMonth AS VARCHAR(2)))"
                                 " LEFT JOIN Kj_AmoTypeName amot ON amot.cAmoType = did.cAmoType AND amot.localid = ?"),
              {language}};
    // Comes after the joins, whose question mark for the language has to receive the first bound
    // value.
    s.add(issueFilter());
    WriteResult(s, {QStringLiteral("iQuantity"), QStringLiteral("iMoney"), QStringLiteral("cFxCName"), QStringLiteral("cAmoCode"),
                    QStringLiteral("cAmoName")});
    progress(50);
}

// Wraps the rows as w and adds the type names. Both name queries group by code and take the
// smallest name, so a code with several names cannot multiply the rows. The name joins hold no
// question marks, so the values of rows are enough for the whole statement.
void clsOutsum_Item::WriteResult(const SqlPart &rows, const QStringList &figures) {
    // business and document types by their names in the session's language, where they have one
    const QString names = QStringLiteral(
        " LEFT JOIN (SELECT e.EnumCode, MIN(e.EnumName) AS n FROM Vx_Enum e WHERE upper(e.EnumType) = 'QV.BUSTYPE'"
        " AND e.LocaleId = CAST(UDF_GetLocaleID() AS VARCHAR(10)) GROUP BY e.EnumCode) bt ON bt.EnumCode = w.cBusType"
        " LEFT JOIN (SELECT v.cVouchType, MIN(e.EnumName) AS n FROM VouchType v JOIN Vx_Enum e ON e.EnumCode = v.cVouchName"
        " AND upper(e.EnumType) = 'QV.VCHTYPE' AND e.LocaleId = CAST(UDF_GetLocaleID() AS VARCHAR(10)) GROUP BY v.cVouchType) vt"
        " ON vt.cVouchType = CASE WHEN w.cVouType = '3201' THEN '32' ELSE w.cVouType END");
    // The two lists are matched by position: each name added to columns needs its expression in
    // src at the same place.
    QStringList columns, src;
    for (const DocCol &c : documentColumns()) {
        columns << c.name;
        if (c.name == QLatin1String("cBatchQv")) src << QStringLiteral("COALESCE(w.cBatchQv, '')");
        else if (c.name == QLatin1String("cBusType")) src << QStringLiteral("COALESCE(bt.n, w.cBusType)");
        else if (c.name == QLatin1String("cVouType")) src << QStringLiteral("COALESCE(vt.n, w.cVouType)");
        else src << QStringLiteral("w.") + c.name;
    }
    columns << QStringLiteral("cFXCode") << QStringLiteral("cFXName");
    // The inventory rows of FillItemRows carry null here and are stored with empty text, and so
    // are splits whose item is not found.
    src << QStringLiteral("COALESCE(w.cFXCode, '')") << QStringLiteral("COALESCE(w.cFXName, '')");
    for (const QString &f : figures) {
        columns << f;
        src << QStringLiteral("w.") + f;
    }
    // the rows with their names in one statement that makes the result table: on PostgreSQL the
    // reads of the year's issues get a parallel plan (an insert never does), and no wide row is
    // written twice
    db::fillTableAs(conn(), result_, columns,
                    QStringLiteral("SELECT ") + src.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + rows.sql + QStringLiteral(") w") + names,
                    rows.values);
}

// Replaces the first values of cItemCCode and cItemCName by the class of the line's project. The
// classes are read from the result itself, so nothing is updated when it is empty or no line has a
// project class.
void clsOutsum_Item::FillProjectClasses() {
    const db::Recordset rs = conn().query(QStringLiteral("SELECT DISTINCT w.cItem_Class, f.cClassTable, f.cTable FROM ") + result_ +
                                          QStringLiteral(" w LEFT JOIN fitem f ON f.cItem_Class = w.cItem_Class"
                                                         " WHERE w.cItem_Class IS NOT NULL ORDER BY w.cItem_Class"));
    // one statement per project catalogue in use, not per row
    for (const auto &row : rs.rows()) {
        // Kept untrimmed, because the updates compare it with the stored value; trimming is only
        // for recognising "ch".
        const QString catalogue = row.value(0).toString();
        if (catalogue.trimmed().compare(QLatin1String("ch"), Qt::CaseInsensitive) == 0) {
            // For "ch" the project class is the class of the line's inventory. The result's
            // cInvCode is written with its table name, as Inventory has a column of the same name
            // and would otherwise be compared with itself. A line whose inventory or class is not
            // found gets null in both columns.
            const QString cls = QStringLiteral("(SELECT %1 FROM Inventory i JOIN InventoryClass ic ON ic.cInvCCode = i.cInvCCode WHERE i.cInvCode = ") +
                                result_ + QStringLiteral(".cInvCode)");
            exec(QStringLiteral("UPDATE ") + result_ + QStringLiteral(" SET cItemCCode = ") + cls.arg(QStringLiteral("ic.cInvCCode")) +
                     QStringLiteral(", cItemCName = ") + cls.arg(QStringLiteral("ic.cInvCName")) + QStringLiteral(" WHERE cItem_Class = ?"),
                 {catalogue});
            continue;
        }
        // the tables the catalogue row names: plain names of tables that exist, else the run fails
        const QString table = row.value(2).toString().trimmed(), classTable = row.value(1).toString().trimmed();
        db::requirePlainIdentifier(table);
        db::requirePlainIdentifier(classTable);
        if (!db::tableExists(conn(), table) || !db::tableExists(conn(), classTable))
            throw db::DbError(db::DbError::Kind::Other, QStringLiteral("no project table %1 / %2").arg(table, classTable));
        // The %1 is filled below with the code or the name column, so both values come from the
        // same lookup by project code.
        const QString pick = QStringLiteral("(SELECT tarcls.%1 FROM ") + table + QStringLiteral(" tar JOIN ") + classTable +
                             QStringLiteral(" tarcls ON tarcls.cItemCCode = tar.cItemCCode WHERE tar.cItemCode = ") + result_ +
                             QStringLiteral(".cItemCode)");
        // The EXISTS test limits the update to projects that are found. Without it, the others
        // would be set to null; as it is, they keep the values written by WriteResult.
        exec(QStringLiteral("UPDATE ") + result_ + QStringLiteral(" SET cItemCCode = ") + pick.arg(QStringLiteral("cItemCCode")) +
                 QStringLiteral(", cItemCName = ") + pick.arg(QStringLiteral("cItemCName")) + QStringLiteral(" WHERE cItem_Class = ? AND EXISTS ") +
                 pick.arg(QStringLiteral("cItemCCode")),
             {catalogue});
    }
}

void clsOutsum_Item::MoveWorkToResult(const QString &) {
    // the rows went into the result as they were read (WriteResult)
    progress(80);
}

} // namespace foldview
