// Documents without voucher at 10,000 and 20,000 costed documents: the bill list, the
// selection of every listed row and the voucher lines of all builders, against the plain-SQL
// floor that writes the same rows by one INSERT ... SELECT each into tables of the same
// columns, in one transaction, on the same engine.
#include "BenchDb.h"
#include "BenchRegister.h"
#include "DocListData.h"

#include "apps/cli/InitDb.h"
#include "common/Session.h"
#include "host/HostLogin.h"
#include "options/OptionService.h"
#include "vouchers/ModPz.h"
#include "vouchers/ModPzFill.h"
#include "vouchers/PzLinesTable.h"

#include <cstdio>

#include <benchmark/benchmark.h>

#include <QApplication>

#include <map>

using namespace ledgerwick;

namespace {

constexpr int kYear = 2024;

std::map<bench::Engine, bench::DocumentsDatabase> &engines() {
    static std::map<bench::Engine, bench::DocumentsDatabase> e;
    return e;
}

db::Connection &use(bench::Engine e, int n) { return engines()[e].use(e, kYear, n); }

int listedRows(db::Connection &c) {
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + session().strBillListTable).toInt();
}

void BillList(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    for (auto _ : state)
        if (!modpz::MakeBillList({}, {}, {}, {})) state.SkipWithError("bill list failed");
    state.counters["rows"] = listedRows(c);
}

// The rows the bill list holds, with the same names through the same joins and the same ids
// (the list's identity key, rows numbered in the list's order), written by one plain
// INSERT ... SELECT per source statement into a table of the same columns. The generated
// documents have no unposted source lines and no exclusions, so the floor deletes nothing.
void writeListFloor(db::Connection &c) {
    const QString cols = QStringLiteral("dKeepDate, dVouDate, cVouchName, cVouCode, cWhName, cRdName, cAccounter, cVouType, "
                                        "cWhcode, cRdCode, cAccDepName, cAccDepCode, cDepCode, cBusCode, MainID, id, cBusTypeDis, "
                                        "cSrcVouType, cWhValueStyleDis, cSource, iSrcID, iRdsID, cBusType, psvsid, cMemo");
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
    const QString order = QStringLiteral(" ORDER BY s.cVouType NULLS FIRST, s.dKeepDate NULLS FIRST, s.cVouCode NULLS FIRST, "
                                         "s.cWhCode NULLS FIRST, s.AutoID");
    const QString locale = modpz::LocaleId();
    c.execute(QStringLiteral("DROP TABLE IF EXISTS floor_list"));
    c.execute(QStringLiteral("CREATE TABLE floor_list (AutoID %1, %2)").arg(modpz::fill::identity(c), modpz::BillListColumnsDdl()));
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
              {locale, locale, locale, kYear});
    // dispatches and invoices stand twice (every row is neither an adjustment nor standard
    // costed), adjustments of standard costing once
    const QString en = QStringLiteral("INSERT INTO floor_list (%1) SELECT substr(CAST(s.dKeepDate AS TEXT), 1, 10), "
                                      "substr(CAST(s.dVouDate AS TEXT), 1, 10), n.EnumName, s.cVouCode, Warehouse.cWhName, "
                                      "Rd_Style.cRdName, s.cAccounter, s.cVouType, s.cWhCode, Rd_Style.cRdCode, Department.cDepName, "
                                      "s.cAccDep, s.cDepCode, '', s.iEnID, s.OutID, b.EnumName, '', v.EnumName, 'En', s.AutoID, NULL, "
                                      "s.cBusType, NULL, s.cMemo FROM Qv_EnSubsidiary s %2"
                                      "WHERE s.iYear = ? AND s.cPZID IS NULL AND s.bPZ = 1 AND %3%4")
                               .arg(cols, names("s"));
    c.execute(en.arg(QStringLiteral("s.cVouType <> '66'"), order), {locale, locale, locale, kYear});
    c.execute(en.arg(QStringLiteral("COALESCE(s.cMemo, '') <> '标准成本计算'"), order), {locale, locale, locale, kYear});
    c.execute(en.arg(QStringLiteral("s.cMemo = '标准成本计算'"), order), {locale, locale, locale, kYear});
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
    c.execute(QStringLiteral("INSERT INTO floor_list (dKeepDate, dVouDate, cVouchName, cVouCode, cAccounter, cVouType, cAccDepName, "
                             "cAccDepCode, MainID, cSource, iSrcID) SELECT substr(CAST(d.dVeriDate AS TEXT), 1, 10), "
                             "substr(CAST(d.dDate AS TEXT), 1, 10), 'provision', d.cDecCode, d.cVeriPerson, d.cVouchType, "
                             "Department.cDepName, d.cDepCode, d.ID, 'Dec', x.AutoID FROM Qv_DecReady d "
                             "JOIN Qv_DecReadys x ON x.ID = d.ID LEFT JOIN Department ON Department.cDepCode = d.cDepCode "
                             "WHERE d.cVouchType = '47' AND COALESCE(rtrim(d.cPZID), '') = '' AND (x.iThisPrice <> 0 OR x.iThisRePrice <> 0) "
                             "ORDER BY d.ID, x.AutoID"));
}

void BillListFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    for (auto _ : state) {
        db::Transaction tx(c);
        writeListFloor(c);
        tx.commit();
    }
    state.counters["rows"] = c.scalar(QStringLiteral("SELECT COUNT(*) FROM floor_list")).toInt();
}

void Selection(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    if (!modpz::MakeBillList({}, {}, {}, {})) state.SkipWithError("bill list failed");
    c.execute(QStringLiteral("UPDATE %1 SET bSel = 1").arg(session().strBillListTable));
    for (auto _ : state) {
        db::Transaction tx(c);
        modpz::MakeSelectBills(true);
        tx.commit();
    }
    state.counters["rows"] = c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + session().strSelectBillsTable).toInt();
}

// The ticked rows copied by plain INSERT ... SELECT in the list's order into a table of the
// selection's columns with its identity key (every receipt is ticked whole, so the completion
// adds nothing).
void SelectionFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    if (!modpz::MakeBillList({}, {}, {}, {})) state.SkipWithError("bill list failed");
    const QString list = session().strBillListTable;
    c.execute(QStringLiteral("UPDATE %1 SET bSel = 1").arg(list));
    const QString cols = QStringLiteral("bSel, dKeepDate, dVouDate, cVouchName, cVouCode, cWhName, cRdName, cAccounter, cVouType, "
                                        "cWhcode, cRdCode, cAccDepName, cAccDepCode, cDepCode, cBusCode, MainID, id, cBusTypeDis, "
                                        "cSource, iSrcID, iRdsID, cBusType, cSrcVouType, psvsid");
    for (auto _ : state) {
        db::Transaction tx(c);
        c.execute(QStringLiteral("DROP TABLE IF EXISTS floor_sel"));
        c.execute(QStringLiteral("CREATE TABLE floor_sel (AutoID %1, %2)").arg(modpz::fill::identity(c), modpz::SelectBillsColumnsDdl()));
        c.execute(QStringLiteral("INSERT INTO floor_sel (%1) SELECT %1 FROM %2 WHERE bSel <> 0 ORDER BY AutoID").arg(cols, list));
        tx.commit();
    }
    state.counters["rows"] = c.scalar(QStringLiteral("SELECT COUNT(*) FROM floor_sel")).toInt();
}

// The bill list with every row ticked and its selection, as the confirm leaves them before the
// lines are built; made outside the timing.
void selectAll(benchmark::State &state, db::Connection &c) {
    if (!modpz::MakeBillList({}, {}, {}, {})) state.SkipWithError("bill list failed");
    c.execute(QStringLiteral("UPDATE %1 SET bSel = 1").arg(session().strBillListTable));
    db::Transaction tx(c);
    modpz::MakeSelectBills(true);
    tx.commit();
}

// The voucher lines of all builders from the selection of every listed row, without the fills
// (PzFillBench measures those).
void Lines(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    int pass = 0;
    for (auto _ : state) {
        state.PauseTiming();
        selectAll(state, c);
        state.ResumeTiming();
        db::Transaction tx(c);
        modpz::MakePzLineBuilders(true);
        tx.commit();
        std::fprintf(stderr, "[%s] %d documents: lines built (pass %d)\n", qPrintable(bench::engineName(e)), int(state.range(0)), ++pass);
    }
    state.counters["lines"] = c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + session().strMakePzTable).toInt();
}

