// The spreadsheet import of itemized opening rows on small workbooks made here: the row checks in
// their order and their spread to a document's other rows, both modes' writes, the cells of each
// kind and the end of the data, the outcome column of the same file; refused files and a failure
// at any statement leave the file and the database as they were.
#include "ExampleWorkbook.h"
#include "Failpoint.h"
#include "TestDb.h"
#include "WorkbookPackage.h"

#include "db/Catalog.h"
#include "host/ComponentFactory.h"
#include "host/HostLogin.h"
#include "host/Users.h"
#include "itemopening/FXQCExeclInputSO.h"
#include "itemopening/SeedbookVO.h"
#include "messages/MessageService.h"
#include "workbook/Workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using testzip::Package;

// Year shared by the fixture's periods, opening rows and login date. Sheet dates are written
// relative to it (kYear - 1, or April 1 of kYear), so they stay on the same side of the start date
// if it changes.
constexpr int kYear = 2026;

// Deletes before it inserts, so one value stands per system and name however often it is called.
// The costing basis test relies on that when it switches cValueStyle three times on one database.
void impOption(db::Connection &c, const char *sys, const char *name, const QString &value) {
    c.execute(QStringLiteral("DELETE FROM AccInformation WHERE cSysID = ? AND cName = ?"), {sys, name});
    testdb::insert(c, "AccInformation", {{"cSysID", sys}, {"cName", name}, {"cValue", value}});
}

// Adds a row to the opening copy and returns its id for use as an AUTOID cell. The defaults
// describe a valid opening row: month 0, type 34, warehouse 01, inventory A1. A test overrides
// only the column it wants to be wrong. The id is read as MAX(AutoID), which is this row's because
// ids grow and nothing else inserts in between.
int impQcRow(db::Connection &c, const testdb::Row &more) {
    testdb::Row r = {{"iYear", kYear}, {"iMonth", 0}, {"cVouType", "34"}, {"cWhCode", "01"}, {"cInvCode", "A1"}, {"bRdFlag", 1}};
    testdb::overrideColumns(r, more);
    testdb::insert(c, "Qv_Subsidiary_QC", r);
    return c.scalar(QStringLiteral("SELECT MAX(AutoID) FROM Qv_Subsidiary_QC")).toInt();
}

// Warehouses 01 (全月平均法, department D1), 02 (先进先出法), 03 (no method); inventories A1
// plain, B2 with free item 1, C3 batch-managed and checked, D4 with shelf life, E5 without a
// method but checked by batch, S9 a service; project classes P1 (item table fitemss00), P2
// (the inventory), PX (a table outside the allow-list), P3 (no table); cost items F1 and F2
// with one detail each and F1 a second detail of another inventory, F3 with details.
void impFill(db::Connection &c) {
    testdb::insert(c, "Oq_Account", {{"cAcc_Id", "001"}, {"cAcc_Name", "001"}});
    // One period per calendar month. The end is the first of the next month less one day, so
    // February 2026 ends on March 1 minus 1, that is February 28, with no table of month lengths.
    for (int m = 1; m <= 12; ++m) {
        const QDate b(kYear, m, 1);
        testdb::insert(c, "Oq_Period", {{"cAcc_ID", "001"}, {"iYear", kYear}, {"iID", m}, {"dBegin", db::dateParam(b)},
                                        {"dEnd", db::dateParam(b.addMonths(1).addDays(-1))}, {"bIsDelete", 0}});
    }
    // Four price decimals decide the rounding of the item costs: 50 over a quantity of 3 is
    // expected as 16.6667 in the opening-row test.
    impOption(c, "Vx", "iStrsPriDecDgt", "4");
    // Costing by warehouse is the default basis here, so the method of the warehouse is the one
    // checked, not that of the inventory. The basis test replaces this option.
    impOption(c, "Qv", "cValueStyle", "按仓库核算");
    testdb::insert(c, "Department", {{"cDepCode", "D1"}, {"cDepName", "一车间"}});
    testdb::insert(c, "Warehouse", {{"cWhCode", "01"}, {"cWhName", "原料库"}, {"cWhValueStyle", "全月平均法"}, {"cDepCode", "D1"}});
    testdb::insert(c, "Warehouse", {{"cWhCode", "02"}, {"cWhName", "成品库"}, {"cWhValueStyle", "先进先出法"}});
    testdb::insert(c, "Warehouse", {{"cWhCode", "03"}, {"cWhName", "待定库"}});
    // Each inventory starts with a monthly average method, and the overrides come on top. An
    // override with an empty QVariant stores NULL, which is how E5 ends up without a method.
    const auto inv = [&](const char *code, const testdb::Row &more) {
        testdb::Row r = {{"cInvCode", code}, {"cInvName", code}, {"cValueType", "全月平均法"}};
        testdb::overrideColumns(r, more);
        testdb::insert(c, "Inventory", r);
    };
    inv("A1", {});
    inv("B2", {{"bFree1", 1}});
    inv("C3", {{"bInvBatch", 1}, {"bCheckBatch", 1}, {"cValueType", "个别计价法"}});
    inv("D4", {{"bInvQuality", 1}});
    inv("E5", {{"cValueType", QVariant()}, {"bInvBatch", 1}, {"bCheckBatch", 1}});
    inv("S9", {{"bService", 1}});
    testdb::insert(c, "fitem", {{"cItem_Class", "P1"}, {"cItem_Name", "项目"}, {"cTable", "fitemss00"}});
    // The table name is in upper case on purpose. A project of this class is looked up among the
    // inventories all the same: sheet row Q21 names B2 and is accepted.
    testdb::insert(c, "fitem", {{"cItem_Class", "P2"}, {"cItem_Name", "存货项目"}, {"cTable", "INVENTORY"}});
    testdb::insert(c, "fitem", {{"cItem_Class", "PX"}, {"cItem_Name", "坏表"}, {"cTable", "Qv_Subsidiary"}});
    testdb::insert(c, "fitem", {{"cItem_Class", "P3"}, {"cItem_Name", "无表"}});
    testdb::insert(c, "fitemss00", {{"cItemCode", "001"}, {"cItemName", "研发"}, {"cItemCCode", "01"}, {"bClose", 0}});
    testdb::insert(c, "Kj_FxDef", {{"iFxID", 1}, {"cFxCode", "F1"}, {"cFxName", "材料"}});
    testdb::insert(c, "Kj_FxDef", {{"iFxID", 2}, {"cFxCode", "F2"}, {"cFxName", "人工"}});
    testdb::insert(c, "Kj_FxDef", {{"iFxID", 3}, {"cFxCode", "F3"}, {"cFxName", "费用"}, {"bHasDetails", 1}});
    // Detail 10 has an empty inventory code, so it serves inventories in general, while detail 11
    // belongs to C3 alone. A split of A1 on F1 must therefore take 10 and leave 11 out, which the
    // first test checks on document D1.
    testdb::insert(c, "Kj_FxMapExpDID", {{"iFxDID", 10}, {"iFxID", 1}, {"cInvCode", ""}});
    testdb::insert(c, "Kj_FxMapExpDID", {{"iFxDID", 11}, {"iFxID", 1}, {"cInvCode", "C3"}});
    testdb::insert(c, "Kj_FxMapExpDID", {{"iFxDID", 20}, {"iFxID", 2}, {"cInvCode", ""}});
    // an older ledger row of document number D1 without an ID
    testdb::insert(c, "Qv_Subsidiary", {{"iYear", kYear}, {"iMonth", 0}, {"cVouType", "34"}, {"cVouCode", "D1"}, {"cWhCode", "01"},
                                        {"cInvCode", "A1"}, {"bRdFlag", 1}, {"iAInPrice", 7}});
    host::Users::addUser(c, QStringLiteral("demo"), QStringLiteral("演示"), QStringLiteral("pw"), 1000);
}

