// The document selection dialog as a clerk uses it: the list with its digests and count, ticks
// by click, space and typed numbers, select and clear all, print on an empty list, the link box
// and its remembered setting, OK handing the lines to the workbench and keeping the dialog on a
// failure; the digests per document type; the list conditions as the bill list accepts them.
#include "TestDb.h"
#include "ScriptedAnswers.h"
#include "TestForms.h"
#include "TestSession.h"
#include "TestUi.h"

#include "apps/cli/InitDb.h"
#include "common/Session.h"
#include "controls/DocListGrid.h"
#include "controls/SmallControls.h"
#include "controls/Toolbar.h"
#include "db/Catalog.h"
#include "filter/FilterDefinitions.h"
#include "filter/FilterObject.h"
#include "host/UserSettings.h"
#include "messages/MessageService.h"
#include "reference/RefEdit.h"
#include "vouchers/FrmP.h"
#include "vouchers/BillListDigests.h"
#include "vouchers/BillListStore.h"
#include "vouchers/ModPz.h"
#include "vouchers/PzSelection.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

using namespace ledgerwick;
using messages::ScriptedResponder;

namespace {

// The ledger rows take iYear from this constant while their dates are written out as 2025
// literals, so a change of year has to be carried into those dates as well.
constexpr int kYear = 2025;
QString T(const char *s) { return QString::fromUtf8(s); }
// Pasted into a statement this text would close the literal and add a condition that holds for
// every row; bound as a value it is only an odd string that equals nothing in the ledger. A test
// can therefore tell the two apart by the rows that come back.
const QString kInjection = QStringLiteral("x' OR '1'='1");

// Calls seen() each time the watched widget is painted: what a person saw, not only the end.
class PaintWatch : public QObject {
public:
    // The watcher becomes an event filter of the widget, so seen() runs just before the widget
    // handles its paint event. What seen() reads is the state that is about to be drawn.
    PaintWatch(QWidget *w, std::function<void()> seen) : w_(w), seen_(std::move(seen)) { w_->installEventFilter(this); }
    ~PaintWatch() override {
        // The pointer is a QPointer and turns null when the widget is destroyed, so a watcher that
        // outlives its dialog skips the removal.
        if (w_) w_->removeEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) seen_();
        // Returning false lets the event go on to the widget; returning true would swallow the
        // paint.
        return false;
    }

private:
    QPointer<QWidget> w_;
    std::function<void()> seen_;
};

