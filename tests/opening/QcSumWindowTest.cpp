// The stock opening summary as a person uses it on the demo account: Sum on the opening window
// opens the condition dialog, its boxes are typed into and left, its buttons pressed; the result
// window's grade lists, commands and keys; boxes answered by script.
#include "FigureCheck.h"
#include "InitInputCommandsFixture.h"
#include "PdfText.h"
#include "ScriptedAnswers.h"
#include "SumFailpoints.h"
#include "ZipEntry.h"

#include "opening/FrmQcSumCon.h"
#include "opening/FrmQcSumInfo.h"
#include "opening/QcSumStore.h"
#include "controls/SmallControls.h"
#include "reference/RefEdit.h"

#include <QFile>
#include <QRegularExpression>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace ledgerwick;
using namespace commandstest;
using messages::ScriptedResponder;

namespace {

class QcSum : public Commands {
protected:
    void TearDown() override {
        if (FrmQcSumInfo::isOpen()) FrmQcSumInfo::Instance()->close();
        Commands::TearDown();
    }
    // Runs `act` on the condition dialog once it shows; the dialog is closed afterwards if the
    // script left it open, so a failed step never hangs the test.
    void onDialog(std::function<void(FrmQcSumCon &)> act) {
        QTimer::singleShot(0, [act] {
            QPointer<FrmQcSumCon> dlg = FrmQcSumCon::Instance();
            QApplication::setActiveWindow(dlg);
            act(*dlg);
            if (dlg && dlg->isVisible()) dlg->close();
        });
    }
    template <class T = QWidget> T *on(QWidget *w, const char *name) {
        T *found = w->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    void click(QWidget *w, const char *name) { QTest::mouseClick(on<QPushButton>(w, name), Qt::LeftButton); }
    reference::RefEdit *box(QWidget *w, const char *name) { return on<reference::RefEdit>(w, name); }
    // Types into a box and leaves it for another control, as the user tabs on.
    void typeAndLeave(QWidget *dlg, const char *name, const QString &text, const char *next = "cboGradeFrom") {
        reference::RefEdit *b = box(dlg, name);
        b->setFocus();
        b->clear();
        typeText(b, text);
        on(dlg, next)->setFocus();
        QApplication::processEvents();
    }
    FrmQcSumInfo *result() {
        for (ComponentForm *f : ComponentForm::LoadedForms())
            if (auto *r = qobject_cast<FrmQcSumInfo *>(f)) return r;
        return nullptr;
    }
    bool pressOn(QWidget *w, const char *key) {
        auto *wrapper = w->findChild<controls::ZkToolbar *>(QStringLiteral("CTBCtrl1"));
        for (QAction *a : wrapper->bar()->actions())
            if (a->objectName() == QLatin1String(key)) {
                a->trigger();
                QApplication::processEvents();
                return true;
            }
        return false;
    }
    // Row of the grid whose grade and class cells hold these texts; 0 when none.
    int rowOf(controls::SuperGrid *g, const QString &grade, const QString &cls) {
        for (int r = 1; r < g->Rows(); ++r)
            if (g->TextMatrix(r, 1) == grade && g->TextMatrix(r, 2) == cls) return r;
        return 0;
    }
    QString detail() { return messages::MessageService::instance().GetGroupText(QStringLiteral("Qv.Term"), QStringLiteral("明细")); }
    // The demo year's opening totals of a class subtree, computed here from the ledger itself.
    std::pair<double, double> ledgerTotals(const QString &cls) {
        const db::Recordset rs = c().query(
            QStringLiteral("SELECT SUM(q.iAInQuantity), SUM(COALESCE(q.iAInPrice, 0) + COALESCE(q.iDebitDifCost, 0) - COALESCE(q.iCreditDifCost, 0)) "
                           "FROM Qv_Subsidiary q INNER JOIN Inventory i ON i.cInvCode = q.cInvCode "
                           "WHERE q.cVouType = '34' AND q.iYear = ? AND i.cInvCCode LIKE ?"),
            {kYear, cls + QLatin1Char('%')});
        return {rs.value(0).toDouble(), rs.value(1).toDouble()};
    }
};

} // namespace

TEST_F(QcSum, SumShowsTheYearByGradeAndTheOpeningWindowWaitsForTheResult) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    const int warehouses = count("Warehouse");
    ASSERT_GT(count("Qv_Subsidiary", "cVouType = '34' AND iYear = ?", {kYear}), 0);  // the demo has opening rows
    onDialog([&](FrmQcSumCon &dlg) {
        EXPECT_EQ(dlg.iYear, kYear);
        auto *list = on<QListWidget>(&dlg, "lstWh");
        EXPECT_EQ(list->count(), warehouses);
        EXPECT_EQ(list->selectedItems().size(), warehouses);  // every warehouse starts ticked
        auto *to = on<QComboBox>(&dlg, "cboGradeTo");
        ASSERT_EQ(to->count(), 4);  // scheme "223": three grades and the items
        EXPECT_EQ(to->itemText(3), detail());
        to->setCurrentIndex(3);
        click(&dlg, "cmdDisplay");
    });
    ASSERT_TRUE(press(w, "Sum"));
    FrmQcSumInfo *info = result();
    ASSERT_TRUE(info);
    EXPECT_TRUE(frame.windows.contains(info));
    EXPECT_TRUE(session().blnQcSumInfoOpen);
    EXPECT_EQ(info->iYear, kYear);
    controls::SuperGrid *g = info->Grid();
    ASSERT_EQ(g->Cols(), 13);  // the demo names no user-defined inventory item