// A handle that does not own: its deleter does nothing, so the connection is still closed by the
// test database. Whoever receives the handle must be gone before that database is.
db::ConnectionPtr impHandle(db::Connection &c) { return db::ConnectionPtr(&c, [](db::Connection *) {}); }

// The whole file as bytes. Comparing bytes rather than cells also reveals a file that was saved
// again with the same content.
QByteArray impBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fixture of the import tests: a seeded database, a login, a workbook path and the import object.
// The database is declared first and so destroyed last, after the login and the object that work
// on its connection. `object` owns the import object, and `so` is only a typed view of it.
struct SbImport : ::testing::Test {
    testdb::Database d = testdb::seeded(QStringLiteral("seedbook-import"), impFill);
    host::HostLogin login;
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<QObject> object;
    seedbook::FXQCExeclInputSO *so = nullptr;

    void SetUp() override {
        // April: rows dated on or after April 1 are refused
        ASSERT_TRUE(login.Login(impHandle(c()), QStringLiteral("001"), QString::number(kYear), QStringLiteral("demo"), QStringLiteral("pw"),
                                QDate(kYear, 4, 15)));
        // Only the name is fixed here; no file exists until a test writes one. The name is not
        // ASCII, and the refusal messages are checked for it.
        file = dir.filePath(QStringLiteral("期初分项.xlsx"));
        // Created by its registered name through the factory, not with its constructor, so the
        // registration is tested too. The cast gives null if another type or nothing was
        // registered, and the assertion then ends the test before `so` is used.
        object = host::ComponentFactory::instance().createLoaded(QStringLiteral("Seedbook.FXQCExeclInputSO"));
        so = qobject_cast<seedbook::FXQCExeclInputSO *>(object.get());
        ASSERT_TRUE(so);
        so->setOLogIn(&login);
    }
    db::Connection &c() { return *d.conn; }
    // Runs one import of `file` and hands the message out if the caller wants it. The work table
    // is looked for after accepted and refused runs alike, so both ways out of the import have to
    // drop it.
    bool run(bool fromQc, QString *error = nullptr) {
        QString e;
        const bool ok = so->DoInputData(file, c(), e, fromQc);
        if (error) *error = e;
        EXPECT_FALSE(db::tableExists(c(), seedbook::FXQCExeclInputSO::workTableName())) << "the work table is dropped";
        return ok;
    }
    // Opens the file from disk at each call, so it shows what was saved and not what the import
    // holds in memory. The marker for an empty cell keeps a cell without a value apart from one
    // that holds an empty text.
    QString cell(int row, int column) {
        workbook::Workbook wb;
        EXPECT_TRUE(wb.Open(file)) << wb.error().toStdString();
        return wb.isEmpty(row, column) ? QStringLiteral("<empty>") : wb.Cells(row, column).toString();
    }
    int items(const char *where, const db::Params &params = {}) { return testdb::count(c(), "Qv_Subsidiary_Item", QString::fromUtf8(where), params); }
};

