// A fresh database with the archives a counter-account row refers to, a session context whose
// rights answers the test sets, and helpers that drive the window through its named controls.
#pragma once

#include "TestDb.h"
#include "TestSession.h"
#include "TestUi.h"
#include "controls/Toolbar.h"
#include "controls/VouchList.h"
#include "messages/MessageService.h"
#include "options/OptionService.h"
#include "reference/LedgerRef.h"
#include "setup/OppAccContext.h"
#include "setup/frmOppAccSetup.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QTest>

#include <QApplication>
#include <QKeyEvent>

#include <memory>

// The window deletes itself once closed; the holder deletes it when it is still there.
class Win {
public:
    explicit Win(ledgerwick::frmOppAccSetup *w) : p_(w) {}
    // The source is emptied so that only one holder deletes the window; otherwise the temporary
    // left by a move would destroy it while the new holder still points at it.
    Win(Win &&o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    // The pointer reads null once the window has deleted itself, and deleting null does nothing,
    // so both ways of ending meet here without a double delete.
    ~Win() { delete p_.data(); }
    ledgerwick::frmOppAccSetup *operator->() const { return p_.data(); }
    ledgerwick::frmOppAccSetup &operator*() const { return *p_; }
    ledgerwick::frmOppAccSetup *get() const { return p_.data(); }

private:
    QPointer<ledgerwick::frmOppAccSetup> p_;
};

// A test sets refused, opens a window on ctx, drives it with type and click, then checks the
// stored rows and what the callbacks logged in asked and released.
class OppAcc : public ::testing::Test {
protected:
    static constexpr int kYear = 2024;

    void SetUp() override {
        // the session's login refers to the connection: it goes before the database it used
        ledgerwick::ResetSession();
        d = testdb::fresh();
        // d owns the connection; this pointer has an empty deleter, so contexts can share it
        // without closing it. Nothing that holds it may outlive d.
        conn = std::shared_ptr<db::Connection>(d.conn.get(), [](db::Connection *) {});
        seed();
        testsession::install(*d.conn, kYear);
        ctx = contextFor(conn);
    }
    void TearDown() override { ledgerwick::ResetSession(); }

    // The callbacks capture the fixture, so a context must not be used after the test's end.
    // Passing another connection gives a window with its own connection but the same logs and
    // refusals.
    ledgerwick::OppAccContext contextFor(std::shared_ptr<db::Connection> c) {
        ledgerwick::OppAccContext x;
        x.conn = c;
        x.generalConn = c;
        x.options = std::make_shared<options::OptionService>(db::DatabaseHelper(c), QStringLiteral("001"), kYear, QDate(kYear, 3, 1));
        x.year = kYear;
        x.userId = QStringLiteral("demo");
        // The question is logged before it is answered, so refused ones show up too. Refusal goes
        // by action number whatever the kind: with 2 in refused, kind "X" and action 2 logs "X/2"
        // and returns false.
        x.checkSetupRight = [this](const QString &kind, int action) {
            asked << QStringLiteral("%1/%2").arg(kind).arg(action);
            return !refused.contains(action);
        };
        x.releaseTask = [this](const QString &id) { released << id; };
        return x;
    }

    void seed() {
        using testdb::insert;
        db::Connection &c = *d.conn;
        insert(c, "Department", {{"cDepCode", "01"}, {"cDepName", QStringLiteral("采购部")}, {"bDepEnd", 1}});
        insert(c, "Department", {{"cDepCode", "02"}, {"cDepName", QStringLiteral("销售部")}, {"bDepEnd", 1}});
        // The one row that is not an end level; 11 and 12 below it are.
        insert(c, "Rd_Style", {{"cRdCode", "1"}, {"cRdName", QStringLiteral("入库")}, {"bRdEnd", 0}});
        insert(c, "Rd_Style", {{"cRdCode", "11"}, {"cRdName", QStringLiteral("采购入库")}, {"bRdEnd", 1}});
        insert(c, "Rd_Style", {{"cRdCode", "12"}, {"cRdName", QStringLiteral("产成品入库")}, {"bRdEnd", 1}});
        insert(c, "InventoryClass", {{"cInvCCode", "01"}, {"cInvCName", QStringLiteral("原材料")}});
        insert(c, "InventoryClass", {{"cInvCCode", "02"}, {"cInvCName", QStringLiteral("产成品")}});
        for (auto [code, name] : std::vector<std::pair<const char *, const char *>>{{"1403", "原材料"}, {"1405", "库存商品"}, {"5001", "生产成本"}})
            insert(c, "Code", {{"iYear", kYear}, {"cCode", code}, {"cCode_Name", QString::fromUtf8(name)}, {"bEnd", 1}});
        // A code of the year before: a lookup that forgets to filter by year would find 9999.
        insert(c, "Code", {{"iYear", kYear - 1}, {"cCode", "9999"}, {"cCode_Name", "old"}, {"bEnd", 1}});
    }

