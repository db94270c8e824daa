#include "db/LocalSettings.h"

#include "db/Recordset.h"

#include <QStringList>

namespace db {

LocalSettings::LocalSettings(Connection &c, const QList<std::pair<QString, QString>> &values) : c_(c) {
    if (!c_.isPostgres() || values.isEmpty()) return;
    // each setting's value read and the new one set in one round trip: the fenced subquery reads
    // them all before any is set, and a setting this server does not know (read as null) is left alone
    QStringList outer, reads;
    Params sets, names;
    int i = 0;
    for (const auto &[name, value] : values) {
        const QString was = QStringLiteral("s.o%1").arg(i++);
        outer << was << QStringLiteral("CASE WHEN %1 IS NULL THEN NULL ELSE set_config(?, ?, true) END").arg(was);
        reads << QStringLiteral("current_setting(?, true) AS ") + was.mid(2);
        sets << name << value;
        names << name;
    }
    const Recordset was = c_.query(QStringLiteral("SELECT ") + outer.join(QStringLiteral(", ")) + QStringLiteral(" FROM (SELECT ") +
                                       reads.join(QStringLiteral(", ")) + QStringLiteral(" OFFSET 0) s"),
                                   sets + names);
    i = 0;
    for (const auto &[name, value] : values) {
        const QVariant old = was.at(0, 2 * i++);
        if (!old.isNull()) saved_.append({name, old.toString()});
    }
}

void LocalSettings::restore() {
    set(saved_);
    saved_.clear();
}

void LocalSettings::set(const QList<std::pair<QString, QString>> &values) {
    if (values.isEmpty()) return;
    QStringList sets;
    Params params;
    for (const auto &[name, value] : values) {
        sets << QStringLiteral("set_config(?, ?, true)");
        params << name << value;
    }
    c_.query(QStringLiteral("SELECT ") + sets.join(QStringLiteral(", ")), params);
}

} // namespace db
