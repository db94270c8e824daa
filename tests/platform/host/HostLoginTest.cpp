/*
 * Checks the host login layer against a test database: who may log in, which session holds a
 * function, how locks of dead sessions are cleared, and what periods and data rights a login sees.
 * The fixture builds one account, its 2026 rows and two users; tests then act through HostLogin,
 * CommonLogin or Users and read the tables directly to confirm the effect. Sessions are rows in
 * Oq_Session, exclusive registrations rows in Oq_task and shared ones rows in Oq_SharedTask, so
 * most checks come down to counting rows. One test starts helper processes to see the exclusion
 * work between real processes.
 */
#include "SessionRows.h"
#include "TestDb.h"

#include "InitDb.h"
#include "host/CommonLogin.h"
#include "host/HostLogin.h"
#include "host/SysInfo.h"
#include "host/Users.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <QProcessEnvironment>

using host::AuthIds;
using host::HostLogin;
using host::Users;

namespace {

const QString kAcc = QStringLiteral("001");
const QString kYear = QStringLiteral("2026");
// The day picks the current period: 15 March is expected to give period 3.
const QDate kDate(2026, 3, 15);
const QString kAlicePw = QStringLiteral("Alice-Pw-7788");
const QString kBobPw = QStringLiteral("Bob-Pw-4455");
constexpr int kFastIterations = 1000;  // the digest's strength is not under test here

// Gives each test a new database. The logins receive d.url, while the checks look at the tables
// through d.conn. A test's local logins are destroyed before the fixture, so they can still log
// off while d exists.
class HostLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come first: the reference c below is taken from the connection this call puts into
        // d.
        d = testdb::fresh();
        db::Connection &c = *d.conn;
        testdb::insert(c, QStringLiteral("Oq_Account"), {{QStringLiteral("cAcc_Id"), kAcc}, {QStringLiteral("cAcc_Name"), QStringLiteral("演示账套")}});
        // The period rows that the tests read come from here; twelve are expected for the account.
        admin::writeYearRows(c, kAcc, 2026);
        // alice has a display name and bob has none. Messages about a holder are therefore
        // expected to show 爱丽丝 for her but the plain id for him.
        Users::addUser(c, QStringLiteral("alice"), QStringLiteral("爱丽丝"), kAlicePw, kFastIterations);
        Users::addUser(c, QStringLiteral("bob"), QString(), kBobPw, kFastIterations);
        // Qv0404 goes to alice alone, so bob can serve as the user without the right. Both hold
        // Qv0402, so a refusal there comes from the other session and not from a missing right.
        Users::grantFunctions(c, QStringLiteral("alice"), {QStringLiteral("QvSCPZ"), QStringLiteral("Qv0404"), QStringLiteral("Qv0402")});
        Users::grantFunctions(c, QStringLiteral("bob"), {QStringLiteral("QvSCPZ"), QStringLiteral("Qv0402")});
    }

    // A failed login is reported but does not stop the test, so the object returned may not be
    // logged in. The caller owns it, and destroying it logs off: dropping the result ends the
    // session at once.
    std::unique_ptr<HostLogin> login(const QString &user, const QString &pw) {
        auto l = std::make_unique<HostLogin>();
        EXPECT_TRUE(l->Login(kAcc, kYear, user, pw, kDate, d.url)) << l->LastError().toStdString();
        return l;
    }
    // Counts exclusive registrations only; shared ones live in another table and never show up
    // here. Called without a condition it stands for the whole table.
    int tasks(const QString &where = {}, const db::Params &p = {}) { return testdb::count(*d.conn, QStringLiteral("Oq_task"), where, p); }
    int sessions() { return testdb::count(*d.conn, QStringLiteral("Oq_Session")); }

    testdb::Database d;
};

