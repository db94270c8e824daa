// The driver: the shared account (demo data and costed documents) and one account per opening
// clerk, the clerks started as processes of their own, the document list refilled while they
// run, then the table of operations and the invariants.
#include "LoadBench.h"

#include "CostedDocuments.h"
#include "apps/cli/InitDb.h"
#include "db/Catalog.h"
#include "db/Migrations.h"
#include "host/Users.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace loadbench {


namespace {

// A database of the run: a PostgreSQL database under the admin address, or a SQLite file.
class RunDatabase {
public:
    // An empty admin address selects SQLite, a file in the run's folder. The name goes into the
    // SQL as text, since an identifier cannot be a bound parameter, so it must stay a plain
    // lower-case word such as costing_load_4711_acc0: PostgreSQL folds unquoted names to lower
    // case, while the address in url_ carries the name as given.
    RunDatabase(const QString &adminUrl, const QString &name, const QString &folder) : admin_(adminUrl) {
        if (!admin_.isEmpty()) {
            db::Connection admin(admin_);
            admin.execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
            // PostgreSQL accepts an encoding or locale other than the template's only when it
            // copies template0. The C locale sorts by byte value, so the order of text does not
            // depend on the server's own settings.
            admin.execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0").arg(name));
            db::ConnectionInfo ci = db::ConnectionInfo::parse(admin_);
            ci.database = name;
            url_ = ci.toString();
            // Set on this branch alone, so a non-empty name_ tells the destructor that there is a
            // server database to drop; a SQLite file goes with the run's temporary folder.
            name_ = name;
        } else {
            url_ = QStringLiteral("sqlite:") + QDir(folder).filePath(name + QStringLiteral(".db"));
        }
        conn_ = std::make_unique<db::Connection>(url_);
    }
    ~RunDatabase() {
        // The connection has to close first, as PostgreSQL refuses to drop a database that still
        // has sessions.
        conn_.reset();
        if (!name_.isEmpty() && !keep) {
            try {
                db::Connection(admin_).execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name_));
            } catch (const db::DbError &) {
                // a database left behind is named by the run's process id
            }
        }
    }
    db::Connection &c() { return *conn_; }
    const QString &url() const { return url_; }
    bool keep = false;

private:
    QString admin_, url_, name_;
    std::unique_ptr<db::Connection> conn_;
};

// The documents still to be vouchered, and more of them when the clerks have used them up.
class DocumentStream {
public:
    DocumentStream(db::Connection &c, int batch) : c_(c), batch_(batch) {}
    // One transaction covers the new documents, their costs and their readiness, so the clerks do
    // not meet a half-prepared batch. next_ moves on only after the commit, so a failed batch
    // leaves the numbering where it was.
    void add(int n) {
        db::Transaction tx(c_);
        bench::appendDocuments(c_, kYear, next_, n);
        // issues carry their unit cost, as costing leaves them, so the Select lists them
        c_.execute(QStringLiteral("UPDATE Qv_Subsidiary SET iOutCost = iAOutPrice / iAOutQuantity "
                                  "WHERE iOutCost IS NULL AND COALESCE(iAOutQuantity, 0) <> 0"));
        bench::readyForVouchers(c_);
        tx.commit();
        next_ += n;
    }
    int open() {
        return c_.scalar(QStringLiteral("SELECT COUNT(*) FROM Qv_Subsidiary WHERE iYear = ? AND iMonth <> 0 AND cPZID IS NULL"), {kYear})
            .toInt();
    }
    // Refills to the batch when less than half of it is left.
    int refill() {
        // The halves are whole numbers: with a batch of 3000, 1500 open rows add nothing, while at
        // 1499 add(1500) runs and 1500 is returned.
        if (open() >= batch_ / 2) return 0;
        add(batch_ / 2);
        return batch_ / 2;
    }

private:
    db::Connection &c_;
    int batch_;
    int next_ = 0;
};

