/*
 * Turns the lines of a Qv_MakePz table into voucher rows for the ledger interface. GeneratePz
 * drives the path: it fills item names, checks the lines and reserves a block of numbers; then, in
 * one transaction, it writes each voucher's id into strClue, fills remark columns if asked, and
 * groups the lines by that id into the interface table of a LedgerPub. The steps share a PzContext
 * and otherwise meet in the database, through the lines table and work tables named with the
 * context's suffix. The ids must be written before the interface rows, since those are grouped by
 * strClue.
 */
#include "vouchers/PzGenerate.h"

#include "common/Session.h"
#include "db/Catalog.h"
#include "db/DatabaseHelper.h"
#include "db/Tuning.h"
#include "db/Numeric.h"
#include "host/HostLogin.h"
#include "host/SysInfo.h"
#include "ledger/LedgerPub.h"
#include "ledger/VoucherInterface.h"
#include "ledger/clsPZ.h"
#include "messages/MessageService.h"
#include "suite/CancelNo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace ledgerwick {

namespace {

QString msg(const QString &key) { return messages::MessageService::instance().GetText(key); }

// Only text and key are required. The defaults, autoId 0 and column -1, serve messages that belong
// to no single line; CheckPzLines passes both so that its message points at a line. The key may be
// empty when the text comes straight from a database error.
PzMessage pm(const QString &key, const QString &text, int style = 16, const QString &titleKey = {}, int autoId = 0,
             int column = -1) {
    PzMessage m;
    m.key = key;
    m.text = text;
    m.style = style;
    m.titleKey = titleKey;
    m.autoId = autoId;
    m.column = column;
    return m;
}

// Accepts three spellings after trimming, so " True " is on, while "2", "yes" and an empty value
// are off.
bool optionOn(const QString &v) {
    const QString t = v.trimmed();
    return t == QStringLiteral("1") || t.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0
           || t == QStringLiteral("是");
}

// Item tables named by fitem.cTable: the inventory archive or an item table of the fitemss kind
// that exists. Anything else is refused before it reaches a statement.
QString itemTable(db::Connection &c, const QString &name) {
    // The name comes from table data and is later spliced into SQL text, where it cannot be bound
    // as a value; hence the pattern and the existence test.
    const QString t = name.trimmed();
    // Returns one fixed spelling whatever the case of the input, because FillItemClassNames picks
    // its statement by an exact comparison with "Inventory".
    if (t.compare(QStringLiteral("inventory"), Qt::CaseInsensitive) == 0) return QStringLiteral("Inventory");
    // Needs 1 to 12 letters or digits after the prefix: "fitemss00" passes the pattern, the bare
    // "fitemss" does not.
    static const QRegularExpression re(QStringLiteral("^fitemss[0-9A-Za-z]{1,12}$"));
    if (!re.match(t).hasMatch() || !db::tableExists(c, t))
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("\"%1\" is no item table").arg(t));
    return t;
}

// Spliced as it stands into an IN (...) list by MakePzInfo, so each entry carries its own quotes.
// A line whose strCodeType is listed gets 0 in the code-edit column, unless allowUpBill is set.
const QString kCodeTypesNoEdit = QStringLiteral(
    "'存货', '材料价差', '计提', '调拨费用科目', '组装费用科目', '拆卸费用科目', '转换费用科目', '发出商品'");

} // namespace

// ---------------------------------------------------------------------------------------------
// Context

PzContext PzContext::fromSession() {
    // The context borrows the session's connection through a pointer and copies the settings, so
    // it must not outlive the session, and a later change of an option is not seen by a context
    // already made.
    Session &s = session();
    PzContext ctx;
    ctx.conn = &s.db();
    ctx.linesTable = s.strMakePzTable;
    ctx.selectionTable = s.strSelectBillsTable;
    // Station and session number together keep the work tables of two sessions apart, as workTable
    // appends this text to each base name.
    ctx.suffix = SysInfoObj().Station() + s.strSessionNo;
    ctx.accId = s.account();
    ctx.year = s.loginYear();
    // Without a login the period, user and date keep the values the context was constructed with;
    // the rest is still filled.
    if (s.gLogin) {
        ctx.period = s.gLogin->CurPeriod();
        // The user's name is preferred, and the id stands in when the name is empty.
        ctx.user = s.gLogin->cUserName().isEmpty() ? s.gLogin->cUserId() : s.gLogin->cUserName();
        ctx.loginDate = s.gLogin->CurDate();
    }
    ctx.allowUpBill = optionOn(s.option(QStringLiteral("Qv"), QStringLiteral("bAllowUpBill")));
    ctx.estimate = s.option(QStringLiteral("Qv"), QStringLiteral("cEstimate")).trimmed();
    return ctx;
}

db::Connection &PzContext::db() const {
    // A context without a connection fails here with a readable message, so callers can use the
    // reference without a test of their own.
    if (!conn) throw db::DbError(db::DbError::Kind::Connection, messages::text("Y6.Qv.Err.NoDatabase"));
    return *conn;
}

QString PzContext::lines() const {
    // The table name is put into statements as text, so it has to be a plain identifier and start
    // with Qv_MakePz in any case. This runs on each call, which means a context with a wrong name
    // throws a DbError at its first use.
    db::requirePlainIdentifier(linesTable);
    if (!linesTable.startsWith(QStringLiteral("Qv_MakePz"), Qt::CaseInsensitive))
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("\"%1\" is no voucher-lines table").arg(linesTable));
    db().ownWorkTable(linesTable);
    return linesTable;
}

QString PzContext::workTable(const QString &base) const {
    // The same base gives the same name throughout one context. CreateRemarkTable, FillCodeRemarks
    // and MakePzInfo rely on this to find one remark table without passing its name along.
    const QString name = base + suffix;
    db::requirePlainIdentifier(name);
    db().ownWorkTable(name);
    return name;
}

// Number and text are joined with nothing between them: number 12 and text "abc" give "12abc".
QString PzErrorText(const db::DbError &e) { return QString::number(e.number()) + e.text(); }

// ---------------------------------------------------------------------------------------------
// Balance and line checks

bool CheckBalance(const PzContext &ctx, PzMessage *message) {
    // One aggregate row comes back even for an empty table, with count 0. NULL amounts are skipped
    // by the sums, and COALESCE covers a side that has no amount at all, so a table with debits
    // only compares them with 0.
    const auto row = ctx.db()
                         .query(QStringLiteral("SELECT COUNT(*), COALESCE(sum(iDebitPrice), 0), COALESCE(sum(iCreditPrice), 0) "
                                               "FROM %1")
                                    .arg(ctx.lines()))
                         .rows()
                         .value(0);
    // An empty table is false as well, but leaves the message untouched; that is how a caller
    // tells "nothing there" from "does not balance". The message pointer may be null.
    if (row.value(0).toInt() == 0) return false;
    if (db::amountsEqual(db::amountOf(row.value(1), 2), db::amountOf(row.value(2), 2), 2)) return true;
    if (message) {
        message->key = QStringLiteral("Y6.Qv.DORVEL.03459");
        message->text = msg(message->key);
        message->style = 16;
    }
    return false;
}

