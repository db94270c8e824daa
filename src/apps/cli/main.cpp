// costing: the command line of the costing libraries.
#include "BatchLogin.h"
#include "InitDb.h"
#include "ModuleFunctions.h"
#include "YearOpenCommand.h"
#include "ReportCommand.h"
#include "ImportCommand.h"

#include "db/Connection.h"
#include "db/Migrations.h"
#include "host/Users.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace {

// One stream for the whole program, built on first use. It buffers, so a prompt has to be flushed
// before input is read, or the user would face an empty line.
QTextStream &err() {
    static QTextStream s(stderr);
    return s;
}

// Results go here while prompts and errors go to err(), so redirected output stays free of them.
QTextStream &out() {
    static QTextStream s(stdout);
    return s;
}

using cli::readLine;

// The PostgreSQL password: from the environment, else asked on the terminal without echo.
QString askPassword(const db::ConnectionInfo &ci) {
    // An empty result means that nothing was asked: SQLite takes no password, a variable that is
    // set makes the question needless, and without a terminal nobody could answer.
    if (ci.engine != db::Engine::PostgreSQL) return {};
    if (!qEnvironmentVariableIsEmpty("COSTING_DB_PASSWORD") || !qEnvironmentVariableIsEmpty("PGPASSWORD")) return {};
    if (!isatty(STDIN_FILENO)) return {};
    err() << "Password for " << ci.toString() << ": " << Qt::flush;
    return readLine(true);
}

// Settles the options, the year and the demo password before it touches the disk, so a usage
// mistake (exit code 2) leaves no folder or file behind. Failures from there on return 1.
int initDb(const QStringList &args) {
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Create or upgrade a costing database"));
    p.addHelpOption();
    // Serves the help text only; the parser does not check that positional arguments are present.
    p.addPositionalArgument(QStringLiteral("init-db"), QStringLiteral("the command"));
    QCommandLineOption dbOpt(QStringLiteral("db"), QStringLiteral("database: sqlite:PATH or postgresql://user@host:port/dbname"),
                             QStringLiteral("url"));
    QCommandLineOption demoOpt(QStringLiteral("demo"), QStringLiteral("add the demo account 001"));
    QCommandLineOption yearOpt(QStringLiteral("year"), QStringLiteral("year of the demo account (default: this year)"),
                               QStringLiteral("year"));
    QCommandLineOption demoPwOpt(QStringLiteral("demo-password"),
                                 QStringLiteral("password of the demo user; visible to other users, prefer COSTING_DEMO_PASSWORD or the prompt"),
                                 QStringLiteral("password"));
    p.addOptions({dbOpt, demoOpt, yearOpt, demoPwOpt});
    if (!p.parse(args)) {
        err() << "costing init-db: " << p.errorText() << "\n";
        return 2;
    }
    // parse() does not act on --help by itself as process() would, so it is answered here, ahead
    // of the other checks.
    if (p.isSet(QStringLiteral("help"))) {
        out() << p.helpText();
        return 0;
    }
    int year = QDate::currentDate().year();
    if (p.isSet(yearOpt)) {
        bool ok = false;
        year = p.value(yearOpt).trimmed().toInt(&ok);
        // 1900 and 9998 pass, 1899 and 9999 are refused, and so is a text that is no number. The
        // check applies even without --demo.
        if (!ok || year < 1900 || year > 9998) {
            err() << "costing init-db: --year must be a year such as " << QDate::currentDate().year() << "\n";
            return 2;
        }
    }
    // The environment comes first, --demo-password replaces it, and the prompt below is used only
    // when the outcome is still empty.
    QString demoPassword = admin::demoPasswordFromEnvironment();
    if (p.isSet(demoPwOpt)) {
        // other users of the machine can read a command line
        err() << "costing init-db: warning: --demo-password shows the password to other users of this machine; "
                 "set COSTING_DEMO_PASSWORD or answer the prompt instead\n";
        demoPassword = p.value(demoPwOpt);
    }
    if (p.isSet(demoOpt) && demoPassword.isEmpty() && isatty(STDIN_FILENO)) {
        err() << "Password for the demo user \"demo\": " << Qt::flush;
        const QString first = readLine(true);
        // An empty first answer skips the repeat and runs into the refusal below, which names the
        // ways to give a password.
        if (!first.isEmpty()) {
            err() << "Repeat the password: " << Qt::flush;
            if (readLine(true) != first) {
                err() << "costing init-db: refused: the two passwords differ\n";
                return 2;
            }
        }
        demoPassword = first;
    }
    // Also the end for a run without a terminal, where no prompt was possible.
    if (p.isSet(demoOpt) && demoPassword.isEmpty()) {
        err() << "costing init-db: the demo user needs a password: set COSTING_DEMO_PASSWORD or answer the prompt on a terminal\n";
        return 2;
    }
    const QString url = p.isSet(dbOpt) ? p.value(dbOpt) : admin::defaultDatabase();
    // Filled only when the SQLite file did not exist before this run. The handler deletes by this
    // path, so a failed upgrade leaves an existing database file in place.
    QString createdFile;
    try {
        const db::ConnectionInfo ci = db::ConnectionInfo::parse(url);
        if (ci.engine == db::Engine::SQLite) {
            const QFileInfo fi(ci.path);
            if (!fi.exists()) {
                // SQLite creates a missing file but not its folder, so the folder has to be there
                // before the connection is made.
                if (!QDir().mkpath(fi.absolutePath())) {
                    err() << "costing init-db: cannot create folder " << fi.absolutePath() << "\n";
                    return 1;
                }
                createdFile = fi.absoluteFilePath();
            }
        }
        {
            // The inner block ends the connection before the ready line is written. If the set-up
            // throws, c is destroyed before the handler runs, so the files are removed after the
            // connection is gone.
            db::Connection c(url, askPassword(ci));
            admin::initDatabase(c, p.isSet(demoOpt), year, [](const QString &s) { out() << s << "\n" << Qt::flush; },
                                demoPassword);
        }
        out() << "database ready: " << ci.toString() << "\n";
        return 0;
    } catch (const db::DbError &e) {
        if (!createdFile.isEmpty()) {
            // SQLite keeps its write-ahead log and shared memory beside the database under these
            // suffixes, and a leftover log should not meet a new file of the same name. Removing a
            // file that is not there just returns false.
            QFile::remove(createdFile);
            QFile::remove(createdFile + QStringLiteral("-wal"));
            QFile::remove(createdFile + QStringLiteral("-shm"));
        }
        err() << "costing init-db: " << e.text().section(QLatin1Char('\n'), 0, 0) << "\n";
        return 1;
    }
}

