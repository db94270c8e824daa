// Stands in for the suite's viewer of a voucher line's source document: the document's rows of
// the costing ledger, read-only, within the caller's data-rights conditions.
#pragma once

#include "db/Connection.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace suite {

class clsVzUniVch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void Init(std::shared_ptr<db::Connection> conn, int mode);
    // Conditions on cWhCode, cInvCode and cDepCode: SQL with its bound values (empty: no limit).
    void GetAuthString(const QString &whSql, const db::Params &whValues, const QString &invSql,
                       const db::Params &invValues, const QString &depSql, const db::Params &depValues);
    // Types "24", "30", "63" and "Yk63" name a ledger row by its AutoID, others a document head id.
    // False when nothing of the document may be shown.
    bool ShowVoucher(const QString &type, qint64 id, const QString &code, const QString &busTypeCode,
                     QWidget *parent = nullptr);
    // The rows the last ShowVoucher listed.
    const db::Recordset &shown() const { return shown_; }

    // Tests look at the live window from inside its modal loop.
    using Script = std::function<void(QDialog &)>;
    static void setScript(Script s);

private:
    std::shared_ptr<db::Connection> conn_;
    QString cond_;
    db::Params values_;
    db::Recordset shown_;
};

} // namespace suite
