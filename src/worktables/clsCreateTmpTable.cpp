/*
 * Makes the session's temporary work tables for a costing run and fills copies of the summary, its
 * cost-item split and the open valuation layers. The creating members take each table from its
 * layout, while the copies derive their columns from the permanent table itself. Creation comes
 * first: insertAccounter writes to, and a posting fill reads from, tables the creating members
 * make. The reference-cost members work under savepoints and turn errors into a return code, while
 * the other members let errors through. The layer floor is the one value kept between calls.
 */
#include "worktables/clsCreateTmpTable.h"

#include "db/Catalog.h"
#include "db/Command.h"
#include "db/WorkTable.h"
#include "host/ComponentFactory.h"
#include "messages/MessageService.h"
#include "suite/CostItemProcedures.h"
#include "suite/SessionTables.h"
#include "worktables/WorkTableLayouts.h"

#include <QHash>

namespace worktables {

namespace {

// These texts are compared with the caller's source and costing basis and must match character for
// character. A source outside the first three is accepted and gets its layers without a scope.
const QString kAutoCalc = QStringLiteral("自动计算");
const QString kPeriodEnd = QStringLiteral("期末处理");
const QString kPosting = QStringLiteral("记账");
const QString kByInventory = QStringLiteral("按存货核算");
const QString kByWarehouse = QStringLiteral("按仓库核算");
const QString kByDepartment = QStringLiteral("按部门核算");

// Rows from an earlier call are gone afterwards, since the table is dropped before it is made.
void wtCreate(db::Connection &c, const char *base) { createWithIndexes(c, layout(QString::fromLatin1(base))); }

// The columns of a permanent table with their types as the engine keeps them, for a session
// copy made with its final columns; types overrides some by (lower-case) name.
struct CopyColumns {
    // names and ddl run in parallel: the same position in both is the same column, so a CREATE
    // text and an INSERT list built from them agree in order.
    QStringList names;
    QStringList ddl;
};
// An empty only takes the whole table in its own column order; otherwise the order of only is
// kept. Requested names are lower-cased because the lookup is exact, and the keys of types must be
// lower case for the same reason.
CopyColumns wtCopyColumns(db::Connection &c, const QString &table, const QStringList &only = {},
                          const QHash<QString, QString> &types = {}) {
    const QList<db::ColumnInfo> info = db::tableColumnInfo(c, table);
    QHash<QString, db::ColumnInfo> byName;
    for (const db::ColumnInfo &col : info) byName.insert(col.name, col);
    QStringList wanted;
    if (only.isEmpty()) {
        for (const db::ColumnInfo &col : info) wanted << col.name;
    } else {
        for (const QString &n : only) wanted << n.toLower();
    }
    CopyColumns out;
    for (const QString &n : wanted) {
        const auto it = byName.constFind(n);
        if (it == byName.constEnd())
            throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("%1 has no column %2").arg(table, n));
        // Names go into the SQL text and cannot be bound, so each has to pass as a plain
        // identifier first.
        db::requirePlainIdentifier(n);
        out.names << n;
        // An override replaces the whole definition, NOT NULL included: autoid with INTEGER
        // becomes "autoid INTEGER", which accepts NULL.
        const auto over = types.constFind(n);
        if (over != types.constEnd()) out.ddl << n + QLatin1Char(' ') + *over;
        // the copy keeps the values, not the numbering
        else out.ddl << n + QLatin1Char(' ') + it->type + (it->notNull && !it->identity ? QStringLiteral(" NOT NULL") : QString());
    }
    return out;
}

QString wtJoin(const QStringList &l) { return l.join(QStringLiteral(", ")); }

} // namespace

// Makes the same ten tables that kAccAreaTables lists. A table added here has to be added there
// too, or the pair of members for a bulk fill leaves it out.
void clsCreateTmpTable::CreateTempTableOfAccArea(db::Connection &c) {
    // the lines' indexes come after the request and item tables, as the run has always made them
    const TableLayout &area = layout(QStringLiteral("Qv_AccountArea"));
    createTable(c, area);
    wtCreate(c, "Qv_AccountArea_Info");
    wtCreate(c, "Qv_AccountArea_Info_Item");
    wtCreate(c, "Qv_AccountArea_Item");
    wtCreate(c, "Qv_GetItemInfoAccID");
    createIndexes(c, area);
    wtCreate(c, "Qv_CalItemPriceMain");
    wtCreate(c, "Qv_CalItemPriceMain_Item");
    wtCreate(c, "Qv_Data_Subsidiary");
    wtCreate(c, "Qv_temMoneySrc");
    wtCreate(c, "Qv_Negativebalance");
}

