// The variance import of the goods-shipped window: the file chosen in the scripted open-file
// dialog, the outcome box answered by script, the outcomes read back from the written copy;
// refused and hostile workbooks leave the database and the file as they were.
#include "Failpoint.h"
#include "OpeningWindowFixture.h"
#include "ScriptedAnswers.h"
#include "TestSession.h"
#include "TestToolbar.h"
#include "WorkbookPackage.h"
#include "ZipEntry.h"

#include "controls/FileDialog.h"
#include "controls/Toolbar.h"
#include "host/UserSettings.h"
#include "opening/FcspImport.h"
#include "opening/FrmQcFcsp.h"
#include "workbook/Workbook.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <zip.h>

using namespace ledgerwick;
using messages::ScriptedResponder;
using openingtest::kYear;

namespace {

using testzip::Package;

// A file that cannot be opened gives an empty array, not a failure. Two reads of a missing file
// would compare equal, so the tests write the file before they take its bytes.
QByteArray bytesOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The order here fixes the columns of the rows built from it: the price variance 材料价差 is column 4,
// the batch 批号 column 6 and the customer 客户编码 column 9. The import puts its outcome behind the
// last title, so a sheet with these nine titles has it in column 10.
const QString kTitles[] = {QStringLiteral("AUTOID"), QStringLiteral("仓库编码"), QStringLiteral("存货编码"), QStringLiteral("材料价差"),
                           QStringLiteral("材料量差"), QStringLiteral("批号"),    QStringLiteral("单据日期"), QStringLiteral("金额"),
                           QStringLiteral("客户编码")};

class FcspImport : public openingtest::OpeningWindow {
protected:
    void SetUp() override {
        OpeningWindow::SetUp();
        setOption("Qv", "bCalEnSubsidiaryForST", "1");
        // InputData is disabled when this method is 0, and importInWindow expects to find it
        // enabled, so the method is set to 1 before a window opens.
        setOption("Kj", "iCyFtMethod", "1");
        file = dir.filePath(QStringLiteral("期初.xlsx"));
    }
    void TearDown() override {
        // The chooser is installed through a static call and the limit is kept in the user
        // settings, so both would outlive this fixture. They are reset before the base class takes
        // its part down.
        controls::FileDialog::setChooser({});
        host::UserSettings settings;
        settings.SaveSetting(QStringLiteral("Workbook"), QStringLiteral("MaxUnpackedBytes"), QString());
        settings.store().sync();
        OpeningWindow::TearDown();
    }
    // Writes an opening together with its standard split and its variance row. The quantity
    // variance starts at 9 as a marker: a row that the import refuses still holds 9, while an
    // accepted row without that cell ends with NULL. The price variance is left unset, so a number
    // there can come from the import alone. Columns named in more replace the defaults.
    qint64 addOpening(const testdb::Row &more = {}) {
        testdb::Row row = {{"iYear", kYear},         {"iMonth", 0},          {"cBusType", "分期收款"}, {"cVouCode", "FH9"},
                           {"cWhCode", "01"},        {"cInvCode", "0101001"}, {"cCusCode", "0001"},      {"cAccDep", "04"},
                           {"iAOutQuantity", 10},    {"iAInQuantity", 4},     {"iAInPrice", 0}};
        testdb::overrideColumns(row, more);
        testdb::insert(c(), "Qv_EnSubsidiary", row);
        const qint64 id = c().scalar("SELECT MAX(AutoID) FROM Qv_EnSubsidiary").toLongLong();
        testdb::insert(c(), "Qv_EnSubsidiary_STSub", {{"iQvEnSubID", id}, {"fInvStdCost", 5}, {"fInvStdPrice", 50}});
        testdb::insert(c(), "bw_CO_EnSubsidiary", {{"iQvSubID", id}, {"iPeriod", kYear * 100}, {"fInvQuanDif", 9}});
        return id;
    }
    FrmQcFcsp *openWindow(int mode = 0) {
        logInAs(QStringLiteral("tester"));
        const QString id = mode == 0 ? QStringLiteral("Qv010203") : QStringLiteral("Qv010204");
        facade->ILoginable_CallFunction(id, QString(), id, QString());
        for (ComponentForm *f : ComponentForm::LoadedForms())
            if (auto *w = qobject_cast<FrmQcFcsp *>(f); w && w->typeAtLoad == mode) return w;
        ADD_FAILURE() << "no window";
        return nullptr;
    }
    // "InputData" clicked with the file chosen in the dialog; the outcome box's text.
    QString importInWindow(FrmQcFcsp *w, const QString &chosen) {
        // The path is captured by value because the chooser stays installed after this method has
        // returned, until the next import or TearDown replaces it.
        controls::FileDialog::setChooser([chosen](const QString &) { return chosen; });
        ScriptedResponder boxes;
        EXPECT_TRUE(testui::toolbarEnabled(w, "InputData"));
        testui::clickToolbar(w, "InputData");
        // A finished import and a refused one both report in one box, so a second box or none is a
        // failure in either case.
        EXPECT_EQ(boxes.shown().size(), 1);
        return boxes.lastText();
    }
    // The column name goes into the statement as text, as SQL binds values and not names. The
    // result stays a QVariant so that a cleared variance, NULL, can be told from 0.
    QVariant dif(qint64 id, const char *col) {
        return c().scalar(QStringLiteral("SELECT %1 FROM bw_CO_EnSubsidiary WHERE iQvSubID = ?").arg(QLatin1String(col)), {id});
    }
    // Opens the file from disk at each call, so it reads what the import wrote and not what the
    // window holds. Rows and columns count from 1, with the titles in row 1.
    QString outcome(int row, int column) {
        workbook::Workbook wb;
        EXPECT_TRUE(wb.Open(file)) << wb.error().toStdString();
        return wb.Cells(row, column).toString();
    }
    // The settings for tests that call DoInputData without a window. badTitlesText must not be
    // empty, because the test with mutated bytes demands a text for each refusal.
    fcsp::ImportScope scope() const {
        fcsp::ImportScope s;
        s.loginYear = kYear;
        s.table = QStringLiteral("Qv_QCFcspInput_T1");
        s.okText = QStringLiteral("导入成功");
        s.badTitlesText = QStringLiteral("titles");
        return s;
    }
    QTemporaryDir dir;
    QString file;
};

TEST_F(FcspImport, TheRowsThatPassGetTheirVariancesAndEachRowItsOutcomeInTheFile) {
    const qint64 a = addOpening(), b = addOpening({{"cVouCode", "FH10"}});
    const qint64 consignment = addOpening({{"cBusType", "委托代销"}});
    const qint64 otherYear = addOpening({{"iYear", kYear - 1}});
    const qint64 batchless = addOpening(), spare = addOpening();
    const QVariant none;
    struct Case {
        QVariantList cells;
        QString outcome;
    };
    // spare stands in three rows and batchless in two, yet each of these reports its own wrong,
    // empty or unsuitable code. A fault of the row itself thus comes before the repeated id, and
    // b, whose rows are right in themselves, shows the text for repeated ids. In the first case a
    // date far from the opening's year does not stop the row.
    const QList<Case> cases = {
        {{a, "01", "0101001", 12.5, none, none, QDate(1949, 1, 1), none, "0001"}, QStringLiteral("导入成功")},
        {{consignment, "01", "0101001", 1}, QStringLiteral("AutoID在存货期初中不存在。")},
        {{otherYear, "01", "0101001", 1}, QStringLiteral("AutoID在存货期初中不存在。")},
        {{a + 1000, "02", "0101001", 1}, QStringLiteral("AutoID在存货期初中不存在。")},
        {{batchless, "02", "0101001", 1}, QStringLiteral("仓库、存货、autoid与明细账不一致，不允许导入。")},
        {{batchless, none, "0101001", 1}, QStringLiteral("仓库编码不能为空。")},  // flagged first, still counts as a duplicate
        {{b, "01", "0101001", 2}, QStringLiteral("存在autoid重复的数据，不允许导入。")},
        {{b, "01", "0101001", 3}, QStringLiteral("存在autoid重复的数据，不允许导入。")},
        {{spare, "01", "9999999", 1}, QStringLiteral("存货编码不合法。")},
        {{spare, "99", "0101001", 1}, QStringLiteral("仓库编码不合法。")},
        {{spare, "01", "0101001", 1, none, "B1"}, QStringLiteral("不是批次管理的存货！")},
    };
    QList<QVariantList> rows;
    rows << QVariantList(std::begin(kTitles), std::end(kTitles));
    for (const Case &k : cases) rows << k.cells;
    rows << QVariantList{none, "01"} << QVariantList{b, "01", "0101001", 77};  // the data end at the empty AutoID
    Package p = Package::of(rows);
    p.write(file);
    const QByteArray styles = p.parts["xl/styles.xml"];

    FrmQcFcsp *w = openWindow(0);
    EXPECT_EQ(importInWindow(w, file), msg("Y6.Qv.Y671.00224"));
    EXPECT_DOUBLE_EQ(dif(a, "fInvPriceDif").toDouble(), 12.5);
    EXPECT_TRUE(dif(a, "fInvQuanDif").isNull());  // a variance without a cell is cleared
    // The refused rows keep the marker 9, b included: of two rows with the same id neither is
    // taken, not even the first.
    for (qint64 id : {b, consignment, otherYear, batchless}) EXPECT_DOUBLE_EQ(dif(id, "fInvQuanDif").toDouble(), 9) << id;
    const int result = int(std::size(kTitles)) + 1;
    for (int i = 0; i < cases.size(); ++i) EXPECT_EQ(outcome(i + 2, result), cases[i].outcome) << "row " << i + 2;
    EXPECT_EQ(outcome(1, result), QString());
    // With 11 cases the row without an id is row 13 and the row of b with 77 is row 14. An empty
    // outcome there shows that reading had stopped before it.
    EXPECT_EQ(outcome(int(cases.size()) + 3, result), QString());
    // every other part is copied as it was: the second sheet with its formula, the styles
    EXPECT_EQ(testzip::zipEntry(file, "xl/styles.xml"), styles);
    EXPECT_EQ(testzip::zipEntry(file, "xl/worksheets/sheet2.xml"), p.parts["xl/worksheets/sheet2.xml"]);
    EXPECT_FALSE(db::tableExists(c(), SessionTableName(QStringLiteral("Qv_QCFcspInput"))));
}

TEST_F(FcspImport, RowRightsLowerCaseTitlesAndTheCostingBasisDecideTheOutcome) {
    const qint64 a = addOpening(), other = addOpening({{"cWhCode", "02"}});
    const QVariant none;
    FrmQcFcsp *w = openWindow(0);
    // a refused warehouse flags the row with the cell-editing message; the rest pass
    const auto saved = session().rights;
    // The fake grants just the listed keys, and warehouse/01/W is not among them, so a is refused
    // and the row in warehouse 02 passes. The window was opened under the session's own rights,
    // and those come back below because the later imports work on warehouse 01 again.
    auto rights = std::make_shared<testsession::FakeRights>();
    rights->granted = {"warehouse/02/W", "department/04/W", "inventory/0101001/W"};
    session().rights = rights;
    Package::of({{"AUTOID", "仓库编码", "存货编码", "材料价差"}, {a, "01", "0101001", 1}, {other, "02", "0101001", 2}}).write(file);
    EXPECT_EQ(importInWindow(w, file), msg("Y6.Qv.Y671.00224"));
    EXPECT_EQ(outcome(2, 5), msg("Y6.Qv.Kovin.00176"));
    EXPECT_EQ(outcome(3, 5), QStringLiteral("导入成功"));
    EXPECT_DOUBLE_EQ(dif(other, "fInvPriceDif").toDouble(), 2);
    EXPECT_TRUE(dif(a, "fInvPriceDif").isNull());
    session().rights = saved;

    // the kind search is case-sensitive: "AutoID" loads nothing
    Package::of({{"AutoID", "仓库编码", "存货编码", "材料价差"}, {a, "01", "0101001", 1}}).write(file);
    EXPECT_EQ(importInWindow(w, file), msg("Y6.Qv.Y671.00224"));
    EXPECT_EQ(outcome(2, 5), QStringLiteral("AutoID字段不能为空。"));

    EXPECT_EQ(tasks("Qv001002"), 0);  // the fetch's function id, held during the import, released

    // while another session holds the fetch's function id the import does not run
    const auto holder = newLogin(QStringLiteral("tester"));
    bool held = false;
    // The call with -1 takes the task for the second login and the one with 0 further down gives
    // it back. Without that release the costing imports below would be refused too.
    holder->TaskExec(QStringLiteral("Qv001002"), -1, 0, held);
    ASSERT_TRUE(held);
    Package::of({{"AUTOID", "仓库编码", "存货编码", "材料价差"}, {other, "02", "0101001", 7}}).write(file);
    const QByteArray locked = bytesOf(file);
    EXPECT_TRUE(importInWindow(w, file).startsWith(msg("Y6.Qv.Kovin.00169")));
    EXPECT_EQ(bytesOf(file), locked);
    EXPECT_DOUBLE_EQ(dif(other, "fInvPriceDif").toDouble(), 2);
    holder->TaskExec(QStringLiteral("Qv001002"), 0, 0, held);

    // an inventory without a valuation method passes unless costing is by inventory
    c().execute("UPDATE Inventory SET cValueType = NULL WHERE cInvCode = '0101001'");
    // The same sheet is imported under costing by warehouse and then by inventory, and the missing
    // cValueType matters in the second alone. It has three titles, so the outcome is in column 4.
    for (const char *basis : {"按仓库核算", "按存货核算"}) {
        setOption("Qv", "cValueStyle", QString::fromUtf8(basis));
        Package::of({{"AUTOID", "仓库编码", "存货编码"}, {a, "01", "0101001"}}).write(file);
        EXPECT_EQ(importInWindow(w, file), msg("Y6.Qv.Y671.00224"));
        EXPECT_EQ(outcome(2, 4), QString::fromUtf8(basis) == QStringLiteral("按存货核算") ? QStringLiteral("该存货没有设置计价方式。")
                                                                                         : QStringLiteral("导入成功"));
    }
}

TEST_F(FcspImport, RefusedAndHostileWorkbooksChangeNeitherTheDatabaseNorTheFile) {
    const qint64 a = addOpening();
    FrmQcFcsp *w = openWindow(0);
    const auto good = [&] { return Package::of({{"AUTOID", "仓库编码", "存货编码", "材料价差"}, {a, "01", "0101001", 1}}); };
    const auto withPart = [&](const char *name, const QByteArray &bytes) {
        Package p = good();
        p.parts[QString::fromLatin1(name)] = bytes;
        return p;
    };
    const QByteArray ns = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    struct Case {
        const char *name;
        std::function<void()> make;
        QString says;  // a part of the box's text
    };
    const QList<Case> cases = {
        {"csv name", [&] {
             QFile f(dir.filePath(QStringLiteral("期初.csv")));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("AUTOID\n1\n");
         }, msg("Y6.Qv.Y671.00225")},
        {"repeated title", [&] { Package::of({{"AUTOID", "autoid"}, {a, a}}).write(file); }, msg("Y6.Qv.Y671.00225")},
        {"value under a title without a field", [&] { Package::of({{"AUTOID", "金额"}, {a, 5}}).write(file); }, QStringLiteral("第 2 行第 2 列（金额）")},
        {"text under a number title", [&] { Package::of({{"AUTOID", "材料价差"}, {a, "x"}}).write(file); }, QStringLiteral("第 2 行第 2 列（材料价差）：不是数字")},
        {"text under a date title", [&] { Package::of({{"AUTOID", "单据日期"}, {a, "昨天"}}).write(file); }, QStringLiteral("不是日期")},
        {"text too long", [&] { Package::of({{"AUTOID", "仓库编码"}, {a, "01234567890"}}).write(file); }, QStringLiteral("超过 10 个字符")},
        {"binary xls", [&] {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
         }, QStringLiteral("二进制 .xls")},
        {"no zip", [&] {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("AUTOID,仓库编码\n1,01\n");
         }, QStringLiteral("不是有效的 .xlsx")},
        {"truncated", [&] {
             good().write(file);
             QFile f(file);
             ASSERT_TRUE(f.resize(f.size() / 2));
         }, QStringLiteral("不是有效的 .xlsx")},
        {"missing sheet", [&] {
             Package p = good();
             p.parts.erase(QStringLiteral("xl/worksheets/sheet1.xml"));
             p.write(file);
         }, QStringLiteral("缺少第一个工作表")},
        {"bad shared-string index", [&] {
             withPart("xl/worksheets/sheet1.xml", ns + "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row></sheetData></worksheet>").write(file);
         }, QStringLiteral("共享字符串序号 7")},
        {"huge dimension", [&] {
             withPart("xl/worksheets/sheet1.xml", ns + "<dimension ref=\"A1:XFE99999999\"/><sheetData/></worksheet>").write(file);
         }, QStringLiteral("超过")},
        {"cell beyond the sheet", [&] {
             withPart("xl/worksheets/sheet1.xml", ns + "<sheetData><row r=\"2000000\"><c r=\"A2000000\"><v>1</v></c></row></sheetData></worksheet>").write(file);
         }, QStringLiteral("超出范围")},
        {"bad xml", [&] { withPart("xl/worksheets/sheet1.xml", ns + "<sheetData><row>").write(file); }, QStringLiteral("XML")},
        {"entity declaration", [&] {
             withPart("xl/worksheets/sheet1.xml", "<!DOCTYPE x [<!ENTITY e \"aaaa\">]>" + ns + "<sheetData/></worksheet>").write(file);
         }, QStringLiteral("DOCTYPE")},
        // a part that inflates past the unpacked limit (64 MB) from a few kilobytes
        {"zip bomb", [&] { withPart("xl/sharedStrings.xml", QByteArray(65 * 1024 * 1024, ' ')).write(file); }, QStringLiteral("上限")},
    };
    // One digest serves all cases: as none may change the database, the state before the first is
    // also the state expected after the last.
    const failpoint::Digest before = failpoint::digest(c());
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        QFile::remove(file);
        k.make();
        const QString chosen = QLatin1String(k.name) == QLatin1String("csv name") ? dir.filePath(QStringLiteral("期初.csv")) : file;
        const QByteArray bytes = bytesOf(chosen);
        const QString says = importInWindow(w, chosen);
        EXPECT_TRUE(says.contains(k.says)) << says.toStdString();
        if (!says.startsWith(msg("Y6.Qv.Y671.00225")) && !says.startsWith(QStringLiteral("第"))) {
            EXPECT_TRUE(says.contains(QStringLiteral("期初.xlsx"))) << says.toStdString();  // the file is named
        }
        EXPECT_EQ(bytesOf(chosen), bytes);
        EXPECT_TRUE(failpoint::differences(before, failpoint::digest(c())).isEmpty());
    }

