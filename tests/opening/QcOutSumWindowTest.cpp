// The goods-shipped opening summary as a person uses it on the demo account: "Sum" on the
// goods-shipped window of each mode opens the condition dialog (boxes typed into and left, lists
// picked, buttons pressed), the result window's grade lists, commands and keys; boxes answered by
// script; a build made to fail at each of its statements.
#include "OpeningWindowFixture.h"
#include "ScriptedAnswers.h"
#include "SumFailpoints.h"
#include "TestToolbar.h"

#include "controls/SmallControls.h"
#include "controls/SuperGrid.h"
#include "db/Catalog.h"
#include "opening/FrmQcFcsp.h"
#include "opening/QcOutSumStore.h"
#include "opening/frmQCOutSumCon.h"
#include "opening/frmQCOutSumInfo.h"
#include "reference/RefEdit.h"
#include "reports/GridPrintService.h"

#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using namespace ledgerwick;
using messages::ScriptedResponder;
using openingtest::kYear;

namespace {

class OutSum : public openingtest::OpeningWindow {
protected:
    void TearDown() override {
        reports::GridPrintService::setFileChooser({});
        for (int mode : {0, 1})
            if (frmQCOutSumInfo::isOpen(mode)) frmQCOutSumInfo::Instance(mode)->close();
        OpeningWindow::TearDown();
    }
    FrmQcFcsp *openMode(int mode) {
        logInAs(QStringLiteral("tester"));
        const QString id = mode == 0 ? QStringLiteral("Qv010203") : QStringLiteral("Qv010204");
        facade->ILoginable_CallFunction(id, QString(), id, QString());
        for (ComponentForm *f : ComponentForm::LoadedForms())
            if (auto *w = qobject_cast<FrmQcFcsp *>(f); w && w->typeAtLoad == mode) return w;
        ADD_FAILURE() << "no goods-shipped window of mode " << mode;
        return nullptr;
    }
    // Runs act on the mode's dialog once it shows; the dialog is closed afterwards if the script
    // left it open, so a failed step never hangs the test.
    void onDialog(int mode, std::function<void(frmQCOutSumCon &)> act) {
        QTimer::singleShot(0, [mode, act] {
            QPointer<frmQCOutSumCon> dlg = frmQCOutSumCon::Instance(mode);
            QApplication::setActiveWindow(dlg);
            act(*dlg);
            if (dlg && dlg->isVisible()) dlg->close();
        });
    }
    // "Sum" on the window; the dialog shows the items from grade 1 down and is displayed.
    frmQCOutSumInfo *sum(FrmQcFcsp *w, int mode, std::function<void(frmQCOutSumCon &)> act = {}) {
        onDialog(mode, [this, act](frmQCOutSumCon &dlg) {
            pickIn(&dlg, "cboGradeTo", on<QComboBox>(&dlg, "cboGradeTo")->count() - 1);
            if (act) act(dlg);
            if (dlg.isVisible()) click(&dlg, "cmdDisplay");
        });
        testui::clickToolbar(w, "Sum");
        return frmQCOutSumInfo::isOpen(mode) ? frmQCOutSumInfo::Instance(mode) : nullptr;
    }
    template <class T = QWidget> T *on(QWidget *w, const char *name) {
        T *found = w->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    void click(QWidget *w, const char *name) { QTest::mouseClick(on<QPushButton>(w, name), Qt::LeftButton); }
    // A list picked as a person picks it: the dialog's lists answer their index change, the
    // window's their activation.
    void pickIn(QWidget *w, const char *name, int i) {
        auto *cbo = on<QComboBox>(w, name);
        cbo->setCurrentIndex(i);
        emit cbo->activated(i);
        QApplication::processEvents();
    }
    void typeAndLeave(QWidget *dlg, const char *name, const QString &text, const char *next = "cboGradeFrom") {
        auto *b = on<reference::RefEdit>(dlg, name);
        b->setFocus();
        b->clear();
        typeText(b, text);
        on(dlg, next)->setFocus();
        QApplication::processEvents();
    }
    QString detail() { return messages::MessageService::instance().GetGroupText(QStringLiteral("Qv.Term"), QStringLiteral("明细")); }
    // "grade class item quantity unitcost amount" per grid row
    static QStringList shown(controls::SuperGrid *g) {
        QStringList out;
        const int n = g->Cols();
        for (int r = 1; r < g->Rows(); ++r)
            out << QStringList{g->TextMatrix(r, 1), g->TextMatrix(r, 2), g->TextMatrix(r, 4), g->TextMatrix(r, n - 3),
                               g->TextMatrix(r, n - 2), g->TextMatrix(r, n - 1)}
                       .join(' ');
        return out;
    }
    // The year's openings of the mode under a class prefix, summed here from the ledger itself.
    QString ledger(int mode, const QString &cls) {
        const db::Recordset rs = c().query(
            QStringLiteral("SELECT SUM(e.iAInQuantity), SUM(e.iAInPrice) FROM Qv_EnSubsidiary e JOIN Inventory i ON i.cInvCode = e.cInvCode "
                           "WHERE e.iYear = ? AND e.iMonth = 0 AND e.cBusType = ? AND i.cInvCCode LIKE ?"),
            {kYear, mode == 0 ? QStringLiteral("分期收款") : QStringLiteral("委托代销"), cls + QLatin1Char('%')});
        const double q = rs.value(0).toDouble(), m = rs.value(1).toDouble();
        return QStringLiteral("%1 %2 %3").arg(q, 0, 'f', decimals("iStrsQuanDecDgt")).arg(q == 0 ? 0 : m / q, 0, 'f', decimals("iStrsPriDecDgt")).arg(qcsumMoney(m));
    }
    static int decimals(const char *option) { return session().option(QStringLiteral("Vx"), QString::fromLatin1(option)).trimmed().toInt(); }
    static QString qcsumMoney(double m) { return QLocale(QLocale::English).toString(m, 'f', 2); }
    QString rowOf(controls::SuperGrid *g, const QString &grade, const QString &cls) {
        for (const QString &line : shown(g))
            if (line.startsWith(grade + ' ' + cls + ' ')) return line.section(' ', 3);
        return {};
    }
};

} // namespace

TEST_F(OutSum, BothModesSumTheirOpeningsByGradeSideBySide) {
    FrmQcFcsp *instal = openMode(0);
    ASSERT_TRUE(instal);
    frmQCOutSumInfo *a = sum(instal, 0);
    ASSERT_TRUE(a);
    EXPECT_TRUE(session().blnFqskSumOpen);
    EXPECT_FALSE(session().blnWtdxSumOpen);
    EXPECT_EQ(a->Grid()->Cols(), 11);  // the demo names no user-defined item
    EXPECT_EQ(a->lastItemColumn(), 7);
    // class rows of both grades against the ledger's own sums; a unit cost that is no whole number
    for (const auto &[grade, cls] : QList<std::pair<QString, QString>>{{"1", "02"}, {"2", "0201"}, {"2", "0202"}}) {
        SCOPED_TRACE(cls.toStdString());
        EXPECT_EQ(rowOf(a->Grid(), grade, cls), ledger(0, cls));
    }
    EXPECT_EQ(rowOf(a->Grid(), detail(), "0202"), "12.00 83.3333 1,000.00");
    EXPECT_TRUE(rowOf(a->Grid(), "1", "01").isEmpty());  // no instalment openings of raw material

    FrmQcFcsp *consign = openMode(1);
    ASSERT_TRUE(consign);
    frmQCOutSumInfo *b = sum(consign, 1);
    ASSERT_TRUE(b);
    ASSERT_NE(a, b);
    EXPECT_TRUE(session().blnWtdxSumOpen);
    EXPECT_EQ(rowOf(b->Grid(), "1", "01"), ledger(1, "01"));
    EXPECT_EQ(rowOf(b->Grid(), detail(), "0101"), "3.00 1066.6667 3,200.00");
    EXPECT_NE(b->windowTitle(), a->windowTitle());

    // the instalment summary still reads its own rows after the consignment build
    const QStringList before = shown(a->Grid());
    pickIn(a, "cboGradeFrom", 1);
    pickIn(a, "cboGradeFrom", 0);
    EXPECT_EQ(shown(a->Grid()), before);

    // "Sum" again while the mode's summary is open: nothing; the window cannot close
    {
        ScriptedResponder answers;
        testui::clickToolbar(instal, "Sum");
        EXPECT_FALSE(frmQCOutSumCon::Instance(0)->isVisible());
        instal->close();
        QApplication::processEvents();
        EXPECT_TRUE(instal->isLoaded());
    }
    // closing one summary drops its tables only and lets its window close
    a->close();
    QApplication::processEvents();
    EXPECT_FALSE(session().blnFqskSumOpen);
    EXPECT_TRUE(session().blnWtdxSumOpen);
    EXPECT_FALSE(db::tableExists(c(), qcoutsum::TableName("QCOutSumTemp0", 0)));
    EXPECT_TRUE(db::tableExists(c(), qcoutsum::TableName("QCOutSumTemp0", 1)));
    QPointer<FrmQcFcsp> gone = instal;
    instal->close();
    QApplication::processEvents();
    EXPECT_TRUE(!gone || !gone->isLoaded());
    EXPECT_EQ(rowOf(b->Grid(), "1", "01"), ledger(1, "01"));
}

TEST_F(OutSum, TheDialogRefusesUpsideDownGradesAndStrayCharacters) {
    FrmQcFcsp *w = openMode(0);
    ASSERT_TRUE(w);
    ScriptedResponder answers;
    onDialog(0, [&](frmQCOutSumCon &dlg) {
        auto *year = on<QComboBox>(&dlg, "cmbYear");
        EXPECT_EQ(year->currentText(), QString::number(kYear));
        auto *from = on<QComboBox>(&dlg, "cboGradeFrom");
        auto *to = on<QComboBox>(&dlg, "cboGradeTo");
        ASSERT_EQ(to->count(), 4);  // scheme "223": three grades and the items
        EXPECT_EQ(to->itemText(3), detail());
        from->setCurrentIndex(2);  // after the to-grade: refused, the old grade back
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00236"));
        EXPECT_EQ(from->currentIndex(), 0);
        to->setCurrentIndex(2);
        from->setCurrentIndex(2);  // equal grades: accepted
        EXPECT_EQ(dlg.invGradeFrom, 2);
        to->setCurrentIndex(1);
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00237"));
        EXPECT_EQ(to->currentIndex(), 2);

        auto *cls = on<reference::RefEdit>(&dlg, "txtInvCls");
        cls->setFocus();
        typeText(cls, QStringLiteral("0'2|#"));  // the apostrophe and the others are refused
        EXPECT_EQ(cls->text(), "02");
        typeAndLeave(&dlg, "txtInvCls", QStringLiteral("99"));
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.DORVEL.00164") + msg("Y6.Qv.Kovin.00083"));
        typeAndLeave(&dlg, "txtInvCls", QStringLiteral("02"));
        typeAndLeave(&dlg, "txtInventoryFrom", QStringLiteral("0101001"));  // outside the class
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.DORVEL.00164") + msg("Y6.Qv.Kovin.00084"));
        on<reference::RefEdit>(&dlg, "txtInventoryFrom")->clear();

        click(&dlg, "cmdSelect_1");
        click(&dlg, "cmdDisplay");
        EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00066"));
        EXPECT_TRUE(dlg.isVisible());
        click(&dlg, "cmdCancel");
    });
    testui::clickToolbar(w, "Sum");
    EXPECT_FALSE(frmQCOutSumInfo::isOpen(0));
    EXPECT_FALSE(session().blnFqskSumOpen);
}

TEST_F(OutSum, TheWindowSwitchesViewsQueriesAgainAndRefusesToPrintNothing) {
    FrmQcFcsp *w = openMode(0);
    ASSERT_TRUE(w);
    frmQCOutSumInfo *info = sum(w, 0, [this](frmQCOutSumCon &dlg) {
        // two warehouses ticked: the warehouse line names both
        click(&dlg, "cmdSelect_1");
        auto *list = on<QListWidget>(&dlg, "lstWh");
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith("05") || list->item(i)->text().startsWith("07")) list->item(i)->setSelected(true);
    });
    ASSERT_TRUE(info);
    EXPECT_EQ(on<controls::ZkLabel>(info, "lblWh")->text(), msg("Y6.Qv.Kovin.00306") + QStringLiteral("成品仓,门市部商品仓"));
    controls::SuperGrid *g = info->Grid();
    auto grades = [g] {
        QStringList out;
        for (int r = 1; r < g->Rows(); ++r) out << g->TextMatrix(r, 1);
        out.removeDuplicates();
        return out;
    };
    EXPECT_EQ(grades(), (QStringList{"1", "2", detail()}));
    EXPECT_EQ(info->DispStyle(), "级次明细");
    EXPECT_GT(g->ColWidth(2), 0);
    EXPECT_GT(g->ColWidth(4), 0);
    ScriptedResponder answers;
    pickIn(info, "cboGradeTo", 1);  // grades 1 and 2: the item columns hidden
    EXPECT_EQ(grades(), (QStringList{"1", "2"}));
    EXPECT_EQ(info->DispStyle(), "级次");
    EXPECT_EQ(g->ColWidth(4), 0);
    EXPECT_EQ(g->ColWidth(7), 0);
    EXPECT_GT(g->ColWidth(8), 0);
    pickIn(info, "cboGradeTo", 3);
    pickIn(info, "cboGradeFrom", 3);  // items only: the class columns hidden
    EXPECT_EQ(grades(), QStringList{detail()});
    EXPECT_EQ(g->ColWidth(2), 0);
    pickIn(info, "cboGradeTo", 1);  // under the from-grade: refused
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00237"));
    EXPECT_EQ(on<QComboBox>(info, "cboGradeTo")->currentIndex(), 3);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("outsum.xlsx"));
    reports::GridPrintService::setFileChooser([&](const QString &) { return path; });
    EXPECT_TRUE(testui::clickToolbar(info, "OutPut"));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(info->printService()->functionId(), "Qv0011");
    EXPECT_TRUE(testui::toolbarButton(info, "Help"));

    // F3 brings the conditions back as they were; a class without openings gives an empty grid
    // that nothing prints
    answers.clear();
    QTest::keyClick(g, Qt::Key_F3, Qt::ControlModifier);  // Ctrl+F3: nothing
    EXPECT_TRUE(answers.shown().isEmpty());
    onDialog(0, [&](frmQCOutSumCon &dlg) {
        EXPECT_EQ(on<QComboBox>(&dlg, "cboGradeFrom")->currentIndex(), 3);
        EXPECT_EQ(on<QComboBox>(&dlg, "cboGradeTo")->currentIndex(), 3);
        EXPECT_EQ(on<QComboBox>(&dlg, "cmbYear")->currentText(), QString::number(kYear));
        typeAndLeave(&dlg, "txtInvCls", QStringLiteral("09"));
        click(&dlg, "cmdDisplay");
    });
    QTest::keyClick(g, Qt::Key_F3);
    EXPECT_EQ(frmQCOutSumInfo::Instance(0), info);  // the same window, refilled
    EXPECT_EQ(g->Rows(), 1);
    EXPECT_EQ(info->InvCls, "09");
    testui::clickToolbar(info, "Print");
    auto *menu = info->findChild<QMenu *>(QStringLiteral("PrintMenu"));
    ASSERT_TRUE(menu);
    for (QAction *a : menu->actions())
        if (a->objectName() == QLatin1String("tlbmenupreviewv11")) a->trigger();
    testui::clickToolbar(info, "OutPut");
    QStringList texts;
    for (const auto &s : answers.shown()) texts << s.text;
    EXPECT_EQ(texts, (QStringList{msg("Y6.Qv.Kovin.00269"), msg("Y6.Qv.Kovin.00059"), msg("Y6.Qv.Kovin.00060"), msg("Y6.Qv.Kovin.00061")}));
}