void clsCreateTmpTable::CreateTempTableOfAcc(db::Connection &c) {
    wtCreate(c, "Qv_ManualInputcost");
    wtCreate(c, "Qv_AutoJustIn");
    wtCreate(c, "Qv_AutoJustIn_Item");
}

void clsCreateTmpTable::CreateTempTableAccountData(db::Connection &c) {
    wtCreate(c, "Qv_AccountData");
    wtCreate(c, "RdRecords");
    wtCreate(c, "Inventory");
    wtCreate(c, "Qv_Accounter");
}

void clsCreateTmpTable::CreateTmpTableForRoll(db::Connection &c) { wtCreate(c, "Qv_EnAccountArea"); }

// The four groups have no table in common, so none wipes what another has just made. An error in
// one group leaves the later ones unmade.
void clsCreateTmpTable::CreateQvTmpTable(db::Connection &c) {
    CreateTempTableOfAccArea(c);
    CreateTempTableOfAcc(c);
    CreateTempTableAccountData(c);
    CreateTmpTableForRoll(c);
}

// Needs the Qv_Accounter table from CreateTempTableAccountData. The row is added to those already
// there: accounter demo gives Qv_ASSUSERdemo.
void clsCreateTmpTable::insertAccounter(db::Connection &c, const QString &strAccounter) {
    c.execute(QStringLiteral("INSERT INTO %1 (cAccounter) VALUES (?)").arg(suite::sessionTableName(QStringLiteral("Qv_Accounter"))),
              {QStringLiteral("Qv_ASSUSER") + strAccounter});
}

void clsCreateTmpTable::GetVoucherHistoryToTempTable(db::Connection &c) {
    // made with its final columns: the id is a plain number, not a second numbering
    const CopyColumns cols = wtCopyColumns(c, QStringLiteral("VoucherHistory"), {}, {{QStringLiteral("autoid"), QStringLiteral("INTEGER")}});
    const QString copy = suite::sessionTableName(QStringLiteral("VoucherHistory_Qv_Tmp"));
    db::createTemporaryTable(c, copy, cols.ddl.join(QStringLiteral(",\n")));
    // The same column list stands on both sides, so each value lands in its own column whatever
    // the order of the permanent table.
    c.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM VoucherHistory WHERE CardNumber = ? ORDER BY AutoID").arg(copy, wtJoin(cols.names)),
              {QStringLiteral("0402")});
}

