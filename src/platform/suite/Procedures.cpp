// The stored procedures of other products that the component calls through a command, each
// registered under its name with its parameters.
#include "db/Command.h"
#include "suite/CancelNo.h"

namespace {

const bool registered = [] {
    db::Command::registerProcedure(
        QStringLiteral("Jq_Proc_CancelNo"),
        {{QStringLiteral("@cType"), QStringLiteral("@cFlag"), QStringLiteral("@cID")},
         {QStringLiteral("@iNum")},
         [](db::Connection &c, QVariantMap &p) {
             p[QStringLiteral("@iNum")] = QString::number(suite::Jq_Proc_CancelNo(
                 c, p.value(QStringLiteral("@cType")).toString(), p.value(QStringLiteral("@cFlag")).toString(),
                 p.value(QStringLiteral("@cID")).toString()));
         }});
    return true;
}();

} // namespace
