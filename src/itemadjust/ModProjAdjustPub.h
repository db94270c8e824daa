// The itemized adjustment voucher's shared procedures: the component's module state (login,
// business object, connection, costing helper, statement batch) in one object, the function
// rights of the voucher's operations, the statement batch of a save, and small document helpers.
#pragma once

#include "db/Connection.h"
#include "db/RecordsetXml.h"
#include "host/HostLogin.h"
#include "suite/YearOpenProcedures.h"

#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace itemsway {

// One statement of a save with its values bound.
// One statement of a save with its values bound, or a procedure of the suite run in its place.
struct BoundSql {
    QString sql;
    db::Params params;
    std::function<void(db::Connection &)> call;
};

// Statements wait here and reach the database in the order appended, on the connection of the
// call that flushes, inside whatever transaction it has open.
class StatementBatch {
public:
    static constexpr qsizetype kFlushAbove = 3000;  // characters, a line break counted as two

    void append(BoundSql statement, db::Connection &conn, bool flush);
    void reset();
    const std::vector<BoundSql> &pending() const { return pending_; }
    // Told of each statement as it runs (tests follow the order with it).
    std::function<void(const BoundSql &)> observer;
    qsizetype size() const { return chars_; }

private:
    std::vector<BoundSql> pending_;
    qsizetype chars_ = 0;
};

struct ModuleState {
    std::shared_ptr<suite::ClsQvPub> QvPub;
    std::shared_ptr<host::HostLogin> Login;
    QPointer<QObject> Business;
    db::ConnectionPtr Conn;
    StatementBatch BatchSql;
    // Shows a message box; the window library puts the platform's box here (the engine has no
    // widgets). Unset, a refusal is only returned.
    std::function<int(const QString &text, int style, const QString &title)> ShowBox;
};

// The component's one module state, shared by its windows and objects.
ModuleState &Module();

void AppendBatchSql(BoundSql statement, db::Connection &conn, bool flush);
void ResetBatchSql();

void SetRowsAttribute(const db::XmlDoc &doc, const QString &name, const QString &value);
// Any failure (no document, no row, no attribute) gives "".
QString GetFirstRowAttribute(const db::XmlDoc &doc, const QString &name);
QString NullToText(const QVariant &value);

// "Query", "Input", "Print", "Output", "Notes", "Account" (exact case); any other gives false.
QString RightIdOf(const QString &operation);
// On the module's login, or on the one given (a window releases what its own session took).
bool ExecOperationRight(const QString &operation, bool release, host::HostLogin *login = nullptr);
// Request (release false): shows the refusal with the login's error text and gives false.
// Release: always true.
bool ExecRight(const QString &rightId, bool release, host::HostLogin *login = nullptr);

} // namespace itemsway
