/*
 * Reads and writes one stored format text per ModuleID; printFormatId builds a per-user key that
 * fits it.
 */
#include "reports/PrintFormats.h"

#include "db/Upsert.h"

namespace reports {

// For example, "QvFX0201" and "u1" give "QvFX0201_Print_u1"; changing the pattern would orphan
// rows stored under such ids.
QString printFormatId(const QString &functionId, const QString &userId) {
    return functionId + QStringLiteral("_Print_") + userId;
}

QString loadPrintFormat(db::Connection &c, const QString &moduleId) {
    return c.scalar(QStringLiteral("SELECT FormatXml FROM prn_format WHERE ModuleID = ?"), {moduleId}).toString();
}

void savePrintFormat(db::Connection &c, const QString &moduleId, const QString &format) {
    db::upsertRow(c, QStringLiteral("prn_format"), {{QStringLiteral("ModuleID"), moduleId}},
                  {{QStringLiteral("FormatXml"), format}});
}

} // namespace reports