    // randomly mutated bytes of a good workbook: refused with a text or imported, never a crash
    good().write(file);
    const QByteArray original = bytesOf(file);
    // The fixed seed gives the same mutated files at each run, so a failure can be repeated. Round
    // i makes 1 + i % 5 overwrites, that is one to five, and starts from the original again, so
    // damage does not add up.
    QRandomGenerator rng(42);
    for (int i = 0; i < 60; ++i) {
        QByteArray bytes = original;
        for (int n = 0; n < 1 + i % 5; ++n) bytes[rng.bounded(int(bytes.size()))] = char(rng.bounded(256));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        QString error;
        // An accepted file is rewritten with its outcomes, so the bytes are compared after a
        // refusal alone.
        if (!fcsp::DoInputData(c(), file, scope(), error)) {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_EQ(bytesOf(file), bytes);
        }
    }
}

TEST_F(FcspImport, EveryStatementOfTheImportCanFailWithoutATrace) {
    const qint64 a = addOpening();
    // One row passes and a + 1 names no opening, so the import has both a variance to store and a
    // row to flag.
    Package::of({{"AUTOID", "仓库编码", "存货编码", "材料价差"}, {a, "01", "0101001", 4}, {a + 1, "01", "0101001", 5}}).write(file);
    logInAs(QStringLiteral("tester"));
    const failpoint::Result res = failpoint::atEveryStatement(c(), [&] {
        // The bytes are read inside the operation because it is run repeatedly, and a run that
        // succeeds rewrites the file with the outcomes.
        const QByteArray bytes = bytesOf(file);
        QString error;
        if (!fcsp::DoInputData(c(), file, scope(), error)) {
            EXPECT_EQ(bytesOf(file), bytes);
        }
    });
    // These two guard the test itself: an import that stopped early would have few statements to
    // fail and would pass without proving anything.
    EXPECT_TRUE(res.wrote);
    EXPECT_GE(res.statements, 10);
    EXPECT_TRUE(res.faults.isEmpty()) << res.faults.join(QLatin1Char('\n')).toStdString();
}

// The name needs .xls in any case of letters and at any place, even in a folder name; what the
// file really holds is decided when it is read.
TEST(FcspImportName, TheNameTestWantsXlsAnywhere) {
    for (const char *name : {"opening.XLS", "opening.xlsx", "/a.xls/b"}) EXPECT_TRUE(fcsp::IsWorkbookName(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(fcsp::IsWorkbookName(QStringLiteral("opening.csv")));
}

} // namespace