// One operation's figures over all clerks. A failed run is in ms and errors but not in okMs or
// trips, so the last two have equal length.
struct OpStats {
    std::vector<double> ms;
    std::vector<double> okMs;  // those without an error: a lone clerk's are all of this kind
    std::map<ErrorKind, int> errors;
    std::vector<double> trips;  // round trips to the server, of those without an error
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// What one clerk's log says. posted and rows count only when hasBooks is set, which takes an
// "opening" line; without it runDriver skips the opening check for that clerk.
struct ClerkResult {
    QList<SavedVoucher> saved;
    QList<int> sessions;
    int openingSession = 0;
    bool posted = false;
    QList<std::pair<QString, double>> rows;
    bool hasBooks = false;
};

// Adds the timings to ops and others, which gather all clerks, and returns what belongs to this
// one. The line "op x 12.5 other 7 disk full" adds 12.5 to x's ms, raises its count of Other and
// counts "x: disk full" in others. A log that cannot be opened gives an empty result.
ClerkResult readLog(const QString &path, QMap<QString, OpStats> &ops, QMap<QString, int> &others) {
    ClerkResult r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return r;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const QStringList w = line.split(QLatin1Char(' '));
        if (w.value(0) == QLatin1String("op") && w.size() >= 4) {
            OpStats &s = ops[w[1]];
            s.ms.push_back(w[2].toDouble());
            const ErrorKind k = errorKindByName(w[3]);
            if (k == ErrorKind::None) {
                s.okMs.push_back(w[2].toDouble());
                s.trips.push_back(w.value(4).toDouble());
            }
            if (k != ErrorKind::None) {
                ++s.errors[k];
                if (k == ErrorKind::Other) ++others[w[1] + QStringLiteral(": ") + w.mid(5).join(QLatin1Char(' ')).left(160)];
            }
        } else if (w.value(0) == QLatin1String("voucher")) {
            r.saved.append({w.value(1), w.value(2).toDouble()});
        } else if (w.value(0) == QLatin1String("session")) {
            r.sessions << w.value(1).toInt();
        } else if (w.value(0) == QLatin1String("opening-session")) {
            r.openingSession = w.value(1).toInt();
        } else if (w.value(0) == QLatin1String("opening")) {
            r.hasBooks = true;
            r.posted = w.value(1) == QLatin1String("1");
            for (const QString &kv : w.mid(2)) r.rows.append({kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1).toDouble()});
        }
    }
    return r;
}

} // namespace

