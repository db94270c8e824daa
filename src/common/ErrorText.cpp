/*
 * Turns exceptions into message texts by their dynamic type, and builds the usage errors that
 * later pass through ErrorText unchanged.
 */
#include "common/ErrorText.h"

#include "messages/MessageService.h"

namespace ledgerwick {

QString ErrorText(const std::exception &e) {
    const messages::MessageService &ms = messages::MessageService::instance();
    if (const auto *d = dynamic_cast<const db::DbError *>(&e)) {
        if (d->kind() == db::DbError::Kind::Usage) return d->text();
        // Only the first line of the database's text is kept: "A\nB" is shown as "A".
        return ms.GetTextWithArgs(QStringLiteral("Y6.Qv.Err.Database"), {d->text().section(QLatin1Char('\n'), 0, 0)});
    }
    return ms.GetTextWithArgs(QStringLiteral("Y6.Qv.Err.Unexpected"), {QString::fromUtf8(e.what())});
}

db::DbError Refusal(const char *key, const QStringList &args, db::DbError::Kind kind) {
    return db::DbError(kind, messages::MessageService::instance().GetTextWithArgs(QString::fromLatin1(key), args));
}

} // namespace ledgerwick