bool FillItemClassNames(const PzContext &ctx) {
    db::Connection &c = ctx.db();
    const QString L = ctx.lines();
    // The three updates build on one another, so they are committed together. Trouble is reported
    // by a thrown DbError; the return value is true whenever the end is reached.
    db::Transaction tx(c);
    // A class-"97" line on an account itemised by another class takes the counterpart that the
    // contrast table gives for that class; its name is looked up below.
    c.execute(QStringLiteral(
                  "UPDATE %1 AS L SET cItemClass = ct.ccItem_Class, cItemCode = ct.ccItemCode, "
                  "  cItemClassName = (SELECT f.cItem_Name FROM fitem f WHERE f.cItem_Class = ct.ccItem_Class), "
                  "  cItemName = NULL "
                  "FROM Code a, fitemcontrast ct "
                  "WHERE a.iYear = ? AND a.cCode = L.cCode AND COALESCE(L.cCode, '') <> '' AND L.cItemClass = '97' "
                  "  AND COALESCE(a.cAss_Item, '') <> '' AND a.cAss_Item <> '97' "
                  "  AND ct.cItem_Class = L.cItemClass AND ct.cItemCode = L.cItemCode AND ct.ccItem_Class = a.cAss_Item")
                  .arg(L),
              {ctx.year});
    // Class names of the class-"97" lines that stay.
    c.execute(QStringLiteral("UPDATE %1 AS L SET cItemClassName = f.cItem_Name FROM fitem f "
                             "WHERE f.cItem_Class = L.cItemClass AND L.cItemClass = '97' AND COALESCE(L.cCode, '') <> ''")
                  .arg(L));
    // Item names, per class, from the class's item table.
    const QString cond = QStringLiteral(
        "COALESCE(L.cCode, '') <> '' AND COALESCE(L.cItemClass, '') <> '' "
        "AND (L.cItemClass = '97' OR (L.cItemName IS NULL AND COALESCE(L.cItemCode, '') <> ''))");
    // The rows are read in full before the loop, whose updates change the very column this
    // condition tests.
    const auto classes = c.query(QStringLiteral("SELECT DISTINCT L.cItemClass, f.cTable FROM %1 L "
                                                "LEFT JOIN fitem f ON f.cItem_Class = L.cItemClass WHERE %2 "
                                                "ORDER BY L.cItemClass")
                                     .arg(L, cond))
                             .rows();
    for (const auto &r : classes) {
        const QString cls = r.value(0).toString();
        // The left join also leaves the table name NULL for a class that fitem does not know, so
        // such a class is passed over here too.
        if (r.value(1).toString().trimmed().isEmpty()) continue;  // no item table: the checks say so
        // A table name of the wrong form throws here, before the commit, so the class changes made
        // above are not committed either.
        const QString t = itemTable(c, r.value(1).toString());
        if (t == QStringLiteral("Inventory"))
            c.execute(QStringLiteral("UPDATE %1 AS L SET cItemName = i.cInvName FROM Inventory i "
                                     "WHERE i.cInvCode = L.cItemCode AND L.cItemClass = ? AND %2")
                          .arg(L, cond),
                      {cls});
        else
            c.execute(QStringLiteral("UPDATE %1 AS L SET cItemName = t.cItemName FROM %2 t "
                                     "WHERE t.cItemCode = L.cItemCode AND L.cItemClass = ? AND %3")
                          .arg(L, t, cond),
                      {cls});
    }
    tx.commit();
    return true;
}

// Stops at the first line that must be refused, so at most one refusal is reported. A missing item
// name is only a notice and the loop goes on, which means true can come back with messages added.
// The messages pointer may be null when only the verdict matters.
bool CheckPzLines(const PzContext &ctx, QVector<PzMessage> *messages) {
    db::Connection &c = ctx.db();
    const QString L = ctx.lines();
    // Only the lines that may fail a check; a line's row number (its place in AutoID order) is
    // counted only for the line a message names, not for the whole table.
    const auto rows = c.query(QStringLiteral(
                                  "SELECT n.AutoID, NULL, n.cCode, n.cDigest, n.cItemClass, a.cAss_Item, "
                                  "  f.cItem_Class, f.cTable, n.cItemName, n.cItemCode "
                                  "FROM %1 n "
                                  "LEFT JOIN Code a ON a.iYear = ? AND a.cCode = n.cCode "
                                  "LEFT JOIN fitem f ON f.cItem_Class = n.cItemClass "
                                  "WHERE COALESCE(trim(n.cCode), '') = '' "
                                  "   OR (COALESCE(trim(n.cItemClass), '') <> '' AND COALESCE(trim(a.cAss_Item), '') <> '') "
                                  "ORDER BY n.AutoID")
                                  .arg(L),
                              {ctx.year})
                          .rows();
    auto &ms = messages::MessageService::instance();
    for (const auto &r : rows) {
        const int autoId = r.value(0).toInt();
        // With AutoIDs 3, 7 and 9 the line with AutoID 7 is row 2. The query runs only when a
        // message needs it.
        const auto rowNumber = [&] {
            return c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE AutoID <= ?").arg(L), {autoId}).toString();
        };
        if (r.value(2).toString().trimmed().isEmpty()) {
            const QString kind = ms.GetGroupText(QStringLiteral("Qv.Codetype"), r.value(3).toString());
            // A line without an account is accepted when the text for its digest begins with these
            // two characters. Skipping ahead is right because the class checks below need an
            // account.
            if (kind.left(2) == QStringLiteral("转换")) continue;
            if (messages)
                *messages << pm(QStringLiteral("Y6.Qv.DORVEL.03300"),
                                       msg(QStringLiteral("Y6.Qv.DORVEL.03300")) + rowNumber()
                                           + msg(QStringLiteral("Y6.Qv.DORVEL.03301")),
                                       16, {}, autoId, 7);
            return false;
        }
        const QString cls = r.value(4).toString();
        const QString required = r.value(5).toString();
        // The class on the line must be exactly the one its account asks for; the required class
        // is named in the message.
        if (cls != required) {
            if (messages)
                *messages << pm(QStringLiteral("Y6.Qv.DORVEL.03300"),
                                       msg(QStringLiteral("Y6.Qv.DORVEL.03300")) + rowNumber()
                                           + msg(QStringLiteral("Y6.Qv.DORVEL.03303")) + required
                                           + msg(QStringLiteral("Y6.Qv.DORVEL.03304")),
                                       16, QStringLiteral("window"), autoId, 45);
            return false;
        }
        // A counterpart item whose class keeps no item table gets no name.
        if (r.value(7).toString().trimmed().isEmpty() && r.value(8).isNull()
            && !r.value(9).toString().trimmed().isEmpty() && messages)
            *messages << pm(QStringLiteral("Y6.Qv.DORVEL.00933"), msg(QStringLiteral("Y6.Qv.DORVEL.00933")), 16,
                                   {}, autoId, 48);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Grouping and numbering

namespace {
// Splits documents of types 24 and 30 by iQvSubID: two lines of type 24 with one code but sub ids
// 5 and 6 belong to two documents, while with type 01 they belong to one. NULL counts as 0. The
// marker takes an alias with its dot, or nothing. Counting, numbering and the search for still
// documents all use this expression and must keep agreeing on it.
const QString kRedId = QStringLiteral("CASE WHEN %1cVouType IN ('24', '30') THEN COALESCE(%1iQvSubID, 0) ELSE 0 END");
QString redId(const QString &alias) { return kRedId.arg(alias); }

// Per line: 1 when some line of its document (type, code and reversal row, as a voucher of one
// document groups them) carries an amount, else 0.
QString documentMoves() {
    // The test is on single amounts, not on their sum: debits of 5 and -5 make a document that
    // moves, while lines with only 0 and NULL make one that does not. As a window function it
    // keeps one row per line, so AutoID stays at hand.
    return QStringLiteral("max(CASE WHEN COALESCE(iDebitPrice, 0) <> 0 OR COALESCE(iCreditPrice, 0) <> 0 THEN 1 ELSE 0 END) "
                          "OVER (PARTITION BY cVouType, cVouCode, %1)")
        .arg(redId(QString()));
}

// The lines of documents that move no amount, found by one pass over the lines: a generation
// works them out once and its steps reuse them. Usually there are none, and the steps read the
// lines table as it is.
struct PzStillLines {
    QJsonArray ids;     // their AutoIDs, bound as one JSON array of texts
    QStringList codes;  // their documents' codes

    // A snapshot of the table at the time of the call. It has to be taken again if amounts or
    // lines change before its results are used.
    static PzStillLines of(db::Connection &c, const QString &L) {
        PzStillLines out;
        const auto rows = c.query(QStringLiteral("SELECT AutoID, cVouCode FROM (SELECT AutoID, cVouCode, %2 AS docMoves FROM %1) m "
                                                 "WHERE m.docMoves = 0")
                                      .arg(L, documentMoves()))
                              .rows();
        for (const auto &r : rows) {
            // Kept as text because the ids travel in a list of text codes; the statements cast
            // them back to BIGINT. Codes are added once per line, so duplicates are normal here
            // and are removed by documentsWithoutAmount.
            out.ids.append(QString::number(r.value(0).toLongLong()));
            if (!r.value(1).isNull()) out.codes << r.value(1).toString();
        }
        return out;
    }
    bool none() const { return ids.isEmpty(); }
    QString idsParam() const { return QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)); }

    // The lines that go into vouchers, as a derived table; its value (if any) is bound last.
    QString voucherLines(const db::Connection &c, const QString &L, db::Params &params) const {
        if (none()) return L;
        params << idsParam();
        return QStringLiteral("(SELECT * FROM %1 WHERE AutoID NOT IN (SELECT CAST(code AS BIGINT) FROM %2 j))").arg(L, db::codeListRows(c));
    }

    // The lines of documents that move nothing keep no group id: no voucher holds them.
    void clearClues(db::Connection &c, const QString &L) const {
        // Needed after each way of numbering: the CASE update reaches still lines that share a
        // selection mark with others, and the joined updates leave an id from an earlier run in
        // place.
        if (none()) return;
        c.execute(QStringLiteral("UPDATE %1 SET strClue = NULL WHERE AutoID IN (SELECT CAST(code AS BIGINT) FROM %2 j)")
                      .arg(L, db::codeListRows(c)),
                  {idsParam()});
    }
};

// The 13-character running number of `num` (a column), or all its digits when longer.
QString padded(const QString &num) {
    const QString t = QStringLiteral("CAST(%1 AS VARCHAR(20))").arg(num);
    return QStringLiteral("CASE WHEN length(%1) >= 13 THEN %1 ELSE substr('0000000000000', 1, 13 - length(%1)) || %1 END")
        .arg(t);
}
} // namespace

