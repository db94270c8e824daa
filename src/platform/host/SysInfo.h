// Stands in for the host's system-information object and the small operating-system calls
// (station name, GUIDs, beep, folders, number test).
#pragma once

#include <QObject>
#include <QString>

namespace host {

class OsFacilities {
public:
    // 32 upper-case hexadecimal digits, no braces or hyphens.
    static QString NewGuid();
    static QString ComputerName();
    // The display's bell; silent in a program without the UI library, which installs the bell.
    static void Beep();
    static void setBeeper(void (*beeper)());
    static bool FolderExists(const QString &path);
    static bool CreateFolder(const QString &path);  // parents too; true when it exists afterwards
    // The value test of a text: does it read as a number (blanks around it allowed).
    static bool IsNumeric(const QString &text);
    // Whether a process of this machine is still running; with a start mark, whether it is
    // still the same process (not a later one that got the id again).
    static bool ProcessAlive(qint64 pid, qint64 startMark = 0);
    static qint64 CurrentPid();
    // The process's start time as the system counts it; 0 when unknown.
    static qint64 ProcessStartMark(qint64 pid);
};

// The station text: the computer name reduced to ASCII letters and digits, never empty, so it can
// stand in the middle of work-table names.
class SysInfo : public QObject {
    Q_OBJECT
public:
    explicit SysInfo(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE QString Station() const { return stationName(); }
    static QString stationName();
    static QString reduce(const QString &computerName);
};

} // namespace host
