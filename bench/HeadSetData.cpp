/*
 * Builds the chart, the classes and the set-up rows from plain counters and shared code formats,
 * so the rows name classes and accounts that the other two writers store. The two writers only
 * insert and delete nothing first.
 */
#include "HeadSetData.h"

#include "setup/HeadSetLayout.h"

namespace bench {

namespace {

constexpr int kAccounts = 400;

// The index wraps after 400, so it stays within the accounts writeChart stores: 0 and 400 both
// give BA0001.
QString account(int i) { return QStringLiteral("BA%1").arg(i % kAccounts + 1, 4, 10, QLatin1Char('0')); }

} // namespace

void writeChart(db::Connection &c, int year) {
    db::Transaction tx(c);
    db::Statement ins(c, QStringLiteral("INSERT INTO Code (iYear, cCode, cCode_Name, bEnd) VALUES (?, ?, ?, 1)"));
    for (int i = 0; i < kAccounts; ++i) ins.execute({year, account(i), QStringLiteral("科目%1").arg(i + 1)});
    tx.commit();
}

void writeClasses(db::Connection &c, int count) {
    db::Transaction tx(c);
    db::Statement ins(c, QStringLiteral("INSERT INTO InventoryClass (cInvCCode, cInvCName, iInvCGrade) VALUES (?, ?, 1)"));
    for (int i = 1; i <= count; ++i)
        ins.execute({QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("分类%1").arg(i)});
    tx.commit();
}

QVector<ledgerwick::headset::InventoryRow> setupRows(int count) {
    const int width = static_cast<int>(ledgerwick::headset::insertAccountColumns().size());
    QVector<ledgerwick::headset::InventoryRow> rows;
    rows.reserve(count);
    for (int i = 1; i <= count; ++i) {
        ledgerwick::headset::InventoryRow r;
        r.classCode = QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0'));
        // Class 1 fills positions 2, 5, 8 and so on; position 2 takes index 1 * 7 + 2 = 9, which
        // is BA0010. Other positions hold empty text.
        for (int a = 0; a < width; ++a) r.accounts << ((a + i) % 3 == 0 ? account(i * 7 + a) : QString());
        rows << r;
    }
    return rows;
}

void writeSetup(db::Connection &c, int year, const QVector<ledgerwick::headset::InventoryRow> &rows) {
    ledgerwick::headset::HeadSetStore(c, year).saveInventory(rows);
}

} // namespace bench