// Rule 0 puts the year first and the other two put it after their prefix: year 2024 and number 57
// give "2024Qv0000000000057" under rule 0 and "Qv0420240000000000057" under rule 2. Numbers longer
// than 13 digits are kept whole, not cut.
QString PzGroupId(int rule, int year, qint64 number) {
    QString n = QString::number(number);
    if (n.size() < 13) n = QString(13 - n.size(), QLatin1Char('0')) + n;
    const QString y = QString::number(year);
    if (rule == 2) return QStringLiteral("Qv04") + y + n;
    if (rule == 1) return QStringLiteral("Qv25") + y + n;
    return y + QStringLiteral("Qv") + n;
}

namespace {
// Tells how many numbers to reserve, so it must never be lower than what writeClue uses. DISTINCT
// counts NULL as a value of its own, as the ranking does. Unmerged, NULL and empty keys count
// apart here but are folded together there, which can only leave numbers over.
int countGroups(const PzContext &ctx, bool merge, const PzStillLines &still) {
    db::Params params;
    const QString V = still.voucherLines(ctx.db(), ctx.lines(), params);
    const QString sql =
        merge ? QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT bSel FROM %1 v) g").arg(V)
              : QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT cVouType, cVouCode, %2, lower(cSource) FROM %1 v) g")
                    .arg(V, redId(QString()));
    return ctx.db().scalar(sql, params).toInt();
}

QStringList documentsWithoutAmount(const PzContext &ctx, const PzStillLines &still) {
    db::Connection &c = ctx.db();
    const QString L = ctx.lines();
    // Two kinds end up in this list: documents that have lines but no amount, and selected
    // documents that produced no line at all. The second kind needs the selection table and is
    // left out when there is none.
    QStringList codes = still.codes;
    const QString S = ctx.selectionTable;
    if (!S.isEmpty()) db::requirePlainIdentifier(S);
    if (!S.isEmpty() && db::tableExists(c, S)) {
        // a selected document of which no line was made, by its code and source (a ledger
        // document's direct-shipment and settlement lines count as its own), while its source
        // still has no voucher: once saved, a document's lines leave the table and it is marked
        const QString sql = QStringLiteral(
                   "SELECT DISTINCT b.cVouCode FROM %1 b\n"
                   "LEFT JOIN (SELECT DISTINCT cVouCode, CASE WHEN upper(cSource) IN ('ZY', 'JSD') THEN 'SUB' "
                   "ELSE upper(cSource) END AS src FROM %2) x ON x.cVouCode = b.cVouCode AND x.src = upper(b.cSource)\n"
                   "WHERE x.cVouCode IS NULL AND b.cVouCode IS NOT NULL AND CASE upper(b.cSource)\n"
                   "  WHEN 'SUB' THEN EXISTS (SELECT 1 FROM Qv_Subsidiary s WHERE s.AutoID = b.iSrcID AND s.cPZID IS NULL)\n"
                   "  WHEN 'EN' THEN EXISTS (SELECT 1 FROM Qv_EnSubsidiary e WHERE e.AutoID = b.iSrcID AND e.cPZID IS NULL)\n"
                   "  WHEN 'YK' THEN EXISTS (SELECT 1 FROM yk_drawbackdetailex d JOIN yk_drawback h ON h.ID = d.ID "
                   "WHERE d.InvoiceAutoID = b.iSrcID AND h.cCredenceCode IS NULL)\n"
                   "  WHEN 'DEC' THEN EXISTS (SELECT 1 FROM Qv_DecReadys z JOIN Qv_DecReady h ON h.ID = z.ID "
                   "WHERE z.AutoID = b.iSrcID AND COALESCE(h.cPZID, '') = '')\n"
                   "  ELSE 1 = 0 END")
                   .arg(S, L);
        for (const auto &r : c.query(sql).rows()) codes << r.value(0).toString();
    }
    // Several lines of one document, or one code found by both searches, are reported once.
    codes.removeDuplicates();
    codes.sort();  // in one order on both engines, whatever their collation
    return codes;
}