    void setOption(const QString &module, const QString &name, const QString &value) { testsession::setOption(*d.conn, module, name, value); }
    void closeDecember(int year) {
        testdb::insert(*d.conn, "Dz_mend", {{"iYear", year}, {"iPeriod", 12}, {"bFlag_Qv", 1}});
    }
    // The year is appended without looking for one already there, so row must leave iYear out. The
    // id returned is the highest AutoID, which is the new row's as long as ids grow.
    qint64 storeRow(const testdb::Row &row) {
        testdb::Row r = row;
        r.push_back({"iYear", kYear});
        testdb::insert(*d.conn, "Qv_OppHead", r);
        return d.conn->scalar(QStringLiteral("SELECT MAX(AutoID) FROM Qv_OppHead")).toLongLong();
    }
    int stored(const QString &where = {}, const db::Params &p = {}) { return testdb::count(*d.conn, "Qv_OppHead", where, p); }

    // A context without a connection, such as the default argument, means the fixture's own ctx.
    Win open(ledgerwick::OppAccContext c = {}) {
        Win w(new ledgerwick::frmOppAccSetup(c.conn ? c : ctx));
        w->resize(1000, 500);
        w->show();
        return w;
    }

    static controls::VouchList *grid(ledgerwick::frmOppAccSetup &w) {
        return w.findChild<controls::VouchList *>(QStringLiteral("Grid"));
    }
    static int col(ledgerwick::frmOppAccSetup &w, const QString &key) { return grid(w)->GetColIndex(key); }
    static QString cell(ledgerwick::frmOppAccSetup &w, int row, const QString &key) { return grid(w)->TextMatrix(row, col(w, key)); }

    // Types into a cell as a user does: Return opens the editor, Return commits.
    static void type(ledgerwick::frmOppAccSetup &w, int row, const QString &key, const QString &text) {
        controls::VouchList *g = grid(w);
        g->setRow(row);
        g->setCol(col(w, key));
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Return);
        auto *ed = qobject_cast<QLineEdit *>(g->editorWidget());
        ASSERT_NE(ed, nullptr) << key.toStdString();
        ed->selectAll();
        // With everything selected, typed text replaces the old content, but an empty text would
        // send no key at all, so Delete does the clearing.
        if (text.isEmpty()) QTest::keyClick(ed, Qt::Key_Delete);
        else typeText(ed, text);
        QTest::keyClick(ed, Qt::Key_Return);
        // Lets work queued by the commit run before the test reads the grid.
        QCoreApplication::processEvents();
    }

    // Clicks a button of the visible toolbar wrapper.
    static void click(ledgerwick::frmOppAccSetup &w, const QString &key) {
        auto *wrapper = w.findChild<controls::ZkToolbar *>(QStringLiteral("CTBCtrl1"));
        QAction *a = nullptr;
        for (QAction *x : wrapper->bar()->actions())
            if (x->objectName() == key) a = x;
        ASSERT_NE(a, nullptr) << key.toStdString();
        a->trigger();
    }

    // Declared first and so destroyed last, after ctx and conn, which refer to its connection.
    testdb::Database d;
    std::shared_ptr<db::Connection> conn;
    ledgerwick::OppAccContext ctx;
    QStringList asked;
    // Action numbers to deny; while it is empty every right is granted.
    QSet<int> refused;
    QStringList released;
};
