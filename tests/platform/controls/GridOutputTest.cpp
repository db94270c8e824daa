#include "TestDb.h"

#include "controls/VouchList.h"
#include "messages/MessageService.h"
#include "reports/GridPrintService.h"

#include <QDialog>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

using controls::VouchList;
using reports::GridPrintService;

namespace {

QByteArray zipEntry(const QString &path, const char *name) {
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z) return {};
    QByteArray out;
    if (zip_file_t *f = zip_fopen(z, name, 0)) {
        char buf[4096];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, int(n));
        zip_fclose(f);
    }
    zip_close(z);
    return out;
}

class Output : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        g.setColumns({{QStringLiteral("cCode"), QStringLiteral("编码"), 80, false, false},
                      {QStringLiteral("cSecret"), QStringLiteral("隐藏列"), 0, false, false},
                      {QStringLiteral("cName"), QStringLiteral("名称, \"全称\""), 120, false, false},
                      {QStringLiteral("fQty"), QStringLiteral("数量"), 60, false, false}});
        g.InsertRow(QStringLiteral("0101\tx\t原材料\t12.5"), 1);
        g.InsertRow(QStringLiteral("02\ty\tline\nbreak\t"), 2);
        title.setText(QStringLiteral("存货科目"));
        svc.attach(&title, &g);
    }
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
    VouchList g;
    QLabel title;
    GridPrintService svc;
};

} // namespace

TEST_F(Output, CsvHasBomCaptionsAndVisibleColumnsOnly) {
    ASSERT_TRUE(g.Output(file("a.csv")));
    QFile f(file("a.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)),
              QStringLiteral("编码,\"名称, \"\"全称\"\"\",数量\r\n0101,原材料,12.5\r\n02,\"line\nbreak\",\r\n"));
}

TEST_F(Output, XlsxHoldsTheSheetWithCaptions) {
    GridPrintService::setFileChooser([&](const QString &suggested) {
        EXPECT_EQ(suggested, QStringLiteral("存货科目.xlsx"));
        return file("b.xlsx");
    });
    ASSERT_TRUE(svc.Output({}, {QStringLiteral("fQty")}));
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
    EXPECT_FALSE(QFile::exists(file("b.xlsx.part")));
}

TEST_F(Output, RefusedOrCancelledOutputWritesNothing) {
    QObject::connect(&g, &VouchList::OutputRight, [](bool &answer) { answer = false; });
    EXPECT_FALSE(g.Output(file("c.csv")));
    EXPECT_FALSE(QFile::exists(file("c.csv")));

    VouchList g2;
    GridPrintService s2;
    s2.attach(nullptr, &g2);
    GridPrintService::setFileChooser([](const QString &) { return QString(); });
    EXPECT_FALSE(s2.Output());
    GridPrintService::setFileChooser({});

    messages::ScriptedResponder answers;  // an unwritable target gets a message
    EXPECT_FALSE(s2.Output(dir.filePath(QStringLiteral("missing/sub/d.csv"))));
    EXPECT_EQ(answers.shown().size(), 1);
}

TEST_F(Output, PrintRendersPagesToPdf) {
    for (int i = 0; i < 150; ++i) g.InsertRow(QStringLiteral("%1\t\t名称%1\t%1").arg(i), g.Rows());
    svc.addConditionLine(QStringLiteral("年度"), QStringLiteral("2024"));
    svc.setCompanyName(QStringLiteral("演示公司"));
    ASSERT_TRUE(svc.PrintToPdf(file("p.pdf")));
    QFile f(file("p.pdf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_GT(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 1);
    EXPECT_EQ(svc.title(), QStringLiteral("存货科目"));
}

TEST_F(Output, PreviewShowsTheRenderedPages) {
    int pages = 0;
    QObject::connect(&svc, &GridPrintService::previewShown, [&](QWidget *dlg) {
        QTimer::singleShot(0, dlg, [&, dlg] {
            EXPECT_EQ(dlg->objectName(), QStringLiteral("PrintPreviewDialog"));
            if (auto *view = dlg->findChild<QPrintPreviewWidget *>()) pages = view->pageCount();
            static_cast<QDialog *>(dlg)->reject();
        });
    });
    EXPECT_TRUE(g.Preview());
    EXPECT_EQ(pages, 1);
}

TEST_F(Output, PrintFormatIsStoredPerFunctionAndUser) {
    auto d = testdb::fresh();
    reports::PrintHelper h;
    h.SetDatabase(std::shared_ptr<db::Connection>(d.connect()));
    h.setUserId(QStringLiteral("u1"));
    h.SetFunctionId(QStringLiteral("qv010301"));
    EXPECT_EQ(h.formatModuleId(), QStringLiteral("qv010301_Print_u1"));
    h.setOrientation(QPageLayout::Portrait);
    ASSERT_TRUE(h.SaveFormat());
    ASSERT_TRUE(h.SaveFormat());  // saving again replaces the row

    reports::PrintHelper other;
    other.SetDatabase(std::shared_ptr<db::Connection>(d.connect()));
    other.setUserId(QStringLiteral("u1"));
    other.SetFunctionId(QStringLiteral("qv010301"));
    EXPECT_EQ(other.orientation(), QPageLayout::Portrait);
    other.setUserId(QStringLiteral("u2"));
    other.setOrientation(QPageLayout::Landscape);
    EXPECT_FALSE(other.LoadFormat());
    EXPECT_EQ(other.orientation(), QPageLayout::Landscape);
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("prn_format")), 1);
}
