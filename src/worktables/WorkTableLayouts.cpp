/*
 * Describes the costing run's work tables as short texts and turns them into temporary tables and
 * indexes on a given connection. The texts are parsed once, when allLayouts is first called, and
 * layout then finds a table in that shared list by its base name. At creation columnsDdl
 * translates every non-identity column through portableType, and createTable uses the name
 * sessionTableName derives from the base. createIndexes derives that name again, so it has to run
 * after createTable in the same session; createWithIndexes keeps that order.
 */
#include "worktables/WorkTableLayouts.h"

#include "db/WorkTable.h"
#include "suite/SessionTables.h"

#include <QHash>
#include <QRegularExpression>

namespace worktables {

namespace {

// A layout written as the original declared it: "name type [notnull] [identity] [default=x]"
// per column, separated by ';'; "cfree1..10" stands for cfree1 to cfree10.
QList<ColumnDef> wtColumns(const char *spec) {
    // Splits a column name into its stem, first number and last number: cDefine22..25 gives
    // cDefine, 22 and 25. A name such as cDefine10 has no two dots, does not match and stays a
    // single column.
    static const QRegularExpression range(QStringLiteral("^(\\D+?)(\\d+)\\.\\.(\\d+)$"));
    QList<ColumnDef> out;
    for (const QString &entry : QString::fromLatin1(spec).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Blanks separate the parts of an entry, so a type must be written without any.
        // "decimal(38, 8)" would leave "decimal(38," as the type, which portableType refuses when
        // the table is created.
        const QStringList t = entry.simplified().split(QLatin1Char(' '));
        // An entry without a type is passed over silently; it adds no column and raises no error.
        if (t.size() < 2) continue;
        ColumnDef col;
        col.sourceType = t.at(1);
        // Flags may come in any order, and a word that is none of the three is ignored. identity
        // implies notnull, and the text after the eight characters of "default=" is kept as it
        // stands.
        for (const QString &flag : t.mid(2)) {
            if (flag == QLatin1String("notnull")) col.notNull = true;
            else if (flag == QLatin1String("identity")) col.identity = col.notNull = true;
            else if (flag.startsWith(QLatin1String("default="))) col.defaultExpr = flag.mid(8);
        }
        const auto m = range.match(t.at(0));
        if (!m.hasMatch()) {
            col.name = t.at(0);
            out << col;
            continue;
        }
        // Both ends are included and each copy takes over the type and flags already read:
        // cfree1..10 nvarchar(60) adds ten columns, cfree1 to cfree10, at this place in the order.
        // A range whose first number is the larger adds none.
        for (int i = m.captured(2).toInt(); i <= m.captured(3).toInt(); ++i) {
            col.name = m.captured(1) + QString::number(i);
            out << col;
        }
    }
    return out;
}

// Splits the column list at its commas and strips the white space, so "ID, cVouType" becomes ID
// and cVouType. The range notation is not expanded here, which is why the index lists spell out
// cfree1, cfree2 and so on.
IndexDef wtIndex(const char *name, const char *columns) {
    return {QString::fromLatin1(name), QString::fromLatin1(columns).split(QLatin1Char(','), Qt::SkipEmptyParts).replaceInStrings(
                                           QRegularExpression(QStringLiteral("\\s")), QString())};
}

// Each entry is a base name, its columns and its indexes. The order of the columns in the text is
// their order in the created table. A type portableType does not know passes unnoticed here and
// fails only when that table is created, so a new column needs a trial creation and not just a
// start of the program.
QList<TableLayout> wtBuildLayouts() {
    QList<TableLayout> l;
    // the working list of ledger lines of a run
    l.append({QStringLiteral("Qv_AccountArea"),
              wtColumns("areaID int identity; BakID int; cvoutype nvarchar(4); id int; cvoucode nvarchar(30); ddate datetime;"
                        "cbustype nvarchar(30); brdflag tinyint; cwhcode nvarchar(30); cdepcode nvarchar(30); cinvcode nvarchar(60);"
                        "cfree1..10 nvarchar(60); iquantity decimal(38,8); AutoID int; iunitprice decimal(38,8); iprice decimal(38,2);"
                        "cValueStyle nvarchar(20); iDebit decimal(38,2); iCredit decimal(38,2); bMoneyFlag tinyint; bManual tinyint;"
                        "bSale tinyint; bFlag int; cBusCode nvarchar(30); imaterialfee decimal(38,2); zkts money; psvsid int; ipzid int;"
                        "MoneySrc smallint; GUID uniqueidentifier notnull default=newid(); cBatchQv nvarchar(60);"
                        "cMoneySource nvarchar(4); iCostSrc smallint"),
              {wtIndex("IX_Qv_Account_AutoID", "AutoID"), wtIndex("IX_Qv_Account_ID", "ID, cVouType, cValueStyle"),
               wtIndex("IX_Qv_AccountArea_AreaID", "AreaID"),
               wtIndex("IX_Qv_Account_fh", "cinvcode, cwhcode, autoid, brdflag, cfree1, cbustype, cfree2, cfree3, cfree4, cfree5, "
                                           "cfree6, cfree7, cfree8, cfree9, cfree10, iUnitPrice"),
               wtIndex("IX_Qv_Account_cwhcode", "cwhcode, cInvCode, cbustype, brdflag"), wtIndex("IX_Qv_Account_GUID", "GUID")}});
    // the inventory and free-item combinations whose cost-item data is wanted, and their items
    l.append({QStringLiteral("Qv_AccountArea_Info"),
              wtColumns("AutoID int identity; iItemType int; cinvcode nvarchar(60); cfree1..10 nvarchar(60)"),
              {wtIndex("IX_Qv_AccountArea_Info_AutoID", "AutoID"),
               wtIndex("IX_Qv_AccountArea_Info_cInvCode",
                       "cInvCode, cFree1, cFree2, cFree3, cFree4, cFree5, cFree6, cFree7, cFree8, cFree9, cFree10, iItemType")}});
    // The index on ID serves reading the rows of one ID together; the table's own row number is
    // AutoID, which the database assigns.
    l.append({QStringLiteral("Qv_AccountArea_Info_Item"),
              wtColumns("AutoID int identity; ID int; iItemDetailID int; iItemID int; fRCost decimal(38,10); fRQuantity decimal(38,10)"),
              {wtIndex("IX_Qv_AccountArea_Info_Item_AutoID", "AutoID"), wtIndex("IX_Qv_AccountArea_Info_Item_ID", "ID")}});
    // the cost-item split of the lines; found by their row only (a row has a few lines), by
    // AutoID through the key. A separate AutoID index and one of row, detail and item were
    // upkeep on every line written and read by nothing the key and the row's index do not serve.
    l.append({QStringLiteral("Qv_AccountArea_Item"),
              wtColumns("AutoID int identity; AreaID int; iItemDetailID int; iItemID int; fRCost decimal(38,10);"
                        "fRQuantity decimal(38,10); iUnitPrice decimal(38,10); iQuantity decimal(38,10); iPrice decimal(38,2)"),
              {wtIndex("IX_Qv_AccountArea_Item_AreaID", "AreaID")}});
    // A bare list of numbers: with no key, no index and no notnull, nothing in the layout stops a
    // number from being entered twice or left null.
    l.append({QStringLiteral("Qv_GetItemInfoAccID"), wtColumns("AreaID int"), {}});
    // calItemPriceMain looks this entry up by its base name, so a change of the name has to be
    // made in both places.
    l.append({QStringLiteral("Qv_CalItemPriceMain"),
              wtColumns("AutoID int identity; AreaID int; cVouType nvarchar(4); iUnitPrice decimal(38,10); iQuantity decimal(38,10);"
                        "iPrice decimal(38,2)"),
              {wtIndex("IX_Qv_CalItemPriceMain_AutoID", "AutoID"), wtIndex("IX_Qv_CalItemPriceMain_AreaID", "AreaID, cVouType")}});
    // Carries AreaID and cVouType like the table above and is indexed on the same pair, so the
    // item rows can be matched to their main rows by both columns. Unit prices and quantities keep
    // ten decimals, amounts two.
    l.append({QStringLiteral("Qv_CalItemPriceMain_Item"),
              wtColumns("AutoID int identity; AreaID int; cVouType nvarchar(4); iItemDetailID int; iItemID int; fRCost decimal(38,10);"
                        "fRQuantity decimal(38,10); iUnitPrice decimal(38,10); iQuantity decimal(38,10); iPrice decimal(38,2)"),
              {wtIndex("IX_Qv_CalItemPriceMain_Item_AutoID", "AutoID"),
               wtIndex("IX_Qv_CalItemPriceMain_Item_AreaID", "AreaID, cVouType")}});
    // a session copy of detail-ledger rows in the detail ledger's own column names
    l.append({QStringLiteral("Qv_Data_Subsidiary"),
              wtColumns("bRdFlag tinyint; cBusType nvarchar(12); cBusCode nvarchar(30); cVouCode nvarchar(30); ID int; ValueID int;"
                        "JustID int; dVouDate datetime; dKeepDate datetime; iMonth tinyint; iPZID int; iPZDate datetime;"
                        "cPZtype nvarchar(8); cPZdigest nvarchar(60); cInvHead nvarchar(40); cDifHead nvarchar(40);"
                        "cOppHead nvarchar(40); cVouType nvarchar(4); cPTCode nvarchar(2); cSTCode nvarchar(2); cWhCode nvarchar(10);"
                        "cAccDep nvarchar(12); cInvCode nvarchar(60); cRdCode nvarchar(5); cVenCode nvarchar(20); cCusCode nvarchar(20);"
                        "cOrderCode nvarchar(30); cARVCode nvarchar(30); cBillCode int; cDLCode int; cPSPCode nvarchar(60);"
                        "cProCode nvarchar(60); cDepCode nvarchar(12); cPersonCode nvarchar(20); cHandler nvarchar(20);"
                        "iquantity decimal(38,8); iunitcost decimal(38,8); iprice decimal(38,2); cBatchCode nvarchar(20);"
                        "cAccounter nvarchar(30); cMaker nvarchar(20); bFlag tinyint; bMoneyFlag bit; bSale bit; cMemo nvarchar(255);"
                        "dtAudit datetime; cDefine1..3 nvarchar(20); cDefine4 datetime; cDefine5 int; cDefine6 datetime; cDefine7 float;"
                        "cDefine8 nvarchar(4); cDefine9 nvarchar(8); cDefine10 nvarchar(60); cFree1..2 nvarchar(20); cPZID nvarchar(30);"
                        "cDefine22..25 nvarchar(60); cDefine26..27 float; cItem_class nvarchar(12); cItemCode nvarchar(60);"
                        "cName nvarchar(255); cItemCName nvarchar(100); noJustQuantity decimal(38,8); cFree3..10 nvarchar(20);"
                        "cDefine11..14 nvarchar(120); cDefine15 int; cDefine16 float; cDefine28..33 nvarchar(120); cDefine34..35 int;"
                        "cDefine36..37 datetime; psvsid int; cCXHDcode nvarchar(30); cCXFScode nvarchar(20); cBatchQv nvarchar(100);"
                        "dMadeDateqv datetime; iMassDateqv int; cMassUnit smallint; dVDateqv datetime; cproordercode nvarchar(30);"
                        "iproorderid int; iproorderids int; cworkprocode nvarchar(20); cworkprocodedis nvarchar(60);"
                        "cworkcentercode nvarchar(20); cworkcentername nvarchar(60); cendcode nvarchar(30); csaleordercode nvarchar(30);"
                        "cVjOrdercode nvarchar(30); isaleorderid int; isaleordersid int; isaleorderids int;"
                        "centrustordercode nvarchar(30); ientrustorderid int; ientrustordersid int; cpurordercode nvarchar(60);"
                        "ipurordersid int; idlsid int; strContractCode nvarchar(150); inum decimal(38,8); cAssUnit nvarchar(80);"
                        "ykoCode nvarchar(30); iYkRowno int; consignMentCode nvarchar(30); iconsignmentautoid int;"
                        "imaterialfee decimal(38,2); iprocessfee decimal(38,2); cVerifier nvarchar(20); cvmivencode nvarchar(40);"
                        "AutoID int identity; ibg_ctrl bit; iTrans int; iLevel int; zkts money; bCosting bit; bSpIN tinyint;"
                        "dnOrderTime datetime; cdemandcode nvarchar(30); cdemandmemo nvarchar(300); bEn tinyint default=1;"
                        "bFX tinyint default=0; cbMemo nvarchar(255); isaleoutid int; cSrcVouType nvarchar(4); iProductType int;"
                        "dMSDate datetime; iSrcid int"),
              {wtIndex("IX_Qv_Data_Sub_ID", "ID, cVouType")}});
    // The index starts with ID, so it serves a search by ID alone as well as one by ID and
    // cVouType; a search by cVouType alone gets little from it.
    l.append({QStringLiteral("Qv_temMoneySrc"),
              wtColumns("AutoID int identity; ID int; cVouType nvarchar(4); MoneySrc nvarchar(60); iCostSrc smallint;"
                        "iUnitPrice decimal(38,10); iQuantity decimal(38,10); iPrice decimal(38,2)"),
              {wtIndex("ix_Qv_temMoneySrc_id", "ID, cVouType")}});
    // The index runs from inventory code to warehouse to department. Queries should therefore give
    // cInvCode first; a condition on the warehouse alone cannot seek in it.
    l.append({QStringLiteral("Qv_Negativebalance"),
              wtColumns("AutoID int identity; cvoutype nvarchar(4); id int; cvoucode nvarchar(30); ddate datetime; cbustype nvarchar(30);"
                        "brdflag tinyint; cwhcode nvarchar(30); cdepcode nvarchar(30); cinvcode nvarchar(60); cfree1..10 nvarchar(60);"
                        "cBatchQv nvarchar(60)"),
              {wtIndex("ix_Qv_Negativebalance_cinvcode", "cInvCode, cwhcode, cdepcode")}});
    // costs entered by hand, and the automatic adjustments with their cost items
    l.append({QStringLiteral("Qv_ManualInputcost"),
              wtColumns("AutoID int identity; bAcc tinyint default=1; cWhDepCode nvarchar(12); cInvCode nvarchar(60);"
                        "cFree1..10 nvarchar(20); cBatchQv nvarchar(60); Cost decimal(38,8)"),
              {}});
    // An insert may leave out bAcc, which becomes 1, and GUID, which newid() fills; AutoID comes
    // from the database. AutoID stands in the middle of the columns, so inserts should name their
    // columns and not rely on position.
    l.append({QStringLiteral("Qv_AutoJustIn"),
              wtColumns("AccID int; bAcc tinyint default=1; cSrcVoutype nvarchar(20); cVouType nvarchar(20); ID int;"
                        "iJustPrice decimal(38,2); iJustDebit decimal(38,2); iJustCredit decimal(38,2); cFlag nvarchar(2);"
                        "cBusType nvarchar(12); AutoID int identity; GUID uniqueidentifier notnull default=newid(); bRdFlag tinyint;"
                        "cMoneySource nvarchar(4)"),
              {wtIndex("IX_Qv_AutoJustIn_AutoID", "AutoID"), wtIndex("IX_Qv_AutoJustIn_GUID", "GUID")}});
    // iAutoJustID is indexed for finding the rows that share one number. The DDL declares no
    // foreign key, so deleting rows in another work table leaves these in place.
    l.append({QStringLiteral("Qv_AutoJustIn_Item"),
              wtColumns("AutoID int identity; iAutoJustID int; iItemDetailID int; iItemID int; fRCost decimal(38,10);"
                        "fRQuantity decimal(38,10); iUnitPrice decimal(38,10); iQuantity decimal(38,10); iPrice decimal(38,2)"),
              {wtIndex("IX_Qv_AutoJustIn_Item_AutoID", "AutoID"), wtIndex("IX_Qv_AutoJustIn_Item_iAutoJustID", "iAutoJustID")}});
    // the posting data and the stock document lines of a run
    l.append({QStringLiteral("Qv_AccountData"),
              wtColumns("Autoid int identity; ID int; cVouType nvarchar(10); iQuantity decimal(38,8); iPrice decimal(38,2); iRdsID int;"
                        "bUpdateCost int notnull default=0; faCost decimal(38,8); iUnitCost decimal(38,8); iAPrice decimal(38,2);"
                        "iProcessFee decimal(38,2); iProcessCost decimal(38,8); iMaterialFee decimal(38,2);"
                        "bPnUpdate int notnull default=0; iSMaterialFee decimal(38,2); iMatSettleState int;"
                        "bRdUpdated int notnull default=0; bNoItemUsed tinyint; iShareMaterialFee decimal(38,6); dmsdate datetime"),
              {wtIndex("IX_Qv_AccountData_AutoID", "AutoID"), wtIndex("IX_Qv_AccountData_ID", "ID, cVouType"),
               wtIndex("IX_Qv_AccountData_bUpdate", "bRdUpdated")}});
    // Autoid is a plain int here, unlike the identity columns of the other layouts, so whoever
    // fills the table must supply it. bUpdate cannot be null and starts at 0 when an insert leaves
    // it out, and its index serves picking rows by that mark.
    l.append({QStringLiteral("RdRecords"),
              wtColumns("Autoid int; ID int; cVouchType nvarchar(10); cBusType nvarchar(12); cBusCode nvarchar(30); cWhCode nvarchar(10);"
                        "cInvCode nvarchar(60); iQuantity decimal(38,8); iUnitCost decimal(38,8); iPrice decimal(38,2);"
                        "cBAccounter nvarchar(30); iSQuantity decimal(38,8); fACost decimal(38,8); iAPrice decimal(38,2);"
                        "iMaterialFee decimal(38,2); iProcessFee decimal(38,2); iProcessCost decimal(38,8); iSMaterialFee decimal(38,2);"
                        "iSProcessFee decimal(38,2); iMatSettleState int; dmsdate datetime; dsdate datetime; iSbsId int; iDlsID int;"
                        "cfree1..10 nvarchar(60); cSource nvarchar(60); iTRidS int; productinids int; iGroupNo int; bNoItemUsed tinyint;"
                        "iShareMaterialFee decimal(38,6); bUpdate int notnull default=0"),
              {wtIndex("IX_Qv_tmpRdrecords_AutoID", "autoid"), wtIndex("IX_Qv_tmpRdrecords_AutoIDType", "autoid, cVouchType"),
               wtIndex("IX_Qv_tmpRdrecords_cbaccounter", "cbaccounter"), wtIndex("IX_Qv_tmpRdrecords_bUpdate", "bUpdate")}});
    // Has neither a row number nor an index, so a lookup by cInvCode reads the whole table and the
    // layout does not prevent two rows for one code.
    l.append({QStringLiteral("Inventory"), wtColumns("cInvCode nvarchar(60); iInvNCost decimal(38,8); bPnUpdate int"), {}});
    // A one-column list of names; repeated names are not kept out by the layout.
    l.append({QStringLiteral("Qv_Accounter"), wtColumns("cAccounter nvarchar(60)"), {}});
    // the working list of goods-shipped ledger lines
    l.append({QStringLiteral("Qv_EnAccountArea"),
              wtColumns("areaID int identity; BakID int; cvoutype nvarchar(4); id int; cvoucode nvarchar(30); ddate datetime;"
                        "cbustype nvarchar(30); brdflag tinyint; cwhcode nvarchar(30); cdepcode nvarchar(30); cinvcode nvarchar(60);"
                        "cfree1..10 nvarchar(60); cBatchQv nvarchar(60); iquantity decimal(38,8); AutoID int;"
                        "iunitprice decimal(38,8); iprice decimal(38,2); cValueStyle nvarchar(20); iDebit decimal(38,2);"
                        "iCredit decimal(38,2); bMoneyFlag tinyint; bManual tinyint; bSale tinyint; bFlag int; cBusCode nvarchar(30);"
                        "imaterialfee decimal(38,2); zkts money; psvsid int; ipzid int; cMoneySource nvarchar(4); iCostSrc smallint"),
              {wtIndex("IX_Qv_EnAccount_AutoID", "AutoID"), wtIndex("IX_Qv_EnAccount_ID", "ID, cVouType, cValueStyle")}});
    // The order of the entries matters only for equal base names: layout returns the first match
    // and compares without regard to case, so a later entry differing only in case would never be
    // found.
    return l;
}

} // namespace

// Maps a type as the layouts write it to one for the DDL. Sized texts and exact numerics keep
// their numbers, the remaining types come from a fixed table, and anything else raises a Usage
// error.
QString portableType(const QString &sourceType) {
    // Both patterns are anchored and want digits in the brackets, so nvarchar(max) matches neither
    // and ends in the error below.
    static const QRegularExpression sized(QStringLiteral("^(n?varchar|n?char)\\((\\d+)\\)$"));
    static const QRegularExpression exact(QStringLiteral("^(decimal|numeric)\\((\\d+),(\\d+)\\)$"));
    // Lower case makes the patterns and the table keys match however the layout spells the type.
    const QString t = sourceType.toLower();
    // nvarchar(60) becomes VARCHAR(60). Fixed-length char types also become VARCHAR, so their
    // values are not padded to the full length.
    if (const auto m = sized.match(t); m.hasMatch()) return QStringLiteral("VARCHAR(%1)").arg(m.captured(2));
    // decimal(38,8) becomes NUMERIC(38,8): precision and scale carry over unchanged, so the number
    // of decimals an amount keeps is settled in the layout.
    if (const auto m = exact.match(t); m.hasMatch()) return QStringLiteral("NUMERIC(%1,%2)").arg(m.captured(2), m.captured(3));
    // tinyint and bit both widen to SMALLINT, so the column itself no longer limits a flag to 0
    // and 1. A uniqueidentifier is kept as text; 36 characters hold its 32 hex digits and four
    // hyphens.
    static const QHash<QString, QString> plain = {
        {QStringLiteral("int"), QStringLiteral("INTEGER")},          {QStringLiteral("smallint"), QStringLiteral("SMALLINT")},
        {QStringLiteral("tinyint"), QStringLiteral("SMALLINT")},     {QStringLiteral("bit"), QStringLiteral("SMALLINT")},
        {QStringLiteral("bigint"), QStringLiteral("BIGINT")},        {QStringLiteral("money"), QStringLiteral("NUMERIC(19,4)")},
        {QStringLiteral("float"), QStringLiteral("DOUBLE PRECISION")}, {QStringLiteral("datetime"), QStringLiteral("TIMESTAMP")},
        {QStringLiteral("uniqueidentifier"), QStringLiteral("VARCHAR(36)")}};
    const auto it = plain.constFind(t);
    // Failing here stops the table from being made with a guessed type; the message quotes the
    // type as the layout spells it.
    if (it == plain.constEnd()) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("no portable type for %1").arg(sourceType));
    return *it;
}

