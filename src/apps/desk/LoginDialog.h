// The desk's login: database, account, year, user, password and login date.
#pragma once

#include "host/HostLogin.h"

#include <QDate>
#include <QDialog>

#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace db {
class Connection;
}

namespace desk {

// The login date the dialog proposes: today when it lies in the account's current costing
// period on or after the ledgers' latest posting in it, else that posting's day when today is
// before it in the period, else the period's last day (a demo set up for another month opens on
// its period).
QDate proposedLoginDate(const std::shared_ptr<db::Connection> &c, const QString &accId, int year, const QDate &today);

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(const QString &database, QWidget *parent = nullptr);

    // The session after a successful login (accept); empty otherwise.
    std::shared_ptr<host::HostLogin> login() const { return login_; }
    QString database() const;

    // Logs in with the values in the boxes; on refusal shows why and stays open.
    bool tryLogin();

private:
    void loadAccounts();
    void proposeDate();
    void proposeDate(const std::shared_ptr<db::Connection> &c);

    QLineEdit *database_;
    QComboBox *account_;
    QSpinBox *year_;
    QLineEdit *user_;
    QLineEdit *password_;
    QDateEdit *date_;
    QLabel *status_;
    std::shared_ptr<host::HostLogin> login_;
};

} // namespace desk
