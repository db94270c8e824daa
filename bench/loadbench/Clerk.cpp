// One clerk: logged in as the desk logs in (its own user, session number and work tables), it
// loops over the workbench's road (lock and list, lines, generation, save, close) or over the
// opening books of its own account (save rows, post, lock list, undo), through the engine only.
#include "LoadBench.h"

#include "common/Session.h"
#include "common/SessionStart.h"
#include "db/Catalog.h"
#include "db/DatabaseHelper.h"
#include "host/HostLogin.h"
#include "ledger/LedgerPub.h"
#include "ledger/clsPZ.h"
#include "messages/MessageService.h"
#include "opening/QcPost.h"
#include "opening/QcRowStore.h"
#include "opening/QcUndo.h"
#include "options/OptionService.h"
#include "vouchers/BillListStore.h"
#include "vouchers/ModPz.h"
#include "vouchers/PzGenerate.h"
#include "vouchers/PzSelection.h"
#include "vouchers/PzWorkTables.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <vector>

using namespace ledgerwick;

namespace loadbench {

namespace {

// The lines of the clerk's log: "op <name> <ms> <kind> <round trips> <detail>", "voucher <id> <debit>",
// "session <n>", "opening <posted> <inv>=<amount>...".
class ClerkLog {
public:
    explicit ClerkLog(const QString &path) : file_(path) {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) qFatal("cannot write %s", qPrintable(path));
        out_.setDevice(&file_);
    }
    void op(const char *name, double ms, ErrorKind kind, qint64 trips, QString detail = {}) {
        detail.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        out_ << "op " << name << ' ' << QString::number(ms, 'f', 2) << ' ' << errorKindName(kind) << ' ' << trips << ' ' << detail
             << '\n';
        out_.flush();
    }
    void line(const QString &text) {
        out_ << text << '\n';
        out_.flush();
    }

private:
    QFile file_;
    QTextStream out_;
};

// About `ms` (half to one and a half times), as a person pauses.
void pauseAbout(int ms) {
    if (ms > 0) QThread::msleep(ulong(ms / 2 + QRandomGenerator::global()->bounded(ms + 1)));
}

// The clerk's connections, whose exchanges with the server an operation is charged with.
std::vector<db::Connection *> g_connections;

qint64 roundTrips() {
    qint64 n = 0;
    for (const db::Connection *c : g_connections) n += c->roundTrips();
    return n;
}

// Times one operation and logs it with the kind of its error, if any, and its round trips.
template <typename F>
bool timed(ClerkLog &log, const char *name, F &&f) {
    const qint64 tripsBefore = roundTrips();
    QElapsedTimer t;
    t.start();
    QString why;
    ErrorKind kind = ErrorKind::None;
    try {
        why = f();
        if (!why.isEmpty()) kind = errorKindOf(why);
    } catch (const db::DbError &e) {
        why = e.text();
        kind = errorKindOf(e.text(), e.nativeCode());
    } catch (const std::exception &e) {
        why = QString::fromUtf8(e.what());
        kind = errorKindOf(why);
    }
    // a refusal that names no kind of its own is a lock the clerk met
    if (!why.isEmpty() && kind == ErrorKind::None) kind = ErrorKind::Other;
    log.op(name, t.nsecsElapsed() / 1e6, kind, roundTrips() - tripsBefore, why);
    return why.isEmpty();
}

std::shared_ptr<host::HostLogin> logIn(const std::shared_ptr<db::Connection> &conn, const QString &user) {
    ResetSession();
    const QDate today(kYear, 12, 20);
    auto login = std::make_shared<host::HostLogin>();
    if (!login->Login(conn, QStringLiteral("001"), QString::number(kYear), user, kPassword, today))
        qFatal("clerk %s: login refused: %s", qPrintable(user), qPrintable(login->LastError()));
    Session &s = session();
    s.gLogin = login;
    s.gConn = s.gDbConnect = conn;
    s.gDbHelper = std::make_shared<db::DatabaseHelper>(conn);
    s.gOption = std::make_shared<options::OptionService>(*s.gDbHelper, QStringLiteral("001"), kYear, today);
    s.strSessionNo = GetSessionNo();
    return login;
}

QString noticesText(const modpz::Outcome &o) {
    QStringList texts;
    for (const modpz::Notice &n : o.notices) texts << n.text;
    return texts.join(QStringLiteral("; "));
}

// ---- the workbench -----------------------------------------------------------------------------

// Overlapping choices: neighbouring clerks share a type and, mostly, a warehouse.
const QList<QStringList> kTypeGroups = {{"01", "11"},       {"11", "32"}, {"32", "05", "26"}, {"05", "20", "21"},
                                        {"08", "09", "47"}, {"25", "Yk63", "66"}, {"01", "47"}, {"20", "25"}};
const QStringList kWarehouseChoices = {"01", "01\t05", ""};

// The four conditions as the Select builds them from the filter: the document types, the
// warehouses and the exclusions.
frmp::BillListInputs selectionInputs(const QStringList &types, const QStringList &warehouses) {
    SqlCondition sub{QStringLiteral(" AND iMonth <> 0"), {}};
    SqlCondition en = sub;
    const SqlCondition doc = pzsel::ExpandDocTypeCondition(types);
    if (!doc.isEmpty()) {
        sub.sql += QStringLiteral(" AND ") + doc.sql;
        sub.values += doc.values;
        QString shipped = doc.sql;
        shipped.replace(QStringLiteral("qv_subsidiary.bFlag <> 1"), QStringLiteral("1=1"));
        shipped.replace(QStringLiteral("qv_subsidiary.bFlag = 1"), QStringLiteral("1=1"));
        en.sql += QStringLiteral(" AND ") + shipped;
        en.values += doc.values;
    }
    if (!warehouses.isEmpty()) {
        const QString marks = QStringList(warehouses.size(), QStringLiteral("?")).join(QStringLiteral(", "));
        sub.sql += QStringLiteral(" AND qv_subsidiary.cWhCode IN (%1)").arg(marks);
        en.sql += QStringLiteral(" AND qv_subsidiary.cWhCode IN (%1)").arg(marks);
        for (const QString &w : warehouses) {
            sub.values << w;
            en.values << w;
        }
    }
    sub.sql += pzsel::ExclusionText();
    en.sql.replace(QStringLiteral("qv_subsidiary."), QStringLiteral("qv_ensubsidiary."));
    pzsel::SelectionWhere w;
    w.sub = sub;
    w.en = en;
    const QString never = QStringLiteral(" AND 1=2");
    if (!types.contains(QStringLiteral("Yk63"))) w.ex.sql = never;
    if (!types.contains(QStringLiteral("47"))) w.dec.sql = never;
    return frmp::ToBillListInputs(w);
}

class VoucherClerk {
public:
    VoucherClerk(ClerkLog &log, int index, int docsPerRound, int pauseMs)
        : log_(log), index_(index), docs_(docsPerRound), pauseMs_(pauseMs) {}