// A new user's password: asked twice on the terminal without echo, else one line of standard input.
QString readNewPassword(bool &mismatch) {
    mismatch = false;
    // Input from a pipe cannot be mistyped in the same way, so it is neither prompted for nor
    // repeated, and mismatch stays false.
    if (!isatty(STDIN_FILENO)) return readLine(false);
    err() << "New password: " << Qt::flush;
    const QString first = readLine(true);
    // Returns with mismatch false, so the caller has to test for an empty password as well as for
    // the flag.
    if (first.isEmpty()) return first;
    err() << "Repeat the password: " << Qt::flush;
    // The first answer is returned even when the two differ; the flag, not the text, tells whether
    // it may be used.
    if (readLine(true) != first) mismatch = true;
    return first;
}

// Opens an existing database of the current schema for the admin commands.
std::unique_ptr<db::Connection> openExisting(const QString &url) {
    const db::ConnectionInfo ci = db::ConnectionInfo::parse(url);
    // Tested before connecting, because SQLite by default creates an empty file for a mistyped
    // path.
    if (ci.engine == db::Engine::SQLite && !QFileInfo::exists(ci.path))
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("no database at %1; run costing init-db first").arg(ci.path));
    auto c = std::make_unique<db::Connection>(url, askPassword(ci));
    // With built-in migrations up to 7, a database at 6 is refused and one at 7 passes. Nothing is
    // upgraded here; that is left to init-db.
    if (db::schemaVersion(*c) < db::latestVersion(db::builtinMigrations()))
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the database schema is out of date; run costing init-db"));
    return c;
}