    // class rows of each grade against the ledger's own totals; item rows say "明细"
    for (const auto &[grade, cls] : QList<std::pair<QString, QString>>{{"1", "01"}, {"2", "0102"}, {"1", "02"}}) {
        SCOPED_TRACE(cls.toStdString());
        const int r = rowOf(g, grade, cls);
        ASSERT_GT(r, 0);
        const auto [qty, money] = ledgerTotals(cls);
        EXPECT_DOUBLE_EQ(g->TextMatrix(r, 8).toDouble(), qty);
        EXPECT_EQ(g->TextMatrix(r, 10), qcsum::FormatMoney(QString::number(money, 'f', 2)));
        EXPECT_TRUE(g->TextMatrix(r, 4).isEmpty());
    }
    const int item = rowOf(g, detail(), "0102");
    ASSERT_GT(item, rowOf(g, "2", "0102"));  // a class row comes before its items
    EXPECT_FALSE(g->TextMatrix(item, 4).isEmpty());
    EXPECT_TRUE(info->findChild<controls::ZkLabel *>("lblWh")->text().startsWith(msg("Y6.Qv.Kovin.00306")));

    {
        ScriptedResponder answers;
        w->close();  // refused while the summary is open
        QApplication::processEvents();
        EXPECT_TRUE(w->isLoaded());
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Y671.00196"));
    }
    info->close();
    QApplication::processEvents();
    EXPECT_FALSE(session().blnQcSumInfoOpen);
    EXPECT_EQ(count("Qv_tblRCsetM", "ctblNum = 12"), 13);
    QPointer<frmInitInput> opening = w;
    closeWindow(w);
    EXPECT_FALSE(opening && opening->isLoaded());
}

