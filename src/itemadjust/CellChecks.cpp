// The cell checks of the itemized adjustment voucher and the cost items a line may be split into.
#include "itemadjust/CheckResult.h"
#include "itemadjust/ModProjAdjustPub.h"
#include "itemadjust/ProjectAdjustVO.h"

#include "db/Catalog.h"
#include "db/WorkTable.h"
#include "messages/MessageService.h"
#include "suite/CostItemProcedures.h"
#include "suite/SessionTables.h"
#include "suite/YearOpenProcedures.h"

#include <QDate>
#include <QRegularExpression>

namespace itemsway {

// ---- the keyed answer ---------------------------------------------------------------------------

int CheckResult::find(const QString &key) const {
    // Keys match whatever their case, so "cInvCode" finds an entry stored as "cinvcode". The scan
    // runs front to back over a list that stays in the order of adding, which keys() also shows.
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].first.compare(key, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// A key held already, in any case, is refused rather than overwritten. The cell checks answer with
// add(), so a caller must not hand in a grid that still holds the keys to be answered, except
// where the check replaces the whole grid.
void CheckResult::add(const QString &key, const QVariant &value) {
    if (contains(key)) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the key %1 is already in the collection").arg(key));
    items_.append({key, value});
}

// Overwrites where add() would raise. An existing entry keeps its place and the spelling of its
// key; only the value changes.
void CheckResult::put(const QString &key, const QVariant &value) {
    const int i = find(key);
    if (i < 0) items_.append({key, value});
    else items_[i].second = value;
}

// A missing key gives an invalid QVariant, the same as an entry stored with one. Where the
// difference matters, ask contains() first, as the iitemcode check does.
QVariant CheckResult::value(const QString &key) const {
    const int i = find(key);
    return i < 0 ? QVariant() : items_[i].second;
}

QString CheckResult::text(const QString &key) const {
    const QString t = NullToText(value(key));
    // never a null text: a null would be bound as NULL, and NULL equals nothing
    return t.isNull() ? QStringLiteral("") : t;
}

QStringList CheckResult::keys() const {
    QStringList out;
    for (const auto &[k, v] : items_) out << k;
    return out;
}

// ---- cell checks --------------------------------------------------------------------------------

namespace {

// Numbers run from 1 to 10 and the prefix keeps its case: "cFree" gives cFree1 to cFree10. The
// result is used both for answer keys and, joined by commas, as SQL column lists, so the order
// must stay fixed.
QStringList freeKeys(const char *prefix) {
    QStringList out;
    for (int i = 1; i <= 10; ++i) out << QString::fromLatin1(prefix) + QString::number(i);
    return out;
}

// These names are both the answer keys and the columns looked up in the inventory query, so a name
// added here must be selected there too.
const QStringList &inventoryKeys() {
    static const QStringList keys = QStringList{QStringLiteral("cinvcode"), QStringLiteral("cinvname"), QStringLiteral("cinvstd"),
                                                QStringLiteral("cinvaddcode"), QStringLiteral("cinvm_unit")} +
                                    freeKeys("cFree");
    return keys;
}

const QStringList &costItemKeys() {
    static const QStringList keys = QStringList{QStringLiteral("cFxDID"), QStringLiteral("cFxDCode"), QStringLiteral("cFxDName"),
                                                QStringLiteral("cFxID"), QStringLiteral("cFxCode"), QStringLiteral("cFxName")} +
                                    freeKeys("cFree");
    return keys;
}

// Paired by position with the column list at the end of CheckMoCode: imoseq takes sortseq, iopseq
// takes opseq, cmolotcode takes molotcode. Change both lists together.
const QStringList &orderKeys() {
    static const QStringList keys = {QStringLiteral("cmocode"), QStringLiteral("imoseq"), QStringLiteral("iopseq"), QStringLiteral("copdesc"),
                                     QStringLiteral("cmworkcentercode"), QStringLiteral("cmworkcentername"), QStringLiteral("cmolotcode")};
    return keys;
}

// A look-up by code or name: (code field, name field, table, rights column, rights kind).
struct Lookup {
    const char *key, *codeCol, *nameCol, *table, *rightsCol, *rightsKind;
};
// These names are pasted into the SQL text as they stand, so they must remain fixed identifiers. A
// null rights column means the look-up carries no rights condition. The rights kinds are read as
// UTF-8, the other texts as Latin-1.
const Lookup kLookups[] = {
    {"cwhname", "cwhcode", "cwhname", "Warehouse", "cwhcode", "仓库"},
    {"cdepname", "cdepcode", "cdepname", "Department", "cdepcode", "部门"},
    {"ccusabbname", "ccuscode", "ccusabbname", "Customer", nullptr, nullptr},
    {"crdname", "crdcode", "crdname", "Rd_Style", nullptr, nullptr},
    {"cpersonname", "cpersoncode", "cpersonname", "Person", nullptr, nullptr},
};

// The rights condition of a kind, kept only when it says something (more than 4 characters).
QString rightsCondition(const char *column, const char *kind, db::Connection &c) {
    if (!column) return {};
    const QString cond = suite::ClsQvPub::GetCheckString(QString::fromLatin1(column), QString::fromUtf8(kind), Module().Login, c);
    // The brackets hold an OR inside the condition together; without them it would escape the AND
    // and let in rows that fail the code test.
    return cond.size() > 4 ? QStringLiteral(" AND (") + cond + QLatin1Char(')') : QString();
}

// Copies the first row only, so the caller must have ruled out an empty result and ordered the
// rows. Keys and columns pair by position; a key beyond the end of the column list is looked up
// under its own name.
void fillFrom(CheckResult &out, const db::Recordset &rs, const QStringList &keys, const QStringList &columns) {
    for (int i = 0; i < keys.size(); ++i) out.add(keys[i], rs.at(0, rs.indexOf(columns.value(i, keys[i]))));
}

// The item tables a project class may name: the inventory or a project archive of fitem.
bool knownItemTable(db::Connection &c, const QString &table) {
    // The table name comes from a fitem row and has to go into the SQL text, since a table cannot
    // be bound as a parameter. The anchored pattern admits letters and digits alone after the
    // prefix: "fitemss98" passes if the table exists, "fitemss98class" does not.
    static const QRegularExpression archive(QStringLiteral("^fitemss[0-9A-Za-z]+$"));
    return archive.match(table).hasMatch() && !table.endsWith(QLatin1String("class"), Qt::CaseInsensitive) && db::tableExists(c, table);
}

} // namespace

// Year, then the period padded to two digits: year 2024 and period 3 give "202403". Without the
// padding it would be "20243".
QString ProjectAdjustVO::periodText() const {
    return QString::number(curPeriodYear_) + QStringLiteral("%1").arg(curPeriod_, 2, 10, QLatin1Char('0'));
}

// CreateRefData stores its rows under this key and the iitemcode check filters by it, so both must
// build it here in the same way.
QString ProjectAdjustVO::SessionKey() { return suite::ClsQvPub::GetComputerName() + suite::ClsQvPub::GetCurrentSessionID(); }

// Returns true with the answer in the grid, or false when the value matches no row. A false answer
// from the look-ups in this method leaves the grid as it came. Misuse, such as a missing input
// key, raises DbError(Usage) instead.
bool ProjectAdjustVO::BodyCherk(const QString &CherkFiled, const QString &CherkValue, CheckResult &RstGrid) {
    db::Connection &c = *conn_;
    const QString key = CherkFiled.toLower();
    const QString &v = CherkValue;
    if (key == QLatin1String("cinvcode")) {
        if (v.isEmpty()) {
            // Clearing the code hands back all the fields it would have filled, each with no text,
            // so none of the former inventory's details stay on the line. RecordCount is not given
            // here.
            for (const QString &k : inventoryKeys()) RstGrid.add(k, QString());
            return true;
        }
        // Both parts go through one arg() call, which replaces the markers in a single pass; a
        // percent sign inside the rights condition is therefore not taken for a marker, as it
        // could be with chained calls.
        const db::Recordset rs = c.query(QStringLiteral("SELECT cinvcode, cinvname, cinvstd, cinvaddcode, cinvm_unit, %1 FROM V_Qv_ProAdjustInv "
                                                        "WHERE cinvcode LIKE ? ESCAPE '\\'%2 ORDER BY cinvcode")
                                             .arg(freeKeys("cfree").join(QStringLiteral(", ")), rightsCondition("iid", "存货", c)),
                                         {db::likeStartsWith(v)});
        if (rs.isEmpty()) return false;
        fillFrom(RstGrid, rs, inventoryKeys(), inventoryKeys());
        // The code is matched as a prefix, so several rows may fit while only the first by code is
        // answered. For "A1" with A1 and A10 on file, the answer is A1 and this count is 2.
        RstGrid.add(QStringLiteral("RecordCount"), rs.RecordCount());
        return true;
    }
    if (key == QLatin1String("iitemcode")) {
        // The incoming grid holds the line's cFree1 to cFree10 as inputs, and the answer has the
        // same keys. Adding to that grid would raise on the duplicates, so the answer is built
        // apart and swapped in at the end.
        CheckResult fresh;
        if (v.isEmpty()) {
            for (const QString &k : costItemKeys()) fresh.add(k, QString());
            RstGrid = fresh;
            return true;
        }
        // The values must follow the order of the markers in the SQL: code, period, ten free
        // items, inventory, session key.
        db::Params params{v, periodText()};
        QString frees;
        for (int i = 1; i <= 10; ++i) {
            const QString k = QStringLiteral("cFree%1").arg(i);
            // A missing key is a caller's mistake and raises; a key that is there but blank is a
            // valid input and matches rows whose free item is blank or NULL.
            if (!RstGrid.contains(k)) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the line's %1 is missing").arg(k));
            // The condition and its value are added in the same pass, which keeps markers and
            // parameters in step. COALESCE turns NULL into '' to meet text(), which never gives a
            // null text.
            frees += QStringLiteral(" AND COALESCE(cfree%1, '') = ?").arg(i);
            params << RstGrid.text(k);
        }
        if (!RstGrid.contains(QStringLiteral("cInvCode"))) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the line's cInvCode is missing"));
        params << RstGrid.text(QStringLiteral("cInvCode")) << SessionKey();
        const db::Recordset rs = c.query(QStringLiteral("SELECT cfxdid, cfxdcode, cfxdname, cfxid, cfxcode, cfxname, %1 FROM V_Qv_Kj_FXDefRef "
                                                        "WHERE cfxcode = ? AND (iperiod IS NULL OR iperiod = ?)%2 AND cinvcode = ? AND cspid = ?")
                                             .arg(freeKeys("cfree").join(QStringLiteral(", ")), frees),
                                         params);
        if (rs.isEmpty()) return false;
        QStringList columns;
        for (const QString &k : costItemKeys()) columns << k.toLower();
        fillFrom(fresh, rs, costItemKeys(), columns);
        fresh.add(QStringLiteral("RecordCount"), rs.RecordCount());
        // Replaced only after the row was found and read, so a failed look-up leaves the line's
        // inputs in place.
        RstGrid = fresh;
        return true;
    }
    for (const Lookup &l : kLookups) {
        if (key != QLatin1String(l.key)) continue;
        const QString code = QString::fromLatin1(l.codeCol), name = QString::fromLatin1(l.nameCol);
        if (v.isEmpty()) {
            RstGrid.add(code, QString());
            RstGrid.add(name, QString());
            return true;
        }
        // The typed value may be the code or the name, hence bound twice. If it fits several rows,
        // say two persons of the same name, the one with the lowest code is answered.
        const db::Recordset rs = c.query(QStringLiteral("SELECT %1, %2 FROM %3 WHERE (%1 = ? OR %2 = ?)%4 ORDER BY %1")
                                             .arg(code, name, QString::fromLatin1(l.table), rightsCondition(l.rightsCol, l.rightsKind, c)),
                                         {v, v});
        if (rs.isEmpty()) return false;
        RstGrid.add(code, rs.at(0, 0));
        RstGrid.add(name, rs.at(0, 1));
        return true;
    }
    if (key == QLatin1String("citem_class")) {
        if (v.isEmpty()) {
            RstGrid.add(QStringLiteral("citem_class"), QString());
            RstGrid.add(QStringLiteral("citem_name"), QString());
            return true;
        }
        const db::Recordset rs = c.query(QStringLiteral("SELECT cItem_Class, cItem_Name FROM fitem WHERE cItem_Class = ?"), {v});
        if (rs.isEmpty()) return false;
        RstGrid.add(QStringLiteral("citem_class"), rs.at(0, 0));
        RstGrid.add(QStringLiteral("citem_name"), rs.at(0, 1));
        return true;
    }
    if (key == QLatin1String("citemcode")) {
        if (v.isEmpty()) {
            RstGrid.add(QStringLiteral("citemcode"), QString());
            RstGrid.add(QStringLiteral("citemname"), QString());
            return true;
        }
        // The value arrives as "class,code". Only the first comma separates, so a code may hold
        // commas itself: "00,A,1" gives class "00" and code "A,1".
        const QString itemClass = v.section(QLatin1Char(','), 0, 0), code = v.section(QLatin1Char(','), 1);
        const db::Recordset cls = c.query(QStringLiteral("SELECT cTable FROM fitem WHERE cItem_Class = ?"), {itemClass});
        if (cls.isEmpty()) return false;
        // The class's own row says where its items are kept. The inventory is tested apart because
        // its code and name columns differ from those of the project archives.
        const QString table = cls.at(0, 0).toString().trimmed();
        db::Recordset rs;
        if (table.compare(QLatin1String("inventory"), Qt::CaseInsensitive) == 0)
            rs = c.query(QStringLiteral("SELECT cInvCode, cInvName FROM Inventory WHERE cInvCode = ?"), {code});
        else if (knownItemTable(c, table))
            rs = c.query(QStringLiteral("SELECT cItemCode, cItemName FROM %1 WHERE cItemCode = ?").arg(table), {code});
        else
            throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("%1 is not an item table").arg(table));
        if (rs.isEmpty()) return false;
        // Built apart so that a citemcode already in the caller's grid does not raise as a
        // duplicate; the grid's other entries are dropped with the swap.
        CheckResult fresh;
        fresh.add(QStringLiteral("citemcode"), rs.at(0, 0));
        fresh.add(QStringLiteral("citemname"), rs.at(0, 1));
        RstGrid = fresh;
        return true;
    }
    // The value passed on must be "inventory,order", not the order code alone.
    if (key == QLatin1String("cmocode")) return CheckMoCode(v, RstGrid);
    if (CherkFiled.startsWith(QLatin1String("cfree"))) {
        if (v.isEmpty()) {
            RstGrid.add(CherkFiled, QString());
            return true;
        }
        // An alias is accepted as well, but the answer is the stored cValue: typing the alias puts
        // the real value in the cell. The field's name picks the definition whose values count.
        const db::Recordset rs = c.query(QStringLiteral("SELECT A.cValue FROM UserDefine A INNER JOIN UserDef B ON B.cID = A.cID "
                                                        "WHERE B.cDicDbName = ? AND (A.cValue = ? OR A.cAlias = ?) ORDER BY A.cValue"),
                                         {CherkFiled, v, v});
        if (rs.isEmpty()) return false;
        RstGrid.add(CherkFiled, rs.at(0, 0));
        return true;
    }
    // A field that none of the branches takes is accepted without a look-up, and the grid is left
    // untouched.
    return true;
}

bool ProjectAdjustVO::CheckMoCode(const QString &value, CheckResult &RstGrid) {
    db::Connection &c = *conn_;
    // Local copies go into the period call, so the object's current period cannot be changed
    // through its arguments.
    int year = curPeriodYear_, month = curPeriod_;
    QDate begin, end;
    suite::ClsQvPub::GetDateFromPeriod(year, month, begin, end, c, Module().Login ? Module().Login->cAcc_Id() : QString());
    const QString inv = value.section(QLatin1Char(','), 0, 0), order = value.section(QLatin1Char(','), 1);
    // Tested before the order, so even clearing needs an inventory: "A1," clears the order fields,
    // while ",M1" or an empty value is refused with a message.
    if (inv.isEmpty()) {
        errorMessage_ = messages::text("Y6.Qv.DORVEL.02020");
        return false;
    }
    if (order.isEmpty()) {
        for (const QString &k : orderKeys()) RstGrid.add(k, QString());
        return true;
    }
    // released, and open or closed within the costing month
    const QString where = QStringLiteral("#FN[cinvcode] = ? AND #FN[mocode] = ? AND #FN[relsdate] IS NOT NULL AND "
                                         "(#FN[closedate] IS NULL OR (#FN[closedate] >= ? AND #FN[closedate] <= ?))");
    const db::Params params{inv, order, db::dateParam(begin), db::dateParam(end)};
    QString plain = where;
    // Strips the mark and keeps the name inside: "#FN[mocode] = ?" becomes "mocode = ?". The
    // question marks are untouched, so the parameter order still holds.
    plain.replace(QRegularExpression(QStringLiteral("#FN\\[([^\\]]*)\\]")), QStringLiteral("\\1"));
    db::Recordset rs = c.query(QStringLiteral("SELECT mocode, sortseq, opseq, copdesc, cmworkcentercode, cworkcenter, cinvcode, molotcode "
                                              "FROM V_Qv_MoCodeRef WHERE ") +
                                   plain + QStringLiteral(" ORDER BY sortseq, opseq"),
                               params);
    if (rs.isEmpty()) {
        errorMessage_ = messages::text("Y6.Qv.Y671.0025");
        return false;
    }
    // An order can match on several lines or operations, and the code alone cannot decide between
    // them, so the choice goes to the pick list. Without one the call raises rather than taking
    // the first row.
    if (rs.RecordCount() > 1) {
        db::Recordset picked;
        QString error;
        if (!referenceList_) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("no pick list to choose an order line"));
        if (!referenceList_(QStringLiteral("Qv_MoCodeRef"), where, params, picked, error)) {
            errorMessage_ = error;
            return false;
        }
        // A pick list that succeeds but returns no row clears the order fields and counts as
        // accepted; only its failure returns false with its message.
        if (picked.isEmpty()) {
            for (const QString &k : orderKeys()) RstGrid.add(k, QString());
            return true;
        }
        // From here the picked row stands in for the query's, so the pick list must return columns
        // under the names listed below.
        rs = picked;
    }
    const QStringList columns = {QStringLiteral("mocode"), QStringLiteral("sortseq"), QStringLiteral("opseq"), QStringLiteral("copdesc"),
                                 QStringLiteral("cmworkcentercode"), QStringLiteral("cworkcenter"), QStringLiteral("molotcode")};
    fillFrom(RstGrid, rs, orderKeys(), columns);
    return true;
}

