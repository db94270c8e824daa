/*
 * Runs one report from the command line, or lists the reports. The report name, login data,
 * filters and view are checked as far as possible without a database, then the login is made.
 * ReportHost takes the session and is led through a fixed order: right, filter, filter values,
 * confirmation, view, run. The table goes to out as text or to a file as CSV, while progress and
 * refusals go to err.
 */
#include "ReportCommand.h"

#include "InitDb.h"
#include "messages/MessageService.h"
#include "reports/ReportHost.h"

#include <QCommandLineParser>
#include <QFile>

namespace cli {

namespace {

// Writes one line per report with tabs between name, function id and title, so that the output can
// be split by other tools.
int reportList(QTextStream &out) {
    const auto &ms = messages::MessageService::instance();
    for (const reports::ReportEntry &e : reports::ReportCatalog::instance().entries())
        out << e.cliName << '\t' << e.functionId << '\t' << ms.GetText(e.titleKey) << '\n';
    out << Qt::flush;
    return 0;
}

} // namespace

int reportCommand(const QStringList &args, QTextStream &out, QTextStream &err, const LoginFn &login) {
    // The default code 1 is for refusals by the catalogue, the login or the report; malformed
    // arguments pass 2 explicitly.
    auto refuse = [&err](const QString &text, int code = 1) {
        err << "costing report: " << text.section(QLatin1Char('\n'), 0, 0) << '\n' << Qt::flush;
        return code;
    };
    QCommandLineParser p;
    QCommandLineOption listOpt(QStringLiteral("list"), QStringLiteral("the reports"));
    QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("user"), QStringLiteral("name"));
    QCommandLineOption dbOpt(QStringLiteral("db"), QStringLiteral("database"), QStringLiteral("url"));
    QCommandLineOption yearOpt(QStringLiteral("year"), QStringLiteral("login year"), QStringLiteral("year"));
    QCommandLineOption dateOpt(QStringLiteral("date"), QStringLiteral("login date yyyy-MM-dd"), QStringLiteral("date"));
    QCommandLineOption filterOpt(QStringLiteral("filter"), QStringLiteral("KEY=VALUE, KEY=a,b or KEY=low..high"), QStringLiteral("key=value"));
    QCommandLineOption viewOpt(QStringLiteral("view"), QStringLiteral("ordin or cross"), QStringLiteral("view"));
    QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("CSV file"), QStringLiteral("file"));
    p.addOptions({listOpt, userOpt, dbOpt, yearOpt, dateOpt, filterOpt, viewOpt, outOpt});
    if (!p.parse(args)) return refuse(p.errorText(), 2);
    // Answered before the other arguments are looked at, so --list needs no report name, user or
    // database.
    if (p.isSet(listOpt)) return reportList(out);
    const QStringList pos = p.positionalArguments();  // the first argument, "report", is the parser's program name
    if (pos.size() != 1) return refuse(QStringLiteral("name one report (costing report --list names them)"), 2);
    const reports::ReportEntry *entry = reports::ReportCatalog::instance().find(pos.first());
    // A catalogue entry without a command-line name cannot be run from here and is treated like an
    // unknown one.
    if (!entry || entry->cliName.isEmpty())
        return refuse(QStringLiteral("unknown report \"%1\" (costing report --list names them)").arg(pos.first()));

    BatchLoginArgs la;
    la.dbUrl = p.isSet(dbOpt) ? p.value(dbOpt) : admin::defaultDatabase();
    la.user = p.value(userOpt);
    if (p.isSet(dateOpt)) {
        la.date = QDate::fromString(p.value(dateOpt), QStringLiteral("yyyy-MM-dd"));
        if (!la.date.isValid()) return refuse(QStringLiteral("--date takes a date yyyy-MM-dd"), 2);
    }
    // as the import does: the login date's year, else this year
    la.year = la.date.isValid() ? la.date.year() : QDate::currentDate().year();
    // Comes after the date so that --year overrides the year taken from it.
    if (p.isSet(yearOpt)) {
        bool ok = false;
        la.year = p.value(yearOpt).toInt(&ok);
        if (!ok || la.year < 1900) return refuse(QStringLiteral("--year takes a year"), 2);
    }
    // One --filter argument after splitting; value2 is the upper end of a range and stays empty
    // otherwise.
    struct Given {
        QString key, value, value2;
    };
    // The filters are parsed now, so a malformed one is refused before the login, and applied
    // later, once the host has prepared its filter.
    QList<Given> given;
    for (const QString &f : p.values(filterOpt)) {
        const qsizetype eq = f.indexOf(QLatin1Char('='));
        // Refuses a missing "=" as well as an empty key. The split is at the first "=", so A=B=C
        // gives the key A and the value B=C.
        if (eq <= 0) return refuse(QStringLiteral("--filter takes KEY=VALUE, not \"%1\"").arg(f), 2);
        Given g{f.left(eq).trimmed(), f.mid(eq + 1), {}};
        // The range form is tried first: DATE=1..5 gives 1 and 5, and an end left out becomes
        // empty. In a range commas stay as typed, while elsewhere CODE=a,b turns into a, TAB, b.
        if (const qsizetype dots = g.value.indexOf(QStringLiteral("..")); dots >= 0) {
            g.value2 = g.value.mid(dots + 2).trimmed();
            g.value = g.value.left(dots).trimmed();
        } else {
            // several codes: the filter's own form, TAB between them
            g.value = g.value.split(QLatin1Char(',')).join(QLatin1Char('\t'));
        }
        given << g;
    }
    // Lowered here because setViewClass gets this text; an empty view leaves the host's own choice
    // in place.
    const QString view = p.value(viewOpt).trimmed().toLower();
    if (!view.isEmpty() && !entry->views.contains(view, Qt::CaseInsensitive))
        return refuse(QStringLiteral("report %1 has no view \"%2\" (%3)").arg(entry->cliName, view, entry->views.join(QStringLiteral(", "))));

    QString why;
    std::unique_ptr<host::HostLogin> session = login(la, &why);
    if (!session) return refuse(why.isEmpty() ? QStringLiteral("login refused") : why);
    // The host takes over the session, so the local pointer is null from here on.
    reports::ReportHost host(*entry, std::shared_ptr<host::HostLogin>(std::move(session)));
    // The right is checked first, and without it the filter is not prepared.
    if (!host.checkRight() || !host.prepareFilter()) return refuse(host.lastError());
    for (const Given &g : given)
        if (!host.setValue(g.key, g.value, g.value2)) return refuse(host.lastError());
    // Has to follow the values above, since it confirms the filter they were put into.
    if (!host.confirm()) return refuse(host.lastError());
    if (!view.isEmpty()) host.setViewClass(view);
    // Set before run() so that the run can report through it. Writing to err keeps a table sent to
    // out free of progress lines.
    host.onProgress = [&err](int percent, const QString &text) {
        err << "progress " << percent << "%" << (text.isEmpty() ? QString() : QStringLiteral(" ") + text) << '\n' << Qt::flush;
    };
    if (!host.run()) return refuse(host.lastError());
    const reports::ReportTable table = host.table();
    // The file is opened after the run has succeeded, so a refused report leaves an earlier file
    // of that name as it was.
    if (p.isSet(outOpt)) {
        QFile f(p.value(outOpt));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return refuse(QStringLiteral("cannot write %1: %2").arg(f.fileName(), f.errorString()));
        f.write(table.toCsv().toUtf8());
        f.close();
        err << table.lines.size() << " lines written to " << f.fileName() << '\n' << Qt::flush;
    } else {
        out << table.toText() << Qt::flush;
    }
    return 0;
}

} // namespace cli
