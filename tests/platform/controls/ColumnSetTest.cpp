/*
 * Tests column layouts and sort texts that are stored per user, starting from a default registered
 * under a set key. Each test works on its own fresh database, and a helper opens a service there
 * for a named user and loads the set. What one service saves is read back through another opened
 * later on the same database, so stored state is tested and not just memory. The saved layout is
 * then followed into a grid, into a real ORDER BY and through the modal setup dialog.
 */
#include "TestDb.h"
#include "ScriptedAnswers.h"

#include "controls/ColumnSetService.h"
#include "messages/MessageService.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using controls::ColumnSetService;
using controls::ColumnDef;

namespace {

class ColumnSets : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The default fixes which keys the set has, their order and the starting sort text. Only
        // cInvHead gives the last flag, which is read back later as reference.
        ColumnSetService::RegisterDefault(QStringLiteral("QvT88"),
                                          {{QStringLiteral("AutoID"), QStringLiteral("ID"), 40, false},
                                           {QStringLiteral("cInvCCode"), QStringLiteral("存货分类"), 90, true},
                                           {QStringLiteral("cinvcname"), QStringLiteral("分类名称"), 120, true},
                                           {QStringLiteral("cInvHead"), QStringLiteral("存货科目"), 100, true, false, true}},
                                          QStringLiteral("cInvCCode"));
    }
    void SetUp() override { d = testdb::fresh(); }
    // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value;
    // a failed Init or Load is reported, but the service is still returned.
    std::unique_ptr<ColumnSetService> open(const QString &user) {
        auto s = std::make_unique<ColumnSetService>();
        EXPECT_TRUE(s->Init(std::shared_ptr<db::Connection>(d.connect()), user));
        EXPECT_TRUE(s->Load(s->SelectSet(QStringLiteral("QvT88"))));
        return s;
    }
    testdb::Database d;
};

QStringList keys(const QVector<ColumnDef> &cols) {
    QStringList k;
    for (const auto &c : cols) k << c.key;
    return k;
}

} // namespace

TEST_F(ColumnSets, SavedForOneUserOnlyAndAppliedToTheGrid) {
    auto a = open(QStringLiteral("u1"));
    EXPECT_EQ(a->SortText(), QStringLiteral("cInvCCode"));
    QVector<ColumnDef> cols = a->Columns();
    // The edits below go by position after this swap: index 1 is now cinvcname and index 2 is
    // cInvCCode, so cInvCCode is the column that gets hidden.
    std::swap(cols[1], cols[2]);
    cols[3].caption = QStringLiteral("库存科目");
    cols[3].width = 150;
    cols[0].visible = true;
    cols[2].visible = false;
    // The sort text is normalised as well as checked: AUTOID comes back in the set's spelling as
    // AutoID, and desc as DESC.
    ASSERT_TRUE(a->Save(cols, QStringLiteral("cinvcname desc, AUTOID"))) << a->lastError().toStdString();

    auto a2 = open(QStringLiteral("u1"));
    EXPECT_EQ(keys(a2->Columns()), (QStringList{"AutoID", "cinvcname", "cInvCCode", "cInvHead"}));
    EXPECT_EQ(a2->SortText(), QStringLiteral("cinvcname DESC, AutoID"));
    // Hidden columns drop out of the select list and the rest keep the layout's order; AutoID is
    // in because it was made visible above.
    EXPECT_EQ(a2->SelectList(), QStringLiteral("AutoID,cinvcname,cInvHead"));
    EXPECT_TRUE(a2->Columns()[3].reference);  // flags stay the window's

    auto b = open(QStringLiteral("u2"));
    EXPECT_EQ(keys(b->Columns()), (QStringList{"AutoID", "cInvCCode", "cinvcname", "cInvHead"}));
    EXPECT_EQ(b->SortText(), QStringLiteral("cInvCCode"));

    controls::VouchList g;
    g.setRows(2);
    // Column positions in the grid follow the layout. A hidden column keeps its position with
    // width 0, so cInvHead is still column 3, and its caption is read from row 0.
    ASSERT_TRUE(g.SetColumnSet(a2->DefinitionText()));
    EXPECT_EQ(g.GetColKey(1), QStringLiteral("cinvcname"));
    EXPECT_EQ(g.TextMatrix(0, 3), QStringLiteral("库存科目"));
    EXPECT_EQ(g.ColWidth(3), 150);
    EXPECT_EQ(g.ColWidth(2), 0);
    EXPECT_FALSE(g.SetColumnSet(QStringLiteral("not a definition")));
    EXPECT_EQ(g.Cols(), 4);  // a bad text leaves the layout alone

    // The checked sort text runs as an ORDER BY on this engine.
    d.conn->execute(QStringLiteral("CREATE TABLE t_sort (AutoID INTEGER, cInvCCode VARCHAR(10), cinvcname VARCHAR(10), cInvHead VARCHAR(10))"));
    // The two rows tell the directions apart: cinvcname DESC puts "b" first, so AutoID 2 is
    // expected, while an ascending sort would give 1.
    testdb::insert(*d.conn, QStringLiteral("t_sort"), {{QStringLiteral("AutoID"), 1}, {QStringLiteral("cinvcname"), QStringLiteral("a")}});
    testdb::insert(*d.conn, QStringLiteral("t_sort"), {{QStringLiteral("AutoID"), 2}, {QStringLiteral("cinvcname"), QStringLiteral("b")}});
    db::Recordset rs = d.conn->query(QStringLiteral("select * from (SELECT * FROM t_sort) AA Order By ") + a2->SortText());
    EXPECT_EQ(rs.value(QStringLiteral("AutoID")).toInt(), 2);

    ASSERT_TRUE(a2->ResetToDefault());
    EXPECT_EQ(keys(a2->Columns()), keys(b->Columns()));
}

