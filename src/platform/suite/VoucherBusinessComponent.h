// Stands in for the platform's business-layer voucher component: its log-in builds the login
// context (CommonLogin) that voucher services take; the default template of a voucher type;
// and the save of a document from its head and line documents, with the check rows it reports.
#pragma once

#include "db/Connection.h"
#include "db/RecordsetXml.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace host {
class HostLogin;
class CommonLogin;
}

namespace suite {

class VoucherBusinessComponent : public QObject {
    Q_OBJECT
public:
    explicit VoucherBusinessComponent(QObject *parent = nullptr);
    ~VoucherBusinessComponent() override;

    // The login must be a live session of its database; else false with err set.
    bool Login(const std::shared_ptr<host::HostLogin> &login, QString &err);
    std::shared_ptr<host::CommonLogin> LoginContext() const { return context_; }

    // The default entry template of the voucher type's card: a recordset with VT_ID; false
    // when the type has no card or the card no template.
    bool DefaultTemplate(db::Connection &c, const QString &vouchType, db::Recordset &rs, QString &err);

    // Saves a document of the voucher type from its head and line documents (ADO XML rows) on
    // the caller's connection, inside the caller's transaction. err: why it was refused;
    // result: a document whose elements "zeroout" and "itemcheck" hold check rows (none unless
    // the test hook adds them). Types served: "48" (depreciation reserve).
    bool Save(db::Connection &c, const QString &vouchType, const db::XmlDoc &head, const db::XmlDoc &lines, QString &err,
              db::XmlDoc &result);

    // Test hook: given the saved head's ID, fills the check rows of the result document.
    using CheckRowsHook = std::function<void(qint64 id, pugi::xml_document &result)>;
    static void setCheckRowsHook(CheckRowsHook hook);
    // Test switch: the next log-in fails with this text (empty: log-ins succeed).
    static void setLoginFailure(const QString &text);

private:
    std::shared_ptr<host::CommonLogin> context_;
};

// Stands in for the platform's log-in component: logs the host login in, with an error text.
class PlatformLoginComponent : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool Login(const std::shared_ptr<host::HostLogin> &login, QString &err);
    static void setLoginFailure(const QString &text);
};

} // namespace suite