// Gives each test its own database, session and settings file, and the helpers to fill the ledger
// and work the dialog. The tests compare two views of a tick: ticks() reads the grid cells,
// ticked() reads the bSel column of the list table, and the two can differ while a typed tick is
// not yet committed.
class FrmPFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetSession();
        d = testdb::initialised(false, kYear);
        // Written before the session is installed; a test that changes an option later has to call
        // reinstall() for the change to count. This value is the one under which the link box is
        // shown.
        setOption("Qv", "cEstimate", T("月初回冲"));
        testsession::install(c(), kYear);
        session().strSessionNo = QStringLiteral("23");
        for (auto [code, name] : {std::pair{"01", "采购入库单"}, {"08", "其他入库单"}, {"22", "价格调整单"}, {"24", "红字回冲单"},
                                  {"27", "销售发票"}, {"06", "委托代销发货单"}, {"47", "跌价准备单"}})
            testdb::insert(c(), "VouchType", {{"cVouchType", code}, {"cVouchName", T(name)}});
        // The type names under the session's locale. Type 47 has a VouchType row above but no
        // entry here.
        for (auto [code, name] : {std::pair{"采购入库单", "采购入库单"}, {"其他入库单", "其他入库单"}, {"价格调整单", "价格调整单"},
                                  {"红字回冲单", "红字回冲单"}, {"销售发票", "销售发票"}, {"委托代销发货单", "委托代销发货单"}})
            testdb::insert(c(), "Vx_Enum", {{"EnumType", "Qv.VchType"}, {"EnumCode", T(code)}, {"LocaleId", modpz::LocaleId()},
                                            {"EnumName", T(name)}});
        testdb::insert(c(), "Warehouse", {{"cWhCode", "01"}, {"cWhName", T("原料仓")}});
        testdb::insert(c(), "Warehouse", {{"cWhCode", "02"}, {"cWhName", T("成品仓")}});
        testdb::insert(c(), "Rd_Style", {{"cRdCode", "101"}, {"cRdName", T("采购入库")}});
        testdb::insert(c(), "Department", {{"cDepCode", "D1"}, {"cDepName", T("采购部")}});
        testdb::insert(c(), "Inventory", {{"cInvCode", "A"}, {"cInvName", "A"}});
        // The settings live in a temporary directory, so no test reads or changes the real user's
        // file and nothing saved by one test reaches the next.
        settingsDir = std::make_unique<QTemporaryDir>();
        settings = std::make_shared<host::UserSettings>(settingsDir->filePath("user.ini"));
        FrmP::setSettings(settings);
    }
    void TearDown() override {
        // Forms are closed first, while the session, the settings and the database they work on
        // still exist.
        testsession::closeAllForms();
        FrmP::setSettings(nullptr);
        ResetSession();
    }
    db::Connection &c() { return *d.conn; }
    void setOption(const char *module, const char *name, const QString &value) {
        testsession::setOption(c(), QString::fromLatin1(module), QString::fromLatin1(name), value);
    }
    // Installs the session again so that options changed since SetUp take effect. The session
    // number is kept across the call because SetUp assigns it after its own install.
    void reinstall() {
        const QString no = session().strSessionNo;
        testsession::install(c(), kYear);
        session().strSessionNo = no;
    }
    // A ledger row of the login year, admitted to the list; later entries of more replace the defaults.
    qint64 sub(testdb::Row more = {}) {
        testdb::Row r{{"bRdFlag", 1},     {"iYear", kYear},       {"iMonth", 3},          {"cVouType", "01"},
                      {"cVouCode", "R1"}, {"ID", 1},              {"iPZID", 100},         {"cWhCode", "01"},
                      {"cRdCode", "101"}, {"cAccDep", "D1"},      {"cDepCode", "D1"},     {"cInvCode", "A"},
                      {"cBusType", T("普通采购")}, {"dVouDate", "2025-03-05"}, {"dKeepDate", "2025-03-06"},
                      {"cAccounter", "acc"}, {"iAInQuantity", 10}, {"iAInPrice", 100}};
        // Columns named in more replace the defaults, so a test states just what sets its row
        // apart: {"cWhCode", "02"} alone gives a second line of document R1 in another warehouse.
        testdb::overrideColumns(r, more);
        testdb::insert(c(), "Qv_Subsidiary", r);
        // The highest AutoID is that of the row just inserted. Tests use it to link side tables
        // through iQvSubID and to find the line again, since the list carries it as iSrcID and the
        // grid shows it in ColID.
        return c().scalar("SELECT max(AutoID) FROM Qv_Subsidiary").toLongLong();
    }
    // Replaces the whole set-up of a kind, so a test may call it twice for one kind. iOrder counts
    // from 1 in the order of the fields, and an empty list leaves the kind with no rows at all,
    // which is the case where the digest falls back to a memo or type name.
    void digestSet(const QString &kind, const QStringList &fields) {
        c().execute("DELETE FROM Qv_DigestSet WHERE cModule = 'Qv' AND cKind = ?", {kind});
        for (int i = 0; i < fields.size(); ++i)
            testdb::insert(c(), "Qv_DigestSet", {{"cModule", "Qv"}, {"cKind", kind}, {"iOrder", i + 1}, {"cField", fields[i]}});
    }
    QString list() const { return session().strBillListTable; }
    // The digest of a document by its code, after the list and its digests are built.
    QString digestOf(const QString &code) {
        // The aggregate gives one value for a document of several lines, and a digest that is
        // still NULL comes back as an empty string.
        return c().scalar(QStringLiteral("SELECT min(cDigest) FROM %1 WHERE cVouCode = ?").arg(list()), {code}).toString();
    }
    // Runs the two steps in the order they need: the list table must exist before its digests can
    // be written. ASSERT_TRUE works only in a function returning void, and on failure it leaves
    // this helper, not the calling test.
    void buildDigests(const QString &sep = QStringLiteral("_")) {
        ASSERT_TRUE(modpz::MakeBillList({}, {}, {}, {}));
        frmp::FillListDigests(c(), list(), sep);
    }
    // Adds up bSel instead of counting rows, so typed numbers show: a document of two lines with
    // "2" typed on it gives 4. COALESCE turns the NULL sum of no rows into 0. The where text goes
    // into the statement as it is, and values belong in p.
    int ticked(const QString &where = QStringLiteral("1=1"), const db::Params &p = {}) {
        return c().scalar(QStringLiteral("SELECT COALESCE(sum(bSel), 0) FROM %1 WHERE %2").arg(list(), where), p).toInt();
    }

    // The dialog, loaded and shown (not modal: the test acts on it directly).
    FrmP *open(const frmp::BillListInputs &in = {}) {
        // The inputs are set before show() so that they are in place when the dialog loads, and
        // the pending events are run so that a test starts with a filled grid. The dialog has no
        // parent; a test closes it itself or leaves it to TearDown.
        auto *f = new FrmP();
        f->setInputs(in);
        f->show();
        f->activateWindow();
        QApplication::processEvents();
        return f;
    }
    // Row 0 of the grid is the header, so the search starts at 1. Passing the last hit plus one as
    // from finds the next line of the same document; -1 means there is none.
    static int rowOf(FrmP *f, const QString &code, int from = 1) {
        for (int r = from; r < f->grid()->Rows(); ++r)
            if (f->grid()->TextMatrix(r, frmp::ColVouCode) == code) return r;
        return -1;
    }
    static void click(FrmP *f, int row, int col) {
        controls::DocListGrid *g = f->grid();
        // TextMatrix counts the header as row 0 while the model starts with the first data row,
        // hence row - 1: grid row 1 is model row 0. Columns are the same in both.
        const QRect rect = g->visualRect(g->model()->index(row - 1, col));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, rect.center());
        QApplication::processEvents();
    }
    // One entry for each line of the document, in grid order. An unticked cell is empty text, not
    // "0".
    static QStringList ticks(FrmP *f, const QString &code) {
        QStringList out;
        for (int r = 1; r < f->grid()->Rows(); ++r)
            if (f->grid()->TextMatrix(r, frmp::ColVouCode) == code) out << f->grid()->TextMatrix(r, frmp::ColSel);
        return out;
    }

    testdb::Database d;
    std::unique_ptr<QTemporaryDir> settingsDir;
    std::shared_ptr<host::UserSettings> settings;
};

// ---- the conditions ---------------------------------------------------------------------------

