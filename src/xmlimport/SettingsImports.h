// The account-settings imports: "Bridgewell.ClsInvSubject" (inventory accounts, Qv_HeadSet),
// "Bridgewell.ClsOppSubject" (counter and estimate accounts, Qv_OppHead) and
// "Bridgewell.ClsOppSubjectST" (standard-cost counter accounts, Qv_OppHead). Each record adds
// or edits one set-up row of the login's year; "EMPTY" deletes every row of the table. The
// archives and the year's existing rows are read once per document.
#pragma once

#include "xmlimport/ModPub.h"

#include <optional>

namespace bridgewell {

struct SettingsField {
    const char *element;  // case-sensitive, as the document names it
    const char *column;
    const char *text;  // a key's label, an account's refusal
};

class SettingsImport : public ImportFrame {
    Q_OBJECT
public:
    using ImportFrame::ImportFrame;

protected:
    virtual QString table() const = 0;
    // The key elements compared in the look-up and written, and the accounts written.
    virtual const QVector<SettingsField> &keys() const = 0;
    virtual const QVector<SettingsField> &accounts() const = 0;
    // How many of keys() make the record key before the checks (the rest they may append).
    virtual int keyParts() const { return int(keys().size()); }
    // The record's refusal, or nothing; may extend the record key.
    virtual std::optional<QString> checkRecord(QString &key, const RecordTexts &r) = 0;

    QString gate() override;
    bool supportsEmpty() const override { return true; }
    void emptyTable() override;
    void prepare(const std::vector<pugi::xml_node> &records) override;
    void importRecord(const pugi::xml_node &record) override;

    // "label" + text, appended by the separator rule of the record key.
    static void appendKeyPart(QString &key, const QString &part, bool first);
    static QString keyPart(const SettingsField &f, const RecordTexts &r);
    // The first account given that is not a leaf of the login year's chart: its refusal.
    std::optional<QString> accountRefusal(const RecordTexts &r) const;

    // Archives the records name, read in prepare.
    // each answers for the codes the records give
    KnownCodes inventory_;          // costed goods: not a service, type or PTO model
    KnownCodes classes_;            // inventory classes
    KnownCodes warehouses_;
    QHash<QString, bool> rdStyles_;     // code -> leaf
    QHash<QString, bool> departments_;  // code -> leaf
    KnownCodes leafAccounts_;           // leaves of the login year's chart
    ItemArchive items_;

private:
    QString lookupKey(const RecordTexts &r) const;
    // The AutoID of a row this document inserted (values: the record's, year first).
    qint64 insertedId(const QString &k, const db::Params &values);
    QHash<QString, qint64> existing_;  // the year's rows by key: the lowest AutoID
    QSet<QString> pendingKeys_;        // keys of inserts queued, not yet run
    std::vector<RecordTexts> texts_;   // the records' texts, in document order
    size_t next_ = 0;                  // the record importRecord is to see next
    // The insert or update of a record's values (the year first, then keys() and accounts(),
    // an update's AutoID last); the empty values are written into its text, so fewer are bound.
    void write(bool update, const db::Params &values);
    QStringList columns_;  // keys() and accounts()
    QHash<quint64, std::shared_ptr<db::Statement>> statements_;  // by write and empty values
};

class ClsInvSubject : public SettingsImport {
    Q_OBJECT
public:
    using SettingsImport::SettingsImport;

protected:
    QString table() const override { return QStringLiteral("Qv_HeadSet"); }
    const QVector<SettingsField> &keys() const override;
    const QVector<SettingsField> &accounts() const override;
    std::optional<QString> checkRecord(QString &key, const RecordTexts &r) override;
};

class ClsOppSubject : public SettingsImport {
    Q_OBJECT
public:
    using SettingsImport::SettingsImport;

protected:
    QString table() const override { return QStringLiteral("Qv_OppHead"); }
    const QVector<SettingsField> &keys() const override;
    const QVector<SettingsField> &accounts() const override;
    int keyParts() const override { return 4; }
    std::optional<QString> checkRecord(QString &key, const RecordTexts &r) override;
};

class ClsOppSubjectST : public SettingsImport {
    Q_OBJECT
public:
    using SettingsImport::SettingsImport;

protected:
    QString gate() override;
    QString table() const override { return QStringLiteral("Qv_OppHead"); }
    const QVector<SettingsField> &keys() const override;
    const QVector<SettingsField> &accounts() const override;
    std::optional<QString> checkRecord(QString &key, const RecordTexts &r) override;
};

} // namespace bridgewell
