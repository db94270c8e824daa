#include "db/LocalSettings.h"

#include "db/Recordset.h"

#include <QStringList>

namespace db {

LocalSettings::LocalSettings(Connection &c, const QList<std::pair<QString, QString>> &values) : c_(c) {
    if (!c_.isPostgres() || values.isEmpty()) return;
    QStringList reads;
    Params names;
    for (const auto &[name, value] : values) {
        reads << QStringLiteral("current_setting(?, true)");
        names << name;
    }
    const Recordset was = c_.query(QStringLiteral("SELECT ") + reads.join(QStringLiteral(", ")), names);
    QList<std::pair<QString, QString>> wanted;
    int i = 0;
    for (const auto &[name, value] : values) {
        const QVariant old = was.at(0, i++);
        if (old.isNull()) continue;  // a setting this server does not know
        saved_.append({name, old.toString()});
        wanted.append({name, value});
    }
    set(wanted);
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
