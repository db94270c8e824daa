// loadbench: many clerks on one database server, the voucher road and the opening books, with
// the invariants checked at the end.
//   loadbench --clerks 20 --minutes 10        PostgreSQL when COSTING_TEST_PG names an admin address
//   loadbench --clerks 4 --seconds 20 --sqlite
// Options: --opening-clerks N (default a fifth, at least one), --rounds N (per clerk, in place of
// the time), --docs N (documents at the start; the list is refilled as vouchers consume it),
// --docs-per-round N, --pause-ms N (a clerk refused by the lock check waits about this long before
// trying again, as a person would; 0 retries at once), --think-ms N (each clerk's pause between rounds,
// about; default 2000, a fast person; 0 fires the rounds back to back), --pg URL, --keep (leave the
// databases). Exit status 1 when an invariant fails.
#include "LoadBench.h"

#include "messages/MessageService.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto value = [&](const char *name, const QString &fallback = {}) {
        const qsizetype i = args.indexOf(QString::fromLatin1(name));
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };
    const auto has = [&](const char *name) { return args.contains(QString::fromLatin1(name)); };
    if (has("--clerk")) {
        loadbench::ClerkArgs c;
        c.index = value("--clerk").toInt();
        c.role = value("--role");
        c.url = value("--url");
        c.openingUrl = value("--opening-url");
        c.log = value("--log");
        c.deadlineMs = value("--deadline").toLongLong();
        c.rounds = value("--rounds", QStringLiteral("0")).toInt();
        c.docsPerRound = value("--docs-per-round", QStringLiteral("12")).toInt();
        c.pauseMs = value("--pause-ms", QStringLiteral("1000")).toInt();
        c.thinkMs = value("--think-ms", QStringLiteral("0")).toInt();
        return loadbench::runClerk(c);
    }
    loadbench::RunArgs r;
    r.clerks = value("--clerks", QStringLiteral("4")).toInt();
    r.openingClerks = value("--opening-clerks", QStringLiteral("-1")).toInt();
    if (has("--minutes")) r.ms = qint64(value("--minutes").toDouble() * 60000);
    if (has("--seconds")) r.ms = qint64(value("--seconds").toDouble() * 1000);
    r.rounds = value("--rounds", QStringLiteral("0")).toInt();
    r.docs = value("--docs", QStringLiteral("3000")).toInt();
    r.docsPerRound = value("--docs-per-round", QStringLiteral("12")).toInt();
    r.pauseMs = value("--pause-ms", QStringLiteral("1000")).toInt();
    r.thinkMs = value("--think-ms", QStringLiteral("2000")).toInt();
    r.sqlite = has("--sqlite");
    r.keep = has("--keep");
    r.pg = value("--pg", qEnvironmentVariable("COSTING_TEST_PG"));
    if (r.clerks < 1) {
        std::fprintf(stderr, "--clerks must be at least 1\n");
        return 2;
    }
    return loadbench::runDriver(r, app.applicationFilePath());
}
