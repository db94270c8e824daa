/*
 * Checks the shared helpers for appearance settings, text and null conversion, tool tags,
 * arithmetic, print formats, grid widths and the company name. The plain tests need no database,
 * while the fixture tests write through the connection c() and read the rows back. Print formats
 * also depend on the installed session, because the user is part of the row's key.
 */
#include "ServicesFixture.h"

#include "common/modWinUtil.h"
#include "controls/VouchList.h"
#include "reports/GridPrintService.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

using namespace ledgerwick;

TEST(WinUtil, ToolbarStyleFromTheSettings) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("appearance.ini");
    setAppearanceSettingsFile(ini);
    EXPECT_EQ(GetToolbarStyle(), 1);  // no value
    // A leading capital T gives 1 and anything else gives 2, the empty string included, so a
    // stored empty value differs from a missing one. The long values have 128 and 126 characters.
    const std::pair<QString, short> cases[] = {
        {"Text", 1}, {"text", 2}, {"Flat", 2}, {"", 2}, {"T" + QString(127, 'x'), 1} /* too long for the buffer */, {"T" + QString(125, 'x'), 1},
        {"x" + QString(125, 'x'), 2}};
    for (const auto &[value, style] : cases) {
        {
            // The inner scope destroys the QSettings object, which writes the value to the file
            // before GetToolbarStyle reads it.
            QSettings s(ini, QSettings::IniFormat);
            s.setValue("V6.300/Appearance/Toolbar Style", value);
        }
        EXPECT_EQ(GetToolbarStyle(), style) << value.toStdString();
    }
    // The redirected path lies in a directory that QTemporaryDir deletes with this test, so later
    // tests must not keep it.
    setAppearanceSettingsFile({});
}

TEST(WinUtil, SmallConverters) {
    for (auto [in, out] : std::vector<std::pair<QString, QString>>{{"1,234.5", "1234.5"}, {"1,,2", "12"}, {"12.5", "12.5"}, {"", ""}}) {
        QString t = in;
        EXPECT_EQ(DelComma(t), out);
        EXPECT_EQ(t, out);
    }
    // StrToNull turns an empty string into null, whereas SqlStrOrNull keeps it and leaves just a
    // null value null.
    EXPECT_TRUE(StrToNull("").isNull());
    EXPECT_EQ(StrToNull("O'Neil").toString(), "O'Neil");
    EXPECT_TRUE(SqlStrOrNull(QVariant()).isNull());
    EXPECT_FALSE(SqlStrOrNull(QString("")).isNull());
    EXPECT_EQ(SqlStrOrNull(QString("")).toString(), "");
    const QString tag = MakeToolTag("Print", "ifile", "PortalToolbar");
    EXPECT_TRUE(QRegularExpression("^ID:[0-9A-F]{32}&&&IMAGE:Print&&&ACTIONSET:ifile&&&TOOLBARTYPE:PortalToolbar$").match(tag).hasMatch()) << tag.toStdString();
    EXPECT_NE(MakeToolTag("a", "b", "c").mid(3, 32), MakeToolTag("a", "b", "c").mid(3, 32));
    double v = 0;
    EXPECT_TRUE(evaluateArithmetic("1,000 + 2*(3-1)/4", v));
    // 1000 + 2*2/4 = 1001: the thousands comma is dropped and the usual precedence holds.
    EXPECT_DOUBLE_EQ(v, 1001);
    EXPECT_FALSE(evaluateArithmetic("1/0", v));
    EXPECT_FALSE(evaluateArithmetic("2+", v));
    EXPECT_FALSE(evaluateArithmetic("abc", v));
}

TEST_F(SharedServices, BoundValuesStoreNullAndQuotes) {
    c().execute("INSERT INTO Department (cDepCode, cDepName) VALUES (?, ?)", {"X1", StrToNull("")});
    c().execute("INSERT INTO Department (cDepCode, cDepName) VALUES (?, ?)", {"X2", SqlStrOrNull(QString("O'Neil"))});
    EXPECT_EQ(testdb::count(c(), "Department", "cDepName IS NULL"), 1);
    EXPECT_EQ(testdb::count(c(), "Department", "cDepName = ?", {"O'Neil"}), 1);
}

TEST_F(SharedServices, PrintFormatsArePerUser) {
    EXPECT_EQ(GetPrnFormat("Qv1216"), "");
    SavePrnFormat("<fmt a='1'/>", "Qv1216");
    EXPECT_EQ(testdb::count(c(), "prn_format", "ModuleID = ?", {"Qv1216_Print_demo"}), 1);
    EXPECT_EQ(GetPrnFormat("Qv1216"), "<fmt a='1'/>");
    SavePrnFormat("O'Neil 50%_off", "Qv1216");
    EXPECT_EQ(GetPrnFormat("Qv1216"), "O'Neil 50%_off");
    EXPECT_EQ(GetPrnFormat("Qv1217"), "");
    testsession::install(c(), 2024, "001");
    EXPECT_EQ(GetPrnFormat("Qv1216"), "");
    SavePrnFormat("other", "Qv1216");
    testsession::install(c(), 2024, "demo");
    EXPECT_EQ(GetPrnFormat("Qv1216"), "O'Neil 50%_off");
    EXPECT_EQ(testdb::count(c(), "prn_format"), 2);

    // the print service keeps its format in the same row under the same key
    SavePrnFormat("<PrintFormat orientation='portrait'/>", "Qv1216");
    reports::PrintHelper print;
    // The deleter does nothing because the fixture keeps ownership of the connection.
    print.SetDatabase(std::shared_ptr<db::Connection>(&c(), [](db::Connection *) {}));
    print.setUserId("demo");
    print.SetFunctionId("Qv1216");
    EXPECT_EQ(print.orientation(), QPageLayout::Portrait);
    print.setOrientation(QPageLayout::Landscape);
    ASSERT_TRUE(print.SaveFormat());
    EXPECT_TRUE(GetPrnFormat("Qv1216").contains("landscape")) << GetPrnFormat("Qv1216").toStdString();
    EXPECT_EQ(testdb::count(c(), "prn_format"), 2);
}

TEST_F(SharedServices, GridWidthsAndCompanyName) {
    // Column 7 does not exist in the five-column grid. Five rows after saving show that the old
    // rows of table 3 were replaced, while table 4 keeps its own.
    testdb::insert(c(), "Qv_tblRCsetM", {{"ctblNum", 3}, {"cCNum", 7}, {"cCWidth", 1}});
    testdb::insert(c(), "Qv_tblRCsetM", {{"ctblNum", 4}, {"cCNum", 0}, {"cCWidth", 1}});
    QStandardItemModel model(2, 5);
    QTableView grid;
    grid.setModel(&model);
    SetGridColWidth(&grid, nullptr, 2, 100);
    SaveGridColWidths(3, &grid);
    EXPECT_EQ(testdb::count(c(), "Qv_tblRCsetM", "ctblNum = 3"), 5);
    // A width of 100 is stored as 1500, a factor of 15.
    EXPECT_EQ(c().scalar("SELECT cCWidth FROM Qv_tblRCsetM WHERE ctblNum = 3 AND cCNum = 2").toInt(), 1500);
    EXPECT_EQ(testdb::count(c(), "Qv_tblRCsetM", "ctblNum = 4"), 1);

    EXPECT_EQ(GetUnitName(), "");
    c().execute("UPDATE Oq_Account SET cUnitName = ? WHERE cAcc_Id = '001'", {QString::fromUtf8("演示公司")});  // the login's account
    EXPECT_EQ(GetUnitName(), QString::fromUtf8("演示公司"));
}