// Checks the arguments, sets the floor, then copies the summary, the split and the layers in turn.
// For a posting the session's Qv_AccountArea must already hold the run's lines, since they choose
// the layers; an empty one yields no layers. iYear picks the summary and split rows, while the
// layers are limited by the floor instead.
QVariant clsCreateTmpTable::GetDataToTempTable(db::Connection &c, int iYear, const QString &strSource, const QString &strValueStyle) {
    // The costing basis matters for these two sources alone, so another source may leave it empty.
    // The check stands before the first change, so a bad basis leaves the floor and the earlier
    // copies as they were.
    const bool byScope = strSource == kPeriodEnd || strSource == kPosting;
    if (byScope && strValueStyle != kByInventory && strValueStyle != kByWarehouse && strValueStyle != kByDepartment)
        throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Wt.BadValueStyle", {strValueStyle, strSource}));

    // the layers below the floor belong to years already opened
    floor_ = 0;
    // The newest earlier year wins, and within it the highest id, with NULL last. For iYear 2024
    // and rows of 2022 at 500 and 2023 at 900 the floor is 900, so layer 901 is the first that can
    // be copied. Without a row the floor stays 0.
    const db::Recordset history = c.query(QStringLiteral("SELECT iValuAutoid FROM Qv_HisOption WHERE cName = ? AND iYear < ? "
                                                         "ORDER BY iYear DESC, iValuAutoid DESC NULLS LAST LIMIT 1"),
                                          {QStringLiteral("cValueStyle"), iYear});
    if (!history.isEmpty()) floor_ = history.rows().first().value(0).toInt();

    if (strSource == kAutoCalc) GetVoucherHistoryToTempTable(c);

    // The summary copy holds the columns summaryCopyColumns lists, not the whole table, and leaves
    // out rows whose iDirect is not 0.
    const CopyColumns sum = wtCopyColumns(c, QStringLiteral("Qv_Summary"), summaryCopyColumns());
    const QString sumCopy = suite::sessionTableName(QStringLiteral("Qv_Summary"));
    db::createTemporaryTable(c, sumCopy, sum.ddl.join(QStringLiteral(",\n")));
    c.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM Qv_Summary WHERE iDirect = 0 AND iYear = ?").arg(sumCopy, wtJoin(sum.names)),
              {iYear});
    // The indexes follow the fill, so the rows go in without index upkeep.
    db::createTemporaryIndex(c, QStringLiteral("IX_Qv_Summary_Plus_AutoID"), sumCopy, {QStringLiteral("AutoID")});
    db::createTemporaryIndex(c, QStringLiteral("IX_Qv_Summary_Plus_iMonth"), sumCopy,
                             {QStringLiteral("cInvCode"), QStringLiteral("cWhCode"), QStringLiteral("cDepCode"), QStringLiteral("iMonth"),
                              QStringLiteral("iperiod"), QStringLiteral("idirect")});

    const CopyColumns items = wtCopyColumns(c, QStringLiteral("Qv_Summary_Item"));
    const QString itemCopy = suite::sessionTableName(QStringLiteral("Qv_Summary_Item"));
    db::createTemporaryTable(c, itemCopy, items.ddl.join(QStringLiteral(",\n")));
    c.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM Qv_Summary_Item WHERE iYear = ?").arg(itemCopy, wtJoin(items.names)), {iYear});
    db::createTemporaryIndex(c, QStringLiteral("IX_Qv_Summary_Item_Plus_iSumID"), itemCopy,
                             {QStringLiteral("iSumID"), QStringLiteral("iItemDetailID")});
    db::createTemporaryIndex(c, QStringLiteral("IX_Qv_Summary_Item_Plus_AutoID"), itemCopy, {QStringLiteral("AutoID")});

    // the layers with their final columns: the year and the adjustment marks nullable, the
    // layer's own id kept beside it and the cost source to be filled by the run
    CopyColumns layers = wtCopyColumns(c, QStringLiteral("Qv_Valuationass"), {},
                                       {{QStringLiteral("ipreyear"), QStringLiteral("INTEGER")},
                                        {QStringLiteral("bjustinflag"), QStringLiteral("SMALLINT")},
                                        {QStringLiteral("bjustoutflag"), QStringLiteral("SMALLINT")}});
    const QString layerCopy = suite::sessionTableName(QStringLiteral("Qv_Valuationass"));
    db::createTemporaryTable(c, layerCopy,
                             layers.ddl.join(QStringLiteral(",\n")) + QStringLiteral(",\niOldAutoID INTEGER,\niCostSrc INTEGER"));
    QString scope;
    // The parameters must follow the order of the question marks in the finished text: the floor
    // first, then the two methods that the posting scope adds.
    db::Params params {floor_};
    // A period end chooses its layers by inventory on every basis and narrows them further on two.
    // The same column cWhDepCode is matched with warehouses or with departments, depending on the
    // basis.
    if (strSource == kPeriodEnd) {
        scope = QStringLiteral(" AND v.cInvCode IN (SELECT cInvCode FROM Qv_PerdealInventory)");
        if (strValueStyle == kByWarehouse) scope += QStringLiteral(" AND v.cWhCode IN (SELECT cWhDepCode FROM Qv_PerDealWhDep)");
        if (strValueStyle == kByDepartment) scope += QStringLiteral(" AND v.cDepCode IN (SELECT cWhDepCode FROM Qv_PerDealWhDep)");
    } else if (strSource == kPosting) {
        // EXISTS takes a layer once, however many account lines match it, where a join would
        // repeat it. The two methods bound below are first-in first-out and last-in first-out;
        // lines costed otherwise bring in no layers.
        scope = QStringLiteral(" AND EXISTS (SELECT 1 FROM %1 a WHERE a.cinvcode = v.cInvCode AND a.cValueStyle IN (?, ?)")
                    .arg(suite::sessionTableName(QStringLiteral("Qv_AccountArea")));
        if (strValueStyle == kByWarehouse) scope += QStringLiteral(" AND a.cwhcode = v.cWhCode");
        if (strValueStyle == kByDepartment) scope += QStringLiteral(" AND a.cdepcode = v.cDepCode");
        scope += QLatin1Char(')');
        params << QStringLiteral("先进先出法") << QStringLiteral("后进先出法");
    }
    QStringList picked;
    for (const QString &n : layers.names) picked << QStringLiteral("v.") + n;
    // A layer counts as open while InID or OutID is NULL: one with InID 12 and no OutID is copied,
    // one with both set is not.
    c.execute(QStringLiteral("INSERT INTO %1 (%2, iOldAutoID) SELECT %3, v.AutoID FROM Qv_Valuationass v "
                             "WHERE v.AutoID > ? AND (v.InID IS NULL OR v.OutID IS NULL)%4")
                  .arg(layerCopy, wtJoin(layers.names), wtJoin(picked), scope),
              params);
    db::createTemporaryIndex(c, QStringLiteral("IX_Qv_Valuationass_BakID"), layerCopy,
                             {QStringLiteral("cInvCode"), QStringLiteral("cWhCode"), QStringLiteral("cDepCode"), QStringLiteral("bakid"),
                              QStringLiteral("inid"), QStringLiteral("outid")});
    return QVariant();
}

