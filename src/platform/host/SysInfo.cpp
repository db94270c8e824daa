#include "host/SysInfo.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QSysInfo>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace host {

QString OsFacilities::NewGuid() {
    return QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

QString OsFacilities::ComputerName() { return QSysInfo::machineHostName(); }

void OsFacilities::Beep() {
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) QApplication::beep();
}

bool OsFacilities::FolderExists(const QString &path) {
    return !path.isEmpty() && QDir(path).exists();
}

bool OsFacilities::CreateFolder(const QString &path) {
    return !path.isEmpty() && QDir().mkpath(path);
}

bool OsFacilities::IsNumeric(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    bool ok = false;
    QLocale::c().toDouble(t, &ok);
    return ok;
}

bool OsFacilities::ProcessAlive(qint64 pid) {
    if (pid <= 0) return false;
    if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
    return errno == EPERM;  // exists, owned by someone else
}

qint64 OsFacilities::CurrentPid() { return static_cast<qint64>(::getpid()); }

QString SysInfo::reduce(const QString &computerName) {
    QString out;
    for (const QChar ch : computerName) {
        const char16_t u = ch.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')) out += ch;
    }
    return out.isEmpty() ? QStringLiteral("STATION") : out;
}

QString SysInfo::stationName() {
    static const QString name = reduce(OsFacilities::ComputerName());
    return name;
}

} // namespace host