TEST_F(QcSum, TheDialogChecksItsBoxesListAndGradesAsTheyAreLeft) {
    const QString longName = QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二");  // 22 characters
    c().execute("UPDATE Warehouse SET cWhName = ? WHERE cWhCode = (SELECT MAX(cWhCode) FROM Warehouse)", {longName});
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    ScriptedResponder answers;
    const QString word = msg("Y6.Qv.DORVEL.00164");
    onDialog([&](FrmQcSumCon &dlg) {
        // code, two blanks, the name filled to 21 characters, the valuation method
        auto *list = on<QListWidget>(&dlg, "lstWh");
        const db::Recordset wh = c().query("SELECT cWhCode, cWhName, cWhValueStyle FROM Warehouse ORDER BY cWhCode");
        auto &ms = messages::MessageService::instance();
        for (int i : {0, list->count() - 1}) {
            const QString name = wh.at(i, 1).toString();
            EXPECT_EQ(list->item(i)->text(), wh.at(i, 0).toString() + "  " + name.leftJustified(21, QLatin1Char(' ')) +
                                                 ms.GetGroupText("Qv.ValueStyle", wh.at(i, 2).toString()));
        }
        EXPECT_TRUE(list->item(list->count() - 1)->text().contains(longName + ms.GetGroupText("Qv.ValueStyle", wh.at(list->count() - 1, 2).toString())));

        auto *from = on<QComboBox>(&dlg, "cboGradeFrom");
        auto *to = on<QComboBox>(&dlg, "cboGradeTo");
        from->setCurrentIndex(2);  // after the last grade: refused, the first grade back
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00236"));
        EXPECT_EQ(from->currentIndex(), 0);
        to->setCurrentIndex(3);
        from->setCurrentIndex(3);  // the items both ends: accepted
        EXPECT_EQ(dlg.invGradeFrom, 3);
        to->setCurrentIndex(1);
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00237"));
        EXPECT_EQ(to->currentIndex(), 3);
        answers.clear();

        typeAndLeave(&dlg, "txtInvCls", QStringLiteral("原材料"));  // a name becomes its code
        EXPECT_EQ(box(&dlg, "txtInvCls")->text(), "01");
        typeAndLeave(&dlg, "txtInvCls", QStringLiteral("99"));
        EXPECT_EQ(answers.lastText(), word + msg("Y6.Qv.Kovin.00083"));
        EXPECT_TRUE(box(&dlg, "txtInvCls")->text().isEmpty());
        answers.clear();
        typeAndLeave(&dlg, "txtInvCls", QStringLiteral("zz"), "cmdCancel");  // leaving for Cancel: no check
        EXPECT_TRUE(answers.shown().isEmpty());
        typeText(box(&dlg, "txtInvCls"), QStringLiteral("#*"));  // swallowed
        EXPECT_EQ(box(&dlg, "txtInvCls")->text(), "zz");

        typeAndLeave(&dlg, "txtInvCls", QStringLiteral("02"));
        typeAndLeave(&dlg, "txtInventoryFrom", QStringLiteral("0101001"));  // outside the class
        EXPECT_EQ(answers.lastText(), word + msg("Y6.Qv.Kovin.00084"));
        EXPECT_EQ(QApplication::focusWidget(), box(&dlg, "txtInventoryFrom"));  // kept, with its text, until put right
        box(&dlg, "txtInventoryFrom")->clear();
        typeAndLeave(&dlg, "txtInventoryTo", QStringLiteral("0101001"));
        EXPECT_EQ(answers.lastText(), word + msg("Y6.Qv.Kovin.00087"));
        box(&dlg, "txtInventoryTo")->clear();
        answers.clear();
        typeAndLeave(&dlg, "txtInventoryFrom", QStringLiteral("0201001"));
        EXPECT_TRUE(answers.shown().isEmpty());
        EXPECT_EQ(box(&dlg, "txtInventoryFrom")->text(), "0201001");

        click(&dlg, "cmdSelect_1");
        click(&dlg, "cmdDisplay");  // no warehouse ticked
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00066"));
        EXPECT_TRUE(dlg.isVisible());
        click(&dlg, "cmdSelect_0");
        EXPECT_EQ(on<QListWidget>(&dlg, "lstWh")->selectedItems().size(), count("Warehouse"));
        click(&dlg, "cmdCancel");
    });
    press(w, "Sum");
    EXPECT_FALSE(result());
    EXPECT_FALSE(session().blnQcSumInfoOpen);
}

