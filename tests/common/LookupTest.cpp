/*
 * Checks the rewriting of iif calls and the lookups that turn typed text into codes, names and
 * item definitions. The plain TEST cases need no database; the others read the shared one through
 * c(), and the inventory lookup also obeys the session's rights. CheckCodeOrName and GetOneValue
 * keep "not found" apart from "could not read": the first gives false or an invalid value, the
 * second a DbError. Texts with quotes, percent signs or pieces of SQL are passed in as ordinary
 * values, and row counts afterwards show that the tables still hold their rows.
 */
#include "ServicesFixture.h"
#include "ScriptedAnswers.h"

#include "common/modLookup.h"

#include <QLineEdit>

using namespace ledgerwick;

TEST(ReplaceIIF, Rewrites) {
    // The name counts only as a whole word before a parenthesis and outside quotes, in any letter
    // case; a Chinese character in front makes it part of a longer word. Commas of an inner call
    // belong to that call, so f(a,b)>0 stays one condition. With two arguments there is no ELSE,
    // and SQL then yields NULL when the condition is false.
    const std::pair<const char *, const char *> cases[] = {
        {"select iif(a>1,'x','y') as k from t", "select (CASE WHEN a>1 THEN 'x' ELSE 'y' END) as k from t"},
        {"IIF(a=1,IIF(b=2,'x','y'),'z')", "(CASE WHEN a=1 THEN (CASE WHEN b=2 THEN 'x' ELSE 'y' END) ELSE 'z' END)"},
        {"iif(f(a,b)>0,c,d)", "(CASE WHEN f(a,b)>0 THEN c ELSE d END)"},
        {"iif(a,b)", "(CASE WHEN a THEN b END)"},
        {"select cTariiff, 'iif(' from t", "select cTariiff, 'iif(' from t"},   // words and quoted text stay as written
        {"select cTarIIF from t", "select cTarIIF from t"},
        {"iif(c='a,b)',')',x)", "(CASE WHEN c='a,b)' THEN ')' ELSE x END)"},  // commas and parentheses in quotes
        {"select iif from t", "select iif from t"},                            // a column, not a call
        {"x_iif(a,b,c)", "x_iif(a,b,c)"},
        {"存货iif(a,b,c)", "存货iif(a,b,c)"},
        {"no function here", "no function here"},
    };
    for (const auto &[in, out] : cases) EXPECT_EQ(ReplaceIIFWithCase(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    // malformed: reported, never a broken CASE
    for (const char *bad : {"iif(a,b", "iif(a,b,c,d)", "iif(a)", "select iif(a,'x)',b"})
        EXPECT_THROW(ReplaceIIFWithCase(QString::fromUtf8(bad)), db::DbError) << bad;
}

TEST(NullToBlankTest, NullsOnly) {
    // An unset QVariant and a typed null string both count as null. The second argument leaves a
    // real value alone: "x" stays "x" with it set.
    EXPECT_EQ(NullToBlank(QVariant()), QString());
    EXPECT_EQ(NullToBlank(QVariant(QMetaType::fromType<QString>())).toString(), QString());
    EXPECT_EQ(NullToBlank(QVariant(), true).toInt(), 0);
    EXPECT_EQ(NullToBlank(QVariant(0.0), false).toDouble(), 0.0);
    EXPECT_EQ(NullToBlank(QVariant("x"), true).toString(), "x");
}

TEST_F(SharedServices, CheckCodeOrNameAcceptsRefusesAndEmpties) {
    messages::ScriptedResponder boxes;
    QLineEdit e;
    // The table name chooses the column pair, and every name but exactly "Inventory" gets the
    // department columns. A null refValue drops the reference column, while "" is empty but not
    // null and still passes it. For departments that column is empty, so the two "ignored"
    // arguments must have no effect.
    auto check = [&](const QString &text, const QString &table, const QString &refValue = {}, const QString &where = {}) {
        e.setText(text);
        if (table == "Inventory")
            return CheckCodeOrName(&e, "cInvCode", "cInvName", table, refValue.isNull() ? QString() : "cInvCCode", "InventoryClass",
                                   refValue, where);
        return CheckCodeOrName(&e, "cDepCode", "cDepName", table, {}, "ignored", "ignored", where);
    };
    EXPECT_TRUE(check("", "Inventory"));
    EXPECT_EQ(e.text(), "");
    // The blanks are trimmed, the rest equals the name of inventory 001, and the edit ends up
    // holding the code and no longer the name.
    EXPECT_TRUE(check(QString::fromUtf8(" 螺丝 "), "Inventory"));  // by exact name, trimmed
    EXPECT_EQ(e.text(), "001");
    EXPECT_TRUE(check("O'Neil", "Inventory"));
    EXPECT_EQ(e.text(), "002");
    // This text is itself an inventory code, so it has to be found as one value, quote and dashes
    // included.
    EXPECT_TRUE(check("01'; --", "Inventory"));
    EXPECT_EQ(e.text(), "01'; --");
    EXPECT_FALSE(check("50%", "Inventory"));  // exact match only: not found, text kept
    EXPECT_EQ(e.text(), "50%");
    // class prefix from the reference table, and the caller's fixed condition
    EXPECT_TRUE(check("002", "Inventory", "1"));
    // Code 001 exists, but its class does not begin with the reference value 1. It is refused like
    // an unknown code and the text stays.
    EXPECT_FALSE(check("001", "Inventory", "1"));
    EXPECT_EQ(e.text(), "001");
    // The same code is refused and then accepted by the caller's condition alone. The second call
    // also shows that such a condition may contain iif.
    EXPECT_FALSE(check("005", "Inventory", "", " AND bService = 0 AND bInvType = 0"));
    EXPECT_TRUE(check("005", "Inventory", "", " AND iif(bService = 1, 1, 0) = 1"));
    // Department: end departments only; lower-case table name adds no condition
    EXPECT_FALSE(check("02", "Department"));
    EXPECT_TRUE(check("02", "department"));
    // a text that is one row's code and another row's name: refused, emptied
    testdb::insert(c(), "Department", {{"cDepCode", "09"}, {"cDepName", "03"}});
    EXPECT_FALSE(check("03", "Department"));
    // Emptied, unlike the not-found refusals above, which keep what was typed.
    EXPECT_EQ(e.text(), "");
    // Covers all calls so far: a refusal is told by the return value, without a message box.
    EXPECT_TRUE(boxes.shown().isEmpty());
    // a name that is no table or column of the schema: refused with its error, text kept
    e.setText("001");
    EXPECT_THROW(CheckCodeOrName(&e, "cInvCode", "cInvName", "Inventory; DROP TABLE Inventory", {}, {}, {}, {}), db::DbError);
    EXPECT_THROW(CheckCodeOrName(&e, "cInvCode", "nosuch", "Inventory", {}, {}, {}, {}), db::DbError);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(e.text(), "001");
    // All six rows are still there, so the DROP TABLE inside the table name did not run.
    EXPECT_EQ(testdb::count(c(), "Inventory"), 6);
}

// A read that fails is no "not found": the error reaches the caller and the typed text stays.
TEST_F(SharedServices, CheckCodeOrNameRaisesADatabaseErrorAndKeepsTheText) {
    QLineEdit e;
    // the caller's condition names a column this database does not have
    e.setText(QString::fromUtf8(" 螺丝 "));
    // Written as try and catch because the kind of the error is checked as well as its being
    // thrown.
    try {
        CheckCodeOrName(&e, "cInvCode", "cInvName", "Inventory", {}, {}, {}, " AND cNoSuchFlag = 1");
        ADD_FAILURE() << "no error";
    } catch (const db::DbError &err) {
        EXPECT_NE(err.kind(), db::DbError::Kind::Usage);  // a database error, framed as one when shown
    }
    // The blanks are still there, so the edit is not even trimmed when the read fails.
    EXPECT_EQ(e.text(), QString::fromUtf8(" 螺丝 "));
    EXPECT_EQ(testdb::count(c(), "Inventory"), 6);
}

TEST_F(SharedServices, InventoryAndItemLookups) {
    QString code;
    // The name is the return value and the code comes back through the last argument. The middle
    // argument set to true applies the write grants, as further down.
    EXPECT_EQ(GetInvByCodeName(QString::fromUtf8("螺丝"), false, code), QString::fromUtf8("螺丝"));
    EXPECT_EQ(code, "001");
    // The additional code is a third way to find an item, besides code and name.
    c().execute("UPDATE Inventory SET cInvAddCode = 'X-1' WHERE cInvCode = '003'");
    EXPECT_EQ(GetInvByCodeName("X-1", false, code), "50%_off");
    EXPECT_EQ(code, "003");
    for (const char *text : {"O'Neil", "01'; --", "50%_off"}) {
        EXPECT_FALSE(GetInvByCodeName(QString::fromUtf8(text), false, code).isEmpty()) << text;
    }
    EXPECT_EQ(GetInvByCodeName("50%", false, code), "");
    // code still held the last hit of the loop, so a miss has to clear it.
    EXPECT_EQ(code, "");
    session().blnInventoryCheck = true;
    // Grants for inventory list ids, not codes. Id 2 belongs to 002, so 001 is treated as not
    // found although it exists.
    rights->lists["Inventory/W"] = testsession::only({"2"});
    EXPECT_EQ(GetInvByCodeName("001", true, code), "");
    EXPECT_EQ(GetInvByCodeName("002", true, code), "O'Neil");

    EXPECT_EQ(GetItemClassName("00"), QString::fromUtf8("工程项目"));
    EXPECT_EQ(GetItemClassName(QString::fromUtf8("工程项目")), QString::fromUtf8("工程项目"));
    EXPECT_EQ(GetItemClassName("0' OR '1'='1"), "");

    EXPECT_EQ(GetOneValue("Warehouse", "cWhName", "cWhCode", "04").toString(), "O'Neil" + QString::fromUtf8("库"));
    EXPECT_EQ(GetOneValue("Warehouse", "cWhValueStyle", "cWhCode", "01").toString(), "");
    // An invalid QVariant means that no row matched. The whole text is compared as one code, so
    // its OR part widens nothing.
    EXPECT_FALSE(GetOneValue("Warehouse", "cWhName", "cWhCode", "04' OR '1'='1").isValid());
    // Table and column names cannot be bound as parameters as values can, so a name that is not in
    // the schema has to end in an error.
    EXPECT_THROW(GetOneValue("Warehouse w; DROP TABLE Warehouse", "cWhName", "cWhCode", "01"), db::DbError);
    EXPECT_THROW(GetOneValue("Warehouse", "1; DELETE FROM Warehouse", "cWhCode", "01"), db::DbError);
    EXPECT_THROW(GetOneValue("Warehouse", "cWhName", "nosuch", "01"), db::DbError);
    EXPECT_EQ(testdb::count(c(), "Warehouse"), 4);
}

TEST_F(SharedServices, UserDefinedItems) {
    using testdb::insert;
    insert(c(), "UserDef", {{"cID", "01"}, {"cClass", QString::fromUtf8("单据头")}, {"cItem", QString::fromUtf8("自定义项1")}});
    insert(c(), "UserDef", {{"cID", "20"}, {"cClass", QString::fromUtf8("单据体")}, {"cItem", QString::fromUtf8("自定义项4")},
                            {"cItemName", QString::fromUtf8("批号说明")}, {"cType", QString::fromUtf8("文本")}, {"iLength", 40}});
    insert(c(), "UserDef", {{"cID", "33"}, {"cClass", QString::fromUtf8("存货")}, {"cItem", QString::fromUtf8("自定义项1")},
                            {"cItemName", QString::fromUtf8("产地")}, {"cType", QString::fromUtf8("数值")}, {"iLength", 8}});
    insert(c(), "UserDef", {{"cID", "35"}, {"cClass", QString::fromUtf8("存货")}, {"cItem", QString::fromUtf8("自定义项3")}, {"cItemName", ""}});
    // The filler shows which slots were written. Slot 1 gets the name from row 33, while slot 3
    // keeps its filler because row 35 has an empty cItemName. A vector that is too small raises an
    // error and is not enlarged.
    QVector<QString> names(17, QStringLiteral("keep"));
    GetInvDefNames(names);
    EXPECT_EQ(names[1], QString::fromUtf8("产地"));
    EXPECT_EQ(names[3], "keep");
    QVector<QString> small(1);
    EXPECT_THROW(GetInvDefNames(small), db::DbError);

    // The number becomes a two-digit cID, so 1 finds "01". Numbers 49 and 2 have no row inserted
    // here and raise an error instead of returning an id.
    EXPECT_EQ(GetUserDefCid(1), "01");
    EXPECT_EQ(GetUserDefCid(20), "20");
    EXPECT_EQ(GetUserDefCid(33), "33");
    EXPECT_THROW(GetUserDefCid(49), db::DbError);
    EXPECT_THROW(GetUserDefCid(2), db::DbError);

    EXPECT_EQ(GetArchiveNameItem("cID", "20", "cItemName", "UserDef").toString(), QString::fromUtf8("批号说明"));
    // Row 01 was inserted without a cItemName, so the lookup falls back to its cItem.
    EXPECT_EQ(GetArchiveNameItem("cID", "01", "cItemName", "UserDef").toString(), QString::fromUtf8("自定义项1"));
    EXPECT_THROW(GetArchiveNameItem("cID", "99", "cItemName", "UserDef"), db::DbError);
    // The column is spelled in odd letter case on purpose; the schema name is matched regardless
    // of case.
    EXPECT_EQ(GetDefTextLength("cID", "20", "iLengTh", "UserDef"), 40);
    EXPECT_EQ(GetDefTextLength("cID", "33", "iLength", "UserDef"), 0);  // not a text item
    EXPECT_EQ(GetDefTextLength("cID", "20' OR '1'='1", "iLength", "UserDef"), 0);
    EXPECT_THROW(GetDefTextLength("cID", "20", "iLength", "UserDef u"), db::DbError);
}
