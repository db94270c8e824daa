// The opening posting of a year: one transaction on the session's connection that closes the
// months before the costing start, stamps the opening rows, books estimate rows ("33") for
// receipts unsettled at the start and their reversal rows ("24"), carries the layers in, builds
// the opening summary, reopens later purchase settlements, records the posting and refills the
// lists of documents not yet costed. Every step is a set-based statement over the rows. No
// widgets: the window shows message() and follows the progress callback.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace db {
class Connection;
}
namespace suite {
class clsAccount;
}

namespace ledgerwick::qc {

// A box the window shows after PostQc: a catalogue key, its arguments and the box style.
struct PostMessage {
    QString key;
    QStringList args;
    int style = 48;
    bool isSet() const { return !key.isEmpty(); }
};

class QcPost {
public:
    // done of total steps, and the catalogue key of the step that starts now.
    using Progress = std::function<void(int done, int total, const QString &stepKey)>;

    explicit QcPost(qint16 year);
    ~QcPost();

    void setProgress(Progress progress) { progress_ = std::move(progress); }
    // Re-pricing of the year's planned- and retail-price opening rows, run at its place inside
    // the transaction when the window supplies it; otherwise the stamping re-prices them.
    void setRepricing(std::function<void(db::Connection &)> reprice) { reprice_ = std::move(reprice); }

    // True: committed. False: refused before anything was written, or rolled back; message()
    // says which and why.
    bool PostQc();
    const PostMessage &message() const { return message_; }
    // The database's reason when the posting was rolled back after an error.
    const QString &failure() const { return failure_; }

    // Options read as Booleans: "True" or "1" (any case, blanks trimmed) is true.
    static bool optionIsTrue(const QString &value);

    static constexpr int StepCount = 12;

private:
    struct Refusal {
        PostMessage message;
    };

    void step(const QString &key);
    QString option(const QString &module, const QString &name) const;
    bool refusedBySales();
    void stampOpeningRows();
    void estimatePurchase(const QDate &mzStart);
    void estimateVmi(const QDate &mzStart);
    void estimateOutsourced(const QDate &pnStart);
    void reversalRows();
    void openingBookkeeping();
    void dropBookkeepingTables();
    void reopenSettlements();
    void recordPosted();
    void refillUnpostedLists();
    void splitGoodsShipped();

    void buildLaterSettlements(const QString &table, const QString &upsoType);
    void markEarlierSettlements(const QString &upsoType, const QString &head, const QString &lines);
    QString receiptMethod() const;
    QString scratch(const QString &base) const;
    [[noreturn]] void refuse(const QString &key, const QStringList &args = {}, int style = 48);
    QString dateHole() const;

    qint16 year_;
    db::Connection *c_ = nullptr;
    std::unique_ptr<suite::clsAccount> component_;
    Progress progress_;
    std::function<void(db::Connection &)> reprice_;
    PostMessage message_;
    QString failure_;
    int done_ = 0;

    // values of one posting
    bool firstYear_ = false;
    int startPeriod_ = 1;
    QDate begin_;
    QDate yearStart_;
    QString user_;
    QString basis_;
    bool industrial_ = false;
};

} // namespace ledgerwick::qc