// A class the database cannot look up: its error, then the box's own refusal, the box emptied.
TEST_F(QcSum, AClassLookUpThatFailsShowsItsErrorThenTheRefusal) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    ScriptedResponder answers;
    onDialog([&](FrmQcSumCon &dlg) {
        c().execute("ALTER TABLE InventoryClass RENAME TO qv_gone");
        typeAndLeave(&dlg, "txtInvCls", QStringLiteral("01"));
        c().execute("ALTER TABLE qv_gone RENAME TO InventoryClass");
        ASSERT_EQ(answers.shown().size(), 2);
        EXPECT_EQ(answers.shown()[0].style, messages::OkOnly | messages::IconError);
        EXPECT_EQ(answers.shown()[1].text, msg("Y6.Qv.DORVEL.00164") + msg("Y6.Qv.Kovin.00083"));
        EXPECT_TRUE(box(&dlg, "txtInvCls")->text().isEmpty());
        click(&dlg, "cmdCancel");
    });
    press(w, "Sum");
    EXPECT_FALSE(result());
}

TEST_F(QcSum, TheResultWindowChangesGradesViewsAndGoesBackToTheConditions) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    onDialog([&](FrmQcSumCon &dlg) { click(&dlg, "cmdDisplay"); });  // grade 1 to grade 1
    press(w, "Sum");
    FrmQcSumInfo *info = result();
    ASSERT_TRUE(info);
    controls::SuperGrid *g = info->Grid();
    auto grades = [g] {
        QStringList out;
        for (int r = 1; r < g->Rows(); ++r) out << g->TextMatrix(r, 1);
        out.removeDuplicates();
        return out;
    };
    EXPECT_EQ(grades(), QStringList{"1"});
    EXPECT_EQ(info->DispStyle(), "级次");
    EXPECT_EQ(g->ColWidth(4), 0);  // class grades only: the item columns hidden
    EXPECT_GT(g->ColWidth(2), 0);

    auto pick = [&](const char *name, int i) {
        auto *cbo = on<QComboBox>(info, name);
        cbo->setCurrentIndex(i);
        emit cbo->activated(i);
    };
    ScriptedResponder answers;
    pick("cboGradeTo", 3);
    EXPECT_EQ(grades(), (QStringList{"1", "2", detail()}));  // the demo has no class of grade 3
    EXPECT_EQ(info->DispStyle(), "级次明细");
    EXPECT_GT(g->ColWidth(4), 0);
    pick("cboGradeFrom", 3);
    EXPECT_EQ(grades(), QStringList{detail()});
    EXPECT_EQ(g->ColWidth(2), 0);  // items only: the class columns hidden
    pick("cboGradeTo", 1);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00237"));
    EXPECT_EQ(on<QComboBox>(info, "cboGradeTo")->currentIndex(), 3);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("summary.xlsx"));
    reports::GridPrintService::setFileChooser([&](const QString &) { return path; });
    pressOn(info, "OutPut");
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(info->printService()->functionId(), "ASM3101HZ");

    // F3 goes back to the conditions with the window's grades; a class without openings
    // gives an empty summary, which nothing prints
    answers.clear();
    QTest::keyClick(g, Qt::Key_F3, Qt::ControlModifier);  // Ctrl+F3: nothing
    onDialog([&](FrmQcSumCon &dlg) {
        EXPECT_EQ(on<QComboBox>(&dlg, "cboGradeFrom")->currentIndex(), 3);
        EXPECT_EQ(on<QComboBox>(&dlg, "cboGradeTo")->currentIndex(), 3);
        EXPECT_EQ(dlg.iYear, kYear);
        typeAndLeave(&dlg, "txtInvCls", QStringLiteral("09"));
        click(&dlg, "cmdDisplay");
    });
    QTest::keyClick(g, Qt::Key_F3);
    EXPECT_EQ(result(), info);  // the same window, refilled
    EXPECT_EQ(g->Rows(), 1);
    pressOn(info, "Print");
    auto *menu = info->findChild<QMenu *>(QStringLiteral("PrintMenu"));
    ASSERT_TRUE(menu);
    for (QAction *a : menu->actions())
        if (a->objectName() == QLatin1String("tlbmenupreviewv11")) a->trigger();
    pressOn(info, "OutPut");
    QStringList texts;
    for (const auto &s : answers.shown()) texts << s.text;
    EXPECT_EQ(texts, (QStringList{msg("Y6.Qv.Kovin.00269"), msg("Y6.Qv.Kovin.00059"), msg("Y6.Qv.Kovin.00060"),
                                  msg("Y6.Qv.Kovin.00061")}));
}

