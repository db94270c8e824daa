/*
 * Brings a session to life from the host's login and supplies the services that go with it.
 * InitPubSession builds the database helper first, then the options read through it, then the
 * business-layer login and its rights source, and last writes the data-rights switches to the
 * login. The order matters, as each step uses what an earlier one stored in the session. The
 * remaining functions provide the session number, performance logging, the authorization texts and
 * the path of the help file.
 */
#include "common/SessionStart.h"

#include "common/ErrorText.h"

#include "common/Session.h"
#include "host/CommonLogin.h"
#include "host/HostLogin.h"
#include "host/PerfLogger.h"
#include "host/SessionNumberSource.h"
#include "messages/MessageService.h"
#include "options/OptionService.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace ledgerwick {

namespace {

// The business-layer login's rights answers, as the shared procedures ask them: always the
// session's current CommonLogin.
class CommonLoginRights : public RightsSource {
public:
    host::AuthIds AuthorizedIds(const QString &kind, const QString &right) override {
        return login().GetAuthIds(kind, right);
    }
    bool CheckCode(const QString &kind, const QString &code, const QString &right) override {
        return login().CheckCode(kind, code, right);
    }
    QSet<QString> CodesHeld(const QString &kind, const QStringList &codes, const QString &right) override {
        return login().CodesHeld(kind, codes, right);
    }
    QString ModuleCode() override { return login().ModuleCode(); }

private:
    // Looked up on each call, so one rights source keeps working after the session's CommonLogin
    // is replaced.
    static host::CommonLogin &login() {
        if (!session().gCommonLogin)
            throw Refusal("Y6.Qv.Err.NoBusinessLogin");
        return *session().gCommonLogin;
    }
};

// Only the exact text "True" counts as on; "true" or "1" is off. The session's options must exist
// before this is called, since gOption is not checked.
bool optionOn(const char *name) {
    return session().gOption->value(QStringLiteral("Qv"), QString::fromLatin1(name)) == QLatin1String("True");
}

} // namespace

// Answers an empty string on success, else the text to show; no standard exception leaves it.
// Objects stored before a failure stay in the session, so callers must go by the answer and not by
// what is filled.
QString InitPubSession() {
    try {
        // The system date format is left alone: the module formats its dates as yyyy-MM-dd.
        if (!session().gLogin) throw Refusal("Y6.Qv.Err.NoLogin");
        // Without a connection of its own, the login must at least name a database to open.
        if (!session().gLogin->connection() && session().gLogin->ZkDbName().isEmpty()) throw Refusal("Y6.Qv.Err.LoginNoDatabase");
        // one physical connection per session: the login's own when it has one
        if (auto shared = session().gLogin->connection()) {
            session().gDbHelper = std::make_shared<db::DatabaseHelper>(shared);
        } else {
            // A helper already in the session is used again here, whereas a shared connection gets
            // a new one each time.
            if (!session().gDbHelper) session().gDbHelper = std::make_shared<db::DatabaseHelper>();
            session().gDbHelper->open(session().gLogin->ZkDbName(), false, false, session().gLogin->SysPassword());
        }
        auto option = std::make_shared<options::OptionService>(*session().gDbHelper, session().gLogin->cAcc_Id(),
                                                               session().gLogin->cIYear().trimmed().toInt(), session().gLogin->CurDate());
        session().gOption = option;
        // a login after a log-off (another user, perhaps) checks rights as itself, not as the last one
        if (!session().gCommonLogin || session().gCommonLogin->Login() != session().gLogin) {
            session().gCommonLogin = std::make_shared<host::CommonLogin>();
            std::shared_ptr<host::HostLogin> login = session().gLogin;
            session().gCommonLogin->InitLogin(login);
        }
        session().rights = LoginRights();
        // Must follow the assignment of gOption, because the text is built from option values.
        SetCommonLoginAuth(*session().gCommonLogin);
        return {};
    } catch (const std::exception &e) {
        return messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.DORVEL.07047")) + QStringLiteral("\r\n") +
               ErrorText(e);
    }
}

std::shared_ptr<RightsSource> LoginRights() { return std::make_shared<CommonLoginRights>(); }

QString GetSessionNo() {
    host::SessionNumberSource source;
    const qint32 n = qint32(source.Value());
    return QString::number(n);
}

std::shared_ptr<host::PerfLogger> GetPerfLogger() {
    if (!session().gPerfLog) session().gPerfLog = host::PerfLoggerFactory::create(QStringLiteral("SCM"));
    return session().gPerfLog;
}

// The logger may be null when the factory gives none; the label is then skipped, here and in
// PerfEnd.
void PerfBegin(const QString &label) {
    if (auto log = GetPerfLogger()) log->begin(label);
}

void PerfEnd(const QString &label) {
    if (auto log = GetPerfLogger()) log->end(label);
}

// With only the warehouse check on, the text is
// "warehouse=True,department=False,inventory=False,user=False,vendor = False,customer = False".
QString LoginAuthString() {
    auto word = [](bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); };
    return QStringLiteral("warehouse=") + word(optionOn("bWarehouseCheck")) + QStringLiteral(",department=") +
           word(optionOn("bDepartmentCheck")) + QStringLiteral(",inventory=") + word(optionOn("bInventoryCheck")) +
           QStringLiteral(",user=") + word(optionOn("bOperatorCheck")) +
           QStringLiteral(",vendor = False,customer = False");
}

// Reads the same four options as LoginAuthString but writes quoted digits, so the two texts are
// not interchangeable: with only the warehouse check on it begins "warehouse='1' ,department='0'".
QString CommonLoginAuthString() {
    auto digit = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return QStringLiteral("warehouse='") + digit(optionOn("bWarehouseCheck")) + QStringLiteral("' ,department='") +
           digit(optionOn("bDepartmentCheck")) + QStringLiteral("',inventory='") + digit(optionOn("bInventoryCheck")) +
           QStringLiteral("',user='") + digit(optionOn("bOperatorCheck")) +
           QStringLiteral("',vendor = '0',customer = '0'");
}

void SetCommonLoginAuth(host::CommonLogin &common) {
    const QString scope = CommonLoginAuthString();
    if (auto login = common.Login()) login->setAuthString(scope);
}

// An unlisted language keeps the current file. For "/opt/app/bin" and "zh-CN" the answer is
// "/opt/app/help/QvWj_zh-CN.chm". The folder must come without a trailing slash, or the cut falls
// after its last name and help is sought inside it.
QString HelpFileFor(const QString &componentDir, const QString &language, const QString &current) {
    static const QStringList languages = {QStringLiteral("zh-CN"), QStringLiteral("zh-TW"), QStringLiteral("en-US")};
    if (!languages.contains(language)) return current;
    // the help folder lies beside the component's folder
    const int cut = componentDir.lastIndexOf(QLatin1Char('/'));
    const QString base = cut < 0 ? componentDir + QLatin1Char('/') : componentDir.left(cut + 1);
    return base + QStringLiteral("help/QvWj_") + language + QStringLiteral(".chm");
}

QString ComponentDir() {
    Dl_info info{};
    // The address of a function in this code makes dladdr name the library that contains it, not
    // the host program; the working directory serves when that lookup fails.
    if (dladdr(reinterpret_cast<void *>(&ComponentDir), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QDir::currentPath();
}

} // namespace ledgerwick