std::optional<PzMessage> notVoucheredMessage(const PzContext &ctx, const PzStillLines &stillLines) {
    const QStringList still = documentsWithoutAmount(ctx, stillLines);
    if (still.isEmpty()) return std::nullopt;
    auto &ms = messages::MessageService::instance();
    constexpr int named = 20;  // a box names a few; the count tells the rest
    // With 23 codes the first 20 are listed and the added text carries 23, the full count and not
    // the 3 left out. With 20 or fewer nothing is added.
    QString codes = still.mid(0, named).join(QStringLiteral("、"));
    if (still.size() > named)
        codes += ms.GetTextWithArgs(QStringLiteral("Y6.Qv.Pz.NotVoucheredMore"), {QString::number(still.size())});
    return pm(QStringLiteral("Y6.Qv.Pz.NotVouchered"), ms.GetTextWithArgs(QStringLiteral("Y6.Qv.Pz.NotVouchered"), {codes}), 48);
}
} // namespace

// Like the other public functions here that take only a context, this searches for still lines
// afresh. GeneratePz uses the inner versions instead and passes one result to all of them.
int CountPzGroups(const PzContext &ctx, bool merge) { return countGroups(ctx, merge, PzStillLines::of(ctx.db(), ctx.lines())); }

QStringList PzDocumentsWithoutAmount(const PzContext &ctx) {
    return documentsWithoutAmount(ctx, PzStillLines::of(ctx.db(), ctx.lines()));
}

bool PzHasLines(const PzContext &ctx) {
    // Asks for a single row instead of a count, so the cost does not grow with the table.
    return !ctx.db().query(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(ctx.lines())).isEmpty();
}

std::optional<PzMessage> PzNotVoucheredMessage(const PzContext &ctx) {
    return notVoucheredMessage(ctx, PzStillLines::of(ctx.db(), ctx.lines()));
}

namespace {
// A fresh lines table has no statistics: PostgreSQL would join its groups back to the lines by a
// nested loop (minutes at 10,000 documents) instead of a hash join. Only the grouping columns: the
// table is wide, and the whole of it costs far more than the statements it helps.
void analyzeGroupKeys(db::Connection &c, const QString &L) {
    db::analyseWorkTable(c, L, db::Sample().of({QStringLiteral("AutoID"), QStringLiteral("bSel"), QStringLiteral("cVouType"),
                                                QStringLiteral("cVouCode"), QStringLiteral("cSource"), QStringLiteral("iQvSubID")}));
}

// The interface rows and the write-back find a voucher's lines by strClue: statistics taken before
// it was written would tell the planner that each voucher has one line. A small sample is enough
// for row counts and the spread of keys, and the rewritten table is twice its size.
void analyzeClues(db::Connection &c, const QString &L) {
    QStringList columns;
    for (const char *col : {"strClue", "AutoID", "cCode", "cSource", "strCodeType", "strCodeTypeDis", "iQvSubID", "iRdsID", "iJsdsID",
                            "cVouType", "cVouCode", "cBusType"})
        columns << QString::fromLatin1(col);
    db::analyseWorkTable(c, L, db::Sample().of(columns).smallSample());
}
} // namespace

namespace {
// Uses the numbers start + 1 up to at most start + countGroups, so start is the number just before
// the block, not its first. Each path ends with finish, which clears still lines and then
// refreshes statistics on the written ids.
void writeClue(const PzContext &ctx, bool merge, qint64 start, const PzStillLines &still) {
    db::Connection &c = ctx.db();
    const QString L = ctx.lines();
    db::Params vParams;  // the voucher lines' value, bound after the statement's own
    const QString V = still.voucherLines(c, L, vParams);
    const QString y = QString::number(ctx.year);
    const auto finish = [&] {
        still.clearClues(c, L);
        analyzeClues(c, L);
    };
    if (merge) {
        // The whole table decides the layout once; its few selection marks, numbered in order
        // with NULL first, are written by one pass over the lines.
        const auto marks = c.query(QStringLiteral("SELECT bSel, max(CASE WHEN lower(cSource) = 'jsd' THEN 2 "
                                                  "WHEN lower(cSource) = 'zy' THEN 1 ELSE 0 END) FROM %1 v "
                                                  "GROUP BY bSel ORDER BY bSel NULLS FIRST")
                                       .arg(V),
                                   vParams)
                               .rows();
        int rule = 0;
        for (const auto &m : marks) rule = std::max(rule, m.value(1).toInt());
        if (marks.size() <= 64) {
            QString cases;
            db::Params params;
            qint64 number = start;
            for (const auto &m : marks) {
                ++number;
                // NULL needs a branch of its own, as bSel = NULL is never true, and it binds only
                // the id. In the other branches the mark is bound before the id, following the
                // placeholders.
                if (m.value(0).isNull()) {
                    cases += QStringLiteral(" WHEN bSel IS NULL THEN ?");
                } else {
                    cases += QStringLiteral(" WHEN bSel = ? THEN ?");
                    params << m.value(0);
                }
                params << PzGroupId(rule, ctx.year, number);
            }
            // Without marks the CASE would have no branch and the statement would be invalid.
            // Lines whose mark is not among the branches get NULL.
            if (!marks.isEmpty())
                c.execute(QStringLiteral("UPDATE %1 SET strClue = CAST(CASE%2 END AS VARCHAR(30))").arg(L, cases), params);
            finish();
            return;
        }
        analyzeGroupKeys(c, L);
        // The two pieces stand in the order PzGroupId uses: prefix then year for rules 1 and 2,
        // year then Qv for rule 0. Splitting them lets one statement serve all three layouts.
        const QString first = rule == 2 ? QStringLiteral("Qv04") : rule == 1 ? QStringLiteral("Qv25") : y;
        const QString second = rule == 0 ? QStringLiteral("Qv") : y;
        // Marks numbered in order, NULL first; each line joins its number back by AutoID.
        c.execute(QStringLiteral(
                      "UPDATE %1 AS L SET strClue = g.clue FROM ("
                      "  SELECT AutoID, CAST(? AS VARCHAR(10)) || CAST(? AS VARCHAR(10)) || %2 AS clue FROM ("
                      "    SELECT AutoID, CAST(? AS BIGINT) + dense_rank() OVER (ORDER BY bSel NULLS FIRST) AS num "
                      "    FROM %3 v) n) g "
                      "WHERE g.AutoID = L.AutoID")
                      .arg(L, padded(QStringLiteral("num")), V),
                  db::Params{first, second, start} + vParams);
        finish();
        return;
    }
    analyzeGroupKeys(c, L);
    // One group per document, source and reversal row, numbered in key order; a document's
    // lines take the id of its last group (lines of one document from two sources stay one
    // voucher). Each line's number comes from window functions over the lines themselves, so
    // the update joins its lines back by AutoID alone, never on computed keys.
    c.execute(QStringLiteral(
                  "UPDATE %1 AS L SET strClue = g.clue FROM ("
                  "  SELECT AutoID, "
                  "    CASE src WHEN 'jsd' THEN 'Qv04' || CAST(? AS VARCHAR(10)) "
                  "             WHEN 'zy' THEN 'Qv25' || CAST(? AS VARCHAR(10)) "
                  "             ELSE CAST(? AS VARCHAR(10)) || 'Qv' END || %2 AS clue "
                  "  FROM (SELECT AutoID, max(src) OVER (PARTITION BY dType, dCode, dRed) AS src, "
                  "          CAST(? AS BIGINT) + max(groupNo) OVER (PARTITION BY dType, dCode, dRed) AS num "
                  "        FROM (SELECT AutoID, dType, dCode, dRed, src, "
                  "                dense_rank() OVER (ORDER BY dType, dCode, dRed, src) AS groupNo "
                  "              FROM (SELECT AutoID, COALESCE(cVouType, '') AS dType, COALESCE(cVouCode, '') AS dCode, "
                  "                      %3 AS dRed, lower(COALESCE(cSource, '')) AS src FROM %4 v) d) n) m) g "
                  "WHERE g.AutoID = L.AutoID")
                  .arg(L, padded(QStringLiteral("num")), redId(QString()), V),
              db::Params{y, y, y, start} + vParams);
    finish();
}
} // namespace

