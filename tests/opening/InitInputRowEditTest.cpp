// The opening window's rows added and deleted as a clerk does on the demo account (boxes
// answered, rights refused, a statement failing half-way), Save's whole-grid check, and the
// multi-select inventory list filling the grid.
#include "Failpoint.h"
#include "ScriptedAnswers.h"
#include "FilledRowsRecord.h"
#include "OpeningWindowFixture.h"
#include "TestToolbar.h"

#include "controls/SmallControls.h"
#include "opening/QcGrid.h"
#include "opening/QcRowEdit.h"
#include "reference/InventoryReference.h"
#include "reference/PickDialog.h"

#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QToolButton>

using namespace ledgerwick;
using messages::ScriptedResponder;
using reference::ScriptedChooser;

namespace {

using openingtest::kYear;

class InitInputRowEdit : public openingtest::OpeningWindow {
protected:
    frmInitInput *open(const char *warehouse) { return openAt(warehouse); }
    void choose(frmInitInput *w, const char *warehouse) { chooseWarehouse(w, QString::fromLatin1(warehouse)); }
    QString rowMsg(const char *key, int row, const QString &inv, const QString &why) {
        return messages::MessageService::instance().GetTextWithArgs(QString::fromLatin1(key), {QString::number(row), inv, why});
    }
    int stored(const QString &inv) {
        return testdb::count(c(), "Qv_Subsidiary", "cVouType = '34' AND iMonth = 0 AND cInvCode = ?", {inv});
    }
    // An opening difference of the inventory: no quantity, no amount, a difference only.
    void difference(const QString &wh, const QString &inv, const QVariant &voucher = {}) {
        c().execute(QStringLiteral("INSERT INTO Qv_Subsidiary (bRdFlag, cVouCode, dVouDate, iYear, iMonth, iymonth, cVouType, cWhCode, "
                                   "cInvCode, iDebitDifCost, cPZID, bFlag, bMoneyFlag, bSale) "
                                   "VALUES (1, 'DIF', '2023-12-31', ?, 0, ?, '34', ?, ?, 12.5, ?, 0, 1, 0)"),
                    {kYear, kYear * 100, wh, inv, voucher.isValid() ? voucher : QVariant(QMetaType(QMetaType::QString))});
    }
    std::shared_ptr<testsession::FakeRights> rightsAllBut(const QString &deniedInventory) {
        auto rights = std::make_shared<testsession::FakeRights>();
        for (const char *w : {"01", "02", "03", "04", "05", "06", "07", "08"}) rights->granted << "warehouse/" + QString::fromLatin1(w) + "/W";
        for (const char *dep : {"01", "02", "03", "04", "05"}) rights->granted << "department/" + QString::fromLatin1(dep) + "/W";
        const db::Recordset rs = c().query(QStringLiteral("SELECT cInvCode FROM Inventory"));
        for (const auto &row : rs.rows())
            if (row.value(0).toString() != deniedInventory) rights->granted << "inventory/" + row.value(0).toString() + "/W";
        session().rights = rights;
        return rights;
    }
    // The multi-select list, answered by the chooser's next action; FillReturn takes its choice.
    void fill(frmInitInput *w) {
        w->objInvRef = std::make_unique<reference::InventoryReference>();
        ASSERT_TRUE(w->objInvRef->Show(session().db(), 1, {QDate(kYear, 3, 15)})) << w->objInvRef->lastError().toStdString();
        w->FillReturn();
    }
};

// ---- adding ----------------------------------------------------------------------------------

TEST_F(InitInputRowEdit, AddPutsAnEmptyRowAboveTheTotalsRowOrStartsAnEmptyGrid) {
    frmInitInput *w = open(nullptr);
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    w->mnuAdd_Click();  // no warehouse chosen
    EXPECT_EQ(g->Rows(), 1);

    choose(w, "01");
    const int before = g->Rows();
    const QString totalQty = g->TextMatrix(before - 1, qc::ColQuantity);
    session().blnEdited = false;
    w->mnuAdd_Click();
    ASSERT_EQ(g->Rows(), before + 1);
    const int added = before - 1;
    EXPECT_EQ(g->Row(), added);
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->TextMatrix(added, 1), "");
    EXPECT_EQ(g->TextMatrix(before, 1), msg("Y6.Qv.Kovin.00500"));
    EXPECT_EQ(g->TextMatrix(before, qc::ColQuantity), totalQty);
    EXPECT_FALSE(session().blnEdited);
    for (int col : {2, 5, 16, 31, 32, 36, 37, 41, 42, 45, 47, 49, 51, 53, 55, 89, 92})
        EXPECT_EQ(g->cellBackColor(added, col), qc::kGrey) << col;
    for (int col : {1, 6, 33, 34, 35, 38, 39, 44, 46, 50})
        EXPECT_NE(g->cellBackColor(added, col), qc::kGrey) << col;
    g->setRow(added);
    g->setCol(qc::ColQuantity);
    EXPECT_EQ(g->CellAlignment(), 7);

    // the user types into it and leaves it: it is stored
    ScriptedResponder answers;
    typeCell(g, added, 1, "0101003");
    typeCell(g, added, qc::ColQuantity, "2");
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
    EXPECT_FALSE(g->TextMatrix(added, qc::ColAutoId).isEmpty());

    g->setRows(1);
    w->mnuAdd_Click();
    ASSERT_EQ(g->Rows(), 3);
    EXPECT_EQ(g->TextMatrix(2, 1), msg("Y6.Qv.Kovin.00500"));
    for (int col = 0; col < g->Cols(); ++col) ASSERT_EQ(g->cellBackColor(2, col), qc::kGrey) << col;
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(g->Col(), 1);
    EXPECT_TRUE(session().blnEdited);
}

// ---- deleting --------------------------------------------------------------------------------

