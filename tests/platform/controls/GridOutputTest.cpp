/*
 * Sends grids out as CSV, xlsx, PDF and print preview, then reads the results back to check what
 * was written. Most tests share one setup: a small VouchList with a zero-width column and a title
 * label, both attached to a GridPrintService, with files going to a temporary directory. A test
 * adds rows or settings, starts the output through the grid or the service, and reopens the file
 * as raw bytes, zip entries or text per page. Others check the stored print format, the suggested
 * file name, the condition lines and the zoomed column widths.
 */
#include "PdfText.h"
#include "ScriptedAnswers.h"
#include "TestDb.h"
#include "ZipEntry.h"

#include "controls/SuperGrid.h"
#include "controls/VouchList.h"
#include "messages/MessageService.h"
#include "reports/GridPrintService.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QRegularExpression>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStandardPaths>
#include <QTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using controls::VouchList;
using reports::GridPrintService;

namespace {

using testzip::zipEntry;

// Each test gets a fresh instance, so a signal connected to g or a title set on svc does not reach
// the next test.
class Output : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Width 0 makes cSecret the hidden column that must not show up in any output. The comma
        // and quotes in the cName caption force the CSV writer to quote and escape.
        g.setColumns({{QStringLiteral("cCode"), QStringLiteral("编码"), 80, false, false},
                      {QStringLiteral("cSecret"), QStringLiteral("隐藏列"), 0, false, false},
                      {QStringLiteral("cName"), QStringLiteral("名称, \"全称\""), 120, false, false},
                      {QStringLiteral("fQty"), QStringLiteral("数量"), 60, false, false}});
        g.InsertRow(QStringLiteral("0101\tx\t原材料\t12.5"), 1);
        // The line break inside a cell and the empty last cell are deliberate edge cases for the
        // CSV test.
        g.InsertRow(QStringLiteral("02\ty\tline\nbreak\t"), 2);
        title.setText(QStringLiteral("存货科目"));
        svc.attach(&title, &g);
    }
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Members are destroyed in reverse order: the service goes first, then the label and grid it
    // was attached to, and the directory with its files last. Keep svc below title and g.
    QTemporaryDir dir;
    VouchList g;
    QLabel title;
    GridPrintService svc;
};

// A grid shaped like the account set-up window's: 48 columns with Chinese captions, some hidden.
void fillSetupLikeGrid(VouchList &g) {
    QVector<controls::VouchColumn> cols = {{QStringLiteral("AutoID"), QStringLiteral("编号"), 0, false, false},
                                           {QStringLiteral("cInvCCode"), QStringLiteral("存货分类编码"), 90, false, false},
                                           {QStringLiteral("cinvcname"), QStringLiteral("存货分类名称"), 130, false, false}};
    for (int i = 0; i < 45; ++i) {
        // Hides i = 4, 13, 22, 31 and 40. With AutoID that makes 6 hidden columns out of 48 and
        // leaves 42 to print.
        const bool hidden = i % 9 == 4;
        cols.push_back({QStringLiteral("c%1").arg(i), QStringLiteral("%1科目%2").arg(hidden ? QStringLiteral("隐") : QStringLiteral("存货")).arg(i),
                        hidden ? 0 : 90, false, false});
    }
    g.setColumns(cols);
    for (int r = 1; r <= 60; ++r) {
        // The code and the name both carry the row number, so row 7 holds "01007" and
        // "原材料类第7号明细分类". The wide print test uses this to tell that the two cells belong to the
        // same row.
        QStringList cells = {QString::number(r), QStringLiteral("01%1").arg(r, 3, 10, QLatin1Char('0')),
                             QStringLiteral("原材料类第%1号明细分类").arg(r)};
        // Hidden cells hold "secret" plus the row number, so a single search finds any leak.
        // Visible cells are built from column and row: i = 5, r = 12 gives "14030512".
        for (int i = 0; i < 45; ++i)
            cells << (i % 9 == 4 ? QStringLiteral("secret%1").arg(r) : QStringLiteral("1403%1%2").arg(i, 2, 10, QLatin1Char('0')).arg(r));
        g.InsertRow(cells.join(QLatin1Char('\t')), g.Rows());
    }
}

} // namespace