// Tries logins that differ from a good one in one respect each, then the good one, so that a
// refusal can be put down to the changed value.
TEST_F(HostLoginTest, RefusedLoginsOpenNoSessionAndNameNoSecret) {
    struct Case { QString acc, year, user, pw; };
    // In order: wrong password, empty password, right password in the wrong case, unknown user, a
    // year that is no number, unknown account. The last three carry alice's real password, which
    // makes them the ones most likely to repeat it in an error text.
    const Case cases[] = {
        {kAcc, kYear, QStringLiteral("alice"), QStringLiteral("wrong")},
        {kAcc, kYear, QStringLiteral("alice"), QString()},
        {kAcc, kYear, QStringLiteral("alice"), kAlicePw.toUpper()},
        {kAcc, kYear, QStringLiteral("nobody"), kAlicePw},
        {kAcc, QStringLiteral("20x6"), QStringLiteral("alice"), kAlicePw},
        {QStringLiteral("999"), kYear, QStringLiteral("alice"), kAlicePw},
    };
    const QString hash = d.conn->scalar(QStringLiteral("SELECT cHash FROM Oq_UserSecret WHERE cUser_Id = 'alice'")).toString();
    const QString salt = d.conn->scalar(QStringLiteral("SELECT cSalt FROM Oq_UserSecret WHERE cUser_Id = 'alice'")).toString();
    // Stops the test if the digest was not read. An empty QString counts as contained in any text,
    // so the search below would then fail for the wrong reason.
    ASSERT_EQ(hash.size(), 64);
    for (const Case &k : cases) {
        HostLogin l;
        EXPECT_FALSE(l.Login(k.acc, k.year, k.user, k.pw, kDate, d.url)) << k.user.toStdString() << " " << k.pw.toStdString();
        EXPECT_FALSE(l.isLoggedIn());
        EXPECT_FALSE(l.LastError().isEmpty());
        // The comparison ignores case so that the upper-case password of the third case is caught
        // as well.
        for (const QString &secret : {kAlicePw, hash, salt})
            EXPECT_FALSE(l.LastError().contains(secret, Qt::CaseInsensitive)) << l.LastError().toStdString();
        bool granted = true;
        // alice holds this function, so the refusal here can only come from not being logged in.
        EXPECT_FALSE(l.TaskExec(QStringLiteral("QvSCPZ"), -1, 0, granted));
    }
    // Has to stand before the successful login below, which adds the one session counted at the
    // end.
    EXPECT_EQ(sessions(), 0);

    // the clear password is stored nowhere
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Oq_UserSecret"), QStringLiteral("cHash = ? OR cSalt = ?"), {kAlicePw, kAlicePw}), 0);
    EXPECT_EQ(testdb::count(*d.conn, QStringLiteral("Oq_user"), QStringLiteral("cUser_Name = ?"), {kAlicePw}), 0);

    // the database credential never shows in the login's texts either
    HostLogin l;
    // Set before Login so that the connection attempt can use it. User and password are correct
    // this time; the url is what makes the login fail, at the connection and not at the user
    // check.
    l.setDatabasePassword(QStringLiteral("Db-Secret-991"));
    EXPECT_FALSE(l.Login(kAcc, kYear, QStringLiteral("alice"), kAlicePw, kDate, QStringLiteral("postgresql://nobody@127.0.0.1:1/none")));
    EXPECT_FALSE(l.LastError().contains(QStringLiteral("Db-Secret-991")));
    EXPECT_FALSE(l.ZkDbName().contains(QStringLiteral("Db-Secret-991")));

    // The same values as in the refused cases, now all correct together.
    auto ok = login(QStringLiteral("alice"), kAlicePw);
    EXPECT_GT(ok->sessionNumber(), 0);
    EXPECT_EQ(ok->cUserName(), QStringLiteral("爱丽丝"));
    EXPECT_EQ(ok->cIYear(), kYear);
    EXPECT_EQ(ok->iYear(), 2026);
    EXPECT_EQ(ok->cAccName(), QStringLiteral("演示账套"));
    EXPECT_EQ(ok->DbObject().DbConnect.ConnectionString, ok->ZkDbName());
    EXPECT_EQ(ok->DbObject().OpenRecordset(QStringLiteral("SELECT * FROM Oq_Period WHERE cAcc_ID = ? ORDER BY iID"), 2, {kAcc}).RecordCount(), 12);
    // Exactly one: neither the refused logins nor the failed connection left a row behind.
    EXPECT_EQ(sessions(), 1);
}

