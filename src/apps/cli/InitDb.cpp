/*
 * Brings a database to the current schema and fills in the rows a costing database starts with, on
 * request with a demo account and its user. initDatabase is the entry that ties the steps
 * together: it checks its arguments, then runs migration, option rows and demo inside one
 * transaction. The write functions open no transaction of their own, so a caller that uses them
 * directly decides what is committed together. Steps that may meet existing data either skip it or
 * replace it, as noted at each.
 */
#include "InitDb.h"

#include "db/Migrations.h"
#include "host/Users.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace admin {

// A COSTING_DB that is set but empty is treated as unset. With a data folder of /data the result
// is sqlite:/data/costing/costing.db; the folder is not created here.
QString defaultDatabase() {
    const QByteArray env = qgetenv("COSTING_DB");
    if (!env.isEmpty()) return QString::fromUtf8(env);
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.local/share");
    return QStringLiteral("sqlite:") + dir + QStringLiteral("/costing/costing.db");
}

void writeOptionRows(db::Connection &c) {
    // The script is a Qt resource, and a program built without it skips this step instead of
    // failing.
    if (QFile::exists(QStringLiteral(":/schema/seed/options.sql")))
        db::applyScript(c, db::schemaResource(QStringLiteral("seed/options.sql")));
}

// Replaces the year's calendar: twelve periods for the account and twelve month-end rows with
// their flags at 0. Dz_mend has no account in its key here, so the delete takes every row of the
// year, closing flags and a period 0 row included. Calling it on a year in use therefore reopens
// its months.
void writeYearRows(db::Connection &c, const QString &accId, int year) {
    db::Statement period(c, QStringLiteral(
        "INSERT INTO Oq_Period (cAcc_ID, iYear, iID, dBegin, dEnd, bIsDelete) VALUES (?, ?, ?, ?, ?, 0)"));
    db::Statement mend(c, QStringLiteral(
        "INSERT INTO Dz_mend (iYear, iPeriod, iyPeriod, bFlag, bFlag_Qv, bFlag_Mz) VALUES (?, ?, ?, 0, 0, 0)"));
    c.execute(QStringLiteral("DELETE FROM Oq_Period WHERE cAcc_ID = ? AND iYear = ?"), {accId, year});
    c.execute(QStringLiteral("DELETE FROM Dz_mend WHERE iYear = ?"), {year});
    for (int m = 1; m <= 12; ++m) {
        const QDate begin(year, m, 1);
        // The last day is found by going to the next month's first day and one back, which handles
        // month lengths and leap years: February 2024 goes to 2024-03-01 and then to 2024-02-29.
        period.execute({accId, year, m, db::dateParam(begin), db::dateParam(begin.addMonths(1).addDays(-1))});
        // iyPeriod joins year and month into one sortable number: 2024 and 3 give 202403.
        mend.execute({year, m, year * 100 + m});
    }
    // 0 not opened, 1 opened, 2 adjust-opened; IsFxAccount exists only while itemized openings are posted
    c.execute(QStringLiteral(
                  "INSERT INTO AccInformation_Year (cSysID, cName, cCaption, cType, cValue, cDefault, iYear, bVisible, bEnable) "
                  "VALUES ('Qv', 'OpenAccFlag', ?, 'integer', '0', '0', ?, 1, 1) ON CONFLICT (cSysID, cName, iYear) DO NOTHING"),
              {QStringLiteral("存货核算开账标志_0未开帐_1开账_2调整开账"), year});
}

// Value and default both get 1 January of the year. A conflict on module and name leaves the
// stored row alone, so dates already set survive a second call.
void writeStartDates(db::Connection &c, int year) {
    const QString first = db::dateText(QDate(year, 1, 1));
    struct StartDate { const char *module, *name, *caption; };
    static const StartDate dates[] = {
        {"Qv", "dQvStartDate", "存货核算启用日期"}, {"Qv", "dQvFirstDate", "存货核算建账日期"},
        {"Wj", "dWjStartDate", "库存管理启用日期"}, {"Kq", "dSALEStartDate", "销售管理启用日期"},
        {"Kq", "dStartDate", "销售管理建账日期"},  {"Mz", "dMzStartDate", "采购管理启用日期"},
        {"Pn", "dPnFirstDate", "应付管理启用日期"}, {"Vj", "dVjFirstDate", "进口管理启用日期"},
        {"Jq", "dJqStartDate", "应付款启用日期"},   {"Jq", "dJqFirstDate", "应付款建账日期"}};
    db::Statement ins(c, QStringLiteral(
        "INSERT INTO AccInformation (cSysID, cName, cCaption, cValue, cDefault, cType) VALUES (?, ?, ?, ?, ?, 'date') "
        "ON CONFLICT (cSysID, cName) DO NOTHING"));
    for (const StartDate &d : dates)
        ins.execute({QString::fromUtf8(d.module), QString::fromUtf8(d.name), QString::fromUtf8(d.caption), first, first});
}