const QString kOk = QStringLiteral("导入成功");

// One sheet carries 38 rows, most of them wrong in one way, and a single run must give each its
// own outcome. Case i stands at rows[i + 1] and on sheet row i + 2, since the titles take the
// first row. Afterwards the ledger is read to see that accepted documents alone were written, with
// their items.
TEST_F(SbImport, LedgerModeChecksEachRowInOrderAndWritesTheAcceptedDocumentsWithTheirItems) {
    // An invalid QVariant plays two parts: in a sheet row it is an empty cell, and in the
    // overrides given to `row` it means that the default stays.
    const QVariant none;
    // The two texts sit on both sides of the length limit: 60 characters are accepted in Q10, and
    // 61 are refused in Q9.
    const QString batch60(60, QLatin1Char('b')), batch61(61, QLatin1Char('b'));
    const QDate early(kYear - 1, 12, 31);
    // columns: 序号 (unknown title), 单据编号, 单据日期, 仓库编码, 存货编码, 存货自由项1, 批号, 生产日期, 失效日期,
    // 项目大类编码, 项目编码, 单价, 金额, 数量, 分项编码, 分项金额, 备注, 录入员
    struct Case {
        QVariantList cells;
        QString outcome;
    };
    // Builds a sheet row that passes the checks for a plain inventory, then lays `rest` over it
    // from the sixth column on. Seven empty entries followed by a dash reach index 5 + 7 = 12, the
    // amount, and clear it. A dash is needed because an empty entry already means that the default
    // is kept.
    const auto row = [&](const char *no, const char *doc, const char *wh, const char *inv, const QVariantList &rest = {}) {
        // The price of 10 times the quantity of 4 is 40 and not the amount of 100. Rows with these
        // defaults are accepted, so the amount is taken as given and not recomputed.
        QVariantList r = {no, doc, early, wh, inv, none, none, none, none, none, none, 10, 100, 4, "F1", 100, none, none};
        for (int i = 0; i + 5 < r.size() && i < rest.size(); ++i)
            if (rest[i].isValid()) r[i + 5] = rest[i];
        // The type is tested first, so dates and numbers are left alone and only texts are
        // compared with the dash. The loop covers the whole row, which lets the document,
        // warehouse and inventory arguments be cleared in the same way.
        for (QVariant &v : r)
            if (v.typeId() == QMetaType::QString && v.toString() == QLatin1String("-")) v = none;  // "-": an empty cell
        return r;
    };
    // The expected texts also fix the order of the checks. Q1 lacks both warehouse and inventory
    // and reports the warehouse, so that check comes first. A bad row passes its refusal on to the
    // other rows of its document, as T3 shows, and those get a different text from the bad row
    // itself. Each remaining fault has its own document number so that it cannot spread.
    const QList<Case> cases = {
        {row("1", "D1", "01", "A1", {none, none, none, none, none, none, none, none, none, "F1", 60, "a'b", "张三"}), kOk},
        {row("2", "D1", "01", "A1", {none, none, none, none, none, none, none, none, none, "F2", 40, "a'b", "张三"}), kOk},
        {row("3", "Q1", "-", "-"), QStringLiteral("仓库编码不能为空。")},
        {row("4", "Q2", "01", "A1", {none, none, none, none, none, none, none, "-"}), QStringLiteral("金额不能为空。")},
        {row("5", "-", "01", "A1"), QStringLiteral("单据编号不能为空。")},
        {row("6", "Q4", "01", "S9"), QStringLiteral("存货编码不合法。")},
        {row("7", "Q5", "01", "B2"), QStringLiteral("设置自由项的存货必须输入自由项。")},
        {row("8", "Q6", "01", "B2", {"红"}), kOk},
        {row("9", "Q7", "99", "A1"), QStringLiteral("仓库编码不合法。")},
        {row("10", "Q8", "03", "A1"), QStringLiteral("该仓库没有设置计价方式。")},
        {row("11", "Q9", "01", "C3", {none, batch61}), QStringLiteral("批次超长！")},
        {row("12", "Q10", "01", "C3", {none, batch60}), kOk},
        {row("13", "Q11", "01", "C3"), QStringLiteral("批次核算存货必录批号。")},
        {row("14", "Q12", "01", "A1", {none, "B1"}), QStringLiteral("不是批次管理的存货！")},
        {row("15", "Q13", "01", "A1", {none, none, QDate(kYear - 1, 1, 1)}), QStringLiteral("不是保质期管理的存货！")},
        {row("16", "Q14", "01", "D4", {none, none, QDate(kYear - 1, 6, 2), QDate(kYear - 1, 6, 1)}), QStringLiteral("生产日期大于失效日期！")},
        {row("17", "Q15", "01", "D4", {none, none, QDate(kYear - 1, 6, 1), QDate(kYear - 1, 6, 1)}), kOk},
        {row("18", "Q16", "01", "A1", {none, none, none, none, none, "001"}), QStringLiteral("没有录入项目大类。")},
        {row("19", "Q17", "01", "A1", {none, none, none, none, "P1"}), QStringLiteral("没有录入项目。")},
        {row("20", "Q18", "01", "A1", {none, none, none, none, "P9", "001"}), QStringLiteral("项目大类不合法。")},
        {row("21", "Q19", "01", "A1", {none, none, none, none, "P1", "001"}), kOk},
        {row("22", "Q20", "01", "A1", {none, none, none, none, "P1", "999"}), QStringLiteral("项目不合法。")},
        {row("23", "Q21", "01", "A1", {none, none, none, none, "P2", "B2"}), kOk},
        {row("24", "Q22", "01", "A1", {none, none, none, none, "PX", "001"}), QStringLiteral("项目不合法。")},
        {row("25", "Q23", "01", "A1", {none, none, none, none, "P3", "001"}), QStringLiteral("项目不合法。")},
        {row("26", "Q24", "01", "A1", {none, none, none, none, none, none, -1}), QStringLiteral("单价必须大于等于零。")},
        {row("27", "Q25", "01", "A1", {none, none, none, none, none, none, none, none, none, "-"}), QStringLiteral("分项编码不能为空。")},
        {row("28", "Q26", "01", "A1", {none, none, none, none, none, none, none, none, none, "F9"}), QStringLiteral("分项编码不合法。")},
        {row("29", "Q27", "01", "A1", {none, none, none, none, none, none, none, none, none, "F3"}), QStringLiteral("只支持对不计算明细的分项进行导入。")},
        // a document of three rows, one with an unknown inventory
        {row("30", "T3", "01", "A1"), QStringLiteral("同一单据号下的其他记录数据不合法。")},
        {row("31", "T3", "01", "X0"), QStringLiteral("存货编码不合法。")},
        {row("32", "T3", "01", "A1", {none, none, none, none, none, none, none, none, none, "F2"}), QStringLiteral("同一单据号下的其他记录数据不合法。")},
        // a document whose rows differ in the memo
        {row("33", "M2", "01", "A1", {none, none, none, none, none, none, none, none, none, none, none, "x"}), QStringLiteral("主表字段不一致")},
        {row("34", "M2", "01", "A1", {none, none, none, none, none, none, none, none, none, "F2", none, "y"}), QStringLiteral("主表字段不一致")},
        // dated on the month's start; and a first day taken only after 1949-01-01
        {row("35", "Q28", "01", "A1"), kOk},
        {row("36", "Q29", "01", "A1"), kOk},
        // a quantity of 0: the item cost is the item amount
        {row("37", "Z0", "01", "A1", {none, none, none, none, none, none, none, 50, 0, "F1", 50}), kOk},
        {row("38", "Q30", "01", "A1"), kOk},
    };
    // Eighteen titles, a gap, and then a title used before. Reading of the titles ends at the gap,
    // so the second amount column neither counts as a repeated title nor supplies values, and the
    // outcomes go into column 19.
    QList<QVariantList> rows = {{"序号", "单据编号", "单据日期", "仓库编码", "存货编码", "存货自由项1", "批号", "生产日期", "失效日期", "项目大类编码",
                                 "项目编码", "单价", "金额", "数量", "分项编码", "分项金额", "备注", "录入员", none, "金额"}};
    for (const Case &k : cases) rows << k.cells;
    // The index counts the title row, so rows[35] is the sheet row numbered 35, document Q28.
    // April 1 is the start date itself, the first day that is refused.
    rows[35][2] = QDate(kYear, 4, 1);
    rows[36][2] = QDate(1949, 1, 1);
    rows[38][2] = QDate(1949, 1, 2);
    rows[1] << none << 777;  // under the title after the first empty one: never read
    // Three rows after the cases: one with a value only under the unknown title, one with column 1
    // empty, and a complete one. The second ends the data, so L2 is never imported although
    // nothing in it is wrong.
    rows << QVariantList{"39"} << QVariantList{none, "L1", early, "01", "A1"} << QVariantList{"41", "L2", early, "01", "A1"};
    Package::of(rows).write(file);
    const QString onStart = QStringLiteral("入库日期必须小于本系统启用日期！");

    QStringList stages;
    // The callback can come many times per stage, so each name is kept once, in the order of its
    // first appearance.
    so->setProgress([&](const QString &stage, int, int) {
        if (!stages.contains(stage)) stages << stage;
    });
    // The fill has already put a ledger row there, so the count of new documents is taken as a
    // difference.
    const int before = testdb::count(c(), "Qv_Subsidiary");
    QString error;
    ASSERT_TRUE(run(false, &error)) << error.toStdString();
    EXPECT_EQ(stages, (QStringList{"read", "check", "write"}));

    const int result = 19;  // after the 18 titles up to the first empty title cell
    for (int i = 0; i < cases.size(); ++i) {
        // Case 34 is document Q28. The table lists it as accepted, but its date was moved to the
        // start date above, so the refusal for the date is expected instead.
        const QString want = i == 34 ? onStart : cases[i].outcome;
        EXPECT_EQ(cell(i + 2, result), want) << "sheet row " << i + 2;
    }
    EXPECT_EQ(cell(1, result), QStringLiteral("<empty>"));
    EXPECT_EQ(cell(int(cases.size()) + 2, result), QStringLiteral("<empty>")) << "a row of an unknown title only gets no outcome";
    EXPECT_EQ(cell(int(cases.size()) + 4, result), QStringLiteral("<empty>")) << "the rows end at the first empty cell of column 1";

    // one ledger row per accepted document: D1, Q6, Q10, Q15, Q19, Q21, Q29, Z0, Q30
    const int made = testdb::count(c(), "Qv_Subsidiary") - before;
    EXPECT_EQ(made, 9);
    const db::Recordset d1 = c().query(QStringLiteral("SELECT AutoID, ID, cDepCode, dKeepDate, iYear, iMonth, cVouType, iAInPrice, cMemo, cHandler "
                                                      "FROM Qv_Subsidiary WHERE cVouCode = 'D1' ORDER BY AutoID"));
    ASSERT_EQ(d1.RecordCount(), 2);
    const qint64 older = d1.at(0, 0).toLongLong(), mine = d1.at(1, 0).toLongLong();
    EXPECT_TRUE(d1.at(0, 1).isNull()) << "an older row of the document number keeps its empty ID";
    EXPECT_EQ(items("iSubID = ?", {older}), 0);
    // The import stores the negative of the row's own AutoID as its ID. The older row of the same
    // document number has no ID, which tells the two apart.
    EXPECT_EQ(d1.at(1, 1).toLongLong(), -mine);
    EXPECT_EQ(d1.at(1, 2).toString(), QStringLiteral("D1")) << "the department is the warehouse's";
    EXPECT_EQ(d1.at(1, 3).toString().left(10), QStringLiteral("%1-04-15").arg(kYear));
    EXPECT_EQ(d1.at(1, 4).toInt(), kYear);
    EXPECT_EQ(d1.at(1, 5).toInt(), 0);
    EXPECT_EQ(d1.at(1, 6).toString(), QStringLiteral("34"));
    // Both sheet rows of D1 carry the document amount of 100. The ledger row takes it once, not as
    // a sum of 200; the item amounts of 60 and 40 go to the split.
    EXPECT_DOUBLE_EQ(d1.at(1, 7).toDouble(), 100);
    EXPECT_EQ(d1.at(1, 8).toString(), QStringLiteral("a'b"));
    EXPECT_EQ(d1.at(1, 9).toString(), QStringLiteral("张三"));
    // its two sheet rows: cost item 1 on its own detail only (not the other inventory's), item 2
    const db::Recordset split = c().query(
        QStringLiteral("SELECT iItemID, iItemDetailID, iItemInPrice, iItemInCost, bRdFlag, iYear, iMonth FROM Qv_Subsidiary_Item WHERE iSubID = ? ORDER BY iItemID"),
        {mine});
    ASSERT_EQ(split.RecordCount(), 2);
    EXPECT_EQ(split.at(0, 1).toInt(), 10);
    EXPECT_DOUBLE_EQ(split.at(0, 2).toDouble(), 60);
    EXPECT_DOUBLE_EQ(split.at(0, 3).toDouble(), 15);  // 60 / 4
    EXPECT_EQ(split.at(1, 1).toInt(), 20);
    EXPECT_DOUBLE_EQ(split.at(1, 2).toDouble(), 40);
    EXPECT_EQ(split.at(1, 4).toInt(), 1);
    EXPECT_EQ(split.at(1, 5).toInt(), kYear);
    EXPECT_EQ(split.at(1, 6).toInt(), 0);
    EXPECT_DOUBLE_EQ(c().scalar(QStringLiteral("SELECT i.iItemInCost FROM Qv_Subsidiary_Item i JOIN Qv_Subsidiary s ON s.AutoID = i.iSubID "
                                               "WHERE s.cVouCode = 'Z0'"))
                         .toDouble(),
                     50);
    // a 1949-01-01 date is left empty, the next day taken; the batch of 60 characters written as it stood
    EXPECT_TRUE(c().scalar(QStringLiteral("SELECT dVouDate FROM Qv_Subsidiary WHERE cVouCode = 'Q29'")).isNull());
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT dVouDate FROM Qv_Subsidiary WHERE cVouCode = 'Q30'")).toString().left(10), QStringLiteral("1949-01-02"));
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT cBatchQv FROM Qv_Subsidiary WHERE cVouCode = 'Q10'")).toString(), batch60);
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary", "cVouCode = 'Z0' AND ID = -AutoID"), 1);
}