// Walks one function through its modes with two live sessions: 1 asks for the right, -1 registers,
// 0 releases. The answer comes back twice, as the return value and in the last argument. The steps
// build on each other, since each starts from the rows the previous ones left.
TEST_F(HostLoginTest, TaskExecModesBetweenTwoSessions) {
    auto alice = login(QStringLiteral("alice"), kAlicePw);
    auto bob = login(QStringLiteral("bob"), kBobPw);
    // The session number is what tells the holders apart, so the rest would prove nothing if both
    // had the same.
    ASSERT_NE(alice->sessionNumber(), bob->sessionNumber());
    const QString id = QStringLiteral("Qv0402");
    bool g = false;

    // mode 1 tests the right only
    EXPECT_TRUE(bob->TaskExec(id, 1, 0, g));
    EXPECT_TRUE(g);
    EXPECT_EQ(tasks(), 0);

    EXPECT_TRUE(alice->TaskExec(id, -1, 0, g));
    // Pins each column of the new row, because refusals and clean-up later rely on its user,
    // station and session.
    EXPECT_EQ(tasks(QStringLiteral("cAuth_Id = ? AND iSession = ? AND cUser_Id = 'alice' AND cStation = ? AND cAcc_Id = ? AND iYear = 2026"),
                    {id, alice->sessionNumber(), host::SysInfo::stationName(), kAcc}),
              1);
    EXPECT_TRUE(alice->TaskExec(id, -1, 0, g)) << "granted again to its holder";
    // Still one row: registering again is answered with yes but adds no second registration.
    EXPECT_EQ(tasks(), 1);

    // Set to true so that the check below shows the call itself wrote false, and not that an old
    // value was left standing.
    g = true;
    EXPECT_FALSE(bob->TaskExec(id, -1, 0, g));
    EXPECT_FALSE(g);
    // The refusal must tell the clerk whom to ask: the holder's display name and, on the next
    // line, the station. Both sessions run in this process, so the station is the same for both.
    EXPECT_TRUE(bob->LastError().contains(QStringLiteral("爱丽丝"))) << bob->LastError().toStdString();
    EXPECT_TRUE(bob->LastError().contains(host::SysInfo::stationName()));
    // Clears the text of the last refusal, so a later check cannot pass on an old message.
    bob->ResetTaskState();
    EXPECT_TRUE(bob->LastError().isEmpty());
    EXPECT_TRUE(bob->TaskExec(id, 1, 0, g)) << "asking ignores other sessions";

    // bob's release does not touch alice's registration
    EXPECT_TRUE(bob->TaskExec(id, 0, 0, g));
    EXPECT_EQ(tasks(QStringLiteral("iSession = ?"), {alice->sessionNumber()}), 1);

    // a function without the right: every mode refused, nothing registered
    for (int mode : {1, -1, 0}) {
        // Set again in each pass, since the pass before has left it false.
        g = true;
        EXPECT_FALSE(bob->TaskExec(QStringLiteral("Qv0404"), mode, 0, g)) << mode;
        EXPECT_FALSE(g);
        EXPECT_TRUE(bob->LastError().contains(QStringLiteral("分解生成凭证"))) << bob->LastError().toStdString();
    }
    EXPECT_EQ(tasks(QStringLiteral("cAuth_Id = 'Qv0404'")), 0);

    // release by the holder frees it; a second release is harmless
    EXPECT_TRUE(alice->TaskExec(id, 0, 0, g));
    EXPECT_TRUE(alice->TaskExec(id, 0, 0, g));
    // The roles are now swapped: bob holds the function and alice is refused.
    EXPECT_TRUE(bob->TaskExec(id, -1, 0, g));
    EXPECT_FALSE(alice->TaskExec(id, -1, 0, g));

    // log-off drops the holder's rows and its session
    bob->LogOff();
    // bob never released the function himself; his log-off alone removed the registration.
    EXPECT_EQ(tasks(), 0);
    EXPECT_TRUE(alice->TaskExec(id, -1, 0, g));
    alice.reset();  // a normal end logs off too
    EXPECT_EQ(tasks(), 0);
    // Both ways of ending are covered: bob's explicit LogOff and the destructor that ran for
    // alice.
    EXPECT_EQ(sessions(), 0);
}

