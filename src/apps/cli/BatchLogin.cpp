#include "BatchLogin.h"

#include "db/Connection.h"

#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <termios.h>
#include <unistd.h>

namespace cli {

namespace {

QString batchReadPassword(const QString &user) {
    const bool tty = isatty(STDIN_FILENO);
    termios old {};
    if (tty) {
        QTextStream(stderr) << "Password for " << user << ": " << Qt::flush;
        tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    char buf[1024] = {};
    const char *got = fgets(buf, sizeof buf, stdin);
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        QTextStream(stderr) << "\n" << Qt::flush;
    }
    QString line = got ? QString::fromUtf8(buf) : QString();
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) line.chop(1);
    std::fill(std::begin(buf), std::end(buf), '\0');
    return line;
}

} // namespace

std::unique_ptr<host::HostLogin> batchLogin(const BatchLoginArgs &args, QString *error) {
    auto refuse = [error](const QString &why) {
        if (error) *error = why.section(QLatin1Char('\n'), 0, 0);
        return std::unique_ptr<host::HostLogin>();
    };
    if (args.user.trimmed().isEmpty()) return refuse(QStringLiteral("name the user with --user"));
    QString acc;
    try {
        db::Connection c(args.dbUrl);
        acc = c.scalar(QStringLiteral("SELECT cAcc_Id FROM Oq_Account ORDER BY cAcc_Id LIMIT 1")).toString();
    } catch (const db::DbError &e) {
        return refuse(e.text());
    }
    if (acc.isEmpty()) return refuse(QStringLiteral("the database has no account"));
    const QDate today = QDate::currentDate();
    const int year = args.year > 0 ? args.year : (args.date.isValid() ? args.date.year() : today.year());
    QDate date = args.date;
    if (!date.isValid()) date = year == today.year() ? today : QDate(year, 12, 31);
    const QString password = batchReadPassword(args.user);
    auto login = std::make_unique<host::HostLogin>();
    bool ok = false;
    try {
        ok = login->Login(acc, QString::number(year), args.user.trimmed(), password, date, args.dbUrl);
    } catch (const db::DbError &e) {
        return refuse(e.text());
    }
    if (!ok) return refuse(login->LastError().isEmpty() ? QStringLiteral("login refused") : login->LastError());
    return login;
}

} // namespace cli