// Runs the same two rows under three costing bases. Each row is a document of its own, so a
// refusal of one does not reach the other. By warehouse, E5 fails on warehouse 03 and C3 needs a
// batch; by inventory, E5 fails on its own missing method and C3 passes; by department, E5 passes
// and C3 needs a batch again.
TEST_F(SbImport, TheCostingBasisDecidesWhichValuationChecksRun) {
    // E5 has no method of its own and sits in 03 without one; C3 (specific identification) is
    // batch-checked and sits in 01 (monthly average)
    struct Case {
        const char *basis;
        QString e5, c3;
    };
    const QList<Case> cases = {
        {"按仓库核算", QStringLiteral("该仓库没有设置计价方式。"), QStringLiteral("批次核算存货必录批号。")},
        {"按存货核算", QStringLiteral("该存货没有设置计价方式。"), kOk},
        {"按部门核算", kOk, QStringLiteral("批次核算存货必录批号。")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.basis);
        impOption(c(), "Qv", "cValueStyle", QString::fromUtf8(k.basis));
        // Only six columns are given, without date or quantity, and a row can still be accepted,
        // so those two are optional in this mode. The outcome lands in column 7, next to the last
        // title.
        Package::of({{"单据编号", "仓库编码", "存货编码", "金额", "分项编码", "分项金额"}, {"E", "03", "E5", 1, "F1", 1}, {"C", "01", "C3", 1, "F1", 1}})
            .write(file);
        QString error;
        ASSERT_TRUE(run(false, &error)) << error.toStdString();
        EXPECT_EQ(cell(2, 7), k.e5);
        EXPECT_EQ(cell(3, 7), k.c3);
    }
}

