// "Bridgewell.ClsPriceJustVou": price-adjustment vouchers from an XML document, saved and on
// request posted through the price-adjustment voucher service ("Tallowin.clsTallow", created
// by name and driven by member name). The document is one transaction: each record runs in a
// savepoint (a refused or failed save leaves nothing of its voucher) and its posting in a
// nested one (a failed posting leaves the voucher saved and unposted).
#pragma once

#include "host/CommonLogin.h"
#include "xmlimport/ModPub.h"

#include <QDate>
#include <QHash>
#include <QSet>

#include <array>

namespace db {
class WorkTables;
}

namespace bridgewell {

// The option values the import's pricing reads.
namespace priceoptions {
inline const QString kPlanned = QStringLiteral("计划价法");
inline const QString kRetail = QStringLiteral("售价法");
inline const QString kByInventory = QStringLiteral("按存货核算");
inline const QString kByWarehouse = QStringLiteral("按仓库核算");
} // namespace priceoptions

class ClsPriceJustVou : public ImportFrame {
    Q_OBJECT
public:
    // Creates the voucher service by its class name; raises when it cannot be created.
    explicit ClsPriceJustVou(QObject *parent = nullptr);
    ~ClsPriceJustVou() override;

    // The first and last day ("yyyy-MM-dd") of the login account's period; false when the
    // calendar has no such period (the dates stay as they were).
    Q_INVOKABLE bool GetStartEndDate(int &intMonth, int &intYear, QVariant &varStart, QVariant &varEnd);

    // Test switch: every voucher through the service's own save, one at a time, as the records
    // that ask for posting always go (the reference the shared save of a run is compared with).
    void saveOneByOne(bool on) { oneByOne_ = on; }

protected:
    bool ownsDispatch() const override { return true; }
    QString dispatch(const std::vector<pugi::xml_node> &records) override;
    QString parseErrorText() const override;
    QString noRootText() const override;
    void importRecord(const pugi::xml_node &) override {}

private:
    struct Entry {
        QString invCode, whCode, price;
        std::array<QString, 10> free;
        double value = 0;  // the price read as a number, once
        bool number = false;
    };
    // What the checks of the records' lines read, set-based for all their items.
    struct ItemFacts {
        struct Inv {
            bool planned = false, retail = false;  // valued by planned or by retail price
            bool valid = false;                    // not a service, not a type, not a PTO model
            std::array<bool, 10> checks {};
            bool oddChecks = false;  // a free-item flag neither 0 nor 1
        };
        struct Price {  // an InvCheckFreeQv870 row: its free items (NULL read as empty) and price
            std::array<QString, 10> free;
            QVariant price;
        };
        QHash<QString, Inv> inventory;
        QHash<QString, QVector<Price>> prices;
        QSet<QString> closed;    // items whose month is closed
        QSet<QString> products;  // semi-finished or finished
    };
    // A record read from the document, and what its checks left of it.
    struct Record {
        pugi::xml_node header;
        QString senderId;
        std::vector<Entry> entries;
        QString headerRefusal;
        QString refusal;                     // the import's own checks; "" when they pass
        std::vector<const Entry *> accepted;
        bool post = false;
        QString voucherDate;
    };

    QString importRecords(const std::vector<pugi::xml_node> &records);
    Record readRecord(const pugi::xml_node &record) const;
    void loadFacts(const std::vector<Record> &records, ItemFacts &facts);
    void checkRecord(Record &r, const ItemFacts &facts) const;
    // One voucher through the service's save (and posting); false when it is not saved, with its
    // refusal in refusal.
    bool saveRecord(const Record &r, QString &refusal);
    // The vouchers of a run of records that ask for no posting, written together in one
    // savepoint; saved[i] tells which were. A record the shared save cannot take as the service
    // would (a check of the service's save refuses it) is left for saveRecord; so is the whole
    // run when a statement fails.
    void saveRun(const std::vector<const Record *> &run, const ItemFacts &facts, std::vector<bool> &saved);
    // The archive price of each accepted line of a run, from the look-up, when it proves that the
    // service's save refuses none of them for their item or free items; false when it cannot.
    bool archivePrices(const std::vector<const Record *> &run, const ItemFacts &facts, bool byInventory, std::vector<QVariant> &prices) const;
    void createBulkTables();
    void resetBulkInserts() {
        for (auto &byFrees : bulkInsert_)
            for (auto &st : byFrees) st.reset();
    }
    // The numbers of a run's vouchers (their heads as the service's GetVouchNum reads them) taken
    // at once: the same numbers, and the same counter afterwards, as one call a voucher.
    QStringList runNumbers(const std::vector<db::Recordset> &heads);
    void fillNumberRule(pugi::xml_node rule, const db::Recordset &head) const;
    // The checks that depend on no line: run once per document; "" when they pass.
    void checkDocument();
    QString checkHeader(const pugi::xml_node &header) const;
    QString checkVoucherLine(const pugi::xml_node &header, const Entry &e, const ItemFacts &facts) const;
    bool postImportedVoucher(qint64 id, QString &message);
    void createPriceWorkTable();
    // The line table and the service's kept tables that a voucher saved by the service alone
    // needs; made once a document.
    void prepareServiceSave();
    // The work tables of the document, the service's kept ones included; none made: nothing.
    void releaseWorkTables();
    // Our run's tables dropped inside the document's transaction, just before its commit; false
    // when they stay (the service's tables were made, or a drop failed) for the release after it.
    bool dropRunTablesWithin();
    QVariant call(const char *member, QVariantList &args);

    std::unique_ptr<QObject> tallow_;
    host::CommonLoginPtr commonLogin_;
    db::ConnectionPtr connPtr_;
    std::unique_ptr<db::WorkTables> work_;
    std::unique_ptr<db::Statement> linesInsert_;
    QString lineTable_, resultTable_;
    QString bulkLines_, bulkResult_, bulkHeads_;
    // full batches of the run's lines, prepared once: [priced by us][with free items]
    std::unique_ptr<db::Statement> bulkInsert_[2][2];
    int templateId_ = 0;
    QString cardNumber_;
    bool oneByOne_ = false;
    bool bulkReady_ = false;
    bool serviceTables_ = false;
    // our run's tables dropped inside the document's transaction: back if it is rolled back
    QStringList runTablesBack_;
    int priceDigits_ = 0;
    QString basis_;
    bool standardCosting_ = false;

    // the document's own checks
    QString documentRefusal_;     // checks 2 to 4 (period and login date)
    QString keepDateRefusal_;     // check 6
    QString periodStart_, periodEnd_;
    int year_ = 0, month_ = 0;
    bool pricedWarehouses_ = false;
};

} // namespace bridgewell