const QList<TableLayout> &allLayouts() {
    // Built on the first call and kept until the program ends, so the references layout returns
    // into this list stay valid and callers need not copy them.
    static const QList<TableLayout> layouts = wtBuildLayouts();
    return layouts;
}

const TableLayout &layout(const QString &base) {
    // A linear search that ignores case, so qv_accountarea finds Qv_AccountArea. It expects the
    // base name, not the session name that createTable returns.
    for (const TableLayout &t : allLayouts())
        if (t.base.compare(base, Qt::CaseInsensitive) == 0) return t;
    // An unknown name is an error and not an empty layout, so a caller never gets a table without
    // columns.
    throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("%1 is not a table of the costing work area").arg(base));
}

// These two accessors keep the base names in one place for callers; each call searches the list
// again and raises the same error if the entry has been renamed.
const TableLayout &calItemPriceMain() { return layout(QStringLiteral("Qv_CalItemPriceMain")); }
const TableLayout &calItemPriceMainItem() { return layout(QStringLiteral("Qv_CalItemPriceMain_Item")); }

const QStringList &summaryCopyColumns() {
    // The text is split at a comma followed by one blank, so every piece of the literal must end
    // with both. Without the blank, "iYear,iMonth" would stay one name. The list keeps the written
    // order and is built once.
    static const QStringList cols =
        QStringLiteral("AutoID, cWhCode, cInvCode, cDepCode, iYear, iMonth, iINum, iONum, iAbsINum, iAbsONum, iNum, iIMoney, iOMoney, "
                       "iAbsIMoney, iAbsOMoney, iMoney, iAbsNum, iAbsMoney, iUnitPrice, iDifRate, iIDif, iODif, iDif, fMinInCost, "
                       "fMaxInCost, iDirect, cFree1, cFree2, cFree3, cFree4, cFree5, cFree6, cFree7, cFree8, cFree9, cFree10, cBatchQv, "
                       "bManual, iperiod, iTrans, fLaborStdCostE, fManuFixStdCostE, fManuVarStdCostE, fOmCostE")
            .split(QStringLiteral(", "));
    return cols;
}

