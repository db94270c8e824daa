/*
 * Prepares the reconciliation filter dialogs and answers their later events. Initialisation makes
 * a connection current, notes the login's month as "YYYY.MM" text and walks the dialog's items to
 * set month choices, defaults and the year that narrows the account pick list. A later month
 * change goes through the same narrowing helper with the new month. The view callbacks stand
 * apart: they turn a grade into "cross" or "ordin" and keep the answer in sViewClass as well as
 * handing it back.
 */
#include "reconcile/clsFilterControl.h"

#include "db/Connection.h"
#include "filter/FilterDefinitions.h"
#include "filter/FilterObject.h"
#include "host/HostLogin.h"
#include "reconcile/ModRpt.h"

#include <memory>
#include <optional>

namespace quillrun {

namespace {

bool isOneOf(const QString &id, std::initializer_list<const char *> ids) {
    for (const char *i : ids)
        if (id == QString::fromUtf8(i)) return true;
    return false;
}

bool isReconcileFilter(const QString &id) {
    return isOneOf(id, {filter::ReconStockId, filter::ReconShippedId, filter::ReconEstimateId, filter::ReconStockDetailId,
                        filter::ReconShippedDetailId, filter::ReconEstimateDetailId});
}

bool isSummaryFilter(const QString &id) {
    return isOneOf(id, {filter::ReconStockId, filter::ReconShippedId, filter::ReconEstimateId});
}

} // namespace

// `own` is declared ahead of the UseConnection guard, so the guard ends before a connection opened
// here is closed. With neither a connection nor a login the callback returns before preparing
// anything.
QVariant clsFilterControl::CallBack_FilterInit(filter::FilterObject &objFilter) {
    // the session of the callbacks: the filter's connection (the login's), else one of the
    // login's for the length of the call
    std::shared_ptr<db::Connection> own;
    db::Connection *c = objFilter.connection.get();
    if (!c && objFilter.LoginObj) {
        own = std::make_shared<db::Connection>(objFilter.LoginObj->ZkDbName(), objFilter.LoginObj->SysPassword());
        c = own.get();
    }
    if (!c) return {};
    UseConnection use(*c, objFilter.LoginObj);
    // The month is padded to two digits: year 2024 and month 3 give "2024.03". Without a login the
    // text is empty, so the month item gets no default and the pick list is not narrowed.
    sLoginPeriod = objFilter.LoginObj ? objFilter.LoginObj->cIYear() + QStringLiteral(".%1").arg(objFilter.LoginObj->iMonth(), 2, 10, QLatin1Char('0'))
                                      : QString();
    const QString id = objFilter.filterId();
    if (isReconcileFilter(id)) InitReconcileItems(objFilter, QStringLiteral("cCode"));
    else if (id == QString::fromLatin1(filter::ReconOppId)) InitReconcileItems(objFilter, QStringLiteral("cInvHead"));
    return {};
}

void clsFilterControl::InitReconcileItems(filter::FilterObject &f, const QString &accountItem) {
    // The account item's name doubles as the switch between the two kinds of dialog: with "cCode"
    // the judge, hide and unposted items get defaults too, with "cInvHead" just the month is
    // prepared.
    const bool defaults = accountItem == QLatin1String("cCode");
    // Items are numbered from 1, so the loop includes Count() itself.
    for (int i = 1; i <= f.Count(); ++i) {
        filter::FilterItem *item = f.Item(i);
        const QString name = item->Name();
        if (name == QLatin1String("iMonth")) {
            FillPeriodList();
            // codes {##} captions, the same periods twice; no periods, no choices
            QStringList months;
            for (const auto &p : state().periods) months << p.second;
            const QString joined = months.join(QStringLiteral("{#}"));
            item->setChoiceCodes(months.isEmpty() ? QString() : joined + QStringLiteral("{##}") + joined);
            // A month already in the item is kept; otherwise both of its values take the login's
            // month.
            if (item->varValue.isEmpty()) {
                item->varValue = sLoginPeriod;
                item->varValue2 = sLoginPeriod;
            }
            // the pick list shows the login year's accounts until the month is changed
            setYearCondition(f, accountItem, sLoginPeriod);
        } else if (!defaults) {
            continue;
        } else if (name == QLatin1String("cJudgeType")) {
            if (item->varValue.isEmpty()) item->varValue = QStringLiteral("核对金额");
        } else if (name == QLatin1String("cHideBanlance")) {
            if (item->varValue.isEmpty()) item->varValue = QStringLiteral("1");
        } else if (name == QLatin1String("bDisUnAccount")) {
            if (item->varValue.isEmpty()) item->varValue = QStringLiteral("0");
        }
    }
}

void clsFilterControl::setYearCondition(filter::FilterObject &f, const QString &accountItem, const QString &monthText) {
    if (!f.Item(accountItem)) return;
    bool ok = false;
    // "2024.03" gives 2024. Empty text fails the conversion, and the empty fragment then set
    // replaces a year condition from an earlier call.
    const int y = monthText.left(4).toInt(&ok);
    // a year that is no number narrows nothing; the month itself is refused before any run
    f.SetReferenceCondition(accountItem, ok ? filter::SqlFragment{QStringLiteral("#FN[iYear] = ?"), {y}} : filter::SqlFragment{});
}

void clsFilterControl::CallBack_ValueChange(const QString &sKey, filter::FilterObject &flt) {
    if (sKey != QLatin1String("iMonth") || !flt.Item(sKey)) return;
    const QString id = flt.filterId();
    if (isReconcileFilter(id)) setYearCondition(flt, QStringLiteral("cCode"), flt.GetValue(sKey).trimmed());
    else if (id == QString::fromLatin1(filter::ReconOppId)) setYearCondition(flt, QStringLiteral("cInvHead"), flt.GetValue(sKey).trimmed());
}

// For filters other than the summaries, Cancel stays as the caller passed it.
QVariant clsFilterControl::CallBack_FilterClick(filter::FilterObject &objFilter, bool &Cancel) {
    // the summaries' items are checked by their kinds before this (a month that is no
    // "YYYY.MM" is refused there); nothing else keeps the dialog open
    if (isSummaryFilter(objFilter.filterId())) Cancel = false;
    return {};
}

QString clsFilterControl::viewOf(const QString &grade) {
    bool ok = false;
    // "1" and "-2" give "cross"; "0", "0.0", an empty text and "abc" give "ordin".
    const double g = grade.trimmed().toDouble(&ok);
    // an empty or non-numeric grade shows the ordinary view
    return ok && g != 0 ? QStringLiteral("cross") : QStringLiteral("ordin");
}

void clsFilterControl::CallBack_ReportViewChange(const QString &sKey, filter::FilterObject &flt, QVariant &ReturnViewClass) {
    // The key is matched in any letter case. For other keys, or when the item is missing,
    // ReturnViewClass is left untouched.
    if (sKey.toLower() != QLatin1String("rdgrade")) return;
    const filter::FilterItem *item = flt.Item(sKey);
    if (!item) return;
    sViewClass = viewOf(item->varValue);
    ReturnViewClass = sViewClass;
}

void clsFilterControl::CallBack_ReportViewInit(filter::FilterObject &flt, QVariant &ReturnViewClass) {
    if (flt.filterId() != QString::fromUtf8(filter::ReceiptIssueViewId)) return;
    const filter::FilterItem *item = flt.Item(QStringLiteral("rdgrade"));
    // On opening, a missing grade item counts as an empty grade and so gives "ordin", whereas the
    // change callback gives no answer in that case.
    sViewClass = viewOf(item ? item->varValue : QString());
    ReturnViewClass = sViewClass;
}

} // namespace quillrun