// The caller must have reserved enough numbers after start, as nothing here checks it;
// CountPzGroups gives the amount for the same table and merge setting.
void WritePzClue(const PzContext &ctx, bool merge, qint64 start) {
    writeClue(ctx, merge, start, PzStillLines::of(ctx.db(), ctx.lines()));
}

void MakePzClue(const PzContext &ctx, bool merge) {
    const PzStillLines still = PzStillLines::of(ctx.db(), ctx.lines());
    const int n = countGroups(ctx, merge, still);
    // A reservation inside an open transaction would be undone by its rollback, and the same
    // numbers could be given out again. The test comes before the reservation, so a refused call
    // uses up none.
    if (ctx.db().inTransaction())
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the numbers are reserved outside a transaction"));
    // Called even for 0 groups; only the writing of ids is skipped then.
    const qint64 start = suite::ReserveCancelNo(ctx.db(), QStringLiteral("PZ"), QStringLiteral("Qv"), n);
    if (n > 0) writeClue(ctx, merge, start, still);
}

// ---------------------------------------------------------------------------------------------
// Code remarks

QStringList RemarkMap::columns() const {
    // Gives the columns MakePzInfo adds to its work table, select list and grouping. A column
    // reached through several keys appears once, because a repeated name would break the CREATE
    // TABLE and INSERT built from this list. The V must be a capital, as CreateRemarkTable writes
    // it.
    QStringList out;
    for (const auto &a : attributes)
        if (a.first.startsWith(QLatin1Char('V')) && !a.second.isEmpty() && !out.contains(a.second, Qt::CaseInsensitive))
            out << a.second;
    return out;
}

// Builds the table as one row of defaults with AutoID 0 plus one row per voucher line with its
// remark columns still NULL. AutoID is the primary key, so no voucher line may itself have AutoID
// 0 and none may repeat.
RemarkMap CreateRemarkTable(const PzContext &ctx) {
    db::Connection &c = ctx.db();
    const QString R = ctx.workTable(QStringLiteral("Qv_RvRemarkTmpTable"));
    db::dropTableIfExists(c, R);
    RemarkMap map;
    QString ddl = QStringLiteral("AutoID INTEGER NOT NULL PRIMARY KEY");
    QStringList cols{QStringLiteral("AutoID")};
    QStringList marks{QStringLiteral("0")};
    db::Params defaults;
    for (const ledger::RemarkField &f : ledger::remarkFields(c)) {
        const QString key = QStringLiteral("V") + f.archive + f.name;
        // A key that comes twice, in any case, keeps one entry with the later column. The column
        // itself is added to the table each time, so the field names have to be distinct.
        bool replaced = false;
        for (auto &a : map.attributes)
            if (a.first.compare(key, Qt::CaseInsensitive) == 0) {
                a.second = f.name;
                replaced = true;
            }
        if (!replaced) map.attributes.push_back({key, f.name});
        ddl += QStringLiteral(", ") + f.name + QLatin1Char(' ') + f.sqlType;
        cols << f.name;
        // Columns, marks and defaults grow in step; the leading AutoID is the literal 0 and binds
        // nothing.
        marks << QStringLiteral("?");
        defaults << f.defaultValue;
    }
    c.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(R, ddl));
    c.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(R, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
              defaults);
    c.execute(QStringLiteral("INSERT INTO %1 (AutoID) SELECT AutoID FROM %2").arg(R, ctx.lines()));
    // Leaves the table's name in the session, a side effect beyond the returned map. A new call
    // drops the table and starts over.
    session().strRvRemarkTable = R;
    return map;
}

