#include "filter/FilterDefinitions.h"

namespace filter {

namespace {

QList<FilterDefinition> build() {
    FilterDefinition doc;
    doc.id = QString::fromLatin1(DocumentSelectionId);
    doc.captionKey = QStringLiteral("Y6.Qv.Flt.DocSel.Title");
    auto add = [&doc](const char *name, const char *caption, ItemKind kind, const char *ref = "") {
        doc.items.append({QString::fromLatin1(name), QStringLiteral("Y6.Qv.Flt.DocSel.") + QString::fromLatin1(caption), kind,
                          QString::fromLatin1(ref), true});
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
    return {doc};
}

} // namespace

const FilterDefinition *findDefinition(const QString &id) {
    static const QList<FilterDefinition> all = build();
    for (const FilterDefinition &d : all)
        if (d.id.compare(id, Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

} // namespace filter
