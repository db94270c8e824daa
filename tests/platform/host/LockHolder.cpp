// Test helper: logs in as one session, registers a function with mode -1, says what it got and
// holds the session until its standard input closes (or it is killed).
// Arguments: url account year user function; the user's password in HOLDER_PASSWORD.
#include "host/HostLogin.h"

#include <QCoreApplication>
#include <QDate>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 6) return 2;
    host::HostLogin login;
    if (!login.Login(a.at(2), a.at(3), a.at(4), qEnvironmentVariable("HOLDER_PASSWORD"), QDate::currentDate(), a.at(1))) {
        std::printf("LOGIN FAILED %s\n", qPrintable(login.LastError()));
        std::fflush(stdout);
        return 1;
    }
    bool granted = false;
    login.TaskExec(a.at(5), -1, 0, granted);
    std::printf(granted ? "GRANTED %d\n" : "REFUSED %d %s\n", login.sessionNumber(), qPrintable(login.LastError()));
    std::fflush(stdout);
    char buf[64];
    while (std::fgets(buf, sizeof buf, stdin)) {
    }
    login.LogOff();
    return 0;
}