TEST(FrmPConditions, LiteralsBecomeValuesInTheirPlace) {
    struct Case {
        QString sql;
        db::Params values;
        QString expectSql;
        QStringList expectValues;
        bool partner;
    };
    // A quoted literal becomes a placeholder and its value is put among the bound values at the
    // same position. In the first case x and y surround two literals, so the values must come out
    // as x, 01, 0'2, y; appending the literals at the end would shift y to the wrong placeholder.
    // The doubled quote is read as one, and plain numbers such as those in substr stay in the
    // text.
    const QList<Case> cases = {
        {" AND a = ? AND b IN ('01', '0''2') AND c = ?", {"x", "y"}, " AND a = ? AND b IN (?, ?) AND c = ?", {"x", "01", "0'2", "y"}, false},
        {" AND upper(Qv_Subsidiary.c) LIKE upper(?) ESCAPE '\\'", {"p%"}, " AND upper(Qv_Subsidiary.c) LIKE upper(?) ESCAPE ?",
         {"p%", "\\"}, false},
        {" AND (Qv_Subsidiary.cVouType = '08' AND substr(Qv_Subsidiary.cBusType, 1, 2) = '调拨')", {},
         " AND (Qv_Subsidiary.cVouType = ? AND substr(Qv_Subsidiary.cBusType, 1, 2) = ?)", {"08", T("调拨")}, true},
        {" AND Qv_Subsidiary.cBusType IN (?)", {T("组装入库")}, " AND Qv_Subsidiary.cBusType IN (?)", {T("组装入库")}, true},
        {"", {}, "", {}, false},
    };
    for (const Case &cs : cases) {
        const modpz::Condition got = frmp::ToListCondition({cs.sql, cs.values}, true);
        EXPECT_EQ(got.sql, cs.expectSql);
        QStringList values;
        for (const QVariant &v : got.values) values << v.toString();
        EXPECT_EQ(values, cs.expectValues) << cs.sql.toStdString();
        // The flag is expected where cBusType is tested for a transfer or an assembly, whether the
        // name stood in the text as a literal or came as a bound value.
        EXPECT_EQ(got.partnerTypes, cs.partner) << cs.sql.toStdString();
        // The rewritten text must also pass the bill list's own check, or the list could not be
        // built from it.
        EXPECT_NO_THROW(got.check(modpz::Source::Ledger)) << got.sql.toStdString();
    }
}

// Every filter item with an injection string: the bill list takes all four conditions, runs
// them, and lists nothing; without values the document is listed.
TEST_F(FrmPFixture, InjectionInEveryFilterItemReachesTheListAsData) {
    sub();
    testdb::insert(c(), "Customer", {{"cCusCode", "C1"}, {"cCCCode", kInjection}});
    filter::FilterObject f(*filter::findDefinition(filter::DocumentSelectionId));
    // A date range gets a real date. The other items get two texts joined by a tab, the second
    // ending in the pattern characters %, _ and the backslash, and those with a range input get an
    // upper end too.
    for (filter::FilterItem *item : f.items()) {
        if (item->kind() == filter::ItemKind::DateRange) item->varValue = "2025-01-01";
        else item->varValue = kInjection + "\t" + kInjection + "%_\\";
        if (item->RangeInput() && item->kind() != filter::ItemKind::DateRange) item->varValue2 = kInjection;
    }
    const pzsel::FilterReading r = pzsel::ReadFilter(f);
    const frmp::BillListInputs in = frmp::ToBillListInputs(pzsel::BuildSelectionWhere(f, r, {}));
    // With no quote left in the four statements, the text from the filter can only be in the bound
    // values.
    for (const modpz::Condition *cond : {&in.sub, &in.en, &in.ex, &in.dec}) EXPECT_FALSE(cond->sql.contains('\''));
    ScriptedResponder boxes;
    ASSERT_TRUE(modpz::MakeBillList(in.sub, in.en, in.ex, in.dec));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(testdb::count(c(), list()), 0);
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary"), 1);

    // The counterpart to the empty result above: the same road without values lists the one ledger
    // row, so it was the conditions that kept it out.
    filter::FilterObject empty(*filter::findDefinition(filter::DocumentSelectionId));
    const frmp::BillListInputs open = frmp::ToBillListInputs(pzsel::BuildSelectionWhere(empty, pzsel::ReadFilter(empty), {}));
    ASSERT_TRUE(modpz::MakeBillList(open.sub, open.en, open.ex, open.dec));
    EXPECT_EQ(testdb::count(c(), list()), 1);
}

// Chosen types, business types, warehouses, dates and partner classes, as the workbench hands
// them on: the list holds what they name, transfers with their other halves.
TEST_F(FrmPFixture, FilterChoicesNarrowTheList) {
    // The classes differ so that the underscore matters. Read as a wildcard, a filter on "0_"
    // would find 021 as well as 0_1; read literally it finds V1 alone.
    testdb::insert(c(), "Vendor", {{"cVenCode", "V1"}, {"cVCCode", "0_1"}});
    testdb::insert(c(), "Vendor", {{"cVenCode", "V2"}, {"cVCCode", "021"}});
    sub({{"cVouCode", "R1"}, {"cVenCode", "V1"}});
    sub({{"cVouCode", "R2"}, {"cVenCode", "V2"}, {"cWhCode", "02"}, {"iPZID", 101}, {"ID", 2}});
    // Q8 and Q9 are the two halves of one transfer, tied by the business code B1. Q9 is the issue,
    // so it carries outgoing amounts and its incoming defaults are set to NULL.
    sub({{"cVouCode", "Q8"}, {"cVouType", "08"}, {"cBusType", T("调拨入库")}, {"cBusCode", "B1"}, {"iPZID", 102}, {"ID", 3}});
    sub({{"cVouCode", "Q9"}, {"cVouType", "09"}, {"cBusType", T("调拨出库")}, {"cBusCode", "B1"}, {"iPZID", 103}, {"ID", 4},
         {"bRdFlag", 0}, {"iAOutQuantity", 10}, {"iOutCost", 5}, {"iAInQuantity", QVariant()}, {"iAInPrice", QVariant()}});
    struct Case {
        const char *what;
        QList<std::tuple<QString, QString, QString>> values;
        QStringList codes;
    };
    // Both ends of a date range count: from 2025-03-05 to 2025-03-05 still finds the rows of that
    // day. An empty second value leaves the range open. The last case names only the receipt side,
    // and the issue Q9 must come along.
    const QList<Case> cases = {
        {"nothing chosen", {}, {"Q8", "Q9", "R1", "R2"}},
        {"receipts", {{"qv_subsidiary.cVouType", "01", ""}}, {"R1", "R2"}},
        {"a warehouse", {{"qv_subsidiary.cWhCode", "02", ""}}, {"R2"}},
        {"document dates", {{"qv_subsidiary.dVouDate", "2025-03-05", "2025-03-05"}}, {"Q8", "Q9", "R1", "R2"}},
        {"no date matches", {{"qv_subsidiary.dVouDate", "2025-04-01", ""}}, {}},
        {"vendor class, _ literal", {{"Vendor.cVCCode", "0_", ""}}, {"R1"}},
        {"a transfer receipt brings its issue", {{"qv_subsidiary.cBusType", T("调拨入库"), ""}}, {"Q8", "Q9"}},
    };
    for (const Case &cs : cases) {
        filter::FilterObject f(*filter::findDefinition(filter::DocumentSelectionId));
        for (const auto &[k, v, v2] : cs.values) f.SetValue(k, v, v2);
        const frmp::BillListInputs in = frmp::ToBillListInputs(pzsel::BuildSelectionWhere(f, pzsel::ReadFilter(f), {}));
        ASSERT_TRUE(modpz::MakeBillList(in.sub, in.en, in.ex, in.dec)) << cs.what;
        QStringList got;
        for (const auto &row : c().query(QStringLiteral("SELECT DISTINCT cVouCode FROM %1 ORDER BY cVouCode").arg(list())).rows())
            got << row.value(0).toString();
        EXPECT_EQ(got, cs.codes) << cs.what;
    }
}