// Plants rows as killed programs would leave them and checks when they are cleared: on meeting a
// lock, at the next login and on request. A session counts as alive only if its process still
// runs, which needs the station, the process id and the start mark together.
TEST_F(HostLoginTest, DeadSessionsLoseTheirLocksWhereTheyAreMet) {
    db::Connection &c = *d.conn;
    // Several expectations depend on this. A server can tell that a session of another station has
    // ended; without one that cannot be judged from here.
    const bool pg = testdb::onPostgres();
    const QString st = host::SysInfo::stationName();
    auto alice = login(QStringLiteral("alice"), kAlicePw);  // this process: live
    // Writes a session row without any login behind it, so that the station, process id and start
    // mark can be chosen freely. Gives back the new session number.
    auto session = [&](const QString &station, qint64 pid, qint64 mark) {
        return static_cast<int>(c.insertReturningId(
            QStringLiteral("INSERT INTO Oq_Session (cUser_Id, cStation, iPid, iPidStart, cAcc_Id, iYear) "
                           "VALUES ('bob', ?, ?, ?, ?, 2026) RETURNING iSession"),
            {station, pid, mark, kAcc}));
    };
    // Writes a registration row directly, bypassing TaskExec and its check of rights and holders.
    auto task = [&](const QString &id, const QString &station, int s) {
        c.execute(QStringLiteral("INSERT INTO Oq_task (cAuth_Id, cUser_Id, cStation, cAcc_Id, iYear, iSession) VALUES (?, 'bob', ?, ?, 2026, ?)"),
                  {id, station, kAcc, s});
    };
    // desks killed without logging off: one of this station; one whose process id is this
    // process's now (another start); one of another station
    const int killed = testsession::sessionRow(c, QStringLiteral("bob"), false, kAcc);
    const qint64 me = host::OsFacilities::CurrentPid();
    // The process id is alive but the mark is one off: if this process has mark 5000, the row says
    // 5001. Judged by the id alone, the session would wrongly pass as live.
    const int reused = session(st, me, host::OsFacilities::ProcessStartMark(me) + 1);
    const int elsewhere = session(QStringLiteral("OTHERPC"), 999999999, 0);
    task(QStringLiteral("Qv0402"), st, killed);
    task(QStringLiteral("Qv0399"), st, reused);
    task(QStringLiteral("Qv3020"), QStringLiteral("OTHERPC"), elsewhere);

    // the server knows every session; without one only this station's can be judged
    QList<int> dead = {killed, reused};
    if (pg) dead << elsewhere;
    // alice's live session must be absent. The lists are compared in order, so the dead sessions
    // are expected in the order they were written.
    EXPECT_EQ(Users::deadSessions(c), dead);
    // With a station given, only its sessions are looked at; the two dead ones of this station do
    // not appear.
    EXPECT_EQ(Users::deadSessions(c, QStringLiteral("OTHERPC")), pg ? QList<int>{elsewhere} : QList<int>{});

    // the clerk who meets a dead holder's lock gets it; every dead session goes with its rows
    bool g = false;
    // The function is still registered to the killed session, so success means that TaskExec
    // removed the dead holder before deciding.
    EXPECT_TRUE(alice->TaskExec(QStringLiteral("Qv0402"), -1, 0, g)) << alice->LastError().toStdString();
    EXPECT_EQ(tasks(QStringLiteral("cAuth_Id = 'Qv0402' AND iSession = ?"), {alice->sessionNumber()}), 1);
    // The reused session held a different function, Qv0399, and did not stand in alice's way; it
    // must be gone all the same.
    for (int s : {killed, reused}) {
        EXPECT_EQ(tasks(QStringLiteral("iSession = ?"), {s}), 0) << s;
        EXPECT_EQ(testdb::count(c, QStringLiteral("Oq_Session"), QStringLiteral("iSession = ?"), {s}), 0) << s;
    }
    // Without a server the other station's registration stays, as its holder might be alive.
    EXPECT_EQ(tasks(QStringLiteral("iSession = ?"), {elsewhere}), pg ? 0 : 1);

    // a live holder still refuses, naming its user and station
    auto bob = login(QStringLiteral("bob"), kBobPw);
    g = true;
    EXPECT_FALSE(bob->TaskExec(QStringLiteral("Qv0402"), -1, 0, g));
    EXPECT_TRUE(bob->LastError().contains(QStringLiteral("爱丽丝")) && bob->LastError().contains(st)) << bob->LastError().toStdString();

    // a login clears the dead sessions it finds
    const int later = testsession::sessionRow(c, QStringLiteral("bob"), false, kAcc);
    task(QStringLiteral("X1"), st, later);
    // The result is not kept, so this second session of bob ends with the statement. What counts
    // is the clearing done while logging in; the session held in bob goes on.
    login(QStringLiteral("bob"), kBobPw);
    EXPECT_EQ(tasks(QStringLiteral("iSession = ?"), {later}), 0);

    // clearing everything, live sessions too: one station, then all
    const int other = session(QStringLiteral("PC9"), 1, 0);
    task(QStringLiteral("X2"), QStringLiteral("PC9"), other);
    // Unlike the clearing above, this does not ask whether a session is alive: it removes what
    // belongs to the named station.
    const Users::Cleared one = Users::clearLocks(c, QStringLiteral("PC9"));
    EXPECT_EQ(one.sessions, 1);
    EXPECT_EQ(tasks(QStringLiteral("iSession = ?"), {other}), 0);
    // alice's registration of Qv0402 from above survives, since she sits at another station.
    EXPECT_EQ(tasks(QStringLiteral("iSession = ?"), {alice->sessionNumber()}), 1);
    // Without a station the live sessions go too. The objects alice and bob still exist, so their
    // destructors later run when their rows are already gone.
    Users::clearLocks(c);
    EXPECT_EQ(tasks(), 0);
    EXPECT_EQ(sessions(), 0);
}

