/*
 * Wraps small operating-system calls and derives the station name from the computer name. The
 * process functions belong together: a pid and its start mark, noted while a process runs, let
 * ProcessAlive recognise that same process later.
 */
#include "host/SysInfo.h"

#include <QDir>
#include <QFile>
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

namespace {
void (*gBeeper)() = nullptr;
}

void OsFacilities::Beep() {
    if (gBeeper) gBeeper();
}

void OsFacilities::setBeeper(void (*beeper)()) { gBeeper = beeper; }

bool OsFacilities::FolderExists(const QString &path) {
    // QDir takes an empty path as the current directory, which would exist, so it is refused
    // first.
    return !path.isEmpty() && QDir(path).exists();
}

bool OsFacilities::CreateFolder(const QString &path) {
    return !path.isEmpty() && QDir().mkpath(path);
}

bool OsFacilities::IsNumeric(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    bool ok = false;
    // The C locale makes "1.5" a number whatever decimal sign the desktop uses.
    QLocale::c().toDouble(t, &ok);
    return ok;
}

// Signal 0 is not delivered; it only tests for the process. A pid noted with mark 5000 that now
// shows 9000 has been reused and answers false, while an unreadable mark (0) counts as still
// alive.
bool OsFacilities::ProcessAlive(qint64 pid, qint64 startMark) {
    if (pid <= 0) return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;  // EPERM: exists, someone else's
    if (startMark == 0) return true;
    const qint64 now = ProcessStartMark(pid);
    return now == 0 || now == startMark;
}

qint64 OsFacilities::ProcessStartMark(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray stat = f.readAll();
    // the name in parentheses may hold blanks; the fields after it are plain numbers
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) return 0;
    // Skipping the parenthesis and the blank puts field 3 at index 0, hence field 22 at index 19.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // starttime is field 22 of the line, the 20th after the name
    return fields.size() > 19 ? fields.at(19).toLongLong() : 0;
}

qint64 OsFacilities::CurrentPid() { return static_cast<qint64>(::getpid()); }

// "pc-01.lan" becomes "pc01lan"; a name with nothing left becomes "STATION".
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
