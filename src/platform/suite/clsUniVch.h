// Stands in for the suite's document viewer: shows one document read-only, its head and its
// lines, in a window of its own (not modal). Stock documents come from their record tables
// (RdRecordNN / RdRecordsNN), every other type from its cost-ledger rows. A document that is
// not found is said in a box.
#pragma once

#include "db/Connection.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QTableWidget;

namespace host {
class HostLogin;
}

namespace suite {

class DocumentViewer : public QDialog {
    Q_OBJECT
public:
    DocumentViewer(const QString &title, const db::Recordset &head, const db::Recordset &lines, QWidget *parent = nullptr);
    QTableWidget *headGrid() const { return head_; }
    QTableWidget *lineGrid() const { return lines_; }

private:
    QTableWidget *head_;
    QTableWidget *lines_;
};

class clsUniVch {
public:
    void Init(db::ConnectionPtr &conn, const QString &edition, std::shared_ptr<host::HostLogin> &login);
    // A document of a type by its id or by its code, as the caller knows it: a code made of
    // digits is still a code. The id is a stock document's head id (RdRecordNN.ID), for the other
    // types the head id its ledger rows carry (iPZID), and for the line documents 24 and 30 the
    // ledger row's own AutoID. True when shown.
    bool ShowVoucherById(db::ConnectionPtr &conn, const QString &edition, const QString &typeCode, qint64 id,
                         std::shared_ptr<host::HostLogin> &login);
    bool ShowVoucherByCode(db::ConnectionPtr &conn, const QString &edition, const QString &typeCode, const QString &code,
                           std::shared_ptr<host::HostLogin> &login);
    // The ledger rows of type 35 of that code.
    bool ShowDifVouchs(db::ConnectionPtr &conn, bool notIndustrial, const QString &valueStyle, const QString &code);
    // The price-adjustment voucher of that number, head and lines, read-only.
    bool ShowCostJustVouch(db::ConnectionPtr &conn, const QString &code, QObject *business, const QString &edition, bool readOnly);
    bool ShowISSUEJustVouch(db::ConnectionPtr &conn, const QString &code, QObject *business, const QString &edition, bool readOnly);
    // Routes to the module's itemized adjustment window through the installed opener.
    bool ShowProJust(const QString &code, QObject *business);
    using ProJustOpener = std::function<bool(const QString &code)>;
    static void setProJustOpener(ProJustOpener opener);

    // The last viewer shown (tests read it; the user closes it).
    DocumentViewer *lastViewer() const { return viewer_; }

private:
    bool show(db::Connection &c, const QString &title, const QString &headSql, const QString &lineSql, const db::Params &params,
              const QString &typeCode, const QString &key);
    bool showDocument(db::ConnectionPtr &conn, const QString &typeCode, const QVariant &key, bool byId);
    db::ConnectionPtr conn_;
    QString edition_;
    QPointer<DocumentViewer> viewer_;
};

} // namespace suite
