#include "itemreports/clsFXDetail.h"

#include "db/Catalog.h"
#include "db/DatabaseHelper.h"
#include "db/SqlHelpers.h"
#include "db/Tuning.h"
#include "db/WorkTable.h"
#include "host/HostLogin.h"
#include "itemreports/ItemDrill.h"
#include "itemreports/PubMod.h"
#include "messages/MessageService.h"
#include "suite/YearOpenProcedures.h"

#include <QHash>

#include <algorithm>
#include <QSet>

namespace foldview {

namespace {

const QString kByWarehouse = QStringLiteral("按仓库核算");
const QString kByDepartment = QStringLiteral("按部门核算");

struct Col {
    QString name;
    QString layout;  // expression of the empty layout over the ledger
    QString line;    // expression of a ledger line
};

// The row table's columns in their order; a ledger line's values by the row's direction.
QList<Col> rowColumns(bool byDepartment) {
    auto dir = [](const char *in, const char *out) {
        return QStringLiteral("CASE WHEN base.bRdFlag = 1 THEN %1 ELSE %2 END").arg(QLatin1String(in), QLatin1String(out));
    };
    QList<Col> c = {
        {"id", "CAST(base.AutoID AS INTEGER)", "base.AutoID"},
        {"BakID", "CAST(NULL AS INTEGER)", "CAST(NULL AS INTEGER)"},
        {"cWhCode", "CAST(NULL AS VARCHAR(20))", "base.cWhCode"},
        {"cWhName", "CAST(NULL AS VARCHAR(255))", "wh.cWhName"},
        {"cDepCode", "CAST(NULL AS VARCHAR(30))", byDepartment ? "base.cDepCode" : "CAST(NULL AS VARCHAR(30))"},
        {"cDepName", "CAST(NULL AS VARCHAR(255))", byDepartment ? "dep.cDepName" : "CAST(NULL AS VARCHAR(255))"},
        {"cInvCode", "base.cInvCode", "base.cInvCode"},
        {"cInvName", "inv.cInvName", "inv.cInvName"},
        {"cInvAddCode", "inv.cInvAddCode", "inv.cInvAddCode"},
        {"cInvStd", "inv.cInvStd", "inv.cInvStd"},
        {"cUnitName", "unit.cComUnitName", "unit.cComUnitName"},
        {"cVouDate", "base.dVouDate", "base.dVouDate"},
        {"dKeepDate", "base.dKeepDate", "base.dKeepDate"},
        // the voucher number of the line's mark (pz: the marks' numbers, joined with the line)
        {"cPZCode", "CAST(NULL AS VARCHAR(40))", "pz.n"},
        {"cPZID", "base.cPZID", "base.cPZID"},
        {"iPZID", "base.iPZID", "base.iPZID"},
        // the document type by its name in the session's language (3201 as 32), else its code
        {"cVouType", "CAST(NULL AS VARCHAR(200))", "COALESCE(vt.n, base.cVouType)"},
        {"cVouCode", "base.cVouCode", "base.cVouCode"},
        {"cPZdigest", "CAST(NULL AS VARCHAR(255))", "base.cPzdigest"},
        {"bRdFlag", "CAST(NULL AS VARCHAR(60))", "rd.cRdName"},
        {"cBusCode", "base.cBusCode", "base.cBusCode"},
        {"cVenCode", "base.cVenCode", "base.cVenCode"},
        {"cVenName", "ven.cVenName", "ven.cVenName"},
        {"cCusCode", "base.cCusCode", "base.cCusCode"},
        {"cCusName", "cus.cCusName", "cus.cCusName"},
        {"cItem_class", "base.cItem_class", "base.cItem_class"},
        {"cItemCName", "base.cItemCName", "base.cItemCName"},
        {"cAccounter", "base.cAccounter", "base.cAccounter"},
        {"strContractCode", "base.strContractCode", "base.strContractCode"},
        {"cproordercode", "base.cproordercode", "base.cproordercode"},
        {"iproorderids", "base.iproorderids", "base.iproorderids"},
        {"cworkprocodedis", "base.cworkprocodedis", "base.cworkprocodedis"},
        {"cworkcentercode", "base.cworkcentercode", "base.cworkcentercode"},
        {"csaleordercode", "base.csaleordercode", "base.csaleordercode"},
        {"isaleorderids", "base.isaleorderids", "base.isaleorderids"},
        {"exoCode", "base.exocode", "base.exocode"},
        {"iExRowno", "base.iexrowno", "base.iexrowno"},
        {"centrustordercode", "base.centrustordercode", "base.centrustordercode"},
        {"cOrderCode", "base.cOrderCode", "base.cOrderCode"}};
    for (int i = 1; i <= 37; ++i)
        if (i <= 16 || i >= 22) {
            const QString n = QStringLiteral("cDefine%1").arg(i);
            c.append({n, QStringLiteral("base.") + n, QStringLiteral("base.") + n});
        }
    for (int i = 1; i <= 16; ++i) {
        const QString n = QStringLiteral("cInvDefine%1").arg(i);
        c.append({n, QStringLiteral("inv.") + n, QStringLiteral("inv.") + n});
    }
    c.append({"cBatchQv", "base.cBatchQv", "base.cBatchQv"});
    for (int i = 1; i <= 10; ++i) {
        const QString n = QStringLiteral("cFree%1").arg(i);
        c.append({n, QStringLiteral("base.") + n, QStringLiteral("base.") + n});
    }
    c += QList<Col>{{"iQuantity", "base.iAInQuantity", dir("base.iAInQuantity", "base.iAOutQuantity")},
                    {"iCost", "base.iInCost", dir("base.iInCost", "base.iOutCost")},
                    {"iPrice", "base.iAInPrice", dir("base.iAInPrice", "base.iAOutPrice")},
                    {"cItemCode", "base.cItemCode", "base.cItemCode"},
                    {"cName", "base.cName", "base.cName"},
                    {"cfxName", "CAST(NULL AS VARCHAR(128))", "fx.cFxName"},
                    {"cfxCode", "CAST(NULL AS VARCHAR(40))", "fx.cFxCode"},
                    {"cfxCName", "CAST(NULL AS VARCHAR(128))", "cls.cfxCName"},
                    {"cfxCCode", "CAST(NULL AS VARCHAR(40))", "cls.cFxCCode"},
                    {"iItemDetailID", "item.iItemDetailID", "item.iItemDetailID"},
                    {"iItemPrice", "item.iItemInPrice", dir("item.iItemInPrice", "item.iItemOutPrice")},
                    {"iItemQuantity", "item.iItemInQuantity", dir("item.iItemInQuantity", "item.iItemOutQuantity")},
                    {"iItemCost", "item.iItemInCost", dir("item.iItemInCost", "item.iItemOutCost")},
                    {"Datatype", "CAST(0 AS INTEGER)", "1"},
                    {"curimonth", "base.iMonth", "base.iMonth"},
                    {"cBusType", "base.cBusType", "base.cBusType"}};
    return c;
}

// The result's columns in their order and how each is read from the row table; q, p and 2 are
// the decimals of quantities, unit costs and amounts (bound).
struct ResultCol {
    QString name;
    QString expr;
    int decimals;  // -1 none, 0 quantity, 1 unit cost, 2 amount
};
QList<ResultCol> resultColumns() {
    QList<ResultCol> out;
    const QStringList before = {"id", "datatype", "cWhCode", "cWhName", "cInvCode", "cInvName", "cInvAddCode", "cInvStd",
                                "cUnitName", "cVouDate", "dKeepDate", "cPZCode", "cPZID", "iPZID", "cVouType", "cVouCode",
                                "cPZdigest", "bRdFlag", "cBusCode", "cVenCode", "cVenName", "cCusCode", "cCusName",
                                "cItem_class", "cItemCName", "cAccounter", "strContractCode", "cproordercode", "iproorderids",
                                "cworkprocodedis", "cworkcentercode", "csaleordercode", "isaleorderids", "exoCode", "iExRowno",
                                "centrustordercode", "cOrderCode"};
    for (const QString &c : before) out.append({c, c, -1});
    for (int i = 1; i <= 37; ++i)
        if (i <= 16 || i >= 22) out.append({QStringLiteral("cDefine%1").arg(i), QStringLiteral("cDefine%1").arg(i), -1});
    for (int i = 1; i <= 16; ++i) out.append({QStringLiteral("cInvDefine%1").arg(i), QStringLiteral("cInvDefine%1").arg(i), -1});
    out.append({"cBatchQv", "cBatchQv", -1});
    for (int i = 1; i <= 10; ++i) out.append({QStringLiteral("cFree%1").arg(i), QStringLiteral("cFree%1").arg(i), -1});
    out += QList<ResultCol>{{"iQuantity", "iQuantity", 0},
                            {"iCost", "iCost", 1},
                            {"iPrice", "iPrice", 2},
                            {"cfxName", "cfxName", -1},
                            {"cfxCName", "cfxCName", -1},
                            {"cfxCode", "cfxCCode || cfxCode", -1},
                            {"cfxCCode", "cfxCCode", -1},
                            {"iItemPrice", "iItemPrice", 2},
                            {"iItemQuantity", "iItemQuantity", 0},
                            {"iItemCost", "iItemCost", 1},
                            {"cItemCode", "cItemCode", -1},
                            {"cName", "cName", -1},
                            {"cBusType", "cBusType", -1},
                            {"iItemDetailID", "iItemDetailID", -1}};
    return out;
}

QString names(const QList<Col> &cols, QString Col::*f) {
    QStringList out;
    for (const Col &c : cols) out << c.*f;
    return out.join(QStringLiteral(", "));
}

// The grouping of openings and month ends: the inventory, the department or warehouse of the
// basis, and the batch and free items the inventory checks (others as empty texts, which the
// rows take as they are: grouped and sorted by, a dozen equal texts made every comparison of
// the sums' sorts walk them all).
struct Grouping {
    QStringList names, exprs, keys;  // keys: the code columns two groups are matched on
    QList<std::pair<QString, QString>> fixed;  // the columns of one value for every row: name, value
};
Grouping grouping(const QString &basis, const std::array<bool, 11> &flags) {
    Grouping g;
    auto add = [&g](const QString &n, const QString &e, bool key) {
        if (e == QLatin1String("''")) {
            g.fixed.append({n, e});
            return;
        }
        g.names << n;
        g.exprs << e;
        if (key) g.keys << n;
    };
    add("cInvCode", "base.cInvCode", true);
    if (basis == kByDepartment) {
        add("cDepCode", "base.cDepCode", true);
        add("cDepName", "dep.cDepName", false);
    } else if (basis == kByWarehouse) {
        add("cWhCode", "base.cWhCode", true);
        add("cWhName", "wh.cWhName", false);
    }
    add("cBatchQv", flags[10] ? QStringLiteral("COALESCE(base.cBatchQv, '')") : QStringLiteral("''"), true);
    for (int i = 1; i <= 10; ++i)
        add(QStringLiteral("cFree%1").arg(i), flags[i - 1] ? QStringLiteral("COALESCE(base.cFree%1, '')").arg(i) : QStringLiteral("''"), true);
    return g;
}

const QStringList kItemNames = {"iItemDetailID", "cfxName", "cfxCode", "cfxCName", "cfxCCode"};
const QString kItemJoins = QStringLiteral(" LEFT JOIN Kj_FxDef fx ON fx.iFxID = item.iItemID LEFT JOIN Kj_FxClassDef cls ON cls.iFxCID = fx.cFxCID");
const QString kItemDelta = QStringLiteral("COALESCE(item.iItemInQuantity, 0) - COALESCE(item.iItemOutQuantity, 0) AS dq, "
                                          "COALESCE(item.iItemInPrice, 0) - COALESCE(item.iItemOutPrice, 0) AS da");
const QString kLineDelta = QStringLiteral("COALESCE(base.iAInQuantity, 0) - COALESCE(base.iAOutQuantity, 0) AS dq, "
                                          "COALESCE(base.iAInPrice, 0) - COALESCE(base.iAOutPrice, 0) AS da");

// The unit cost of an opening or a month end, from the balance its update writes.
const QString kBalanceCost = QStringLiteral("CASE WHEN COALESCE(o.q, 0) = 0 THEN NULL ELSE o.a * 1.0 / o.q END");

QString prefixed(const QStringList &cols, const QString &alias) {
    QStringList out;
    for (const QString &c : cols) out << alias + QLatin1Char('.') + c;
    return out.join(QStringLiteral(", "));
}

} // namespace

namespace {
// The start options and the year's flag: name and value, the year bound once
const QString kPeriodOptions = QStringLiteral("SELECT cName, COALESCE(NULLIF(cValue, ''), cDefault) FROM AccInformation"
                                              " WHERE cSysID = 'Qv' AND cName IN ('dFxStartDate', 'dQvStartDate')"
                                              " UNION ALL SELECT 'IsFxAccount', cValue FROM AccInformation_Year"
                                              " WHERE cSysID = 'Qv' AND cName = 'IsFxAccount' AND iYear = ?");
} // namespace

bool clsFXDetail::GetLedgerPeriod(db::Connection &c, int y, const QDate &first, const QDate &last, LedgerPeriod &out,
                                  const QString &accId) {
    QList<std::pair<QString, QString>> options;
    for (const auto &row : c.query(kPeriodOptions, {y}).rows()) options.append({row.value(0).toString(), row.value(1).toString()});
    return ledgerPeriod(c, y, first, last, out, accId, options);
}

namespace {
// The year's periods and those of other years that overlap them (iYear, iID, dBegin, dEnd), and its
// closed months (-1, iPeriod); the account, the year, the account, the year, the account, the year,
// the year bound. An empty account is the first one's.
const QString kCalendar = QStringLiteral(
    "SELECT iYear, iID, dBegin, dEnd FROM Oq_Period WHERE cAcc_ID = ? AND bIsDelete = 0 AND (iYear = ?"
    " OR (dEnd >= (SELECT MIN(dBegin) FROM Oq_Period WHERE cAcc_ID = ? AND bIsDelete = 0 AND iYear = ?)"
    " AND dBegin <= (SELECT MAX(dEnd) FROM Oq_Period WHERE cAcc_ID = ? AND bIsDelete = 0 AND iYear = ?)))"
    " UNION ALL SELECT -1, iPeriod, NULL, NULL FROM Dz_mend WHERE iYear = ? AND bFlag_Qv <> 0");
} // namespace

bool clsFXDetail::ledgerPeriod(db::Connection &c, int y, const QDate &first, const QDate &last, LedgerPeriod &out, const QString &accId,
                               const QList<std::pair<QString, QString>> &options, const QList<QVector<QVariant>> *calendar) {
    out = {};
    // the start options and the year's flag as read, the calendar and the closed months in one
    // read; the rules are those of ClsQvPub's iFxStartMonth, IsFxFinishQC, StartMonthYear,
    // GetDateFromPeriod, GetPeriodFromDate and GetMonthState
    QDate fxStart, qvStart;
    bool fxFinished = false, seenFx = false, seenQv = false, seenFlag = false;
    for (const auto &[name, value] : options) {
        const QDate date = QDate::fromString(value.left(10), Qt::ISODate);
        if (name == QLatin1String("IsFxAccount")) {
            if (!seenFlag) fxFinished = value.trimmed() == QLatin1String("1");
            seenFlag = true;
        } else if (name.compare(QLatin1String("dFxStartDate"), Qt::CaseInsensitive) == 0) {
            if (!seenFx) fxStart = date;
            seenFx = true;
        } else {
            if (!seenQv) qvStart = date;
            seenQv = true;
        }
    }
    if (!fxStart.isValid() || fxStart.year() > y || !fxFinished) return false;
    QList<QVector<QVariant>> read;
    if (!calendar) {
        const QString acc = !accId.isEmpty() ? accId : c.scalar(QStringLiteral("SELECT MIN(cAcc_ID) FROM Oq_Period")).toString();
        read = c.query(kCalendar, {acc, y, acc, y, acc, y, y}).rows();
        calendar = &read;
    }
    struct Period {
        int year, id;
        QDate begin, end;
    };
    QList<Period> periods;  // the year's periods and those of other years that overlap them
    QSet<int> closed;
    for (const auto &row : *calendar) {
        if (row.value(0).toInt() == -1) {
            closed << row.value(1).toInt();
            continue;
        }
        periods.append({row.value(0).toInt(), row.value(1).toInt(), QDate::fromString(row.value(2).toString().left(10), Qt::ISODate),
                        QDate::fromString(row.value(3).toString().left(10), Qt::ISODate)});
    }
    std::sort(periods.begin(), periods.end(), [](const Period &a, const Period &b) { return a.year != b.year ? a.year < b.year : a.id < b.id; });
    // the first period holding the date, of the year given or, with 0, of any year
    auto periodOf = [&](int year, const QDate &d) -> const Period * {
        for (const Period &p : periods)
            if ((year == 0 || p.year == year) && p.begin.isValid() && p.end.isValid() && p.begin <= d && p.end >= d) return &p;
        return nullptr;
    };
    auto dates = [&](int id, QDate &begin, QDate &end) {
        begin = end = QDate();
        for (const Period &p : periods)
            if (p.year == y && p.id == id) {
                begin = p.begin;
                end = p.end;
                return;
            }
    };
    int f = 1;
    if (fxStart.year() == y) {
        const Period *p = periodOf(y, fxStart);
        f = p ? p->id : 0;
    }
    if (f == 0) return false;
    const Period *qvPeriod = qvStart.isValid() && qvStart.year() == y ? periodOf(y, qvStart) : nullptr;
    out.fromQc = !(f == 1 || (f > 1 && qvPeriod && f == qvPeriod->id));
    out.qcMonth = f == 1 ? 0 : f;
    // the year's first and last day; dates outside the year are placed against them
    QDate begin, end, yearBegin, yearEnd;
    dates(1, yearBegin, end);
    dates(12, begin, yearEnd);
    if (!yearBegin.isValid() || !yearEnd.isValid()) return false;
    if (!first.isValid()) {
        dates(f, begin, end);
        out.startMonth = f;
        out.startDate = begin;
    } else {
        if (first > yearEnd) return false;
        const Period *p = first >= yearBegin ? periodOf(0, first) : nullptr;
        out.startMonth = first < yearBegin ? f : std::max(p ? p->id : 0, f);
        out.startDate = first;
    }
    // walk the closed months from the start; the first open one ends the span
    auto walk = [&](int upTo) {
        for (int m = out.startMonth; m <= upTo; ++m)
            if (!closed.contains(m)) return m;
        return upTo;
    };
    if (last.isValid() && last < yearBegin) return false;
    if (!last.isValid() || last > yearEnd) {
        // no last date, or one after the year: the year's last day
        out.endDate = yearEnd;
        out.endMonth = walk(12);
    } else {
        const Period *p = periodOf(0, last);
        out.endDate = last;
        out.endMonth = walk(p ? p->id : 0);
    }
    return out.startDate.isValid() && out.endDate.isValid() && out.startMonth >= 1;
}

SqlPart clsFXDetail::GetFreeItemCondition(db::Connection &c, const QString &inventoryTable, const QString &invCode,
                                          filter::FilterObject &f, std::array<bool, 11> &flags) {
    flags.fill(false);
    SqlPart cond{QStringLiteral(" AND 1 = 1"), {}};
    db::requirePlainIdentifier(inventoryTable);
    const db::Recordset rs = c.query(QStringLiteral("SELECT bCheckFree1, bCheckFree2, bCheckFree3, bCheckFree4, bCheckFree5, bCheckFree6,"
                                                    " bCheckFree7, bCheckFree8, bCheckFree9, bCheckFree10, bCheckBatch FROM ") +
                                         inventoryTable + QStringLiteral(" WHERE cInvCode = ?"),
                                     {invCode});
    if (rs.isEmpty()) return cond;
    for (int i = 0; i < 11; ++i) {
        flags[i] = rs.rows().first().value(i).toInt() == 1;
        if (!flags[i]) continue;
        const filter::FilterItem *item = f.Item(i < 10 ? QStringLiteral("cFree%1").arg(i + 1) : QStringLiteral("cBatchQv"));
        if (!item) continue;
        const filter::SqlFragment s = item->strSqlString();
        if (!s.isEmpty()) cond.add(QStringLiteral(" AND ") + s.sql, s.values);
    }
    return cond;
}

QString clsFXDetail::MoveDataDetail() {
    try {
        db::Connection &c = runConnection();
        db::Transaction tx(c);
        // the one wide statement over a large ledger crosses the cost at which PostgreSQL
        // compiles it: about 0.4 s of compiling for a run of a few hundred rows
        const db::PlannerBlock planner(c, db::PlannerSettings().noCompiling());
        if (runArgs().Login) db::setSessionLocaleId(c, db::localeIdOf(runArgs().Login->LanguageRegion()));
        FillDetailLedger(c);
        tx.commit();
        progress(100);
        return {};
    } catch (const FilterRefused &) {
        throw;
    } catch (const std::exception &) {
        return QStringLiteral(" ");
    }
}

void clsFXDetail::FillDetailLedger(db::Connection &c) {
    filter::FilterObject &f = runFilter();
    const QString result = orvan_tmpTable();
    db::requirePlainIdentifier(result);
    const QString acc = runArgs().Login ? runArgs().Login->cAcc_Id() : QString();
    // the filter's values: a year that is no number or a date that is no date never reaches a run
    const int y = yearOf(QStringLiteral("iYear"), f.GetValue(QStringLiteral("iYear")));
    invCode_ = f.GetValue(QStringLiteral("cInvCode")).trimmed();
    depCode_ = f.Item(QStringLiteral("cDepCode")) ? f.GetValue(QStringLiteral("cDepCode")).trimmed() : QString();
    whCode_ = f.Item(QStringLiteral("cWhCode")) ? f.GetValue(QStringLiteral("cWhCode")).trimmed() : QString();
    QDate first, last;
    if (const filter::FilterItem *d = f.Item(QStringLiteral("dKeepDate"))) {
        auto date = [](const QString &v) {
            const QString t = v.trimmed();
            if (t.isEmpty()) return QDate();
            const QDate x = QDate::fromString(t, Qt::ISODate);
            if (!x.isValid()) throw FilterRefused(QStringLiteral("dKeepDate"), v);
            return x;
        };
        first = date(d->varValue);
        last = date(d->varValue2);
    }
    // the decimals of quantities and unit costs (StockDecimals' rule: a value that is no number
    // takes the default) read with the options of the ledger's period and, for a login's
    // account, its calendar
    int q = 2, p = 4;
    QList<std::pair<QString, QString>> periodOptions;
    QList<QVector<QVariant>> calendar;
    {
        QString sql = QStringLiteral("SELECT 1 AS k, cName, cValue, NULL AS iYear, NULL AS iID, NULL AS dBegin, NULL AS dEnd FROM AccInformation"
                                     " WHERE cSysID = 'Vx' AND cName IN ('iStrsQuanDecDgt', 'iStrsPriDecDgt')"
                                     " UNION ALL SELECT 0, x.*, NULL, NULL, NULL, NULL FROM (") +
                      kPeriodOptions + QStringLiteral(") x");
        db::Params values{y};
        if (!acc.isEmpty()) {
            // first, so that its typed columns give the union theirs
            sql = QStringLiteral("SELECT 2 AS k, NULL AS cName, NULL AS cValue, p.* FROM (") + kCalendar + QStringLiteral(") p UNION ALL ") + sql;
            values = db::Params{acc, y, acc, y, acc, y, y} + values;
        }
        bool seenQ = false, seenP = false;
        for (const auto &row : c.query(sql, values).rows()) {
            const int kind = row.value(0).toInt();
            if (kind == 2) {
                calendar.append(row.mid(3));
                continue;
            }
            if (kind == 0) {
                periodOptions.append({row.value(1).toString(), row.value(2).toString()});
                continue;
            }
            const bool quantity = row.value(1).toString().compare(QLatin1String("iStrsQuanDecDgt"), Qt::CaseInsensitive) == 0;
            if (quantity ? seenQ : seenP) continue;
            (quantity ? seenQ : seenP) = true;
            bool ok = false;
            const int n = row.value(2).toString().trimmed().toInt(&ok);
            if (ok) (quantity ? q : p) = n;
        }
    }
    db::DatabaseHelper helper(db::ConnectionPtr(&c, [](db::Connection *) {}));
    options::OptionService opts(helper, acc, y, QDate::currentDate());
    opts.BindYearArchive(QString::number(y), archive_);
    const QString basis = archive_.valueStyle();
    const QString invTable = archive_.inventoryTable(), whTable = archive_.warehouseTable();
    const bool byDep = basis == kByDepartment, byWh = basis == kByWarehouse;

    const QList<Col> cols = rowColumns(byDep);
    const QString baseJoins = QStringLiteral(" JOIN ") + invTable + QStringLiteral(" inv ON inv.cInvCode = base.cInvCode") +
                              QStringLiteral(" LEFT JOIN ComputationUnit unit ON unit.cComunitCode = inv.cComunitCode"
                                             " LEFT JOIN Vendor ven ON ven.cVenCode = base.cVenCode"
                                             " LEFT JOIN Customer cus ON cus.cCusCode = base.cCusCode");
    // the rows' empty layout, whose column types the result takes
    const QString layoutRows = QStringLiteral("(SELECT ") +
                               [&] {
                                   QStringList out;
                                   for (const Col &col : cols) out << col.layout + QStringLiteral(" AS ") + col.name;
                                   return out.join(QStringLiteral(", "));
                               }() +
                               QStringLiteral(" FROM Qv_Subsidiary base JOIN Qv_Subsidiary_Item item ON item.iSubID = base.AutoID") + baseJoins +
                               QStringLiteral(" WHERE 1 = 0) r");

    std::array<bool, 11> flags{};
    SqlPart T = GetFreeItemCondition(c, invTable, invCode_, f, flags);
    T.add(QStringLiteral(" AND base.cVouType <> '33' AND COALESCE(base.cBusType, '') NOT IN ('直运销售', '直运采购')"));
    SqlPart K;
    if (byWh) K.add(QStringLiteral(" AND base.cWhCode = ?"), {whCode_});
    else if (byDep) K.add(QStringLiteral(" AND base.cDepCode = ?"), {depCode_});
    K.add(QStringLiteral(" AND base.cInvCode = ?"), {invCode_});
    K.add(T);

    LedgerPeriod span;
    if (!ledgerPeriod(c, y, first, last, span, acc, periodOptions, acc.isEmpty() ? nullptr : &calendar)) {
        QStringList cs = {"id", "datatype", "cInvCode", "cInvName", "cInvAddCode", "cInvStd", "cUnitName", "cVouDate", "dKeepDate",
                          "cPZCode", "cPZID", "iPZID", "cVouType", "cVouCode", "cPZdigest", "bRdFlag", "cDepCode", "cDepName",
                          "cWhCode", "cWhName"};
        bool after = false;
        for (const ResultCol &r : resultColumns()) {
            if (r.name == QLatin1String("cBusCode")) after = true;
            if (after && r.name != QLatin1String("cBusType") && r.name != QLatin1String("iItemDetailID"))
                cs << (r.name == QLatin1String("cBatchQv") ? QStringLiteral("COALESCE(cBatchQv, '') AS cBatchQv") : r.name);
        }
        c.execute(QStringLiteral("CREATE TEMPORARY TABLE ") + result + QStringLiteral(" AS SELECT ") + cs.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM ") + layoutRows);
        return;
    }
    progress(10);

    const Grouping g = grouping(basis, flags);
    const QString gNames = g.names.join(QStringLiteral(", "));
    const QString itemNames = kItemNames.join(QStringLiteral(", "));
    const QString cols5 = gNames + QStringLiteral(", ") + itemNames;
    auto joinKeys = [&](const QString &left, const QString &right) {
        QStringList out;
        for (const QString &k : g.keys) out << left + QLatin1Char('.') + k + QStringLiteral(" = ") + right + QLatin1Char('.') + k;
        return out.join(QStringLiteral(" AND "));
    };

    // one row of the result's rows: the ledger line's expressions, or the values given by column
    // name (the others empty)
    auto rowOf = [&](const QHash<QString, QString> &given, std::initializer_list<std::pair<const char *, QString>> more, bool line = false) {
        QHash<QString, QString> v;
        for (auto it = given.begin(); it != given.end(); ++it) v.insert(it.key().toLower(), it.value());
        for (const auto &[n, e] : more) v.insert(QString::fromLatin1(n).toLower(), e);
        QStringList out;
        for (const Col &col : cols) out << (line ? col.line : v.value(col.name.toLower(), QStringLiteral("NULL"))) + QStringLiteral(" AS ") + col.name;
        return out.join(QStringLiteral(", "));
    };
    auto groupAndItem = [&](const QString &alias) {
        QHash<QString, QString> out;
        for (const QString &n : g.names + kItemNames) out.insert(n, alias + QLatin1Char('.') + n);
        for (const auto &[n, v] : g.fixed) out.insert(n, v);
        return out;
    };
    // sums kept at the scale of the ledger's columns they stand in, as a stored row keeps them
    // before the result rounds them
    auto asQuantity = [](const QString &e) { return QStringLiteral("CAST(") + e + QStringLiteral(" AS NUMERIC(28,6))"); };
    auto asAmount = [](const QString &e) { return QStringLiteral("CAST(") + e + QStringLiteral(" AS NUMERIC(28,2))"); };
    SqlPart openings, lines, monthEnds;

    // the inventory's ledger lines of the year and their splits, read once: the openings, the
    // lines and the month ends below are all taken from these few rows (each read of its own
    // went through the ledger's index again, and planning the five reads cost more than running them)
    const QString kLedger = QStringLiteral("fxd_led"), kSplits = QStringLiteral("fxd_items");
    SqlPart source{QStringLiteral("WITH ") + kLedger + QStringLiteral(" AS (SELECT base.* FROM Qv_Subsidiary base WHERE base.iYear = ?"), {y}};
    source.add(K).add(QStringLiteral("), ") + kSplits + QStringLiteral(" AS (SELECT item.* FROM ") + kLedger +
                      QStringLiteral(" l JOIN Qv_Subsidiary_Item item ON item.iSubID = l.AutoID)"));

    // The openings and month ends are sums of a few rows: each line's and each split row's
    // (in - out) summed once, by month, by whether its date counts for the last month (fe),
    // whether the opening takes it (ob) and whether the month ends take it (me), on the group's
    // codes and the split's detail and cost item. The names are joined to these sums, not to
    // every row, and the ledger is joined to its splits once for both.
    QStringList keyExprs, keyNames;
    for (int i = 0; i < g.names.size(); ++i)
        if (g.keys.contains(g.names[i])) {
            keyExprs << g.exprs[i] + QStringLiteral(" AS ") + g.names[i];
            keyNames << g.names[i];
        }
    const QString keyList = keyNames.join(QStringLiteral(", "));
    SqlPart beforeStart;  // a ledger row the opening takes
    if (span.fromQc)
        beforeStart.add(QStringLiteral("CASE WHEN base.dKeepDate < ? AND base.iMonth >= ? THEN 1 ELSE 0 END AS ob, "),
                        {db::dateParam(span.startDate), span.qcMonth});
    else
        beforeStart.add(QStringLiteral("CASE WHEN base.dKeepDate < ? OR base.iMonth = 0 THEN 1 ELSE 0 END AS ob, "), {db::dateParam(span.startDate)});
    auto ledgerTags = [&](const SqlPart &monthEnd) {
        SqlPart s{QStringLiteral("base.iMonth AS im, CASE WHEN base.iMonth = 0 OR base.dKeepDate <= ? THEN 1 ELSE 0 END AS fe, "),
                  {db::dateParam(span.endDate)}};
        return s.add(beforeStart).add(monthEnd).add(QStringLiteral(" AS me, "));
    };
    // copy rows: the opening takes those of month 0; their splits count for every month end,
    // their lines for none (the ledger's month 0 lines stand in for them there)
    const QString qcItemTags = QStringLiteral("0 AS im, 1 AS fe, CASE WHEN base.iMonth = 0 THEN 1 ELSE 0 END AS ob, 1 AS me, ");
    const QString qcLineTags = QStringLiteral("0 AS im, 1 AS fe, CASE WHEN base.iMonth = 0 THEN 1 ELSE 0 END AS ob, 0 AS me, ");
    SqlPart qcWhere{QStringLiteral(" WHERE base.iYear = ?"), {y}};
    qcWhere.add(K);
    const QString sumKeys = QStringLiteral("x.im, x.fe, x.ob, x.me, ") + prefixed(keyNames, QStringLiteral("x"));
    {
        SqlPart items{QStringLiteral(", fxd_isum AS (SELECT ") + sumKeys +
                          QStringLiteral(", x.iItemDetailID, x.iItemID, SUM(x.dq) AS q, SUM(x.da) AS a FROM (SELECT "),
                      {}};
        const QString itemCols = keyExprs.join(QStringLiteral(", ")) + QStringLiteral(", item.iItemDetailID AS iItemDetailID, item.iItemID AS iItemID, ") + kItemDelta;
        items.add(ledgerTags(span.fromQc ? SqlPart{QStringLiteral("CASE WHEN base.iMonth >= ? THEN 1 ELSE 0 END"), {span.qcMonth}}
                                         : SqlPart{QStringLiteral("1"), {}}))
            .add(itemCols + QStringLiteral(" FROM ") + kLedger + QStringLiteral(" base LEFT JOIN ") + kSplits + QStringLiteral(" item ON item.iSubID = base.AutoID"));
        if (span.fromQc)
            items.add(QStringLiteral(" UNION ALL SELECT ") + qcItemTags + itemCols +
                      QStringLiteral(" FROM Qv_Subsidiary_QC base LEFT JOIN Qv_Subsidiary_QC_Item item ON item.iSubQCID = base.AutoID"))
                .add(qcWhere);
        items.add(QStringLiteral(") x GROUP BY ") + sumKeys + QStringLiteral(", x.iItemDetailID, x.iItemID)"));
        SqlPart lineSums{QStringLiteral(", fxd_lsum AS (SELECT ") + sumKeys + QStringLiteral(", SUM(x.dq) AS q, SUM(x.da) AS a FROM (SELECT "), {}};
        const QString lineCols = keyExprs.join(QStringLiteral(", ")) + QStringLiteral(", ") + kLineDelta;
        lineSums.add(ledgerTags(SqlPart{QStringLiteral("1"), {}})).add(lineCols + QStringLiteral(" FROM ") + kLedger + QStringLiteral(" base"));
        if (span.fromQc)
            lineSums.add(QStringLiteral(" UNION ALL SELECT ") + qcLineTags + lineCols + QStringLiteral(" FROM Qv_Subsidiary_QC base")).add(qcWhere);
        lineSums.add(QStringLiteral(") x GROUP BY ") + sumKeys + QStringLiteral(") "));
        source.add(items).add(lineSums);
    }
    // the sums with the group's names and the cost item's: the sums a flag takes
    QStringList namedGroup;
    for (int i = 0; i < g.names.size(); ++i)
        namedGroup << (g.keys.contains(g.names[i]) ? QStringLiteral("s.") + g.names[i] : g.exprs[i]) + QStringLiteral(" AS ") + g.names[i];
    const QString nameJoins = (byDep ? QStringLiteral(" LEFT JOIN Department dep ON dep.cDepCode = s.cDepCode") : QString()) +
                              (byWh ? QStringLiteral(" LEFT JOIN ") + whTable + QStringLiteral(" wh ON wh.cWhCode = s.cWhCode") : QString());
    auto itemSums = [&](const QString &flag) {
        return QStringLiteral("(SELECT s.im, s.fe, ") + namedGroup.join(QStringLiteral(", ")) +
               QStringLiteral(", s.iItemDetailID AS iItemDetailID, fx.cFxName AS cfxName, fx.cFxCode AS cfxCode, cls.cfxCName AS cfxCName,"
                              " cls.cFxCCode AS cfxCCode, s.q AS dq, s.a AS da FROM fxd_isum s LEFT JOIN Kj_FxDef fx ON fx.iFxID = s.iItemID"
                              " LEFT JOIN Kj_FxClassDef cls ON cls.iFxCID = fx.cFxCID") +
               nameJoins + QStringLiteral(" WHERE s.") + flag + QStringLiteral(" = 1) x");
    };
    auto lineSumsOf = [&](const QString &flag) {
        return QStringLiteral("(SELECT s.im, s.fe, ") + namedGroup.join(QStringLiteral(", ")) + QStringLiteral(", s.q AS dq, s.a AS da FROM fxd_lsum s") +
               nameJoins + QStringLiteral(" WHERE s.") + flag + QStringLiteral(" = 1) x");
    };

    // openings
    const QString openingText = messages::text("Y6.Qv.DORVEL.05360");
    {
        // each item's opening with its group's opening balance beside it (a group without lines keeps none)
        SqlPart &ins = openings;
        ins.add(QStringLiteral("SELECT ") + rowOf(groupAndItem(QStringLiteral("i")), {{"iItemQuantity", asQuantity("i.q")},
                                                                                     {"iItemPrice", asAmount("i.a")},
                                                                                     {"cPZdigest", "CAST(? AS VARCHAR(255))"},
                                                                                     {"Datatype", "0"},
                                                                                     {"curimonth", "0"},
                                                                                     {"id", "0"},
                                                                                     {"iQuantity", asQuantity("o.q")},
                                                                                     {"iPrice", asAmount("o.a")},
                                                                                     {"iCost", asQuantity(kBalanceCost)}}) +
                    QStringLiteral(" FROM (SELECT ") + cols5 + QStringLiteral(", SUM(x.dq) AS q, SUM(x.da) AS a FROM ") + itemSums(QStringLiteral("ob")) +
                    QStringLiteral(" GROUP BY ") + cols5 + QStringLiteral(") i LEFT JOIN (SELECT ") + gNames +
                    QStringLiteral(", SUM(x.dq) AS q, SUM(x.da) AS a FROM ") + lineSumsOf(QStringLiteral("ob")) + QStringLiteral(" GROUP BY ") + gNames +
                    QStringLiteral(") o ON ") + joinKeys(QStringLiteral("i"), QStringLiteral("o")),
                {openingText});
    }
    // ledger lines, one row per line and item row of its split
    {
        SqlPart ins{QStringLiteral("SELECT ") + rowOf({}, {}, true) +
                        QStringLiteral(" FROM ") + kLedger + QStringLiteral(" base LEFT JOIN ") + kSplits + QStringLiteral(" item ON item.iSubID = base.AutoID") + kItemJoins +
                        baseJoins + QStringLiteral(" LEFT JOIN ") + whTable + QStringLiteral(" wh ON wh.cWhCode = base.cWhCode") +
                        (byDep ? QStringLiteral(" LEFT JOIN Department dep ON dep.cDepCode = base.cDepCode") : QString()) +
                        // each mark's number once, not once per split row of its line
                        QStringLiteral(" LEFT JOIN (SELECT dz.cOutNo_Id, MIN(dz.cSign || ' ' || CAST(dz.iNo_Id AS VARCHAR(10))) AS n FROM dz_AccVouch dz"
                                       " WHERE dz.cOutNo_Id IN (SELECT l.cPZID FROM ") + kLedger + QStringLiteral(" l) GROUP BY dz.cOutNo_Id) pz ON pz.cOutNo_Id = base.cPZID") +
                        QStringLiteral(" LEFT JOIN Rd_Style rd ON rd.cRdCode = base.cRdCode"
                                       " LEFT JOIN (SELECT v.cVouchType, MIN(e.EnumName) AS n FROM VouchType v JOIN Vx_Enum e ON e.EnumCode = v.cVouchName"
                                       " AND upper(e.EnumType) = 'QV.VCHTYPE' AND e.LocaleId = CAST(UDF_GetLocaleID() AS VARCHAR(10))"
                                       " GROUP BY v.cVouchType) vt ON vt.cVouchType = CASE WHEN base.cVouType = '3201' THEN '32' ELSE base.cVouType END"
                                       " WHERE base.dKeepDate >= ? AND base.dKeepDate <= ? AND base.iMonth >= ? AND base.iYear = ?"),
                    {db::dateParam(span.startDate), db::dateParam(span.endDate), span.startMonth, y}};
        lines = ins.add(K);
    }

    // month ends from the start month to the end month: months before the last take the sums up
    // to their number, the last those its date takes (an opening row counts whatever its date);
    // the months are joined to the few sums, not to every row
    SqlPart months{QStringLiteral("(SELECT CAST(? AS INTEGER) AS m"), {span.startMonth}};
    for (int m = span.startMonth + 1; m <= span.endMonth; ++m) months.add(QStringLiteral(" UNION ALL SELECT CAST(? AS INTEGER)"), {m});
    months.add(QStringLiteral(")"));
    SqlPart perMonth{QStringLiteral(" CROSS JOIN "), {}};
    perMonth.add(months).add(QStringLiteral(" mm WHERE (mm.m < ? AND x.im <= mm.m) OR (mm.m = ? AND x.fe = 1)"), {span.endMonth, span.endMonth});
    {
        const QString endText = QStringLiteral(" ") + messages::text("Y6.Qv.Y671.00298");
        // each item's month end with its group's balance of that month beside it
        SqlPart &ins = monthEnds;
        ins.add(QStringLiteral("SELECT ") + rowOf(groupAndItem(QStringLiteral("i")), {{"curimonth", "i.m"},
                                                                                     {"iItemQuantity", asQuantity("i.q")},
                                                                                     {"iItemPrice", asAmount("i.a")},
                                                                                     {"cPZdigest", "CAST(i.m AS VARCHAR(4)) || CAST(? AS VARCHAR(200))"},
                                                                                     {"Datatype", "2"},
                                                                                     {"id", "i.m"},
                                                                                     {"iQuantity", asQuantity("o.q")},
                                                                                     {"iPrice", asAmount("o.a")},
                                                                                     {"iCost", asQuantity(kBalanceCost)}}) +
                    QStringLiteral(" FROM (SELECT mm.m, ") + prefixed(g.names + kItemNames, "x") + QStringLiteral(", SUM(x.dq) AS q, SUM(x.da) AS a FROM ") +
                    itemSums(QStringLiteral("me")),
                {endText});
        ins.add(perMonth)
            .add(QStringLiteral(" GROUP BY mm.m, ") + prefixed(g.names + kItemNames, "x") + QStringLiteral(") i LEFT JOIN (SELECT mm.m, ") +
                 prefixed(g.names, "x") + QStringLiteral(", SUM(x.dq) AS q, SUM(x.da) AS a FROM ") + lineSumsOf(QStringLiteral("me")))
            .add(perMonth)
            .add(QStringLiteral(" GROUP BY mm.m, ") + prefixed(g.names, "x") + QStringLiteral(") o ON o.m = i.m AND ") +
                 joinKeys(QStringLiteral("i"), QStringLiteral("o")));
    }
    // the result: numbered in the ledger's order, one number per line (or opening, or month end).
    // A line's split rows, the openings and each month end tie on the order's leading keys and on
    // nothing else, so their rank is the place of their first row in the whole order: one sort
    // of the leading keys instead of numbering every wide row and sorting them again by line
    QStringList sel = {QStringLiteral("CAST(RANK() OVER (ORDER BY s.curimonth, s.Datatype, s.dKeepDate NULLS FIRST, COALESCE(s.BakID, s.id), s.id)"
                                      " AS INTEGER) AS RowNo")};
    db::Params decimals;
    for (const ResultCol &r : resultColumns()) {
        if (r.decimals < 0) {
            sel << QStringLiteral("s.") + (r.name == QLatin1String("cfxCode") ? QStringLiteral("cfxCCode || s.cfxCode") : r.expr) +
                       QStringLiteral(" AS ") + r.name;
        } else {
            // rounded, at the scale of the ledger's column it shows
            sel << QStringLiteral("CAST(round(s.") + r.expr + QStringLiteral(", ?) AS NUMERIC(28,") + (r.decimals == 2 ? QLatin1Char('2') : QLatin1Char('6')) +
                       QStringLiteral(")) AS ") + r.name;
            decimals << (r.decimals == 0 ? q : r.decimals == 1 ? p : 2);
        }
    }
    // a table of the run connection, which the host reads: the database's schema stays as it was.
    // Written by the statement that reads the rows, with no empty layout made first: the lines
    // come first in the union, so the openings' and month ends' empty columns take their types
    progress(30);
    SqlPart fill{QStringLiteral("CREATE TEMPORARY TABLE ") + result + QStringLiteral(" AS "), {}};
    fill.add(source).add(QStringLiteral("SELECT ") + sel.join(QStringLiteral(", ")) + QStringLiteral(" FROM ("), decimals);
    fill.add(lines).add(QStringLiteral(" UNION ALL ")).add(openings).add(QStringLiteral(" UNION ALL ")).add(monthEnds).add(QStringLiteral(") s"));
    c.executeUtility(fill.sql, fill.values);
}

void clsFXDetail::Execute(reports::ReportArgs &e) { drillRow(e, QStringLiteral("ID"), true); }

} // namespace foldview
