// Taking a year's opening posting back: the test for business booked after the opening, the
// undo itself (inside the caller's transaction) and, for a later year, the snapshot of the
// previous year's valuation settings. The undo removes and resets only what the posting of the
// year wrote; rows of other years stay as they are. No widgets.
#pragma once

#include <QDate>
#include <QString>

#include <functional>

namespace db {
class Connection;
}

namespace ledgerwick::qc {

class QcUndo {
public:
    using Progress = std::function<void(int done, int total, const QString &stepKey)>;

    explicit QcUndo(qint16 year);

    void setProgress(Progress progress) { progress_ = std::move(progress); }

    // True when business follows the opening of the year. Sets the session's dtBeginDate and
    // dtEndDate to the year's costing start period. A failing query raises.
    bool HasLaterBusiness();
    // The undo on the session connection, inside the transaction the caller holds. Raises the
    // first database error (the snapshot's too); the caller rolls back.
    void UndoQcPost();
    // The snapshot of the year - 1: True on success, False with err set.
    bool SaveHisOption(QString &err);
    // Raises on failure; True when all six statements ran.
    bool SaveHisValuation(QString &err);

    static constexpr int StepCount = 8;

private:
    void step(const QString &key);
    void periodDates();
    void clearReceiptStamps(db::Connection &c);

    qint16 year_;
    Progress progress_;
    int done_ = 0;
    int startPeriod_ = 1;
    QDate begin_;
    QDate end_;
    QDate yearStart_;
    QDate yearEnd_;
};

} // namespace ledgerwick::qc