    void round(int n) {
        Session &s = session();
        const QStringList types = kTypeGroups[(index_ + n) % kTypeGroups.size()];
        const QString whChoice = kWarehouseChoices[(index_ + n / 3) % kWarehouseChoices.size()];
        const QStringList warehouses = whChoice.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        const bool merge = (index_ + n) % 3 == 0;
        bool listed = false;
        // the Select: the lock of the chosen types and warehouses, then the list the clerk ticks
        const bool selected =
            timed(log_, "select-lock", [&]() -> QString {
                QString typeList = types.join(QLatin1Char('\t'));
                pzsel::MutexHolder holder;
                if (pzsel::IfMutex(typeList, whChoice, &holder)) return {};
                return QStringLiteral("lock refused by %1 at %2").arg(holder.person, holder.station);
            }) &&
            timed(log_, "select-list", [&]() -> QString {
                const frmp::BillListInputs in = selectionInputs(types, warehouses);
                const modpz::Outcome o = modpz::MakeBillList(in.sub, in.en, in.ex, in.dec);
                if (!o) return noticesText(o);
                // the clerk ticks a run of the listed documents, from a place of its own
                const int rows = s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + s.strBillListTable).toInt();
                listed = rows > 0;
                const int from = rows > docs_ ? int(QRandomGenerator::global()->bounded(rows - docs_ + 1)) : 0;
                s.db().execute(QStringLiteral("UPDATE %1 SET bSel = 1 WHERE AutoID IN (SELECT AutoID FROM %1 ORDER BY AutoID LIMIT ? OFFSET ?)")
                                   .arg(s.strBillListTable),
                               {docs_, from});
                return {};
            });
        if (selected && listed) work(merge);
        close();
        // a person told who holds the documents reads it and tries again a little later, not at
        // once: every try queues on the lock check's row
        if (!selected) pauseAbout(pauseMs_);
    }

private:
    void work(bool merge) {
        Session &s = session();
        if (!timed(log_, "lines", [&]() -> QString {
                const modpz::Outcome o = modpz::ConfirmSelection(true);
                return o ? QString() : noticesText(o);
            }))
            return;
        const PzContext ctx = PzContext::fromSession();
        if (!PzHasLines(ctx)) return;
        // as the window, which refuses lines that do not balance before it generates: a clerk
        // who ticked one half of a direct shipment or a transfer gets that refusal
        {
            QElapsedTimer t;
            t.start();
            if (!CheckBalance(ctx)) {
                log_.op("unbalanced", t.nsecsElapsed() / 1e6, ErrorKind::None, 0);
                return;
            }
        }
        PzGenerateResult g;
        if (!timed(log_, merge ? "generate-all" : "generate-each", [&]() -> QString {
                g = GeneratePz(ctx, merge, QStringLiteral("记"), false, true);
                if (g.result) return {};
                QStringList texts;
                for (const PzMessage &m : g.messages) texts << m.text;
                return texts.isEmpty() ? QStringLiteral("generation refused") : texts.join(QStringLiteral("; "));
            }))
            return;
        if (!g.result) return;
        // what each voucher carries before the save, to be found in the books afterwards
        QHash<QString, double> debits;
        for (const auto &r : s.db().query(QStringLiteral("SELECT strClue, SUM(COALESCE(iDebitPrice, 0)) FROM %1 "
                                                         "WHERE strClue IS NOT NULL GROUP BY strClue").arg(ctx.linesTable)).rows())
            debits.insert(r.value(0).toString(), r.value(1).toDouble());
        timed(log_, "save", [&]() -> QString {
            ledger::clsPZ pz;
            auto sys = g.pub;
            pz.setGzSys(sys);
            QStringList whys;
            QObject::connect(&pz, &ledger::clsPZ::Save, [&](ledger::CurrentVouch &v, bool &ok) {
                const QString why = PzSaveHandler(ctx, v, ok);
                if (!why.isEmpty()) whys << why;
            });
            bool done = false;
            pz.StartUpPz(QStringLiteral("Qv"), QStringLiteral("*QvSCPZ"), 0, QStringLiteral("CN"), {}, done);
            const int vouchers = int(pz.vouchers().size());
            const int saved = pz.SaveAll({}, &whys);
            // saves tried again after a deadlock or serialization failure: rare, but to be seen
            if (pz.retries() > 0) log_.op("save-retried", 0, ErrorKind::None, 0, QString::number(pz.retries()));
            // the lines of a saved voucher leave the table: the others were not saved
            QSet<QString> left;
            for (const auto &r : s.db().query(QStringLiteral("SELECT DISTINCT strClue FROM %1").arg(ctx.linesTable)).rows())
                left.insert(r.value(0).toString());
            for (auto it = debits.cbegin(); it != debits.cend(); ++it)
                if (!left.contains(it.key())) log_.line(QStringLiteral("voucher %1 %2").arg(it.key()).arg(it.value(), 0, 'f', 4));
            pz.Close();
            if (saved == vouchers) return {};
            return whys.isEmpty() ? QStringLiteral("%1 of %2 vouchers saved").arg(saved).arg(vouchers) : whys.join(QStringLiteral("; "));
        });
    }

