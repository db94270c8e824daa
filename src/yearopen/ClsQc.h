// The carry-over engine of the year opening: a host working in the old year calls init (the year
// opened is the login year + 1) and the carry steps it wants, each true or false with its reason;
// the host owns any transaction around them. The dialog's runs use their own objects.
#pragma once

#include "db/Connection.h"

#include <QDate>
#include <QObject>
#include <QString>

namespace host {
class HostLogin;
}

namespace yearhinge {

struct HisMarks;

class ClsQc : public QObject {
    Q_OBJECT
public:
    explicit ClsQc(QObject *parent = nullptr) : QObject(parent) {}

    // The login and the connection stay the host's. Failures raise DbError.
    void init(host::HostLogin *login, db::ConnectionPtr connection);
    Q_INVOKABLE bool CherkSameDate();

    // Opening rows of the new year from the old year's balances, every valuation method.
    bool AccSummary(QString &sErr, int bItem = 0);
    // Carry steps that this build does not make yet: they carry nothing and succeed.
    bool AccEnSubsidiary(QString &sErr);
    bool AccSubsidiaryDir(QString &sErr);
    bool AccSubsidiary3(QString &sErr, int bItem = 0);
    bool AccQC(bool just, QString &sErr, int bItem = 0);
    bool AccHeadset(QString &sErr);

    QDate mYearBeginDate;
    // mYearBeginDate from period 1 of the new year; false when the calendar lacks it
    bool readYearBegin();

private:
    struct Carry;
    void purgeIndividualLinks();
    void carryPooled(Carry &k);
    void carryIndividual(Carry &k);
    void carryLayers(Carry &k);
    void stageFalseReturns(Carry &k, const QString &method);
    void moveStaged(Carry &k, const QString &methodList);
};

} // namespace yearhinge
