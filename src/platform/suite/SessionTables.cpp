/*
 * Builds the name of a work table for the current session by joining the base name, the station
 * name and the session number. A base name is looked up in a fixed set first, and the finished
 * name must pass as a plain identifier before it is returned.
 */
#include "suite/SessionTables.h"

#include "db/Connection.h"
#include "host/SessionNumberSource.h"
#include "host/SysInfo.h"

#include <QSet>

namespace suite {

namespace {

// The set holds lower-case names, so the lookup ignores case, but the result keeps the caller's
// spelling of the base.
const QSet<QString> &workAreaBases() {
    static const QSet<QString> bases = [] {
        QSet<QString> s;
        for (const char *b : {"Qv_AccountArea", "Qv_AccountArea_Info", "Qv_AccountArea_Info_Item", "Qv_AccountArea_Item",
                              "Qv_GetItemInfoAccID", "Qv_CalItemPriceMain", "Qv_CalItemPriceMain_Item", "Qv_Data_Subsidiary",
                              "Qv_temMoneySrc", "Qv_Negativebalance", "Qv_ManualInputcost", "Qv_AutoJustIn", "Qv_AutoJustIn_Item",
                              "Qv_AccountData", "RdRecords", "Inventory", "Qv_Accounter", "Qv_EnAccountArea", "Qv_Summary",
                              "Qv_Summary_Item", "Qv_Valuationass", "VoucherHistory_Qv_Tmp", "Kj_tmp_UnFxMap_Inv"})
            s.insert(QString::fromLatin1(b).toLower());
        return s;
    }();
    return bases;
}

} // namespace

QString sessionTableName(const QString &base) {
    if (!workAreaBases().contains(base.toLower()))
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("%1 is not a table of the costing work area").arg(base));
    // the number is positive between live sessions; a sign would not do in a name
    const QString name = base + host::SysInfo::stationName() + QString::number(qAbs(qint64(host::SessionNumberSource::current())));
    // The check covers the whole name because the station part comes from outside the fixed set.
    db::requirePlainIdentifier(name);
    return name;
}

} // namespace suite
