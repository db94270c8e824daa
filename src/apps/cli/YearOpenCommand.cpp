/*
 * Opens a year from the command line, or adjust-opens it or cancels its opening. Options are
 * parsed and checked first, then the login is made and its account and function right are checked,
 * and only then is the yearhinge module set up and run. Usage mistakes return 2, later refusals 1
 * and success 0. The module works on one shared state, which is given this call's login and output
 * stream and is therefore reset before the function returns.
 */
#include "YearOpenCommand.h"

#include "BatchLogin.h"
#include "messages/MessageService.h"
#include "yearopen/ModPub.h"
#include "yearopen/YearRuns.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace cli {

namespace {

const QString kYearOpenFunction = QStringLiteral("QvYearOpen");

} // namespace

int yearOpenCommand(const QStringList &args, const QString &defaultDatabase) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser p;
    p.addHelpOption();
    const QCommandLineOption dbOpt(QStringLiteral("db"), QStringLiteral("database: sqlite:PATH or postgresql://user@host:port/dbname"),
                                   QStringLiteral("url"));
    const QCommandLineOption yearOpt(QStringLiteral("year"), QStringLiteral("the year to open (the login year)"), QStringLiteral("year"));
    const QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("the user who runs it"), QStringLiteral("name"));
    const QCommandLineOption accountOpt(QStringLiteral("account"), QStringLiteral("the account (the database's)"), QStringLiteral("id"));
    const QCommandLineOption dateOpt(QStringLiteral("date"), QStringLiteral("login date, YYYY-MM-DD"), QStringLiteral("date"));
    const QCommandLineOption adjustOpt(QStringLiteral("adjust"), QStringLiteral("adjust-open: keep the settings open to change"));
    const QCommandLineOption cancelOpt(QStringLiteral("cancel"), QStringLiteral("cancel the opening (this option is the confirmation)"));
    for (const auto &o : {dbOpt, yearOpt, userOpt, accountOpt, dateOpt, adjustOpt, cancelOpt}) p.addOption(o);
    // Keeps the first line of the reason only, so a message of several lines still prints as one,
    // and hands the exit code back so that callers can refuse in a single return.
    const auto fail = [&](const QString &why, int code) {
        err << "costing year-open: " << why.section(QLatin1Char('\n'), 0, 0) << "\n" << Qt::flush;
        return code;
    };
    // mid(1) leaves "year-open" in the place the parser skips as the program name; with the full
    // list it would count as a positional argument and be refused below.
    if (!p.parse(args.mid(1))) return fail(p.errorText(), 2);
    if (!p.positionalArguments().isEmpty()) return fail(QStringLiteral("takes no arguments"), 2);
    if (p.isSet(adjustOpt) && p.isSet(cancelOpt)) return fail(QStringLiteral("--adjust and --cancel exclude each other"), 2);
    bool ok = false;
    BatchLoginArgs a;
    a.dbUrl = p.isSet(dbOpt) ? p.value(dbOpt) : defaultDatabase;
    a.user = p.value(userOpt);
    a.year = p.value(yearOpt).toInt(&ok);
    // A missing --year gives an empty text, which toInt rejects, so it ends here just as "abc" or
    // 0 does.
    if (!ok || a.year <= 0) return fail(QStringLiteral("name the year (--year)"), 2);
    if (a.user.isEmpty()) return fail(QStringLiteral("name the user (--user)"), 2);
    if (p.isSet(dateOpt)) {
        a.date = QDate::fromString(p.value(dateOpt), Qt::ISODate);
        if (!a.date.isValid()) return fail(QStringLiteral("--date takes YYYY-MM-DD"), 2);
    }
    QString why;
    std::unique_ptr<host::HostLogin> login = batchLogin(a, &why);
    if (!login) return fail(why, 1);
    // The account is known only once the login stands, so this check cannot move up to the option
    // checks.
    if (p.isSet(accountOpt) && p.value(accountOpt) != login->cAcc_Id())
        return fail(QStringLiteral("the database keeps account %1, not %2").arg(login->cAcc_Id(), p.value(accountOpt)), 1);
    login->ResetTaskState();
    if (!login->TaskExec(kYearOpenFunction, host::TaskMode::Ask)) return fail(login->LastError(), 1);

    yearhinge::initState(login.get(), login->connection());
    yearhinge::setYears(a.year);
    // The callback refers to the local stream, so it must not outlive this call.
    yearhinge::state().progress = [&out](int value, const QString &text) {
        if (!text.isEmpty()) out << value << "% " << text << "\n" << Qt::flush;
    };
    QString reason;
    const char *done = "Y6.Qv.YearOpen.OpenOk";
    bool ran = false;
    if (p.isSet(cancelOpt)) {
        ran = yearhinge::CancelAcc(reason);
        done = "Y6.Qv.YearOpen.CancelOk";
    } else if (p.isSet(adjustOpt)) {
        ran = yearhinge::OpenForJust(reason);
        done = "Y6.Qv.YearOpen.JustOk";
    } else {
        ran = yearhinge::OpenAcc(reason);
    }
    // Drops the callback and the login on success and failure alike, while both still exist.
    yearhinge::state() = yearhinge::ModuleState();
    if (!ran) return fail(reason, 1);
    out << messages::text(done) << "\n" << Qt::flush;
    return 0;
}

} // namespace cli