TEST_F(InitInputRowEdit, DeleteTheCurrentRowAsksAndTakesItsStoredRowAndItsDifferences) {
    frmInitInput *w = open("01");
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    ASSERT_EQ(column(g, 1), QStringList({"0101001", "0101002", "0302001", msg("Y6.Qv.Kovin.00500")}));
    difference("01", "0101002");             // goes with the row
    difference("01", "0101002", "记-0007");  // carried by a voucher: stays
    difference("01", "0101001");             // another inventory: stays
    const qint64 id = g->TextMatrix(2, qc::ColAutoId).toLongLong();
    c().execute("INSERT INTO Qv_Subsidiary_STSub (iQvSubID, fInvStdCost) VALUES (?, 1)", {id});
    ScriptedResponder answers;

    // header and totals row: nothing asked
    for (int row : {0, g->Rows() - 1}) {
        g->setRow(row);
        w->mnuDelete_Click();
    }
    EXPECT_EQ(answers.shown().size(), 0);

    g->setRow(2);
    answers.answer(messages::AnswerCancel);
    session().blnEdited = false;
    w->mnuDelete_Click();
    EXPECT_FALSE(session().blnEdited);  // nothing deleted: the grid is as saved as it was
    ASSERT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00573"));
    EXPECT_EQ(answers.shown()[0].style, 33);
    EXPECT_EQ(g->Rows(), 5);
    EXPECT_EQ(stored("0101002"), 3);

    answers.clear();
    session().blnEdited = false;
    g->setRow(2);
    w->mnuDelete_Click();
    EXPECT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(column(g, 1), QStringList({"0101001", "0302001", msg("Y6.Qv.Kovin.00500")}));
    EXPECT_EQ(stored("0101002"), 1);  // only the vouchered difference
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary_STSub", "iQvSubID = ?", {id}), 0);
    EXPECT_EQ(stored("0101001"), 2);
    EXPECT_TRUE(session().blnEdited);
    EXPECT_EQ(g->TextMatrix(3, qc::ColQuantity), "5200.00");  // 5000 + 200
    EXPECT_EQ(w->findChild<controls::ZkLabel *>(QStringLiteral("Label4_1"))->Caption(), "22300.00");

    // a row never saved leaves only the grid: its inventory's differences are not touched
    w->mnuAdd_Click();
    typeCell(g, 3, 1, "0101001");
    answers.clear();
    g->setRow(3);
    w->mnuDelete_Click();
    EXPECT_EQ(g->Rows(), 4);
    EXPECT_EQ(stored("0101001"), 2);

    // the last rows: the header stays alone, the totals row goes too
    for (int i = 0; i < 2; ++i) {
        g->setRow(1);
        w->mnuDelete_Click();
    }
    EXPECT_EQ(g->Rows(), 1);
    EXPECT_EQ(w->findChild<controls::ZkLabel *>(QStringLiteral("Label4_0"))->Caption(), "");
}

TEST_F(InitInputRowEdit, DeleteSelectedOrAllStopsAtTheFirstRefusedRowAndSaysWhich) {
    frmInitInput *w = open("01");
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    ScriptedResponder answers;

    // a selection from the totals row upwards: the totals row itself is never a data row
    g->setRow(g->Rows() - 1);
    g->setRowSel(g->Rows() - 1);
    w->DeleteAllRows("delete");
    EXPECT_EQ(answers.shown().size(), 0);

    answers.answer(messages::AnswerCancel);
    w->DeleteAllRows("deleteall");
    EXPECT_EQ(g->Rows(), 5);
    EXPECT_EQ(stored("0302001"), 1);

    // no write right on row 2's inventory: row 3 goes, row 2 is named, row 1 is not visited
    auto rights = rightsAllBut("0101002");
    answers.clear();
    session().blnEdited = false;
    w->DeleteAllRows("deleteall");
    EXPECT_TRUE(session().blnEdited);  // row 3 went
    ASSERT_EQ(answers.shown().size(), 2);
    EXPECT_EQ(answers.lastText(), rowMsg("Y6.Qv.Opening.Row.DeleteRefused", 2, "0101002", msg("Y6.Qv.Kovin.00575")));
    EXPECT_EQ(column(g, 1), QStringList({"0101001", "0101002", msg("Y6.Qv.Kovin.00500")}));
    EXPECT_EQ(stored("0302001"), 0);
    EXPECT_EQ(stored("0101002"), 1);

    // the department right of a row
    rights->granted.remove("department/05/W");
    rights->granted << "inventory/0101002/W";
    answers.clear();
    session().blnEdited = false;
    g->setRow(1);
    w->mnuDelete_Click();
    EXPECT_EQ(answers.lastText(), rowMsg("Y6.Qv.Opening.Row.DeleteRefused", 1, "0101001", msg("Y6.Qv.Kovin.00577")));
    EXPECT_EQ(g->Rows(), 4);
    EXPECT_FALSE(session().blnEdited);

    // a selection from row 1 into the totals row: both data rows go, after one question
    rights->granted << "department/05/W";
    answers.clear();
    g->setRow(1);
    g->setRowSel(g->Rows() - 1);
    w->DeleteAllRows("delete");
    EXPECT_EQ(answers.shown().size(), 1);
    EXPECT_EQ(g->Rows(), 1);
    EXPECT_EQ(stored("0101001") + stored("0101002"), 0);
}

TEST_F(InitInputRowEdit, AStatementFailingHalfWayLeavesTheStoredRowsAsTheyWere) {
    frmInitInput *w = open("01");
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    difference("01", "0101002");
    c().execute("INSERT INTO Qv_Subsidiary_STSub (iQvSubID, fInvStdCost) VALUES (?, 1)", {g->TextMatrix(2, qc::ColAutoId).toLongLong()});
    rightsAllBut(QString());  // the rights answer without statements of their own
    const failpoint::Digest before = failpoint::digest(c());
    ScriptedResponder answers;
    // the four statements of one deletion: split rows, the row, and the procedure's two
    for (int nth = 1; nth <= 4; ++nth) {
        answers.clear();
        session().blnEdited = false;
        g->setRow(2);
        session().db().armFailpoint(nth);
        w->mnuDelete_Click();
        ASSERT_TRUE(session().db().failpointFired()) << nth;
        session().db().armFailpoint(0);
        EXPECT_EQ(failpoint::digest(c()), before) << nth;
        EXPECT_EQ(g->Rows(), 5) << nth;
        EXPECT_FALSE(session().blnEdited) << nth;
        EXPECT_TRUE(g->Redraw());
        ASSERT_EQ(answers.shown().size(), 2) << nth;
        EXPECT_TRUE(answers.lastText().startsWith(rowMsg("Y6.Qv.Opening.Row.DeleteFailed", 2, "0101002", QString()))) << nth;
    }
    // in a run of rows (four statements each): those below the failure are gone, it and those
    // above stay
    answers.clear();
    g->setRow(1);
    g->setRowSel(3);
    session().db().armFailpoint(6);
    w->DeleteAllRows("delete");
    session().db().armFailpoint(0);
    EXPECT_EQ(column(g, 1), QStringList({"0101001", "0101002", msg("Y6.Qv.Kovin.00500")}));
    EXPECT_EQ(stored("0302001"), 0);
    EXPECT_EQ(stored("0101002"), 2);
    EXPECT_EQ(stored("0101001"), 1);
}

// ---- the whole-grid check --------------------------------------------------------------------