// ---- digests ----------------------------------------------------------------------------------

TEST_F(FrmPFixture, DigestsByDocumentType) {
    testdb::insert(c(), "Customer", {{"cCusCode", "C1"}, {"cCusName", T("甲客户")}});
    testdb::insert(c(), "Customer", {{"cCusCode", "C2"}, {"cCusName", T("乙客户")}});
    // The field names differ in case from the column names elsewhere and must still be found.
    // Dates are written with dots, and each filled element is followed by the separator, the last
    // one too.
    digestSet("01", {"dvoudate", "cPurOrderCode", "cwhname"});
    sub({{"cVouCode", "R1"}, {"cPurOrderCode", "PO1"}, {"cCusCode", "C1"}});
    sub({{"cVouCode", "R2"}, {"iPZID", 101}, {"ID", 2}});  // no order code: no doubled separator
    // the same head id in another type: each document reads its own ledger row
    digestSet("08", {"ccusname", "cVouCode", "nosuchfield", "cDefine4"});
    // Q1 shares iPZID 100 with R1 but has another customer, so a digest read by the head id alone
    // could show the wrong name. The unknown field in its set-up adds neither text nor separator.
    sub({{"cVouCode", "Q1"}, {"cVouType", "08"}, {"iPZID", 100}, {"ID", 3}, {"cCusCode", "C2"}, {"cDefine4", "2025-02-01"}});
    // an empty set-up: the memo, else the type name
    digestSet("22", {});
    for (auto [code, memo, id] : {std::tuple{"J1", "memo text", 4}, {"J2", "", 5}}) {
        const qint64 a = sub({{"cVouCode", code}, {"cVouType", "22"}, {"iPZID", 200 + id}, {"ID", id}, {"cMemo", memo}});
        testdb::insert(c(), "Qv_Subsidiary_STSub", {{"iQvSubID", a}, {"fLaborStdPrice", 2}});
    }
    // sales invoices take kind 26, consignment dispatches kind 05, a digest is cut at 60
    digestSet("26", {"cVouchName", "cdigsetdefine1"});
    // Kind 27 is filled only to show that it is not used: taken from here, the digest of S1 would
    // be "S1_".
    digestSet("27", {"cVouCode"});
    // The fixed text is trimmed at both ends and its quote is kept, giving "fixed' text". The row
    // for the other locale below must not be picked.
    testdb::insert(c(), "Vx_VouchersDigestDefine", {{"cMakeType", "26"}, {"cSubID", "Qv"}, {"cField", "cdigsetdefine1"},
                                                     {"LocaleId", modpz::LocaleId()}, {"cFieldValue", " fixed' text "}});
    testdb::insert(c(), "Vx_VouchersDigestDefine", {{"cMakeType", "26"}, {"cSubID", "Qv"}, {"cField", "cdigsetdefine1"},
                                                     {"LocaleId", "1033"}, {"cFieldValue", "other locale"}});
    sub({{"cVouCode", "S1"}, {"cVouType", "27"}, {"iPZID", 300}, {"ID", 6}});
    digestSet("05", {"cMemo"});
    // Seventy characters plus the separator are cut to 60, so the stored digest ends without a
    // separator.
    sub({{"cVouCode", "F1"}, {"cVouType", "06"}, {"iPZID", 301}, {"ID", 7}, {"cMemo", QString(70, 'm')}});
    buildDigests("_");

    EXPECT_EQ(digestOf("R1"), T("2025.03.05_PO1_原料仓_"));
    EXPECT_EQ(digestOf("R2"), T("2025.03.05_原料仓_"));
    EXPECT_EQ(digestOf("Q1"), T("乙客户_Q1_2025.02.01_"));
    EXPECT_EQ(digestOf("J1"), T("memo text"));
    EXPECT_EQ(digestOf("J2"), T("价格调整单"));
    EXPECT_EQ(digestOf("S1"), T("销售发票_fixed' text_"));
    EXPECT_EQ(digestOf("F1"), QString(60, 'm'));

    // every type is written in one pass; when that pass fails, each type by its own statement
    const auto digests = [&] {
        QStringList out;
        for (const char *code : {"R1", "R2", "Q1", "J1", "J2", "S1", "F1"}) out << digestOf(code);
        return out;
    };
    const QStringList written = digests();
    const QString clear = QStringLiteral("UPDATE %1 SET cDigest = NULL").arg(list());
    // The digests are emptied before each further run; otherwise the values of the run before
    // would pass for new ones.
    c().execute(clear);
    // The number of statements in a sound run is measured instead of written down, so the
    // failpoint can be placed by its distance from the end.
    const qint64 start = c().statementCount();
    frmp::FillListDigests(c(), list(), "_");
    const qint64 count = c().statementCount() - start;
    ASSERT_EQ(digests(), written);
    c().execute(clear);
    c().armFailpoint(count - 1);  // the pass: only the type names of digests left empty follow it
    frmp::FillListDigests(c(), list(), "_");
    EXPECT_TRUE(c().failpointFired());
    c().armFailpoint(0);
    EXPECT_EQ(digests(), written);
}

