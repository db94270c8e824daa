/*
 * Sorts database errors into the kinds of the driver's table, names the clerks' users and prepares
 * an account for the opening books. A kind travels through a clerk's log as a word: errorKindName
 * gives the word and errorKindByName turns it back when the driver reads the log, both from one
 * table. writeOpeningAccount expects a database that already has its tables and demo data, and
 * changes it in a single transaction.
 */
#include "LoadBench.h"

#include "host/Users.h"

namespace loadbench {

// The first match wins, so a text that mentions both a deadlock and a lock timeout is a Deadlock.
// Codes are tested along with the texts, so code 5 with an empty text is still Lock; only when
// nothing matches does an empty text mean None.
ErrorKind errorKindOf(const QString &text, const QString &nativeCode) {
    const QString t = text.toLower();
    if (nativeCode == QLatin1String("40P01") || t.contains(QLatin1String("deadlock"))) return ErrorKind::Deadlock;
    if (nativeCode == QLatin1String("40001") || t.contains(QLatin1String("could not serialize"))) return ErrorKind::Serialization;
    // refusals that name a holder, lock timeouts and SQLite's busy writer
    if (nativeCode == QLatin1String("55P03") || nativeCode == QLatin1String("5") || nativeCode == QLatin1String("6") ||
        t.contains(QLatin1String("lock refused")) || t.contains(QLatin1String("lock timeout")) ||
        t.contains(QLatin1String("database is locked")) || t.contains(QLatin1String("lock not available")))
        return ErrorKind::Lock;
    return text.isEmpty() ? ErrorKind::None : ErrorKind::Other;
}

namespace {
// In the order of ErrorKind, whose value is the index. A new kind needs its word here and a higher
// bound in errorKindByName.
const char *const kKindNames[] = {"ok", "lock", "deadlock", "serialization", "other"};
}

const char *errorKindName(ErrorKind k) { return kKindNames[int(k)]; }

ErrorKind errorKindByName(const QString &name) {
    for (int i = 0; i < 5; ++i)
        if (name == QLatin1String(kKindNames[i])) return ErrorKind(i);
    // An unknown word counts as an error, not as a success.
    return ErrorKind::Other;
}

QString clerkUser(int index) { return QStringLiteral("clerk%1").arg(index + 1); }

void writeOpeningAccount(db::Connection &c) {
    db::Transaction tx(c);
    const auto option = [&](const char *module, const char *name, const QString &value) {
        c.execute(QStringLiteral("INSERT INTO AccInformation (cSysID, cName, cValue) VALUES (?, ?, ?) "
                                 "ON CONFLICT (cSysID, cName) DO UPDATE SET cValue = excluded.cValue"),
                  {QString::fromLatin1(module), QString::fromLatin1(name), value});
    };
    // a first costing year from March, by inventory, not posted
    option("Qv", "dQvStartDate", QStringLiteral("%1-03-01").arg(kYear));
    option("Qv", "dQvFirstDate", QStringLiteral("%1-03-01").arg(kYear));
    option("Mz", "dMzStartDate", QStringLiteral("%1-01-01").arg(kYear));
    option("Pn", "dPnFirstDate", QStringLiteral("%1-01-01").arg(kYear));
    option("Qv", "cEstimate", QStringLiteral("月初回冲"));
    option("Qv", "cValueStyle", QStringLiteral("按存货核算"));
    option("Qv", "bKovin", QStringLiteral("False"));
    option("Kq", "dStartDate", QString());
    // nothing booked after the opening, so that the undo may run
    for (const char *t : {"Qv_Subsidiary", "Qv_EnSubsidiary", "JustInVouch", "CostJustVouch", "Qv_Summary"})
        c.execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
    c.execute(QStringLiteral("DELETE FROM Dz_mend WHERE iYear < ?"), {kYear});
    c.execute(QStringLiteral("UPDATE Dz_mend SET bFlag_Qv = 0 WHERE iYear = ?"), {kYear});
    // A plain INSERT, as for the inventories LI0 to LI3 below: where these codes are primary keys,
    // a second call on the same database fails.
    c.execute(QStringLiteral("INSERT INTO Warehouse (cWhCode, cWhName, cWhValueStyle) VALUES (?, 'load', '全月平均法')"),
              {QString::fromLatin1(kOpeningWarehouse)});
    for (int i = 0; i < kOpeningRows; ++i)
        c.execute(QStringLiteral("INSERT INTO Inventory (cInvCode, cInvName, cValueType) VALUES (?, 'load', '全月平均法')"),
                  {QStringLiteral("LI%1").arg(i)});
    // the demo's digest costs seconds a login: a clerk's login should not
    host::Users::setPassword(c, QStringLiteral("demo"), kPassword, 1000);
    tx.commit();
}

} // namespace loadbench