TEST_F(InitInputRowEdit, TheWholeGridCheckAppliesTheLabelsMethodToEveryRow) {
    frmInitInput *w = open("01");
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    c().execute("INSERT INTO UserDef (cID, cClass, cItem, cItemName, cType, iLength, bCheckVal, bArchive) "
                "VALUES ('28', '存货', '自由项3', '尺码', '文本', 20, 0, 0)");
    c().execute("UPDATE Inventory SET bFree3 = 1 WHERE cInvCode = '0101003'");
    auto *label = w->findChild<controls::ZkLabel *>(QStringLiteral("Label2"));
    const QString fifo = QStringLiteral("计价方式：先进先出法"), moving = QStringLiteral("计价方式：移动平均法"),
                  specific = QStringLiteral("计价方式：个别计价法");
    struct Row {
        const char *inv;
        const char *qty;
        const char *free3;
    };
    struct Case {
        QString label;
        std::vector<Row> rows;
        const char *key;  // "" passes
    };
    const std::vector<Case> cases = {
        {fifo, {{"0101001", "5", ""}, {"0101001", "-2", ""}}, "Y6.Qv.Kovin.00560"},
        {moving, {{"0101001", "5", ""}, {"0101001", "-2", ""}}, ""},
        {fifo, {{"0101001", "0", ""}, {"0101001", "-1", ""}}, "Y6.Qv.Kovin.00560"},
        {fifo, {{"0101001", "0", ""}, {"0101001", "7", ""}}, ""},
        {fifo, {{"0101001", "-1", ""}, {"0101002", "5", ""}, {"", "3", ""}, {"", "-3", ""}}, "Y6.Qv.Kovin.00560"},
        {fifo, {{"0101001", "-1", ""}, {"0101002", "5", ""}}, ""},
        {fifo, {{"0101001", "4", ""}, {"0101001 ", "-4", ""}}, ""},  // not the same text
        {specific, {{"0101003", "-3", ""}}, "Y6.Qv.Kovin.00547"},   // before the free item
        {moving, {{"0101003", "3", ""}}, "Y6.Qv.Kovin.00548"},
        {moving, {{"0101003", "3", "L"}, {"0101002", "1", ""}}, ""},
    };
    ScriptedResponder answers;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &k = cases[i];
        g->setRows(1);
        for (const Row &r : k.rows) {
            g->AddItem(QString());
            const int row = g->Rows() - 1;
            g->setTextMatrix(row, 1, QString::fromUtf8(r.inv));
            g->setTextMatrix(row, qc::ColQuantity, QString::fromLatin1(r.qty));
            g->setTextMatrix(row, 8, QString::fromUtf8(r.free3));
        }
        g->AddItem(QString());
        g->setTextMatrix(g->Rows() - 1, 1, msg("Y6.Qv.Kovin.00500"));
        label->setCaption(k.label);
        answers.clear();
        session().blnEdited = true;
        const bool passed = w->CheckGridBeforeSave();
        EXPECT_EQ(passed, QString::fromLatin1(k.key).isEmpty()) << i;
        EXPECT_EQ(session().blnEdited, !passed) << i;
        if (passed) {
            EXPECT_EQ(answers.shown().size(), 0) << i;
        } else {
            ASSERT_EQ(answers.shown().size(), 1) << i;
            EXPECT_EQ(answers.lastText(), msg(k.key)) << i;
            EXPECT_EQ(answers.shown()[0].style, 16) << i;
        }
    }
    g->setRows(1);
    session().blnEdited = true;
    EXPECT_TRUE(w->CheckGridBeforeSave());  // no data rows
}

TEST_F(InitInputRowEdit, SaveRunsTheCheckAndKeepsTheGridUnsavedWhenItFails) {
    frmInitInput *w = open("03");  // 先进先出法
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    ASSERT_GE(g->Rows(), 3);
    const QString inv = g->TextMatrix(1, 1);
    g->AddItem("\t" + inv, g->Rows() - 1);
    const int r = g->Rows() - 2;
    g->setTextMatrix(r, qc::ColQuantity, "-1");
    w->findChild<controls::ZkLabel *>(QStringLiteral("Label2"))->setCaption(QStringLiteral("计价方式：先进先出法"));
    g->setRow(1);
    session().blnEdited = true;
    ScriptedResponder answers;
    w->CTBCtrl1_ButtonClick(0, QStringLiteral("Save"), QString());
    ASSERT_EQ(answers.shown().size(), 2);
    EXPECT_EQ(answers.shown()[0].text, msg("Y6.Qv.Kovin.00560"));
    EXPECT_EQ(answers.shown()[1].text, msg("Y6.Qv.Kovin.00720"));
    EXPECT_TRUE(session().blnEdited);
    EXPECT_EQ(g->Row(), 1);  // the check does not move the cursor

    answers.clear();
    g->RemoveItem(r);
    w->CTBCtrl1_ButtonClick(0, QStringLiteral("Save"), QString());
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00721"));
    EXPECT_FALSE(session().blnEdited);
}

// ---- the multi-select fill -------------------------------------------------------------------

// The toolbar's Select fills the rows at once; the clerk then types into a filled row by
// keyboard and leaves it, which stores it.
TEST_F(InitInputRowEdit, RowsTheSelectCommandFilledAreTypedIntoAndStoredOnLeaving) {
    c().execute("DELETE FROM Qv_Subsidiary WHERE cWhCode = '02'");
    frmInitInput *w = open("02");
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    auto storedHere = [&] { return testdb::count(c(), "Qv_Subsidiary", "cWhCode = '02' AND cInvCode = '0101002' AND iMonth = 0"); };
    ScriptedResponder answers;
    ScriptedChooser chooser;
    rightsAllBut(QString());
    chooser.pickMany({"0101002", "0102003"});
    ASSERT_TRUE(testui::clickToolbar(w, "Select"));
    QCoreApplication::processEvents();
    ASSERT_EQ(column(g, 1), QStringList({"0101002", "0102003", msg("Y6.Qv.Kovin.00500")}));

    typeCell(g, 1, qc::ColQuantity, "4");
    typeCell(g, 1, qc::ColUnitCost, "2.5");
    EXPECT_EQ(g->TextMatrix(1, qc::ColAmount), "10.00");
    EXPECT_EQ(g->TextMatrix(3, qc::ColAmount), "10.00");  // the totals row follows
    EXPECT_EQ(storedHere(), 0);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
    ASSERT_EQ(g->Row(), 2);
    EXPECT_EQ(storedHere(), 1);
    EXPECT_DOUBLE_EQ(c().scalar("SELECT iAInPrice FROM Qv_Subsidiary WHERE cWhCode = '02' AND cInvCode = '0101002' AND iMonth = 0").toDouble(), 10);
    EXPECT_EQ(c().scalar("SELECT cInvHead FROM Qv_Subsidiary WHERE cWhCode = '02' AND cInvCode = '0101002' AND iMonth = 0").toString(),
              g->TextMatrix(1, 50));
}

