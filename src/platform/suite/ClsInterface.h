// Stands in for the cost-accounting component (ZwKjSCSQLForQv.ClsInterface): it keeps what it
// was given, records the command and tells the user that the function belongs to cost accounting.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace host {
class Dictionary;
}

namespace suite {

class ClsInterface : public QObject {
    Q_OBJECT
public:
    explicit ClsInterface(QObject *parent = nullptr) : QObject(parent) {}

    void SetInitParams(std::shared_ptr<host::Dictionary> &params);
    void MenuOnCommand(const QString &menuId, const QString &menuName, const QString &authId, const QString &cmdLine);

    std::shared_ptr<host::Dictionary> params() const { return params_; }
    // Every command received, as its four texts; shared by all instances of the run.
    static QList<QStringList> &receivedCommands();

private:
    std::shared_ptr<host::Dictionary> params_;
};

} // namespace suite
