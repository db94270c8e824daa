/*
 * Defines the session's voucher-line table and the column lists for filling it. One list of names
 * and types gives both Columns and the DDL, so these two cannot differ; the insert lists are
 * written out separately and must use names from it. Create drops an earlier table of that name,
 * builds the new one with two indexes and records its name in the session. Drop later removes the
 * table by that recorded name.
 */
#include "vouchers/PzLinesTable.h"

#include "common/Session.h"
#include "db/Catalog.h"
#include "db/Tuning.h"

#include <utility>
#include <vector>

namespace ledgerwick::pzlines {

namespace {

// A null type marks the one column whose definition depends on the engine, so code that reads type
// must test it first.
struct Col {
    const char *name;
    const char *type;  // portable type; AutoID gets the engine's identity spelling
};

// Creation order. Text columns are at least as wide as the columns they are copied from, so
// PostgreSQL never refuses a build over a long name or user-defined value.
const std::vector<Col> &defs() {
    // A column added here appears in new tables at once, but the builders fill it only when it is
    // also named in InsertHead, a tail or the extra columns of insertSelect. Its kind should also
    // agree with the one typeOf in PzLineParts.cpp gives for its NULL.
    static const std::vector<Col> d = {
        {"AutoID", nullptr},
        {"bSel", "INTEGER DEFAULT 0"},
        {"cVouType", "VARCHAR(4)"},
        {"cVouTypeName", "VARCHAR(60)"},
        {"cVouCode", "VARCHAR(60)"},
        {"cDigest", "VARCHAR(60)"},
        {"strCodeTypeDis", "VARCHAR(60)"},
        {"strCodeType", "VARCHAR(40)"},
        {"cCode", "VARCHAR(100)"},
        {"cCodeName", "VARCHAR(100)"},
        {"iDebitPrice", "NUMERIC(34,2)"},
        {"iCreditPrice", "NUMERIC(34,2)"},
        {"iDebitQuantity", "NUMERIC(34,10)"},
        {"iCreditQuantity", "NUMERIC(34,10)"},
        {"iQvSubID", "INTEGER"},
        {"iRdsID", "INTEGER"},
        {"iJsdID", "VARCHAR(30)"},
        {"iJsdsID", "INTEGER"},
        {"bCodeFlag", "SMALLINT"},
        {"cInvCode", "VARCHAR(60)"},
        {"cInvName", "VARCHAR(255)"},
        {"cInvAddCode", "VARCHAR(255)"},
        {"cInvStd", "VARCHAR(255)"},
        {"cDepCode", "VARCHAR(12)"},
        {"cDepName", "VARCHAR(3000)"},
        {"cPersonCode", "VARCHAR(20)"},
        {"cPersonName", "VARCHAR(60)"},
        {"cVenCode", "VARCHAR(20)"},
        {"cVenName", "VARCHAR(255)"},
        {"cCusCode", "VARCHAR(20)"},
        {"cCusName", "VARCHAR(255)"},
        {"cVouDate", "TIMESTAMP"},
        {"strClue", "VARCHAR(30)"},
        {"cDefine1", "VARCHAR(120)"},
        {"cDefine2", "VARCHAR(120)"},
        {"cDefine3", "VARCHAR(120)"},
        {"cDefine4", "TIMESTAMP"},
        {"cDefine5", "INTEGER"},
        {"cDefine6", "TIMESTAMP"},
        {"cDefine7", "DOUBLE PRECISION"},
        {"cDefine8", "VARCHAR(120)"},
        {"cDefine9", "VARCHAR(120)"},
        {"cDefine10", "VARCHAR(60)"},
        {"cDefine11", "VARCHAR(120)"},
        {"cDefine12", "VARCHAR(120)"},
        {"cDefine13", "VARCHAR(120)"},
        {"cDefine14", "VARCHAR(120)"},
        {"cDefine15", "INTEGER"},
        {"cDefine16", "DOUBLE PRECISION"},
        {"cDefine22", "VARCHAR(60)"},
        {"cDefine23", "VARCHAR(60)"},
        {"cDefine24", "VARCHAR(60)"},
        {"cDefine25", "VARCHAR(60)"},
        {"cDefine28", "VARCHAR(120)"},
        {"cDefine29", "VARCHAR(120)"},
        {"cDefine30", "VARCHAR(120)"},
        {"cDefine31", "VARCHAR(120)"},
        {"cDefine32", "VARCHAR(120)"},
        {"cDefine33", "VARCHAR(120)"},
        {"cMoneyType", "VARCHAR(10)"},
        {"iRate", "NUMERIC(34,10)"},
        {"iForMoney", "NUMERIC(34,2)"},
        {"cItemClass", "VARCHAR(10)"},
        {"cItemClassName", "VARCHAR(20)"},
        {"cItemCode", "VARCHAR(60)"},
        {"cItemName", "VARCHAR(255)"},
        {"cBusType", "VARCHAR(12)"},
        {"cSScode", "VARCHAR(20)"},
        {"iPzFlag", "SMALLINT"},
        {"bRdFlag", "SMALLINT"},
        {"cStandby", "VARCHAR(40)"},
        {"cStandby2", "VARCHAR(40)"},
        {"cWhCode", "VARCHAR(10)"},
        {"cWhName", "VARCHAR(255)"},
        {"cRdCode", "VARCHAR(5)"},
        {"cRdName", "VARCHAR(12)"},
        {"cMemo", "VARCHAR(1024)"},
        {"bCreateDegist", "SMALLINT"},
        {"cSource", "VARCHAR(50)"},
        {"iBG_Ctrl", "SMALLINT"},
        {"cpurordercode", "VARCHAR(30)"},
        {"centrustordercode", "VARCHAR(30)"},
        {"cproordercode", "VARCHAR(30)"},
        {"csaleordercode", "VARCHAR(30)"},
        {"dveridate", "VARCHAR(12)"},
        {"cMaker", "VARCHAR(20)"},
        {"cVeriPerson", "VARCHAR(20)"},
        {"cSub_ID", "VARCHAR(10)"},
        {"iOriVouID", "INTEGER"},
        {"iOriVouAutoID", "INTEGER"},
        {"cOriVouType", "VARCHAR(4)"},
    };
    return d;
}

// Adjacent literals are joined without a separator, so each line of a list needs its own blank at
// the end. Doubled blanks do no harm, because empty parts are skipped.
QStringList words(const char *text) { return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

} // namespace

QString TableName() { return SessionTableName(QStringLiteral("Qv_MakePz")); }

// Built on the first call and then shared; callers get a reference to the one list, which lives
// until the program ends.
const QStringList &Columns() {
    static const QStringList cols = [] {
        QStringList l;
        for (const Col &c : defs()) l << QString::fromLatin1(c.name);
        return l;
    }();
    return cols;
}

// AutoID is the only entry that takes the identity type of the engine; the others use the same
// spelling on both engines.
QString ColumnsDdl(db::Engine engine) {
    QStringList parts;
    for (const Col &c : defs()) {
        const QString type = c.type ? QString::fromLatin1(c.type) : db::identityColumn(engine);
        parts << QString::fromLatin1(c.name) + QLatin1Char(' ') + type;
    }
    return parts.join(QStringLiteral(", "));
}

// AutoID is left out because the engine numbers the rows. iPzFlag, the standby columns, cWhName,
// cRdName and cSub_ID are in neither the head nor a tail, so they stay NULL unless something else
// sets them. bRdFlag has to remain last, since insertSelect puts its extra columns straight after
// it.
const QStringList &InsertHead() {
    static const QStringList head = words(
        "bSel cVouType cVouTypeName cVouCode cDigest strCodeTypeDis strCodeType cCode cCodeName "
        "iDebitPrice iCreditPrice iDebitQuantity iCreditQuantity iQvSubID iRdsID iJsdID iJsdsID bCodeFlag "
        "cInvCode cInvName cDepCode cDepName cPersonCode cPersonName cVenCode cVenName cCusCode cCusName "
        "cVouDate strClue cDefine1 cDefine2 cDefine3 cDefine4 cDefine5 cDefine6 cDefine7 cDefine8 cDefine9 "
        "cDefine10 cDefine11 cDefine12 cDefine13 cDefine14 cDefine15 cDefine16 cDefine22 cDefine23 cDefine24 "
        "cDefine25 cDefine28 cDefine29 cDefine30 cDefine31 cDefine32 cDefine33 cMoneyType iRate iForMoney "
        "cItemClass cItemClassName cItemCode cItemName cBusType cSScode bRdFlag");
    return head;
}

// B is A without iBG_Ctrl and the four order codes. D is B with dveridate, cMaker and cVeriPerson
// added. C is the shortest and ends at cSource, so its lines get no cInvAddCode, cInvStd or origin
// keys. A mapping must cover the whole tail it is used with, or insertSelect throws.
const QStringList &InsertTail(Tail t) {
    static const QStringList a = words(
        "cWhCode cRdCode cMemo bCreateDegist cSource iBG_Ctrl cpurordercode centrustordercode cproordercode "
        "csaleordercode cInvAddCode cInvStd iOriVouID iOriVouAutoID cOriVouType");
    static const QStringList b =
        words("cWhCode cRdCode cMemo bCreateDegist cSource cInvAddCode cInvStd iOriVouID iOriVouAutoID cOriVouType");
    static const QStringList c = words("cWhCode cRdCode cMemo bCreateDegist cSource");
    static const QStringList d = words(
        "cWhCode cRdCode cMemo bCreateDegist cSource dveridate cMaker cVeriPerson cInvAddCode cInvStd iOriVouID "
        "iOriVouAutoID cOriVouType");
    switch (t) {
    case Tail::A: return a;
    case Tail::B: return b;
    case Tail::C: return c;
    case Tail::D: return d;
    }
    // Reached only by a value outside the enumeration; it also gives the function a return on
    // every path.
    return c;
}

// The order is the one insertSelect uses when it has no extra columns, so a SELECT written by hand
// for this list must follow it exactly.
QString InsertColumnList(Tail t) { return (InsertHead() + InsertTail(t)).join(QStringLiteral(", ")); }

// Lines already in the session's table are lost, because it is dropped and made anew.
QString Create(db::Connection &c) {
    const QString name = TableName();
    db::requirePlainIdentifier(name);
    db::dropTableIfExists(c, name);
    c.execute(QStringLiteral("CREATE TABLE ") + name + QStringLiteral(" (") + ColumnsDdl(c.engine()) +
              QStringLiteral(")"));
    // index names are schema-wide on both engines: they carry the table's name
    c.execute(QStringLiteral("CREATE INDEX ") + name + QStringLiteral("_clue ON ") + name + QStringLiteral(" (strClue)"));
    // Serves look-ups by document type and number together, or by type alone.
    c.execute(QStringLiteral("CREATE INDEX ") + name + QStringLiteral("_vou ON ") + name +
              QStringLiteral(" (cVouType, cVouCode)"));
    // Recorded only after the table and both indexes exist. If a statement throws, the session
    // keeps the name it had before.
    session().strMakePzTable = name;
    return name;
}

void Drop(db::Connection &c) {
    // When no name was recorded, the name Create would use is taken, so a table left from an
    // unfinished Create is removed too. The recorded name is not cleared afterwards, so it does
    // not prove that the table still exists.
    const QString name = session().strMakePzTable.isEmpty() ? TableName() : session().strMakePzTable;
    db::requirePlainIdentifier(name);
    db::dropTableIfExists(c, name);
}

} // namespace ledgerwick::pzlines