// In this mode the AUTOID column names existing rows of the opening copy, and the import writes
// their splits only. Each helper row differs from a valid one in a single point: the year, the
// voucher type or the warehouse. That lets every refusal be traced to its cause.
TEST_F(SbImport, OpeningRowModeReplacesTheSplitOfTheNamedRows) {
    const int a = impQcRow(c(), {{"iAInQuantity", 3}, {"iAInPrice", 90}});
    const int zero = impQcRow(c(), {{"iAInQuantity", 0}});
    const int lastYear = impQcRow(c(), {{"iYear", kYear - 1}});
    const int type33 = impQcRow(c(), {{"cVouType", "33"}});
    const int elsewhere = impQcRow(c(), {{"cWhCode", "02"}});
    const int w = impQcRow(c(), {});
    // a's earlier split names item 3 and detail 30, which the sheet does not
    for (int id : {a, elsewhere})
        testdb::insert(c(), "Qv_Subsidiary_QC_Item", {{"iSubQCID", id}, {"iItemID", 3}, {"iItemDetailID", 30}, {"bRdFlag", 1}, {"iYear", kYear},
                                                      {"iMonth", 0}, {"iItemInPrice", 90}});
    const QVariant none;
    Package::of({{"单据编号", "AUTOID", "仓库编码", "存货编码", "数量", "金额", "分项编码", "分项金额"},
                 {"A", a, "01", "A1", 3, 90, "F1", 50},
                 {"A", a, "01", "A1", 3, 90, "F2", 40},
                 {"Z", zero, "01", "A1", 0, 0, "F1", 7},
                 {"Y", lastYear, "01", "A1", 1, 1, "F1", 1},
                 {"T", type33, "01", "A1", 1, 1, "F1", 1},
                 {"E", elsewhere, "01", "A1", 1, 1, "F1", 1},
                 // the second row of a document fails check 28, after the spread: the first is written
                 {"W", w, "01", "A1", 1, 1, "F1", 1},
                 {"W", none, "01", "A1", 1, 1, "F2", 1}})
        .write(file);
    QString error;
    ASSERT_TRUE(run(true, &error)) << error.toStdString();
    const QStringList want = {kOk,
                              kOk,
                              kOk,
                              QStringLiteral("AutoID在存货期初中不存在。"),
                              QStringLiteral("AutoID在存货期初中不存在。"),
                              QStringLiteral("仓库、存货、autoid与明细账不一致，不允许导入。"),
                              kOk,
                              QStringLiteral("AutoID字段不能为空。")};
    for (int i = 0; i < want.size(); ++i) EXPECT_EQ(cell(i + 2, 9), want[i]) << "sheet row " << i + 2;
    const db::Recordset split = c().query(
        QStringLiteral("SELECT iItemID, iItemDetailID, iItemInPrice, iItemInCost, iYear, iMonth, bRdFlag FROM Qv_Subsidiary_QC_Item WHERE iSubQCID = ? "
                       "ORDER BY iItemID"),
        {a});
    ASSERT_EQ(split.RecordCount(), 2) << "the whole earlier split is replaced";
    EXPECT_EQ(split.at(0, 1).toInt(), 10);
    EXPECT_DOUBLE_EQ(split.at(0, 3).toDouble(), 16.6667);  // 50 / 3 at four price decimals
    EXPECT_EQ(split.at(1, 0).toInt(), 2);
    EXPECT_EQ(split.at(1, 4).toInt(), kYear);
    EXPECT_EQ(split.at(1, 6).toInt(), 1);
    // With a quantity of 0 there is nothing to divide by, and the item cost is the item amount
    // itself, 7.
    EXPECT_DOUBLE_EQ(c().scalar(QStringLiteral("SELECT iItemInCost FROM Qv_Subsidiary_QC_Item WHERE iSubQCID = ?"), {zero}).toDouble(), 7);
    // The sheet named this row with the wrong warehouse and was refused, so the split stored
    // earlier for item 3 must still be there. A replacement may delete old lines only for accepted
    // rows.
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary_QC_Item", "iSubQCID = ? AND iItemID = 3", {elsewhere}), 1);
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary_QC_Item", "iSubQCID IN (?, ?)", {lastYear, type33}), 0);
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary_QC_Item", "iSubQCID = ?", {w}), 1);
}