TEST_F(ColumnSets, SortTextNamesOnlyTheSetsKeys) {
    auto s = open(QStringLiteral("u1"));
    // Each text breaks the rule of set keys with an optional direction in its own way. cInvCode is
    // a near miss of cInvCCode, and the last one is refused for its quotes although the key inside
    // is real.
    const QStringList bad = {QStringLiteral("cInvCCode; DROP TABLE column_sets"), QStringLiteral("1"),
                             QStringLiteral("(SELECT 1)"), QStringLiteral("cInvCode"), QStringLiteral("cInvCCode,"),
                             QStringLiteral("cInvCCode DESC NULLS FIRST"), QStringLiteral("cInvCCode--"),
                             QStringLiteral("\"cInvCCode\"")};
    for (const QString &t : bad) {
        EXPECT_FALSE(s->Save(s->Columns(), t)) << t.toStdString();
        EXPECT_FALSE(s->lastError().isEmpty());
    }
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("column_sets")), 0);

    // A sort text stored by other means is refused when loaded; the columns still load.
    testdb::insert(*d.conn, QStringLiteral("column_sets"),
                   {{QStringLiteral("set_key"), QStringLiteral("QvT88")}, {QStringLiteral("user_id"), QStringLiteral("u3")},
                    {QStringLiteral("sort_text"), QStringLiteral("cInvCCode; DELETE FROM prn_format")}});
    // open() expects Load to succeed even here, so a refused sort text shows only as an empty
    // SortText and a filled lastError; the default sort does not take its place.
    auto u3 = open(QStringLiteral("u3"));
    EXPECT_EQ(u3->SortText(), QString());
    EXPECT_FALSE(u3->lastError().isEmpty());
    EXPECT_EQ(u3->Columns().size(), 4);

    // Columns from outside the set or repeated are refused too.
    QVector<ColumnDef> cols = s->Columns();
    cols << ColumnDef{QStringLiteral("cPassword"), QStringLiteral("x"), 50, true};
    EXPECT_FALSE(s->Save(cols, {}));
    // Starting again from the service's columns drops the unknown key, so the repeated AutoID is
    // tested by itself.
    cols = s->Columns();
    cols << cols[0];
    EXPECT_FALSE(s->Save(cols, {}));
    EXPECT_TRUE(ColumnSetService().SelectSet(QStringLiteral("Qv88; --")).isEmpty());
}

TEST_F(ColumnSets, DialogReordersHidesRenamesAndRefusesBadInput) {
    auto s = open(QStringLiteral("u1"));
    messages::ScriptedResponder answers;
    int attempts = 0;
    // Queued before Setup() because that call blocks in the dialog's own event loop, which is
    // where this callback runs.
    QTimer::singleShot(0, [&] {
        QWidget *dlg = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("ColumnSetDialog") && w->isVisible()) dlg = w;
        ASSERT_NE(dlg, nullptr);
        auto *t = dlg->findChild<QTableWidget *>(QStringLiteral("tblColumns"));
        t->setCurrentCell(1, 2);
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("btnDown")), Qt::LeftButton);  // cInvCCode after cinvcname
        t->item(0, 0)->setCheckState(Qt::Unchecked);
        // After the move, row 1 holds cinvcname, so the new caption and width go to that column.
        t->item(1, 2)->setText(QStringLiteral("名称"));
        t->item(1, 3)->setText(QStringLiteral("abc"));
        auto *ok = dlg->findChild<QPushButton *>(QStringLiteral("btnOk"));
        QTest::mouseClick(ok, Qt::LeftButton);
        ++attempts;
        EXPECT_TRUE(dlg->isVisible());  // bad width: the dialog stays with the user's entries
        EXPECT_EQ(t->item(1, 2)->text(), QStringLiteral("名称"));
        // The width is mended first, so the next refusal can only come from the sort text.
        t->item(1, 3)->setText(QStringLiteral("130"));
        dlg->findChild<QLineEdit *>(QStringLiteral("edtSort"))->setText(QStringLiteral("nope"));
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible());
        dlg->findChild<QLineEdit *>(QStringLiteral("edtSort"))->setText(QStringLiteral("cInvHead desc"));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    ASSERT_TRUE(s->Setup());
    EXPECT_EQ(attempts, 1);
    // One box for the bad width and one for the bad sort text; the third click on OK is accepted
    // without any.
    ASSERT_EQ(answers.shown().size(), 2);
    EXPECT_TRUE(answers.shown()[0].text.contains(QStringLiteral("2")));
    EXPECT_EQ(keys(s->Columns()), (QStringList{"AutoID", "cinvcname", "cInvCCode", "cInvHead"}));
    EXPECT_FALSE(s->Columns()[0].visible);
    EXPECT_EQ(s->Columns()[1].caption, QStringLiteral("名称"));
    EXPECT_EQ(s->Columns()[1].width, 130);
    EXPECT_EQ(s->SortText(), QStringLiteral("cInvHead DESC"));
    // A newly opened service sees the new order, so accepting the dialog also stored it for the
    // user.
    EXPECT_EQ(keys(open(QStringLiteral("u1"))->Columns()), keys(s->Columns()));

    // Cancel changes nothing.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("ColumnSetDialog") && w->isVisible())
                QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    EXPECT_FALSE(s->Setup());
    EXPECT_EQ(s->SortText(), QStringLiteral("cInvHead DESC"));
}