TEST_F(QcSum, ASummaryThatCannotBeMadeIsSaidSoAndTheDialogStays) {
    // two user-defined items of one name cannot both be columns of the summary
    for (const char *id : {"S1", "S2"})
        testdb::insert(c(), "UserDef", {{"cID", id}, {"cClass", "存货"}, {"cItem", QStringLiteral("自定义项") + QString::fromLatin1(id).mid(1)},
                                        {"cItemName", "产地"}});
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    ScriptedResponder answers;
    bool stayed = false;
    onDialog([&](FrmQcSumCon &dlg) {
        click(&dlg, "cmdDisplay");
        stayed = dlg.isVisible();
    });
    press(w, "Sum");
    EXPECT_TRUE(stayed);
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(answers.shown()[0].style & 0x70, messages::IconError);
    EXPECT_FALSE(result());
    EXPECT_FALSE(session().blnQcSumInfoOpen);  // the opening window may close
    EXPECT_EQ(count("Qv_tblRCsetM", "ctblNum = 12"), 0);
}

TEST_F(QcSum, TheCommercialEditionCaptionsTheLastColumnsAndFormatsOnlyTheAmount) {
    setOption("Vx", "cSysVersion", "商业");
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    onDialog([&](FrmQcSumCon &dlg) {
        on<QComboBox>(&dlg, "cboGradeTo")->setCurrentIndex(3);
        typeAndLeave(&dlg, "txtInvCls", QStringLiteral("0101"));
        click(&dlg, "cmdDisplay");
    });
    press(w, "Sum");
    FrmQcSumInfo *info = result();
    ASSERT_TRUE(info);
    controls::SuperGrid *g = info->Grid();
    EXPECT_EQ(g->TextMatrix(0, 11), msg("Y6.Qv.Kovin.00400"));
    EXPECT_EQ(g->TextMatrix(0, 12), msg("Y6.Qv.Kovin.00401"));
    const int r = rowOf(g, "1", "01");  // the class box leaves only 0101's rows
    ASSERT_GT(r, 0);
    EXPECT_EQ(g->TextMatrix(r, 10), qcsum::FormatMoney(ledgerTotals("0101").second));
    EXPECT_FALSE(g->TextMatrix(r, 12).contains(QLatin1Char(',')));
    EXPECT_DOUBLE_EQ(g->TextMatrix(r, 12).toDouble(), ledgerTotals("0101").second);
}

TEST_F(QcSum, TheDialogSpeaksTheUsersLanguage) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    auto &ms = messages::MessageService::instance();
    struct Restore {
        QString lang = messages::MessageService::instance().language();
        ~Restore() { messages::MessageService::instance().setLanguage(lang); }
    } restore;
    struct Case {
        const char *lang, *title, *grade;
    };
    for (const Case &k : {Case{"en-US", "Open balance collect condition select", "Inventory Grade"},
                          Case{"zh-TW", "期初匯總條件選擇", "存貨級次"}, Case{"zh-CN", "期初汇总条件选择", "存货级次"}}) {
        SCOPED_TRACE(k.lang);
        ms.setLanguage(QString::fromLatin1(k.lang));
        QString title, grade;
        onDialog([&](FrmQcSumCon &dlg) {
            title = dlg.Caption();
            grade = on<QLabel>(&dlg, "lblGrade")->text();
            click(&dlg, "cmdCancel");  // the buttons keep their captions
        });
        press(w, "Sum");
        EXPECT_EQ(title, QString::fromUtf8(k.title));
        EXPECT_EQ(grade, QString::fromUtf8(k.grade));
    }
}

