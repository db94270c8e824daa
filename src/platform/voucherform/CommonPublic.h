// Stands in for the generic voucher form's services: the common service object (one per
// thread), the numbering service, the bar-code service, the template server and the extension
// fields of a card.
#pragma once

#include "db/Connection.h"
#include "db/RecordsetXml.h"
#include "host/CommonLogin.h"

#include <QDate>
#include <QObject>
#include <QSet>

#include <functional>

#include <memory>
#include <utility>

namespace voucherform {

class NumberingService;

// The common service of the voucher form: one per thread, made on first use.
class CommonPublic {
public:
    static CommonPublic &instance();

    db::XmlDoc RecordsetToDom(const db::Recordset &rs) const { return db::recordsetToDom(rs); }
    db::Recordset DomToRecordset(const db::XmlDoc &doc) const { return db::domToRecordset(doc); }

    // The station and session number of the login the thread works for, as the window
    // component's work tables carry them.
    void setSession(int sessionNumber) { session_ = sessionNumber; }
    QString WorkTableSuffix() const;

    // A field of the current row as text ("" for null); dates as yyyy-MM-dd.
    static QString FieldText(const db::Recordset &rs, const QString &field);

    std::shared_ptr<NumberingService> numberingService() const { return numbering_; }
    void setNumberingService(std::shared_ptr<NumberingService> s) { numbering_ = std::move(s); }
    void setCurrentVoucherType(const QString &type) { voucherType_ = type; }
    const QString &currentVoucherType() const { return voucherType_; }

private:
    int session_ = 0;
    std::shared_ptr<NumberingService> numbering_;
    QString voucherType_;
};

// Numbering by the rule of a card: the rule's prefix seeds run together, then a serial number per
// card and prefix. A preview reads the counter; taking a number writes it under the card's lock row.
class NumberingService {
public:
    // The session's connection serves when the text names its database; else one is opened.
    void Prepare(const QString &connectionText, const QString &card, db::ConnectionPtr session = {});
    QString GetRule();
    QString GetNumber(const QString &filledRule, bool validate);
    // The numbers of a run of `count` vouchers taken at once, as `count` GetNumber(.., true) calls
    // in order would take them: the rule read once and filled for voucher i by fill(rule, i) (the
    // seeds reset to the rule's own before each), the counters read once under the card's lock
    // row and each prefix's written once. A number `held` names (one call per round of candidates)
    // is passed over and counts as taken, as a caller's "taken by hand, take the next" loop does;
    // a voucher that would pass over more than maxPassed raises, and nothing is taken.
    using RuleFiller = std::function<void(pugi::xml_node rule, int index)>;
    using HeldNumbers = std::function<QSet<QString>(const QStringList &numbers)>;
    QStringList GetNumbers(int count, const RuleFiller &fill, const HeldNumbers &held = {}, int maxPassed = 99);
    // The seeds of a filled rule for one voucher's head: the maker, the voucher date (read from
    // dateField), the login date, the remote id ("00" when none) and the head's own fields.
    struct SeedSources {
        QString userName;
        QDate loginDate;
        QString remoteId;
        QString dateField;
    };
    static void FillSeeds(pugi::xml_node rule, const SeedSources &from, const db::Recordset &head);
    const QString &card() const { return card_; }

private:
    db::Connection &conn();
    db::ConnectionPtr conn_;
    QString card_;
};

// The bar code of a voucher: derived from the card and the number only (both call forms agree).
struct BarcodeService {
    static std::pair<QString, QString> barcode(const QString &connectionString, const QString &accId, const QString &card,
                                               const QString &number, const QString &voucherType = {},
                                               const QString &prefix = {});  // {message, code}
};

// The template server: entry (mode 0) and print (mode 1) templates of a card.
class clsVoucherTemplate : public QObject {
    Q_OBJECT
public:
    // Fields of a template: cSection (T head, B lines), iOrder, cFieldName, cCaption, iWidth.
    Q_INVOKABLE db::Recordset ReadTemplate(db::ConnectionPtr &conn, const QString &cardNumber, const QVariant &templateId);
    // The entry template asked for when the card has it, else the card's base template of the mode.
    Q_INVOKABLE int DefaultTemplate(db::ConnectionPtr &conn, const QString &cardNumber, const QString &userId, bool entry,
                                    const QString &entryTemplateId);
    // VT_Title, VT_Landscape of a print template.
    Q_INVOKABLE db::Recordset PrintSettings(db::ConnectionPtr &conn, int printTemplateId);

    // ---- attachment lists ----
    // Text: <accessories CardNumber=".." VoucherID=".."><file name=".."/>...</accessories>; the
    // list replaces the voucher's stored one, or with Deleted="1" the stored one goes. A text the
    // server cannot take is reported through err and changes nothing.
    Q_INVOKABLE bool SaveAccessories(const QString &text, db::ConnectionPtr &conn, QString &err);
    // The file names stored for a voucher of a card, in their order.
    Q_INVOKABLE QStringList ReadAccessories(db::ConnectionPtr &conn, const QString &cardNumber, const QString &voucherId);
};

// Extension fields of a card: columns of tables named "..._extradefine" that exist, joined on ID.
class ClsExtendServer : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE bool getextendinfo(db::ConnectionPtr &conn, QString &card, const QString &kind, QString &fields,
                                   QString &join, const QString &module);
};

} // namespace voucherform

Q_DECLARE_METATYPE(db::ConnectionPtr)
Q_DECLARE_METATYPE(db::Recordset)
Q_DECLARE_METATYPE(host::CommonLoginPtr)