int clsCreateTmpTable::GetFxDIDAndRefCost(db::Connection &c, int iRollMode) {
    // Starts as a failure, so an error before the procedure has reported its code still returns 1.
    int result = 1;
    try {
        // The savepoint lets a failed procedure be rolled back without giving up the work the
        // caller did before it.
        c.tryInSavepoint([&] {
            db::Command cmd(c, QStringLiteral("KjP_Qv_GetFxDIDAndRefCost"));
            cmd.CommandTimeout = 0;
            cmd.Refresh();
            cmd.setParameter(QStringLiteral("@iRollMode"), iRollMode);
            cmd.Execute();
            const QVariant code = cmd.parameter(QStringLiteral("@iRetCode"));
            // a procedure that reports nothing has failed
            result = code.isNull() ? 1 : qint16(code.toInt());
        });
    } catch (...) {
        result = 1;
    }
    return result;
}

// Two steps, each under its own savepoint: the second runs when the first has succeeded, and its
// failure does not undo the first. A caller that gets a failure code may therefore find the first
// step's results in place.
int clsCreateTmpTable::GetItemAndRefCostForMaterialCost(db::Connection &c) {
    try {
        if (!c.tryInSavepoint([&] { suite::Qv_SP_GetCalMaterialCostInfo_Item(c); })) return 1;
    } catch (...) {
        return 1;
    }
    return GetFxDIDAndRefCost(c, 1);
}

// The same two steps as for the material cost, with the year and month handed to the first.
int clsCreateTmpTable::GetItemAndRefCostForRoll(int iYear, int iMonth, db::Connection &c) {
    try {
        if (!c.tryInSavepoint([&] { suite::Qv_SP_GetRollAccInfo_Item(c, iYear, iMonth); })) return 1;
    } catch (...) {
        return 1;
    }
    return GetFxDIDAndRefCost(c, 1);
}

namespace {

// The constant exists for its side effect: the class is registered while static objects are
// initialised. The order between source files is not fixed, so a lookup from another file's static
// initialiser may come too early.
const bool wtRegistered = [] {
    host::ComponentFactory::instance().registerClass(QStringLiteral("Scratchyard.clsCreateTmpTable"),
                                                     []() -> QObject * { return new clsCreateTmpTable(); });
    return true;
}();

} // namespace

// ---- the work area for a caller that fills it at once ----

namespace {

// Both members below walk this list, so each table the first one makes is completed by the second.
const char *const kAccAreaTables[] = {"Qv_AccountArea",      "Qv_AccountArea_Info", "Qv_AccountArea_Info_Item", "Qv_AccountArea_Item",
                                      "Qv_GetItemInfoAccID", "Qv_CalItemPriceMain", "Qv_CalItemPriceMain_Item", "Qv_Data_Subsidiary",
                                      "Qv_temMoneySrc",      "Qv_Negativebalance"};

bool wtGuidColumn(const ColumnDef &col) { return col.defaultExpr == QLatin1String("newid()"); }

} // namespace

void clsCreateTmpTable::CreateTempTableOfAccAreaForFill(db::Connection &c) {
    for (const char *base : kAccAreaTables) {
        // A copy is changed, not the shared layout: CreateIndexesOfAccArea must still find newid()
        // there to know which columns to fill.
        TableLayout t = layout(QString::fromLatin1(base));
        for (ColumnDef &col : t.columns)
            if (wtGuidColumn(col)) {
                // Without the default a bulk row arrives with NULL here, so NOT NULL has to go as
                // well or the insert would fail.
                col.defaultExpr.clear();
                col.notNull = false;
            }
        createTable(c, t);
    }
}

// Meant to run after the fill. The GUIDs are written before the table's indexes are made, so an
// index on that column is built from the final values. The IS NULL test keeps GUIDs already
// present, so a repeated call changes none of them.
void clsCreateTmpTable::CreateIndexesOfAccArea(db::Connection &c) {
    for (const char *base : kAccAreaTables) {
        const TableLayout &t = layout(QString::fromLatin1(base));
        for (const ColumnDef &col : t.columns)
            if (wtGuidColumn(col))
                c.execute(QStringLiteral("UPDATE %1 SET %2 = newid() WHERE %2 IS NULL").arg(suite::sessionTableName(t.base), col.name));
        createIndexes(c, t);
    }
}

} // namespace worktables
