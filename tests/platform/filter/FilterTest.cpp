/*
 * Checks how filter items turn entered values into SQL conditions with bound parameters, and how
 * the filter dialog runs under a script. The FilterObject tests set values, give items a group
 * token and read back the fragment for that token; one runs the condition against a real table.
 * The dialog tests queue their steps first, then call OpenFilter, which plays them and reports
 * whether the filter was confirmed. The values are afterwards read from the service's filter, and
 * Recorder logs the callbacks in the order they arrive.
 */
#include "TestDb.h"
#include "ScriptedAnswers.h"
#include "filter/FilterDialog.h"
#include "filter/FilterSrv.h"
#include "messages/MessageService.h"
#include "reference/PickDialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>

namespace {

// Builds a new filter for each call, so values and group tokens set in one case don't reach the
// next. The definition must exist, since its pointer is dereferenced at once.
filter::FilterObject docFilter() { return filter::FilterObject(*filter::findDefinition(filter::DocumentSelectionId)); }

TEST(FilterObject, TheDefinitionAndItsItems) {
    filter::FilterObject f = docFilter();
    ASSERT_EQ(f.Count(), 15);
    // Positions count from 1: with 15 items, 0 and 16 both lie outside and give a null pointer
    // instead of throwing.
    EXPECT_EQ(f.Item(1)->Name(), "qv_subsidiary.cVouType");
    EXPECT_EQ(f.Item(15)->Name(), "qv_subsidiary.cCusCode");
    EXPECT_EQ(f.Item(0), nullptr);
    EXPECT_EQ(f.Item(16), nullptr);
    EXPECT_EQ(f.Item("QV_SUBSIDIARY.CWHCODE"), f.Item(7));  // by key without regard to case
    EXPECT_TRUE(f.Item(1)->IsMultSel());
    EXPECT_TRUE(f.Item("qv_subsidiary.dVouDate")->RangeInput());
    // Setting a value under an unknown key throws, so a mistyped key can't silently drop a
    // condition.
    EXPECT_THROW(f.SetValue("nothing.here", "1"), db::DbError);
    EXPECT_NE(filter::findDefinition("fda66b8a-c8df-4f0e-8dfa-fa0c6df0260e"), nullptr);
    for (filter::FilterItem *item : f.items()) EXPECT_NE(item->caption(), QString()) << item->Name().toStdString();
}

TEST(FilterObject, ConditionsCarryValuesBesideTheText) {
    struct Case {
        QString key, value, value2, sql;
        db::Params values;
    };
    const QList<Case> cases = {
        {"qv_subsidiary.cWhCode", " 01\t\t02 ", "", "qv_subsidiary.cWhCode IN (?, ?)", {"01", "02"}},
        {"qv_subsidiary.cVouCode", "A1", "", "qv_subsidiary.cVouCode >= ?", {"A1"}},
        {"qv_subsidiary.cVouCode", "", "B9", "qv_subsidiary.cVouCode <= ?", {"B9"}},
        {"qv_subsidiary.dKeepDate", "2026-01-01", "2026-01-31", "qv_subsidiary.dKeepDate >= ? AND qv_subsidiary.dKeepDate <= ?",
         {"2026-01-01", "2026-01-31"}},
        {"Inventory.cInvCCode", "0_1%\\", "", "upper(Inventory.cInvCCode) LIKE upper(?) ESCAPE '\\'", {"0\\_1\\%\\\\%"}},
        {"qv_subsidiary.cCusCode", "C' OR 1=1 --", "", "qv_subsidiary.cCusCode = ?", {"C' OR 1=1 --"}},
        {"qv_subsidiary.cAccounter", "   ", "", "", {}},
    };
    for (const Case &c : cases) {
        filter::FilterObject f = docFilter();
        f.SetValue(c.key, c.value, c.value2);
        // The token decides which group an item's condition goes to: it comes back for 3, while
        // group 1 stays empty.
        f.Item(c.key)->LngGrouptoken = 3;
        const filter::SqlFragment got = f.GetWhereWithToken(3);
        EXPECT_EQ(got.sql, c.sql) << c.key.toStdString();
        EXPECT_EQ(got.values, c.values) << c.key.toStdString();
        EXPECT_TRUE(f.GetWhereWithToken(1).isEmpty());
    }
    // several items of one group join by AND, in item order
    filter::FilterObject f = docFilter();
    f.SetValue("qv_subsidiary.cSTCode", "S1");
    f.SetValue("qv_subsidiary.cWhCode", "01");
    f.Item("qv_subsidiary.cSTCode")->LngGrouptoken = 2;
    f.Item("qv_subsidiary.cWhCode")->LngGrouptoken = 2;
    // cWhCode keeps the IN form even for a single value, so one code gives IN (?) and not = ?.
    EXPECT_EQ(f.GetWhereWithToken(2).sql, "qv_subsidiary.cSTCode = ? AND qv_subsidiary.cWhCode IN (?)");
    // a reference condition names its columns by #FN[...] and refuses anything else there
    f.SetReferenceCondition("qv_subsidiary.cCusCode", {"#FN[cCCCode] = ?", {"01"}});
    EXPECT_EQ(f.Item("qv_subsidiary.cCusCode")->referenceCondition().sql, "cCCCode = ?");
    EXPECT_THROW(f.SetReferenceCondition("qv_subsidiary.cCusCode", {"#FN[x) OR (1] = ?", {"01"}}), db::DbError);
    // In this form {#} parts a code from its name and {##} parts the entries. The dialog test
    // passes the plain form "a,b,c" to the same method.
    f.SetCodeList("qv_subsidiary.cBusType", "a{#}A{##}b{#}B");
    ASSERT_EQ(f.Item("qv_subsidiary.cBusType")->choiceCodes().size(), 2);
    EXPECT_EQ(f.Item("qv_subsidiary.cBusType")->choiceCodes()[1].name, "B");
}

TEST(FilterObject, PrefixesMatchLiterallyOnBothEngines) {
    testdb::Database d = testdb::fresh();
    for (const char *code : {"0_1", "0a1", "0%", "0x", "0\\1"})
        testdb::insert(*d.conn, "InventoryClass", {{"cInvCCode", code}, {"cInvCName", code}});
    struct Case {
        QString prefix;
        int rows;
    };
    // Without escaping, "0_" would match all five rows, since each has some character after the 0;
    // escaped, it finds just 0_1. "0A" finds 0a1 because both sides go through upper().
    for (const Case &c : QList<Case>{{"0_", 1}, {"0%", 1}, {"0\\", 1}, {"0", 5}, {"0A", 1}}) {
        filter::FilterObject f = docFilter();
        f.SetValue("Inventory.cInvCCode", c.prefix);
        const filter::SqlFragment cond = f.Item("Inventory.cInvCCode")->condition();
        QString sql = cond.sql;
        // The query names InventoryClass alone, so the Inventory qualifier has to go or the column
        // would not resolve.
        sql.replace("Inventory.", "");
        EXPECT_EQ(d.conn->scalar("SELECT COUNT(*) FROM InventoryClass WHERE " + sql, cond.values).toInt(), c.rows)
            << c.prefix.toStdString();
    }
}

class Recorder : public filter::ReportFilterCallback {
public:
    QStringList calls;
    bool refuseClick = false;
    QVariant CallBack_FilterInit(filter::FilterObject &f) override {
        calls << "init";
        // The preset set here causes no change callback: the log expected below goes straight from
        // "init" to the first typed value.
        f.SetValue("qv_subsidiary.cAccounter", "preset");
        f.SetVisible("qv_subsidiary.cSTCode", false);
        return {};
    }
    QVariant CallBack_FilterClick(filter::FilterObject &, bool &cancel) override {
        calls << "click";
        cancel = refuseClick;
        // The refusal works once. Were it left set, the second OK in the script would be held back
        // too.
        refuseClick = false;
        return true;
    }
    void CallBack_ValueChange(const QString &key, filter::FilterObject &f) override {
        // GetValue gives the first value of a range, so a change of the upper bound is logged with
        // the lower one.
        calls << "change " + key + "=" + f.GetValue(key);
    }
};

TEST(FilterDialog, ScriptedAnswersFillTheFilter) {
    Recorder cb;
    filter::FilterSrv srv;
    // The service keeps a bare pointer; cb is declared before srv and so outlives it.
    srv.BehaviorObject = &cb;
    {
        filter::ScriptedFilter sf;
        reference::ScriptedChooser chooser;
        chooser.pick("b");
        cb.refuseClick = true;  // the first OK is held back by the callback
        // The code list is set on the open dialog before openList asks for it. The chooser then
        // offers a, b and c, and its pick "b" joins the typed "a" with a tab.
        sf.act([](filter::FilterDialog &dlg) { dlg.filter().SetCodeList("qv_subsidiary.cBusType", "a,b,c"); })
            .type("qv_subsidiary.cBusType", "a")
            .openList("qv_subsidiary.cBusType")
            .type("qv_subsidiary.cVouCode", "0001", "0009")
            .ok()
            .ok();
        ASSERT_TRUE(srv.OpenFilter(nullptr, filter::DocumentSelectionId));
        ASSERT_EQ(sf.shown().size(), 1);
        EXPECT_FALSE(sf.shown()[0].items.contains("qv_subsidiary.cSTCode"));
        // One less than the definition's 15, because the init callback hid cSTCode.
        EXPECT_EQ(sf.shown()[0].items.size(), 14);
        ASSERT_EQ(chooser.shown().size(), 1);
        EXPECT_EQ(chooser.shown()[0].codes, (QStringList{"a", "b", "c"}));
        // Nothing left over means that both OK steps were used, the refused one and the accepted
        // one.
        EXPECT_EQ(sf.pending(), 0);
    }
    EXPECT_EQ(srv.filter().GetValue("qv_subsidiary.cBusType"), "a\tb");
    EXPECT_EQ(srv.filter().Item("qv_subsidiary.cVouCode")->varValue2, "0009");
    EXPECT_EQ(srv.filter().GetValue("qv_subsidiary.cAccounter"), "preset");
    EXPECT_EQ(cb.calls, (QStringList{"init", "change qv_subsidiary.cBusType=a", "change qv_subsidiary.cBusType=a\tb",
                                     "change qv_subsidiary.cVouCode=0001", "change qv_subsidiary.cVouCode=0001",  // lower, then upper bound
                                     "click", "click"}));

    // Cancel, and a dialog the script leaves open, are not confirmed
    for (bool leaveOpen : {false, true}) {
        filter::ScriptedFilter sf;
        sf.type("qv_subsidiary.cWhCode", "01");
        if (!leaveOpen) sf.cancel();
        EXPECT_FALSE(srv.OpenFilter(nullptr, filter::DocumentSelectionId));
    }
    // An unknown filter id is reported by false and a text in lastError, not by an exception.
    EXPECT_FALSE(srv.OpenFilter(nullptr, "no-such-filter"));
    EXPECT_FALSE(srv.lastError().isEmpty());
}

TEST(FilterDialog, ABadDateKeepsTheDialogOpen) {
    filter::FilterSrv srv;
    filter::ScriptedFilter sf;
    messages::ScriptedResponder boxes;
    QString focused;
    // Month 13 makes the first OK fail with a warning. The script goes on in the same dialog,
    // notes where the focus went, corrects the upper bound and confirms again.
    sf.type("qv_subsidiary.dKeepDate", "2026-01-01", "2026-13-01").ok()
        .act([&](filter::FilterDialog &dlg) { focused = dlg.focusWidget() ? dlg.focusWidget()->objectName() : QString(); })
        .type("qv_subsidiary.dKeepDate", "2026-01-01", "2026-12-31").ok();
    ASSERT_TRUE(srv.OpenFilter(nullptr, filter::DocumentSelectionId));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].style, messages::IconWarning);
    EXPECT_EQ(focused, "txt:qv_subsidiary.dKeepDate");
    EXPECT_EQ(srv.filter().Item("qv_subsidiary.dKeepDate")->varValue2, "2026-12-31");
}

} // namespace
