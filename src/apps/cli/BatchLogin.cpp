/*
 * Turns the arguments of a batch run into a logged-in host session. batchLogin checks the
 * arguments, opens a short-lived connection to find the database's one account and, where no date
 * was given, a login date. Then it asks for the password and hands everything to HostLogin. The
 * password comes last, so an empty user name or an unusable database is reported without a prompt.
 */
#include "BatchLogin.h"

#include "db/Connection.h"
#include "host/PeriodCalendar.h"

#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <termios.h>
#include <unistd.h>

namespace cli {

QString readLine(bool quiet) {
    termios old {};
    if (quiet) {
        // The settings are kept whole because the call after the read puts them back. Without that
        // the user's shell would stay without echo.
        tcgetattr(STDIN_FILENO, &old);
        termios q = old;
        q.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &q);
    }
    char buf[1024] = {};
    const char *got = fgets(buf, sizeof buf, stdin);
    if (quiet) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        QTextStream(stderr) << "\n" << Qt::flush;
    }
    // At end of input the result is a null QString, while an empty line gives an empty one that is
    // not null. Line ends of either style go, so "abc\r\n" becomes "abc".
    QString line = got ? QString::fromUtf8(buf) : QString();
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) line.chop(1);
    std::fill(std::begin(buf), std::end(buf), '\0');
    return line;
}

namespace {

// The user's password: on a terminal asked once without echo, else one line of standard input.
QString readPassword(const QString &user) {
    const bool terminal = isatty(STDIN_FILENO);
    if (terminal) QTextStream(stderr) << "Password for " << user << ": " << Qt::flush;
    return readLine(terminal);
}

QString firstLine(const QString &text) { return text.section(QLatin1Char('\n'), 0, 0); }

} // namespace

std::unique_ptr<host::HostLogin> batchLogin(const BatchLoginArgs &args, QString *error) {
    // The text is cut to its first line because the header promises one line. A caller that passes
    // a null error just gets the null pointer.
    const auto refuse = [&](const QString &why) {
        if (error) *error = firstLine(why);
        return std::unique_ptr<host::HostLogin>();
    };
    if (args.user.isEmpty()) return refuse(QStringLiteral("name the user (--user)"));
    if (args.year <= 0) return refuse(QStringLiteral("name the year (--year)"));
    try {
        const db::ConnectionInfo ci = db::ConnectionInfo::parse(args.dbUrl);
        // SQLite by default creates a missing file when it is opened, so a mistyped path has to be
        // caught before the connection is made.
        if (ci.engine == db::Engine::SQLite && !QFileInfo::exists(ci.path))
            return refuse(QStringLiteral("no database at %1; run costing init-db first").arg(ci.path));
        // the account: the database keeps one
        QString account;
        QDate date = args.date;
        {
            // The connection lives in its own block, so it is closed before the password prompt
            // and before Login gets the connection string.
            db::Connection c(args.dbUrl);
            const db::Recordset accounts = c.query(QStringLiteral("SELECT cAcc_Id FROM Oq_Account ORDER BY cAcc_Id"));
            if (accounts.RecordCount() != 1)
                return refuse(accounts.isEmpty() ? QStringLiteral("the database holds no account")
                                                 : QStringLiteral("the database holds several accounts"));
            account = accounts.at(0, 0).toString();
            // without a date: the first day of the year's first period
            if (!date.isValid()) {
                QDate end;
                // When the calendar has no first period for the year, 1 January serves: year 2024
                // gives 2024-01-01.
                if (!host::PeriodCalendar(c, account).dates(args.year, 1, date, end)) date = QDate(args.year, 1, 1);
            }
        }
        const QString password = readPassword(args.user);
        auto login = std::make_unique<host::HostLogin>();
        if (!login->Login(account, QString::number(args.year), args.user, password, date, ci.toString()))
            return refuse(login->LastError());
        return login;
    } catch (const std::exception &e) {
        return refuse(QString::fromUtf8(e.what()));
    }
}

} // namespace cli