    // The workbench's close: its lock rows, work tables and function registrations go.
    void close() {
        timed(log_, "close", [&]() -> QString {
            Session &s = session();
            pzsel::ReleaseMutex(s.db(), pzsel::SessionIdentity());
            for (const QString &name : WorkbenchTables()) db::dropTableIfExists(s.db(), name);
            s.strMakePzTable.clear();
            s.strSelectBillsTable.clear();
            s.strBillListTable.clear();
            for (const char *id : {"QvSCPZ", "Qv3020"}) s.gLogin->TaskExec(QString::fromLatin1(id), host::TaskMode::Release);
            return {};
        });
    }

    ClerkLog &log_;
    int index_;
    int docs_;
    int pauseMs_;
};

// ---- the opening books ----------------------------------------------------------------------

class OpeningClerk {
public:
    OpeningClerk(ClerkLog &log, std::shared_ptr<db::Connection> shared) : log_(log), shared_(std::move(shared)) {}

    void round(int n) {
        Session &s = session();
        const bool posted = s.gOption->IsYearPosted(QStringLiteral("Qv"), 0, kYear);
        if (posted && !timed(log_, "opening-undo", [&]() -> QString {
                qc::QcUndo undo(kYear);
                return undo.UndoQcPost() ? QString() : messages::text(undo.refusal().key);
            }))
            return;
        if (!timed(log_, "opening-save", [&]() { return saveRows(n); })) return;
        // the lock list of the shared account, as the clerk opens it between postings
        timed(log_, "lock-list", [&]() -> QString {
            pzsel::LockHolders(*shared_);
            return {};
        });
        // one empty round trip to the shared server: what any statement waits under the load
        // before it runs, the floor under the short operations' times
        timed(log_, "round-trip", [&]() -> QString {
            shared_->scalar(QStringLiteral("SELECT 1"));
            return {};
        });
        // two rounds in three end posted
        if (n % 3 != 2)
            timed(log_, "opening-post", [&]() -> QString {
                qc::QcPost post(kYear);
                if (post.PostQc()) return {};
                return messages::text(post.message().key) + QLatin1Char(' ') + post.failure();
            });
    }

