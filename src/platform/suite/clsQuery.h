// Stands in for the payables module's reconciliation query: given an account and two dates in
// its XML text, a window listing the account's ledger-voucher lines between those dates.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

class QTableWidget;

namespace suite {

class PayablesQueryWindow : public QDialog {
    Q_OBJECT
public:
    explicit PayablesQueryWindow(QWidget *parent = nullptr);
    QTableWidget *grid() const { return grid_; }

private:
    QTableWidget *grid_;
};

class clsQuery : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *Business READ business WRITE setBusiness)
public:
    QObject *business() const { return business_; }
    void setBusiness(QObject *b) { business_ = b; }
    // Shows the lines of the XML's account between its start and end dates on the login's
    // connection; False for a text that is no such query.
    Q_INVOKABLE bool query(QObject *login, const QString &xml);

private:
    QPointer<QObject> business_;
};

} // namespace suite