// Stored rows below the view are made only when read: the clerk goes down to the last one by
// keys, types its quantity into the cell editor and leaves the row, which stores it.
TEST_F(InitInputRowEdit, ARowBelowTheViewIsTypedIntoAndStoredOnLeaving) {
    for (int i = 0; i < 60; ++i) {
        const QString inv = QStringLiteral("LZ%1").arg(i, 2, 10, QLatin1Char('0'));
        c().execute("INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, cComunitCode, cValueType) VALUES (?, ?, '0101', '01', '全月平均法')",
                    {inv, QStringLiteral("lazy ") + inv});
        c().execute(QStringLiteral("INSERT INTO Qv_Subsidiary (bRdFlag, cVouCode, dVouDate, iYear, iMonth, iymonth, cVouType, cWhCode, "
                                   "cInvCode, iAInQuantity, iInCost, iAInPrice, bFlag, bMoneyFlag, bSale) "
                                   "VALUES (1, 'QC', '2023-12-31', ?, 0, ?, '34', '01', ?, 1, 2, 2, 0, 1, 0)"),
                    {kYear, kYear * 100, inv});
    }
    rightsAllBut(QString());
    frmInitInput *w = open("01");
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    ASSERT_EQ(g->Rows(), 1 + 3 + 60 + 1);
    const int last = g->Rows() - 2;
    g->setRow(1);
    g->setCol(qc::ColQuantity);
    g->setFocus();
    for (int r = 1; r < last; ++r) QTest::keyClick(g, Qt::Key_Down);
    QCoreApplication::processEvents();
    ASSERT_EQ(g->Row(), last);
    EXPECT_EQ(g->TextMatrix(last, 1), QStringLiteral("LZ59"));
    ScriptedResponder answers;
    typeCell(g, last, qc::ColQuantity, "7");
    EXPECT_EQ(g->TextMatrix(last, qc::ColAmount), "14.00");
    QTest::keyClick(g, Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
    EXPECT_DOUBLE_EQ(c().scalar("SELECT iAInQuantity FROM Qv_Subsidiary WHERE cWhCode = '01' AND cInvCode = 'LZ59' AND iMonth = 0").toDouble(), 7);
    EXPECT_EQ(g->TextMatrix(last - 1, 1), QStringLiteral("LZ58"));  // its neighbour, made by the move
}

// What the clerk sees of a filled row: every cell with its colour, and whether it waits to be
// stored.
QStringList rowCells(frmInitInput *w, int r) {
    controls::SuperGrid *g = w->Grid();
    QStringList out;
    for (int col = 0; col < g->Cols(); ++col)
        out << QStringLiteral("%1=%2 #%3").arg(col).arg(g->TextMatrix(r, col)).arg(g->cellBackColor(r, col), 0, 16);
    out << QStringLiteral("unsaved %1").arg(w->isRowUnsaved(r));
    return out;
}

// The same, with where the cursor and any open editor stand and the method the label shows.
QStringList rowState(frmInitInput *w, int r) {
    controls::SuperGrid *g = w->Grid();
    QStringList out = rowCells(w, r);
    out << QStringLiteral("cursor here %1, column %2").arg(g->Row() == r).arg(g->Col());
    const QLineEdit *ed = g->editorWidget();
    out << (ed ? QStringLiteral("editing ") + ed->text() : QStringLiteral("no editor"));
    out << QStringLiteral("method ") + w->valueTypeLabel()->Caption();
    return out;
}

// A fill leaves the rows below the view waiting for their texts. The clerk goes to the last one
// by keys and works its inventory cell; each time the same keys have been tried first on the
// fill's first row, made beforehand, and the waiting row must end exactly as that one did. The
// row is then completed and stored on leaving.
TEST_F(InitInputRowEdit, AWaitingFilledRowTakesKeysBoxesAndPicksAsAMadeRowDoes) {
    {
        db::Transaction tx(c());
        for (int i = 0; i < 78; ++i)
            c().execute("INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, cComunitCode, cValueType) "
                        "VALUES (?, ?, '0101', '01', '全月平均法')",
                        {QStringLiteral("KW%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("filler %1").arg(i)});
        tx.commit();
    }
    frmInitInput *w = open("01");  // 全月平均法, three stored rows
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    const std::shared_ptr<RightsSource> loginRights = session().rights;
    ScriptedChooser chooser;
    const QString held = QStringLiteral("0101002");  // the inventory the fill gives both rows
    auto nameOf = [&](const char *code) {
        return c().scalar("SELECT cInvName FROM Inventory WHERE cInvCode = ?", {QString::fromLatin1(code)}).toString();
    };
    auto unitOf = [&](const char *code) {
        return c().scalar("SELECT u.cComUnitName FROM Inventory i JOIN ComputationUnit u ON u.cComunitCode = i.cComunitCode "
                          "WHERE i.cInvCode = ?",
                          {QString::fromLatin1(code)})
            .toString();
    };
    auto number = [](const QString &t) { return QString(t).remove(QLatin1Char(',')).toDouble(); };
    auto totalsFollow = [&] {
        const int totals = g->Rows() - 1;
        double qty = 0, amount = 0;
        for (int r = 1; r < totals; ++r) {
            qty += number(g->TextMatrix(r, qc::ColQuantity));
            amount += number(g->TextMatrix(r, qc::ColAmount));
        }
        EXPECT_EQ(g->TextMatrix(totals, qc::ColQuantity), QString::number(qty, 'f', 2));
        EXPECT_EQ(g->TextMatrix(totals, qc::ColAmount), QString::number(amount, 'f', 2));
        EXPECT_EQ(w->findChild<controls::ZkLabel *>(QStringLiteral("Label4_1"))->Caption(), QString::number(amount, 'f', 2));
    };
    // Enter on the code cell: the editor must show the code the row holds
    auto openCode = [&](int r) {
        QLineEdit *ed = openEditor(g, r, qc::ColInvCode);
        if (ed) {
            EXPECT_EQ(ed->text(), held);
        }
        return ed;
    };
    // the code typed into the row's code editor and committed with Enter
    auto typeCode = [&](const char *code) {
        return [&, code](int r) {
            if (QLineEdit *ed = openCode(r)) {
                typeText(ed, code);
                QTest::keyClick(ed, Qt::Key_Return);
                QCoreApplication::processEvents();
            }
        };
    };
    auto clickRefButton = [&](QLineEdit *ed) {
        QToolButton *button = ed->findChild<QToolButton *>();
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    };

    struct Case {
        const char *what;
        bool denied;  // no write right on 0102004
        std::function<void(int row)> keys;
        std::function<void(int row, const QStringList &boxes, const QStringList &filled)> check;  // the waiting row's
    };
    const std::vector<Case> cases = {
        {"another code, committed with Tab", false,
         [&](int r) {
             QLineEdit *ed = openCode(r);
             if (!ed) return;
             typeText(ed, "0102001");
             QTest::keyClick(ed, Qt::Key_Tab);
             QCoreApplication::processEvents();
             ed = g->editorWidget();  // Tab opens the next cell to fill: the quantity
             if (!ed || g->Col() != qc::ColQuantity) return;
             typeText(ed, "3");
             QTest::keyClick(ed, Qt::Key_Return);
             QCoreApplication::processEvents();
         },
         [&](int r, const QStringList &boxes, const QStringList &) {
             EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
             EXPECT_EQ(g->TextMatrix(r, 1), "0102001");
             EXPECT_EQ(g->TextMatrix(r, 2), nameOf("0102001"));
             EXPECT_EQ(g->TextMatrix(r, 5), unitOf("0102001"));
             EXPECT_EQ(g->TextMatrix(r, qc::ColUnitCost), "18.6000");
             EXPECT_EQ(g->TextMatrix(r, qc::ColAmount), "55.80");
             EXPECT_EQ(g->TextMatrix(r, qc::ColQuantity), "3.00");
             EXPECT_EQ(g->cellBackColor(r, 39), qc::kWhite);  // batch control
         }},
        {"another code, committed with Enter", false,
         typeCode("0102002"),
         [&](int r, const QStringList &boxes, const QStringList &) {
             EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
             EXPECT_EQ(g->TextMatrix(r, 2), nameOf("0102002"));
             EXPECT_EQ(g->TextMatrix(r, 5), unitOf("0102002"));
             EXPECT_EQ(g->TextMatrix(r, 42), "月");  // shelf life in months
             EXPECT_EQ(g->cellBackColor(r, 40), qc::kWhite);
             EXPECT_EQ(g->cellBackColor(r, 39), qc::kGrey);
             EXPECT_FALSE(g->editorWidget());
             EXPECT_GT(g->Col(), qc::ColInvCode);  // Enter went on to the next cell
         }},
        {"a code that does not exist", false,
         typeCode("ZZ404"),
         [&](int r, const QStringList &boxes, const QStringList &filled) {
             EXPECT_EQ(boxes, QStringList({msg("Y6.Qv.Kovin.00638")}));
             ASSERT_TRUE(g->editorWidget());  // the typed text comes back to be mended
             EXPECT_EQ(g->editorWidget()->text(), "ZZ404");
             EXPECT_EQ(g->Col(), qc::ColInvCode);
             EXPECT_EQ(rowCells(w, r), filled);
         }},
        {"a code the user may not write", true,
         typeCode("0102004"),
         [&](int r, const QStringList &boxes, const QStringList &filled) {
             EXPECT_EQ(boxes, QStringList({msg("Y6.Qv.Kovin.00635")}));
             EXPECT_FALSE(g->editorWidget());  // refused outright: the row keeps its inventory
             EXPECT_EQ(rowCells(w, r), filled);
         }},
        {"a pick from the cell's button", false,
         [&](int r) {
             chooser.searchAndPick("铝", "0101003");
             if (QLineEdit *ed = openCode(r)) {
                 typeText(ed, "铝");
                 clickRefButton(ed);
             }
         },
         [&](int r, const QStringList &boxes, const QStringList &) {
             EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
             EXPECT_EQ(chooser.shown().last().codes, QStringList({"0101003"}));
             EXPECT_EQ(g->TextMatrix(r, 1), "0101003");
             EXPECT_EQ(g->TextMatrix(r, 2), nameOf("0101003"));
             EXPECT_FALSE(g->editorWidget());
         }},
        {"a pick from F2 in the editor", false,
         [&](int r) {
             chooser.searchAndPick("0101", "0101001");
             if (QLineEdit *ed = openCode(r)) {
                 typeText(ed, "0101");
                 QTest::keyClick(ed, Qt::Key_F2);
                 QCoreApplication::processEvents();
             }
         },
         [&](int r, const QStringList &boxes, const QStringList &) {
             EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
             EXPECT_TRUE(chooser.shown().last().codes.contains("0101003"));
             EXPECT_EQ(g->TextMatrix(r, 1), "0101001");
             EXPECT_EQ(g->TextMatrix(r, 2), nameOf("0101001"));
         }},
        {"the list from F2 on the cell, left with Escape", false,
         [&](int r) {
             chooser.escape();
             g->setRow(r);
             g->setCol(qc::ColInvCode);
             g->setFocus();
             QTest::keyClick(g, Qt::Key_F2);
             QCoreApplication::processEvents();
         },
         [&](int r, const QStringList &boxes, const QStringList &filled) {
             EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
             EXPECT_TRUE(chooser.shown().last().codes.contains(held));  // the list began from the row's code
             EXPECT_FALSE(g->editorWidget());
             EXPECT_EQ(rowCells(w, r), filled);
         }},
    };

    const int storedBefore = count("Qv_Subsidiary", "cWhCode = '01' AND iMonth = 0 AND cVouType = '34'");
    const int rowsBefore = g->Rows();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        session().rights = loginRights;
        if (k.denied) rightsAllBut("0102004");
        // the made row first in the fill, the waiting one last
        QVector<QVector<QVariant>> chosen{{QString(), held}};
        for (int i = 0; i < 78; ++i) chosen << QVector<QVariant>{QString(), QStringLiteral("KW%1").arg(i, 2, 10, QLatin1Char('0'))};
        chosen << QVector<QVariant>{QString(), held};
        const int made = g->Rows() - 1;
        g->setRow(1);  // the view at the top: the fill's last rows go in below it
        w->objInvRef = std::make_unique<reference::InventoryReference>();
        w->objInvRef->setRecords(std::make_shared<db::Recordset>(QStringList{"cInvCCode", "cInvCode"}, chosen));
        w->FillReturn();
        const int waiting = g->Rows() - 2;
        ASSERT_EQ(waiting, made + 79);
        ASSERT_TRUE(g->gridModel()->rows[waiting - 1].waiting());
        const QStringList filled = rowCells(w, made);

        auto run = [&](int r) {
            ScriptedResponder answers;
            k.keys(r);
            QStringList boxes;
            for (const auto &s : answers.shown()) boxes << s.text;
            return std::make_pair(rowState(w, r), boxes);
        };
        const auto [onMade, madeBoxes] = run(made);
        escape(g);
        g->setRow(1);  // a stored row: nothing to write when it is left

        // by keys to the row above the totals row, which is still waiting
        ASSERT_TRUE(g->gridModel()->rows[waiting - 1].waiting());
        g->setFocus();
        QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(g, Qt::Key_Up);
        ASSERT_EQ(g->Row(), waiting);
        const auto [onWaiting, waitingBoxes] = run(waiting);
        EXPECT_EQ(onWaiting, onMade);
        EXPECT_EQ(waitingBoxes, madeBoxes);
        k.check(waiting, waitingBoxes, filled);
        totalsFollow();

        // completed and left: stored as it shows
        escape(g);
        if (g->TextMatrix(waiting, qc::ColInvCode).isEmpty()) typeCell(g, waiting, qc::ColInvCode, held);
        ScriptedResponder answers;
        typeCell(g, waiting, qc::ColQuantity, "5");
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Down);
        QCoreApplication::processEvents();
        EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
        EXPECT_EQ(g->Row(), g->Rows() - 1);
        EXPECT_FALSE(w->isRowUnsaved(waiting));
        const QString id = g->TextMatrix(waiting, qc::ColAutoId);
        ASSERT_FALSE(id.isEmpty());
        const db::Recordset rs =
            c().query("SELECT cInvCode, iAInQuantity, iAInPrice FROM Qv_Subsidiary WHERE AutoID = ?", {id.toLongLong()});
        ASSERT_FALSE(rs.isEmpty());
        EXPECT_EQ(rs.value(0).toString(), g->TextMatrix(waiting, qc::ColInvCode));
        EXPECT_DOUBLE_EQ(rs.value(1).toDouble(), 5);
        EXPECT_DOUBLE_EQ(rs.value(2).toDouble(), number(g->TextMatrix(waiting, qc::ColAmount)));
    }
    // every fill's rows are there, and only the rows left were stored
    EXPECT_EQ(g->Rows(), rowsBefore + int(cases.size()) * 80);
    EXPECT_EQ(count("Qv_Subsidiary", "cWhCode = '01' AND iMonth = 0 AND cVouType = '34'"), storedBefore + int(cases.size()));
    totalsFollow();
}

TEST_F(InitInputRowEdit, TheMultiSelectFillAddsTheAcceptedInventoriesAboveTheTotalsRow) {
    // a code another one begins with, and one without a valuation method
    c().execute("INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, cComunitCode, cValueType) VALUES ('01010011', '薄钢板', '0101', '01', '全月平均法')");
    c().execute("INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, cComunitCode) VALUES ('0101005', '试样', '0101', '01')");
    // a warehouse without opening rows yet: its grid has never been painted
    c().execute("DELETE FROM Qv_Subsidiary WHERE cWhCode = '02'");
    frmInitInput *w = open("02");
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    ASSERT_EQ(g->Rows(), 1);
    ScriptedResponder answers;
    ScriptedChooser chooser;
    auto rights = rightsAllBut("0101003");

    // into an empty grid: refused rows go, the method-less one is named and kept unpainted; a
    // code marked twice in the list is still one row of its result
    session().blnEdited = false;
    chooser.pickMany({"0101001", "0101002", "0101003", "0101005", "0102003", "0101002"});
    chooser.cancel();  // the list the code 0101001 opens (01010011 begins so too)
    fill(w);
    ASSERT_EQ(chooser.shown().size(), 2);
    const QStringList offered = chooser.shown()[0].codes;
    EXPECT_TRUE(offered.contains("0101001"));
    EXPECT_FALSE(offered.contains("0901001"));  // service
    EXPECT_FALSE(offered.contains("0101009"));  // ended
    EXPECT_EQ(chooser.shown()[1].codes, QStringList({"0101001", "01010011"}));
    EXPECT_EQ(column(g, 1), QStringList({"0101002", "0101005", "0102003", msg("Y6.Qv.Kovin.00500")}));
    EXPECT_EQ(g->TextMatrix(1, 2), "圆钢");
    // the totals row stood below the rows all along: none of them took its figures
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(g->TextMatrix(r, qc::ColQuantity), "") << r;
    QStringList texts;
    for (const auto &s : answers.shown()) texts << s.text;
    EXPECT_EQ(texts, QStringList({msg("Y6.Qv.Kovin.00635"),
                                  messages::MessageService::instance().GetTextWithArgs("Y6.Qv.DORVEL.APP.02050923", {"0101005"})}));
    EXPECT_NE(g->cellBackColor(2, 36), qc::kGrey);                 // unpainted
    EXPECT_EQ(g->cellBackColor(1, 36), qc::kGrey);
    EXPECT_EQ(g->cellBackColor(1, qc::ColUnitCost), qc::kWhite);
    EXPECT_EQ(g->cellBackColor(3, qc::ColUnitCost), qc::kGrey);    // planned by its own method
    EXPECT_EQ(g->cellBackColor(3, qc::ColAmount), qc::kGrey);
    // the default account, as typing the code gives it
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(g->TextMatrix(r, 50), qc::DefaultInvHead(c(), "02", g->TextMatrix(r, 1), kYear)) << r;
    EXPECT_NE(g->TextMatrix(3, 50), "");
    for (int col = 0; col < g->Cols(); ++col) ASSERT_EQ(g->cellBackColor(4, col), qc::kGrey) << col;
    EXPECT_EQ(g->Col(), 0);
    g->setRow(1);
    g->setCol(qc::ColAmount);
    EXPECT_EQ(g->CellAlignment(), 7);
    g->setRow(g->Rows() - 1);  // a filled row without figures could not be left for the next fill
    EXPECT_TRUE(session().blnEdited);
    EXPECT_EQ(session().strValueType, "计划价法");
    EXPECT_EQ(w->unsavedRowCount(), 3);

    // rows exist: new rows above the totals row, one already in the grid once more; a refused
    // one goes after its message, a method-less one without a word
    answers.clear();
    chooser.pickMany({"0101001", "0101002", "0101003", "0101005", "0302001"}).pick("01010011");
    fill(w);
    EXPECT_EQ(answers.lastText(), msg("Y6.Qv.Kovin.00635"));
    EXPECT_EQ(answers.shown().size(), 1) << answers.lastText().toStdString();
    EXPECT_EQ(column(g, 1), QStringList({"0101002", "0101005", "0102003", "01010011", "0101002", "0302001", msg("Y6.Qv.Kovin.00500")}));
    EXPECT_EQ(g->TextMatrix(5, 2), "圆钢");
    EXPECT_EQ(g->cellBackColor(6, 6), qc::kWhite);  // 0302001 uses free item 1, 0101002 does not
    EXPECT_EQ(g->cellBackColor(5, 6), qc::kGrey);
    EXPECT_EQ(w->unsavedRowCount(), 6);

    // the list closed without a choice: nothing added, the grid back at its first column
    g->setCol(5);
    chooser.cancel();
    fill(w);
    EXPECT_EQ(g->Rows(), 8);
    EXPECT_EQ(g->Col(), 0);
    EXPECT_EQ(g->horizontalScrollBar()->value(), 0);

    // empty grid, nothing chosen that can be kept: the totals row alone
    g->setRows(1);
    chooser.pickMany({"0101003"});
    fill(w);
    EXPECT_EQ(column(g, 1), QStringList({msg("Y6.Qv.Kovin.00500")}));
}

TEST_F(InitInputRowEdit, AFillOfManyInventoriesReadsThemInAFewStatements) {
    {
        db::Transaction tx(c());
        for (int i = 0; i < 300; ++i)
            c().execute("INSERT INTO Inventory (cInvCode, cInvName, cInvCCode, cComunitCode, cValueType) VALUES (?, ?, '0101', '01', '先进先出法')",
                        {QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("测试%1").arg(i)});
        tx.commit();
    }
    frmInitInput *w = open("01");
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    QVector<QVector<QVariant>> rows;
    for (int i = 0; i < 300; ++i) rows << QVector<QVariant>{QStringLiteral("0101"), QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0'))};
    w->objInvRef = std::make_unique<reference::InventoryReference>();
    w->objInvRef->setRecords(std::make_shared<db::Recordset>(QStringList{"cInvCCode", "cInvCode"}, rows));
    ScriptedResponder answers;
    const int before = g->Rows();
    const qint64 statements = session().db().statementCount();
    w->FillReturn();
    EXPECT_EQ(g->Rows(), before + 300);
    // the rows wait for their texts until they are shown or read: neither the fill nor its
    // totals made more than the rows in view
    int waiting = 0;
    for (const auto &row : g->gridModel()->rows) waiting += row.waiting() ? 1 : 0;
    EXPECT_GE(waiting, 300 - (g->viewport()->height() / g->verticalHeader()->defaultSectionSize() + 2));
    EXPECT_EQ(g->TextMatrix(before - 1, 1), "T0000");
    EXPECT_EQ(g->TextMatrix(before + 298, 2), "测试299");
    EXPECT_LT(session().db().statementCount() - statements, 30);
    EXPECT_EQ(answers.shown().size(), 0) << answers.lastText().toStdString();
}

// Every cell, colour and alignment of filled rows, their unsaved marks, the totals and the boxes,
// against what the row-by-row fill (each code checked as if typed into its cell) gave on the same
// data, kept in FilledRowsRecord.h. Three fills: into a warehouse of planned price
// with no rows yet, into one with rows, and under costing by inventory.
TEST_F(InitInputRowEdit, FilledRowsHoldWhatTheRowByRowFillGave) {
    const char *const inventories[] = {
        // code, name, class, method, sale price, batch, shelf life, mass date, mass unit, free 1, free 3
        "G01|计划甲|0101|计划价法|9.5|0|0|||0|0",
        "G02|售价乙|0202|售价法|3|0|0|||0|0",
        "G03|均价丙|0102|全月平均法||1|1|12|1|1|1",
        "G04|移动丁|0201|移动平均法|2.345678|0|1|6|0|0|0",
        "G05|先进戊|02|先进先出法|0|1|1|3|3|0|0",
        "G06|无法己|0101||4|0|0|||0|0",
        "G07|禁止庚|0101|全月平均法|1|0|0|||0|0",
        "G08|计划辛|0301|计划价法|7|0|0|||1|0",
    };
    for (const char *line : inventories) {
        const QStringList f = QString::fromUtf8(line).split('|');
        auto orNull = [](const QString &v, QMetaType::Type t) {
            if (v.isEmpty()) return QVariant(QMetaType(t));
            return t == QMetaType::Double ? QVariant(v.toDouble()) : t == QMetaType::Int ? QVariant(v.toInt()) : QVariant(v);
        };
        c().execute("INSERT INTO Inventory (cInvCode, cInvName, cInvAddCode, cInvCCode, cInvStd, cComunitCode, cValueType, iInvSPrice, "
                    "bInvBatch, bInvQuality, iMassDate, cMassUnit, bFree1, bFree3, cReplaceItem, cInvDefine1, cInvDefine11) "
                    "VALUES (?, ?, ?, ?, ?, '03', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {f[0], f[1], "A-" + f[0], f[2], "S-" + f[0], orNull(f[3], QMetaType::QString), orNull(f[4], QMetaType::Double),
                     f[5].toInt(), f[6].toInt(), orNull(f[7], QMetaType::Int), orNull(f[8], QMetaType::QString), f[9].toInt(),
                     f[10].toInt(), f[0] == "G01" ? QVariant(QStringLiteral("G02")) : QVariant(QMetaType(QMetaType::QString)), "一" + f[0],
                     f[0] == "G03" ? QVariant(42) : QVariant(QMetaType(QMetaType::Int))});
    }
    c().execute("INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, fInvRCost) VALUES ('t-G01', 'G01', 7.125)");
    c().execute("INSERT INTO InvCheckFree (InvChkFreeGuid, cInvCode, cFree1, fInvRCost) VALUES ('t-G08', 'G08', '白', 6)");
    c().execute("DELETE FROM Qv_Subsidiary WHERE cWhCode = '06'");
    const QStringList chosen{"G01", "G02", "G03", "G04", "G05", "G06", "G07", "G08", "0102003", "0302001"};

    auto dump = [&](frmInitInput *w, const ScriptedResponder &answers) {
        controls::SuperGrid *g = w->Grid();
        QStringList out;
        for (int r = 1; r < g->Rows(); ++r) {
            QString colours, aligns;
            QStringList texts;
            for (int col = 0; col < g->Cols(); ++col) {
                const QRgb rgb = g->cellBackColor(r, col);
                colours += rgb == qc::kGrey ? 'g' : rgb == qc::kWhite ? '.' : '?';
                const int a = g->gridModel()->data(g->gridModel()->index(r - 1, col), Qt::TextAlignmentRole).toInt();
                aligns += (a & Qt::AlignRight) ? 'R' : (a & Qt::AlignHCenter) ? 'C' : 'L';
                if (!g->TextMatrix(r, col).isEmpty()) texts << QString::number(col) + "=" + g->TextMatrix(r, col);
            }
            out << QStringLiteral("row %1%2 %3").arg(r).arg(w->isRowUnsaved(r) ? " unsaved" : "").arg(texts.join('|'));
            out << "  colours " + colours;
            out << "  aligned " + aligns;
        }
        out << "totals " + w->findChild<controls::ZkLabel *>("Label4_0")->Caption() + " / " +
                   w->findChild<controls::ZkLabel *>("Label4_1")->Caption();
        out << "method " + w->valueTypeLabel()->Caption() + " / " + session().strValueType;
        out << QStringLiteral("edited %1 unsaved %2 cursor %3,%4").arg(session().blnEdited).arg(w->unsavedRowCount()).arg(g->Row()).arg(g->Col());
        for (const auto &s : answers.shown()) out << "box " + s.text;
        return out;
    };
    QStringList got;
    auto fillInto = [&](const char *warehouse, const char *title) {
        ScriptedResponder answers;
        frmInitInput *w = open(warehouse);
        ASSERT_TRUE(w);
        rightsAllBut("G07");
        session().blnEdited = false;
        QVector<QVector<QVariant>> rows;
        for (const QString &code : chosen) rows << QVector<QVariant>{QString(), code};
        w->objInvRef = std::make_unique<reference::InventoryReference>();
        w->objInvRef->setRecords(std::make_shared<db::Recordset>(QStringList{"cInvCCode", "cInvCode"}, rows));
        w->FillReturn();
        got << QString::fromLatin1(title) << dump(w, answers);
        w->Grid()->setRows(1);
        testsession::closeAllForms();
    };
    fillInto("06", "== empty warehouse of planned price");
    fillInto("01", "== warehouse with rows");
    setOption("Qv", "cValueStyle", "按存货核算");
    fillInto("01", "== costing by inventory");

    if (const QString to = qEnvironmentVariable("COSTING_RECORD_FILLED_ROWS"); !to.isEmpty()) {  // how the record was made
        QFile recorded(to);
        ASSERT_TRUE(recorded.open(QIODevice::WriteOnly | QIODevice::Truncate)) << to.toStdString();
        recorded.write((got.join('\n') + '\n').toUtf8());
        return;
    }
    const QStringList want = QString::fromUtf8(openingtest::kFilledRows).split('\n', Qt::SkipEmptyParts);
    for (int i = 0; i < std::max(want.size(), got.size()); ++i)
        ASSERT_EQ(got.value(i).toStdString(), want.value(i).toStdString()) << "line " << i + 1;
}

// ---- pick lists and the account look-up ------------------------------------------------------

TEST_F(InitInputRowEdit, PickListsOfFreeValuesInventoriesAndDepartments) {
    c().execute("INSERT INTO UserDef (cID, cClass, cItem, cItemName, cType, iLength, bCheckVal, bArchive) "
                "VALUES ('35', '存货', '自由项10', NULL, '文本', 20, 0, 0)");
    for (const char *v : {"dark red|DR", "blue|BL", "红|red", "绿|G%"}) {
        const QStringList parts = QString::fromUtf8(v).split('|');
        c().execute("INSERT INTO UserDefine (cID, cValue, cAlias) VALUES ('35', ?, ?)", {parts[0], parts[1]});
    }
    frmInitInput *w = open("01");
    ASSERT_TRUE(w);
    controls::SuperGrid *g = w->Grid();
    ScriptedChooser chooser;

    chooser.pick("红");
    EXPECT_EQ(w->RefrenceFree("cFree10", "red", 1, 15), "红");
    ASSERT_EQ(chooser.shown().size(), 1);
    EXPECT_EQ(chooser.shown()[0].codes, QStringList({"dark red", "红"}));
    EXPECT_EQ(chooser.shown()[0].titles.mid(0, 2), QStringList({"代码", "自由项10"}));  // no name: the item
    EXPECT_EQ(g->TextMatrix(1, 15), "红");

    chooser.cancel();
    EXPECT_EQ(w->RefrenceFree("cFree1", ""), "");
    ASSERT_EQ(chooser.shown().size(), 2);
    EXPECT_EQ(chooser.shown()[1].rowCount, 3);
    EXPECT_EQ(chooser.shown()[1].titles.mid(0, 2), QStringList({"代码", "规格颜色"}));
    chooser.pick("绿");  // typed text is matched literally
    EXPECT_EQ(w->RefrenceFree("cFree10", "%"), "绿");
    EXPECT_EQ(chooser.shown().last().rowCount, 1);
    const int lists = int(chooser.shown().size());
    for (const char *field : {"cFree3", "other"}) EXPECT_EQ(w->RefrenceFree(QString::fromLatin1(field), ""), "") << field;
    EXPECT_EQ(chooser.shown().size(), lists);  // no definition, no number: no list at all

    QVariant txt = QStringLiteral("钢");
    chooser.pick("0101002");
    EXPECT_EQ(w->ShowReference1(txt, "存货"), "");
    EXPECT_EQ(txt.toString(), "圆钢");
    EXPECT_EQ(chooser.shown().last().codes, QStringList({"0101001", "0101002"}));
    txt = QString();
    chooser.cancel();
    w->ShowReference1(txt, "存货", "03");
    EXPECT_FALSE(chooser.shown().last().codes.contains("0901001"));  // a service
    EXPECT_TRUE(chooser.shown().last().codes.contains("0302001"));
    EXPECT_FALSE(chooser.shown().last().codes.contains("0101001"));
    EXPECT_EQ(txt.toString(), "");

    txt = QString();
    chooser.pick("05");
    w->ShowReference1(txt, "部门");
    EXPECT_EQ(txt.toString(), c().scalar("SELECT cDepName FROM Department WHERE cDepCode = '05'").toString());
    const int shown = int(chooser.shown().size());
    w->ShowReference1(txt, "仓库");
    EXPECT_EQ(chooser.shown().size(), shown);

    // the account look-up answers from the year's set-up, and keeps the values without a match
    QString head = "x", dif = "y";
    w->GetInvDifHead("01", "0101", "0101001", head, dif);
    EXPECT_EQ(head, "140301");
    head = "x";
    dif = "y";
    w->GetInvDifHead("ZZ", "99", "", head, dif);
    EXPECT_EQ(head, "x");
    EXPECT_EQ(dif, "y");
}

} // namespace
