// "Bridgewell.ClsBridgewellProof": depreciation-reserve documents (voucher type 48) from an XML
// document, each saved through the platform's voucher component; "EDIT" replaces a document of
// the same number inside that record's savepoint, so a failed save keeps the old one. It also
// answers a query for stock receipts or issues with their lines (QueryProc).
#pragma once

#include "xmlimport/ModPub.h"

#include <QSet>

namespace bridgewell {

class ClsBridgewellProof : public ImportFrame {
    Q_OBJECT
public:
    using ImportFrame::ImportFrame;

    // The check rows the voucher save reported, as one text; "" when there are none.
    Q_INVOKABLE QString GetRetString(const QString &resultXml);
    Q_INVOKABLE QVariant VerifyDomH(const QString &headXml, QObject *voucher) {
        Q_UNUSED(headXml);
        Q_UNUSED(voucher);
        return {};
    }
    // conditionsXml: an element whose children are the conditions (attributes name, operation,
    // value, logic); sRetXml: the request in, the answer out. False with an error reply in
    // sRetXml for a request or condition refused. Runs on the connection of the login given.
    Q_INVOKABLE bool QueryProc(const QString &conditionsXml, QString &sRetXml, QObject *login);

protected:
    void prepare(const std::vector<pugi::xml_node> &records) override;
    void importRecord(const pugi::xml_node &record) override;

private:
    QString importOne(const pugi::xml_node &record, const QString &number, qint64 &replace);
    bool queryProc(db::Connection &c, const pugi::xml_node &conditions, QString &sRetXml);

    QSet<QString> existing_;     // numbers stored before the document
    QSet<QString> queued_;       // numbers this document writes
    QString loginRefusal_;       // the platform's log-ins, once per document
    QVariant template48_;        // the default template of type 48
    bool templateFound_ = false;
};

} // namespace bridgewell