// A display whose build fails at any statement shows the error and no figures: the window is
// not opened the first time, and an open window is emptied rather than left with its rows.
TEST_F(OutSum, ABuildFailingAtAnyStatementShowsItsErrorAndNoFigures) {
    FrmQcFcsp *w = openMode(0);
    ASSERT_TRUE(w);
    {
        ScriptedResponder answers;
        EXPECT_FALSE(sum(w, 0, [this](frmQCOutSumCon &) { session().db().armFailpoint(3); }));
        session().db().armFailpoint(0);
        ASSERT_FALSE(answers.shown().isEmpty());
        EXPECT_EQ(answers.shown().back().style & 0x70, messages::IconError);
        EXPECT_FALSE(session().blnFqskSumOpen);
    }
    frmQCOutSumInfo *info = sum(w, 0);
    ASSERT_TRUE(info);
    // a display through Query, its nth statement made to fail (0: none); its statement count
    auto query = [&](qint64 nth) {
        qint64 start = 0;
        onDialog(0, [this, nth, &start](frmQCOutSumCon &dlg) {
            start = session().db().statementCount();
            session().db().armFailpoint(nth);
            click(&dlg, "cmdDisplay");
        });
        QTest::keyClick(info->Grid(), Qt::Key_F3);
        return session().db().statementCount() - start;
    };
    sumtest::expectEachFailureShowsNoFigures(query, [&] { return shown(info->Grid()); });
}