int runDriver(const RunArgs &a, const QString &program) {
    // Declared first and so destroyed last: the SQLite connections of shared and accounts are
    // closed before the folder with their files is removed.
    QTemporaryDir folder;
    const QString admin = a.sqlite ? QString() : a.pg;
    const QString engine = admin.isEmpty() ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
    // The default is a fifth in whole numbers but at least one: 20 clerks give 4 opening clerks, 4
    // clerks give 1. A requested number is capped at the number of clerks. A single clerk is
    // counted as a voucher clerk here and takes both roles below.
    const int openingClerks = a.clerks == 1 ? 0 : (a.openingClerks >= 0 ? std::min(a.openingClerks, a.clerks) : std::max(1, a.clerks / 5));
    const int voucherClerks = a.clerks - openingClerks;
    const QString tag = QStringLiteral("costing_load_%1").arg(QCoreApplication::applicationPid());
    std::fprintf(stderr, "[%s] %d voucher clerks, %d opening clerks%s\n", qPrintable(engine), voucherClerks, openingClerks,
                 a.clerks == 1 ? " (one clerk doing both)" : "");

    // the shared account: demo data, costed documents, the clerks' users
    RunDatabase shared(admin, tag, folder.path());
    shared.keep = a.keep;
    admin::initDatabase(shared.c(), true, kYear, {}, kPassword);
    DocumentStream docs(shared.c(), a.docs);
    docs.add(a.docs);
    bench::writeVoucherSetup(shared.c(), kYear);
    for (int i = 0; i < a.clerks; ++i) {
        host::Users::addUser(shared.c(), clerkUser(i), clerkUser(i), kPassword, 1000);
        host::Users::grantFunctions(shared.c(), clerkUser(i), {QString::fromLatin1(host::Users::kAllFunctions)});
    }
    // Gathers planner statistics for the freshly loaded tables before the timing starts. VACUUM
    // cannot run inside a transaction block, so it must stay outside one.
    if (shared.c().isPostgres()) shared.c().execute(QStringLiteral("VACUUM ANALYZE"));
    const QStringList before = voucherIdsBefore(shared.c());

    // each opening clerk's own account
    std::vector<std::unique_ptr<RunDatabase>> accounts;
    // A lone clerk has openingClerks 0 yet also keeps opening books, so it still needs one
    // account.
    const int ownAccounts = a.clerks == 1 ? 1 : openingClerks;
    for (int k = 0; k < ownAccounts; ++k) {
        accounts.push_back(std::make_unique<RunDatabase>(admin, tag + QStringLiteral("_acc%1").arg(k), folder.path()));
        accounts.back()->keep = a.keep;
        admin::initDatabase(accounts.back()->c(), true, kYear, {}, kPassword);
        writeOpeningAccount(accounts.back()->c());
    }

    QElapsedTimer wall;
    wall.start();
    // A wall-clock moment, because the clerks are processes of their own: all are given the same
    // end however late each was started.
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + a.ms;
    std::vector<std::unique_ptr<QProcess>> clerks;
    QStringList logs;
    for (int i = 0; i < a.clerks; ++i) {
        // Voucher clerks take the low indexes, opening clerks the rest: with 20 clerks of which 4
        // are opening clerks, numbers 16 to 19 use accounts 0 to 3.
        const bool opening = i >= voucherClerks;
        const QString role = a.clerks == 1 ? QStringLiteral("both") : opening ? QStringLiteral("opening") : QStringLiteral("voucher");
        const int account = a.clerks == 1 ? 0 : i - voucherClerks;
        logs << QDir(folder.path()).filePath(QStringLiteral("clerk%1.log").arg(i));
        QStringList args{QStringLiteral("--clerk"), QString::number(i), QStringLiteral("--role"), role, QStringLiteral("--url"), shared.url(),
                         QStringLiteral("--log"), logs.last(), QStringLiteral("--deadline"), QString::number(deadline),
                         QStringLiteral("--rounds"), QString::number(a.rounds), QStringLiteral("--docs-per-round"), QString::number(a.docsPerRound),
                         QStringLiteral("--pause-ms"), QString::number(a.pauseMs),
                         QStringLiteral("--think-ms"), QString::number(a.thinkMs)};
        if (role != QLatin1String("voucher")) args << QStringLiteral("--opening-url") << accounts[size_t(account)]->url();
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(program, args);
        clerks.push_back(std::move(p));
    }
    int refilled = 0, failedClerks = 0;
    for (auto &p : clerks) {
        while (!p->waitForFinished(250)) refilled += docs.refill();
        // exitCode means something only after a normal exit, so exitStatus is tested first.
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) ++failedClerks;
    }
    const double seconds = wall.elapsed() / 1000.0;

    QMap<QString, OpStats> ops;
    QMap<QString, int> others;
    QList<SavedVoucher> saved;
    QList<int> sessions;
    QStringList verdicts;
    for (int i = 0; i < a.clerks; ++i) {
        const ClerkResult r = readLog(logs[i], ops, others);
        saved += r.saved;
        sessions += r.sessions;
        if (r.hasBooks) {
            const int account = a.clerks == 1 ? 0 : i - voucherClerks;
            verdicts += checkOpeningInvariants(accounts[size_t(account)]->c(), r.posted, r.rows, r.openingSession);
        }
    }
    sessions.removeAll(0);
    verdicts = checkVoucherInvariants(shared.c(), saved, before, sessions) + verdicts;
    // Must begin with FAIL, as the loop over the verdicts sets the exit status by that prefix
    // alone.
    if (failedClerks > 0) verdicts << QStringLiteral("FAIL %1 clerks ended abnormally").arg(failedClerks);

    std::printf("loadbench %s: %d clerks (%d voucher, %d opening), %.1f s, think %d ms, %d documents at the start, %d added, %lld vouchers saved\n",
                qPrintable(engine), a.clerks, voucherClerks, openingClerks, seconds, a.thinkMs, a.docs, refilled, qlonglong(saved.size()));
    std::printf("%-16s %7s %6s %8s %6s %6s %9s %9s %9s %6s\n", "operation", "count", "lock", "deadlock", "serial", "other", "p50 ms", "p95 ms",
                "max ms", "trips");
    for (auto it = ops.cbegin(); it != ops.cend(); ++it) {
        const OpStats &s = it.value();
        const auto n = [&](ErrorKind k) { return s.errors.count(k) ? s.errors.at(k) : 0; };
        // the median round trips of a successful run: what each statement's wait for a core multiplies
        std::printf("%-16s %7zu %6d %8d %6d %6d %9.1f %9.1f %9.1f %6.0f\n", qPrintable(it.key()), s.ms.size(), n(ErrorKind::Lock),
                    n(ErrorKind::Deadlock), n(ErrorKind::Serialization), n(ErrorKind::Other), percentile(s.ms, 0.5), percentile(s.ms, 0.95),
                    s.ms.empty() ? 0.0 : *std::max_element(s.ms.begin(), s.ms.end()), percentile(s.trips, 0.5));
        // a refusal does other work than a grant (it looks for dead sessions): the granted alone
        // compare with a lone clerk's times
        if (n(ErrorKind::Lock) > 0 && !s.okMs.empty())
            std::printf("%-16s %7zu %6s %8s %6s %6s %9.1f %9.1f %9.1f\n", qPrintable(QStringLiteral("  granted")), s.okMs.size(), "", "",
                        "", "", percentile(s.okMs, 0.5), percentile(s.okMs, 0.95), *std::max_element(s.okMs.begin(), s.okMs.end()));
    }
    for (auto it = others.cbegin(); it != others.cend(); ++it) std::printf("  other error x%d  %s\n", it.value(), qPrintable(it.key()));
    bool ok = true;
    for (const QString &v : verdicts) {
        std::printf("%s\n", qPrintable(v));
        if (v.startsWith(QLatin1String("FAIL"))) ok = false;
    }
    if (a.keep) {
        // Without this the temporary folder would still delete the logs and SQLite files; keep in
        // RunDatabase covers only server databases.
        folder.setAutoRemove(false);
        std::printf("databases and clerks' logs kept: %s, %s\n", qPrintable(shared.url()), qPrintable(folder.path()));
    }
    std::fflush(stdout);
    return ok ? 0 : 1;
}

} // namespace loadbench
