/*
 * Gathers the figures for comparing the costing ledger (Qv columns) with the general ledger (Dz
 * columns) by account, and writes the differences. The Input functions append grouped rows to a
 * base table, where an account may have several rows, each filling the columns of one side.
 * MergeWithNames then folds them into one row per account with its closing figures, and FillResult
 * subtracts the sides, sets the balance flags and fills the result table. The costing side has to
 * be in the base table before InputGeneralLedger runs, since that takes its accounts from there.
 * SQL text and bound values are built side by side throughout, so their order must agree.
 */
#include "reconcile/ModInputData.h"

#include "db/DbError.h"
#include "db/Tuning.h"
#include "db/WorkTable.h"
#include "host/HostError.h"
#include "messages/MessageService.h"
#include "reconcile/ModRpt.h"

namespace quillrun {

namespace {

// Column names are put together from these parts: "Qv", "Qc" and money give QvQcMoney. The table
// definition and the later statements share them, so a change here renames the columns in both.
const char *const kSides[] = {"Qv", "Dz", "DIF"};
const char *const kWhens[] = {"Qc", "Debit", "Credit", "Qm"};

QString col(const char *side, const char *when, bool money) {
    return QString::fromLatin1(side) + QString::fromLatin1(when) + (money ? QStringLiteral("Money") : QStringLiteral("Quantity"));
}

// The order matters: the grouped selects deliver account, opening, debit and credit, each as
// amount then quantity, and are inserted by position. The other side's columns stay null in these
// rows.
const QString kCostingColumns = QStringLiteral(
    "(cCode, QvQcMoney, QvQcQuantity, QvDebitMoney, QvDebitQuantity, QvCreditMoney, QvCreditQuantity)");
const QString kLedgerColumns = QStringLiteral(
    "(cCode, DzQcMoney, DzQcQuantity, DzDebitMoney, DzDebitQuantity, DzCreditMoney, DzCreditQuantity)");

// The ledger read whole on SQLite while it holds no year after `year` (nor before it, with
// `earlierToo`): there the year's range led through an index reads the rows one by one, several
// times slower than a scan of the table; with other years beside it the index stays.
QString scanned(const QString &table, int year, bool earlierToo) {
    // An empty answer means the database has no such reading, and the plain name is returned
    // without the extra query. The result differs in speed alone, since the callers keep their own
    // year condition.
    const QString inTableOrder = db::readInTableOrder(conn());
    if (inTableOrder.isEmpty()) return table;
    const QString other = earlierToo ? QStringLiteral(" WHERE iYear < ? OR iYear > ? LIMIT 1") : QStringLiteral(" WHERE iYear > ? LIMIT 1");
    const db::Params values = earlierToo ? db::Params{year, year} : db::Params{year};
    return conn().query(QStringLiteral("SELECT 1 FROM ") + table + other, values).rows().isEmpty() ? table + inTableOrder : table;
}

// The costing ledger per account column: the opening of the months before, the month's
// receipts (debit) and issues (credit); nulls count as 0. The grouped SELECT only.
filter::SqlFragment stockColumn(const QString &account, const QString &inAmount, const QString &inQty, const QString &outAmount,
                                const QString &outQty, int year, int month, const QStringList &codes) {
    // An empty column name stands for a figure the account does not have and becomes the constant
    // 0; the difference accounts use this for their quantities.
    auto z = [](const QString &c) { return c.isEmpty() ? QStringLiteral("0") : QStringLiteral("COALESCE(") + c + QStringLiteral(", 0)"); };
    // For month 3, a receipt of 100 and an issue of 40 in month 1 give an opening of 60, and a
    // receipt of 50 in month 3 gives a debit of 50. The year condition below means that no earlier
    // year enters the opening.
    const QString before = QStringLiteral("SUM(CASE WHEN iMonth < ? THEN %1 - %2 ELSE 0 END)");
    const QString now = QStringLiteral("SUM(CASE WHEN iMonth = ? THEN %1 ELSE 0 END)");
    QString sql = QStringLiteral("SELECT ") + account + QStringLiteral(" AS cCode, ") + before.arg(z(inAmount), z(outAmount)) +
                  QStringLiteral(" AS qm, ") + before.arg(z(inQty), z(outQty)) + QStringLiteral(" AS qq, ") + now.arg(z(inAmount)) +
                  QStringLiteral(" AS dm, ") + now.arg(z(inQty)) + QStringLiteral(" AS dq, ") + now.arg(z(outAmount)) +
                  QStringLiteral(" AS cm, ") + now.arg(z(outQty)) +
                  QStringLiteral(" AS cq FROM ") + scanned(QStringLiteral("Qv_Subsidiary"), year, true) +
                  QStringLiteral(" WHERE iYear = ? AND iMonth <= ? AND cPZID IS NOT NULL AND ") + account +
                  QStringLiteral(" IS NOT NULL AND cVouType <> '33'");
    // Six months for the six sums, then year and month for the WHERE; the account codes follow
    // because their condition is appended last.
    db::Params values{month, month, month, month, month, month, year, month};
    const filter::SqlFragment in = codeCondition(account, codes);
    if (!in.isEmpty()) {
        sql += QStringLiteral(" AND ") + in.sql;
        values += in.values;
    }
    sql += QStringLiteral(" GROUP BY ") + account;
    return {sql, values};
}

filter::SqlFragment invHeadColumn(int year, int month, const QStringList &codes) {
    return stockColumn(QStringLiteral("cInvHead"), QStringLiteral("iAInPrice"), QStringLiteral("iAInQuantity"), QStringLiteral("iAOutPrice"),
                       QStringLiteral("iAOutQuantity"), year, month, codes);
}

// Grouped figures over the big ledgers into `table`'s columns, through a staging table made by
// CREATE TABLE ... AS (PostgreSQL scans in parallel for that, never for INSERT ... SELECT).
// `keep` narrows the grouped rows by their account, after the grouping.
void insertGrouped(const QString &table, const QString &columns, const filter::SqlFragment &select,
                   const filter::SqlFragment &keep = {}) {
    // The stage holds the select's columns in their own order, and SELECT * hands them on to
    // `columns` by position. `keep` is applied to the stage, so it can name cCode but no column of
    // the ledger.
    const QString stage = workTableName(QStringLiteral("Qv_Recon_Stage"));
    db::createTemporaryTableAs(conn(), stage, select.sql, select.values);
    conn().execute(QStringLiteral("INSERT INTO ") + table + QLatin1Char(' ') + columns + QStringLiteral(" SELECT * FROM ") + stage +
                       (keep.isEmpty() ? QString() : QStringLiteral(" WHERE ") + keep.sql),
                   keep.values);
    db::dropTemporaryTable(conn(), stage);
}

// The ledger balances grouped per account: period 1's opening balance (a credit balance
// negative), the earlier periods' movements as opening, the month's debit and credit.
filter::SqlFragment balanceSelect(int year, int month) {
    // The text holds a placeholder and is inserted twice, which is why its value appears twice
    // among the bound ones, each time before the month of the same sum.
    const QString sign = QStringLiteral("CASE WHEN cBegind_c = ? THEN -1 ELSE 1 END");
    // The opening balance is taken from period 1 alone, as adding those of later periods would
    // count it again. With 500 on the credit side in period 1 and a debit of 200 there, the
    // opening of month 2 is -500 + 200 = -300.
    return {QStringLiteral("SELECT cCode, "
                           "SUM(CASE WHEN iPeriod = 1 THEN %1 * COALESCE(mb, 0) ELSE 0 END + "
                           "CASE WHEN iPeriod < ? THEN COALESCE(md, 0) - COALESCE(mc, 0) ELSE 0 END) AS qm, "
                           "SUM(CASE WHEN iPeriod = 1 THEN %1 * COALESCE(nb_s, 0) ELSE 0 END + "
                           "CASE WHEN iPeriod < ? THEN COALESCE(nd_s, 0) - COALESCE(nc_s, 0) ELSE 0 END) AS qq, "
                           "SUM(CASE WHEN iPeriod = ? THEN COALESCE(md, 0) ELSE 0 END) AS dm, "
                           "SUM(CASE WHEN iPeriod = ? THEN COALESCE(nd_s, 0) ELSE 0 END) AS dq, "
                           "SUM(CASE WHEN iPeriod = ? THEN COALESCE(mc, 0) ELSE 0 END) AS cm, "
                           "SUM(CASE WHEN iPeriod = ? THEN COALESCE(nc_s, 0) ELSE 0 END) AS cq "
                           "FROM Dz_AccSum WHERE iYear = ? AND iPeriod <= ? GROUP BY cCode")
                .arg(sign),
            {QStringLiteral("贷"), month, QStringLiteral("贷"), month, month, month, month, month, year, month}};
}

// Voucher lines neither void nor posted grouped per account: of earlier periods and years as
// opening, of the month as movement (earlier years are read anyway).
filter::SqlFragment unpostedSelect(int year, int month) {
    // The year test in the opening is needed beside the period test: for month 3, a line from
    // period 11 of an earlier year is opening, although 11 is not below 3. Year and period are
    // tested together for the movements, so the same month of an earlier year stays out.
    return {QStringLiteral("SELECT cCode, "
                           "SUM(CASE WHEN iYear < ? OR iPeriod < ? THEN COALESCE(md, 0) - COALESCE(mc, 0) ELSE 0 END) AS qm, "
                           "SUM(CASE WHEN iYear < ? OR iPeriod < ? THEN COALESCE(nd_s, 0) - COALESCE(nc_s, 0) ELSE 0 END) AS qq, "
                           "SUM(CASE WHEN iYear = ? AND iPeriod = ? THEN COALESCE(md, 0) ELSE 0 END) AS dm, "
                           "SUM(CASE WHEN iYear = ? AND iPeriod = ? THEN COALESCE(nd_s, 0) ELSE 0 END) AS dq, "
                           "SUM(CASE WHEN iYear = ? AND iPeriod = ? THEN COALESCE(mc, 0) ELSE 0 END) AS cm, "
                           "SUM(CASE WHEN iYear = ? AND iPeriod = ? THEN COALESCE(nc_s, 0) ELSE 0 END) AS cq "
                           "FROM ") + scanned(QStringLiteral("dz_AccVouch"), year, false) +
                QStringLiteral(" WHERE ((iYear = ? AND iPeriod <= ?) OR iYear < ?) "
                               "AND COALESCE(iFlag, 0) <> 1 AND COALESCE(iBook, 0) <> 1 GROUP BY cCode"),
            {year, month, year, month, year, month, year, month, year, month, year, month, year, month, year}};
}

// The costing side of the stock accounts: inventory accounts, then difference accounts (amounts only).
filter::SqlFragment stockSelect(int year, int month, const QStringList &codes) {
    filter::SqlFragment both = invHeadColumn(year, month, codes);
    const filter::SqlFragment dif = stockColumn(QStringLiteral("cDifHead"), QStringLiteral("iDebitDifCost"), QString(),
                                                QStringLiteral("iCreditDifCost"), QString(), year, month, codes);
    // UNION ALL keeps equal rows apart, where UNION would merge them and lose amounts. An account
    // used in both columns gives two rows, which MergeWithNames adds up.
    both.sql += QStringLiteral(" UNION ALL ") + dif.sql;
    both.values += dif.values;
    return both;
}

// round(expr, ?) with the decimals bound.
QString rounded(const QString &expr) { return QStringLiteral("round(") + expr + QStringLiteral(", ?)"); }

} // namespace

// Splits at tabs and drops blank pieces, so a doubled or trailing tab does no harm. Blank text
// gives an empty list, which codeCondition reads as no restriction.
QStringList CodeListOf(const QString &text) {
    QStringList out;
    for (const QString &piece : text.split(QLatin1Char('\t')))
        if (!piece.trimmed().isEmpty()) out << piece.trimmed();
    return out;
}

filter::SqlFragment codeCondition(const QString &column, const QStringList &codes) {
    // No codes means no condition, so callers test isEmpty() before adding AND; an empty IN ()
    // would not be valid SQL everywhere.
    if (codes.isEmpty()) return {};
    QStringList marks;
    db::Params values;
    for (const QString &c : codes) {
        marks << QStringLiteral("?");
        values << c;
    }
    // Two codes give "cInvHead IN (?, ?)". The column name goes in as text and must come from the
    // code, not from input.
    return {column + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'), values};
}

// Reads the number of quantity decimals that goes into the column types and the rounding. A
// missing setting, text that is no whole number, or a value outside 0 to 10 throws, instead of
// passing for 0 and rounding the quantities away.
int quantityDecimals() {
    const QString q = GetAccInfo(QStringLiteral("Vx"), QStringLiteral("iStrsQuanDecDgt")).trimmed();
    bool ok = false;
    const int n = q.toInt(&ok);
    if (!ok || n < 0 || n > 10) throw host::HostError(messages::text("Y6.Qv.Recon.NoQuantityDecimals", {q}));
    return n;
}

// One definition for base, middle and result table, so a column has the same name and scale on its
// whole way. Amounts have 2 decimals, quantities `q`, which is written into the SQL as text.
QString resultColumnsDdl(int q) {
    QStringList cols{QStringLiteral("iMonth VARCHAR(7)"),       QStringLiteral("cCode VARCHAR(40)"),
                     QStringLiteral("cCode_Name VARCHAR(255)"), QStringLiteral("cJudge VARCHAR(20)"),
                     QStringLiteral("cHideBanlance VARCHAR(1)"), QStringLiteral("bDisUnAccount VARCHAR(1)")};
    for (const char *side : kSides)
        for (const char *when : kWhens) {
            cols << col(side, when, true) + QStringLiteral(" NUMERIC(34,2)");
            cols << col(side, when, false) + QStringLiteral(" NUMERIC(34,%1)").arg(q);
        }
    cols << QStringLiteral("bBanlanceMoney SMALLINT") << QStringLiteral("bBanlanceQuantity SMALLINT") << QStringLiteral("bBanlance SMALLINT");
    return cols.join(QStringLiteral(", "));
}

void createResultTable(const QString &name, int q) {
    // The name cannot be bound, so it is checked before it becomes part of the statement.
    db::requirePlainIdentifier(name);
    conn().execute(QStringLiteral("CREATE TABLE ") + name + QStringLiteral(" (") + resultColumnsDdl(q) + QLatin1Char(')'));
}

void createWorkTables(const QString &base, const QString &mid, int q) {
    db::createTemporaryTable(conn(), base, resultColumnsDdl(q));
    db::createTemporaryTable(conn(), mid, resultColumnsDdl(q));
}

// Appends the inventory accounts alone, without the difference accounts that InputStockLedger
// adds.
void InputInvHead(const QString &table, int year, int month, const QStringList &codes) {
    insertGrouped(table, kCostingColumns, invHeadColumn(year, month, codes));
}

void InputStockLedger(const QString &table, int year, int month, const QStringList &codes) {
    insertGrouped(table, kCostingColumns, stockSelect(year, month, codes));
}

// `accounts` is a condition on cCode alone, so it narrows the grouped rows.
void InputLedgerSide(const QString &table, int year, int month, bool unposted, const filter::SqlFragment &accounts, bool creditOnly) {
    // Opening and debit are written as 0, not null, and only rows of this very period are read, so
    // the closing MergeWithNames works out from them is no real balance.
    if (creditOnly) {
        // the month's credit alone
        insertGrouped(table, kLedgerColumns,
                      {QStringLiteral("SELECT cCode, 0 AS qm, 0 AS qq, 0 AS dm, 0 AS dq, SUM(COALESCE(mc, 0)) AS cm, SUM(COALESCE(nc_s, 0)) AS cq "
                                      "FROM Dz_AccSum WHERE iYear = ? AND iPeriod = ? GROUP BY cCode"),
                       {year, month}},
                      accounts);
        // Appended as rows of their own; an account found in both ledgers is added up later by
        // MergeWithNames.
        if (unposted)
            insertGrouped(table, kLedgerColumns,
                          {QStringLiteral("SELECT cCode, 0 AS qm, 0 AS qq, 0 AS dm, 0 AS dq, SUM(COALESCE(mc, 0)) AS cm, SUM(COALESCE(nc_s, 0)) AS cq "
                                          "FROM dz_AccVouch WHERE iYear = ? AND iPeriod = ? AND COALESCE(iFlag, 0) <> 1 AND COALESCE(iBook, 0) <> 1 "
                                          "GROUP BY cCode"),
                           {year, month}},
                          accounts);
        return;
    }
    insertGrouped(table, kLedgerColumns, balanceSelect(year, month), accounts);
    if (!unposted) return;
    // The summary rows and these voucher lines do not overlap, as lines with iBook 1 are left out
    // here.
    insertGrouped(table, kLedgerColumns, unpostedSelect(year, month), accounts);
}

// Expects the costing rows in `table` already; on an empty table the list of accounts is empty and
// no ledger row is added. Accounts known to the general ledger alone therefore never appear.
void InputGeneralLedger(const QString &table, int year, int month, bool unposted) {
    // the accounts of the costing side, in a table of their own: the ledger side covers exactly these
    const QString codes = workTableName(QStringLiteral("Qv_Dz_OptCode"));
    db::createTemporaryTable(conn(), codes, QStringLiteral("cCode VARCHAR(40)"));
    conn().execute(QStringLiteral("INSERT INTO ") + codes + QStringLiteral(" (cCode) SELECT DISTINCT cCode FROM ") + table +
                   QStringLiteral(" WHERE cCode IS NOT NULL"));
    // Both ledger inserts use the account table when `unposted` is set, so it can be dropped only
    // afterwards.
    InputLedgerSide(table, year, month, unposted, {QStringLiteral("cCode IN (SELECT cCode FROM ") + codes + QLatin1Char(')'), {}});
    db::dropTemporaryTable(conn(), codes);
}

// Has the same effect as InputStockLedger followed by InputGeneralLedger, but with a single pass
// into one stage.
void InputStockAndGeneralLedger(const QString &table, int year, int month, const QStringList &codes, bool unposted) {
    // one staging statement over both ledgers, each group marked by its side ('Q' costing, 'D'
    // general ledger): PostgreSQL reads the ledgers side by side, as the one grouped query would
    filter::SqlFragment all = stockSelect(year, month, codes);
    // Opens the second bracket, which is closed after the optional unposted part; everything added
    // in between is marked 'D'. The values are appended in the same sequence: costing, balances,
    // unposted lines.
    all.sql = QStringLiteral("SELECT 'Q' AS side, x.* FROM (") + all.sql + QStringLiteral(") x UNION ALL SELECT 'D', y.* FROM (");
    const filter::SqlFragment balances = balanceSelect(year, month);
    all.sql += balances.sql;
    all.values += balances.values;
    if (unposted) {
        const filter::SqlFragment lines = unpostedSelect(year, month);
        all.sql += QStringLiteral(" UNION ALL ") + lines.sql;
        all.values += lines.values;
    }
    all.sql += QStringLiteral(") y");
    const QString stage = workTableName(QStringLiteral("Qv_Recon_Stage"));
    db::createTemporaryTableAs(conn(), stage, all.sql, all.values);
    // Columns are named here because the stage starts with `side`, which must not slip into cCode.
    const QString figures = QStringLiteral(" SELECT cCode, qm, qq, dm, dq, cm, cq FROM ") + stage;
    conn().execute(QStringLiteral("INSERT INTO ") + table + QLatin1Char(' ') + kCostingColumns + figures + QStringLiteral(" WHERE side = 'Q'"));
    // the ledger side covers exactly the accounts of the costing side
    conn().execute(QStringLiteral("INSERT INTO ") + table + QLatin1Char(' ') + kLedgerColumns + figures +
                   QStringLiteral(" WHERE side = 'D' AND cCode IN (SELECT cCode FROM ") + stage +
                   QStringLiteral(" WHERE side = 'Q' AND cCode IS NOT NULL)"));
    db::dropTemporaryTable(conn(), stage);
}

// Reduces the rows of `from` to one per account. Code must hold an account once in a year: a
// second row would join each figure again and double the sums. An account without an entry there
// stays, with a null name.
void MergeWithNames(const QString &from, const QString &into, int year, int q) {
    QStringList cols{QStringLiteral("cCode"), QStringLiteral("cCode_Name")};
    QStringList sums{QStringLiteral("b.cCode"), QStringLiteral("MAX(Code.cCode_Name)")};
    db::Params values;
    for (const char *side : {"Qv", "Dz"})
        for (const bool money : {true, false}) {
            // A side that has no rows for the account keeps null in these sums, while its closing
            // comes out as 0.
            for (const char *when : {"Qc", "Debit", "Credit"}) {
                cols << col(side, when, money);
                sums << rounded(QStringLiteral("SUM(b.") + col(side, when, money) + QLatin1Char(')'));
                values << (money ? 2 : q);
            }
            // the closing is never null: opening + debit - credit, each null as 0
            cols << col(side, "Qm", money);
            sums << rounded(QStringLiteral("SUM(COALESCE(b.%1, 0) + COALESCE(b.%2, 0) - COALESCE(b.%3, 0))")
                                .arg(col(side, "Qc", money), col(side, "Debit", money), col(side, "Credit", money)));
            values << (money ? 2 : q);
        }
    // Last, since the join stands after the select list with its sixteen roundings.
    values << year;
    conn().execute(QStringLiteral("INSERT INTO ") + into + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
                       QStringLiteral(") SELECT ") + sums.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + from +
                       QStringLiteral(" b LEFT JOIN Code ON rtrim(Code.cCode) = rtrim(b.cCode) AND Code.iYear = ? GROUP BY b.cCode"),
                   values);
}

// Turns the merged rows into the final ones. The values have to grow in step with the text: the
// header, the eight differences, the conditions of the two flags, and at the end those of the
// WHERE.
void FillResult(const QString &mid, const QString &result, const ResultHeader &h, int q) {
    QStringList cols{QStringLiteral("iMonth"), QStringLiteral("cCode"), QStringLiteral("cCode_Name"), QStringLiteral("cJudge"),
                     QStringLiteral("cHideBanlance"), QStringLiteral("bDisUnAccount")};
    QStringList exprs{QStringLiteral("CAST(? AS VARCHAR(7))"), QStringLiteral("cCode"), QStringLiteral("cCode_Name"),
                      QStringLiteral("CAST(? AS VARCHAR(20))"), QStringLiteral("CAST(? AS VARCHAR(1))"), QStringLiteral("CAST(? AS VARCHAR(1))")};
    db::Params values{h.monthText, h.judgeType, h.hideBalanced ? QStringLiteral("是") : QStringLiteral("否"),
                      h.includeUnposted ? QStringLiteral("是") : QStringLiteral("否")};
    for (const char *side : {"Qv", "Dz"})
        for (const char *when : kWhens)
            for (const bool money : {true, false}) {
                cols << col(side, when, money);
                exprs << col(side, when, money);
            }
    // A null side counts as 0, so an account with 100.00 in Qv and nothing in Dz shows a
    // difference of 100.00. Rounding comes after the subtraction and keeps the tests for 0 clear
    // of leftover fractions.
    auto diff = [](const char *when, bool money) {
        return QStringLiteral("round(COALESCE(%1, 0) - COALESCE(%2, 0), ?)").arg(col("Qv", when, money), col("Dz", when, money));
    };
    for (const char *when : kWhens)
        for (const bool money : {true, false}) {
            cols << col("DIF", when, money);
            exprs << diff(when, money);
            values << (money ? 2 : q);
        }
    // balanced: the opening, debit and credit differences are all 0 (the closing follows)
    auto balanced = [&](bool money, db::Params &v) {
        QStringList zero;
        for (const char *when : {"Qc", "Debit", "Credit"}) {
            zero << diff(when, money) + QStringLiteral(" = 0");
            v << (money ? 2 : q);
        }
        return zero.join(QStringLiteral(" AND "));
    };
    cols << QStringLiteral("bBanlanceMoney") << QStringLiteral("bBanlanceQuantity");
    // The amounts flag is built before the quantities flag, as the columns above name them;
    // swapping the calls would exchange both the flags and their decimals.
    exprs << QStringLiteral("CASE WHEN ") + balanced(true, values) + QStringLiteral(" THEN 1 ELSE 0 END");
    exprs << QStringLiteral("CASE WHEN ") + balanced(false, values) + QStringLiteral(" THEN 1 ELSE 0 END");
    QString where;
    if (h.hideBalanced) {
        // the amounts unless quantities are judged, the quantities unless amounts are, any other judge both
        QStringList differs;
        // For "核对数量" only the quantity differences are tested, for "核对金额" only the amounts. The
        // two flags in the row are still worked out for both kinds.
        const bool amounts = h.judgeType != QStringLiteral("核对数量");
        const bool quantities = h.judgeType != QStringLiteral("核对金额");
        for (const bool money : {true, false}) {
            if ((money && !amounts) || (!money && !quantities)) continue;
            for (const char *when : {"Qc", "Debit", "Credit"}) {
                // Joined with OR, so one difference among those judged keeps the row: with amounts
                // judged, an opening off by 0.01 is enough, however well debit and credit agree.
                differs << diff(when, money) + QStringLiteral(" <> 0");
                values << (money ? 2 : q);
            }
        }
        where = differs.isEmpty() ? QStringLiteral(" WHERE 1 = 2")
                                  : QStringLiteral(" WHERE (") + differs.join(QStringLiteral(" OR ")) + QStringLiteral(")");
    }
    db::requirePlainIdentifier(result);
    conn().execute(QStringLiteral("INSERT INTO ") + result + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
                       QStringLiteral(") SELECT ") + exprs.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + mid + where,
                   values);
}

} // namespace quillrun
