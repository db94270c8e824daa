/*
 * Reads numbers and dates out of free text without raising, and decides which table names an item
 * look-up may use.
 */
#include "xmlimport/ImportValues.h"

#include "db/Catalog.h"

#include <QRegularExpression>

namespace bridgewell {

double leadingNumber(const QString &text) {
    // The match ends at the first character that does not fit, so "1,200" reads as 1 and "1e3" as
    // 1000.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

QDate parseDate(const QString &text) {
    static const QRegularExpression date(QStringLiteral("^\\s*(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[T ]\\d{1,2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?)?\\s*$"));
    static const QRegularExpression compact(QStringLiteral("^\\s*(\\d{4})(\\d{2})(\\d{2})\\s*$"));
    QRegularExpressionMatch m = date.match(text);
    if (!m.hasMatch()) m = compact.match(text);
    if (!m.hasMatch()) return {};
    // "2024-02-30" passes the pattern, but QDate leaves it invalid.
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

bool isItemTable(db::Connection &c, const QString &table) {
    if (!db::isPlainIdentifier(table)) return false;
    const QString lower = table.toLower();
    if (lower == QLatin1String("inventory")) return true;
    // The catalogue is asked last: "fitemss00class" is refused by its ending, "fitemss00" only if
    // no such table exists.
    return lower.startsWith(QLatin1String("fitemss")) && lower != QLatin1String("fitemss") && !lower.endsWith(QLatin1String("class")) &&
           db::tableExists(c, table);
}

} // namespace bridgewell
