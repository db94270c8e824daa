// Taking a year's opening posting back: the test for business booked after the opening, the
// undo itself in a transaction of its own and, for a later year, the snapshot of the previous
// year's valuation settings. The undo removes and resets only what the posting of the year
// wrote; rows of other years stay as they are. No widgets: a refusal is handed back as a
// catalogue key with its arguments.
#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace db {
class Connection;
class Recordset;
struct Batched;
}

namespace ledgerwick::qc {

// Why an undo did not go ahead: a catalogue key and its arguments.
struct UndoRefusal {
    QString key;
    QStringList args;
    bool isSet() const { return !key.isEmpty(); }
};

class QcUndo {
public:
    using Progress = std::function<void(int done, int total, const QString &stepKey)>;

    explicit QcUndo(qint16 year);

    void setProgress(Progress progress) { progress_ = std::move(progress); }

    // True when business follows the opening of the year. Sets the session's dtBeginDate and
    // dtEndDate to the year's costing start period. A failing query raises.
    bool HasLaterBusiness();
    // The undo in one transaction on the session connection (a savepoint inside a caller's).
    // It takes the year's lock row and month-end rows and holds the ledgers against other
    // writers, then checks again under them: the year must still be posted and hold nothing
    // after its opening. True: undone and committed. False: refused with nothing written,
    // refusal() says why. A database error (the snapshot's too) rolls back and raises.
    bool UndoQcPost();
    const UndoRefusal &refusal() const { return refusal_; }
    // The lock row the undo takes for the year.
    static QString lockName(qint16 year);
    // The snapshot of the year - 1: True on success, False with err set.
    bool SaveHisOption(QString &err);
    // Raises on failure; True when all six statements ran.
    bool SaveHisValuation(QString &err);

    static constexpr int StepCount = 8;

private:
    void step(const QString &key);
    void periodDates();
    void periodDates(const db::Recordset &periods);
    bool laterBusiness(db::Connection &c);
    bool refuse(const QString &key, const QStringList &args = {});
    // The undo's writes, in order, into `writes`: sent with the commit. Statements that must
    // run where they are (the snapshots of a later year) take what was gathered before them.
    // firstYear and opt: IsFirstYear and the options they follow, read with the checks.
    void undoStatements(db::Connection &c, QList<db::Batched> &writes, bool firstYear, const QHash<QString, QVariant> &opt);
    void clearReceiptStamps(QList<db::Batched> &writes, const QDate &mzStart, const QDate &pnStart);

    qint16 year_;
    Progress progress_;
    UndoRefusal refusal_;
    int done_ = 0;
    int startPeriod_ = 1;
    QDate begin_;
    QDate end_;
    QDate yearStart_;
    QDate yearEnd_;
};

} // namespace ledgerwick::qc