namespace {

// The value an archive gives a line (alias L), as an expression; an empty text for none.
QString remarkSource(const QString &archive, bool linkBill) {
    // The archive is lowered before the lookup, so the keys of both tables below must be in lower
    // case. An unknown archive yields an empty text, which FillCodeRemarks turns into the default
    // value.
    const QString a = archive.toLower();
    static const QHash<QString, QString> plain = {
        {QStringLiteral("code"), QStringLiteral("L.cCode")},
        {QStringLiteral("fitemss"), QStringLiteral("L.cItemCode")},
        {QStringLiteral("fitem"), QStringLiteral("L.cItemClass")},
        {QStringLiteral("department"), QStringLiteral("L.cDepCode")},
        {QStringLiteral("person"), QStringLiteral("L.cPersonCode")},
        {QStringLiteral("customer"), QStringLiteral("L.cCusCode")},
        {QStringLiteral("vendor"), QStringLiteral("L.cVenCode")},
        {QStringLiteral("inventory"), QStringLiteral("L.cInvCode")},
        {QStringLiteral("warehouse"), QStringLiteral("L.cWhCode")},
        {QStringLiteral("rd_style"), QStringLiteral("L.cRdCode")},
        {QStringLiteral("inventoryclass"),
         QStringLiteral("(SELECT i.cInvCCode FROM Inventory i WHERE i.cInvCode = L.cInvCode)")},
        {QStringLiteral("customerclass"),
         QStringLiteral("(SELECT cu.cCCCode FROM Customer cu WHERE cu.cCusCode = L.cCusCode)")},
        {QStringLiteral("vendorclass"), QStringLiteral("(SELECT ve.cVCCode FROM Vendor ve WHERE ve.cVenCode = L.cVenCode)")},
        {QStringLiteral("districtclass"),
         QStringLiteral("CASE WHEN COALESCE(L.cVenCode, '') <> '' "
                        "THEN (SELECT ve.cVCCode FROM Vendor ve WHERE ve.cVenCode = L.cVenCode) "
                        "ELSE (SELECT cu.cCCCode FROM Customer cu WHERE cu.cCusCode = L.cCusCode) END")},
        {QStringLiteral("saletype"),
         QStringLiteral("CASE WHEN L.cVouType IN ('01','10','08','32','11','09','20','21','22','35','24','30','13','14',"
                        "'15','12','61') THEN (SELECT s.cSTCode FROM Qv_Subsidiary s WHERE s.iYear = :year AND "
                        "s.AutoID = L.iQvSubID) END")},
        {QStringLiteral("purchasetype"),
         QStringLiteral("CASE WHEN L.cVouType IN ('01','10','08','32','11','09','20','21','22','35','24','30','13','14',"
                        "'15','12','61') THEN (SELECT s.cPTCode FROM Qv_Subsidiary s WHERE s.iYear = :year AND "
                        "s.AutoID = L.iQvSubID) "
                        "WHEN L.cVouType IN ('25', '2501') THEN (SELECT max(p.cPTCode) FROM PurBillVouch p "
                        "WHERE p.cPBVCode = L.cVouCode) END")},
    };
    static const QVector<std::pair<const char *, const char *>> defines = {
        {"userdefinea01", "cDefine1"},  {"userdefinea02", "cDefine2"},  {"userdefinea03", "cDefine3"},
        {"userdefinea08", "cDefine8"},  {"userdefinea09", "cDefine9"},  {"userdefinea10", "cDefine10"},
        {"userdefinea36", "cDefine11"}, {"userdefinea37", "cDefine12"}, {"userdefinea38", "cDefine13"},
        {"userdefinea39", "cDefine14"}, {"userdefineb22", "cDefine22"}, {"userdefineb23", "cDefine23"},
        {"userdefineb24", "cDefine24"}, {"userdefineb25", "cDefine25"}, {"userdefineb42", "cDefine28"},
        {"userdefineb43", "cDefine29"}, {"userdefineb44", "cDefine30"}, {"userdefineb45", "cDefine31"},
        {"userdefineb46", "cDefine32"}, {"userdefineb47", "cDefine33"},
    };
    if (plain.contains(a)) return plain.value(a);
    // These are cast to text so that all sources can go through the same empty-text test, whatever
    // type the column has.
    for (const auto &d : defines)
        if (a == QLatin1String(d.first)) return QStringLiteral("CAST(L.%1 AS VARCHAR(120))").arg(QLatin1String(d.second));
    if (a == QStringLiteral("fitemssclass"))
        return QStringLiteral("CASE WHEN L.cItemClass = 'ch' THEN (SELECT i.cInvCCode FROM Inventory i "
                              "WHERE i.cInvCode = L.cInvCode) END");
    Q_UNUSED(linkBill);
    return {};
}

} // namespace

RemarkMap FillCodeRemarks(const PzContext &ctx, bool linkBill) {
    db::Connection &c = ctx.db();
    const RemarkMap map = CreateRemarkTable(ctx);
    const QString R = ctx.workTable(QStringLiteral("Qv_RvRemarkTmpTable"));
    const QString L = ctx.lines();
    // The remark items of the lines' accounts, each with its field's archive and type.
    const auto items = c.query(QStringLiteral(
                                   "SELECT DISTINCT r.RemarkItem, d.cFieldeName, d.cArchiveName, d.cFieldType, d.CFieldLen, "
                                   "  d.cFieldDecLen "
                                   "FROM dz_coderemarkitem r LEFT JOIN autosetfieldinf d "
                                   "  ON upper(d.cTableCode) = 'CODEREMARK' AND COALESCE(d.isDefined, '0') = '0' "
                                   "  AND upper(d.cFieldeName) = upper(r.RemarkItem) "
                                   "WHERE r.cCode IN (SELECT DISTINCT cCode FROM %1) ORDER BY r.RemarkItem")
                                   .arg(L))
                           .rows();
    for (const auto &it : items) {
        const QString archive = it.value(2).toString().trimmed();
        // Must be put together as CreateRemarkTable does it, V then archive then field name, or
        // the search finds no column.
        const QString key = QStringLiteral("V") + archive + it.value(1).toString().trimmed();
        QString column;
        for (const auto &a : map.attributes)
            if (a.first.compare(key, Qt::CaseInsensitive) == 0) column = a.second;
        // A remark item set up for one of the accounts but without a field ends the whole fill
        // with an error; within GeneratePz that ends the generation.
        if (it.value(1).isNull() || column.isEmpty())
            throw db::DbError(db::DbError::Kind::Usage,
                              QStringLiteral("remark item \"%1\" has no remark field").arg(it.value(0).toString()));
        db::requirePlainIdentifier(column);
        const QString type =
            ledger::remarkFieldType(it.value(3).toString(), it.value(4).toString(), it.value(5).toString()).trimmed();
        QString source = remarkSource(archive, linkBill);
        // The year, if used, sits in the SET part and is therefore bound before the remark item of
        // the WHERE part.
        db::Params params;
        if (source.contains(QStringLiteral(":year"))) {
            source.replace(QStringLiteral(":year"), QStringLiteral("?"));
            params << ctx.year;
        }
        // Text into a typed column through a cast; SQLite's CAST to a date type would make a number.
        const QString text = QStringLiteral("NULLIF(CAST(%1 AS VARCHAR(255)), '')").arg(source);
        const bool castIt = !type.startsWith(QStringLiteral("VARCHAR"));
        const QString value = source.isEmpty() ? QStringLiteral("NULL") : castIt ? db::textAs(c, text, type) : text;
        // The mapped value when it is not empty, else the defaults row's.
        params << it.value(0).toString();
        // Row 0 is excluded from the update because it is the source of the defaults for the items
        // still to come. Lines whose account does not have this item are not touched and keep
        // NULL.
        c.execute(QStringLiteral("UPDATE %1 SET %2 = COALESCE(%3, (SELECT d.%2 FROM %1 d WHERE d.AutoID = 0)) "
                                 "FROM %4 L WHERE L.AutoID = %1.AutoID AND %1.AutoID <> 0 "
                                 "AND L.cCode IN (SELECT r.cCode FROM dz_coderemarkitem r "
                                 "WHERE upper(r.RemarkItem) = upper(?))")
                      .arg(R, column, value, L),
                  params);
    }
    return map;
}

// ---------------------------------------------------------------------------------------------
// Interface rows