// Large amounts and quantities: the summary shows them whole, its workbook holds them as numbers
// in the grid's format under the title and the warehouse line, and its print names the
// warehouses after one colon.
TEST_F(QcSum, LargeFiguresShowWholeAndGoOutAsNumbersUnderTheTitle) {
    c().execute(QStringLiteral("UPDATE Qv_Subsidiary SET iAInPrice = COALESCE(iAInPrice, 0) + 520000123.45, "
                               "iAInQuantity = COALESCE(iAInQuantity, 0) + 437.71234 WHERE cVouType = '34' AND iYear = ?"),
                {kYear});
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    onDialog([&](FrmQcSumCon &dlg) {
        on<QComboBox>(&dlg, "cboGradeTo")->setCurrentIndex(3);
        click(&dlg, "cmdDisplay");
    });
    press(w, "Sum");
    FrmQcSumInfo *info = result();
    ASSERT_TRUE(info);
    info->resize(1000, 640);
    info->show();
    controls::SuperGrid *g = info->Grid();
    const int r = rowOf(g, "1", "01");
    ASSERT_GT(r, 0);
    EXPECT_EQ(testfig::cutFiguresSettled(*g), QStringList());
    EXPECT_GE(testfig::shownFigures(*g), 10);
    const QString amount = g->TextMatrix(r, 10);
    ASSERT_TRUE(amount.contains(QLatin1Char(','))) << amount.toStdString();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("summary.xlsx"));
    reports::GridPrintService::setFileChooser([&](const QString &) { return path; });
    pressOn(info, "OutPut");
    reports::GridPrintService::setFileChooser({});
    const QString shared = QString::fromUtf8(testzip::zipEntry(path, "xl/sharedStrings.xml"));
    const QString sheet = QString::fromUtf8(testzip::zipEntry(path, "xl/worksheets/sheet1.xml"));
    const QString styles = QString::fromUtf8(testzip::zipEntry(path, "xl/styles.xml"));
    ASSERT_FALSE(sheet.isEmpty());
    const QString whLine = info->findChild<controls::ZkLabel *>("lblWh")->text();
    // the title, then the warehouse line, then the captions
    const QStringList strings = [&] {
        QStringList out;
        const QRegularExpression t(QStringLiteral("<t[^>]*>([^<]*)</t>"));
        for (auto it = t.globalMatch(shared); it.hasNext();) out << it.next().captured(1);
        return out;
    }();
    ASSERT_GE(strings.size(), 3);
    EXPECT_EQ(strings[0], info->findChild<controls::ZkLabel *>("Label1")->text());
    EXPECT_EQ(strings[1], whLine);
    EXPECT_EQ(whLine.count(QChar(0xFF1A)), 1) << whLine.toStdString();
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"A1\"[^>]*t=\"s\"><v>0</v>"))));
    // the amount as a number in the grid's grouped two-decimal format, not as text
    const double v = QString(amount).remove(QLatin1Char(',')).toDouble();
    EXPECT_TRUE(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"[A-Z]+\\d+\" s=\"\\d+\"><v>%1</v>")
                                                      .arg(QRegularExpression::escape(QString::number(v, 'g', 16))))))
        << amount.toStdString();
    EXPECT_FALSE(shared.contains(amount));
    EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"#,##0.00\"")));
    // every column as wide as its content, none at the old hundred and more characters
    const QRegularExpression colRe(QStringLiteral("<col min=\"\\d+\" max=\"\\d+\" width=\"([0-9.]+)\""));
    int cols = 0;
    double widest = 0;
    for (auto it = colRe.globalMatch(sheet); it.hasNext(); ++cols) widest = std::max(widest, it.next().captured(1).toDouble());
    EXPECT_GT(cols, 5);
    EXPECT_LT(widest, 62);
    EXPECT_GE(widest, double(amount.size()));

    // the print: one colon after the warehouse caption
    const QString pdf = dir.filePath(QStringLiteral("summary.pdf"));
    ASSERT_TRUE(info->printService()->PrintToPdf(pdf));
    const QStringList pages = testpdf::pdfPages(pdf);
    ASSERT_FALSE(pages.isEmpty());
    // (the colon reads back as ':')
    QString printedLine;
    for (const QString &line : pages[0].split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(QStringLiteral("仓库:"))) printedLine = line.trimmed();
    const QString firstWh = whLine.mid(msg("Y6.Qv.Kovin.00306").size()).section(QLatin1Char(','), 0, 0);
    ASSERT_FALSE(firstWh.isEmpty());
    EXPECT_TRUE(printedLine.startsWith(QStringLiteral("仓库:") + firstWh)) << pages[0].toStdString();
    EXPECT_EQ(printedLine.count(QLatin1Char(':')), 1) << printedLine.toStdString();
}