TEST_F(FrmPFixture, DigestSeparatorAndFixedTextsAreData) {
    digestSet("01", {"cVouCode", "cdigsetdefine2", "cMemo"});
    // The name here is spelt with other capitals than in the set-up above, and the lookup must
    // still match it.
    testdb::insert(c(), "Vx_VouchersDigestDefine", {{"cMakeType", "01"}, {"cSubID", "Qv"}, {"cField", "cDigSetDefine2"},
                                                     {"LocaleId", modpz::LocaleId()}, {"cFieldValue", "  "}});
    sub({{"cVouCode", "R1"}, {"cMemo", kInjection}});
    buildDigests("'");
    // a blank fixed text still brings its separator
    EXPECT_EQ(digestOf("R1"), "R1''" + kInjection + "'");
    // the option: empty gives "_"
    setOption("Dz", "cSepChar", "");
    reinstall();
    EXPECT_EQ(frmp::DigestSeparator(), "_");
    setOption("Dz", "cSepChar", "/");
    reinstall();
    EXPECT_EQ(frmp::DigestSeparator(), "/");
    // kinds
    for (auto [type, kind] : {std::pair{"27", "26"}, {"06", "05"}, {"0411", "25"}, {"2501", "25"}, {"08", "08"}})
        EXPECT_EQ(frmp::DigestKind(type), kind);
}

TEST_F(FrmPFixture, ProvisionAndBusinessTypeDigests) {
    testdb::insert(c(), "Qv_DecReady", {{"ID", 9}, {"cDecCode", "P1"}, {"cDefine1", "d1"}, {"dDate", "2025-03-01"}});
    // The table is made by hand with the columns these digests need, so both functions can be
    // called on known rows without building a list. Row 1 is tied to the provision record through
    // MainID 9.
    c().execute(QStringLiteral("CREATE TABLE %1 (AutoID INTEGER, cVouType VARCHAR(20), cVouCode VARCHAR(40), cVouchName VARCHAR(60), "
                               "MainID INTEGER, id INTEGER, cWhcode VARCHAR(20), cRdCode VARCHAR(20), cBusType VARCHAR(60), "
                               "cMemo VARCHAR(255), cAccDepName VARCHAR(255), dVouDate VARCHAR(10), cDigest VARCHAR(120))")
                    .arg("qv_digest_t"));
    c().execute("INSERT INTO qv_digest_t (AutoID, cVouType, cVouCode, cVouchName, MainID, cWhcode, cBusType) VALUES "
                "(1, '47', 'P1', 'prov', 9, '01', ''), (2, '08', 'Q8', 'recv', 1, '', '调拨入库'), (3, '09', 'Q9', NULL, 2, '01', '调拨出库')");
    digestSet("47", {"cDefine1", "dDate", "cvouchname"});
    frmp::DigestProvisionDocuments(c(), "qv_digest_t", "_");
    // the date element is the list's document date (none here)
    EXPECT_EQ(c().scalar("SELECT cDigest FROM qv_digest_t WHERE AutoID = 1").toString(), "d1_prov_");
    // the business road: the separator follows even an empty name
    digestSet("12", {"cVouchName", "cWhName"});
    frmp::DigestByBusinessType(c(), "qv_digest_t", T("调拨"), "_");
    EXPECT_EQ(c().scalar("SELECT cDigest FROM qv_digest_t WHERE AutoID = 2").toString(), "recv__");
    EXPECT_EQ(c().scalar("SELECT cDigest FROM qv_digest_t WHERE AutoID = 3").toString(), T("_原料仓_"));
    // provision documents with an empty set-up: their type name
    digestSet("47", {});
    frmp::DigestProvisionDocuments(c(), "qv_digest_t", "_");
    EXPECT_EQ(c().scalar("SELECT cDigest FROM qv_digest_t WHERE AutoID = 1").toString(), "prov");
}

// ---- the dialog -------------------------------------------------------------------------------