QHash<QString, bool> ProjectAdjustVO::FreeState(const QString &cInvCode) {
    QHash<QString, bool> out;
    QStringList cols = freeKeys("bCheckFree");
    const db::Recordset rs = conn_->query(QStringLiteral("SELECT %1, COALESCE(bCheckBatch, 0) FROM Inventory WHERE cInvCode = ?").arg(cols.join(QStringLiteral(", "))),
                                          {cInvCode});
    // Columns 0 to 9 are the ten free item flags, answered as cfree1 to cfree10; column 10 is the
    // batch flag. An unknown inventory yields false for all eleven instead of an error.
    for (int i = 0; i < 10; ++i) out.insert(QStringLiteral("cfree%1").arg(i + 1), !rs.isEmpty() && rs.at(0, i).toInt() != 0);
    out.insert(QStringLiteral("cjvbatch"), !rs.isEmpty() && rs.at(0, 10).toInt() != 0);
    return out;
}

// ---- the cost items of a line -------------------------------------------------------------------

void ProjectAdjustVO::CreateRefData(const CheckResult &RstGrid) {
    db::Connection &c = *conn_;
    // The first table takes one request row describing the line, the second the cost items found
    // for it. The procedure called below receives nothing but the connection, so both tables must
    // stand, and the request be filled in, before it runs.
    const QString info = suite::sessionTableName(QStringLiteral("Qv_AccountArea_Info"));
    const QString items = suite::sessionTableName(QStringLiteral("Qv_AccountArea_Info_Item"));
    const QString frees = freeKeys("cfree").join(QStringLiteral(", "));
    const QString id = db::identityColumnType(c);
    // Spans all the steps down to the commit at the end, so an exception on the way leaves before
    // the session's new list is committed.
    db::Transaction tx(c);
    QString freeDdl;
    for (int i = 1; i <= 10; ++i) freeDdl += QStringLiteral(", cfree%1 VARCHAR(60)").arg(i);
    db::createTemporaryTable(c, info, QStringLiteral("AutoID %1, iItemType INTEGER, cinvcode VARCHAR(60)%2, cbatchqv VARCHAR(60)").arg(id, freeDdl));
    db::createTemporaryTable(c, items, QStringLiteral("AutoID %1, ID INTEGER, iItemDetailID INTEGER, iItemID INTEGER, "
                                                      "fRCost DECIMAL(38,10), fRQuantity DECIMAL(38,10)")
                                           .arg(id));
    // Thirteen values: inventory, ten free items and batch for the SELECT list, then the inventory
    // again for the WHERE.
    db::Params request{RstGrid.text(QStringLiteral("cinvcode"))};
    for (int i = 1; i <= 10; ++i) request << RstGrid.text(QStringLiteral("cfree%1").arg(i));
    request << RstGrid.text(QStringLiteral("cbatchqv")) << RstGrid.text(QStringLiteral("cinvcode"));
    // The order of the WHEN branches matters: bSelf 0 with bProxyForeign 1 gives 2, and only then
    // does bSelf 0 alone give 1. Anything else, a NULL bSelf included, gives 0. An inventory
    // without an Inventory_Sub row produces no request row, and so no cost items.
    c.execute(QStringLiteral("INSERT INTO %1 (cinvcode, %2, cbatchqv, iItemType) "
                             "SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, CASE WHEN Inventory.bSelf = 0 AND Inventory.bProxyForeign = 1 THEN 2 "
                             "WHEN Inventory.bSelf = 0 THEN 1 ELSE 0 END "
                             "FROM Inventory INNER JOIN Inventory_Sub ON Inventory.cInvCode = Inventory_Sub.cInvSubCode WHERE Inventory.cInvCode = ?")
                  .arg(info, frees),
              request);
    // The result is a set of bits; just the failure bit stops the work.
    if (suite::KjP_Qv_GetFxDIDAndRefCost(c) & suite::kFxFailed)
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the cost items of the line could not be read"));
    // the summary's item rows of the same inventory, free items and batch, duplicates kept
    QString match = QStringLiteral("s.cInvCode = r.cinvcode AND COALESCE(s.cBatchQv, '') = COALESCE(r.cbatchqv, '')");
    // NULL and '' count as the same on both sides. A plain comparison would lose the summary rows
    // whose unused free items are NULL.
    for (int i = 1; i <= 10; ++i) match += QStringLiteral(" AND COALESCE(s.cfree%1, '') = COALESCE(r.cfree%1, '')").arg(i);
    c.execute(QStringLiteral("INSERT INTO %1 (ID, iItemDetailID, iItemID) SELECT r.AutoID, si.iItemDetailID, si.iItemID FROM %2 r "
                             "INNER JOIN Qv_Summary s ON %3 INNER JOIN Qv_Summary_Item si ON si.iSumID = s.AutoID")
                  .arg(items, info, match));
    const QString key = SessionKey();
    // Removes what this session left from an earlier line, so the list holds the present line's
    // cost items and other sessions' rows stay.
    c.execute(QStringLiteral("DELETE FROM Qv_FxRefTemp WHERE cSpid = ?"), {key});
    QStringList mapFrees;
    for (int i = 1; i <= 10; ++i) mapFrees << QStringLiteral("COALESCE(m.cFree%1, '')").arg(i);
    // a mapping without an allocation type names an inventory, as type 0 does
    const QString byInventory = QStringLiteral("COALESCE(m.cAmoType, '0') IN ('0', '')");
    // The left joins keep a cost item with no mapping, with its detail name and code NULL. An
    // expense detail is joined only when the mapping names no inventory; if it exists solely for
    // other periods, the item drops out. The session key is bound first because its marker stands
    // in the SELECT list, ahead of the period's in the WHERE. The inventory stored is the line's
    // own, not the mapped one.
    c.execute(QStringLiteral("INSERT INTO Qv_FxRefTemp (cFxID, cFxDID, cFxDName, cFxDCode, cFxCode, cFxName, cInvCode, "
                             "cFree1, cFree2, cFree3, cFree4, cFree5, cFree6, cFree7, cFree8, cFree9, cFree10, iPeriod, cSpid) "
                             "SELECT it.iItemID, it.iItemDetailID, CASE WHEN %1 THEN i2.cInvName ELSE e.cAmoName END, "
                             "CASE WHEN %1 THEN m.cInvCode ELSE m.cAmoID END, f.cFxCode, f.cFxName, r.cinvcode, %2, e.iPeriod, ? "
                             "FROM %3 r INNER JOIN %4 it ON it.ID = r.AutoID INNER JOIN Inventory inv ON inv.cInvCode = r.cinvcode "
                             "INNER JOIN Kj_FxDef f ON f.iFxID = it.iItemID LEFT JOIN Kj_FxMapExpDID m ON m.iFxDID = it.iItemDetailID "
                             "LEFT JOIN Kj_CostExpDetail_Period e ON e.cAmoID = COALESCE(m.cAmoID, '') AND COALESCE(m.cInvCode, '') = '' "
                             "AND e.cAmoType = m.cAmoType LEFT JOIN Inventory i2 ON i2.cInvCode = m.cInvCode "
                             "WHERE e.iPeriod IS NULL OR e.iPeriod = ? ORDER BY it.AutoID")
                  .arg(byInventory, mapFrees.join(QStringLiteral(", ")), info, items),
              {key, RstGrid.text(QStringLiteral("iperiod"))});
    tx.commit();
}

} // namespace itemsway

