// What the counter-account window takes from the session: the login, the two connections, the
// options, the host business object and the set-up right and lock calls. fromSession() gives
// the session's; a test builds its own (two windows on two connections, say).
#pragma once

#include "db/Connection.h"

#include <QString>

#include <functional>
#include <memory>

namespace host { class HostLogin; }
namespace options { class OptionService; }

namespace ledgerwick {

struct OppAccContext {
    std::shared_ptr<db::Connection> conn;         // the database helper's connection (transactions)
    std::shared_ptr<db::Connection> generalConn;  // the module's general connection; conn when empty
    std::shared_ptr<host::HostLogin> login;
    std::shared_ptr<options::OptionService> options;
    std::shared_ptr<void> business;
    int year = 0;
    QString userId;
    // CheckSetupRight(kind, action): true when granted; a refusal has shown its message.
    std::function<bool(const QString &kind, int action)> checkSetupRight;
    // PubTaskExec(id, release).
    std::function<void(const QString &id)> releaseTask;

    // The session's objects, with the component's right and lock procedures.
    static OppAccContext fromSession();

    db::Connection &db() const;
    db::Connection &general() const;
    QString yearText() const { return QString::number(year); }
    // The set-up right of a kind and action; refused when no right call is set.
    bool CheckSetupRight(const QString &kind, int action) const;
    void ReleaseTask(const QString &id) const;
    QString GetAccInfoValue(const QString &module, const QString &name) const;
    QString optionValue(const QString &module, const QString &name) const;
};

} // namespace ledgerwick
