/*
 * Reads and writes settings in an INI store, addressing each value as "section/key". The default
 * constructor uses the per-user file, the other one the file it is given.
 */
#include "host/UserSettings.h"

namespace host {

UserSettings::UserSettings()
    : s_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("costing"),
                                     QStringLiteral("costing"))) {}

UserSettings::UserSettings(const QString &iniFile) : s_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

int UserSettings::ToolbarStyle() const {
    const QString v = s_->value(QStringLiteral("Appearance/Toolbar Style")).toString();
    // The test is case-sensitive: "Text" gives 1, "text" gives 2.
    return (v.isEmpty() || v.startsWith(QLatin1Char('T'))) ? 1 : 2;
}

QString UserSettings::GetSetting(const QString &section, const QString &key, const QString &defaultValue) const {
    return s_->value(section + QLatin1Char('/') + key, defaultValue).toString();
}

void UserSettings::SaveSetting(const QString &section, const QString &key, const QString &value) {
    // QSettings may write to the file later than this call.
    s_->setValue(section + QLatin1Char('/') + key, value);
}

} // namespace host