// ---- the value lists of the line references -------------------------------------------------------

#include "voucherform/DefineValueChecker.h"

namespace itemsway {

namespace {
// A started checker whose lists are the window's, or none.
std::unique_ptr<voucherform::DefineValueChecker> startChecker(const db::ConnectionPtr &conn,
                                                              const ProjectAdjustVO::ReferenceList &list) {
    auto checker = std::make_unique<voucherform::DefineValueChecker>();
    // When the checker cannot start, the null result makes the two callers return a null text and
    // raise nothing.
    if (!checker->Init(0, conn, Module().Login ? Module().Login->cUserId() : QString())) return nullptr;
    checker->setPickList(list);
    return checker;
}
} // namespace

QString ProjectAdjustVO::RefrenceDefine(const QString &FieldName, const QString &strLike) {
    const auto checker = startChecker(conn_, referenceList_);
    return checker ? checker->ReferDefine(FieldName, strLike) : QString();
}

QString ProjectAdjustVO::RefrenceFree(const QString &FieldName, const QString &strLike, const QString &cInvCode) {
    // A fresh checker for each call, so nothing carries over between references. Note that
    // ReferFree takes the inventory first, unlike this method.
    const auto checker = startChecker(conn_, referenceList_);
    return checker ? checker->ReferFree(cInvCode, FieldName, strLike) : QString();
}

db::Recordset ProjectAdjustVO::ProjectItems(const QString &itemClass, const QString &like) {
    db::Connection &c = *conn_;
    const db::Recordset classes = itemClass.isEmpty()
                                      ? c.query(QStringLiteral("SELECT cItem_Class, cItem_Name, cTable FROM fitem ORDER BY cItem_Class"))
                                      : c.query(QStringLiteral("SELECT cItem_Class, cItem_Name, cTable FROM fitem WHERE cItem_Class = ?"), {itemClass});
    QStringList parts;
    db::Params params;
    const QString pattern = db::likeContains(like);
    for (const auto &cls : classes.rows()) {
        const QString table = cls.value(2).toString().trimmed();
        // The class code and name are bound as constants of each part. The casts give them a type,
        // which a bare marker in a SELECT list may lack, and keep the column types alike across
        // the union.
        QString part;
        if (table.compare(QLatin1String("inventory"), Qt::CaseInsensitive) == 0)
            part = QStringLiteral("SELECT CAST(? AS VARCHAR(60)) AS citem_class, CAST(? AS VARCHAR(60)) AS citem_name, cInvCode AS citemcode, cInvName AS citemname FROM Inventory "
                                  "WHERE (cInvCode LIKE ? ESCAPE '\\' OR cInvName LIKE ? ESCAPE '\\')");
        else if (knownItemTable(c, table))
            part = QStringLiteral("SELECT CAST(? AS VARCHAR(60)) AS citem_class, CAST(? AS VARCHAR(60)) AS citem_name, cItemCode AS citemcode, cItemName AS citemname FROM %1 "
                                  "WHERE (cItemCode LIKE ? ESCAPE '\\' OR cItemName LIKE ? ESCAPE '\\') AND COALESCE(bClose, 0) = 0")
                       .arg(table);
        else
            continue;  // a class naming no item table offers nothing
        parts << part;
        // Four values per part, in its markers' order, added only once the part is kept: a skipped
        // class reaches neither list. Two kept classes make eight parameters.
        params << cls.value(0).toString() << cls.value(1).toString() << pattern << pattern;
    }
    // With no part the union would be "SELECT * FROM ()", which is not valid SQL. The empty set
    // carries the same four columns, so callers can read it like a real one.
    if (parts.isEmpty()) return db::Recordset({QStringLiteral("citem_class"), QStringLiteral("citem_name"), QStringLiteral("citemcode"), QStringLiteral("citemname")}, {});
    return c.query(QStringLiteral("SELECT * FROM (%1) p ORDER BY citem_class, citemcode").arg(parts.join(QStringLiteral(" UNION ALL "))), params);
}

bool ProjectAdjustVO::RefrenceItemClass(const QString &sLike, QString &sResult, db::Params &params) {
    // Emptied first, so an empty search text means no filter and nothing is left from an earlier
    // call. The return value is false either way; the filter and its two values come back through
    // the arguments.
    sResult.clear();
    params.clear();
    if (!sLike.isEmpty()) {
        sResult = QStringLiteral("#FN[cItem_Class] LIKE ? ESCAPE '\\' OR #FN[cItem_Name] LIKE ? ESCAPE '\\'");
        params << db::likeContains(sLike) << db::likeContains(sLike);
    }
    return false;
}

} // namespace itemsway
