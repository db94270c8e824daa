/*
 * Resolves an item class to the table that holds its items, checking the name stored in fitem
 * before a caller may build it into a statement.
 */
#include "suite/ItemClassTable.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "messages/MessageService.h"

#include <QRegularExpression>

namespace suite {

QString ItemTableOfClass(db::Connection &c, const QString &classCode) {
    const db::Recordset rs = c.query(QStringLiteral("SELECT cTable FROM fitem WHERE cItem_Class = ?"), {classCode});
    const QString t = rs.isEmpty() ? QString() : rs.value(0).toString().trimmed();
    if (t.isEmpty()) return {};
    if (t.compare(QLatin1String("INVENTORY"), Qt::CaseInsensitive) == 0) return QStringLiteral("Inventory");
    // the suite's item tables only, never their category tables, and only one that exists
    static const QRegularExpression known(QStringLiteral("^fitemss[0-9A-Za-z]{1,20}$"), QRegularExpression::CaseInsensitiveOption);
    // The pattern alone would also pass a name such as "fitemss98class", so the suffix is refused
    // separately. Existence is looked up last, for names of the right form only.
    if (!known.match(t).hasMatch() || t.endsWith(QLatin1String("class"), Qt::CaseInsensitive) || !db::tableExists(c, t))
        throw db::DbError(db::DbError::Kind::Usage,
                          messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Opening.Item.NoItemTable"), {classCode, t}));
    return t;
}

} // namespace suite