void MakePzInfo(const PzContext &ctx, const QString &targetTable, const QString &sign, bool merge, bool withRemarks,
                const RemarkMap &remarks) {
    db::Connection &c = ctx.db();
    const QString L = ctx.lines();
    db::requirePlainIdentifier(targetTable);
    const QString W = ctx.workTable(QStringLiteral("Qv_CreatePzInfo"));
    const QString R = ctx.workTable(QStringLiteral("Qv_RvRemarkTmpTable"));
    const QStringList remarkCols = withRemarks ? remarks.columns() : QStringList();

    // An auxiliary column whose flag no account of the year carries is NULL on every line: it
    // is written as NULL and left out of the grouping, which is most of its cost.
    QStringList flagSums{QStringLiteral("bDept"), QStringLiteral("bPerson"), QStringLiteral("bCus"), QStringLiteral("bSup"),
                         QStringLiteral("bItem")};
    for (int i = 1; i <= 16; ++i) flagSums << QStringLiteral("bcDefine%1").arg(i);
    for (QString &f : flagSums) f = QStringLiteral("max(CASE WHEN %1 = 1 THEN 1 ELSE 0 END)").arg(f);
    // The result is one row of 0 or 1 per flag. If the year has no accounts the maxima are NULL,
    // which reads as 0, so all auxiliary columns are off.
    const auto flags = c.query(QStringLiteral("SELECT %1 FROM Code WHERE iYear = ?").arg(flagSums.join(QStringLiteral(", "))),
                               {ctx.year})
                           .rows()
                           .value(0);
    // Positions follow flagSums: 0 to 4 are the five named flags, and 5 to 20 are bcDefine1 to
    // bcDefine16. That is why cDefine1 is looked up at 4 + 1.
    const auto flagged = [&](int i) { return flags.value(i).toInt() == 1; };
    // The exact text NULL doubles as the mark for "left out": both the grouping and the row order
    // are filtered by comparing with it.
    const auto ifFlag = [](bool on, const QString &expr) { return on ? expr : QStringLiteral("NULL"); };
    // An account kept by person also carries the department, so either flag is enough here, while
    // the person column needs its own.
    const QString dept = ifFlag(flagged(0) || flagged(1), QStringLiteral("CASE WHEN a.bDept = 1 OR a.bPerson = 1 THEN L.cDepCode END"));
    const QString person = ifFlag(flagged(1), QStringLiteral("CASE WHEN a.bPerson = 1 THEN L.cPersonCode END"));
    const QString cus = ifFlag(flagged(2), QStringLiteral("CASE WHEN a.bCus = 1 THEN L.cCusCode END"));
    const QString sup = ifFlag(flagged(3), QStringLiteral("CASE WHEN a.bSup = 1 THEN L.cVenCode END"));
    // For class ch the inventory code fills in when the line has no item code.
    const QString item = ifFlag(flagged(4), QStringLiteral(
        "CASE WHEN a.bItem = 1 THEN (CASE WHEN L.cItemClass = 'ch' THEN COALESCE(L.cItemCode, L.cInvCode) "
        "ELSE L.cItemCode END) END"));
    const QString itemClass = ifFlag(flagged(4), QStringLiteral("CASE WHEN a.bItem = 1 THEN L.cItemClass END"));
    const QString control = QStringLiteral(
        "CASE WHEN upper(a.cOther) = 'JQ' OR upper(a.cOther) LIKE '%QV%' THEN a.cOther ELSE 'Qv,Hx,#' END");
    const QString bg = QStringLiteral("CASE WHEN COALESCE(L.iBG_Ctrl, 0) = 0 THEN NULL ELSE -1 END");
    const QString valueEdit = ctx.allowUpBill
                                  ? QStringLiteral("1")
                                  : QStringLiteral("CASE WHEN upper(COALESCE(a.cOther, '')) LIKE '%QV%' THEN 0 ELSE 1 END");
    const QString codeEdit = ctx.allowUpBill
                                 ? QStringLiteral("1")
                                 : QStringLiteral("CASE WHEN L.strCodeType IN (%1) THEN 0 ELSE 1 END").arg(kCodeTypesNoEdit);
    QStringList defines;
    for (int i = 1; i <= 16; ++i)
        defines << ifFlag(flagged(4 + i), QStringLiteral("CASE WHEN a.bcDefine%1 = 1 THEN CAST(L.cDefine%1 AS VARCHAR(120)) END").arg(i));

    // The account's own columns (control, value edit) follow from a.cCode and the documents'
    // count from the group id: they are taken by max(), not grouped.
    QStringList key{QStringLiteral("CASE WHEN L.iDebitPrice IS NULL THEN 1 ELSE 0 END"), QStringLiteral("L.strClue"),
                    QStringLiteral("a.cCode"), QStringLiteral("L.cMoneyType"), QStringLiteral("L.iRate"),
                    dept, person, cus, sup, item, itemClass, bg, QStringLiteral("L.bCodeFlag")};
    key << defines;
    // In a merged run types may mix within a voucher, so the type is taken by max() in the select
    // list and must not split the groups.
    if (!merge) key << QStringLiteral("L.cVouType");
    // With allowUpBill the expression is a bare 1, which GROUP BY would read as a column position.
    if (!ctx.allowUpBill) key << codeEdit;
    for (const QString &col : remarkCols) key << QStringLiteral("R.") + col;
    key.removeAll(QStringLiteral("NULL"));

    QStringList order{QStringLiteral("a.cCode")};
    for (const QString &k : {dept, sup, cus, person, itemClass, item})
        if (k != QStringLiteral("NULL")) order << k;
    // Rows with a debit total come first within each voucher, then the account and auxiliary codes
    // decide, and the lowest AutoID settles ties. Window functions run after HAVING, so groups
    // dropped there leave no gaps in the numbering. The closing NULLS FIRST in the template
    // belongs to the last joined entry.
    const QString position = QStringLiteral(
        "row_number() OVER (PARTITION BY L.strClue ORDER BY "
        "CASE WHEN sum(L.iDebitPrice) IS NOT NULL AND sum(L.iDebitPrice) <> 0 THEN 0 ELSE 1 END, "
        "%1 NULLS FIRST, min(L.AutoID))")
                                 .arg(order.join(QStringLiteral(" NULLS FIRST, ")));
    // Matched to workCols by position alone, so a change here needs the same change there. Entries
    // that are neither constants nor aggregates must also be in the grouping key. The foreign
    // amount is split by side: it counts as debit where the line has a debit price and as credit
    // where it has a credit price.
    QStringList select{
        QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("'Qv'"), QStringLiteral("'8.0'"), QStringLiteral("?"),
        QStringLiteral("'存货核算'"), position, QStringLiteral("min(L.AutoID)"), QStringLiteral("L.strClue"),
        merge ? QStringLiteral("max(L.cVouType)") : QStringLiteral("L.cVouType"), QStringLiteral("max(L.cVouCode)"),
        QStringLiteral("max(L.cVouDate)"), merge ? QStringLiteral("max(D.iDocCount)") : QStringLiteral("1"),
        QStringLiteral("?"), QStringLiteral("max(L.cDigest)"), QStringLiteral("a.cCode"),
        QStringLiteral("sum(L.iDebitPrice)"), QStringLiteral("sum(L.iCreditPrice)"),
        QStringLiteral("sum(CASE WHEN L.iDebitPrice IS NOT NULL THEN L.iForMoney END)"),
        QStringLiteral("sum(CASE WHEN L.iCreditPrice IS NOT NULL THEN L.iForMoney END)"), QStringLiteral("L.cMoneyType"),
        QStringLiteral("L.iRate"), dept, person, QStringLiteral("max(L.cPersonName)"), cus, sup, item, itemClass,
        QStringLiteral("sum(L.iDebitQuantity)"), QStringLiteral("sum(L.iCreditQuantity)"), QStringLiteral("1"),
        QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("max(%1)").arg(valueEdit), codeEdit, QStringLiteral("?"),
        QStringLiteral("max(%1)").arg(control), QStringLiteral("1"),
        QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("?"), bg};
    select << defines;
    for (const QString &col : remarkCols) select << QStringLiteral("R.") + col;

    QStringList workCols = ledger::interfaceColumnNames();
    // JoinID takes the lowest AutoID of each group and stands right before coutno_id, which takes
    // strClue, in line with the select list.
    workCols.insert(workCols.indexOf(QStringLiteral("coutno_id")), QStringLiteral("JoinID"));
    workCols << remarkCols;

    // The left join keeps lines without an account, such as those CheckPzLines lets through; their
    // account code is NULL and they group together.
    QString from = QStringLiteral("%1 L LEFT JOIN Code a ON a.cCode = L.cCode AND a.iYear = ?").arg(L);
    if (withRemarks) from += QStringLiteral(" LEFT JOIN %1 R ON R.AutoID = L.AutoID").arg(R);
    if (merge)
        from += QStringLiteral(" LEFT JOIN (SELECT strClue, COUNT(*) AS iDocCount FROM "
                               "(SELECT DISTINCT strClue, cVouType, cVouCode FROM %1) x GROUP BY strClue) D "
                               "ON D.strClue = L.strClue")
                    .arg(L);

    // The work table with its final types; the remark columns typed as their fields.
    QString ddl = ledger::interfaceColumnsDdl() + QStringLiteral(", JoinID INTEGER");
    if (!remarkCols.isEmpty()) {
        QHash<QString, QString> types;
        for (const ledger::RemarkField &f : ledger::remarkFields(c)) types.insert(f.name.toLower(), f.sqlType);
        for (const QString &col : remarkCols) ddl += QStringLiteral(", ") + col + QLatin1Char(' ') + types.value(col.toLower(), QStringLiteral("VARCHAR(255)"));
    }
    db::dropTableIfExists(c, W);
    c.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(W, ddl));
    // Groups whose debit and credit both sum to zero are dropped, which also removes the still
    // lines, whose strClue is NULL. The values are bound in text order: account set, year, period,
    // user, sign, login date, and the year again for the join with Code.
    c.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 GROUP BY %5 "
                             "HAVING COALESCE(sum(L.iDebitPrice), 0) <> 0 OR COALESCE(sum(L.iCreditPrice), 0) <> 0")
                  .arg(W, workCols.join(QStringLiteral(", ")), select.join(QStringLiteral(", ")), from,
                       key.join(QStringLiteral(", "))),
              {ctx.accId, ctx.year, ctx.period, ctx.user, sign, db::dateText(ctx.loginDate), ctx.year});
    // The names are fetched anew, so JoinID stays behind in the work table and is not sent to the
    // interface. The work table remains after the copy and is replaced by the next run.
    QStringList copyCols = ledger::interfaceColumnNames();
    copyCols << remarkCols;
    const QString list = copyCols.join(QStringLiteral(", "));
    c.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(targetTable, list, W));
}

