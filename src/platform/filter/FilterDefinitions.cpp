/*
 * Builds the list of filter definitions on first use and serves it by id. The document selection
 * names its items by qualified column, while the two summaries use short report keys and give the
 * column separately. A FilterObject is later made from one of these definitions, so a change here
 * alters both the dialog's lines and the columns its conditions name.
 */
#include "filter/FilterDefinitions.h"
#include "filter/ItemLedgerFilters.h"

namespace filter {

namespace {

// The two itemized summaries: keys as their reports read them; a key the report does not
// handle itself reaches the run through its column (the ledger row is "base").
FilterDefinition itemSummary(bool issues) {
    FilterDefinition f;
    f.id = QString::fromLatin1(issues ? ItemIssueSummaryId : ItemSummaryId);
    f.captionKey = issues ? QStringLiteral("Y6.Qv.Flt.OutSum.Title") : QStringLiteral("Y6.Qv.Flt.Sfc.Title");
    // The key doubles as the end of the caption key: iYear is captioned by Y6.Qv.Flt.Rpt.iYear, so
    // a new key needs its catalogue entry.
    auto add = [&f](const char *key, ItemKind kind, const char *column, const char *choices = "", const char *ref = "") {
        ItemDefinition d;
        d.name = QString::fromLatin1(key);
        d.captionKey = QStringLiteral("Y6.Qv.Flt.Rpt.") + d.name;
        d.kind = kind;
        d.column = QString::fromLatin1(column);
        d.choices = QString::fromLatin1(choices);
        d.referenceId = QString::fromLatin1(ref);
        f.items.append(d);
    };
    add("iYear", ItemKind::Number, "base.iYear");
    add("cModal", ItemKind::Choice, "", "0,1,2");
    if (!issues) add("cFSType", ItemKind::Choice, "", "0,1,2,3,4");
    else add("cSource", ItemKind::Choice, "", "0,1");
    add("iGrade", ItemKind::Number, "");
    if (issues) {
        add("cVouType", ItemKind::CodeList, "base.cVouType");
        add("cBusType", ItemKind::CodeList, "base.cBusType");
    }
    add("cWhCode", ItemKind::CodeList, "wh.cWhCode", "", "Warehouse_Vx");
    add("cDepCode", ItemKind::CodeList, "dep.cDepCode", "", "Department_vx");
    // This key and the next name the same column, so a value in both asks for two prefixes of one
    // class code.
    add("cInvClass", ItemKind::Prefix, "inv.cInvCCode", "", "inventoryclass_vx");
    add("cInvCCode", ItemKind::Prefix, "inv.cInvCCode", "", "inventoryclass_vx");
    add("cInvCode", ItemKind::CodeList, "inv.cInvCode", "", "inventory_vx");
    if (!issues) add("dKeepDate", ItemKind::DateRange, "base.dKeepDate");
    add("dVouDate", ItemKind::DateRange, "base.dVouDate");
    add("cBatchQv", ItemKind::Text, "base.cBatchQv");
    if (!issues) {
        // the digits of the balance judgements: any of 0 (above zero), 1 (zero), 2 (below zero)
        add("cJudgeQuantity", ItemKind::Choice, "", "0,1,2,01,02,12,012");
        add("cJudgeMoney", ItemKind::Choice, "", "0,1,2,01,02,12,012");
        add("cJudgeCost", ItemKind::Choice, "", "0,1,2,01,02,12,012");
        add("bIncludeExpire", ItemKind::Choice, "", "0,1");
        add("bIncludeTransVouch", ItemKind::Choice, "", "0,1");
    }
    return f;
}

QList<FilterDefinition> build() {
    FilterDefinition doc;
    doc.id = QString::fromLatin1(DocumentSelectionId);
    doc.captionKey = QStringLiteral("Y6.Qv.Flt.DocSel.Title");
    auto add = [&doc](const char *name, const char *caption, ItemKind kind, const char *ref = "") {
        // Filled by position in the field order of ItemDefinition. The last two, column and
        // choices, stay empty, so the item's name is itself the column of its condition.
        doc.items.append({QString::fromLatin1(name), QStringLiteral("Y6.Qv.Flt.DocSel.") + QString::fromLatin1(caption), kind,
                          QString::fromLatin1(ref), true, {}, {}});
    };
    add("qv_subsidiary.cVouType", "VouType", ItemKind::CodeList);
    add("qv_subsidiary.cBusType", "BusType", ItemKind::CodeList);
    add("qv_subsidiary.cAccDep", "AccDep", ItemKind::Prefix, "Department_vx");
    add("qv_subsidiary.cRdCode", "RdCode", ItemKind::Prefix, "rd_style_vx");
    add("Inventory.cInvCCode", "InvCCode", ItemKind::Prefix, "inventoryclass_vx");
    add("qv_subsidiary.cSTCode", "STCode", ItemKind::Text);
    add("qv_subsidiary.cWhCode", "WhCode", ItemKind::CodeList, "Warehouse_Vx");
    add("qv_subsidiary.cAccounter", "Accounter", ItemKind::Text);
    add("qv_subsidiary.dKeepDate", "KeepDate", ItemKind::DateRange);
    add("qv_subsidiary.dVouDate", "VouDate", ItemKind::DateRange);
    add("qv_subsidiary.cVouCode", "VouCode", ItemKind::Range);
    add("Vendor.cVCCode", "VCCode", ItemKind::Prefix, "VendorClass_Vx");
    add("qv_subsidiary.cVenCode", "VenCode", ItemKind::Text, "Vendor_Vx");
    add("customer.cCCCode", "CCCode", ItemKind::Prefix, "customerclass_aa");
    add("qv_subsidiary.cCusCode", "CusCode", ItemKind::Text, "Customer_Vx");
    // The lookup returns the first match, so if two definitions had the same id the one further
    // left here would be found.
    return QList<FilterDefinition>{doc, itemSummary(false), itemSummary(true)} + reconcileFilters() + itemLedgerFilters();
}

QList<FilterDefinition> &definitions() {
    // A local static is built at the first call, so code that runs while libraries are still
    // loading finds it ready. Callers get the list itself, which is how registerDefinition changes
    // it.
    static QList<FilterDefinition> all = build();
    return all;
}

} // namespace

const FilterDefinition *findDefinition(const QString &id) {
    // The pointer returned leads into the list. Registering a definition may overwrite that entry
    // or move the entries, so don't keep it across a registerDefinition call.
    for (const FilterDefinition &d : definitions())
        if (d.id.compare(id, Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

void registerDefinition(const FilterDefinition &def) {
    for (FilterDefinition &d : definitions())
        if (d.id.compare(def.id, Qt::CaseInsensitive) == 0) {
            // Replaced in place, so the list keeps one entry for the id and earlier pointers to it
            // now show the new content.
            d = def;
            return;
        }
    definitions().append(def);
}

} // namespace filter