namespace {

// Every row of the grid as one text, the header row left out.
QStringList gridRows(controls::SuperGrid *g) {
    QStringList out;
    for (int r = 1; r < g->Rows(); ++r) {
        QStringList cells;
        for (int c = 1; c < g->Cols(); ++c) cells << g->TextMatrix(r, c);
        out << cells.join('|');
    }
    return out;
}

} // namespace

// A display whose build fails at any statement shows the error and no figures: an open window
// is emptied, never left with the last conditions' rows nor with item rows lacking their classes.
TEST_F(QcSum, ABuildFailingAtAnyStatementShowsItsErrorAndNoFigures) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    onDialog([&](FrmQcSumCon &dlg) {
        on<QComboBox>(&dlg, "cboGradeTo")->setCurrentIndex(3);
        click(&dlg, "cmdDisplay");
    });
    press(w, "Sum");
    FrmQcSumInfo *info = result();
    ASSERT_TRUE(info);
    // a display through Query, its nth statement made to fail (0: none); its statement count
    auto query = [&](qint64 nth) {
        qint64 start = 0;
        onDialog([this, nth, &start](FrmQcSumCon &dlg) {
            start = session().db().statementCount();
            session().db().armFailpoint(nth);
            click(&dlg, "cmdDisplay");
        });
        QTest::keyClick(info->Grid(), Qt::Key_F3);
        return session().db().statementCount() - start;
    };
    sumtest::expectEachFailureShowsNoFigures(query, [&] { return gridRows(info->Grid()); });
}

// The widths kept on closing: a save failing at any statement leaves table 12 as it was.
TEST_F(QcSum, AWidthSaveFailingAtAnyStatementLeavesTheTableAsItWas) {
    frmInitInput *w = open();
    ASSERT_TRUE(w);
    auto table12 = [this] {
        QStringList rows;
        const db::Recordset rs = c().query("SELECT * FROM Qv_tblRCsetM WHERE ctblNum = 12");
        for (const auto &r : rs.rows()) {
            QStringList cells;
            for (const QVariant &v : r) cells << (v.isNull() ? QStringLiteral("-") : v.toString());
            rows << cells.join('|');
        }
        rows.sort();
        return rows;
    };
    // opens the summary, widens a column and closes it with its nth statement made to fail
    auto openAndClose = [&](int width, qint64 nth) {
        onDialog([&](FrmQcSumCon &dlg) { click(&dlg, "cmdDisplay"); });
        press(w, "Sum");
        FrmQcSumInfo *info = result();
        EXPECT_TRUE(info);
        if (!info) return qint64(0);
        info->Grid()->setColWidth(5, width);
        const qint64 start = session().db().statementCount();
        session().db().armFailpoint(nth);
        info->close();
        QApplication::processEvents();
        return session().db().statementCount() - start;
    };
    ScriptedResponder answers;
    openAndClose(1500, 0);
    const QStringList saved = table12();
    ASSERT_FALSE(saved.isEmpty());
    const qint64 statements = openAndClose(1600, 0);
    ASSERT_GT(statements, 0);
    QStringList before = table12();
    ASSERT_NE(before, saved);
    int failed = 0;
    for (qint64 nth = 1; nth <= statements; ++nth) {
        SCOPED_TRACE(nth);
        answers.clear();
        openAndClose(1700 + int(nth), nth);
        const bool fired = session().db().failpointFired();
        session().db().armFailpoint(0);
        if (!fired) {
            before = table12();
            continue;
        }
        ++failed;
        EXPECT_EQ(table12(), before);
        EXPECT_FALSE(session().blnQcSumInfoOpen);  // the window closes all the same
    }
    EXPECT_GT(failed, 0);
}
