/*
 * Writes estimate rows into Qv_Subsidiary, either one XML record at a time or a whole work table
 * in one statement. Init must run first: it keeps the connection, begin date, user and year that
 * both ways of posting use, and both throw without it. One field list drives the record's
 * attribute numbers, the work table's columns and the column list of the INSERT, so a change there
 * reaches all three. Nothing is committed here, which leaves the transaction to the caller.
 */
#include "suite/clsAccount.h"

#include "db/Tuning.h"
#include "host/FaultSeam.h"
#include "messages/MessageService.h"

#include <QXmlStreamReader>

#include <cmath>

namespace suite {

namespace {

struct Field {
    int attr;        // record attribute number
    QString column;  // Qv_Subsidiary column, also the work-table column
    QString type;
};

// Takes the number in the cDefine name, not the record attribute number: cDefine4 is attribute 45
// and a DATE.
QString defineType(int n) {
    switch (n) {
    case 4: case 6: case 36: case 37: return QStringLiteral("DATE");
    case 5: case 15: case 34: case 35: return QStringLiteral("INTEGER");
    case 7: case 16: case 26: case 27: return QStringLiteral("DOUBLE PRECISION");
    default: return QStringLiteral("VARCHAR(120)");
    }
}

// What a record carries per line; the posting's own values (keep date, voucher type, accounter,
// year) come from Init.
const QList<Field> &fields() {
    // Built once, on first use. The order of the entries sets the column order of the INSERT and
    // of estimateColumns().
    static const QList<Field> list = [] {
        const QString code = QStringLiteral("VARCHAR(60)");
        QList<Field> f = {
            {1, QStringLiteral("cBusType"), code},       {2, QStringLiteral("cBusCode"), code},
            {3, QStringLiteral("cVouCode"), code},       {4, QStringLiteral("ID"), QStringLiteral("INTEGER")},
            {7, QStringLiteral("dVouDate"), QStringLiteral("DATE")}, {10, QStringLiteral("iPZID"), QStringLiteral("INTEGER")},
            {14, QStringLiteral("cPTCode"), code},       {15, QStringLiteral("cSTCode"), code},
            {16, QStringLiteral("cWhCode"), code},       {17, QStringLiteral("cInvCode"), code},
            {18, QStringLiteral("cAccDep"), code},       {19, QStringLiteral("cRdCode"), code},
            {20, QStringLiteral("cCusCode"), code},      {26, QStringLiteral("cPersonCode"), code},
            {27, QStringLiteral("iAInQuantity"), QStringLiteral("NUMERIC(28,6)")},
            {29, QStringLiteral("iInCost"), QStringLiteral("NUMERIC(28,6)")},
            {31, QStringLiteral("iAInPrice"), QStringLiteral("NUMERIC(28,2)")},
            {33, QStringLiteral("iCreditDifCost"), QStringLiteral("NUMERIC(28,2)")},
            {34, QStringLiteral("iDebitDifCost"), QStringLiteral("NUMERIC(28,2)")},
            {36, QStringLiteral("cMaker"), code},        {41, QStringLiteral("cMemo"), QStringLiteral("VARCHAR(255)")}};
        // The three loops fill attributes 42 to 83 without a gap: cDefine1 to 16 are 42 to 57,
        // cFree1 to 10 are 58 to 67, and cDefine22 to 37 are 68 to 83. Changing a bound or an
        // offset makes numbers collide or shifts values into other columns.
        for (int n = 1; n <= 16; ++n) f.append({41 + n, QStringLiteral("cDefine%1").arg(n), defineType(n)});
        for (int n = 1; n <= 10; ++n) f.append({57 + n, QStringLiteral("cFree%1").arg(n), QStringLiteral("VARCHAR(120)")});
        for (int n = 22; n <= 37; ++n) f.append({46 + n, QStringLiteral("cDefine%1").arg(n), defineType(n)});
        f.append({84, QStringLiteral("cItem_class"), code});
        f.append({85, QStringLiteral("cItemCode"), code});
        f.append({86, QStringLiteral("cItemCName"), code});
        f.append({87, QStringLiteral("cVenCode"), code});
        f.append({88, QStringLiteral("cHandler"), code});
        f.append({89, QStringLiteral("cOrderCode"), code});
        f.append({90, QStringLiteral("cARVCode"), code});
        f.append({91, QStringLiteral("cName"), QStringLiteral("VARCHAR(255)")});
        f.append({92, QStringLiteral("cBatchQv"), code});
        f.append({93, QStringLiteral("dMadeDateqv"), QStringLiteral("DATE")});
        f.append({94, QStringLiteral("iMassDateqv"), QStringLiteral("INTEGER")});
        f.append({95, QStringLiteral("cMassUnit"), code});
        f.append({96, QStringLiteral("dVDateqv"), QStringLiteral("DATE")});
        f.append({124, QStringLiteral("cSRCVouType"), QStringLiteral("VARCHAR(10)")});
        return f;
    }();
    return list;
}

// Columns every estimate row gets from the posting, in this order: type, keep date, year,
// month, iymonth, accounter, flags.
const QString kFixedColumns = QStringLiteral("bRdFlag, JustID, cVouType, dKeepDate, iYear, iMonth, iymonth, cAccounter, bFlag, bMoneyFlag, bSale");
// A bound date in a select list: PostgreSQL must be told its type; SQLite would turn a cast
// date text into a number.
QString fixedValues(const db::Connection &c) {
    // The values stand in the order of kFixedColumns and must be changed together with it. Four of
    // them are bound, and callers must supply them in this order: begin date, year, iymonth, user.
    return QStringLiteral("1, 0, '33', %1, CAST(? AS INTEGER), 0, CAST(? AS INTEGER), CAST(? AS VARCHAR(60)), 1, 1, 0")
        .arg(db::dateHole(c));
}

} // namespace

const QList<QPair<QString, QString>> &clsAccount::estimateColumns() {
    static const QList<QPair<QString, QString>> cols = [] {
        QList<QPair<QString, QString>> c;
        for (const Field &f : fields()) c.append({f.column, f.type});
        // seq is not part of fields(), so it orders the rows of a set but is never written to the
        // ledger.
        c.append({QStringLiteral("seq"), QStringLiteral("INTEGER")});
        return c;
    }();
    return cols;
}

void clsAccount::Init(db::ConnectionPtr postingConn, db::ConnectionPtr &second, QDate &beginDate, const QString &userName,
                      const QString &yearText, int, bool, QString &) {
    if (host::faultAt(QString::fromLatin1(host::kFaultEstimateInit))) {
        throw db::DbError(db::DbError::Kind::Other, messages::text("Y6.Qv.Post.EstimateInitFailed"));
    }
    bool ok = false;
    const int year = yearText.trimmed().toInt(&ok);
    // All checks come before the first assignment, so a failed Init leaves the values of an
    // earlier one as they were.
    if (!postingConn || !ok || !beginDate.isValid())
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the estimate component needs a connection, a year and a begin date"));
    conn_ = std::move(postingConn);
    // Only an empty second connection is filled, with the posting connection itself. It is taken
    // from conn_ because postingConn has just been moved from.
    if (!second) second = conn_;
    begin_ = beginDate;
    user_ = userName;
    year_ = year;
}

void clsAccount::CalDif(int, double &plannedMoney, double &actualMoney, QVariant &dif1, QVariant &dif2) {
    // Rounded to two decimals before the test for zero, so tiny floating-point remainders count as
    // no difference. Planned 100.00 and actual 103.456 give 3.46; actual 95.00 gives -5.00.
    const double d = std::round((actualMoney - plannedMoney) * 100.0) / 100.0;
    dif1 = d == 0 ? QVariant() : QVariant(d);
    dif2 = QVariant();
}

QStringList clsAccount::calDifSql(const QString &plannedMoney, const QString &actualMoney) {
    // The expressions are inserted as they are, so a planned money of several terms must come in
    // its own brackets; otherwise the minus would apply to its first term only.
    const QString d = QStringLiteral("round(%1 - %2, 2)").arg(actualMoney, plannedMoney);
    return {QStringLiteral("CASE WHEN %1 = 0 THEN NULL ELSE %1 END").arg(d), QStringLiteral("CAST(NULL AS NUMERIC(28,2))")};
}

bool clsAccount::AccountSub(QString &record) {
    if (!conn_) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the estimate component was not initialised"));
    if (host::faultAt(QString::fromLatin1(host::kFaultEstimateRecord))) {
        return false;
    }
    QHash<int, QString> values;
    QXmlStreamReader xml(record);
    while (!xml.atEnd()) {
        // Only the attributes of the root element matter, so reading stops at its start tag and
        // whatever follows is not parsed.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("root")) {
            for (const QXmlStreamAttribute &a : xml.attributes()) {
                bool ok = false;
                const int n = a.name().mid(1).toInt(&ok);
                const QString v = a.value().toString();
                // Name and value each carry a leading "a": a17="aINV01" stores INV01 under 17. A
                // value of just "a" is a present but empty text, while one without the prefix is
                // treated as absent.
                if (ok && a.name().startsWith(QLatin1Char('a')) && v.startsWith(QLatin1Char('a'))) values.insert(n, v.mid(1));
            }
            break;
        }
    }
    // Attributes 4 (ID) and 17 (cInvCode) are required. The year is not looked for in the record,
    // since it comes from Init.
    if (xml.hasError() || !values.contains(4) || !values.contains(17)) return false;
    QStringList cols;
    db::Params params;
    for (const Field &f : fields()) {
        // An attribute the record lacks is left out of the statement, so its column gets the
        // table's own default. Column and value are added together to keep the two lists in step.
        if (!values.contains(f.attr)) continue;
        cols << f.column;
        params << values.value(f.attr);
    }
    const QString holes = QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", "));
    // The record's holes come before the fixed ones, so its values are bound first. Year times 100
    // gives iymonth for month 0, for example 202400 for 2024.
    conn_->execute(QStringLiteral("INSERT INTO Qv_Subsidiary (%1, %2) VALUES (%3, %4)")
                       .arg(cols.join(QStringLiteral(", ")), kFixedColumns, holes, fixedValues(*conn_)),
                   params + db::Params{db::dateParam(begin_), year_, year_ * 100, user_});
    return true;
}

int clsAccount::AccountSubSet(const QString &workTable) {
    if (!conn_) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the estimate component was not initialised"));
    // The table name goes into the SQL text and cannot be bound, hence the check before it is
    // used.
    db::requirePlainIdentifier(workTable);
    // A set reports a refusal by throwing, whereas AccountSub returns false for the same injected
    // fault.
    if (host::faultAt(QString::fromLatin1(host::kFaultEstimateRecord))) {
        throw db::DbError(db::DbError::Kind::Other, messages::text("Y6.Qv.Post.EstimateRefused"));
    }
    QStringList cols;
    for (const Field &f : fields()) cols << f.column;
    const QString list = cols.join(QStringLiteral(", "));
    // The same list serves as target and source, so columns are paired by name and the work table
    // must have every column of fields(). Unlike in AccountSub, a value missing from a row is
    // written as NULL.
    return conn_->execute(QStringLiteral("INSERT INTO Qv_Subsidiary (%1, %2) SELECT %1, %3 FROM %4 ORDER BY seq")
                              .arg(list, kFixedColumns, fixedValues(*conn_), workTable),
                          {db::dateParam(begin_), year_, year_ * 100, user_});
}

} // namespace suite
