// Second entry of the component: another program of the suite opens the opening-balance window
// or the goods-shipped opening window directly, with a login of its own. It relies on a login
// through clsProductFacade having set up the database access and the options object.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

namespace host {
class HostBusiness;
class HostLogin;
}

namespace ledgerwick {

class clsQC : public QObject {
    Q_OBJECT
public:
    explicit clsQC(QObject *parent = nullptr);

    void Init(QString &DbFullPath, QString &cUserName, bool *IsBusiness = nullptr);
    void InitNew(std::shared_ptr<host::HostLogin> &mLogIn, bool IsBusiness = false, const QString &strHelp = {});
    void InitHelp(const QString &strHelp);
    void InitFcsp(std::shared_ptr<host::HostLogin> &mLogIn, qint16 intTypt);

    std::shared_ptr<host::HostBusiness> business() const;
    void setBusiness(std::shared_ptr<host::HostBusiness> business);

private:
    void LoginPart(std::shared_ptr<host::HostLogin> &mLogIn);
};

} // namespace ledgerwick
