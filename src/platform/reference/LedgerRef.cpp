/*
 * Queries the accounts of one year, shows them in a PickDialog and keeps the chosen code and name
 * until they are written into the parameter object. SetRefParam clears the last pick and ShowRef
 * makes a new one, so GetRefResult has to come after both. A connection must be set first, or
 * Prepare throws a usage error.
 */
#include "reference/LedgerRef.h"

#include "messages/MessageService.h"
#include "reference/PickDialog.h"

namespace reference {

void LedgerRefRunner::Prepare() {
    if (!conn_)
        throw db::DbError(db::DbError::Kind::Usage,
                          messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.Ref.LedgerNoLogin")));
    prepared_ = true;
}

void LedgerRefRunner::SetRefParam(const LedgerRefParamPtr &param, int &flag) {
    param_ = param;
    picked_ = false;
    flag = 0;
}

void LedgerRefRunner::ShowRef(const QVariant &, int &flag) {
    flag = 0;
    if (!prepared_) Prepare();
    const bool leafOnly = param_ && param_->LeafOnly();
    // The %1 becomes either nothing or the fixed leaf condition, and the year is bound to the
    // question mark. Code and name must stay columns 0 and 1, which the pick below reads.
    const db::Recordset rs = conn_->query(QStringLiteral("SELECT cCode, cCode_Name, bEnd FROM Code WHERE iYear = ?%1 ORDER BY cCode")
                                              .arg(leafOnly ? QStringLiteral(" AND bEnd = 1") : QString()),
                                          {year_});
    PickDialog dlg;
    dlg.setObjectName(QStringLiteral("LedgerAccountRef"));
    dlg.setWindowTitle(messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.Ref.Accounts")));
    dlg.setCodeColumn(QStringLiteral("cCode"));
    dlg.setNameColumn(QStringLiteral("cCode_Name"));
    dlg.setRows(rs);
    if (param_) dlg.setSearchText(param_->Viewpara1());
    if (dlg.run()) {
        picked_ = true;
        code_ = rs.at(dlg.pickedRow(), 0).toString();
        name_ = rs.at(dlg.pickedRow(), 1).toString();
        flag = 1;
    }
}

void LedgerRefRunner::GetRefResult(const LedgerRefParamPtr &param, int &flag) {
    flag = picked_ ? 1 : 0;
    if (!param) return;
    if (picked_) param->setPick(code_, name_);
    else param->setPicked(false);
}

} // namespace reference
