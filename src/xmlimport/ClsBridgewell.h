// "Bridgewell.ClsBridgewell": opening balances from an XML document. A pre-check of the year
// refuses the whole document; each record becomes one opening row (type "34", month 0) of the
// detail ledger after its checks, planned- and retail-price rows split into the priced amount
// and the difference. The archives the records name are read once per document.
#pragma once

#include "xmlimport/ModPub.h"

#include <array>
#include <optional>

namespace bridgewell {

class ClsBridgewell : public ImportFrame {
    Q_OBJECT
    Q_PROPERTY(QString LastMessage READ lastMessage)
public:
    using ImportFrame::ImportFrame;

    // Whether the inventory's flag cType ("bInvBatch" or "bInvQuality", no other) is set; an
    // unknown inventory or flag gives false with LastMessage saying why (nothing is shown).
    Q_INVOKABLE bool InvCodeIsTorF(QString &cCode, QString &cType);
    QString lastMessage() const { return lastMessage_; }

    struct Inv {
        QVariant valueType;  // cValueType
        QVariant refCost;    // iInvRCost
        bool valid = false;  // not a service, not a type, not a PTO model
        bool batch = false, quality = false, checkBatch = false, track = false;
        std::array<bool, 10> free {};
    };

protected:
    QString preCheck() override;
    void prepare(const std::vector<pugi::xml_node> &records) override;
    void importRecord(const pugi::xml_node &record) override;

private:
    // "" passed; else the refusal text (an item is added by the caller)
    QString checkRecordCodes(const RecordTexts &r, QString &method, QVariant &refCost);
    QString checkRecordDates(const RecordTexts &r, const Inv &inv);
    // Queues the row's insert, or refuses an element that no opening column takes.
    void insertOpeningRow(const RecordTexts &r, const QString &key, double qty, double unitCost, double amount,
                          double debitDif, double creditDif);
    bool isPeriodClosed(const QString &module, int period);

    QString lastMessage_;
    QString costingBasis_;
    QDate currentPeriodBegin_;
    QHash<QString, Inv> inventory_;
    QHash<QString, QVariant> warehouses_;  // cWhCode -> cWhValueStyle, costing warehouses only
    ItemArchive items_;
    // planned or retail price by inventory and free items ("" = any)
    struct FreePrice {
        std::array<QString, 10> free;
        QVariant cost;
    };
    QHash<QString, QVector<FreePrice>> freePrices_;
    QHash<QByteArray, std::shared_ptr<db::Statement>> inserts_;  // by columns and empty values
};

} // namespace bridgewell