// QvSCPZ is handled apart from the other ids: each session gets its own row in Oq_SharedTask, so
// two sessions can hold it together.
TEST_F(HostLoginTest, ASharedFunctionIdIsRegisteredPerSessionAndRefusesNoOne) {
    auto alice = login(QStringLiteral("alice"), kAlicePw);
    auto bob = login(QStringLiteral("bob"), kBobPw);
    const QString id = QStringLiteral("QvSCPZ");
    // Counts one session's registrations of one id; the parameters must come in the order id,
    // session.
    const auto shared = [&](const db::Params &p) {
        return testdb::count(*d.conn, QStringLiteral("Oq_SharedTask"), QStringLiteral("cAuth_Id = ? AND iSession = ?"), p);
    };
    bool g = false;
    EXPECT_TRUE(alice->TaskExec(id, -1, 0, g));
    EXPECT_TRUE(bob->TaskExec(id, -1, 0, g)) << bob->LastError().toStdString();
    EXPECT_TRUE(alice->TaskExec(id, -1, 0, g)) << "again for its holder";
    EXPECT_EQ(shared({id, alice->sessionNumber()}), 1);
    EXPECT_EQ(shared({id, bob->sessionNumber()}), 1);
    // A row in Oq_task would make the function exclusive again.
    EXPECT_EQ(tasks(), 0);
    // a release drops only the session's own registration; log-off drops the rest
    EXPECT_TRUE(bob->TaskExec(id, 0, 0, g));
    EXPECT_EQ(shared({id, bob->sessionNumber()}), 0);
    EXPECT_EQ(shared({id, alice->sessionNumber()}), 1);
    // Kept before LogOff, so that the check afterwards does not depend on what the object reports
    // once logged off.
    const int aliceSession = alice->sessionNumber();
    alice->LogOff();
    EXPECT_EQ(shared({id, aliceSession}), 0);
    // every other id stays exclusive
    EXPECT_TRUE(bob->TaskExec(QStringLiteral("Qv0402"), -1, 0, g));
    // A further session of the user alice, in spite of the variable's name. bob's session holds
    // Qv0402, so it is refused.
    auto carol = login(QStringLiteral("alice"), kAlicePw);
    EXPECT_FALSE(carol->TaskExec(QStringLiteral("Qv0402"), -1, 0, g));
}

// Runs the lock holder program as separate processes. Each one logs in, asks for Qv0402, prints
// one line and keeps its session until its input closes or it is killed.
TEST_F(HostLoginTest, TwoProcessesExcludeEachOther) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    auto start = [&](QProcess &p, const QString &user, const QString &pw) {
        // Each start overwrites the previous user's password in the shared environment, so it has
        // to be set and handed to the process before that process starts. The password travels
        // this way and not among the arguments.
        env.insert(QStringLiteral("HOLDER_PASSWORD"), pw);
        p.setProcessEnvironment(env);
        // Five arguments, in the order the helper reads them; with the program name they make the
        // six it insists on.
        p.start(QStringLiteral(LOCK_HOLDER), {d.url, kAcc, kYear, user, QStringLiteral("Qv0402")});
        EXPECT_TRUE(p.waitForStarted());
    };
    auto answer = [](QProcess &p) {
        // Waits for a whole line and not just for some bytes, at most 300 times 100 ms, or 30
        // seconds. If nothing arrives the answer is empty and counts as neither granted nor
        // refused.
        for (int i = 0; i < 300 && !p.canReadLine(); ++i) p.waitForReadyRead(100);
        return QString::fromUtf8(p.readLine()).trimmed();
    };
    // both ask at the same moment: exactly one wins
    QProcess a, b;
    start(a, QStringLiteral("alice"), kAlicePw);
    start(b, QStringLiteral("bob"), kBobPw);
    // Both processes are already running, so the order of reading does not affect who wins.
    const QString ra = answer(a), rb = answer(b);
    // Two yes-or-no values that must differ: the check fails if both were granted and also if both
    // were refused.
    EXPECT_NE(ra.startsWith(QLatin1String("GRANTED")), rb.startsWith(QLatin1String("GRANTED"))) << ra.toStdString() << " / " << rb.toStdString();
    // Which process wins is left to chance, so everything below goes through these references and
    // works for either outcome.
    QProcess &winner = ra.startsWith(QLatin1String("GRANTED")) ? a : b;
    QProcess &loser = &winner == &a ? b : a;
    const QString refusal = &winner == &a ? rb : ra;
    EXPECT_TRUE(refusal.startsWith(QLatin1String("REFUSED"))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(&winner == &a ? QStringLiteral("爱丽丝") : QStringLiteral("bob"))) << refusal.toStdString();
    // The end of its input lets the helper leave its reading loop, log off and exit. Waiting for
    // the exit makes sure its rows are settled before they are counted.
    loser.closeWriteChannel();
    EXPECT_TRUE(loser.waitForFinished(30000));
    EXPECT_EQ(tasks(), 1);

    // the holder dies without logging off; the next login clears it (once the server, where
    // there is one, has seen its connection end)
    winner.kill();
    EXPECT_TRUE(winner.waitForFinished(30000));
    // Killing skips the log-off, so the registration is still there and would block others.
    EXPECT_EQ(tasks(), 1);
    // Asks repeatedly for up to 30 seconds, because a server may notice the lost connection only
    // after a delay. Starting the next login earlier could find the session still counted as live.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Users::deadSessions(*d.conn).size() == 1; }, 30000));
    QProcess c;
    start(c, QStringLiteral("bob"), kBobPw);
    EXPECT_TRUE(answer(c).startsWith(QLatin1String("GRANTED")));
    c.closeWriteChannel();
    EXPECT_TRUE(c.waitForFinished(30000));
    // 0 is the helper's normal end after logging off; a failed login would give 1 and a wrong
    // number of arguments 2.
    EXPECT_EQ(c.exitCode(), 0);
    EXPECT_EQ(tasks(), 0);
    EXPECT_EQ(sessions(), 0);
}

