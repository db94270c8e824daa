/*
 * Opens what stands behind a report row in two steps. drillTarget reads the row's fields and a few
 * look-ups and returns a kind and a key without opening anything; drillRow then switches on that
 * kind and calls the installed viewers, or the ledger's voucher start-up for a voucher mark. The
 * session's language must be set on the connection before the target is decided, because the type
 * look-up filters on it. The host's business object sits in one slot for the whole process and
 * reaches only the viewer for ProJust targets.
 */
#include "itemreports/ItemDrill.h"

#include "db/DatabaseHelper.h"
#include "db/SqlHelpers.h"
#include "host/HostLogin.h"
#include "ledger/LedgerPub.h"
#include "ledger/clsPZ.h"
#include "messages/MessageService.h"
#include "suite/ViewerOpeners.h"
#include "suite/YearOpenProcedures.h"

namespace foldview {

namespace {
// The slot is created on first use, so it is ready whatever the order of static initialization.
// QPointer does not own the object and turns null when it is destroyed, so business() then returns
// null, not a dangling pointer.
QPointer<QObject> &businessSlot() {
    static QPointer<QObject> b;
    return b;
}
} // namespace

// All instances write the same slot: a later Init replaces the object for every drill, and null
// clears it.
void ClsBusiness::Init(QObject *oBusiness) { businessSlot() = oBusiness; }
QObject *ClsBusiness::business() { return businessSlot().data(); }

// A row without cVouType gives Nothing, whatever the action. The connection is only read from, but
// its session locale must already be set, or type names find no entry in the right language.
DrillTarget drillTarget(reports::ReportArgs &e, db::Connection &c, const QString &lineIdColumn) {
    DrillTarget t;
    const QString type = e.RelateData.GetData(QStringLiteral("cVouType"));
    if (type.isEmpty()) return t;
    if (e.Action == QLatin1String("Vouch")) {
        // the type's code from its name; a name without an entry is taken as the code
        const QVariant code = c.scalar(QStringLiteral("SELECT MIN(v.cVouchType) FROM VouchType v JOIN Vx_Enum e ON v.cVouchName = e.EnumCode"
                                                      " WHERE upper(e.EnumType) = 'QV.VCHTYPE' AND e.LocaleId = CAST(UDF_GetLocaleID() AS VARCHAR(10))"
                                                      " AND e.EnumName = ?"),
                                       {type});
        // MIN without a match still returns one row holding null. A row that already carries "24"
        // in place of a name therefore keeps "24" and takes the same branches below.
        t.typeCode = code.isNull() ? type : code.toString();
        const QString number = e.RelateData.GetData(QStringLiteral("cVouCode"));
        // Must stand before the next branch, which also takes type 21: this one business type
        // opens through its own viewer, the other type 21 rows as vouchers by number.
        if (t.typeCode == QLatin1String("21") && e.RelateData.GetData(QStringLiteral("cBusType")) == QStringLiteral("分项调整")) {
            t.kind = DrillTarget::ProJust;
            t.key = number;
        } else if (t.typeCode == QLatin1String("20") || t.typeCode == QLatin1String("21")) {
            t.kind = DrillTarget::VoucherByCode;
            t.key = number;
        } else if (t.typeCode == QLatin1String("24") || t.typeCode == QLatin1String("30")) {
            // The key is the line id, whose column differs between the two reports, hence the
            // parameter. A value that is no number becomes "0".
            t.kind = DrillTarget::VoucherById;
            t.key = QString::number(e.RelateData.value(lineIdColumn).toLongLong());
        } else if (t.typeCode == QLatin1String("35")) {
            t.kind = DrillTarget::DifVouchs;
            t.key = number;
        } else if (t.typeCode == QLatin1String("22")) {
            t.kind = DrillTarget::CostJust;
            t.key = number.trimmed();
        } else {
            // Types not listed above are also opened by id, but the id comes from iPZID, not from
            // lineIdColumn.
            t.kind = DrillTarget::VoucherById;
            t.key = e.RelateData.GetData(QStringLiteral("iPZID"));
        }
        return t;
    }
    const QString mark = e.RelateData.GetData(QStringLiteral("cPZID"));
    if (mark.isEmpty()) {
        t.kind = DrillTarget::NoMark;
        return t;
    }
    t.kind = DrillTarget::LedgerVoucher;
    t.key = mark;
    // Rows of month 0 are left out, so openings do not decide the year. A mark found in 2023 and
    // 2024 gives 2023. MIN over no rows is null, which leads to the second table, then to the
    // login's year, then to 0.
    QVariant year = c.scalar(QStringLiteral("SELECT MIN(iYear) FROM Qv_Subsidiary WHERE cPZID = ? AND iMonth <> 0"), {mark});
    if (year.isNull()) year = c.scalar(QStringLiteral("SELECT MIN(iYear) FROM Qv_EnSubsidiary WHERE cPZID = ? AND iMonth <> 0"), {mark});
    t.year = year.isNull() ? (e.Login ? e.Login->iYear() : 0) : year.toInt();
    return t;
}

void drillRow(reports::ReportArgs &e, const QString &lineIdColumn, bool) {
    if (e.RelateData.GetData(QStringLiteral("cVouType")).isEmpty() || !e.Login) return;
    // A fresh argument set opens a connection of its own, so the locale set below stays off any
    // connection e carries.
    reports::ReportArgs own;
    own.Login = e.Login;
    db::Connection &c = own.openRunConnection();
    db::setSessionLocaleId(c, db::localeIdOf(e.Login->LanguageRegion()));
    const DrillTarget t = drillTarget(e, c, lineIdColumn);
    // The deleter does nothing: the handle only lends the connection to interfaces that want a
    // shared pointer, and dropping its last copy closes nothing.
    const db::ConnectionPtr handle(&c, [](db::Connection *) {});
    const QString edition = suite::ClsQvPub::GetAccInformation(QStringLiteral("Vx"), QStringLiteral("cSysVersion"), c);
    const std::shared_ptr<suite::ViewerOpeners> viewers = suite::ViewerOpeners::installed();
    switch (t.kind) {
    case DrillTarget::Nothing:
        return;
    case DrillTarget::NoMark:
        e.notice = {messages::text("Y6.Qv.DORVEL.02787"), 48, {}};
        return;
    case DrillTarget::ProJust:
        if (viewers) viewers->ShowProJust(t.key, ClsBusiness::business());
        return;
    case DrillTarget::VoucherByCode:
    case DrillTarget::VoucherById:
        // The flag tells the viewer how to read the key: true for an id, false for a document
        // number.
        if (viewers) viewers->ShowVoucher(handle, edition, t.typeCode, t.key, t.kind == DrillTarget::VoucherById, e.Login);
        return;
    case DrillTarget::DifVouchs:
        if (viewers)
            viewers->ShowDifVouchs(handle, edition != QStringLiteral("工业"),
                                   suite::ClsQvPub::GetAccInformation(QStringLiteral("Qv"), QStringLiteral("cValueStyle"), c), t.key);
        return;
    case DrillTarget::CostJust:
        if (viewers) viewers->ShowCostJustVouch(handle, t.key, nullptr, edition, true);
        return;
    case DrillTarget::LedgerVoucher: {
        auto helper = std::make_shared<db::DatabaseHelper>(handle);
        auto pub = std::make_shared<ledger::LedgerPub>();
        pub->setOLogIn(e.Login);
        // The year passed is the target's, not simply the login's, so a voucher of an earlier year
        // is looked for in that year.
        pub->InitPubs2(QStringLiteral("Qv"), nullptr, helper, e.Login->cAcc_Id(), t.year, e.Login->cUserName(), e.Login->CurDate(), {});
        ledger::clsPZ pz;
        std::shared_ptr<host::HostLogin> login = e.Login;
        pz.setGzLogin(login);
        pz.setGzSys(pub);
        bool done = false;
        // a voucher of the purchasing module opens through its own branch
        if (t.key.trimmed().left(2).compare(QLatin1String("Mz"), Qt::CaseInsensitive) == 0)
            pz.StartUpPz(QStringLiteral("Mz"), QStringLiteral("Mz0101"), 3, QStringLiteral("CN"),
                         {QStringLiteral("Mz"), QVariant(), QStringLiteral("Mz"), t.key, t.year}, done);
        else
            pz.StartUpPz(QStringLiteral("Qv"), QStringLiteral("*QvCXPZ"), 3, QStringLiteral("CN"),
                         {QStringLiteral("Qv"), QVariant(), QStringLiteral("存货核算"), t.key, t.year}, done);
        return;
    }
    }
}

} // namespace foldview