// The floor of Lines: per selected source row two lines (its inventory and counter side) and two
// per non-zero cost element, written by plain INSERT ... SELECT through the same archive joins
// into a table of the lines' columns; the list and selection floors are made outside the timing.
void LinesFloor(benchmark::State &state, bench::Engine e) {
    db::Connection &c = use(e, int(state.range(0)));
    const QString cols = QStringLiteral(
        "bSel, cVouType, cVouTypeName, cVouCode, strCodeTypeDis, strCodeType, iDebitPrice, iCreditPrice, iDebitQuantity, "
        "iCreditQuantity, iQvSubID, iRdsID, bCodeFlag, cInvCode, cInvName, cDepCode, cDepName, cPersonCode, cPersonName, cCusCode, "
        "cCusName, cVouDate, cBusType, bRdFlag, cWhCode, cRdCode, cMemo, cSource, cInvAddCode, cInvStd, iOriVouID, iOriVouAutoID, cOriVouType");
    auto values = [](const char *a, const char *amount, const char *type) {
        return QStringLiteral("b.bSel, b.cVouType, b.cVouchName, b.cVouCode, %3, %3, CASE WHEN k.n = 1 THEN %2 END, "
                              "CASE WHEN k.n = 2 THEN %2 END, %1.iAInQuantity, %1.iAOutQuantity, %1.AutoID, %1.ID, k.n, %1.cInvCode, "
                              "inv.cInvName, dep.cDepCode, dep.cDepName, per.cPersonCode, per.cPersonName, cus.cCusCode, cus.cCusName, "
                              "%1.dVouDate, b.cBusType, %1.bRdFlag, %1.cWhCode, %1.cRdCode, %1.cMemo, b.cSource, inv.cInvAddCode, inv.cInvStd, "
                              "%1.iPZID, %1.ID, %1.cVouType")
            .arg(QString::fromLatin1(a), QString::fromLatin1(amount), QString::fromLatin1(type));
    };
    auto from = [](const char *ledger, const char *split, const char *key, const char *source, const QString &joins) {
        return QStringLiteral("FROM floor_sel b JOIN %1 s ON s.AutoID = b.iSrcID JOIN %2 st ON st.%3 = s.AutoID %5"
                              "CROSS JOIN (SELECT 1 AS n UNION ALL SELECT 2) k "
                              "LEFT JOIN Inventory inv ON inv.cInvCode = s.cInvCode LEFT JOIN Department dep ON dep.cDepCode = s.cAccDep "
                              "LEFT JOIN Person per ON per.cPersonCode = s.cPersonCode LEFT JOIN Customer cus ON cus.cCusCode = s.cCusCode "
                              "WHERE b.cSource = '%4' AND s.iYear = ? AND s.cPZID IS NULL")
            .arg(QString::fromLatin1(ledger), QString::fromLatin1(split), QString::fromLatin1(key), QString::fromLatin1(source), joins);
    };
    const QString elements = QStringLiteral("CROSS JOIN (SELECT 1 AS e UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4) el ");
    const QString elementAmount = QStringLiteral("CASE el.e WHEN 1 THEN st.fLaborStdPrice WHEN 2 THEN st.fManuFixPrice WHEN 3 THEN st.fManuVarPrice ELSE st.fOmPrice END");
    for (auto _ : state) {
        state.PauseTiming();
        {
            db::Transaction tx(c);
            writeListFloor(c);
            c.execute(QStringLiteral("DROP TABLE IF EXISTS floor_sel"));
            c.execute(QStringLiteral("CREATE TABLE floor_sel AS SELECT * FROM floor_list WHERE 1 = 0"));
            c.execute(QStringLiteral("INSERT INTO floor_sel SELECT * FROM floor_list"));
            tx.commit();
        }
        state.ResumeTiming();
        db::Transaction tx(c);
        c.execute(QStringLiteral("DROP TABLE IF EXISTS floor_lines"));
        c.execute(QStringLiteral("CREATE TABLE floor_lines (%1)").arg(pzlines::ColumnsDdl(c.engine())));
        for (const auto &[ledger, split, key, source] : {std::tuple{"Qv_Subsidiary", "Qv_Subsidiary_STSub", "iQvSubID", "Sub"},
                                                         std::tuple{"Qv_EnSubsidiary", "Qv_EnSubsidiary_STSub", "iQvEnSubID", "En"}}) {
            c.execute(QStringLiteral("INSERT INTO floor_lines (%1) SELECT %2 %3")
                          .arg(cols, values("s", "st.fInvStdPrice", "'x'"), from(ledger, split, key, source, QString())),
                      {kYear});
            c.execute(QStringLiteral("INSERT INTO floor_lines (%1) SELECT %2 %3 AND COALESCE(%4, 0) <> 0")
                          .arg(cols, values("s", qPrintable(elementAmount), "'e'"), from(ledger, split, key, source, elements), elementAmount),
                      {kYear});
        }
        tx.commit();
    }
    state.counters["lines"] = c.scalar(QStringLiteral("SELECT COUNT(*) FROM floor_lines")).toInt();
}

void registerAll(bench::Engine e) {
    bench::registerEach(e, {{"BillList", BillList}, {"BillListFloor", BillListFloor}, {"Selection", Selection}, {"SelectionFloor", SelectionFloor},
                           {"Lines", Lines}, {"LinesFloor", LinesFloor}}, {10000, 20000}, 3);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::runOnEngines(&argc, argv, registerAll);
    ResetSession();
    engines().clear();
    return 0;
}
