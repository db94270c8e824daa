/*
 * Turns a reference id into a pick list and keeps what the user picked. A fixed list of sources
 * says which table to read, which columns hold code and name, and whether a class tree or data
 * rights apply. Show finds the source, joins its own condition and the caller's filter into one
 * SELECT, drops rows outside the login's rights when asked to, and hands the rest to a PickDialog.
 * The id, set-up text, filter, start text and rights callback are read while Show runs, so set
 * them first.
 */
#include "reference/ArchiveReference.h"

#include "messages/MessageService.h"
#include "reference/PickDialog.h"
#include "reference/ReferenceDialog.h"

#include <QRegularExpression>

#include <pugixml.hpp>

namespace reference {

namespace {

// Entries are filled by position in the order of ReferenceSource's fields, so a new field in the
// middle of that struct would shift every entry here. Table, columns and condition are pasted into
// the SQL text, so they must stay constants. The list is static and never changed, which keeps the
// pointers handed out by findReferenceSource valid.
const QList<ReferenceSource> &sources() {
    static const QList<ReferenceSource> list = {
        {QStringLiteral("inventoryclass_vx"), QStringLiteral("InventoryClass"), QStringLiteral("cInvCCode"),
         QStringLiteral("cInvCName"), {}, {}, {}, {}},
        {QStringLiteral("Warehouse_Vx"), QStringLiteral("Warehouse"), QStringLiteral("cWhCode"), QStringLiteral("cWhName"), {}, {}, {},
         QStringLiteral("Warehouse")},
        {QStringLiteral("Department_vx"), QStringLiteral("Department"), QStringLiteral("cDepCode"),
         QStringLiteral("cDepName"), {}, {}, {}, QStringLiteral("Department")},
        {QStringLiteral("rd_style_vx"), QStringLiteral("Rd_Style"), QStringLiteral("cRdCode"), QStringLiteral("cRdName"),
         QStringLiteral("bRdEnd = 1"), {}, {}, {}},
        {QStringLiteral("SettleStyle_Vx"), QStringLiteral("SettleStyle"), QStringLiteral("cSSCode"), QStringLiteral("cSSName"), {}, {}, {}, {}},
        {QStringLiteral("ForeignCurrency_Vx"), QStringLiteral("ForeignCurrency"), QStringLiteral("cExch_Code"),
         QStringLiteral("cExch_Name"), {}, {}, {}, {}},
        {QStringLiteral("VendorClass_Vx"), QStringLiteral("VendorClass"), QStringLiteral("cVCCode"), QStringLiteral("cVCName"), {}, {}, {}, {}},
        {QStringLiteral("Vendor_Vx"), QStringLiteral("Vendor"), QStringLiteral("cVenCode"), QStringLiteral("cVenAbbName"), {},
         QStringLiteral("cVCCode"), QStringLiteral("SELECT cVCCode, cVCName FROM VendorClass ORDER BY cVCCode"), {}},
        {QStringLiteral("customerclass_vx"), QStringLiteral("CustomerClass"), QStringLiteral("cCCCode"), QStringLiteral("cCCName"), {}, {}, {}, {}},
        {QStringLiteral("Customer_Vx"), QStringLiteral("Customer"), QStringLiteral("cCusCode"), QStringLiteral("cCusAbbName"), {},
         QStringLiteral("cCCCode"), QStringLiteral("SELECT cCCCode, cCCName FROM CustomerClass ORDER BY cCCCode"), {}},
        {QStringLiteral("person_vx"), QStringLiteral("Person"), QStringLiteral("cPersonCode"), QStringLiteral("cPersonName"), {}, {}, {}, {}},
        {QStringLiteral("inventory_vx"), QStringLiteral("Inventory"), QStringLiteral("cInvCode"), QStringLiteral("cInvName"), {},
         QStringLiteral("cInvCCode"), QStringLiteral("SELECT cInvCCode, cInvCName FROM InventoryClass ORDER BY cInvCCode"),
         QStringLiteral("Inventory")},
        // the chart of accounts, all years: a caller narrows it to one by a condition on iYear
        {QStringLiteral("code_vx"), QStringLiteral("Code"), QStringLiteral("cCode"), QStringLiteral("cCode_Name"), {}, {}, {}, {}},
        {QStringLiteral("userdeffreeref_vx"), QStringLiteral("UserDefine"), QStringLiteral("cValue"), QStringLiteral("cAlias"), {}, {},
         {}, {}},
        // the itemized adjustment's lists: inventories, order lines, a line's cost items, warehouses
        {QStringLiteral("Qv_Invcheckfreeref2"), QStringLiteral("V_Qv_ProAdjustInv"), QStringLiteral("cinvcode"), QStringLiteral("cinvname"),
         {}, {}, {}, QStringLiteral("Inventory")},
        {QStringLiteral("Qv_MoCodeRef"), QStringLiteral("V_Qv_MoCodeRef"), QStringLiteral("mocode"), QStringLiteral("copdesc"), {}, {}, {}, {}},
        {QStringLiteral("Qv_Kj_FxDetRef"), QStringLiteral("V_Qv_Kj_FXDefRef"), QStringLiteral("cfxcode"), QStringLiteral("cfxname"), {}, {},
         {}, {}},
        {QStringLiteral("Qv_warehouseRef"), QStringLiteral("Warehouse"), QStringLiteral("cWhCode"), QStringLiteral("cWhName"), {}, {}, {},
         QStringLiteral("Warehouse")},
        // the legacy find dialog's sources (warehouses above, under the costing module's rights): the
        // operators by id and name, one user-defined item's values (its owner names the item),
        // and the sales types
        {QStringLiteral("Oq_User_Vx"), QStringLiteral("Oq_user"), QStringLiteral("cUser_Id"), QStringLiteral("cUser_Name"), {}, {}, {}, {}},
        {QStringLiteral("userdefine_vx"), QStringLiteral("UserDefine"), QStringLiteral("cValue"), QStringLiteral("cAlias"), {}, {}, {}, {}},
        {QStringLiteral("saletype_vx"), QStringLiteral("SaleType"), QStringLiteral("cSTCode"), QStringLiteral("cSTName"), {}, {}, {}, {}},
        // the itemized adjustment's cell lists: an inventory's batches, common memo texts (the text
        // is what a pick gives), item classes
        {QStringLiteral("BatchFilterRef_Qv"), QStringLiteral("V_Qv_BatchRef"), QStringLiteral("cbatch"), QStringLiteral("cinvcode"), {}, {}, {}, {}},
        {QStringLiteral("Dz_bDigest_Wj"), QStringLiteral("Dz_bDigest"), QStringLiteral("cText"), QStringLiteral("cID"), {}, {}, {}, {}},
        {QStringLiteral("Qv_ItemClassRef"), QStringLiteral("fitem"), QStringLiteral("cItem_Class"), QStringLiteral("cItem_Name"), {}, {}, {}, {}},
    };
    return list;
}

} // namespace

// Both flags are switched off before parsing, so an empty or malformed text, or one without the
// attributes, gives a single pick without rights filtering, whatever an earlier call had set.
void ArchiveReference::setMetaXml(const QString &xml) {
    auth_ = false;
    multi_ = false;
    pugi::xml_document doc;
    if (xml.trimmed().isEmpty() || !doc.load_string(xml.toStdString().c_str())) return;
    // pugixml answers a missing child or attribute with an empty one, so the chain needs no
    // checks. Only "1" switches a flag on; "true" reads as off.
    const pugi::xml_node set = doc.child("Ref").child("RefSet");
    auth_ = QString::fromUtf8(set.attribute("bAuth").value()).trimmed() == QLatin1String("1");
    multi_ = QString::fromUtf8(set.attribute("bMultiSel").value()).trimmed() == QLatin1String("1");
}

// The name is trimmed and lower-cased to form the key, so "Vendor_Vx" asks for
// "Y6.Qv.Ref.Title.vendor_vx". hasKey is asked first so that a name without its own title gets the
// general one.
QString referenceTitle(const QString &name) {
    auto &ms = messages::MessageService::instance();
    const QString key = QStringLiteral("Y6.Qv.Ref.Title.") + name.trimmed().toLower();
    return ms.GetText(ms.hasKey(key) ? key : QStringLiteral("Y6.Qv.Ref.Title"));
}

const ReferenceSource *findReferenceSource(const QString &id) {
    QString key = id.trimmed();
    // Only the three-character ending is exchanged: "Vendor_AA" becomes "Vendor_vx", which then
    // matches "Vendor_Vx" because case is ignored. The first match wins, so a second entry with
    // the same id would never be reached.
    if (key.endsWith(QStringLiteral("_aa"), Qt::CaseInsensitive)) key = key.left(key.size() - 3) + QStringLiteral("_vx");
    for (const auto &s : sources())
        if (s.id.compare(key, Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}

// False has two meanings: with errorText() set, the id is unknown or a read failed; with it empty,
// the user closed the list or, in a multiple pick, marked nothing.
bool ArchiveReference::Show(db::Connection &login) {
    selection_.reset();
    error_.clear();
    const ReferenceSource *src = findReferenceSource(id_);
    if (!src) {
        error_ = messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Ref.UnknownSource"), {id_});
        return false;
    }
    // The parts are joined by AND. For "rd_style_vx" with the filter "#FN[cRdCode] = ?" the
    // statement ends in "WHERE bRdEnd = 1 AND (cRdCode = ?) ORDER BY cRdCode". The brackets keep
    // an OR inside the filter from undoing the source's own condition.
    QStringList where;
    if (!src->condition.isEmpty()) where << src->condition;
    db::Recordset rows;
    db::Recordset classes;
    try {
        if (!filter_.trimmed().isEmpty()) {
            // the placeholders name columns only; every value is bound
            static const QRegularExpression fn(QStringLiteral("#FN\\[([^\\]]*)\\]"));
            // Column names are checked while still inside their markers, because once these are
            // replaced a name is ordinary SQL text.
            for (auto it = fn.globalMatch(filter_); it.hasNext();) db::requirePlainIdentifier(it.next().captured(1));
            QString cond = filter_;
            cond.replace(fn, QStringLiteral("\\1"));
            where << QLatin1Char('(') + cond + QLatin1Char(')');
        }
        // One arg call fills all three places in a single pass, so a "%1" inside the filter text
        // is not taken for a place to fill.
        const QString sql = QStringLiteral("SELECT * FROM %1%2 ORDER BY %3")
                                .arg(src->table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")),
                                     src->codeColumn);
        // The parameters are passed even when the filter is blank, so their number must match the
        // placeholders in the condition.
        rows = login.query(sql, filterParams_);
        if (!src->classQuery.isEmpty()) classes = login.query(src->classQuery);
    } catch (const db::DbError &e) {
        error_ = messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Err.Database"),
                                                                      {e.text().section(QLatin1Char('\n'), 0, 0)});
        return false;
    }
    // Rights narrow the list only when the set-up text asks for it, the source has a rights kind
    // and a callback is set. A grant that is not limited leaves the rows as read.
    if (auth_ && !src->rightsKind.isEmpty() && authList_) {
        const host::AuthIds granted = authList_(src->rightsKind);
        if (granted.limited) {
            const int codeCol = rows.indexOf(src->codeColumn);
            QVector<QVector<QVariant>> kept;
            for (const auto &row : rows.rows())
                if (granted.ids.contains(row.value(codeCol).toString().trimmed())) kept.append(row);
            // The reduced recordset replaces rows before the dialog sees it, since the picked row
            // numbers are later looked up in rows. Dropping rows after setRows would return the
            // wrong entries.
            rows = db::Recordset(rows.fieldNames(), kept);
        }
    }
    PickDialog dlg;
    dlg.setObjectName(QStringLiteral("ArchiveReference"));
    dlg.setWindowTitle(referenceTitle(src->id));
    dlg.setCodeColumn(src->codeColumn);
    dlg.setNameColumn(src->nameColumn);
    dlg.setRows(rows);
    if (!src->classColumn.isEmpty()) dlg.setClassTree(classes, src->classColumn);
    dlg.setSearchText(start_);
    dlg.setMultiSelect(multi_);
    if (!dlg.run()) return false;
    if (multi_) {
        // With nothing marked, selection_ becomes an empty recordset rather than null, and the
        // result is false.
        QVector<QVector<QVariant>> picked;
        for (int r : dlg.pickedRows()) picked.append(rows.rows().value(r));
        selection_ = std::make_shared<db::Recordset>(rows.fieldNames(), picked);
        return !picked.isEmpty();
    }
    selection_ = pickedRow(rows, dlg.pickedRow(), {});
    return true;
}

} // namespace reference