TEST_F(FrmPFixture, LoadShowsTheDocumentsWithCountAndColumns) {
    digestSet("01", {"cVouCode"});
    sub({{"cVouCode", "R1"}});
    sub({{"cVouCode", "R1"}, {"cWhCode", "02"}});
    sub({{"cVouCode", "R2"}, {"iPZID", 101}, {"ID", 2}});
    FrmP *f = open();
    controls::DocListGrid *g = f->grid();
    // Three lines and the header make four rows. The count in the status bar is of lines as well:
    // R1 has two, so it says 3 for two documents.
    ASSERT_EQ(g->Rows(), 4);
    EXPECT_EQ(g->Cols(), 21);
    EXPECT_EQ(f->statusBar()->PanelText(0),
              messages::MessageService::instance().GetTextWithArgs("Y6.Qv.DORVEL.APP.02041014", {"3"}));
    EXPECT_EQ(g->TextMatrix(rowOf(f, "R1"), frmp::ColDigest), "R1_");
    EXPECT_EQ(g->TextMatrix(0, frmp::ColID), "ID");
    // A width of 0 hides a column, though its text can still be read through TextMatrix.
    for (int col : {8, 9, 10, 13, 15, 17, 18}) EXPECT_EQ(g->ColWidth(col), 0) << col;
    for (int col : {0, 1, 3, 20}) EXPECT_GT(g->ColWidth(col), 0) << col;
    EXPECT_TRUE(g->model()->data(g->model()->index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_EQ(f->windowTitle(), T("选择单据"));

    // a header click sorts and ticks nothing
    QHeaderView *h = g->horizontalHeader();
    // The point lies five pixels inside the column's header section; the position is taken in
    // viewport coordinates, so it holds for a scrolled grid too.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(frmp::ColVouCode) + 5, 5));
    QStringList codes;
    for (int r = 1; r < g->Rows(); ++r) codes << g->TextMatrix(r, frmp::ColVouCode);
    EXPECT_EQ(codes, (QStringList{"R1", "R1", "R2"}));
    EXPECT_EQ(ticked(), 0);
    for (int r = 1; r < g->Rows(); ++r) EXPECT_TRUE(g->TextMatrix(r, frmp::ColSel).isEmpty());
}

TEST_F(FrmPFixture, AnEmptyListRefusesPrintAndClosesOnOk) {
    FrmP *f = open();
    QPointer<FrmP> alive(f);
    EXPECT_EQ(f->grid()->Rows(), 1);
    EXPECT_EQ(f->statusBar()->PanelText(0),
              messages::MessageService::instance().GetTextWithArgs("Y6.Qv.DORVEL.APP.02041014", {"0"}));
    ScriptedResponder boxes;
    // Print, preview and output are refused with one message each, and the preview menu entry
    // below adds the fourth.
    for (const char *key : {"ButPrint", "ButPre", "ButOut"}) f->RunCommand(QString::fromLatin1(key));
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown()[0].text, messages::MessageService::instance().GetText("Y6.Qv.DORVEL.06401"));
    f->RunMenu("TlbMenuPreviewV11");
    EXPECT_EQ(boxes.shown().size(), 4);
    f->RunCommand("ButSelAll");
    f->RunCommand("Vouch");
    f->RunCommand("Ok");
    QApplication::processEvents();
    // Either outcome counts as closed: the dialog may have been deleted, which nulls the QPointer,
    // or merely hidden.
    EXPECT_TRUE(!alive || !alive->isVisible());
    EXPECT_TRUE(session().strSelectBillsTable.isEmpty());  // nothing built
}

TEST_F(FrmPFixture, ClicksTickWholeDocuments) {
    sub({{"cVouCode", "R1"}});
    sub({{"cVouCode", "R1"}, {"cWhCode", "02"}});
    sub({{"cVouCode", "R2"}, {"iPZID", 101}, {"ID", 2}});
    // two reversal lines of one code: each line is a document of its own
    const qint64 h1 = sub({{"cVouCode", "H1"}, {"cVouType", "24"}, {"iPZID", 400}, {"ID", 8}});
    sub({{"cVouCode", "H1"}, {"cVouType", "24"}, {"iPZID", 400}, {"ID", 9}});
    FrmP *f = open();
    ASSERT_EQ(f->grid()->Rows(), 6);
    const int r1 = rowOf(f, "R1");

    // a click on a data column toggles the document, in the grid and in the table
    click(f, r1, frmp::ColWhName);
    EXPECT_EQ(ticks(f, "R1"), (QStringList{"1", "1"}));
    EXPECT_EQ(ticks(f, "R2"), (QStringList{""}));
    EXPECT_EQ(ticked("cVouCode = 'R1'"), 2);
    EXPECT_EQ(ticked("cVouCode <> 'R1'"), 0);
    // The second line of R1 is clicked this time. It clears both lines, so any line of a document
    // acts for the whole of it.
    click(f, rowOf(f, "R1", r1 + 1), frmp::ColVouCode);
    EXPECT_EQ(ticks(f, "R1"), (QStringList{"", ""}));
    EXPECT_EQ(ticked(), 0);

    // the reversal line goes alone
    int hRow = -1;
    // The code H1 stands on two rows, so the line is found by its ledger id.
    for (int r = 1; r < f->grid()->Rows(); ++r)
        if (f->grid()->TextMatrix(r, frmp::ColID) == QString::number(h1)) hRow = r;
    ASSERT_GT(hRow, 0);
    click(f, hRow, frmp::ColVouchName);
    EXPECT_EQ(ticked("iSrcID = ?", {h1}), 1);
    EXPECT_EQ(ticked(), 1);
    EXPECT_EQ(ticks(f, "H1").count("1"), 1);
    // a typed tick on it is stored for that line too, not for the whole code
    click(f, hRow, frmp::ColSel);
    ASSERT_TRUE(f->tickEditor()->isVisible());
    f->tickEditor()->selectAll();
    typeText(f->tickEditor(), "3");
    // Leaving the cell commits the typed number. The same click also ticks R2, which is why the
    // checks that follow look at H1 alone.
    click(f, rowOf(f, "R2"), frmp::ColVouCode);
    EXPECT_EQ(ticked("iSrcID = ?", {h1}), 3);
    // The sum over both lines is still 3, so the other line of the code kept 0.
    EXPECT_EQ(ticked("cVouCode = 'H1'"), 3);
    EXPECT_EQ(ticks(f, "H1").count("3"), 1);
    click(f, rowOf(f, "R2"), frmp::ColVouCode);  // R2 back to unticked
    // A click on a data column clears a tick of 3 just as it clears a 1.
    click(f, hRow, frmp::ColVouchName);          // and the line

    EXPECT_EQ(ticked(), 0);
    // select all, clear all
    f->toolbar()->clickButton("ButSelAll");
    EXPECT_EQ(ticked(), 5);
    EXPECT_EQ(ticks(f, "R2"), (QStringList{"1"}));
    f->toolbar()->clickButton("ButDelAll");
    EXPECT_EQ(ticked(), 0);
    EXPECT_EQ(ticks(f, "R1"), (QStringList{"", ""}));
}

TEST_F(FrmPFixture, TypedTicksAreCommittedWhenTheCellIsLeft) {
    sub({{"cVouCode", "R1"}});
    sub({{"cVouCode", "R1"}, {"cWhCode", "02"}});
    sub({{"cVouCode", "R2"}, {"iPZID", 101}, {"ID", 2}});
    struct Case {
        QString typed;
        int stored;
    };
    // the editor refuses quotes; what it takes stays data
    for (const Case &cs : {Case{"2", 2}, Case{"ab", 0}, Case{"7" + kInjection, 7}, Case{"", 0}}) {
        FrmP *f = open();
        const int r1 = rowOf(f, "R1");
        // an empty tick cell: the click ticks the document and opens the editor on it
        click(f, r1, frmp::ColSel);
        reference::RefEdit *ed = f->tickEditor();
        ASSERT_TRUE(ed->isVisible());
        EXPECT_EQ(ticked("cVouCode = 'R1'"), 2);
        // The click has already put a 1 in the cell; it is removed first so that the typed text
        // stands alone.
        ed->selectAll();
        QTest::keyClick(ed, Qt::Key_Delete);
        typeText(ed, cs.typed);
        // the grid follows the editor at once, the table when the cell is left
        EXPECT_EQ(ticks(f, "R1"), (QStringList{ed->text(), ed->text()}));
        click(f, rowOf(f, "R2"), frmp::ColVouCode);
        EXPECT_FALSE(ed->isVisible());
        EXPECT_EQ(ticked("cVouCode = 'R1'"), cs.stored * 2) << cs.typed.toStdString();
        // This relies on each round opening with no ticks. Were R2 still ticked from the round
        // before, the click would clear it.
        EXPECT_EQ(ticked("cVouCode = 'R2'"), 1);
        f->close();
        QApplication::processEvents();
    }
    // The typed text has neither removed nor added rows in the list or the ledger.
    EXPECT_EQ(testdb::count(c(), list()), 3);
    EXPECT_EQ(testdb::count(c(), "Qv_Subsidiary"), 3);
}

TEST_F(FrmPFixture, SpaceTicksOnlyDocumentsWithoutWarehouse) {
    sub({{"cVouCode", "R1"}});
    const qint64 j = sub({{"cVouCode", "J1"}, {"cVouType", "22"}, {"iPZID", 500}, {"ID", 5}});
    testdb::insert(c(), "Qv_Subsidiary_STSub", {{"iQvSubID", j}, {"fLaborStdPrice", 2}});
    FrmP *f = open();
    controls::DocListGrid *g = f->grid();
    g->setFocus();
    // Space acts on the current cell, so the test moves it from row to row. On R1 the key does
    // nothing; on the price adjustment J1 it ticks, and a second press clears the tick.
    g->setCurrentIndex(g->model()->index(rowOf(f, "R1") - 1, frmp::ColVouCode));
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_EQ(ticked(), 0);
    g->setCurrentIndex(g->model()->index(rowOf(f, "J1") - 1, frmp::ColVouCode));
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_EQ(ticked("cVouCode = 'J1'"), 1);
    EXPECT_EQ(ticks(f, "J1"), (QStringList{"1"}));
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_EQ(ticked(), 0);
}

TEST_F(FrmPFixture, LinkBoxFollowsTheOptionAndTheUsersSetting) {
    sub();
    struct Case {
        const char *estimate;
        QString saved;
        bool shown;
        int value;
    };
    // Under the first option the box is hidden and stays 0 although a 1 is saved. Under the other
    // it takes the saved value, or 0 when nothing is saved.
    for (const Case &cs : {Case{"单到补差", "1", false, 0}, Case{"月初回冲", "1", true, 1}, Case{"月初回冲", "", true, 0}}) {
        setOption("Qv", "cEstimate", T(cs.estimate));
        reinstall();
        // Without this the last case would still find the 1 saved by the case before it.
        settings->store().clear();
        if (!cs.saved.isEmpty()) settings->SaveSetting("Settings", "MakePzLinkBill", cs.saved);
        FrmP *f = open();
        EXPECT_EQ(f->linkBox()->isVisible(), cs.shown) << cs.estimate;
        EXPECT_EQ(f->linkBox()->Value(), cs.value) << cs.estimate;
        f->close();
        QApplication::processEvents();
    }
}

TEST_F(FrmPFixture, OkBuildsTheSelectionRemembersTheBoxAndKeepsTheDialogOnFailure) {
    sub({{"cVouCode", "R1"}});
    sub({{"cVouCode", "R2"}, {"iPZID", 101}, {"ID", 2}});
    {  // a failure while confirming: its text is shown, the dialog stays with its ticks
        FrmP *f = open();
        QPointer<FrmP> alive(f);
        click(f, rowOf(f, "R1"), frmp::ColVouCode);
        f->linkBox()->setValue(1);
        // With the list table renamed under the open dialog, confirming fails in the database. The
        // grid already holds its rows, so the ticks can still be read afterwards.
        c().execute(QStringLiteral("ALTER TABLE %1 RENAME TO qv_gone").arg(list()));
        ScriptedResponder boxes;
        f->toolbar()->clickButton("Ok");
        QApplication::processEvents();
        EXPECT_EQ(boxes.shown().size(), 1);
        ASSERT_TRUE(alive && alive->isVisible());
        EXPECT_EQ(ticks(f, "R1"), (QStringList{"1"}));
        // The box was set to 1 but must not be remembered when confirming fails. The default
        // passed here is "0", so a missing entry counts as unchanged too.
        EXPECT_TRUE(settings->GetSetting("Settings", "MakePzLinkBill", "0") == "0");
        // The name is put back before the dialog is closed and the second part opens its own.
        c().execute(QStringLiteral("ALTER TABLE qv_gone RENAME TO %1").arg(list()));
        f->close();
        QApplication::processEvents();
    }
    {  // a sound confirmation: the selection of the ticked document, the box remembered, closed
        FrmP *f = open();
        QPointer<FrmP> alive(f);
        click(f, rowOf(f, "R2"), frmp::ColVouCode);
        f->linkBox()->setValue(1);
        QStringList painted;
        // The texts are collected while OK is still running; looking at the bar afterwards would
        // show only its last state. The dialog may be gone before the watcher is, which its
        // destructor allows for.
        PaintWatch watch(f->statusBar(), [&] { painted << f->statusBar()->PanelText(0); });
        ScriptedResponder boxes;
        f->toolbar()->clickButton("Ok");
        QApplication::processEvents();
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
        EXPECT_TRUE(!alive || !alive->isVisible());
        ASSERT_FALSE(session().strSelectBillsTable.isEmpty());
        EXPECT_EQ(c().scalar(QStringLiteral("SELECT min(cVouCode) FROM %1").arg(session().strSelectBillsTable)).toString(), "R2");
        // Just R2 is selected: the tick on R1 from the failed attempt has not carried over into
        // the new dialog.
        EXPECT_EQ(testdb::count(c(), session().strSelectBillsTable), 1);
        EXPECT_TRUE(db::tableExists(c(), session().strMakePzTable));
        EXPECT_EQ(settings->GetSetting("Settings", "MakePzLinkBill", "0"), "1");
        // the status bar showed the build step by step while it ran
        const QString total = QString::number(modpz::PzLineSteps().size() + 2);
        const auto step = [&](int n) {
            return messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.FrmP.Building"), {QString::number(n), total});
        };
        // The first and last steps are looked for among the painted texts, since the bar may be
        // painted more often than once for each step.
        EXPECT_TRUE(painted.contains(step(1)));
        EXPECT_TRUE(painted.contains(step(total.toInt())));
    }
}

// The settlement checks' refusal reaches the clerk under the dialog's caption; nothing is built
// and the dialog stays with its ticks.
TEST_F(FrmPFixture, OkShowsTheSettlementRefusalAndKeepsTheDialog) {
    // a receipt settled against an invoice with a clue
    testdb::insert(c(), "RdRecord01", {{"ID", 100}, {"cBusType", T("普通采购")}});
    testdb::insert(c(), "RdRecords01", {{"AutoID", 1}, {"ID", 100}, {"cInvCode", "A"}, {"iQuantity", 10},
                                        {"iSQuantity", 10}, {"bCosting", 1}, {"cbAccounter", "acc"}});
    sub({{"ID", 1}, {"cVouCode", "R1"}, {"psvsid", 10}});
    testdb::insert(c(), "PurSettleVouch", {{"PSVID", 1}, {"cSettleType", "01"}, {"bFirst", 0}});
    testdb::insert(c(), "PurSettleVouchs", {{"ID", 10}, {"PSVID", 1}, {"iRdsID", 1}, {"cUpSoType", "01"},
                                            {"iBsID", 20}, {"iSVQuantity", 10}, {"bAccount", 1}});
    testdb::insert(c(), "PurBillVouch", {{"PBVID", 200}, {"cPBVVerifier", "boss"}});
    testdb::insert(c(), "PurBillVouchs", {{"ID", 20}, {"PBVID", 200}, {"dSDate", "2025-03-10"}, {"cClue", "C"}});

    FrmP *f = open();
    QPointer<FrmP> alive(f);
    click(f, rowOf(f, "R1"), frmp::ColVouCode);
    f->linkBox()->setValue(1);  // the checks of linked bills
    ScriptedResponder boxes;
    f->toolbar()->clickButton("Ok");
    QApplication::processEvents();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, messages::MessageService::instance().GetText("Y6.Qv.DORVEL.06032"));
    EXPECT_EQ(boxes.shown()[0].title, f->Caption());
    ASSERT_TRUE(alive && alive->isVisible());
    EXPECT_EQ(ticks(f, "R1"), (QStringList{"1"}));
    EXPECT_TRUE(session().strMakePzTable.isEmpty());
    f->close();
    QApplication::processEvents();
}

TEST_F(FrmPFixture, VouchOpensTheCurrentRowsDocument) {
    // ID 100 matches the default iPZID of sub(), which ties the ledger row to this receipt.
    testdb::insert(c(), "RdRecord01", {{"ID", 100}, {"cCode", "R1"}});
    sub({{"cVouCode", "R1"}});
    FrmP *f = open();
    // Clearing the selection leaves the view's current index where it is, so the command has to go
    // by the current row and not by selected cells.
    f->grid()->clearSelection();
    f->toolbar()->clickButton("Vouch");
    ASSERT_TRUE(f->lastViewer());
    EXPECT_TRUE(f->lastViewer()->isVisible());
    // The viewer is a window of its own and is closed here instead of being left open behind the
    // dialog.
    f->lastViewer()->close();
}

} // namespace
