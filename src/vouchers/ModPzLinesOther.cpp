// Provision, goods-shipped, cost-element, direct-shipment, standard-cost difference and
// export-refund lines.
#include "vouchers/ModPz.h"

#include "common/Session.h"
#include "messages/MessageService.h"
#include "vouchers/PzLineParts.h"

namespace ledgerwick::modpz {

namespace {

using namespace lineparts;

// The entry is both the key and Chinese source text. Callers bind the result as a value next to
// boundText(), so a caption may contain quotes without upsetting the SQL.
QString caption(const char *entry) {
    return messages::MessageService::instance().GetGroupText(QStringLiteral("Qv.Codetype"), QString::fromUtf8(entry));
}

// Takes both table names and the year from the session and checks the names as it is built. The
// names go into the SQL as text, so each function below builds this before it composes a
// statement.
struct Tables {
    QString lines = session().strMakePzTable;
    QString sel = session().strSelectBillsTable;
    int year = session().loginYear();
    Tables() {
        db::requirePlainIdentifier(lines);
        db::requirePlainIdentifier(sel);
    }
};

// Sets the same seven columns for any base mapping, be it the ledger's, the goods-shipped one or
// one built by hand. The base is taken by value, so a caller can use one base for many lines
// without one line's amounts leaking into the next. The expressions are SQL text, so constants
// come quoted through lit().
Values amounts(Values base, const QString &dis, const QString &type, const QString &debit, const QString &credit, const QString &dq,
               const QString &cq, const QString &flag) {
    return with(std::move(base), {{QStringLiteral("strCodeTypeDis"), dis},
                                  {QStringLiteral("strCodeType"), type},
                                  {QStringLiteral("iDebitPrice"), debit},
                                  {QStringLiteral("iCreditPrice"), credit},
                                  {QStringLiteral("iDebitQuantity"), dq},
                                  {QStringLiteral("iCreditQuantity"), cq},
                                  {QStringLiteral("bCodeFlag"), flag}});
}

} // namespace

// ---------------------------------------------------------------- provisions

void MakeProvisionLines() {
    // Builds a column mapping by hand and runs four inserts over it: for the provision and for the
    // reversal, one line with its caption and one counter line. A provision of 100 gives a credit
    // of 100 and a debit of 100 under 直接材料; a reversal of 30 gives a debit of 30 and a credit of
    // 30 under 直接材料对方. A source row with both amounts gets all four lines.
    const Tables t;
    Values base;
    // Text columns start as '' and the ones below as NULL. An empty cCode is what noCode()
    // recognises as a line without an account.
    for (const char *c : {"cDigest", "cCode", "cCodeName", "strClue", "cMoneyType", "cBusType", "cSScode", "cRdCode", "cMemo"})
        base.emplace_back(QString::fromLatin1(c), QStringLiteral("''"));
    for (const char *c : {"iDebitQuantity", "iCreditQuantity", "iJsdID", "iJsdsID", "iRate", "iForMoney", "cVenCode", "cVenName",
                          "cCusCode", "cCusName"})
        base.emplace_back(QString::fromLatin1(c), nullOf(QString::fromLatin1(c)));
    // The aliases must match the FROM text below: b is the selection, l the provision line and h
    // its head. bRdFlag is 1 on all four lines, credits included, so the side of a provision line
    // cannot be read from it.
    for (const auto &[col, expr] : std::initializer_list<std::pair<const char *, const char *>>{
             {"bSel", "b.bSel"},           {"cVouType", "b.cVouType"},   {"cVouTypeName", "b.cVouchName"},
             {"cVouCode", "b.cVouCode"},   {"iQvSubID", "l.AutoID"},     {"iRdsID", "h.ID"},
             {"cInvCode", "l.cInvCode"},   {"cInvName", "inv.cInvName"}, {"cInvAddCode", "inv.cInvAddCode"},
             {"cInvStd", "inv.cInvStd"},   {"cDepCode", "dep.cDepCode"}, {"cDepName", "dep.cDepName"},
             {"cPersonCode", "per.cPersonCode"}, {"cPersonName", "per.cPersonName"}, {"cVouDate", "h.dDate"},
             {"cItemClass", "l.cItem_class"}, {"cItemClassName", "l.cItemCName"}, {"cItemCode", "l.cItemCode"},
             {"cItemName", "l.cName"},     {"bRdFlag", "1"},             {"cWhCode", "l.cWhCode"},
             {"bCreateDegist", "1"},       {"cSource", "'Dec'"},         {"dveridate", "h.dVeriDate"},
             {"cMaker", "h.cMaker"},       {"cVeriPerson", "h.cVeriPerson"}, {"iOriVouID", "h.ID"},
             {"iOriVouAutoID", "l.AutoID"}, {"cOriVouType", "h.cVouchType"}})
        base.emplace_back(QString::fromLatin1(col), QString::fromLatin1(expr));
    // Fields 1 to 16 come from the head, those from 22 upwards from the line. The numbers missing
    // from the list below, such as 26 and 27, are not set.
    for (int i = 1; i <= 16; ++i) base.emplace_back(QStringLiteral("cDefine%1").arg(i), QStringLiteral("h.cDefine%1").arg(i));
    for (int i : {22, 23, 24, 25, 28, 29, 30, 31, 32, 33})
        base.emplace_back(QStringLiteral("cDefine%1").arg(i), QStringLiteral("l.cDefine%1").arg(i));
    // dveridate is text of the date in the lines table
    base = with(base, {{QStringLiteral("dveridate"), QStringLiteral("substr(CAST(h.dVeriDate AS TEXT), 1, 10)")}});

    // The provision line is left-joined, but the amount test in the WHERE turns a missing one into
    // 0 and drops the row, so only positive amounts give lines. Only %1 is filled here; %2 stays
    // in the text and takes the amount column when the loop calls from.arg().
    const QString from = QStringLiteral("FROM %1 b\n"
                                        "LEFT JOIN Qv_DecReadys l ON l.AutoID = b.iSrcID AND upper(b.cSource) = 'DEC'\n"
                                        "LEFT JOIN Qv_DecReady h ON h.ID = l.ID\n"
                                        "LEFT JOIN Inventory inv ON inv.cInvCode = l.cInvCode\n"
                                        "LEFT JOIN Department dep ON dep.cDepCode = h.cDepCode\n"
                                        "LEFT JOIN Person per ON per.cPersonCode = h.cPersonCode\n"
                                        "WHERE b.cVouType = '47' AND COALESCE(l.%2, 0) > 0")
                             .arg(t.sel);
    const QString none = nullNum();
    // cStandby is not among the columns the caption lines write, so it is handed to insertSelect
    // as an extra column. Only the counter lines carry the mark 计提 in it.
    const QStringList standby{QStringLiteral("cStandby")};
    const Values counterMark{{QStringLiteral("cStandby"), lit("计提")}};
    for (const char *amount : {"iThisPrice", "iThisRePrice"}) {
        // Decides the side for both inserts: a provision is credited with flag 2 and its counter
        // debited with flag 1, and a reversal swaps both.
        const bool provided = QByteArray(amount) == "iThisPrice";
        const QString a = QStringLiteral("l.") + QString::fromLatin1(amount);
        // the provision (credit) or reversal (debit), its caption fetched afresh
        run(insertSelect(t.lines, pzlines::Tail::D,
                         amounts(base, boundText(), lit("计提"), provided ? none : a, provided ? a : none, none, none,
                                 provided ? QStringLiteral("2") : QStringLiteral("1")),
                         false, from.arg(QString::fromLatin1(amount))),
            {caption("计提")});
        // its counter line
        run(insertSelect(t.lines, pzlines::Tail::D,
                         with(amounts(base, provided ? lit("直接材料") : lit("直接材料对方"), lit("对方"), provided ? a : none,
                                      provided ? none : a, none, none, provided ? QStringLiteral("1") : QStringLiteral("2")),
                              counterMark),
                         false, from.arg(QString::fromLatin1(amount)), standby),
            {});
    }
}

// ---------------------------------------------------------------- goods shipped

void MakeGoodsShippedLines() {
    // Credits the shipped goods and debits their counter, for the material first and then for each
    // cost element. The option decides which account type gives up consigned material: with the
    // style 发出商品 it is credited as goods shipped like the rest, otherwise as 存货. The two credit
    // filters must stay complementary under each setting, or a row would be credited twice or not
    // at all against its one counter line.
    const Tables t;
    const bool goodsShippedStyle = session().option(QStringLiteral("Qv"), QStringLiteral("cEnDispAccountStyle")) == QString::fromUtf8("发出商品");
    const QString bus = QStringLiteral("COALESCE(e.cBusType, '')");
    // Matches by prefix, so both '委托' and '委托代销' count as consigned.
    const QString consignment = QStringLiteral("substr(%1, 1, 2) = '委托'").arg(bus);
    // Added to every insert by the lambda below, so no statement of this function can reach other
    // document types.
    const QString sales = QStringLiteral(" AND e.cVouType IN ('26', '27', '28', '29', '65')");
    const QString split = QStringLiteral("JOIN Qv_EnSubsidiary_STSub st ON st.iQvEnSubID = e.AutoID\n");
    const QString none = nullNum();
    const Values base = goodsShippedMapping();
    SelectedRows rows;
    // The year is the single bound value; the extra conditions in where are plain SQL text and
    // must begin with AND.
    auto insert = [&](const Values &v, const QString &joins, const QString &where) {
        run(insertSelect(t.lines, pzlines::Tail::B, v, true, goodsShippedFrom(joins) + sales + where), {t.year});
    };
    const QString material = QStringLiteral("st.fInvStdPrice"), qty = QStringLiteral("e.iAOutQuantity");
    if (!goodsShippedStyle)
        insert(amounts(base, lit("直接材料"), lit("存货"), none, material, none, qty, QStringLiteral("2")), split, QStringLiteral(" AND ") + consignment);
    // Without the goods-shipped style the filter admits no consigned row, so the caption then
    // always takes its ELSE branch.
    insert(amounts(base,
                   QStringLiteral("CASE WHEN %1 THEN '委托代销发出商品直接材料' ELSE '分期收款发出商品直接材料' END").arg(consignment),
                   lit("发出商品"), none, material, none, qty, QStringLiteral("2")),
           split,
           goodsShippedStyle ? QStringLiteral(" AND %1 IN ('委托', '委托代销', '分期收款', '普通销售')").arg(bus)
                             : QStringLiteral(" AND %1 IN ('分期收款', '普通销售')").arg(bus));
    // Balances whichever credit was written above: 4 pieces worth 80 are credited there and
    // debited here with the same quantity and amount.
    insert(amounts(base, lit("直接材料对方"), lit("对方"), material, none, qty, none, QStringLiteral("1")), split,
           QStringLiteral(" AND %1 IN ('委托', '委托代销', '分期收款', '普通销售')").arg(bus));

    const QString elements = costElementsJoin(QStringLiteral("Qv_EnSubsidiary_STSub"), QStringLiteral("iQvEnSubID"), QStringLiteral("e"));
    const QString amount = elementAmount();
    // Zero and empty elements give no line. The amount is tested unrounded, so 0.004 passes here
    // while MakeInventoryLines would drop it.
    const QString nonZero = QStringLiteral(" AND COALESCE(%1, 0) <> 0").arg(amount);
    // Element lines carry no quantity, since the material line already holds it. There is no
    // business type filter, so a type outside the material lists gets the 分期收款 caption.
    insert(amounts(base,
                   QStringLiteral("CASE WHEN %1 THEN '委托代销发出商品' || k.cElement ELSE '分期收款发出商品' || k.cElement END").arg(consignment),
                   QStringLiteral("k.cElement"), none, amount, none, none, QStringLiteral("2")),
           elements, nonZero);
    // Only this counter takes its inventory code from e.inv_cInvCode; the credit line above keeps
    // the mapping's.
    insert(with(amounts(base, QStringLiteral("k.cElement || '对方'"), QStringLiteral("k.cElement"), amount, none, none, none,
                        QStringLiteral("1")),
                {{QStringLiteral("cInvCode"), QStringLiteral("e.inv_cInvCode")}}),
           elements, nonZero);
    rows.drop();
}

// ---------------------------------------------------------------- cost elements

void MakeCostElementLines() {
    // Reads the lines table and writes back into it, so it must run after the functions that
    // insert element lines. It adds up each element of each source row and, where debit and credit
    // differ, copies the first base line with the difference on the opposite side. At the end
    // lines whose debit equals their credit are deleted, which also removes zero lines written
    // earlier, except those whose caption ends in 直接材料 or 材料费.
    const Tables t;
    const QString L = t.lines;
    const QString elements = QStringLiteral("('人工费用', '固定制造费用', '变动制造费用')");
    // one counter line per group (one element of one source row), on its first base line
    const QString copied = QStringLiteral(
        "bSel cVouType cVouTypeName cVouCode iQvSubID iRdsID cInvCode cInvName cDepCode cDepName cPersonCode cPersonName cVenCode "
        "cVenName cCusCode cCusName cVouDate cDefine1 cDefine2 cDefine3 cDefine4 cDefine5 cDefine6 cDefine7 cDefine8 cDefine9 "
        "cDefine10 cDefine11 cDefine12 cDefine13 cDefine14 cDefine15 cDefine16 cDefine22 cDefine23 cDefine24 cDefine25 cDefine28 "
        "cDefine29 cDefine30 cDefine31 cDefine32 cDefine33 cItemClass cItemClassName cItemCode cItemName cBusType bRdFlag cWhCode "
        "cRdCode cMemo cSource iBG_Ctrl cpurordercode centrustordercode cproordercode csaleordercode cInvAddCode cInvStd iOriVouID "
        "iOriVouAutoID cOriVouType");
    Values v;
    // The names are split at single blanks, so each piece of the literal above must end with
    // exactly one. A missing blank would merge two column names and a doubled one would give an
    // empty name.
    for (const QString &c : copied.split(QLatin1Char(' '))) v.emplace_back(c, QStringLiteral("x.") + c);
    for (const char *c : {"cDigest", "cCode", "cCodeName", "strClue", "cMoneyType", "cSScode"})
        v.emplace_back(QString::fromLatin1(c), QStringLiteral("''"));
    // Quantities stay empty because the line balances an amount only.
    for (const char *c : {"iDebitQuantity", "iCreditQuantity", "iJsdID", "iJsdsID", "iRate", "iForMoney"})
        v.emplace_back(QString::fromLatin1(c), nullOf(QString::fromLatin1(c)));
    v.emplace_back(QStringLiteral("bCreateDegist"), QStringLiteral("1"));
    v.emplace_back(QStringLiteral("strCodeType"), QStringLiteral("x.strCodeType"));
    // The type is copied unchanged so that the new line falls into the same group as its base
    // line; only the caption tells them apart.
    v.emplace_back(QStringLiteral("strCodeTypeDis"),
                   QStringLiteral("CASE WHEN x.cVouType IN ('05', '5') THEN '分期收款发出商品' || x.strCodeType "
                                  "WHEN x.cVouType IN ('06', '6') THEN '委托代销发出商品' || x.strCodeType ELSE x.strCodeType || '对方' END"));
    // The sign follows the base line. Debits of 120 on a base line with flag 1 give a net of 120
    // and a credit of 120 with flag 2. Credits of 120 on a base line with flag 2 give a net of
    // -120 and a debit of 120 with flag 1. In both cases the group then sums to 0.
    v.emplace_back(QStringLiteral("iDebitPrice"), QStringLiteral("CASE WHEN x.bCodeFlag = 2 THEN -g.net END"));
    v.emplace_back(QStringLiteral("iCreditPrice"), QStringLiteral("CASE WHEN x.bCodeFlag = 1 THEN g.net END"));
    v.emplace_back(QStringLiteral("bCodeFlag"), QStringLiteral("CASE WHEN x.bCodeFlag = 1 THEN 2 ELSE 1 END"));

    // A caption ending in 对方 fails both endings, so such a counter can never be the line that is
    // copied. Its amounts still count in the group's net, which keeps a group that already has its
    // counter from getting another.
    const QString baseLine = QStringLiteral("strCodeType IN %1 AND (%2 OR %3)")
                                 .arg(elements, endsIn(QStringLiteral("strCodeTypeDis"), QString::fromUtf8("人工费用")),
                                      endsIn(QStringLiteral("strCodeTypeDis"), QString::fromUtf8("制造费用")));
    // The two conditions exclude each other. Purchase rows are balanced only when outsourced;
    // other purchase groups are left as they are. The second pass also sees the lines of the
    // first, and a group balanced there has a net of 0 and is passed over.
    for (const QString &which : {QStringLiteral("cVouType NOT IN ('01', '70')"),
                                 QStringLiteral("cVouType IN ('01', '70') AND COALESCE(cBusType, '') = '委外加工'")}) {
        // one pass over the element lines: the group's net and its first base line
        const QString from = QStringLiteral(
            "FROM (SELECT MIN(CASE WHEN %2 AND %3 THEN AutoID END) AS firstId,\n"
            "             SUM(COALESCE(iDebitPrice, 0)) - SUM(COALESCE(iCreditPrice, 0)) AS net\n"
            "      FROM %1 WHERE strCodeType IN %4 GROUP BY strCodeType, iQvSubID, cSource) g\n"
            "JOIN %1 x ON x.AutoID = g.firstId\n"
            "WHERE round(g.net, 2) <> 0")
                                 .arg(L, baseLine, which, elements);
        // A group without a matching base line has a NULL firstId and falls out at the join. A
        // remainder that rounds to 0.00 is ignored, but the amount written is the unrounded net.
        // No value is bound.
        run(insertSelect(L, pzlines::Tail::A, v, false, from), {});
    }
    // lines that move nothing go, except direct material and material fees
    run(QStringLiteral("DELETE FROM %1 WHERE COALESCE(iDebitPrice, 0) - COALESCE(iCreditPrice, 0) = 0 AND NOT (%2 OR %3)")
            .arg(L, endsIn(QStringLiteral("strCodeTypeDis"), QString::fromUtf8("直接材料")),
                 endsIn(QStringLiteral("strCodeTypeDis"), QString::fromUtf8("材料费"))),
        {});
}

// ---------------------------------------------------------------- direct shipments

namespace {

const QString kDirectBus = QStringLiteral("COALESCE(s.cBusType, '')");

} // namespace

void MakeDirectSaleInvLines() {
    // Direct sales are valued with the ledger row's own prices, not with the standard split that
    // MakeInventoryLines uses. Types '01' and '70' are left out here because its purchase
    // statement takes them whatever other business type they have, outsourcing aside.
    const Tables t;
    SelectedRows rows;
    // The debit needs flag 1 and the credit flag 0, so a row with a NULL flag gets no amount on
    // either side.
    const Values v = amounts(ledgerMapping(), lit("直接材料"), lit("存货"), QStringLiteral("CASE WHEN s.bRdFlag = 1 THEN s.iAInPrice END"),
                             QStringLiteral("CASE WHEN s.bRdFlag = 0 THEN s.iAOutPrice END"), QStringLiteral("s.iAInQuantity"),
                             QStringLiteral("s.iAOutQuantity"), QStringLiteral("CASE WHEN s.iAInPrice IS NULL THEN 2 ELSE 1 END"));
    // Types '20' and '21' are skipped when their prices cancel: 30 in and 30 out gives no line,
    // while 30 in with an empty outgoing price counts as 30 and stays.
    run(insertSelect(t.lines, pzlines::Tail::A, v, false,
                     ledgerFrom() + QStringLiteral(" AND s.cPZID IS NULL AND %1 = '直运销售' AND s.cVouType NOT IN ('47', '01', '70', '35')"
                                                   " AND NOT (s.cVouType IN ('20', '21')"
                                                   " AND COALESCE(s.iAInPrice, 0) - COALESCE(s.iAOutPrice, 0) = 0)")
                                        .arg(kDirectBus)),
        {t.year});
    rows.drop();
}

void MakeDirectSaleOppLines() {
    // Writes the opposite side of the direct-sale lines, with the variance folded into the amount
    // instead of standing on a line of its own.
    const Tables t;
    SelectedRows rows;
    const QString text = QStringLiteral("CASE WHEN s.cVouType IN ('05', '5') THEN '分期收款发出商品直接材料' "
                                        "WHEN s.cVouType IN ('06', '6') THEN '委托代销发出商品直接材料' ELSE '直接材料对方' END");
    // Read as 0 when empty, since a NULL variance would otherwise wipe out the whole amount.
    const QString dd = QStringLiteral("COALESCE(s.iDebitDifCost, 0)"), cd = QStringLiteral("COALESCE(s.iCreditDifCost, 0)");
    // An incoming price of 100 with a debit difference of 5 is credited as 105; an outgoing price
    // of 100 with the same difference is debited as 95. A NULL flag fills both sides, and a
    // quantity is given only where its own price exists.
    Values v = amounts(ledgerMapping(), text, text,
                       QStringLiteral("CASE WHEN s.bRdFlag = 1 THEN NULL ELSE COALESCE(s.iAOutPrice, 0) - %1 + %2 END").arg(dd, cd),
                       QStringLiteral("CASE WHEN s.bRdFlag = 0 THEN NULL ELSE COALESCE(s.iAInPrice, 0) + %1 - %2 END").arg(dd, cd),
                       QStringLiteral("CASE WHEN s.iAOutPrice IS NULL THEN NULL ELSE s.iAOutQuantity END"),
                       QStringLiteral("CASE WHEN s.iAInPrice IS NULL THEN NULL ELSE s.iAInQuantity END"),
                       QStringLiteral("CASE WHEN s.iAInPrice IS NULL THEN 1 ELSE 2 END"));
    // Looks up the business type of a settled dispatch directly, where MakeCounterLines sets a
    // mark and updates it later. The lowest AutoID wins if several goods-shipped rows match, and
    // the result is NULL if none does.
    v = with(v, {{QStringLiteral("cBusType"),
                  QStringLiteral("CASE WHEN s.cVouType = '21' AND s.cBusCode = '结算_发货单' THEN (SELECT e.cBusType FROM Qv_EnSubsidiary e "
                                 "WHERE e.InID = s.ID ORDER BY e.AutoID LIMIT 1) ELSE s.b_cBusType END")}});
    run(insertSelect(t.lines, pzlines::Tail::A, v, false,
                     ledgerFrom() + QStringLiteral(" AND s.cPZID IS NULL AND %1 = '直运销售' AND s.cVouType NOT IN ('47', '01', '70', '22')")
                                        .arg(kDirectBus)),
        {t.year});
    rows.drop();
}

void MakeDirectPurInvLines() {
    // Writes one debit line for each open direct-purchase row, valued from the purchase invoice
    // line rather than from the ledger. The invoice is left-joined, so a ledger row without one
    // still gives a line, with empty amount, quantity and vendor.
    const Tables t;
    SelectedRows rows;
    Values v = amounts(ledgerMapping(), lit("直接材料"), lit("存货"), QStringLiteral("pl.iMoney"), nullNum(), QStringLiteral("pl.iPBVQuantity"),
                       nullNum(), QStringLiteral("1"));
    // Makes the line point to the invoice: the original document ids become its head and line,
    // iJsdID its code, and type and source are fixed. Later steps that select lines by cVouType
    // therefore see '25', not the ledger's type.
    v = with(v, {{QStringLiteral("cVouType"), QStringLiteral("'25'")},
                 {QStringLiteral("iJsdID"), QStringLiteral("ph.cPBVCode")},
                 {QStringLiteral("cVenCode"), QStringLiteral("ven.cVenCode")},
                 {QStringLiteral("cVenName"), QStringLiteral("ven.cVenName")},
                 {QStringLiteral("cSource"), QStringLiteral("'ZY'")},
                 {QStringLiteral("iOriVouID"), QStringLiteral("ph.PBVID")},
                 {QStringLiteral("iOriVouAutoID"), QStringLiteral("pl.ID")}});
    // the vendor of the invoice, not of the ledger row
    const QString from = ledgerFrom(QStringLiteral("LEFT JOIN PurBillVouchs pl ON pl.ID = s.ID\nLEFT JOIN PurBillVouch ph ON ph.PBVID = pl.PBVID\n"
                                                   "LEFT JOIN Vendor ven ON ven.cVenCode = ph.cVenCode\n"));
    run(insertSelect(t.lines, pzlines::Tail::B, v, false, from + QStringLiteral(" AND s.cPZID IS NULL AND %1 = '直运采购'").arg(kDirectBus)),
        {t.year});
    rows.drop();
}

// ---------------------------------------------------------------- standard-cost differences of goods shipped

void MakeEnStdDifLines() {
    // Runs six inserts, three kinds of line for each of two item families, over goods-shipped rows
    // of type '66'. The first two kinds credit consigned and other goods, and the third debits the
    // counter for both. Its type list must stay the union of the other two, or a credit would be
    // left without its counter.
    const Tables t;
    const QString bus = QStringLiteral("COALESCE(e.cBusType, '')");
    const Values base = goodsShippedMapping();
    const QString none = nullNum(), qty = QStringLiteral("e.iAOutQuantity");
    // prefix and types are pasted into the SQL as text, prefix inside quotes, so they have to stay
    // constants without quotes in the prefix.
    struct Stmt {
        const char *prefix;  // before the kind, or "" for the counter line
        const char *types;
        bool credit;
    };
    const Stmt stmts[] = {{"委托代销-", "('委托', '委托代销')", true},
                          {"发出商品-", "('分期收款', '普通销售')", true},
                          {"", "('委托', '委托代销', '分期收款', '普通销售')", false}};
    SelectedRows rows;
    for (const Stmt &s : stmts)
        for (Family f : {Family::Difference, Family::Standard}) {
            // Used for the line and for its zero test alike, so an item that is zero or empty
            // gives no line.
            const QString amount = itemAmount(f);
            // An item named X gives the caption 委托代销-X or 发出商品-X on a credit line and X对方 on the
            // counter.
            const QString text = s.credit ? QStringLiteral("'%1' || k.cItem").arg(QString::fromUtf8(s.prefix)) : QStringLiteral("k.cItem || '对方'");
            const Values v = s.credit ? amounts(base, text, text, none, amount, none, qty, QStringLiteral("2"))
                                      : amounts(base, text, text, amount, none, qty, none, QStringLiteral("1"));
            // Leads from the goods-shipped row through the adjustment line to its head, whose
            // cAuto picks the family: NULL takes the difference items, a value the standard ones.
            // As both joins are left joins, a row without an adjustment has a NULL cAuto too and
            // is treated as a difference.
            const QString joins = itemsJoin(f, QStringLiteral("Qv_EnSubsidiary_STSub"), QStringLiteral("iQvEnSubID"), QStringLiteral("e")) +
                                  QStringLiteral("LEFT JOIN JustInVouchs jl ON jl.AutoID = e.OutID\n"
                                                 "LEFT JOIN JustInVouch jh ON jh.cJVCode = jl.cJVCode\n");
            // an adjustment the selection holds twice still gives each line once
            run(insertSelect(t.lines, pzlines::Tail::B, v, true,
                             goodsShippedFrom(joins) +
                                 QStringLiteral(" AND e.cVouType = '66' AND jh.cAuto IS %1 AND %2 IN %3 AND COALESCE(%4, 0) <> 0")
                                     .arg(f == Family::Difference ? QStringLiteral("NULL") : QStringLiteral("NOT NULL"), bus,
                                          QString::fromUtf8(s.types), amount)),
                {t.year});
        }
    rows.drop();
}

// ---------------------------------------------------------------- export refunds

void MakeDrawbackLines() {
    // Writes the refund documents as three pairs of one debit and one credit over the same amount,
    // so the lines of each source row balance by construction. With a refund of 13 and 9 of VAT,
    // the first pair moves 4 and the second 9; the third carries the excise. The mapping is built
    // by hand, as for provisions, because the rows do not come from the ledger.
    const Tables t;
    Values base;
    for (const char *c : {"cDigest", "cCode", "cCodeName", "strClue", "cMoneyType", "cSScode", "cWhCode"})
        base.emplace_back(QString::fromLatin1(c), QStringLiteral("''"));
    for (const char *c : {"iJsdID", "iJsdsID", "cVenCode", "cVenName", "iRate", "iForMoney", "cMemo"})
        base.emplace_back(QString::fromLatin1(c), nullOf(QString::fromLatin1(c)));
    // Here b is the selection, d the refund line and h its head. iQvSubID and iRdsID come from the
    // selection itself, and bRdFlag is 0 on debit and credit lines alike.
    for (const auto &[col, expr] : std::initializer_list<std::pair<const char *, const char *>>{
             {"bSel", "b.bSel"},         {"cVouType", "b.cVouType"},     {"cVouTypeName", "b.cVouchName"}, {"cVouCode", "b.cVouCode"},
             {"cBusType", "b.cBusType"}, {"cSource", "b.cSource"},       {"cRdCode", "b.cRdCode"},        {"iQvSubID", "b.ID"},
             {"iRdsID", "b.MainID"},     {"cInvCode", "d.cInvCode"},     {"cInvName", "inv.cInvName"},    {"cDepCode", "dep.cDepCode"},
             {"cDepName", "dep.cDepName"}, {"cPersonCode", "per.cPersonCode"}, {"cPersonName", "per.cPersonName"},
             {"cCusCode", "cus.cCusCode"}, {"cCusName", "cus.cCusName"}, {"cVouDate", "h.dDate"},
             {"cItemClass", "d.cItem_class"}, {"cItemClassName", "d.cItem_CName"}, {"cItemCode", "d.cItemCode"},
             {"cItemName", "d.cItemName"}, {"bRdFlag", "0"},             {"bCreateDegist", "1"}})
        base.emplace_back(QString::fromLatin1(col), QString::fromLatin1(expr));
    // As for provisions, the low-numbered fields come from the head and the high ones from the
    // detail line.
    for (int i = 1; i <= 16; ++i) base.emplace_back(QStringLiteral("cDefine%1").arg(i), QStringLiteral("h.cDefine%1").arg(i));
    for (int i : {22, 23, 24, 25, 28, 29, 30, 31, 32, 33})
        base.emplace_back(QStringLiteral("cDefine%1").arg(i), QStringLiteral("d.cDefine%1").arg(i));
    // Detail, head and inventory are inner joins, so a refund line with an unknown inventory code
    // gives nothing, while a missing department, person or customer only leaves its columns empty.
    // Several detail lines with the same InvoiceAutoID each give their own set. Documents that
    // already have a cCredenceCode are left out.
    const QString from = QStringLiteral("FROM %1 b\n"
                                        "JOIN yk_drawbackdetailex d ON d.InvoiceAutoID = b.iSrcID\n"
                                        "JOIN yk_drawback h ON h.ID = d.ID\n"
                                        "JOIN Inventory inv ON inv.cInvCode = d.cInvCode\n"
                                        "LEFT JOIN Department dep ON dep.cDepCode = h.cDepCode\n"
                                        "LEFT JOIN Person per ON per.cPersonCode = h.cPersonCode\n"
                                        "LEFT JOIN Customer cus ON cus.cCusCode = d.cCusCode\n"
                                        "WHERE upper(b.cSource) = 'YK' AND h.cCredenceCode IS NULL AND h.cVouchType = 'Yk63'")
                             .arg(t.sel);
    const QString none = nullNum();
    // May be negative: a refund of 9 with 13 of VAT gives -4, which passes the <> 0 test and
    // appears as -4 on both sides of the pair.
    const QString toCost = QStringLiteral("COALESCE(d.fDrbTaxMoney, 0) - COALESCE(d.fVatMoney, 0)");
    const QString vat = QStringLiteral("COALESCE(d.fVatMoney, 0)"), excise = QStringLiteral("COALESCE(d.fExciseMoney, 0)");
    // type serves both as the key of the caption and as the line's strCodeType, so changing its
    // spelling changes both.
    struct Stmt {
        const char *type;
        bool debit;
        QString amount;
    };
    // Neighbours form a pair and must keep the same amount with opposite sides. 应收出口退税 stands
    // twice, so a refund line with both VAT and excise gets two receivable lines.
    const Stmt stmts[] = {{"退税转成本", true, toCost},  {"进项税额转出", false, toCost}, {"应收出口退税", true, vat},
                          {"出口退税", false, vat},      {"应收出口退税", true, excise}, {"对方", false, excise}};
    for (const Stmt &s : stmts) {
        const QString qty = QStringLiteral("d.fDrQty");
        // The full quantity goes on the same side as the amount and is repeated on each line, so
        // adding quantities up over the pairs counts it more than once.
        const Values v = s.debit ? amounts(base, boundText(), lit(s.type), s.amount, none, qty, none, QStringLiteral("1"))
                                 : amounts(base, boundText(), lit(s.type), none, s.amount, none, qty, QStringLiteral("2"));
        // The caption is the only bound value and fills the boundText() placeholder. Each
        // statement tests its own amount, so a pair without an amount is left out as a whole.
        run(insertSelect(t.lines, pzlines::Tail::C, v, false, from + QStringLiteral(" AND %1 <> 0").arg(s.amount)), {caption(s.type)});
    }
}

} // namespace ledgerwick::modpz