// Some files cannot be read at all, others fail on their titles or on a single cell. A cell of the
// wrong kind refuses the whole file, unlike a failed row check, which only marks the row. After
// each refusal the file must be byte for byte as before and the database equal to its first
// digest.
TEST_F(SbImport, ARefusedFileIsNamedAndLeavesTheFileAndTheDatabaseAsTheyWere) {
    struct Case {
        const char *name;
        std::function<void()> make;
        QString says;
    };
    // Truncates first, so nothing of the previous case's file is left behind the new bytes. The
    // assertion inside is possible because the lambda returns nothing.
    const auto writeBytes = [&](const QByteArray &bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // The messages name the sheet row, with the titles as row 1: the text under the amount title
    // stands in the second data row and is reported as row 3. The repeated title differs only in
    // case. The warehouse code has 11 characters where 10 are allowed.
    const QList<Case> cases = {
        {"binary xls", [&] { writeBytes(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0')); }, QStringLiteral("期初分项.xlsx")},
        {"not a workbook", [&] { writeBytes("单据编号,仓库编码\n"); }, QStringLiteral("期初分项.xlsx")},
        {"repeated title", [&] { Package::of({{"AUTOID", "金额", "autoid"}, {1, 2, 3}}).write(file); }, messages::text("Y6.Qv.Y671.00225")},
        {"text under a number title", [&] { Package::of({{"单据编号", "金额"}, {"A", 1}, {"B", "十"}}).write(file); },
         messages::text("Y6.Qv.Sb.Imp.NotNumber", {"3", "金额", "十"})},
        {"text under a date title", [&] { Package::of({{"单据编号", "单据日期"}, {"A", "昨天"}}).write(file); },
         messages::text("Y6.Qv.Sb.Imp.NotDate", {"2", "单据日期", "昨天"})},
        {"text longer than its column", [&] { Package::of({{"单据编号", "仓库编码"}, {"A", "01234567890"}}).write(file); },
         messages::text("Y6.Qv.Sb.Imp.TooLong", {"2", "仓库编码", "10"})},
    };
    // One digest serves all cases. None of them may change the database, so a difference found
    // later also points to the case that has just run.
    const failpoint::Digest before = failpoint::digest(c());
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        k.make();
        const QByteArray bytes = impBytes(file);
        QString error;
        EXPECT_FALSE(run(false, &error));
        EXPECT_TRUE(error.contains(k.says)) << error.toStdString();
        EXPECT_EQ(impBytes(file), bytes);
        EXPECT_TRUE(failpoint::differences(before, failpoint::digest(c())).isEmpty());
    }
    // a folder that cannot take the outcome copy: refused before any row is read
    if (::geteuid() != 0) {
        // Skipped for root, because permission bits do not stop root from writing. The workbook
        // itself is valid, so only the folder can be the reason for the refusal.
        Package::of({{"单据编号", "仓库编码", "存货编码", "金额", "分项编码", "分项金额"}, {"R", "01", "A1", 1, "F1", 1}}).write(file);
        const QByteArray bytes = impBytes(file);
        // Without the write bit the folder still lets the workbook be opened and read, but no new
        // file can be made beside it.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        QString error;
        EXPECT_FALSE(run(false, &error));
        // Restored before the checks, so that the temporary folder can be removed whatever they
        // find.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_TRUE(error.contains(QStringLiteral("期初分项.xlsx"))) << error.toStdString();
        EXPECT_EQ(impBytes(file), bytes);
        EXPECT_TRUE(failpoint::differences(before, failpoint::digest(c())).isEmpty());
    }
}

// Breaks the import at one statement after another and expects both the database and the workbook
// to be unchanged. The sheet has an accepted document of two rows and a refused one, so outcomes
// of both kinds would have to be written.
TEST_F(SbImport, AFailureAtAnyStatementWritesNeitherTheDatabaseNorTheFile) {
    const int a = impQcRow(c(), {});
    const auto sheet = [&] {
        return Package::of({{"单据编号", "AUTOID", "仓库编码", "存货编码", "数量", "金额", "分项编码", "分项金额"},
                            {"K1", a, "01", "A1", 2, 10, "F1", 6},
                            {"K1", a, "01", "A1", 2, 10, "F2", 4},
                            {"K2", a, "01", "X0", 1, 1, "F1", 1}});
    };
    // Writes a fresh workbook each time, because a successful run leaves an outcome column in it.
    // The bytes are compared only after a failure; a success is supposed to change the file.
    const auto import = [&](bool fromQc) {
        sheet().write(file);
        const QByteArray bytes = impBytes(file);
        QString error;
        const bool ok = so->DoInputData(file, c(), error, fromQc);
        if (!ok) {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_EQ(impBytes(file), bytes);
        }
        return ok;
    };
    // every statement of the ledger mode, which writes the most
    const failpoint::Result res = failpoint::atEveryStatement(c(), [&] { import(false); });
    // Without this the walk could pass on an import that never wrote anything.
    EXPECT_TRUE(res.wrote);
    EXPECT_TRUE(res.faults.isEmpty()) << res.faults.join(QLatin1Char('\n')).toStdString();
    // opening-row mode: its last statement, after both writes of the split
    c().BeginTrans();
    // Counts the statements of one complete run and then rolls it back, so the next run starts
    // from the same data and takes the same number of statements. That number, used as the
    // failpoint, hits the last one.
    const qint64 start = c().statementCount();
    ASSERT_TRUE(import(true));
    const qint64 statements = c().statementCount() - start;
    c().RollbackTrans();
    const failpoint::Digest before = failpoint::digest(c());
    c().armFailpoint(statements);
    EXPECT_FALSE(import(true));
    // Shows that the import failed because of the armed statement and not for some other reason.
    EXPECT_TRUE(c().failpointFired());
    c().armFailpoint(0);
    EXPECT_TRUE(failpoint::differences(before, failpoint::digest(c())).isEmpty());
}

// Goes through the view object, as opposed to the import object used above. It covers the refusal
// without a login, the step keys of the progress, and the reload that brings the imported split
// into the list.
TEST_F(SbImport, TheViewObjectsImportNeedsTheLoginReportsItsStagesAndReloadsTheList) {
    const int a = impQcRow(c(), {{"iAInQuantity", 3}, {"iAInPrice", 90}});
    testdb::insert(c(), "Qv_Subsidiary_QC_Item", {{"iSubQCID", a}, {"iItemID", 3}, {"iItemDetailID", 30}, {"bRdFlag", 1}, {"iYear", kYear},
                                                  {"iMonth", 0}, {"iItemInPrice", 90}});
    // an upper-case extension is taken
    file = dir.filePath(QStringLiteral("OPENING.XLSX"));
    Package::of({{"单据编号", "AUTOID", "仓库编码", "存货编码", "数量", "金额", "分项编码", "分项金额"},
                 {"A", a, "01", "A1", 3, 90, "F1", 50},
                 {"A", a, "01", "A1", 3, 90, "F2", 40}})
        .write(file);
    auto object = host::ComponentFactory::instance().createLoaded(QStringLiteral("Seedbook.SeedbookVO"));
    auto *vo = qobject_cast<seedbook::SeedbookVO *>(object.get());
    ASSERT_TRUE(vo);
    vo->setConn(impHandle(c()));
    vo->setIYear(kYear);
    vo->setPageSize1(30);
    vo->service().setIFromQC(true);
    // impFill sets the price decimals only; the list of the view object works with quantities too,
    // so their decimals are set here.
    impOption(c(), "Vx", "iStrsQuanDecDgt", "2");
    EXPECT_FALSE(vo->ExeclInputData(file));
    EXPECT_EQ(vo->ErrorMessage(), messages::text("Y6.Qv.Sb.Imp.NoLogin"));
    vo->setOLogIn(&login);
    ASSERT_TRUE(vo->LoadData(true)) << vo->ErrorMessage().toStdString();
    // the cost items of the row's split as the list shows them
    const auto itemsShown = [&] {
        const auto attr = [](const pugi::xml_node &n, const char *name) { return QString::fromUtf8(db::rowAttribute(n, QString::fromLatin1(name)).value()); };
        const db::XmlDoc list = vo->Dom1();
        for (const pugi::xpath_node &n : db::dataRows(list))
            if (attr(n.node(), "AutoID") == QString::number(a)) vo->setRowIndex(attr(n.node(), "AreaID"));
        const db::XmlDoc items = vo->Dom2();
        QStringList out;
        for (const pugi::xpath_node &n : db::dataRows(items)) out << attr(n.node(), "iItemID");
        return out;
    };
    EXPECT_EQ(itemsShown(), QStringList {"3"});
    QStringList keys;
    vo->setProgress([&](int, int, const QString &key) {
        if (!keys.contains(key)) keys << key;
    });
    ASSERT_TRUE(vo->ExeclInputData(file)) << vo->ErrorMessage().toStdString();
    EXPECT_EQ(keys, (QStringList {"Y6.Qv.Sb.StepImpRead", "Y6.Qv.Sb.StepImpCheck", "Y6.Qv.Sb.StepImpWrite"}));
    EXPECT_EQ(itemsShown(), (QStringList {"1", "2"})) << "the list is loaded again from the imported split";
    EXPECT_EQ(cell(2, 9), kOk);
}

// Imports the example workbook on the demo database, so the example and the demo data must keep
// fitting each other. A change of warehouse or item codes in either shows up here.
TEST(SbImportDemo, TheExampleWorkbookImportsOnTheDemoWithTwoRowsRefused) {
    constexpr int year = 2024;
    auto d = testdb::initialised(true, year);
    db::Connection &c = *d.conn;
    QTemporaryDir dir;
    const QString file = copyExampleWorkbook(dir);
    ASSERT_FALSE(file.isEmpty());
    host::Users::addUser(c, QStringLiteral("tester"), QStringLiteral("测试员"), QStringLiteral("pw"), 1000);
    host::HostLogin login;
    ASSERT_TRUE(login.Login(impHandle(c), QStringLiteral("001"), QString::number(year), QStringLiteral("tester"), QStringLiteral("pw"), QDate(year, 1, 31)))
        << login.LastError().toStdString();
    seedbook::FXQCExeclInputSO so;
    so.setOLogIn(&login);
    const int before = testdb::count(c, "Qv_Subsidiary");
    QString error;
    ASSERT_TRUE(so.DoInputData(file, c, error, false)) << error.toStdString();
    workbook::Workbook wb;
    ASSERT_TRUE(wb.Open(file));
    // The outcome column is the first one without a title, found by walking row 1, so the example
    // may gain columns without a change here.
    int n = 1;
    while (!wb.isEmpty(1, n)) ++n;
    QStringList refused;
    int ok = 0;
    for (int r = 2; !wb.isEmpty(r, 1); ++r) {
        const QString outcome = wb.Cells(r, n).toString();
        if (outcome == kOk) ++ok;
        else refused << outcome;
    }
    EXPECT_EQ(refused, (QStringList{QStringLiteral("仓库编码不合法。"), QStringLiteral("分项编码不合法。")}));
    // Six rows in all: two refused, and four accepted that form two documents of two rows each.
    EXPECT_EQ(ok, 4);
    EXPECT_EQ(testdb::count(c, "Qv_Subsidiary") - before, 2);
    // each accepted document is one opening row whose two cost items both stand in its split
    const QString mine = QStringLiteral("SELECT AutoID FROM Qv_Subsidiary WHERE iYear = ? AND cVouType = '34' AND ID = -AutoID AND cVouCode LIKE 'QCFX%'");
    // Counts different pairs of document and cost item, since an item may be stored with several
    // details. Two documents with two items each give 4.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT iSubID, iItemID FROM Qv_Subsidiary_Item WHERE iSubID IN (%1)) x").arg(mine),
                       {year})
                  .toInt(),
              4);
}

} // namespace
