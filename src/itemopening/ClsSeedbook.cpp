/*
 * Fills the module state behind Fx() with the login, business object and connection, then opens
 * the input window on top of it. The state is shared, so a second InitFXQC replaces what the first
 * one stored. InitParm sets only the helper in that same state.
 */
#include "itemopening/ClsSeedbook.h"

#include "host/ComponentFactory.h"
#include "host/HostBusiness.h"
#include "itemopening/FrmKovin.h"
#include "itemopening/ModFXPub.h"
#include "itemopening/SeedbookFilter.h"

#include <QCoreApplication>

namespace seedbook {

bool ClsSeedbook::InitFXQC(std::shared_ptr<host::HostLogin> mLogIn, QObject *business, db::ConnectionPtr conn) {
    FxModule &m = Fx();
    m.QvPub = std::make_shared<suite::ClsQvPub>();
    m.Login = std::move(mLogIn);
    m.Business = business;
    m.Conn = std::move(conn);
    if (!FxTaskExec(QStringLiteral("Query"), false)) {
        m.QvPub.reset();
        return false;
    }
    // the help files lie beside the component's folder, one per language
    const QString folder = QCoreApplication::applicationDirPath().replace(u'/', u'\\');
    const QString lang = m.Login->LanguageRegion();
    // Any other language leaves the static helpFile_ as an earlier call set it. With the program
    // in C:\App\bin and zh-CN the path becomes C:\App\help\Kj_zh-CN.chm.
    for (const char *code : {"zh-CN", "zh-TW", "en-US"})
        if (lang == QLatin1String(code))
            helpFile_ = folder.left(folder.lastIndexOf(u'\\') + 1) + QStringLiteral("help\\Kj_%1.chm").arg(QLatin1String(code));
    QString key = suite::ClsQvPub::CreateGUID();
    auto *form = new FrmKovin;
    // window_ is not set yet, so a filter that is not confirmed leaves lastWindow() as it was.
    if (!form->OpenFilter()) {
        delete form;
        FxTaskExec(QStringLiteral("Query"), true);
        return false;
    }
    window_ = form;
    if (auto *host = qobject_cast<host::HostBusiness *>(m.Business.data())) {
        // window_ is read back from w after the host's calls, so it follows w should they replace
        // the pointer.
        QWidget *w = form;
        std::shared_ptr<host::FormEnv> env = host->CreateFormEnv(key, w);
        host->ShowForm(w, QStringLiteral("Qv"), key, false, true, env);
        window_ = w;
    } else {
        form->show();
    }
    return false;
}

bool ClsSeedbook::InitParm(QObject *KjHelper) {
    if (KjHelper) Fx().KjHelper = KjHelper;
    return false;
}

namespace {

const bool seedbookWindowsRegistered = [] {
    host::ComponentFactory::instance().registerClass(QStringLiteral("Seedbook.ClsSeedbook"), [] { return new ClsSeedbook; });
    host::ComponentFactory::instance().registerClass(QStringLiteral("Seedbook.clsFilterControl"), [] { return new clsFilterControl; });
    return true;
}();

} // namespace

} // namespace seedbook
