/*
 * Opens the voucher window on behalf of the host. The year check comes first, then login, business
 * object and connection go into the shared Module() state, then the "Query" right is taken, and
 * only after that is the form built, because the form reads its login and connection from
 * Module(). A HostBusiness shows the form through its own environment; without one the form is
 * shown directly. A static initializer makes the class known to the component factory and leads
 * the engine's boxes to the message service.
 */
#include "itemadjust/ClsProjAdjust.h"

#include "host/ComponentFactory.h"
#include "host/HostBusiness.h"
#include "itemadjust/FrmProjAdjust.h"
#include "itemadjust/ModProjAdjustPub.h"
#include "messages/MessageService.h"

#include <QCoreApplication>

namespace itemsway {

QString ClsProjAdjust::helpFileFor(const QString &componentFolder, const QString &language) {
    static const QHash<QString, QString> files = {{QStringLiteral("zh-CN"), QStringLiteral("help\\Kj_zh-CN.chm")},
                                                  {QStringLiteral("zh-TW"), QStringLiteral("help\\Kj_zh-TW.chm")},
                                                  {QStringLiteral("en-US"), QStringLiteral("help\\Kj_en-US.chm")}};
    const auto it = files.constFind(language);
    if (it == files.cend()) return {};
    // the help folder lies beside the component's folder: keep the folder up to its last "\"
    const qsizetype p = componentFolder.lastIndexOf(u'\\');
    // "C:\Suite\Qv" has its last "\" at 8, so left(9) keeps "C:\Suite\" and the help path is added
    // to that. A folder without "\" is kept whole.
    return componentFolder.left(p < 0 ? componentFolder.size() : p + 1) + *it;
}

bool ClsProjAdjust::InitProjAdjust(std::shared_ptr<host::HostLogin> mLogIn, QObject *business, db::ConnectionPtr conn, const QString &cmdline) {
    ModuleState &m = Module();
    m.QvPub = std::make_shared<suite::ClsQvPub>();
    auto &ms = messages::MessageService::instance();
    if (!suite::ClsQvPub::IsFxFinishQC(mLogIn ? mLogIn->cIYear() : QString(), *conn)) {
        ms.ShowBox(messages::text("Y6.Qv.Y671.00223"), messages::IconInfo, messages::text("Y6.Qv.DORVEL.01947"));
        return false;
    }
    m.Login = std::move(mLogIn);
    m.Business = business;
    m.Conn = std::move(conn);
    if (!ExecOperationRight(QStringLiteral("Query"), false)) {
        m.QvPub.reset();
        return false;
    }
    const QString chosen = helpFileFor(QCoreApplication::applicationDirPath().replace(u'/', u'\\'), m.Login->LanguageRegion());
    if (!chosen.isEmpty()) helpFile_ = chosen;
    QString key = suite::ClsQvPub::CreateGUID();
    auto *form = new FrmProjAdjust;
    if (!cmdline.isEmpty()) form->setCurID(cmdline);
    // window_ is a QPointer and the form deletes itself on close, so opened() turns false again
    // without further work here.
    window_ = form;
    auto *host = qobject_cast<host::HostBusiness *>(m.Business.data());
    if (!host) {
        form->show();
        return false;
    }
    QWidget *w = form;
    std::shared_ptr<host::FormEnv> env = host->CreateFormEnv(key, w);
    host->ShowForm(w, QStringLiteral("Qv"), key, false, true, env);
    window_ = w;
    return false;
}

namespace {

const bool itemswayWindowsRegistered = [] {
    host::ComponentFactory::instance().registerClass(QStringLiteral("Itemsway.ClsProjAdjust"), [] { return new ClsProjAdjust; });
    // the engine shows its refusals through the platform's boxes
    Module().ShowBox = [](const QString &text, int style, const QString &title) {
        return messages::MessageService::instance().ShowBox(text, style, title);
    };
    return true;
}();

} // namespace

} // namespace itemsway