// Goes by the account number alone, so an existing account 001 counts as the demo whatever it
// contains.
bool demoPresent(db::Connection &c) {
    return c.scalar(QStringLiteral("SELECT count(*) FROM Oq_Account WHERE cAcc_Id = ?"), {QStringLiteral("001")}).toInt() > 0;
}

// Expects a database without the demo; initDatabase asks demoPresent first. In the closing UPDATE
// a last posting month of 4 closes months 1 to 3. Without postings COALESCE gives 1, so no month
// is closed, and the BETWEEN keeps the period 0 row out.
void writeDemo(db::Connection &c, int year) {
    // The script's placeholders are filled from the year. For 2023 they become 2023, 2022, 2024
    // and, for the end of the next February, 29.
    if (QFile::exists(QStringLiteral(":/schema/demo/demo.sql")))
        db::applyScript(c, db::schemaResource(QStringLiteral("demo/demo.sql")),
                        {{QStringLiteral("{{YEAR}}"), QString::number(year)},
                         {QStringLiteral("{{PREVYEAR}}"), QString::number(year - 1)},
                         {QStringLiteral("{{NEXTYEAR}}"), QString::number(year + 1)},
                         {QStringLiteral("{{NEXTFEBEND}}"), QString::number(QDate(year + 1, 2, 1).daysInMonth())}});
    // Must run before the period 0 row is inserted below, because it deletes the year's rows from
    // Dz_mend.
    writeYearRows(c, QStringLiteral("001"), year);
    writeStartDates(c, year);
    // purchasing and payables started with the costing module and have posted their openings, so
    // the costing openings may be posted after them
    c.execute(QStringLiteral("INSERT INTO Dz_mend (iYear, iPeriod, iyPeriod, bFlag, bFlag_Qv, bFlag_Mz) VALUES (?, 0, ?, 1, 0, 1)"),
              {year, year * 100});
    // the ledgers hold postings up to the demo's last posting month, so the months before it are
    // closed for costing and that month is the current one: a voucher dated in it may follow them
    c.execute(QStringLiteral("UPDATE Dz_mend SET bFlag_Qv = 1 WHERE iYear = ? AND iPeriod BETWEEN 1 AND 12 AND iPeriod < "
                             "(SELECT COALESCE(MAX(iMonth), 1) FROM Qv_Subsidiary WHERE iYear = ?)"),
              {year, year});
}

QString demoPasswordFromEnvironment() { return QString::fromUtf8(qgetenv("COSTING_DEMO_PASSWORD")); }

// The password is used just when the user is created. The rights are granted on each call, so a
// demo user who lost some gets them back.
void writeDemoUser(db::Connection &c, const QString &password) {
    const QString demo = QStringLiteral("demo");
    if (!host::Users::exists(c, demo)) host::Users::addUser(c, demo, QStringLiteral("演示用户"), password);
    host::Users::grantFunctions(c, demo, {QString::fromLatin1(host::Users::kAllFunctions)});
}

void initDatabase(db::Connection &c, bool demo, int year, const Progress &progress, const QString &demoPassword) {
    auto say = [&](const QString &s) {
        if (progress) progress(s);
    };
    // The upper bound keeps year + 1, which writeDemo puts into its script, within four digits.
    if (year < 1900 || year > 9998)
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("year %1 is out of range").arg(year));
    // A password passed in wins over the environment. The check below comes before the
    // transaction, so a refusal touches nothing.
    const QString password = demoPassword.isEmpty() ? demoPasswordFromEnvironment() : demoPassword;
    if (demo && password.isEmpty())
        throw db::DbError(db::DbError::Kind::Usage,
                          QStringLiteral("the demo user needs a password: give --demo-password or set COSTING_DEMO_PASSWORD"));
    db::Transaction tx(c);
    // The version is read on both sides of the migration so that the message can tell an upgrade
    // from a schema that was already current.
    const int before = db::schemaVersion(c);
    db::migrate(c);
    const int after = db::schemaVersion(c);
    say(before == after ? QStringLiteral("schema is at version %1").arg(after)
                        : QStringLiteral("schema brought from version %1 to %2").arg(before).arg(after));
    writeOptionRows(c);
    say(QStringLiteral("option rows written"));
    if (demo) {
        // An account that is present is not rewritten, even when another year is asked for. The
        // user below is handled separately and is written in both cases.
        if (demoPresent(c)) {
            say(QStringLiteral("demo account 001 is already present; left as it is"));
        } else {
            writeDemo(c, year);
            say(QStringLiteral("demo account 001 written for %1").arg(year));
        }
        // Has to be asked before writeDemoUser, which creates a missing user; afterwards the
        // answer would be true either way.
        const bool userPresent = host::Users::exists(c, QStringLiteral("demo"));
        writeDemoUser(c, password);
        say(userPresent ? QStringLiteral("demo user is already present; its password is left as it is")
                        : QStringLiteral("demo user written"));
    }
    // The progress messages above are sent before this commit, so a listener may have heard of
    // steps that a later failure undoes.
    tx.commit();
}

} // namespace admin
