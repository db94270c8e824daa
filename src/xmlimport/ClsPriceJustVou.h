// "Bridgewell.ClsPriceJustVou": price-adjustment vouchers from an XML document, saved and on
// request posted through the price-adjustment voucher service ("Tallowin.clsTallow", created
// by name and driven by member name). The document is one transaction: each record runs in a
// savepoint (a refused or failed save leaves nothing of its voucher) and its posting in a
// nested one (a failed posting leaves the voucher saved and unposted).
#pragma once

#include "host/CommonLogin.h"
#include "xmlimport/ModPub.h"

#include <QDate>

#include <array>

namespace db {
class WorkTables;
}

namespace bridgewell {

class ClsPriceJustVou : public ImportFrame {
    Q_OBJECT
public:
    // Creates the voucher service by its class name; raises when it cannot be created.
    explicit ClsPriceJustVou(QObject *parent = nullptr);
    ~ClsPriceJustVou() override;

    // The first and last day ("yyyy-MM-dd") of the login account's period; false when the
    // calendar has no such period (the dates stay as they were).
    Q_INVOKABLE bool GetStartEndDate(int &intMonth, int &intYear, QVariant &varStart, QVariant &varEnd);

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
    };
    // What the checks of a record's lines read, set-based for all its items.
    struct ItemFacts;

    QString importRecords(const std::vector<pugi::xml_node> &records);
    // One voucher; false with its refusal in refusal. posted: the posting was asked for.
    bool importRecord(const pugi::xml_node &record, QString &refusal);
    // The checks that depend on no line: run once per document; "" when they pass.
    void checkDocument();
    QString checkHeader(const pugi::xml_node &header) const;
    QString checkVoucherLine(const pugi::xml_node &header, const Entry &e, const ItemFacts &facts) const;
    bool postImportedVoucher(qint64 id, QString &message);
    void createPriceWorkTable();
    // The work tables of the document, the service's kept ones included; none made: nothing.
    void releaseWorkTables();
    QVariant call(const char *member, QVariantList &args);

    std::unique_ptr<QObject> tallow_;
    host::CommonLoginPtr commonLogin_;
    db::ConnectionPtr connPtr_;
    std::unique_ptr<db::WorkTables> work_;
    std::unique_ptr<db::Statement> linesInsert_;
    QString lineTable_, resultTable_;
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