TEST_F(Output, CsvHasBomCaptionsAndVisibleColumnsOnly) {
    ASSERT_TRUE(g.Output(file("a.csv")));
    QFile f(file("a.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Must hold before the next check, which drops these three bytes of the UTF-8 byte order mark
    // and compares everything after them.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // Rows end in CRLF, while the line break inside the quoted cell stays a bare LF. Quotes inside
    // a caption are doubled, and the empty quantity still gets its separator.
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)),
              QStringLiteral("编码,\"名称, \"\"全称\"\"\",数量\r\n0101,原材料,12.5\r\n02,\"line\nbreak\",\r\n"));
}

TEST_F(Output, XlsxHoldsTheSheetWithCaptions) {
    // Takes the place of the save dialog: it receives the suggested path, which ends in the title
    // label's text, and its return value becomes the target.
    GridPrintService::setFileChooser([&](const QString &suggested) {
        EXPECT_TRUE(suggested.endsWith(QStringLiteral("/存货科目.xlsx"))) << suggested.toStdString();
        return file("b.xlsx");
    });
    // The empty path makes Output ask the chooser. The second argument names the column whose
    // cells are written as numbers; "0101" in the unnamed cCode column stays a shared string.
    ASSERT_TRUE(svc.Output({}, {QStringLiteral("fQty")}));
    // The chooser is static and the lambda refers to this test's fixture, so it has to be cleared
    // before the fixture is destroyed.
    GridPrintService::setFileChooser({});
    const QString shared = QString::fromUtf8(zipEntry(file("b.xlsx"), "xl/sharedStrings.xml"));
    const QString sheet = QString::fromUtf8(zipEntry(file("b.xlsx"), "xl/worksheets/sheet1.xml"));
    const QString book = QString::fromUtf8(zipEntry(file("b.xlsx"), "xl/workbook.xml"));
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_TRUE(book.contains(QStringLiteral("存货科目")));
    EXPECT_TRUE(shared.contains(QStringLiteral("编码")));
    EXPECT_TRUE(shared.contains(QStringLiteral("数量")));
    EXPECT_TRUE(shared.contains(QStringLiteral("0101")));  // codes stay text
    EXPECT_FALSE(shared.contains(QStringLiteral("隐藏列")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>12.5</v>")));  // numeric column as a number
    // No ".part" file may be left beside the finished workbook.
    EXPECT_FALSE(QFile::exists(file("b.xlsx.part")));
}

TEST_F(Output, RefusedOrCancelledOutputWritesNothing) {
    // The answer is passed by reference, so a slot that sets it to false vetoes the output before
    // a file is created.
    QObject::connect(&g, &VouchList::OutputRight, [](bool &answer) { answer = false; });
    EXPECT_FALSE(g.Output(file("c.csv")));
    EXPECT_FALSE(QFile::exists(file("c.csv")));

    // A second grid without the veto above, so that the refusals below come from the chooser and
    // from the path.
    VouchList g2;
    GridPrintService s2;
    s2.attach(nullptr, &g2);
    // A null string from the chooser means the user cancelled.
    GridPrintService::setFileChooser([](const QString &) { return QString(); });
    EXPECT_FALSE(s2.Output());
    GridPrintService::setFileChooser({});

    messages::ScriptedResponder answers;  // an unwritable target gets a message
    // The directory "missing/sub" does not exist, so the file cannot be opened. The responder was
    // created after the cancelled output, so the single message counted belongs to this failure.
    EXPECT_FALSE(s2.Output(dir.filePath(QStringLiteral("missing/sub/d.csv"))));
    EXPECT_EQ(answers.shown().size(), 1);
}

TEST_F(Output, PrintRendersPagesToPdf) {
    // With the fixture's two rows this makes 152, enough to run past one page.
    for (int i = 0; i < 150; ++i) g.InsertRow(QStringLiteral("%1\t\t名称%1\t%1").arg(i), g.Rows());
    svc.addConditionLine(QStringLiteral("年度"), QStringLiteral("2024"));
    svc.setCompanyName(QStringLiteral("演示公司"));
    ASSERT_TRUE(svc.PrintToPdf(file("p.pdf")));
    QFile f(file("p.pdf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // The character after "/Page" matters: without it the "/Type /Pages" tree node would be
    // counted as a page too.
    EXPECT_GT(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
    EXPECT_EQ(svc.title(), QStringLiteral("存货科目"));
}

TEST_F(Output, PreviewShowsTheRenderedPages) {
    int pages = 0;
    QObject::connect(&svc, &GridPrintService::previewShown, [&](QWidget *dlg) {
        // The zero timer fires once the preview's event loop is running, so the dialog is
        // inspected while open and then rejected, which lets Preview() return. dlg is captured by
        // value because the outer lambda's parameter is gone by then.
        QTimer::singleShot(0, dlg, [&, dlg] {
            EXPECT_EQ(dlg->objectName(), QStringLiteral("PrintPreviewDialog"));
            if (auto *view = dlg->findChild<QPrintPreviewWidget *>()) pages = view->pageCount();
            static_cast<QDialog *>(dlg)->reject();
        });
    });
    EXPECT_TRUE(g.Preview());
    // The fixture's two rows fit on one page; a value of 0 would mean the preview widget was not
    // found or the slot did not run.
    EXPECT_EQ(pages, 1);
}

TEST_F(Output, PrintFormatIsStoredPerFunctionAndUser) {
    auto d = testdb::fresh();
    reports::PrintHelper h;
    h.SetDatabase(std::shared_ptr<db::Connection>(d.connect()));
    h.setUserId(QStringLiteral("u1"));
    h.SetFunctionId(QStringLiteral("qv010301"));
    // The key joins function id and user id, which keeps the formats of different users apart.
    EXPECT_EQ(h.formatModuleId(), QStringLiteral("qv010301_Print_u1"));
    h.setOrientation(QPageLayout::Portrait);
    ASSERT_TRUE(h.SaveFormat());
    ASSERT_TRUE(h.SaveFormat());  // saving again replaces the row

    // A second helper on its own connection, so the orientation it reports has to come from the
    // database and not from the first helper's memory.
    reports::PrintHelper other;
    other.SetDatabase(std::shared_ptr<db::Connection>(d.connect()));
    other.setUserId(QStringLiteral("u1"));
    other.SetFunctionId(QStringLiteral("qv010301"));
    EXPECT_EQ(other.orientation(), QPageLayout::Portrait);
    other.setUserId(QStringLiteral("u2"));
    // Set to the opposite of what u1 stored. A failed load for u2, who has no row, must leave this
    // value alone.
    other.setOrientation(QPageLayout::Landscape);
    EXPECT_FALSE(other.LoadFormat());
    EXPECT_EQ(other.orientation(), QPageLayout::Landscape);
    // Two saves for u1 and a failed load for u2 still leave one row.
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("prn_format")), 1);
}

TEST_F(Output, SaveDialogStartsInDocumentsNamedAfterTheCaption) {
    // the documents folder as the desktop's user-dirs file names it
    const QString docs = file("我的文档");
    ASSERT_TRUE(QDir().mkpath(docs));
    // The environment belongs to the whole process, so the old value is kept here and put back at
    // the end of the test.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    QFile dirs(file("user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"" + docs.toUtf8() + "\"\n");
    // Closing flushes the line to disk before QStandardPaths reads the file.
    dirs.close();
    // Checks that Qt really picked up the redirected folder; otherwise each path comparison below
    // would fail for an unrelated reason.
    ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), docs);

    // Characters not allowed in file names each become one underscore, and a trailing dot is
    // dropped: `<a|b>"c\d.` turns into `_a_b__c_d`, with two underscores for the adjacent `>` and
    // `"`. A blank caption falls back to "output".
    const struct {
        const char *caption, *name;
    } cases[] = {{"存货科目", "存货科目.xlsx"},
                 {"账套 001/2024: 科目*设置?", "账套 001_2024_ 科目_设置_.xlsx"},
                 {"<a|b>\"c\\d.", "_a_b__c_d.xlsx"},
                 {"  ", "output.xlsx"}};
    for (const auto &c : cases) {
        svc.setTitle(QString::fromUtf8(c.caption));
        EXPECT_EQ(svc.suggestedOutputPath(), docs + QLatin1Char('/') + QString::fromUtf8(c.name)) << c.caption;
    }
    // a window without a title label: its caption
    QWidget window;
    window.setWindowTitle(QStringLiteral("对方科目设置"));
    // Declared after its parent so that it is destroyed first; in the other order the window would
    // try to delete a child that lives on the stack.
    VouchList inner(&window);
    GridPrintService bare;
    bare.attach(nullptr, &inner);
    EXPECT_EQ(bare.suggestedOutputPath(), docs + QStringLiteral("/对方科目设置.xlsx"));
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST_F(Output, WideGridPrintsReadablyAcrossPagesWithKeysTitleAndPageNumbers) {
    VouchList wide;
    fillSetupLikeGrid(wide);
    QLabel caption(QStringLiteral("存货科目设置"));
    GridPrintService p;
    p.attach(&caption, &wide);
    p.setAccount(QStringLiteral("001"), 2024);
    p.setKeyColumns({QStringLiteral("cInvCCode"), QStringLiteral("cinvcname")});
    p.setOrientation(QPageLayout::Portrait);  // a stored portrait format
    QPrinter probe(QPrinter::HighResolution);
    // The 42 visible columns are too wide for portrait, so the page turns to landscape in spite of
    // the format set above.
    EXPECT_EQ(p.pageOrientationFor(&probe), QPageLayout::Landscape);
    ASSERT_TRUE(p.PrintToPdf(file("wide.pdf")));

    const QStringList pages = testpdf::pdfPages(file("wide.pdf"));
    // Must stop the test here, because the loop over pages would check nothing if no text was
    // extracted.
    ASSERT_GT(pages.size(), 2) << "pdftotext/pdfinfo from poppler-utils";
    const QString all = pages.join(QLatin1Char('\n'));
    // Three dots mark a shortened cell, so none may appear on any page.
    EXPECT_FALSE(all.contains(QStringLiteral("..."))) << "a printed cell was cut short";
    EXPECT_FALSE(all.contains(QStringLiteral("secret"))) << "hidden column printed";
    EXPECT_FALSE(all.contains(QStringLiteral("隐科目")));
    for (int i = 0; i < pages.size(); ++i) {
        const QString &t = pages[i];
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(t.contains(QStringLiteral("存货科目设置")));
        EXPECT_TRUE(testpdf::bare(t).contains(QStringLiteral("账套0012024年度")));
        EXPECT_TRUE(testpdf::bare(t).contains(QStringLiteral("第%1页共%2页").arg(i + 1).arg(pages.size())));
        EXPECT_TRUE(t.contains(QStringLiteral("存货分类编码")) && t.contains(QStringLiteral("存货分类名称")));
        // the key columns lead every row on the page
        const QRegularExpression row(QStringLiteral("01(\\d{3})\\s+原材料类第(\\d+)号明细分类"));
        auto it = row.globalMatch(t);
        int rows = 0;
        for (; it.hasNext(); ++rows) {
            const auto m = it.next();
            // Compared as integers because the code is padded: "007" and "7" are both 7.
            EXPECT_EQ(m.captured(1).toInt(), m.captured(2).toInt());
        }
        EXPECT_GT(rows, 5);
    }
    // every printed cell, whole, somewhere
    for (int r = 0; r < wide.Rows(); r += 7) {
        for (int c = 1; c < wide.Cols(); ++c) {
            if (wide.ColWidth(c) > 0) {
                EXPECT_TRUE(all.contains(wide.TextMatrix(r, c))) << r << "," << c;
            }
        }
    }
}

TEST_F(Output, NarrowGridKeepsItsOrientationAndOversizedTextWraps) {
    g.setColWidth(0, 1);  // a column squeezed in the window still prints its text
    g.InsertRow(QStringLiteral("03\t\t") + QString(120, QChar(0x6599)) + QStringLiteral("\t1"), g.Rows());
    svc.setOrientation(QPageLayout::Portrait);
    QPrinter probe(QPrinter::HighResolution);
    // The grid fits on a portrait page, so the chosen orientation is kept, unlike in the wide grid
    // test.
    EXPECT_EQ(svc.pageOrientationFor(&probe), QPageLayout::Portrait);
    ASSERT_TRUE(svc.PrintToPdf(file("narrow.pdf")));
    const QStringList pages = testpdf::pdfPages(file("narrow.pdf"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("原材料")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("0101")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("隐藏列")));
    // 120 characters run over the three lines a cell may take: only then the end is elided
    EXPECT_EQ(pages[0].count(QStringLiteral("...")), 1);
    // At least 45 over three lines means about 15 to a line. The count includes one from 原材料 in
    // the first row, which ends in the same character.
    EXPECT_GE(pages[0].count(QChar(0x6599)), 45);
}

TEST(GridSize, ZoomStretchesTheColumnsAndRestoresTheirWidths) {
    QWidget window;
    window.resize(900, 400);
    VouchList g(&window);
    g.setGeometry(0, 0, 900, 400);
    g.setColumns({{QStringLiteral("a"), QStringLiteral("编码"), 80, false, false},
                  {QStringLiteral("b"), QStringLiteral("隐藏"), 0, false, false},
                  {QStringLiteral("c"), QStringLiteral("名称"), 120, false, false}});
    window.show();
    // Lets the show and layout events run, so that the view has its real size before the zoom
    // measures it.
    QApplication::processEvents();
    g.SetSizeSwitch(true);
    QApplication::processEvents();
    // The visible widths start at 80 + 120 = 200, so passing 600 in a 900 pixel window shows real
    // stretching.
    EXPECT_GT(g.columnWidth(0) + g.columnWidth(2), 600);  // the columns fill the view
    EXPECT_TRUE(g.isColumnHidden(1));
    g.SetSizeSwitch(false);
    QApplication::processEvents();
    EXPECT_EQ(g.columnWidth(0), 80);
    EXPECT_EQ(g.columnWidth(2), 120);
    // ColWidth reports the width that was set and columnWidth the one on screen; both must be back
    // to their values from before the zoom.
    EXPECT_EQ(g.ColWidth(0), 80);
    EXPECT_EQ(g.ColWidth(2), 120);
    EXPECT_EQ(g.ColWidth(1), 0);
}

// A condition line has one colon between its caption and its value, whether or not the caption
// brings its own.
TEST_F(Output, ConditionLinesHaveOneColon) {
    // A colon already in the caption is kept as typed, full-width or ASCII. One is added only
    // between a caption without a colon and a value, so "部门" and "02" give "部门：02", while an empty
    // caption or value adds none.
    const struct {
        const char *label, *value, *line;
    } cases[] = {{"仓库：", "01", "仓库：01"}, {"年度:", "2024", "年度:2024"}, {"部门", "02", "部门：02"},
                 {"仓库：01,02", "", "仓库：01,02"}, {"", "全部", "全部"}};
    for (const auto &c : cases) {
        // Lines accumulate, so each case starts from an empty list.
        svc.clearConditionLines();
        svc.addConditionLine(QString::fromUtf8(c.label), QString::fromUtf8(c.value));
        EXPECT_EQ(svc.conditionLines(), QStringList{QString::fromUtf8(c.line)}) << c.label;
    }
}

// A line grid's workbook: the title and the conditions above the captions, figures of its
// right-aligned columns as numbers in the format the grid shows, dates as dates, each column as
// wide as what it holds.
TEST_F(Output, XlsxWritesNumbersAndDatesInTheirFormatsUnderTitleAndConditions) {
    controls::SuperGrid lines;
    lines.setCols(5);
    const QStringList captions{QStringLiteral("编码"), QStringLiteral("金额"), QStringLiteral("数量"), QStringLiteral("日期"),
                               QStringLiteral("名称")};
    for (int c = 0; c < 5; ++c) {
        lines.setTextMatrix(0, c, captions[c]);
        lines.setColWidth(c, 1000);
    }
    lines.setColAlignment(1, 7);
    lines.setColFormat(1, QStringLiteral("#,##0.00"));
    // Aligned right but given no format, so its decimals have to come from the data: 437.71234
    // leads to the code "0.00000" checked below.
    lines.setColAlignment(2, 7);
    lines.AddItem(QStringLiteral("0101\t520000123.4\t437.71234\t2026-01-31\t") + QString(100, QChar(0x6599)));
    lines.AddItem(QStringLiteral("0102\t-7\t1.5\t2025-12-01\tb"));
    lines.AddItem(QStringLiteral("合计\t520000116.4\t\t\t"));
    QLabel caption(QStringLiteral("期初数据汇总"));
    GridPrintService out;
    out.attach(&caption, &lines);
    out.addConditionLine(QStringLiteral("仓库："), QStringLiteral("01"));
    ASSERT_TRUE(out.ExportXlsx(file("lines.xlsx")));
    const QString shared = QString::fromUtf8(zipEntry(file("lines.xlsx"), "xl/sharedStrings.xml"));
    const QString sheet = QString::fromUtf8(zipEntry(file("lines.xlsx"), "xl/worksheets/sheet1.xml"));
    const QString styles = QString::fromUtf8(zipEntry(file("lines.xlsx"), "xl/styles.xml"));
    ASSERT_FALSE(sheet.isEmpty());
    // Returns a cell's attributes and raw value joined by "|", or an empty string if the cell is
    // absent. A text cell carries t="s" and its value is an index into the shared strings; a
    // number stands there directly.
    auto cell = [&](const char *ref) {
        const QRegularExpression re(QStringLiteral("<c r=\"%1\"([^>]*)><v>([^<]*)</v>").arg(QString::fromLatin1(ref)));
        const auto m = re.match(sheet);
        return m.hasMatch() ? m.captured(1) + QLatin1Char('|') + m.captured(2) : QString();
    };
    QStringList strings;
    const QRegularExpression t(QStringLiteral("<t[^>]*>([^<]*)</t>"));
    for (auto it = t.globalMatch(shared); it.hasNext();) strings << it.next().captured(1);
    ASSERT_GE(strings.size(), 3);
    EXPECT_EQ(strings.mid(0, 3), (QStringList{QStringLiteral("期初数据汇总"), QStringLiteral("仓库：01"), QStringLiteral("编码")}));
    EXPECT_TRUE(cell("A1").endsWith(QStringLiteral("|0")));  // the title, then the condition line
    EXPECT_TRUE(cell("A2").endsWith(QStringLiteral("|1")));
    EXPECT_TRUE(cell("A3").endsWith(QStringLiteral("|2")));  // the captions on the third row
    EXPECT_TRUE(cell("A4").contains(QStringLiteral("t=\"s\"")));  // a code stays text
    // The value is stored without grouping or padding; the thousands separators come from the
    // cell's style.
    EXPECT_TRUE(cell("B4").endsWith(QStringLiteral("|520000123.4")));
    EXPECT_FALSE(cell("B4").contains(QStringLiteral("t=\"s\"")));
    EXPECT_TRUE(cell("B5").endsWith(QStringLiteral("|-7")));
    EXPECT_TRUE(cell("C4").endsWith(QStringLiteral("|437.71234")));
    EXPECT_TRUE(cell("A6").contains(QStringLiteral("t=\"s\"")));
    // Spreadsheets store a date as a day count from 1899-12-30, so 2026-01-31 is 46053.
    const int serial = int(QDate(1899, 12, 30).daysTo(QDate(2026, 1, 31)));
    EXPECT_TRUE(cell("D4").endsWith(QStringLiteral("|%1").arg(serial))) << cell("D4").toStdString();
    for (const char *code : {"#,##0.00", "0.00000", "yyyy-mm-dd"})
        EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"%1\"").arg(QString::fromLatin1(code)))) << code;

    QVector<double> widths;
    const QRegularExpression colRe(QStringLiteral("<col min=\"(\\d+)\" max=\"\\d+\" width=\"([0-9.]+)\""));
    for (auto it = colRe.globalMatch(sheet); it.hasNext();) widths << it.next().captured(2).toDouble();
    ASSERT_EQ(widths.size(), 5);
    EXPECT_LT(widths[0], 10);                                      // "编码", "0101"
    // The formatted amount has 14 characters and the raw 520000123.4 only 11, so the width must be
    // measured on the text as displayed.
    EXPECT_GE(widths[1], double(QStringLiteral("520,000,123.40").size()));
    EXPECT_LT(widths[1], 20);
    EXPECT_GE(widths[3], 10);                                      // a date
    // The cell holds 100 wide characters, so without a cap this column would be far wider.
    EXPECT_LE(widths[4], 62);                                      // a long name is capped
}