    // What the clerk's last action left: posted or not, and each row's amount.
    QString books() {
        Session &s = session();
        QStringList parts{QStringLiteral("opening"), s.gOption->IsYearPosted(QStringLiteral("Qv"), 0, kYear) ? QStringLiteral("1") : QStringLiteral("0")};
        for (auto it = amounts_.cbegin(); it != amounts_.cend(); ++it) parts << QStringLiteral("%1=%2").arg(it.key()).arg(it.value(), 0, 'f', 2);
        return parts.join(QLatin1Char(' '));
    }

private:
    // The rows of the opening window, each written with the amount of this round.
    QString saveRows(int n) {
        Session &s = session();
        qc::SaveContext ctx;
        ctx.whCode = QString::fromLatin1(kOpeningWarehouse);
        ctx.year = kYear;
        ctx.beginDate = QDate(kYear, 3, 1);
        ctx.valueType = QStringLiteral("全月平均法");
        qc::QcRowStore store(s.db());
        QHash<QString, double> written;
        for (int r = 0; r < kOpeningRows; ++r) {
            const QString inv = QStringLiteral("LI%1").arg(r);
            QStringList cells(qc::kColumnCount, QString());
            cells[qc::ColInvCode] = inv;
            const double qty = 1 + (n + r) % 9, amount = qty * (10 + r);
            cells[qc::ColQuantity] = QString::number(qty);
            cells[qc::ColAmount] = QString::number(amount, 'f', 2);
            if (ids_.contains(inv)) cells[88] = QString::number(ids_.value(inv));
            const qc::SaveResult saved = store.save(cells, ctx);
            if (!saved.ok()) return saved.error.isEmpty() ? saved.problem.key : saved.error;
            ids_.insert(inv, saved.id);
            written.insert(inv, amount);
        }
        for (auto it = written.cbegin(); it != written.cend(); ++it) amounts_.insert(it.key(), it.value());
        return {};
    }

    ClerkLog &log_;
    std::shared_ptr<db::Connection> shared_;
    QHash<QString, qint64> ids_;
    QMap<QString, double> amounts_;
};

} // namespace

int runClerk(const ClerkArgs &a) {
    ClerkLog log(a.log);
    // a box is answered as its default would be, and noted
    messages::MessageService::instance().setResponder([&log](const QString &text, int, const QString &, QWidget *) {
        log.line(QStringLiteral("box ") + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        return 6;
    });
    const bool vouchers = a.role != QLatin1String("opening"), opening = a.role != QLatin1String("voucher");
    auto shared = std::make_shared<db::Connection>(a.url);
    g_connections = {shared.get()};
    // a clerk alone spends the first half of its time on vouchers, the second on openings
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 voucherDeadline = vouchers && opening ? now + (a.deadlineMs - now) / 2 : a.deadlineMs;
    const auto more = [&](int n, qint64 deadline) {
        return a.rounds > 0 ? n < a.rounds : QDateTime::currentMSecsSinceEpoch() < deadline;
    };
    if (vouchers) {
        auto login = logIn(shared, clerkUser(a.index));
        log.line(QStringLiteral("session %1").arg(login->sessionNumber()));
        login->TaskExec(QStringLiteral("QvSCPZ"), host::TaskMode::Register);
        VoucherClerk clerk(log, a.index, a.docsPerRound, a.pauseMs);
        for (int n = 0; more(n, voucherDeadline); ++n) {
            clerk.round(n);
            pauseAbout(a.thinkMs);
        }
        login->LogOff();
    }
    if (opening) {
        auto own = std::make_shared<db::Connection>(a.openingUrl);
        g_connections = {shared.get(), own.get()};
        auto login = logIn(own, QStringLiteral("demo"));
        log.line(QStringLiteral("opening-session %1").arg(login->sessionNumber()));
        OpeningClerk clerk(log, shared);
        for (int n = 0; more(n, a.deadlineMs); ++n) {
            clerk.round(n);
            pauseAbout(a.thinkMs);
        }
        log.line(clerk.books());
        login->LogOff();
    }
    g_connections.clear();
    ResetSession();
    return 0;
}

} // namespace loadbench
