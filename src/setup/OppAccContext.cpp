#include "setup/OppAccContext.h"

#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "options/OptionService.h"

namespace ledgerwick {

namespace {
OppAccContextProvider &provider() {
    static OppAccContextProvider p;
    return p;
}
} // namespace

void setOppAccContextProvider(OppAccContextProvider p) { provider() = std::move(p); }

OppAccContext currentOppAccContext() { return provider() ? provider()() : OppAccContext(); }

db::Connection &OppAccContext::db() const {
    if (!conn) throw db::DbError(db::DbError::Kind::Connection, QStringLiteral("the session has no open database"));
    return *conn;
}

db::Connection &OppAccContext::general() const { return generalConn ? *generalConn : db(); }

QString setupRightId(const QString &kind, int action) {
    if (kind.compare(QLatin1String("Qv100"), Qt::CaseInsensitive) != 0) return {};
    switch (action) {
    case 0:
    case 1: return QStringLiteral("Qv000303");
    case 2: return QStringLiteral("Qv000304");
    case 3: return QStringLiteral("Qv000301");
    case 4: return QStringLiteral("Qv000302");
    default: return {};
    }
}

bool OppAccContext::CheckSetupRight(const QString &kind, int action) const {
    if (checkSetupRight) return checkSetupRight(kind, action);
    const QString id = setupRightId(kind, action);
    if (id.isEmpty()) return true;
    auto &ms = messages::MessageService::instance();
    bool granted = false;
    if (login) login->TaskExec(id, 1, 0, granted);
    if (!granted) {
        if (login) login->ResetTaskState();
        ms.ShowBox(ms.GetText(QStringLiteral("Y6.Qv.DORVEL.00856")), messages::IconWarning);
    }
    return granted;
}

void OppAccContext::ReleaseTask(const QString &id) const {
    if (releaseTask) {
        releaseTask(id);
        return;
    }
    bool granted = false;
    if (login) login->TaskExec(id, 0, 0, granted);
}

QString OppAccContext::GetAccInfoValue(const QString &module, const QString &name) const {
    if (accInfoValue) return accInfoValue(module, name);
    const db::Recordset rs =
        db().query(QStringLiteral("SELECT cValue FROM AccInformation WHERE cSysID = ? AND cName = ?"), {module, name});
    if (rs.isEmpty() || rs.isNull(QStringLiteral("cValue"))) return {};
    return rs.text(QStringLiteral("cValue"));
}

QString OppAccContext::optionValue(const QString &module, const QString &name) const {
    if (options) return options->value(module, name);
    return GetAccInfoValue(module, name);
}

} // namespace ledgerwick