// Returns only the column definitions, in layout order; the table name and the statement around
// them are added by db::createTemporaryTable.
QString columnsDdl(const db::Connection &c, const TableLayout &t) {
    QStringList lines;
    for (const ColumnDef &col : t.columns) {
        // The name goes into the DDL as plain text and cannot be bound as a parameter, so it is
        // checked before it is used.
        db::requirePlainIdentifier(col.name);
        // An identity column takes its whole type from the connection, as databases declare them
        // differently. Its source type, notnull and default are not used, hence the early
        // continue.
        if (col.identity) {
            lines << col.name + QLatin1Char(' ') + db::identityColumnType(c);
            continue;
        }
        QString line = col.name + QLatin1Char(' ') + portableType(col.sourceType);
        // Null stays allowed unless the layout says notnull; a default alone does not forbid it.
        // "bAcc tinyint default=1" gives bAcc SMALLINT DEFAULT 1, which still takes an explicit
        // null. Defaults other than newid() must be whole numbers, because toInt turns any other
        // text into 0.
        if (col.notNull) line += QStringLiteral(" NOT NULL");
        // the defaults are the layouts' own constants and the newid() helper
        if (col.defaultExpr == QLatin1String("newid()")) line += QStringLiteral(" DEFAULT (newid())");
        else if (!col.defaultExpr.isEmpty()) line += QStringLiteral(" DEFAULT ") + QString::number(col.defaultExpr.toInt());
        lines << line;
    }
    // Joining puts the comma between columns only; one after the last column would be a syntax
    // error.
    return lines.join(QStringLiteral(",\n"));
}

QString createTable(db::Connection &c, const TableLayout &t) {
    const QString name = suite::sessionTableName(t.base);
    // columnsDdl has finished before the database is called, so an unknown type raises its error
    // with no table created.
    db::createTemporaryTable(c, name, columnsDdl(c, t));
    // Callers need this name for their own statements, since the base name is not necessarily what
    // the table is called in the session.
    return name;
}

void createIndexes(db::Connection &c, const TableLayout &t) {
    const QString name = suite::sessionTableName(t.base);
    // Every index is created by a call of its own, in layout order; a layout with an empty index
    // list, such as Inventory, makes no call at all.
    for (const IndexDef &ix : t.indexes) db::createTemporaryIndex(c, ix.name, name, ix.columns);
}

// For tables wanted with their indexes from the start. A caller that loads many rows can use
// createTable, fill the table and then call createIndexes, which spares the upkeep of the indexes
// on each insert.
QString createWithIndexes(db::Connection &c, const TableLayout &t) {
    const QString name = createTable(c, t);
    createIndexes(c, t);
    return name;
}

} // namespace worktables
