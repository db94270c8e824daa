// costing: the command line of the costing libraries.
#include "InitDb.h"

#include "db/Connection.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

QTextStream &err() {
    static QTextStream s(stderr);
    return s;
}

QTextStream &out() {
    static QTextStream s(stdout);
    return s;
}

// The PostgreSQL password: from the environment, else asked on the terminal without echo.
QString askPassword(const db::ConnectionInfo &ci) {
    if (ci.engine != db::Engine::PostgreSQL) return {};
    if (!qEnvironmentVariableIsEmpty("COSTING_DB_PASSWORD") || !qEnvironmentVariableIsEmpty("PGPASSWORD")) return {};
    if (!isatty(STDIN_FILENO)) return {};
    err() << "Password for " << ci.toString() << ": " << Qt::flush;
    termios old {};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    char buf[512] = {};
    const char *got = fgets(buf, sizeof buf, stdin);
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    err() << "\n" << Qt::flush;
    QString pw = got ? QString::fromUtf8(buf) : QString();
    while (pw.endsWith(QLatin1Char('\n')) || pw.endsWith(QLatin1Char('\r'))) pw.chop(1);
    return pw;
}

int initDb(const QStringList &args) {
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Create or upgrade a costing database"));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("init-db"), QStringLiteral("the command"));
    QCommandLineOption dbOpt(QStringLiteral("db"), QStringLiteral("database: sqlite:PATH or postgresql://user@host:port/dbname"),
                             QStringLiteral("url"));
    QCommandLineOption demoOpt(QStringLiteral("demo"), QStringLiteral("add the demo account 001"));
    QCommandLineOption yearOpt(QStringLiteral("year"), QStringLiteral("year of the demo account (default: this year)"),
                               QStringLiteral("year"));
    p.addOptions({dbOpt, demoOpt, yearOpt});
    if (!p.parse(args)) {
        err() << "costing init-db: " << p.errorText() << "\n";
        return 2;
    }
    if (p.isSet(QStringLiteral("help"))) {
        out() << p.helpText();
        return 0;
    }
    int year = QDate::currentDate().year();
    if (p.isSet(yearOpt)) {
        bool ok = false;
        year = p.value(yearOpt).trimmed().toInt(&ok);
        if (!ok || year < 1900 || year > 9998) {
            err() << "costing init-db: --year must be a year such as " << QDate::currentDate().year() << "\n";
            return 2;
        }
    }
    const QString url = p.isSet(dbOpt) ? p.value(dbOpt) : admin::defaultDatabase();
    QString createdFile;
    try {
        const db::ConnectionInfo ci = db::ConnectionInfo::parse(url);
        if (ci.engine == db::Engine::SQLite) {
            const QFileInfo fi(ci.path);
            if (!fi.exists()) {
                if (!QDir().mkpath(fi.absolutePath())) {
                    err() << "costing init-db: cannot create folder " << fi.absolutePath() << "\n";
                    return 1;
                }
                createdFile = fi.absoluteFilePath();
            }
        }
        {
            db::Connection c(url, askPassword(ci));
            admin::initDatabase(c, p.isSet(demoOpt), year, [](const QString &s) { out() << s << "\n" << Qt::flush; });
        }
        out() << "database ready: " << ci.toString() << "\n";
        return 0;
    } catch (const db::DbError &e) {
        if (!createdFile.isEmpty()) {
            QFile::remove(createdFile);
            QFile::remove(createdFile + QStringLiteral("-wal"));
            QFile::remove(createdFile + QStringLiteral("-shm"));
        }
        err() << "costing init-db: " << e.text().section(QLatin1Char('\n'), 0, 0) << "\n";
        return 1;
    }
}

void usage() {
    err() << "usage: costing <command> [options]\n"
             "commands:\n"
             "  init-db [--db URL] [--demo] [--year Y]   create or upgrade a database\n"
             "the database defaults to COSTING_DB, else a SQLite file in the user's data folder\n";
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("costing"));
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        usage();
        return 2;
    }
    const QString cmd = args.at(1);
    if (cmd == QLatin1String("init-db")) return initDb(args);
    if (cmd == QLatin1String("--help") || cmd == QLatin1String("-h") || cmd == QLatin1String("help")) {
        usage();
        return 0;
    }
    err() << "costing: unknown command \"" << cmd << "\"\n";
    usage();
    return 2;
}