// ---------------------------------------------------------------------------------------------
// One generation

PzGenerateResult GeneratePz(const PzContext &ctx, bool merge, const QString &sign, bool withRemarks, bool linkBill,
                            const std::function<std::shared_ptr<ledger::LedgerPub>()> &makePub) {
    PzGenerateResult out;
    db::Connection &c = ctx.db();
    try {
        if (!PzHasLines(ctx)) return out;
        if (sign.trimmed().isEmpty()) {
            out.messages << pm(QStringLiteral("Y6.Qv.DORVEL.03295"), msg(QStringLiteral("Y6.Qv.DORVEL.03295")), 16);
            return out;
        }
        // Commits its own changes, so filled names stay even if the check that follows refuses the
        // lines.
        if (!FillItemClassNames(ctx)) return out;
        if (!CheckPzLines(ctx, &out.messages)) return out;
        // documents that move no amount make no voucher and keep their place in the list
        const PzStillLines still = PzStillLines::of(c, ctx.lines());
        if (std::optional<PzMessage> m = notVoucheredMessage(ctx, still)) out.messages << *m;
        // The numbers are reserved and committed before the second unit of work, so a failure
        // there loses numbers but never hands one out twice.
        const int n = countGroups(ctx, merge, still);
        const qint64 start = suite::ReserveCancelNo(c, QStringLiteral("PZ"), QStringLiteral("Qv"), n);
        // Ids, remarks and interface rows belong together: a failure in any of them must not leave
        // ids of a voucher that has no rows.
        db::Transaction tx(c);
        if (n > 0) writeClue(ctx, merge, start, still);
        RemarkMap remarks;
        if (withRemarks) remarks = FillCodeRemarks(ctx, linkBill);
        // A caller may supply its own component; when there is no factory or it returns null, one
        // is set up from the session. The login has to be set before InitPubs2 is called.
        std::shared_ptr<ledger::LedgerPub> pub = makePub ? makePub() : nullptr;
        if (!pub) {
            Session &s = session();
            pub = std::make_shared<ledger::LedgerPub>();
            pub->setOLogIn(s.gLogin);
            pub->InitPubs2(QStringLiteral("Qv"), nullptr, s.gDbHelper, ctx.accId, ctx.year, ctx.user, ctx.loginDate);
        }
        const QString T = pub->InterfaceTable();
        MakePzInfo(ctx, T, sign.trimmed(), merge, withRemarks, remarks);
        // Possible even with lines present, when every group sums to zero. The ids written so far
        // are still committed, but the result stays false and no component is handed out.
        if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(T)).toInt() == 0) {
            tx.commit();
            out.messages << pm(QStringLiteral("Y6.Qv.DORVEL.03362"), msg(QStringLiteral("Y6.Qv.DORVEL.03362")), 16);
            return out;
        }
        tx.commit();
        out.result = true;
        // The caller gets the component together with the table name, so the save can go on with
        // the same object that owns the rows just written.
        out.pub = pub;
        out.interfaceTable = T;
    } catch (const db::DbError &e) {
        // A refusal by the component gets a fixed text and a title of its own; other errors show
        // the database text under an empty key. Messages collected before the error are kept.
        if (e.number() == db::DbError::ComponentRefused)
            out.messages << pm(QStringLiteral("Y6.Qv.DORVEL.03363"), msg(QStringLiteral("Y6.Qv.DORVEL.03363")), 64,
                                      QStringLiteral("Y6.Qv.DORVEL.00070"));
        else
            out.messages << pm({}, e.text(), 16);
        out.result = false;
    }
    return out;
}

// Runs the write-back for one voucher and reports by IsSuccess plus a text, which is empty on
// success.
QString PzSaveHandler(const PzContext &ctx, ledger::CurrentVouch &rstCurrentVouch, bool &IsSuccess) {
    IsSuccess = true;
    try {
        WriteBackPz(ctx, rstCurrentVouch);
    } catch (const db::DbError &e) {
        // a deadlock or serialization failure is the component's to try again whole
        if (e.worthRetryingWhole()) throw;
        IsSuccess = false;
        return PzErrorText(e);
    }
    return {};
}

} // namespace ledgerwick
