// Tax and payables lines of direct-shipment purchase invoices: input tax and its transfer-out
// per invoice line; then, for an invoice without payment mark, one payable per line, and for an
// invoice with one, its settlements and cash discounts from the payables module and one
// payable for what they leave, worked out per invoice in a session work table.
#include "vouchers/ModPz.h"
#include "vouchers/ModPzFill.h"

#include "messages/MessageService.h"
#include "vouchers/PzLinesTable.h"

#include <QHash>
#include <QRegularExpression>

#include <utility>
#include <vector>

namespace ledgerwick::modpz {

using namespace fill;

namespace {

using Cols = std::vector<std::pair<QString, QString>>;

// The entry is passed as key and again as third argument. Callers bind captionOf(x) for
// strCodeTypeDis and T(x) for strCodeType from the same literal, so a changed caption leaves the
// stored line type as it was.
QString captionOf(const char *entry) {
    return messages::MessageService::instance().GetGroupText(QStringLiteral("Qv.Codetype"), T(entry), T(entry));
}

// Text widths of the lines table, so that a longer source text is cut as the table would.
const QHash<QString, int> &widths() {
    // Built once, on first use, from the DDL text instead of a second list of widths, so a column
    // widened there is followed here. The SQLite DDL is read whatever engine the connection uses.
    static const QHash<QString, int> w = [] {
        QHash<QString, int> h;
        static const QRegularExpression re(QStringLiteral("(\\w+) VARCHAR\\((\\d+)\\)"));
        auto it = re.globalMatch(pzlines::ColumnsDdl(db::Engine::SQLite));
        while (it.hasNext()) {
            const auto m = it.next();
            // Names are stored in lower case, and insertLines looks them up in lower case too. A
            // column declared "cCode VARCHAR(30)" is stored as ccode with 30; a column of another
            // type gets no entry.
            h.insert(m.captured(1).toLower(), m.captured(2).toInt());
        }
        return h;
    }();
    return w;
}

// The rows of one statement are numbered in the order `order`.
void insertLines(const QString &t, const Cols &cols, const QString &from, const db::Params &params, const QString &order) {
    // Builds one INSERT ... SELECT. The column expressions come before `from` in the text, so with
    // positional parameters the values for "?" in `cols` must stand first in `params`, in column
    // order, followed by those of `from`.
    QStringList names, exprs;
    for (const auto &[n, e] : cols) {
        names << n;
        // A column without an entry yields 0, which means no cutting; numeric columns take this
        // path.
        const int w = widths().value(n.toLower());
        // For a width of 30 the expression e becomes substr(e, 1, 30), and a bound "?" is wrapped
        // in the same way. The literals '' and NULL stay bare because there is nothing to cut.
        exprs << (w > 0 && e != QLatin1String("''") && e != QLatin1String("NULL") ? QStringLiteral("substr(%1, 1, %2)").arg(e).arg(w) : e);
    }
    // All five pieces go into a single arg call, which replaces the markers in one pass, so text
    // inside an expression or a join is not itself searched for markers.
    conn().execute(QStringLiteral("INSERT INTO %1 (%2)\nSELECT %3\n%4\nORDER BY %5")
                       .arg(t, names.join(QStringLiteral(", ")), exprs.join(QStringLiteral(",\n  ")), from, order),
                   params);
}

// An exchange rate of null, 0 or 1 is taken as home currency, and the foreign value becomes NULL.
// With rate 7.1 a value of 710 is kept; with rate 1 it gives NULL. Callers pass the rate as both
// arguments to fill iRate by the same rule.
QString rated(const QString &rate, const QString &value) {
    return QStringLiteral("CASE WHEN COALESCE(%1, 0) IN (0, 1) THEN NULL ELSE %2 END").arg(rate, value);
}

// Compared as text with the business type of ledger rows, selection rows and invoice heads, so it
// must match the stored value exactly.
const char *const kDirect = "直运采购";
// A null mark counts as not marked, so `marked` and `unmarked` divide the invoices with no overlap
// and no gap. An invoice thus gets its payable either from P1 or from P2 to P5, not from both.
// Both conditions need the invoice head under the alias pb.
const QString marked = QStringLiteral("COALESCE(pb.bPayment, 0) <> 0");
const QString unmarked = QStringLiteral("COALESCE(pb.bPayment, 0) = 0");

// The archives of a line: department, person, vendor and customer by the given codes.
QString archives(const QString &inv, const QString &dep, const QString &person, const QString &vendor, const QString &customer) {
    // Left joins keep a line whose code is not in an archive. As the line columns are read from
    // the archives, such a code and its name come out as NULL. The arguments are SQL expressions,
    // and the aliases i, dp, pe, v and cu are the ones the column lists refer to.
    QString s = QStringLiteral("LEFT JOIN Inventory i ON i.cInvCode = %1 LEFT JOIN Department dp ON dp.cDepCode = %2 "
                               "LEFT JOIN Person pe ON pe.cPersonCode = %3 LEFT JOIN Vendor v ON v.cVenCode = %4 ")
                    .arg(inv, dep, person, vendor);
    // Without a customer expression the alias cu does not exist. invoiceLine reads cu, so its
    // statements must pass one; paymentLine writes NULL for the customer and can do without.
    if (!customer.isEmpty()) s += QStringLiteral("LEFT JOIN Customer cu ON cu.cCusCode = %1 ").arg(customer);
    return s;
}

QStringList defineColumns(bool head) {
    // The head has cDefine1 to cDefine16, the line has 22 to 25 and 28 to 33. Numbers 26 and 27
    // are left out, so the line set has ten columns and both sets together have 26.
    QStringList out;
    if (head)
        for (int i = 1; i <= 16; ++i) out << QStringLiteral("cDefine%1").arg(i);
    else
        for (int i : {22, 23, 24, 25, 28, 29, 30, 31, 32, 33}) out << QStringLiteral("cDefine%1").arg(i);
    return out;
}

// Columns of a line from an invoice line, its ledger row (q) and selection row (b): every
// column but the line type, amounts, currency, stand-bys and the few the statements differ in.
Cols invoiceLine(const QString &typeDis, const QString &type, const Cols &own) {
    // `typeDis` stands before `type`, so when both are "?" the caption is bound first and the type
    // second. The expressions need the aliases b, q, pb, pbs and those of archives, customer
    // included.
    Cols c = {{QStringLiteral("bSel"), QStringLiteral("b.bSel")},
              {QStringLiteral("cVouType"), QStringLiteral("'25'")},
              {QStringLiteral("cVouTypeName"), QStringLiteral("b.cVouchName")},
              {QStringLiteral("cVouCode"), QStringLiteral("b.cVouCode")},
              {QStringLiteral("cDigest"), QStringLiteral("''")},
              {QStringLiteral("strCodeTypeDis"), typeDis},
              {QStringLiteral("strCodeType"), type},
              {QStringLiteral("cCode"), QStringLiteral("''")},
              {QStringLiteral("cCodeName"), QStringLiteral("''")},
              {QStringLiteral("iQvSubID"), QStringLiteral("q.AutoID")},
              {QStringLiteral("iRdsID"), QStringLiteral("q.ID")},
              {QStringLiteral("iJsdID"), QStringLiteral("pb.cPBVCode")},
              {QStringLiteral("cInvCode"), QStringLiteral("q.cInvCode")},
              {QStringLiteral("cInvName"), QStringLiteral("i.cInvName")},
              {QStringLiteral("cDepCode"), QStringLiteral("dp.cDepCode")},
              {QStringLiteral("cDepName"), QStringLiteral("dp.cDepName")},
              {QStringLiteral("cPersonCode"), QStringLiteral("pe.cPersonCode")},
              {QStringLiteral("cPersonName"), QStringLiteral("pe.cPersonName")},
              {QStringLiteral("cVenCode"), QStringLiteral("v.cVenCode")},
              {QStringLiteral("cVenName"), QStringLiteral("v.cVenName")},
              {QStringLiteral("cCusCode"), QStringLiteral("cu.cCusCode")},
              {QStringLiteral("cCusName"), QStringLiteral("cu.cCusName")},
              {QStringLiteral("cVouDate"), QStringLiteral("q.dVouDate")},
              {QStringLiteral("strClue"), QStringLiteral("''")},
              {QStringLiteral("cBusType"), QStringLiteral("b.cBusType")},
              {QStringLiteral("cSScode"), QStringLiteral("''")},
              {QStringLiteral("bRdFlag"), QStringLiteral("q.bRdFlag")},
              {QStringLiteral("cWhCode"), QStringLiteral("q.cWhCode")},
              {QStringLiteral("cRdCode"), QStringLiteral("q.cRdCode")},
              {QStringLiteral("cSource"), QStringLiteral("'ZY'")},
              {QStringLiteral("cInvAddCode"), QStringLiteral("i.cInvAddCode")},
              {QStringLiteral("cInvStd"), QStringLiteral("i.cInvStd")},
              {QStringLiteral("iOriVouID"), QStringLiteral("pb.PBVID")},
              {QStringLiteral("iOriVouAutoID"), QStringLiteral("pbs.ID")},
              {QStringLiteral("cOriVouType"), QStringLiteral("q.cVouType")}};
    // Head and line columns are both read from the ledger row here, while paymentLine takes the
    // line columns from the invoice line.
    for (const QString &d : defineColumns(true) + defineColumns(false)) c.emplace_back(d, QStringLiteral("q.") + d);
    // `own` must not name a column already listed above, since an INSERT that names a column twice
    // is rejected. It must also supply the amounts, the item columns and whatever else the
    // statement wants filled.
    c.insert(c.end(), own.begin(), own.end());
    return c;
}

// Item columns and memo from the ledger row.
Cols ledgerItems() {
    // Kept apart from invoiceLine because the remainder lines P4 and P5 take their items from the
    // invoice line instead and leave class name and memo empty.
    return {{QStringLiteral("cItemClass"), QStringLiteral("q.cItem_class")},
            {QStringLiteral("cItemClassName"), QStringLiteral("q.cItemCName")},
            {QStringLiteral("cItemCode"), QStringLiteral("q.cItemCode")},
            {QStringLiteral("cItemName"), QStringLiteral("q.cName")},
            {QStringLiteral("cMemo"), QStringLiteral("q.cMemo")}};
}

Cols headCurrency(const QString &foreign) {
    // Currency and rate come from the invoice head. An empty `foreign` writes NULL to iForMoney
    // whatever the rate is, which P5 uses because its amount is 0. The currency name is written
    // even when the rate is null, 0 or 1.
    return {{QStringLiteral("cMoneyType"), QStringLiteral("pb.cExch_Name")},
            {QStringLiteral("iRate"), rated(QStringLiteral("pb.cExchRate"), QStringLiteral("pb.cExchRate"))},
            {QStringLiteral("iForMoney"), foreign.isEmpty() ? QStringLiteral("NULL") : rated(QStringLiteral("pb.cExchRate"), foreign)}};
}

Cols operator+(Cols a, const Cols &b) {
    // The left operand's columns stay in front, so any "?" they hold is bound before those of the
    // right operand.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Selection rows of ledger rows of the login year without voucher, of direct-shipment
// purchases, with their invoice line and head: (year, business type) bound in that order.
QString invoiceLinesFrom(const QString &sel, const QString &where) {
    // The inner joins drop a selection row that has no open ledger row or whose ledger row has no
    // invoice line. `where` is added after both placeholders and gets no values of its own from
    // the callers. The table name is filled in before the other parts are appended, so their text
    // is not touched by that arg call.
    return QStringLiteral("FROM %1 b JOIN Qv_Subsidiary q ON q.AutoID = b.iSrcID AND q.iYear = ? AND q.cPZID IS NULL "
                          "AND COALESCE(q.cBusType, '') = ? "
                          "JOIN PurBillVouchs pbs ON pbs.ID = q.ID JOIN PurBillVouch pb ON pb.PBVID = pbs.PBVID ")
               .arg(sel) +
           archives(QStringLiteral("q.cInvCode"), QStringLiteral("q.cAccDep"), QStringLiteral("q.cPersonCode"),
                    QStringLiteral("pb.cVenCode"), QStringLiteral("q.cCusCode")) +
           QStringLiteral("WHERE upper(b.cSource) = 'SUB' AND ") + where;
}

QString selectionTable() {
    // A table name cannot be a bound parameter and is pasted into the SQL text, so it goes through
    // requirePlainIdentifier before any statement is built with it.
    const QString s = session().strSelectBillsTable;
    db::requirePlainIdentifier(s);
    return s;
}

// Columns of the payment lines (settlements and discounts) per invoice of the selection.
Cols paymentLine(const QString &typeDis, const QString &type, const Cols &own) {
    // strClue '0' is a temporary mark. invoiceLine writes '' there, so the mark lets the later
    // UPDATE add up what P2 and P3 wrote without counting the payables of P1. bRdFlag, warehouse
    // and the like are constants because these lines are not built from a ledger row.
    Cols c = {{QStringLiteral("bSel"), QStringLiteral("g.bSel")},
              {QStringLiteral("cVouType"), QStringLiteral("'25'")},
              {QStringLiteral("cVouTypeName"), QStringLiteral("g.cVouchName")},
              {QStringLiteral("cVouCode"), QStringLiteral("g.cVouCode")},
              {QStringLiteral("cDigest"), QStringLiteral("''")},
              {QStringLiteral("strCodeTypeDis"), typeDis},
              {QStringLiteral("strCodeType"), type},
              {QStringLiteral("cCode"), QStringLiteral("''")},
              {QStringLiteral("cCodeName"), QStringLiteral("''")},
              {QStringLiteral("iDebitPrice"), QStringLiteral("NULL")},
              {QStringLiteral("iDebitQuantity"), QStringLiteral("NULL")},
              {QStringLiteral("iJsdID"), QStringLiteral("pb.cPBVCode")},
              {QStringLiteral("iJsdsID"), QStringLiteral("pb.PBVID")},
              {QStringLiteral("bCodeFlag"), QStringLiteral("2")},
              {QStringLiteral("cInvCode"), QStringLiteral("i.cInvCode")},
              {QStringLiteral("cInvName"), QStringLiteral("i.cInvName")},
              {QStringLiteral("cDepCode"), QStringLiteral("dp.cDepCode")},
              {QStringLiteral("cDepName"), QStringLiteral("dp.cDepName")},
              {QStringLiteral("cPersonCode"), QStringLiteral("pe.cPersonCode")},
              {QStringLiteral("cPersonName"), QStringLiteral("pe.cPersonName")},
              {QStringLiteral("cVenCode"), QStringLiteral("v.cVenCode")},
              {QStringLiteral("cVenName"), QStringLiteral("v.cVenName")},
              {QStringLiteral("cCusCode"), QStringLiteral("NULL")},
              {QStringLiteral("cCusName"), QStringLiteral("NULL")},
              {QStringLiteral("strClue"), QStringLiteral("'0'")},
              {QStringLiteral("cItemClass"), QStringLiteral("pbs.cItem_class")},
              {QStringLiteral("cItemClassName"), QStringLiteral("''")},
              {QStringLiteral("cItemCode"), QStringLiteral("pbs.cItemCode")},
              {QStringLiteral("cItemName"), QStringLiteral("pbs.cItemName")},
              {QStringLiteral("cBusType"), QStringLiteral("g.cBusType")},
              {QStringLiteral("cSScode"), QStringLiteral("''")},
              {QStringLiteral("bRdFlag"), QStringLiteral("1")},
              {QStringLiteral("cWhCode"), QStringLiteral("''")},
              {QStringLiteral("cRdCode"), QStringLiteral("''")},
              {QStringLiteral("cMemo"), QStringLiteral("''")},
              {QStringLiteral("bCreateDegist"), QStringLiteral("0")},
              {QStringLiteral("cSource"), QStringLiteral("'ZY'")},
              {QStringLiteral("cInvAddCode"), QStringLiteral("i.cInvAddCode")},
              {QStringLiteral("cInvStd"), QStringLiteral("i.cInvStd")},
              {QStringLiteral("iOriVouID"), QStringLiteral("pb.PBVID")},
              {QStringLiteral("iOriVouAutoID"), QStringLiteral("pbs.ID")},
              {QStringLiteral("cOriVouType"), QStringLiteral("'25'")}};
    // The head columns cDefine1 to cDefine16 are not included; the caller adds them, P2 from the
    // invoice head and P3 from the payables detail.
    for (const QString &d : defineColumns(false)) c.emplace_back(d, QStringLiteral("pbs.") + d);
    return c + own;
}

// The selection grouped per invoice, with the least line id and document code.
QString perInvoice(const QString &sel) {
    return QStringLiteral("FROM (SELECT b.bSel, b.cVouchName, b.cBusType, l.PBVID, min(l.ID) AS lineID, min(b.cVouCode) AS cVouCode "
                          "FROM %1 b JOIN PurBillVouchs l ON l.ID = b.iRdsID WHERE b.cBusType = ? "
                          "GROUP BY b.bSel, b.cVouchName, b.cBusType, l.PBVID) g "
                          "JOIN PurBillVouch pb ON pb.PBVID = g.PBVID JOIN PurBillVouchs pbs ON pbs.ID = g.lineID ")
        .arg(sel);
}

// Which invoices the selection can give lines for, by one probe: invoice lines of open
// direct-shipment ledger rows (input tax, its transfer-out, the payables of invoices without
// payment mark), and invoice lines the selection rows name with the direct-shipment business
// type (settlements, cash discounts and what they leave). A statement of a kind no invoice has
// would write nothing.
struct Invoices {
    // Decides whether T1, T2 and P1 run.
    bool ofLedgerRows = false;
    // Decides whether P2 and everything after it run, the work table included.
    bool ofSelectionRows = false;
};
Invoices invoicesSelected() {
    const QString sel = selectionTable();
    // Both answers come from one round trip, and EXISTS needs no more than one matching row. The
    // probe checks neither amounts nor payment mark, so a true flag means lines are possible, not
    // that some will be written; the statements still filter for themselves. The selection name
    // fills both places marked %1.
    const auto found = conn()
                           .query(QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM %1 b JOIN Qv_Subsidiary q ON q.AutoID = b.iSrcID "
                                                 "AND q.iYear = ? AND q.cPZID IS NULL AND COALESCE(q.cBusType, '') = ? "
                                                 "JOIN PurBillVouchs pbs ON pbs.ID = q.ID WHERE upper(b.cSource) = 'SUB') THEN 1 ELSE 0 END, "
                                                 "CASE WHEN EXISTS (SELECT 1 FROM %1 b JOIN PurBillVouchs l ON l.ID = b.iRdsID "
                                                 "WHERE b.cBusType = ?) THEN 1 ELSE 0 END")
                                      .arg(sel),
                                  {year(), T(kDirect), T(kDirect)})
                           .rows()
                           .value(0);
    return {found.value(0).toInt() == 1, found.value(1).toInt() == 1};
}

// Declared ahead because MakeDirectPurTaxLines calls it before its definition, which stands in the
// second unnamed namespace block below. Both blocks are the same namespace within this source.
void payLines(const Invoices &invoices);

} // namespace

// Writes the tax lines and then the payables too, so also calling MakeDirectPurPayLines on the
// same lines table would add the payables a second time. The transfer-out is written as a negative
// debit: an invoice line with 13.00 tax of which 3.00 is in mNLostTax gives debits of 13.00 and
// -3.00, together 10.00.
void MakeDirectPurTaxLines() {
    const QString t = lines();
    const QString sel = selectionTable();
    const QString direct = T(kDirect);
    // Probed once and handed to payLines, so the same two flags steer the tax lines and the
    // payables.
    const Invoices invoices = invoicesSelected();
    // Both tax statements join the ledger rows, so without such rows they would write nothing.
    // Settlements and remainders may still exist, because they find their invoices through iRdsID,
    // so payLines is called even here.
    if (!invoices.ofLedgerRows) {
        payLines(invoices);
        return;
    }
    // T1: input tax
    insertLines(t,
                invoiceLine(QStringLiteral("?"), QStringLiteral("?"),
                            Cols{{QStringLiteral("iDebitPrice"), QStringLiteral("pbs.iTaxPrice")},
                                 {QStringLiteral("iCreditPrice"), QStringLiteral("NULL")},
                                 {QStringLiteral("iDebitQuantity"), QStringLiteral("pbs.iPBVQuantity")},
                                 {QStringLiteral("iCreditQuantity"), QStringLiteral("NULL")},
                                 {QStringLiteral("iJsdsID"), QStringLiteral("NULL")},
                                 {QStringLiteral("bCodeFlag"), QStringLiteral("1")},
                                 {QStringLiteral("bCreateDegist"), QStringLiteral("1")}} +
                                ledgerItems() + headCurrency(QStringLiteral("pbs.iOriTaxPrice"))),
                invoiceLinesFrom(sel, QStringLiteral("COALESCE(pbs.iTaxPrice, 0) <> 0")),
                {captionOf("税金"), T("税金"), year(), direct}, QStringLiteral("b.AutoID"));
    // T2: non-deductible input tax transferred out, in the home currency
    insertLines(t,
                invoiceLine(QStringLiteral("?"), QStringLiteral("?"),
                            Cols{{QStringLiteral("iDebitPrice"), QStringLiteral("-1 * pbs.mNLostTax")},
                                 {QStringLiteral("iCreditPrice"), QStringLiteral("NULL")},
                                 {QStringLiteral("iDebitQuantity"), QStringLiteral("pbs.iNLostQuan")},
                                 {QStringLiteral("iCreditQuantity"), QStringLiteral("NULL")},
                                 {QStringLiteral("iJsdsID"), QStringLiteral("NULL")},
                                 {QStringLiteral("bCodeFlag"), QStringLiteral("1")},
                                 {QStringLiteral("bCreateDegist"), QStringLiteral("1")},
                                 {QStringLiteral("cMoneyType"), QStringLiteral("''")},
                                 {QStringLiteral("iRate"), QStringLiteral("NULL")},
                                 {QStringLiteral("iForMoney"), QStringLiteral("NULL")}} +
                                ledgerItems()),
                invoiceLinesFrom(sel, QStringLiteral("COALESCE(pbs.mNLostTax, 0) <> 0")),
                {captionOf("进项税转出"), T("进项税转出"), year(), direct}, QStringLiteral("b.AutoID"));
    payLines(invoices);
}

// For callers that want the payables without the tax lines; it has to make the probe itself.
void MakeDirectPurPayLines() { payLines(invoicesSelected()); }

namespace {

// The order of the steps matters. P2 and P3 write marked lines, the work table adds them up, the
// mark is cleared, and P4 and P5 write what is left. P1 can stand first because its lines carry no
// mark and stay out of the sums.
void payLines(const Invoices &invoices) {
    db::Connection &c = conn();
    const QString t = lines();
    const QString sel = selectionTable();
    const QString direct = T(kDirect);
    // Used by the payables P1, P4 and P5, which take these columns from the invoice head. P2 and
    // P3 fill the same columns with cSSCode and the currency of the payment record.
    const Cols payableStandby{{QStringLiteral("cStandby"), QStringLiteral("pb.cUnitCode")},
                              {QStringLiteral("cStandby2"), QStringLiteral("pb.cExch_Name")}};
    // P1: a payable per line of an invoice without payment mark
    if (invoices.ofLedgerRows)
        insertLines(t,
                invoiceLine(QStringLiteral("?"), QStringLiteral("?"),
                            Cols{{QStringLiteral("iDebitPrice"), QStringLiteral("NULL")},
                                 {QStringLiteral("iCreditPrice"), QStringLiteral("pbs.iSum")},
                                 {QStringLiteral("iDebitQuantity"), QStringLiteral("NULL")},
                                 {QStringLiteral("iCreditQuantity"), QStringLiteral("pbs.iPBVQuantity")},
                                 {QStringLiteral("iJsdsID"), QStringLiteral("pb.PBVID")},
                                 {QStringLiteral("bCodeFlag"), QStringLiteral("2")},
                                 {QStringLiteral("bCreateDegist"), QStringLiteral("1")}} +
                                ledgerItems() + headCurrency(QStringLiteral("pbs.iOriSum")) + payableStandby),
                invoiceLinesFrom(sel, unmarked + QStringLiteral(" AND COALESCE(pbs.iSum, 0) <> 0")),
                {captionOf("应付"), T("应付"), year(), direct}, QStringLiteral("b.AutoID"));
    // the rest reads invoices through the selection rows' own invoice line
    if (!invoices.ofSelectionRows) return;

    // Holds three placeholders: the digest to compare, the value for a discount and the value for
    // a settlement. It is used for caption and type alike, so P2 binds six values here before the
    // two business types of its FROM and WHERE parts.
    const QString settleOrDiscount = QStringLiteral("CASE WHEN cb.cDigest = ? THEN ? ELSE ? END");
    // Records of type 48 count against the others, in home and in foreign currency. A settlement
    // of 1000 and a type 48 record of 200 give credits of 1000 and -200, so 800 counts as paid.
    const QString sign = QStringLiteral("CASE WHEN cb.cVouchType = '48' THEN -1 ELSE 1 END");
    // P2: settlements of invoices with payment mark
    insertLines(t,
                paymentLine(settleOrDiscount, settleOrDiscount,
                            Cols{{QStringLiteral("iCreditPrice"), sign + QStringLiteral(" * cb.iAmount")},
                                 {QStringLiteral("iCreditQuantity"), QStringLiteral("0")},
                                 {QStringLiteral("iQvSubID"), QStringLiteral("cb.iID")},
                                 {QStringLiteral("iRdsID"), QStringLiteral("0")},
                                 {QStringLiteral("cVouDate"), QStringLiteral("cb.dVouchDate")},
                                 {QStringLiteral("cMoneyType"), QStringLiteral("cb.cExch_Name")},
                                 {QStringLiteral("iRate"), rated(QStringLiteral("cb.iExchRate"), QStringLiteral("cb.iExchRate"))},
                                 {QStringLiteral("iForMoney"), rated(QStringLiteral("cb.iExchRate"), sign + QStringLiteral(" * cb.iAmount_f"))},
                                 {QStringLiteral("cStandby"), QStringLiteral("cb.cSSCode")},
                                 {QStringLiteral("cStandby2"), QStringLiteral("cb.cExch_Name")}} +
                                [] {
                                    // The settlement statement reads these from the invoice head,
                                    // which perInvoice joins as pb.
                                    Cols d;
                                    for (const QString &col : defineColumns(true)) d.emplace_back(col, QStringLiteral("pb.") + col);
                                    return d;
                                }()),
                perInvoice(sel) +
                    QStringLiteral("JOIN Jq_CloseBill cb ON cb.cCoVouchType = pb.cPBVBillType AND cb.cCoVouchID = pb.cPBVCode ") +
                    archives(QStringLiteral("pbs.cInvCode"), QStringLiteral("cb.cDeptCode"), QStringLiteral("cb.cPerson"),
                             QStringLiteral("cb.cDwCode"), {}) +
                    QStringLiteral("WHERE pb.cBusType = ? AND ") + marked + QStringLiteral(" AND COALESCE(cb.iAmount, 0) <> 0"),
                {T("现金折扣"), captionOf("折扣"), captionOf("结算"), T("现金折扣"), T("折扣"), T("结算"), direct, direct},
                QStringLiteral("pb.PBVID, cb.iID"));
    // P3: cash discounts of the payables detail
    insertLines(t,
                paymentLine(QStringLiteral("?"), QStringLiteral("?"),
                            Cols{{QStringLiteral("iCreditPrice"), QStringLiteral("jd.iDAmount")},
                                 {QStringLiteral("iCreditQuantity"), QStringLiteral("jd.iDAmount_s")},
                                 {QStringLiteral("iQvSubID"), QStringLiteral("jd.Auto_ID")},
                                 {QStringLiteral("iRdsID"), QStringLiteral("jd.iBVid")},
                                 {QStringLiteral("cVouDate"), QStringLiteral("jd.dVouchDate")},
                                 {QStringLiteral("cMoneyType"), QStringLiteral("jd.cExch_Name")},
                                 {QStringLiteral("iRate"), rated(QStringLiteral("jd.iExchRate"), QStringLiteral("jd.iExchRate"))},
                                 {QStringLiteral("iForMoney"), rated(QStringLiteral("jd.iExchRate"), QStringLiteral("jd.iDAmount_f"))},
                                 {QStringLiteral("cStandby"), QStringLiteral("jd.cSSCode")},
                                 {QStringLiteral("cStandby2"), QStringLiteral("jd.cExch_Name")}} +
                                [] {
                                    // Here they come from the payables detail row. The values of
                                    // this statement are bound as caption, type, business type of
                                    // the selection, digest and business type of the invoice,
                                    // following the placeholders through the text.
                                    Cols d;
                                    for (const QString &col : defineColumns(true)) d.emplace_back(col, QStringLiteral("jd.") + col);
                                    return d;
                                }()),
                perInvoice(sel) +
                    QStringLiteral("JOIN Jq_Detail jd ON jd.cCoVouchType = pb.cPBVBillType AND jd.cCoVouchID = pb.cPBVCode ") +
                    archives(QStringLiteral("jd.cInvCode"), QStringLiteral("jd.cDeptCode"), QStringLiteral("jd.cPerson"),
                             QStringLiteral("jd.cDwCode"), {}) +
                    QStringLiteral("WHERE jd.iFlag = 5 AND jd.cDigest = ? AND pb.cBusType = ? AND ") + marked +
                    QStringLiteral(" AND COALESCE(jd.iDAmount, 0) <> 0"),
                {captionOf("折扣"), T("折扣"), direct, T("现金折扣"), direct}, QStringLiteral("pb.PBVID, jd.Auto_ID"));

    // per invoice with payment mark: what the selection bills and what the payments cover
    const QString info = SessionTableName(QString::fromLatin1(kJqInfoBase));
    // A run that ended early can leave its table behind, and CREATE TABLE would then fail.
    db::dropTableIfExists(c, info);
    c.execute(QStringLiteral("CREATE TABLE %1 (cCode VARCHAR(30), iJqMoney NUMERIC(34,2), iJqMoney_f NUMERIC(34,2), iJqNum NUMERIC(34,10), "
                             "iBillMoney NUMERIC(34,2), iBillMoney_f NUMERIC(34,2), iBillNum NUMERIC(34,10), iBaseID INTEGER)")
                  .arg(info));
    // Sums the selected lines of an invoice, not the whole invoice. Selection rows 7 and 8 with
    // 600 and 400 give iBillMoney 1000 and iBaseID 7; row 7 later supplies the ledger row and
    // archives for the remainder. The payment columns are left NULL here and stay so for an
    // invoice without payments.
    c.execute(QStringLiteral("INSERT INTO %1 (cCode, iBillMoney, iBillMoney_f, iBillNum, iBaseID) "
                             "SELECT pb.cPBVCode, sum(pbs.iSum), sum(pbs.iOriSum), sum(pbs.iPBVQuantity), min(b.AutoID) "
                             "FROM %2 b JOIN PurBillVouchs pbs ON pbs.ID = b.iRdsID JOIN PurBillVouch pb ON pb.PBVID = pbs.PBVID "
                             "WHERE pb.cBusType = ? AND %3 AND b.cBusType = ? GROUP BY pb.cPBVCode")
                  .arg(info, sel, marked),
              {direct, direct});
    // Settlements and discounts are added together: 800 settled and 50 discount give iJqMoney 850.
    // P2 writes quantity 0, so iJqNum holds the discount quantities alone. The match needs the
    // cVouCode of the payment lines to equal the invoice's cPBVCode. This must run before the
    // marks are cleared, and before P4 and P5 read the sums.
    c.execute(QStringLiteral("UPDATE %1 SET iJqMoney = x.m, iJqMoney_f = x.f, iJqNum = x.n FROM (SELECT cVouCode, sum(iCreditPrice) AS m, "
                             "sum(iForMoney) AS f, sum(iCreditQuantity) AS n FROM %2 WHERE strClue = '0' GROUP BY cVouCode) x "
                             "WHERE %1.cCode = x.cVouCode")
                  .arg(info, t));
    // The mark has done its work once the sums are stored; left in place, it would stay in the
    // finished lines and be counted by a later run over the same table. The statement covers the
    // whole lines table, not just the rows written here.
    c.execute(QStringLiteral("UPDATE %1 SET strClue = '' WHERE COALESCE(strClue, '') <> ''").arg(t));

    // P4: the payable remainder; P5: the settled quantity
    const QString from = QStringLiteral("FROM %1 j JOIN %2 b ON b.AutoID = j.iBaseID JOIN Qv_Subsidiary q ON q.AutoID = b.iSrcID AND q.iYear = ? "
                                        "JOIN PurBillVouchs pbs ON pbs.ID = q.ID JOIN PurBillVouch pb ON pb.PBVID = pbs.PBVID ")
                             .arg(info, sel) +
                         archives(QStringLiteral("q.cInvCode"), QStringLiteral("q.cAccDep"), QStringLiteral("q.cPersonCode"),
                                  QStringLiteral("pb.cVenCode"), QStringLiteral("q.cCusCode"));
    // Shared by P4 and P5. There is one line per invoice, so the items are those of the base row's
    // invoice line, even when the invoice covers several items.
    const Cols invoiceItems{{QStringLiteral("cItemClass"), QStringLiteral("pbs.cItem_class")},
                            {QStringLiteral("cItemClassName"), QStringLiteral("''")},
                            {QStringLiteral("cItemCode"), QStringLiteral("pbs.cItemCode")},
                            {QStringLiteral("cItemName"), QStringLiteral("pbs.cItemName")},
                            {QStringLiteral("cMemo"), QStringLiteral("''")},
                            {QStringLiteral("iDebitPrice"), QStringLiteral("NULL")},
                            {QStringLiteral("iDebitQuantity"), QStringLiteral("NULL")},
                            {QStringLiteral("iJsdsID"), QStringLiteral("pb.PBVID")},
                            {QStringLiteral("bCodeFlag"), QStringLiteral("2")},
                            {QStringLiteral("bCreateDegist"), QStringLiteral("0")}};
    // The sums are NULL for an invoice without payments, and a difference with NULL would be NULL
    // and lose the payable, hence the COALESCE. With 1000 billed and 850 paid the rest is 150;
    // with 1050 paid it is -50 and is written as a negative credit.
    const QString rest = QStringLiteral("COALESCE(j.iBillMoney, 0) - COALESCE(j.iJqMoney, 0)");
    // The filter rounds to two places so that a tiny remainder from floating-point arithmetic does
    // not give a line of zero. A fully paid invoice gets no line here. Caption, type and year are
    // the only values to bind, since `from` has a single placeholder.
    insertLines(t,
                invoiceLine(QStringLiteral("?"), QStringLiteral("?"),
                            invoiceItems +
                                Cols{{QStringLiteral("iCreditPrice"), rest},
                                     {QStringLiteral("iCreditQuantity"), QStringLiteral("COALESCE(j.iBillNum, 0) - COALESCE(j.iJqNum, 0)")}} +
                                headCurrency(QStringLiteral("COALESCE(j.iBillMoney_f, 0) - COALESCE(j.iJqMoney_f, 0)")) + payableStandby),
                from + QStringLiteral("WHERE round(%1, 2) <> 0").arg(rest), {captionOf("应付"), T("应付"), year()}, QStringLiteral("j.iBaseID"));
    // Carries quantity without amount. P4 writes the billed less the settled quantity, so with 10
    // billed and 2 settled it has 8 and this line has the other 2, which brings the credits back
    // to 10. It has its own filter and is written even when the amount is fully paid and P4 gives
    // nothing.
    insertLines(t,
                invoiceLine(QStringLiteral("?"), QStringLiteral("?"),
                            invoiceItems +
                                Cols{{QStringLiteral("iCreditPrice"), QStringLiteral("0")},
                                     {QStringLiteral("iCreditQuantity"), QStringLiteral("j.iJqNum")}} +
                                headCurrency({}) + payableStandby),
                from + QStringLiteral("WHERE COALESCE(j.iJqNum, 0) <> 0"), {captionOf("应付"), T("应付"), year()}, QStringLiteral("j.iBaseID"));
    // If a statement above throws, this line is not reached, and the drop ahead of CREATE TABLE
    // removes the table on the next run that gets that far.
    db::dropTableIfExists(c, info);
}

} // namespace

} // namespace ledgerwick::modpz
