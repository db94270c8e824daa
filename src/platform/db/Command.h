// Stands in for the ADO command of stored-procedure type: the parameters are filled from the
// procedure's registered signature, set and read by name (any letter case), and Execute runs the
// C++ stand-in of the procedure on the command's connection. Procedures register themselves.
#pragma once

#include "db/Connection.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace db {

class Command {
public:
    // The procedure gets the connection and the parameters by name ("@iNum"); it writes its
    // outputs into the map.
    using Procedure = std::function<void(Connection &, QVariantMap &)>;
    struct Signature {
        QStringList inputs;
        QStringList outputs;
        Procedure body;
    };
    static void registerProcedure(const QString &name, Signature signature);
    // The signature registered before, so that a test can put it back.
    static std::optional<Signature> registered(const QString &name);

    Command(Connection &conn, const QString &procedureName);

    int CommandTimeout = 0;
    // The parameter list from the registered signature; DbError(Usage) for an unknown procedure.
    void Refresh();
    // DbError(Usage) for a name the list does not hold or an output being set.
    void setParameter(const QString &name, const QVariant &value);
    QVariant parameter(const QString &name) const;
    // Inputs not set go in as Null; outputs come back in the parameters.
    void Execute();

private:
    QString key(const QString &name) const;
    Connection &conn_;
    QString name_;
    std::optional<Signature> sig_;
    QVariantMap values_;  // by the signature's spelling
};

} // namespace db