// Period 12 is marked deleted before the login, so the test has a valid period, a deleted one and
// one that never existed.
TEST_F(HostLoginTest, PeriodsOfTheLoginYear) {
    db::Connection &c = *d.conn;
    // a deleted period row is no period
    c.execute(QStringLiteral("UPDATE Oq_Period SET bIsDelete = 1 WHERE cAcc_ID = ? AND iYear = 2026 AND iID = 12"), {kAcc});
    auto l = login(QStringLiteral("alice"), kAlicePw);
    EXPECT_EQ(l->CurPeriod(), 3);
    QDate b, e;
    bool ok = false;
    // The dates come back through b and e, and ok repeats the return value. February 2026 has 28
    // days.
    EXPECT_TRUE(l->GetPeriodDates(2, b, e, 0, ok));
    EXPECT_EQ(b, QDate(2026, 2, 1));
    EXPECT_EQ(e, QDate(2026, 2, 28));
    EXPECT_FALSE(l->GetPeriodDates(12, b, e, 0, ok));
    EXPECT_FALSE(ok);
    // No period 13 was written; it must be refused just like the deleted 12.
    EXPECT_FALSE(l->GetPeriodDates(13, b, e, 0, ok));
    EXPECT_TRUE(l->CheckCodeForYear(201, 2026));
    EXPECT_FALSE(l->CheckCodeForYear(201, 2027));

    HostLogin december;
    // The login itself succeeds although its date lies in the deleted December; only the current
    // period is missing, reported as 0.
    ASSERT_TRUE(december.Login(kAcc, kYear, QStringLiteral("bob"), kBobPw, QDate(2026, 12, 5), d.url));
    EXPECT_EQ(december.CurPeriod(), 0);
}

