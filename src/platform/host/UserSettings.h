// Stands in for the desktop's machine and user settings: a QSettings store of our own (the
// system short-date format is never read or changed).
#pragma once

#include <QSettings>
#include <QString>

#include <memory>

namespace host {

class UserSettings {
public:
    // The user's settings of the costing programs; a file path for tests and portable set-ups.
    UserSettings();
    explicit UserSettings(const QString &iniFile);

    // "Toolbar Style" of the appearance section: 1 when missing or beginning with "T", else 2.
    int ToolbarStyle() const;
    // A per-user value by section and key, with its default ("Settings", "MakePzLinkBill", "0").
    QString GetSetting(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    void SaveSetting(const QString &section, const QString &key, const QString &value);

    QSettings &store() { return *s_; }

private:
    std::unique_ptr<QSettings> s_;
};

} // namespace host
