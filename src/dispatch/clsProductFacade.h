// The class the host creates when the user opens the costing module: login, session start,
// the two stages of the session build on the first menu commands, and the menu dispatch.
#pragma once

#include "host/HostBusiness.h"

#include <QObject>
#include <QString>

#include <memory>

namespace host {
class HostBusiness;
class HostLogin;
}

namespace ledgerwick {

class clsProductFacade : public QObject, public host::ILoginable {
    Q_OBJECT
public:
    explicit clsProductFacade(QObject *parent = nullptr);

    QObject *CallFunction(const QString &cMenuId, const QString &cMenuName, const QString &cAuthId,
                          const QString &cCmdLine);
    bool SetCommandLine(const QString &cCmd);
    bool LogOff();
    bool SetFrmProxy(std::shared_ptr<QObject> &oFrmProxy);
    void SetReportMgr(std::shared_ptr<QObject> &oRep);
    void SetSysInterface(std::shared_ptr<QObject> &pSys);
    bool Login(std::shared_ptr<host::HostLogin> &pLogin);
    QObject *DataSource() const { return nullptr; }
    void setDataSource(QObject *) {}
    QString DataMember() const { return {}; }
    void setDataMember(const QString &) {}
    std::shared_ptr<host::HostBusiness> business() const;
    void setBusiness(std::shared_ptr<host::HostBusiness> business) override;

    bool ILoginable_Login() override;
    QObject *ILoginable_CallFunction(const QString &cMenuId, const QString &cMenuName, const QString &cAuthId,
                                     const QString &cCmdLine) override;
    bool ILoginable_LogOff() override;

private:
    void RunFirstStage();
    void RunSecondStage();

    std::shared_ptr<QObject> frmProxy_;
    std::shared_ptr<QObject> reportMgr_;
    std::shared_ptr<QObject> sysInterface_;
};

} // namespace ledgerwick