// Two things decide a data right: the scope text, which switches the limit on or off per kind, and
// the rows written by grantData. The same grants are looked at first with the scope off and then
// with it on.
TEST_F(HostLoginTest, DataRightsFollowTheScopeAndTheGrants) {
    db::Connection &c = *d.conn;
    testdb::insert(c, QStringLiteral("Inventory"), {{QStringLiteral("cInvCode"), QStringLiteral("A1")}});
    testdb::insert(c, QStringLiteral("Inventory"), {{QStringLiteral("cInvCode"), QStringLiteral("B2")}});
    // For Inventory the rights list is expected to hold the row's iid, whereas grants and single
    // checks use the code.
    const QString iidB2 = c.scalar(QStringLiteral("SELECT iid FROM Inventory WHERE cInvCode = 'B2'")).toString();
    // The spelling of the kind and the right varies on purpose across these grants and the queries
    // below: case must not matter. The codes are given as 03, 01 and expected back in sorted
    // order.
    Users::grantData(c, QStringLiteral("alice"), QStringLiteral("warehouse"), QStringLiteral("W"), {QStringLiteral("03"), QStringLiteral("01")});
    // A code with a quote in it shows that codes are handled as data and do not break the
    // statement they end up in.
    Users::grantData(c, QStringLiteral("alice"), QStringLiteral("Warehouse"), QStringLiteral("R"), {QStringLiteral("0'2")});
    Users::grantData(c, QStringLiteral("alice"), QStringLiteral("Inventory"), QStringLiteral("r"), {QStringLiteral("B2")});
    Users::grantData(c, QStringLiteral("alice"), QStringLiteral("User"), QStringLiteral("R"), {QStringLiteral("bob")});

    auto l = login(QStringLiteral("alice"), QString(kAlicePw));
    // Ownership moves from the unique pointer to a shared one, because CommonLogin shares the
    // login with the test, which goes on changing its scope text.
    std::shared_ptr<HostLogin> shared(l.release());
    host::CommonLogin common(shared);
    EXPECT_EQ(common.ModuleCode(), QStringLiteral("Qv"));
    EXPECT_EQ(common.Login(), shared);

    // scope off: no limit whatever the grants
    shared->setAuthString(QStringLiteral("warehouse=False,department=False,inventory=False,user=False,vendor = False,customer = False"));
    EXPECT_EQ(common.GetAuthIds(QStringLiteral("Warehouse"), QStringLiteral("W")), AuthIds::unlimited());
    EXPECT_TRUE(common.CheckCode(QStringLiteral("warehouse"), QStringLiteral("99"), QStringLiteral("W")));
    // The code given as " 98" comes back as "98": the result holds trimmed codes.
    EXPECT_EQ(common.CodesHeld(QStringLiteral("warehouse"), {QStringLiteral("99"), QStringLiteral(" 98")}, QStringLiteral("W")),
              QSet<QString>({QStringLiteral("99"), QStringLiteral("98")}));

    // The kinds with '0' do not behave as with False: Vendor's list is expected to be unlimited,
    // yet a customer code is refused in the checks below.
    shared->setAuthString(QStringLiteral("warehouse='1' ,department='1',inventory='1',user='1',vendor = '0',customer = '0'"));
    struct Case { QString kind, right; AuthIds ids; };
    // An empty right asks for any right, so Warehouse gives R and W together: 0'2, 01 and 03. A
    // user with grants of the kind but none for the right asked gets an empty list, as for
    // Inventory with W, which allows nothing and is the opposite of unlimited.
    const Case lists[] = {
        {QStringLiteral("Warehouse"), QStringLiteral("W"), AuthIds::only({QStringLiteral("01"), QStringLiteral("03")})},
        {QStringLiteral("Warehouse"), QString(), AuthIds::only({QStringLiteral("0'2"), QStringLiteral("01"), QStringLiteral("03")})},
        {QStringLiteral("Department"), QStringLiteral("W"), AuthIds::unlimited()},  // no rows of the kind: not limited
        {QStringLiteral("Inventory"), QStringLiteral("W"), AuthIds::only({})},
        {QStringLiteral("Inventory"), QString(), AuthIds::only({iidB2})},
        {QStringLiteral("User"), QStringLiteral("R"), AuthIds::only({QStringLiteral("bob")})},
        {QStringLiteral("User"), QStringLiteral("W"), AuthIds::only({})},
        {QStringLiteral("Vendor"), QStringLiteral("W"), AuthIds::unlimited()},
    };
    for (const Case &k : lists) {
        const AuthIds got = common.GetAuthIds(k.kind, k.right);
        EXPECT_EQ(got.limited, k.ids.limited) << k.kind.toStdString() << " " << k.right.toStdString();
        EXPECT_EQ(got.ids, k.ids.ids) << k.kind.toStdString() << " " << k.right.toStdString();
    }
    struct Check { QString kind, code, right; bool ok; };
    // 0'2 was granted with R alone, so it passes for R and fails for W. Department passes for any
    // code, as alice has no rows of that kind.
    const Check checks[] = {
        {QStringLiteral("warehouse"), QStringLiteral("01"), QStringLiteral("W"), true},
        {QStringLiteral("warehouse"), QStringLiteral("0'2"), QStringLiteral("W"), false},
        {QStringLiteral("warehouse"), QStringLiteral("0'2"), QStringLiteral("R"), true},
        {QStringLiteral("warehouse"), QStringLiteral("09"), QStringLiteral("R"), false},
        {QStringLiteral("department"), QStringLiteral("09"), QStringLiteral("W"), true},
        {QStringLiteral("inventory"), QStringLiteral("B2"), QStringLiteral("R"), true},
        {QStringLiteral("inventory"), QStringLiteral("A1"), QStringLiteral("R"), false},
        {QStringLiteral("customer"), QStringLiteral("C1"), QStringLiteral("R"), false},
    };
    for (const Check &k : checks) {
        QString code = k.code;
        QVariant ok;
        EXPECT_EQ(common.CheckCode(k.kind, code, k.right, {}, ok), k.ok) << k.kind.toStdString() << " " << k.code.toStdString();
        // This overload answers twice, and both answers must agree.
        EXPECT_EQ(ok.toBool(), k.ok);
    }
    // many codes asked together: each answered as when asked alone
    const QStringList many{QStringLiteral(" 01 "), QStringLiteral("0'2"), QStringLiteral("03"), QStringLiteral("09"),
                           QStringLiteral("B2"), QStringLiteral("A1"), QStringLiteral("bob")};
    // The codes are mixed across kinds, so each question also meets codes that belong elsewhere.
    // "shelf" is no known kind, yet both ways of asking must still agree on it.
    const std::pair<const char *, const char *> asks[] = {{"warehouse", "W"}, {"warehouse", "R"}, {"department", "W"}, {"inventory", "R"},
                                                          {"inventory", "W"}, {"user", "R"}, {"customer", "R"}, {"shelf", "R"}};
    for (const auto &[kind, right] : asks) {
        // The expected set is built by asking CheckCode for each code, not written out, so the two
        // functions are held to each other. Codes are trimmed here since CodesHeld returns them
        // so.
        QSet<QString> alone;
        for (const QString &code : many)
            if (common.CheckCode(QString::fromLatin1(kind), code, QString::fromLatin1(right))) alone.insert(code.trimmed());
        EXPECT_EQ(common.CodesHeld(QString::fromLatin1(kind), many, QString::fromLatin1(right)), alone) << kind << " " << right;
    }

    // refused grants change nothing
    const int before = testdb::count(c, QStringLiteral("Oq_UserDataRight"));
    // In order: unknown kind, unknown right, unknown user, and a blank code following a good one.
    // The unary plus turns each lambda into a plain function pointer; without it they would have
    // different types and could not share one list.
    for (auto f : {+[](db::Connection &c) { Users::grantData(c, QStringLiteral("alice"), QStringLiteral("Shelf"), QStringLiteral("R"), {QStringLiteral("1")}); },
                   +[](db::Connection &c) { Users::grantData(c, QStringLiteral("alice"), QStringLiteral("User"), QStringLiteral("X"), {QStringLiteral("1")}); },
                   +[](db::Connection &c) { Users::grantData(c, QStringLiteral("ghost"), QStringLiteral("User"), QStringLiteral("R"), {QStringLiteral("1")}); },
                   +[](db::Connection &c) { Users::grantData(c, QStringLiteral("alice"), QStringLiteral("User"), QStringLiteral("R"), {QStringLiteral("ok"), QStringLiteral(" ")}); }})
        EXPECT_THROW(f(c), db::DbError);
    // The last case matters most here: its first code is fine, so an unchanged count shows that a
    // grant is written completely or not at all.
    EXPECT_EQ(testdb::count(c, QStringLiteral("Oq_UserDataRight")), before);
}