// Serves the user and locks commands. The subcommand is read from a fixed place, so it must follow
// the command directly, with the options after it; when it is missing, value() gives an empty
// string and the call ends as an unknown command. Refused arguments return 2, database errors 1.
int adminCommand(const QStringList &args) {
    const QString cmd = args.value(1);
    const QString sub = args.value(2);
    const QString what = cmd + QLatin1Char(' ') + sub;
    QCommandLineParser p;
    p.addHelpOption();
    QCommandLineOption dbOpt(QStringLiteral("db"), QStringLiteral("database: sqlite:PATH or postgresql://user@host:port/dbname"),
                             QStringLiteral("url"));
    QCommandLineOption nameOpt(QStringLiteral("name"), QStringLiteral("display name of the user"), QStringLiteral("name"));
    QCommandLineOption rightOpt(QStringLiteral("right"), QStringLiteral("R (read) or W (write, includes read)"), QStringLiteral("R|W"),
                                QStringLiteral("R"));
    QCommandLineOption allOpt(QStringLiteral("all"), QStringLiteral("every function"));
    QCommandLineOption stationOpt(QStringLiteral("station"), QStringLiteral("only the sessions of this station"), QStringLiteral("station"));
    // Has the same name as allOpt but another meaning. The parser takes a name only once, so the
    // chain below must add no more than one of the two.
    QCommandLineOption allLocksOpt(QStringLiteral("all"), QStringLiteral("live sessions too"));
    p.addOption(dbOpt);
    // Each subcommand gets its own options only, so the parser itself refuses, for example,
    // --right with "user add".
    if (what == QLatin1String("user add")) p.addOption(nameOpt);
    else if (what == QLatin1String("user grant")) p.addOption(allOpt);
    else if (what == QLatin1String("user grant-data")) p.addOption(rightOpt);
    else if (what == QLatin1String("locks clear")) {
        p.addOption(stationOpt);
        p.addOption(allLocksOpt);
    }
    else {
        err() << "costing " << cmd << ": unknown command \"" << sub << "\"\n";
        return 2;
    }
    if (!p.parse(args)) {
        err() << "costing " << what << ": " << p.errorText() << "\n";
        return 2;
    }
    // Drops the command and the subcommand: "user grant li F1 F2" leaves li, F1 and F2. The parser
    // has already left out the program name.
    const QStringList pos = p.positionalArguments().mid(2);
    auto usageError = [&](const QString &text) {
        err() << "costing " << what << ": " << text << "\n";
        return 2;
    };
    try {
        const QString url = p.isSet(dbOpt) ? p.value(dbOpt) : admin::defaultDatabase();
        if (what == QLatin1String("locks clear")) {
            if (!pos.isEmpty()) return usageError(QStringLiteral("takes no arguments"));
            auto c = openExisting(url);
            const QString station = p.value(stationOpt).trimmed();
            // without --all only sessions found dead lose their locks: a running desk keeps its own
            const host::Users::Cleared n =
                p.isSet(allLocksOpt) ? host::Users::clearLocks(*c, station) : host::Users::clearDeadSessions(*c, station);
            out() << n.sessions << " sessions and " << n.locks << " locks cleared\n";
            return 0;
        }
        if (pos.isEmpty()) return usageError(QStringLiteral("name the user"));
        const QString user = pos.first();
        if (what == QLatin1String("user add")) {
            if (pos.size() != 1) return usageError(QStringLiteral("takes one user name"));
            auto c = openExisting(url);
            // Looked up before the password is asked, so nobody types one for a name that is
            // taken.
            if (host::Users::exists(*c, user)) return usageError(QStringLiteral("user %1 exists already").arg(user));
            bool mismatch = false;
            const QString pw = readNewPassword(mismatch);
            // Nothing is written until the password has passed both tests.
            if (pw.isEmpty()) return usageError(QStringLiteral("refused: the password is empty"));
            if (mismatch) return usageError(QStringLiteral("refused: the two passwords differ"));
            host::Users::addUser(*c, user, p.value(nameOpt), pw);
            out() << "user " << user << " added\n";
        } else if (what == QLatin1String("user grant")) {
            // The ids are checked before the database is opened, and one unknown id stops the
            // whole grant, so there is no partial result to sort out.
            QStringList functions = pos.mid(1);
            QStringList unknown;
            // Taken by reference, so the trimmed id replaces the typed one in the list that is
            // granted.
            for (QString &f : functions) {
                f = f.trimmed();
                if (f != QLatin1String(host::Users::kAllFunctions) && !admin::isModuleFunction(f)) unknown << f;
            }
            if (!unknown.isEmpty())
                return usageError(QStringLiteral("not a function of the costing module: %1 (nothing granted)").arg(unknown.join(QStringLiteral(", "))));
            // Repeats would spoil the count of rights held already: for A A B with B held, two ids
            // remain, one is inserted and the line ends in "(1 held already)".
            functions.removeDuplicates();
            if (p.isSet(allOpt)) functions << QString::fromLatin1(host::Users::kAllFunctions);
            if (functions.isEmpty()) return usageError(QStringLiteral("name at least one function id, or --all"));
            auto c = openExisting(url);
            const QStringList inserted = host::Users::grantFunctions(*c, user, functions);
            out() << inserted.size() << " function rights granted to " << user
                  << (inserted.isEmpty() ? QString() : QStringLiteral(": ") + inserted.join(QStringLiteral(" ")));
            if (inserted.size() < functions.size()) out() << " (" << functions.size() - inserted.size() << " held already)";
            out() << "\n";
        } else {
            // Only "user grant-data" gets this far, since unknown subcommands were refused before
            // parsing. The user, the kind and one code make three.
            if (pos.size() < 3) return usageError(QStringLiteral("give the user, the kind and at least one code"));
            // The normalised kind, not the typed one, goes into the grant and the closing line. An
            // empty result stands for an unknown kind.
            const QString kind = host::normaliseDataRightKind(pos.at(1));
            if (kind.isEmpty())
                return usageError(QStringLiteral("unknown kind \"%1\"; one of %2").arg(pos.at(1), host::dataRightKinds().join(QStringLiteral(", "))));
            // Without --right the option's default R applies, and lower case is accepted: "w"
            // becomes W.
            const QString right = p.value(rightOpt).trimmed().toUpper();
            if (right != QLatin1String("R") && right != QLatin1String("W")) return usageError(QStringLiteral("--right must be R or W"));
            auto c = openExisting(url);
            host::Users::grantData(*c, user, kind, right, pos.mid(2));
            // Counts the codes on the command line: "li Warehouse 01 02 03" has five entries, so
            // it prints 3.
            out() << pos.size() - 2 << " " << kind << " rights (" << right << ") granted to " << user << "\n";
        }
        return 0;
    } catch (const db::DbError &e) {
        // A DbError from any branch ends here, including the missing file and the outdated schema
        // that openExisting reports.
        err() << "costing " << what << ": " << e.text().section(QLatin1Char('\n'), 0, 0) << "\n";
        return 1;
    }
}

