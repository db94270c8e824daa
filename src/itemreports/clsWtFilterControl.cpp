/*
 * Prepares the choices of the transaction list's filter form and keeps them in step while the user
 * works in it. Initialising opens the database connection, reads the accounting settings through
 * it, and from them decides which document types are offered and which of warehouse and department
 * is shown. Later value changes put a class condition on the matching code look-up or empty it
 * again. A filter with another id, or one without a connection, keeps its items as they came.
 */
#include "itemreports/clsWtFilterControl.h"

#include "db/SqlHelpers.h"
#include "filter/ItemLedgerFilters.h"
#include "host/HostLogin.h"
#include "itemreports/PubMod.h"
#include "messages/MessageService.h"
#include "suite/YearOpenProcedures.h"

namespace foldview {

QString clsWtFilterControl::busTypeList() {
    return QStringLiteral("普通采购,委外加工,受托代销,普通销售,委托代销,分期收款,出口发票,直运出口发票,领料,假退料,限额领料,直接供应,配比出库,"
                          "委外发料,委外倒冲,委外盘点补差,生产倒冲,生产盘点补差,成品入库,调拨入库,调拨出库,组装入库,组装出库,拆卸入库,拆卸出库,"
                          "转换入库,转换出库,盘盈入库,盘亏出库,降级入库,不合格品,其他入库,其他出库,签回损失,备件领用,委外发料,服务配件领用,"
                          "一般贸易进口,进料加工,配件出库,配件退库");
}

// Values are bound by position, so they are appended in the order of their marks: the locale, the
// document types, then code and name of each fixed row. The industrial edition binds 1 + 19 + 12 =
// 32 values, the other one 30, without types 10 and 11.
filter::SqlFragment clsWtFilterControl::voucherTypeQuery(const QString &language, bool industrial) {
    static const QStringList industry = {"05", "06", "08", "09", "10", "11", "20", "21", "22", "25", "24", "26", "27", "28", "29", "32", "35", "Yk26", "Yk27"};
    QStringList types = industry;
    if (!industrial) types.removeAll(QStringLiteral("10")), types.removeAll(QStringLiteral("11"));
    filter::SqlFragment q{QStringLiteral("SELECT v.cVouchType AS cCode, e.EnumName AS cName FROM VouchType v JOIN Vx_Enum e ON v.cVouchName = e.EnumCode"
                                         " WHERE e.LocaleId = ? AND upper(e.EnumType) = 'QV.BILLFORVCH' AND v.cVouchType IN ("),
                          {QString::number(db::localeIdOf(language))}};
    QStringList marks;
    for (const QString &t : types) {
        marks << QStringLiteral("?");
        q.values << t;
    }
    q.sql += marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    auto &ms = messages::MessageService::instance();
    static const char *const fixed[][2] = {{"01", "采购入库单(报销记账)"}, {"011", "采购入库单(暂估记账)"}, {"30", "蓝字回冲单(报销)"},
                                           {"301", "蓝字回冲单(暂估)"},    {"70", "代管挂账确认单(报销记账)"}, {"701", "代管挂账确认单(暂估记账)"}};
    for (const auto &row : fixed) {
        q.sql += QStringLiteral(" UNION SELECT ?, ?");
        const QString name = QString::fromUtf8(row[1]);
        q.values << QString::fromLatin1(row[0]) << ms.GetGroupText(QStringLiteral("Qv.BillforVch"), name, name);
    }
    // Sorts the whole union by code, so it has to follow the last UNION branch.
    q.sql += QStringLiteral(" ORDER BY 1");
    return q;
}

QVariant clsWtFilterControl::CallBack_FilterInit(filter::FilterObject &objFilter) {
    conn_ = openFilterConnection(objFilter);
    // The connection is tested before anything reads from it, since the settings below dereference
    // it.
    if (objFilter.filterId().compare(QLatin1String(filter::ItemTransactionsId), Qt::CaseInsensitive) != 0 || !conn_) return {};
    msLanguage = objFilter.LoginObj ? objFilter.LoginObj->LanguageRegion() : QString();
    for (filter::FilterItem *i : objFilter.items()) {
        if (i->Name() == QLatin1String("cBusType")) {
            i->setChoiceCodes(busTypeList());
        } else if (i->Name() == QLatin1String("cVouType")) {
            const bool industrial = suite::ClsQvPub::GetAccInformation(QStringLiteral("Vx"), QStringLiteral("cSysVersion"), *conn_) == QStringLiteral("工业");
            i->setChoiceQuery(voucherTypeQuery(msLanguage, industrial));
        }
    }
    const QString basis = suite::ClsQvPub::GetAccInformation(QStringLiteral("Qv"), QStringLiteral("cValueStyle"), *conn_);
    // Both items are shown first, so that an item hidden under an earlier basis comes back; the
    // basis then hides at most one. A basis other than the three named leaves both visible.
    for (const char *k : {"cWhCode", "cDepCode"})
        if (objFilter.Item(QString::fromLatin1(k))) objFilter.SetVisible(QString::fromLatin1(k), true);
    if ((basis == QStringLiteral("按仓库核算") || basis == QStringLiteral("按存货核算")) && objFilter.Item(QStringLiteral("cDepCode")))
        objFilter.SetVisible(QStringLiteral("cDepCode"), false);
    if (basis == QStringLiteral("按部门核算") && objFilter.Item(QStringLiteral("cWhCode"))) objFilter.SetVisible(QStringLiteral("cWhCode"), false);
    return {};
}

void clsWtFilterControl::CallBack_ValueChange(const QString &sKey, filter::FilterObject &flt) {
    static const char *const narrow[][3] = {{"Inventory.cInvCCode", "Inventory.cInvCode", "#FN[cInvCCode] = ?"},
                                            {"Customer.cCCCode", "Customer.cCusCode", "#FN[cCCCode] = ?"},
                                            {"Vendor.cVCCode", "Vendor.cVenCode", "#FN[cVCCode] = ?"}};
    for (const auto &n : narrow) {
        if (sKey != QLatin1String(n[0]) || !flt.Item(QString::fromLatin1(n[1]))) continue;
        const QString v = flt.GetValue(sKey).trimmed();
        // A blank or all-space class replaces the earlier condition with an empty one; class 01 in
        // Inventory.cInvCCode binds 01 to the condition on Inventory.cInvCode.
        flt.SetReferenceCondition(QString::fromLatin1(n[1]), v.isEmpty() ? filter::SqlFragment{} : filter::SqlFragment{QString::fromLatin1(n[2]), {v}});
    }
}

QVariant clsWtFilterControl::CallBack_FilterClick(filter::FilterObject &, bool &) { return true; }

} // namespace foldview