// Bad input must throw and leave nothing half written; the valid calls after it show what is
// stored.
TEST_F(HostLoginTest, UserAdministrationRefusesBadInput) {
    db::Connection &c = *d.conn;
    // Refused in turn: an empty password, an id with a leading blank, an id already taken and, for
    // the rights, a user who does not exist.
    EXPECT_THROW(Users::addUser(c, QStringLiteral("carol"), {}, QString()), db::DbError);
    EXPECT_THROW(Users::addUser(c, QStringLiteral(" carol"), {}, QStringLiteral("pw")), db::DbError);
    EXPECT_THROW(Users::addUser(c, QStringLiteral("alice"), {}, QStringLiteral("pw")), db::DbError);
    EXPECT_THROW(Users::grantFunctions(c, QStringLiteral("ghost"), {QStringLiteral("QvSCPZ")}), db::DbError);
    // Needed for the next step as well: a leftover carol would make the valid addUser below fail
    // as a duplicate.
    EXPECT_FALSE(Users::exists(c, QStringLiteral("carol")));

    // the default strength is what is stored, and the password works
    Users::addUser(c, QStringLiteral("carol"), {}, QStringLiteral("Carol-Pw"));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT iIterations FROM Oq_UserSecret WHERE cUser_Id = 'carol'")).toInt(),
              host::PasswordDigest::kDefaultIterations);
    EXPECT_TRUE(Users::checkPassword(c, QStringLiteral("carol"), QStringLiteral("Carol-Pw")));
    // Passwords are compared with regard to case.
    EXPECT_FALSE(Users::checkPassword(c, QStringLiteral("carol"), QStringLiteral("carol-pw")));
    // two users with one password get different digests
    Users::setPassword(c, QStringLiteral("bob"), QStringLiteral("Carol-Pw"), kFastIterations);
    // The one match is carol's own row; a count of 2 would mean bob's digest equals hers.
    EXPECT_EQ(testdb::count(c, QStringLiteral("Oq_UserSecret"), QStringLiteral("cHash = (SELECT cHash FROM Oq_UserSecret WHERE cUser_Id = 'carol')")), 1);
}

} // namespace