void usage() {
    // Goes to standard error for a request for help and for a mistake alike; main picks the exit
    // code, 0 for the first and 2 for the second.
    err() << "usage: costing <command> [options]\n"
             "commands:\n"
             "  init-db [--db URL] [--demo] [--year Y]      create or upgrade a database; the demo user's password\n"
             "                                              from COSTING_DEMO_PASSWORD, else asked on the terminal\n"
             "  user add NAME [--name DISPLAY]              add a user (password from the terminal or stdin)\n"
             "  user grant NAME FUNCTION... | --all         grant function rights\n"
             "  user grant-data NAME KIND [--right R|W] CODE...   grant data rights (Warehouse, Department, Inventory, User)\n"
             "  locks clear [--station S] [--all]           clear the locks of dead sessions (--all: of live ones too)\n"
             "  year-open --year Y --user U [--account A] [--date D] [--adjust | --cancel]\n"
             "                                              open (adjust-open, cancel) year Y; the user's password\n"
             "                                              from the terminal or stdin; --cancel is the confirmation\n"
             "  report NAME --user U [--db URL] [--year Y] [--date D] [--filter KEY=VALUE]... [--view V] [--out FILE.csv]\n"
             "                                              run a report (KEY=a,b codes, KEY=low..high ranges)\n"
             "  report --list                               the reports\n"
             "  import FILE.xml --kind K --user U [--db URL] [--year Y] [--date D] [--reply OUT]\n"
             "                                              import an XML document; K is opening, inventory-accounts,\n"
             "                                              counter-accounts or standard-counter-accounts; exit 0 all\n"
             "                                              imported, 1 refused, 2 usage, 3 some records refused\n"
             "the database defaults to COSTING_DB, else a SQLite file in the user's data folder\n";
}

} // namespace

// Picks the command by the first argument and returns that command's exit code. The application
// object comes first because the argument list is read through it.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Qt builds per-application data paths from this name, so it is set before any command runs.
    QCoreApplication::setApplicationName(QStringLiteral("costing"));
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        usage();
        return 2;
    }
    const QString cmd = args.at(1);
    if (cmd == QLatin1String("init-db")) return initDb(args);
    if (cmd == QLatin1String("user") || cmd == QLatin1String("locks")) return adminCommand(args);
    // year-open takes the full list and drops the program name itself, while report and import
    // expect a list that begins with the command word.
    if (cmd == QLatin1String("year-open")) return cli::yearOpenCommand(args, admin::defaultDatabase());
    if (cmd == QLatin1String("report")) return cli::reportCommand(args.mid(1), out(), err());
    if (cmd == QLatin1String("import")) return cli::importCommand(args.mid(1), out(), err());
    if (cmd == QLatin1String("--help") || cmd == QLatin1String("-h") || cmd == QLatin1String("help")) {
        usage();
        return 0;
    }
    err() << "costing: unknown command \"" << cmd << "\"\n";
    usage();
    return 2;
}
