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
    // Dispatch lines still open at the old year's end become receipt rows of month 0 with their
    // remaining quantity and money (under bCalEnSubsidiaryForST with the old line's variances
    // and split); the old year's rows are normalised first (voucher mark '0', own source).
    bool AccEnSubsidiary(QString &sErr);
    // Direct shipments still open: the rows of open order lines as they are, and the unmatched
    // rest of direct sales and purchases outside orders, as rows of month 0.
    bool AccSubsidiaryDir(QString &sErr);
    // The old year's account set-ups copied into the new year, each table only while the new
    // year has none; the payables' two tables only before the payables module has a first date.
    bool AccHeadset(QString &sErr);
    // Estimated receipts still open at the old year's end become type-33 rows of month 0, and
    // December's false returns are reversed in month 1 (type 61).
    bool AccSubsidiary3(QString &sErr, int bItem = 0);
    // Books the new year's opening rows: codes, stamps, period 0 closed, month-start reversals,
    // layers, the summary of months 0 and 1 with its difference rates, the posted mark. False
    // with the reason in sErr: the work-area rows without a valuation method, or the error.
    bool AccQC(bool just, QString &sErr, int bItem = 0);
    // Itemized accounts: the month's reversals split like their estimates, the check that every
    // row's items add up (false with the catalogue's reason when not), the itemized summary of
    // months 0 and imonth, and the year option IsFxAccount. Database errors raise.
    bool AccQCItem(int imonth, QString &sErr);
    // Rows of an allow-listed table that satisfy `where` (which begins with its own WHERE);
    // a failed count raises.
    qint64 GetRdCount(const QString &sTable, const QString &sWhere, const db::Params &params = {});
    // The difference-rate formula of a summary row: its difference over its money.
    static QString GetDifRateFormula();

    // Standard costing: the stored option bCalEnSubsidiaryForST is exactly '1'.
    bool IsCalEnSubsidiaryForST();
    // Splits of the new year's ledger rows that have none (standard where a price is found, else
    // one part), and the opening receipts at their standard amount with the rest as difference.
    // Failures raise.
    void SplitSubsidiaryST();
    // Likewise for the goods-shipped rows, or under bCalEnSubsidiaryForST their revaluation.
    void SplitEnSubsidiaryST();
    // Goods-shipped openings valued from split and variances, with their dispatch-cost rows.
    void RevalueEnSubsidiaryST();

    // Set by the open run, which books what AccSummary writes: its rows are written with the
    // bookkeeping's stamps at once instead of being stamped by a second pass over them
    bool mStampCarried = false;

    QDate mYearBeginDate;
    QDate mOpeningDate;  // begin of period 1 of the new year, read by AccQC
    // mYearBeginDate from period 1 of the new year; false when the calendar lacks it
    bool readYearBegin();

    struct Book;

private:
    // the rows AccSummary wrote stamped: AutoID in (from, to]
    qint64 mStampedFrom = 0;
    qint64 mStampedTo = 0;
    struct Carry;
    Book book();
    void openReceipts(Book &b, const QString &jz, bool vmi);
    void reversedBalances(Book &b, const QString &jz, bool itemized);
    void consignedReceipts(Book &b, const QString &jz);
    void writeEstimates(Book &b, const QString &jz, bool itemized);
    void reverseFalseReturns(Book &b);
    void itemSplits(Book &b, const QString &jz, const QString &mode);
    void RebuildItemPrices(Book &b);
    void SetLotOpeningCodes(Book &b);
    void FillOpeningStdCosts(Book &b);
    void FillEnOpeningCosts(Book &b);
    void monthStartReversals(Book &b);
    void rebuildSummary(Book &b);
    void setDifRates(Book &b);
    void purgeIndividualLinks();
    void carryPooled(Carry &k);
    QString itemBalances(Carry &k, const QString &name, bool fromFxMonth);
    void splitPooledRows(Carry &k, const QString &balances);
    void carryIndividual(Carry &k);
    void carryLayers(Carry &k);
    void stageFalseReturns(Carry &k, const QString &method);
    void moveStaged(Carry &k, const QString &methodList);
};

} // namespace yearhinge
