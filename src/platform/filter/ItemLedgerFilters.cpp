/*
 * Builds three filter definitions as plain data: the ledger, the transaction list and the opening
 * list. One helper makes the items and derives each caption key from the item's name. A
 * FilterObject made from a definition finds its items by name and builds conditions on their
 * columns, so a qualifier such as base or Inventory must exist in the statement that takes the
 * condition.
 */
#include "filter/ItemLedgerFilters.h"

namespace filter {

namespace {

// An empty column makes FilterItem::column fall back to the item's name; an empty ref or choices
// leaves that field empty.
ItemDefinition item(const char *key, ItemKind kind, const char *column, const char *ref = "", const char *choices = "") {
    ItemDefinition d;
    d.name = QString::fromLatin1(key);
    // Needs d.name set first. cBatchqv takes the caption key of cBatchQv, so both spellings give
    // Y6.Qv.Flt.Rpt.cBatchQv, while d.name keeps the spelling passed in.
    d.captionKey = QStringLiteral("Y6.Qv.Flt.Rpt.") + (d.name == QLatin1String("cBatchqv") ? QStringLiteral("cBatchQv") : d.name);
    d.kind = kind;
    d.column = QString::fromLatin1(column);
    d.referenceId = QString::fromLatin1(ref);
    // The choices can hold Chinese text, so they are read as UTF-8; Latin-1 would turn each byte
    // into a character of its own.
    d.choices = QString::fromUtf8(choices);
    return d;
}

} // namespace

// The detail ledger of one inventory, and the transaction list. Keys are those the reports read;
// the ledger row of their statements is "base".
QList<FilterDefinition> itemLedgerFilters() {
    FilterDefinition ledger;
    ledger.id = QString::fromLatin1(ItemLedgerId);
    ledger.captionKey = QStringLiteral("Y6.Qv.Flt.FxDetail.Title");
    ledger.items = {item("iYear", ItemKind::Choice, "base.iYear"),
                    item("ccatype", ItemKind::Choice, "", "", "成本项目,项目分类"),
                    item("cWhCode", ItemKind::Text, "base.cWhCode", "Warehouse_Vx"),
                    item("cDepCode", ItemKind::Text, "base.cDepCode", "Department_vx"),
                    item("cInvCCode", ItemKind::Prefix, "Inventory.cInvCCode", "inventoryclass_vx"),
                    item("cInvCode", ItemKind::Text, "base.cInvCode", "inventory_vx"),
                    item("dKeepDate", ItemKind::DateRange, "base.dKeepDate")};
    // Adds cFree1 to cFree10: for i = 3 the key is cFree3 and the column base.cFree3.
    for (int i = 1; i <= 10; ++i) {
        // item takes bare pointers; k and c own the bytes until it has copied them into strings.
        const QByteArray k = QByteArrayLiteral("cFree") + QByteArray::number(i), c = QByteArrayLiteral("base.") + k;
        ledger.items.append(item(k.constData(), ItemKind::Text, c.constData()));
    }
    ledger.items.append(item("cBatchQv", ItemKind::Text, "base.cBatchQv"));

    FilterDefinition list;
    list.id = QString::fromLatin1(ItemTransactionsId);
    list.captionKey = QStringLiteral("Y6.Qv.Flt.FxWt.Title");
    // A dotted name such as Inventory.cInvCode is the whole lookup key; cInvCode alone does not
    // find that item.
    list.items = {item("dKeepDate", ItemKind::DateRange, "base.dKeepDate"),
                  item("dVouDate", ItemKind::DateRange, "base.dVouDate"),
                  item("cVouType", ItemKind::CodeList, "base.cVouType"),
                  item("cBusType", ItemKind::CodeList, "base.cBusType"),
                  item("cWhCode", ItemKind::CodeList, "base.cWhCode", "Warehouse_Vx"),
                  item("cDepCode", ItemKind::Range, "base.cDepCode", "Department_vx"),
                  item("Inventory.cInvCCode", ItemKind::Prefix, "Inventory.cInvCCode", "inventoryclass_vx"),
                  item("Inventory.cInvCode", ItemKind::CodeList, "Inventory.cInvCode", "inventory_vx"),
                  item("Customer.cCCCode", ItemKind::Prefix, "Customer.cCCCode", "customerclass_aa"),
                  item("Customer.cCusCode", ItemKind::Text, "Customer.cCusCode", "Customer_Vx"),
                  item("Vendor.cVCCode", ItemKind::Prefix, "Vendor.cVCCode", "VendorClass_Vx"),
                  item("Vendor.cVenCode", ItemKind::Text, "Vendor.cVenCode", "Vendor_Vx"),
                  item("cDeptID", ItemKind::Text, "KjQ_CostCenterMap.cDeptID"),
                  item("cRdCode", ItemKind::Text, "base.cRdCode", "rd_style_vx"),
                  item("cInvDefine1", ItemKind::Text, "Inventory.cInvDefine1"),
                  item("cBatchqv", ItemKind::Text, "base.cBatchQv"),
                  item("PzNoId", ItemKind::Number, "dz.iNo_Id")};
    // the opening list's columns are those of the list (alias temp) and of Inventory; "cInvCode"
    // is qualified by the window, the other items carry their own qualifier
    FilterDefinition opening;
    opening.id = QString::fromLatin1(ItemOpeningId);
    opening.captionKey = QStringLiteral("Y6.Qv.Flt.FxQc.Title");
    ItemDefinition show = item("IsShow", ItemKind::Choice, "", "", "否,是");
    // Replaces the derived key Y6.Qv.Flt.Rpt.IsShow. This must come before opening.items is
    // filled, because the list takes a copy of show.
    show.captionKey = QStringLiteral("Y6.Qv.Flt.FxQc.IsShow");
    opening.items = {item("iYear", ItemKind::Choice, "iYear"),
                     item("cInvCCode", ItemKind::Prefix, "Inventory.cInvCCode", "inventoryclass_vx"),
                     item("cInvCode", ItemKind::Text, "cInvCode", "inventory_vx"),
                     item("cWhCode", ItemKind::Text, "temp.cWhCode", "Warehouse_Vx"),
                     item("cDepCode", ItemKind::Text, "temp.cDepCode", "Department_vx"),
                     show};
    return {ledger, list, opening};
}

} // namespace filter
