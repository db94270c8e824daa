// costing import: its exit codes, summary and reply file, in the program's own process with a
// login on the test database, and once through the real program with a password on stdin.
#include "BridgewellFixture.h"
#include "ImportCommand.h"

#include <QProcess>

using namespace bwtest;

namespace {

// Runs the command inside the test process: file() puts the input into a temporary directory, and
// runCommand() passes the arguments on with a login function that uses the fixture's database. The
// directory lives as long as the test, so input and reply files stay readable throughout.
class Command : public ImportTest {
protected:
    QString file(const QString &name, const QByteArray &bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The QFile closes when it goes out of scope here, so the bytes are on disk before the
        // caller uses the path.
        return path;
    }
    int runCommand(const QStringList &args, QString *outText = nullptr, QString *errText = nullptr, bool loginOk = true) {
        QString o, e;
        QTextStream out(&o), err(&e);
        // Takes the place of the real login and looks at neither user nor password; loginOk alone
        // decides. A null result with a reason set is how a failed login reaches the command.
        const cli::LoginFn fn = [&](const cli::BatchLoginArgs &a, QString *why) -> std::unique_ptr<host::HostLogin> {
            if (!loginOk) {
                *why = QStringLiteral("wrong password");
                return {};
            }
            // Without a valid --date the login falls on 15 January of the requested year.
            return logIn(a.date.isValid() ? a.date : QDate(a.year, 1, 15), a.year);
        };
        const int rc = cli::importCommand(QStringList {QStringLiteral("import")} + args, out, err, fn);
        out.flush();
        err.flush();
        if (outText) *outText = o;
        if (errText) *errText = e;
        return rc;
    }
    QTemporaryDir dir;
};

TEST_F(Command, ExitCodes) {
    const QString good = file(QStringLiteral("good.xml"), document(QStringLiteral("add"), {QStringLiteral("<cWhCode>W1</cWhCode><cInvHead>140301</cInvHead>")}).toUtf8());
    // WP is imported and ZZ refused, which makes this the partly refused document. It is used
    // twice: the second time WP exists already and both records are refused.
    const QString mixed = file(QStringLiteral("mixed.xml"), document(QStringLiteral("add"), {QStringLiteral("<cWhCode>WP</cWhCode><cInvHead>140301</cInvHead>"),
                                                                                            QStringLiteral("<cWhCode>ZZ</cWhCode><cInvHead>140301</cInvHead>")})
                                                                .toUtf8());
    // E9 announces a three-byte UTF-8 sequence, but a tag follows it, so the file cannot be
    // decoded.
    const QString latin = file(QStringLiteral("latin.xml"), QByteArray("<zkinterface proc=\"add\">caf\xE9</zkinterface>"));
    const QStringList kind {QStringLiteral("--kind"), QStringLiteral("inventory-accounts"), QStringLiteral("--user"), QStringLiteral("clerk"),
                            QStringLiteral("--year"), QString::number(kYear)};
    // Code 2 stands for wrong arguments, 1 for a document or login refused as a whole, 3 for some
    // records refused and 0 for all imported. The order of the rows matters: the last two leave W1
    // and WP in the table, and the checks after the loop count on them.
    const struct {
        const char *name;
        QStringList args;
        int code;
        const char *says;
    } cases[] = {
        {"no kind", {good, QStringLiteral("--user"), QStringLiteral("clerk")}, 2, "--kind"},
        {"unknown kind", {good, QStringLiteral("--kind"), QStringLiteral("prices"), QStringLiteral("--user"), QStringLiteral("clerk")}, 2, "--kind"},
        {"no user", {good, QStringLiteral("--kind"), QStringLiteral("opening")}, 2, "--user"},
        {"no file", QStringList {dir.filePath(QStringLiteral("none.xml"))} + kind, 2, "no file"},
        {"bad date", QStringList {good, QStringLiteral("--date"), QStringLiteral("15.1.2026")} + kind, 2, "--date"},
        {"not utf-8", QStringList {latin} + kind, 1, "UTF-8"},
        {"all imported", QStringList {good} + kind, 0, ""},
        {"some refused", QStringList {mixed} + kind, 3, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString out, err;
        EXPECT_EQ(runCommand(c.args, &out, &err), c.code) << err.toStdString();
        // Codes 0 and 3 are results and not failures, so their rows name no message and only the
        // exit code is checked.
        if (c.code == 1 || c.code == 2) {
            EXPECT_TRUE(err.contains(QString::fromUtf8(c.says))) << err.toStdString();
            EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();  // a failure is one line
        }
    }
    QString out, err;
    EXPECT_EQ(runCommand(QStringList {good} + kind, &out, &err, false), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("wrong password")));
    // the second import of the same key is refused, listed, and the reply is written
    const QString reply = dir.filePath(QStringLiteral("reply.xml"));
    // Even with nothing imported the exit code stays 3, because the document itself was accepted
    // and its records were judged one by one.
    EXPECT_EQ(runCommand(QStringList {mixed, QStringLiteral("--reply"), reply} + kind, &out, &err), 3);
    EXPECT_TRUE(out.contains(QStringLiteral("refused 仓库编码：WP， ， : 对照关系已经存在，无法插入新记录。"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("0 imported, 2 refused"))) << out.toStdString();
    QFile f(reply);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(parseReply(QString::fromUtf8(f.readAll())).count(101), 2);
    // Progress goes to the error stream and the summary to the output, so the summary can be piped
    // on without it.
    EXPECT_TRUE(err.contains(QStringLiteral("progress 2/2")));

    // a refused document: one line, exit 1, nothing changed
    closeDecember();
    // Here mid(2) drops the first two arguments, --kind and its value, so that another kind can be
    // given while user and year stay.
    EXPECT_EQ(runCommand(QStringList {QStringLiteral("--kind"), QStringLiteral("counter-accounts")} + QStringList {good} + kind.mid(2), &out, &err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("12月份已结账"))) << err.toStdString();
    // Still W1 and WP from the loop; neither the repeated import nor the refused document changed
    // the table.
    EXPECT_EQ(count(QStringLiteral("Qv_HeadSet")), 2);

    // a file over the size limit is refused before it is read
    host::UserSettings s;
    s.SaveSetting(QStringLiteral("XmlImport"), QStringLiteral("MaxBytes"), QStringLiteral("50"));
    s.store().sync();
    EXPECT_EQ(runCommand(QStringList {good} + kind, &out, &err), 1);
    // Removed before the message is checked, as the stored limit would otherwise refuse the files
    // of later tests too.
    s.store().remove(QStringLiteral("XmlImport"));
    s.store().sync();
    EXPECT_TRUE(err.contains(QStringLiteral("limit of 50 bytes"))) << err.toStdString();
}

TEST_F(Command, TheProgramLogsInAndLoadsTheImportByClassName) {
    // Drops the fixture's login, since the child process makes its own from the password it reads.
    login.reset();
    const QString good = file(QStringLiteral("good.xml"), document(QStringLiteral("add"), {QStringLiteral("<cWhCode>W1</cWhCode><cInvHead>140301</cInvHead>")}).toUtf8());
    const auto costing = [&](const QByteArray &password, QString *err) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Passes on this process's configuration directory, so the child reads its settings from
        // the same place as the test.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(COSTING_CLI), {QStringLiteral("import"), good, QStringLiteral("--kind"), QStringLiteral("inventory-accounts"),
                                             QStringLiteral("--user"), QStringLiteral("clerk"), QStringLiteral("--db"), d.url,
                                             QStringLiteral("--date"), QStringLiteral("2026-01-15")});
        p.write(password + '\n');
        // Closing the channel after the password line gives the child an end of input, so it
        // cannot sit waiting for more.
        p.closeWriteChannel();
        // The exit code and the full error text are there only once the process has ended. The
        // limit of 60 seconds keeps a hanging program from blocking the test run.
        EXPECT_TRUE(p.waitForFinished(60000));
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    QString err;
    EXPECT_EQ(costing("nope", &err), 1);
    // No line break inside the trimmed text means that the failed login was reported in a single
    // line.
    EXPECT_EQ(err.trimmed().count(QLatin1Char('\n')), 0) << err.toStdString();
    EXPECT_EQ(costing("pw", &err), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("progress 1/1"))) << err.toStdString();
    // Looks in the database itself and does not rely on what the program printed. No --year was
    // given, so the year of the row comes from the date, and kYear has to be 2026 for this to
    // hold.
    EXPECT_EQ(count(QStringLiteral("Qv_HeadSet"), QStringLiteral("cWhCode = 'W1' AND iYear = ?"), {kYear}), 1);
}

} // namespace
