// The inventory side of selected detail-ledger rows and its counter lines.
#include "vouchers/ModPz.h"

#include "common/Session.h"
#include "vouchers/PzLineParts.h"

namespace ledgerwick::modpz {

namespace {

using namespace lineparts;

// An empty business type is read as '', because NOT IN and <> against NULL are unknown and would
// silently drop the row from the statements below.
const QString kBus = QStringLiteral("COALESCE(s.cBusType, '')");
// Starts with AND since it continues the WHERE that ledgerFrom opens; kPurchase has no leading AND
// and the caller must supply it.
const QString kOpen = QStringLiteral(" AND s.cPZID IS NULL");
// receipt rows debit, others credit
const QString kFlagR = QStringLiteral("CASE WHEN s.iAInPrice IS NULL THEN 2 ELSE 1 END");
// The mirror of kFlagR: a row with an iAInPrice gets 1 on its inventory line and 2 on its counter.
// Both look at iAInPrice alone, not at bRdFlag.
const QString kFlagC = QStringLiteral("CASE WHEN s.iAInPrice IS NULL THEN 1 ELSE 2 END");
// an adjustment whose standard material amount is empty moves nothing
const QString kNotZeroAdjustment = QStringLiteral(" AND NOT (COALESCE(st.fInvStdPrice, 0) = 0 AND s.cVouType IN ('20', '21'))");
const QString kPurchase = QStringLiteral("s.cVouType IN ('01', '70')");

// There is no ELSE, so the other side is NULL, and a row with a NULL flag gets NULL on both sides.
// With bRdFlag 1 and an amount of 50 the debit text yields 50 and the credit text NULL. The amount
// is put in last, so nothing inside it can be taken for a placeholder.
QString bySide(const QString &amount, bool debit) {
    return QStringLiteral("CASE WHEN s.bRdFlag = %1 THEN %2 END").arg(debit ? 1 : 0).arg(amount);
}
// amount on a side unless the row's flag says the other one (a NULL flag fills both)
QString unlessSide(const QString &amount, int otherFlag) {
    // With flag 1, unlessSide(x, 0) yields x and unlessSide(x, 1) yields NULL. A NULL flag makes
    // the comparison unknown, which takes the ELSE branch.
    return QStringLiteral("CASE WHEN s.bRdFlag = %1 THEN NULL ELSE %2 END").arg(otherFlag).arg(amount);
}

// The arguments are SQL expressions, not values: a constant has to come quoted through lit() and
// an absent amount as nullNum(). They replace the seven amount and caption columns of the ledger
// mapping, and the other columns keep what the mapping gives them.
Values lines(const QString &dis, const QString &type, const QString &debit, const QString &credit, const QString &dq,
             const QString &cq, const QString &flag) {
    return with(ledgerMapping(), {{QStringLiteral("strCodeTypeDis"), dis},
                                  {QStringLiteral("strCodeType"), type},
                                  {QStringLiteral("iDebitPrice"), debit},
                                  {QStringLiteral("iCreditPrice"), credit},
                                  {QStringLiteral("iDebitQuantity"), dq},
                                  {QStringLiteral("iCreditQuantity"), cq},
                                  {QStringLiteral("bCodeFlag"), flag}});
}


// Takes the table name and the year from the session once, so that all inserts of one call agree.
// It does not check the name, which goes into the SQL as text; the function that builds it must do
// so before the first insert.
struct Ctx {
    QString table = session().strMakePzTable;
    int year = session().loginYear();

    // The year is the only bound value, so v, joins and where must not bring a placeholder of
    // their own.
    void insert(const Values &v, const QString &joins, const QString &where) const {
        run(insertSelect(table, pzlines::Tail::A, v, true, ledgerFrom(joins) + where), {year});
    }
};

// the goods-shipped text of a dispatch, the plain counter text otherwise
const QString kCounterText = QStringLiteral(
    "CASE WHEN s.cVouType IN ('05', '5', '3201') THEN '分期收款发出商品直接材料' "
    "WHEN s.cVouType IN ('06', '6') THEN '委托代销发出商品直接材料' ELSE '直接材料对方' END");

} // namespace

// Writes the lines as a series of INSERT ... SELECT statements over the selected ledger rows,
// split by document type and business type. The filters of statements 1 to 5 exclude one another,
// so a row gets at most one material line; cost elements, price differences and adjustment items
// come on top of it. Whoever widens one filter must narrow its neighbour, or the amount is written
// twice.
void MakeInventoryLines(bool) {
    const Ctx c;
    db::requirePlainIdentifier(c.table);
    SelectedRows rows;
    const QString S = QString::fromLatin1(lineparts::S);
    const QString direct = lit("直接材料"), stock = lit("存货"), outsourced = lit("委外加工材料费");
    const QString Qd = QStringLiteral("s.iAInQuantity"), Qc = QStringLiteral("s.iAOutQuantity");
    // kNotZeroAdjustment reads alias st, so a statement that uses it must also have this join.
    const QString mat = standardMaterialJoin();

    // 1-3 direct material
    c.insert(lines(direct, stock, bySide(S, true), bySide(S, false), Qd, Qc, kFlagR), mat,
             kOpen + " AND s.cVouType NOT IN ('47', '01', '70', '22', '35') AND " + kBus +
                 " NOT IN ('直运采购', '委外加工', '直运销售', '差异调整')" + kNotZeroAdjustment);
    // Type '22' goes through unlessSide, so a row without a flag fills both sides here, where
    // statement 1 would leave both empty. An amount of zero gives no line.
    c.insert(lines(direct, stock, unlessSide(S, 0), unlessSide(S, 1), Qd, Qc, kFlagR), mat,
             kOpen + " AND s.cVouType = '22' AND " + kBus + " NOT IN ('直运采购', '委外加工', '直运销售') AND " + S + " <> 0");
    // The zero-adjustment test is not needed here, as it concerns types '20' and '21' only.
    c.insert(lines(direct, stock, bySide(S, true), bySide(S, false), Qd, Qc, kFlagR), mat,
             kOpen + " AND " + kPurchase + " AND " + kBus + " <> '委外加工'");
    // 4-5 material of outsourced processing, always debit
    c.insert(lines(outsourced, stock, S, nullNum(), Qd, Qc, kFlagR), mat,
             kOpen + " AND s.cVouType NOT IN ('47', '01', '70', '35') AND " + kBus + " = '委外加工'" + kNotZeroAdjustment);
    // Together with statement 4 this covers outsourced rows; the amount stays on the debit side
    // whatever bRdFlag says.
    c.insert(lines(outsourced, stock, S, nullNum(), Qd, Qc, kFlagR), mat, kOpen + " AND " + kPurchase + " AND " + kBus + " = '委外加工'");

    // 6-8 the cost elements of the split
    const QString elements = costElementsJoin(QStringLiteral("Qv_Subsidiary_STSub"), QStringLiteral("iQvSubID"), QStringLiteral("s"));
    // The same rounded text fills the line and filters it, so an element of 0.004 rounds to 0 and
    // gives no line instead of a zero one.
    const QString amount = QStringLiteral("round(%1, 2)").arg(elementAmount());
    const QString nonZero = QStringLiteral(" AND %1 <> 0").arg(amount);
    const QString none = nullNum();
    // Comparing the first two characters shuts out direct purchases and direct sales with one
    // test.
    c.insert(lines(QStringLiteral("k.cElement"), QStringLiteral("k.cElement"), bySide(amount, true), bySide(amount, false), none, none, kFlagR),
             elements,
             kOpen + " AND s.cVouType NOT IN ('01', '70', '22') AND substr(" + kBus + ", 1, 2) <> '直运' AND " + kBus + " <> '差异调整'" +
                 nonZero);
    c.insert(lines(QStringLiteral("k.cElement"), QStringLiteral("k.cElement"), bySide(amount, true), bySide(amount, false), none, none, kFlagR),
             elements, kOpen + " AND " + kPurchase + " AND " + kBus + " <> '委外加工'" + nonZero);
    // Outsourced receipts are valued as quantity times the element's unit cost: 4 pieces at 1.25
    // give 5.00. An empty quantity leaves its side NULL. The filter still tests the split's
    // amount, not this product.
    c.insert(lines(QStringLiteral("k.cElement"), QStringLiteral("k.cElement"),
                   QStringLiteral("round(s.iAInQuantity * %1, 2)").arg(elementCost()),
                   QStringLiteral("round(s.iAOutQuantity * %1, 2)").arg(elementCost()), none, none, kFlagR),
             elements, kOpen + " AND " + kPurchase + " AND " + kBus + " = '委外加工'" + nonZero);

    // 9-10 material price differences
    const QString priceDif = lit("材料价差");
    // Differences that cancel give no line: 12 debit against 12 credit is 0. An empty side counts
    // as 0.
    const QString difNonZero = QStringLiteral("COALESCE(s.iDebitDifCost, 0) - COALESCE(s.iCreditDifCost, 0) <> 0");
    // Type '35' gets its line even when the differences cancel. The brackets around the OR matter:
    // without them a '35' row would pass whatever its cPZID or business type.
    c.insert(lines(priceDif, priceDif, QStringLiteral("s.iDebitDifCost"), QStringLiteral("s.iCreditDifCost"), none, none, kFlagR), QString(),
             kOpen + " AND s.cVouType NOT IN ('47', '22', '01', '70', '05', '5', '3201', '06', '6', '32') AND " + kBus +
                 " NOT IN ('直运采购', '委外加工', '委外发料', '直运销售', '转换入库', '组装入库', '差异调整', '调拨入库')"
                 " AND (" + difNonZero + " OR s.cVouType = '35')");
    c.insert(lines(priceDif, priceDif, QStringLiteral("s.iDebitDifCost"), QStringLiteral("s.iCreditDifCost"), none, none, kFlagR), QString(),
             kOpen + " AND " + kPurchase + " AND " + kBus + " <> '委外加工' AND " + difNonZero);

    // 11-13 standard-price updates of price adjustments (year and type only)
    const QString split = QStringLiteral("JOIN Qv_Subsidiary_STSub st ON st.iQvSubID = s.AutoID\n");
    // With "1" a row can give two lines, one for each change column of bw_co_coverstdif; with
    // another value, an empty one included, it gives one line with the split's amount.
    if (session().option(QStringLiteral("Kj"), QStringLiteral("iCyFtMethod")) == QLatin1String("1")) {
        for (const auto &[name, column] : {std::pair{"材料更新价差", "fPriceDifChg"}, {"材料更新量差", "fQuanDifChg"}}) {
            const QString col = QString::fromLatin1(column);
            // A change that is zero or NULL fails the join condition and gives no line; a negative
            // one stays on the credit side with its sign.
            c.insert(lines(lit(name), lit(name), none, QStringLiteral("cs.") + col, none, none, kFlagR),
                     split + QStringLiteral("JOIN bw_co_coverstdif cs ON cs.qv_AutoID = s.AutoID AND cs.cType = 1 AND cs.%1 <> 0\n").arg(col),
                     QStringLiteral(" AND s.cVouType = '22'"));
        }
    } else {
        // credited, as the update differences of the other costing method are: the price adjustment's
        // inventory line carries the same amount on the debit side
        c.insert(lines(lit("材料更新差异"), lit("材料更新差异"), none, QStringLiteral("st.fInvStdPrice"), none, none, kFlagR), split,
                 QStringLiteral(" AND s.cVouType = '22'"));
    }

    // 14-15 difference items of variance adjustments, by the adjustment's kind
    const QString itemsOf = itemsJoin(Family::Difference, QStringLiteral("Qv_Subsidiary_STSub"), QStringLiteral("iQvSubID"), QStringLiteral("s")) +
                            QStringLiteral("LEFT JOIN JustInVouch j ON j.cJVCode = s.cVouCode\n");
    // A row without a JustInVouch head counts as kind 0 through the COALESCE, which is why the
    // head is only left-joined. Kind 1 lines are written first, and another kind gives no line.
    for (int justType : {1, 0})
        c.insert(lines(QStringLiteral("k.cItem"), QStringLiteral("k.cItem"), none, itemAmount(Family::Difference), none, none, QStringLiteral("2")),
                 itemsOf,
                 kOpen + " AND s.cVouType = '21' AND " + kBus + " = '差异调整' AND COALESCE(j.iJustType, 0) = " + QString::number(justType) +
                     " AND COALESCE(" + itemAmount(Family::Difference) + ", 0) <> 0");
    rows.drop();
}

// Writes the opposite of the lines of MakeInventoryLines. For a receipt with bRdFlag 1 and a
// standard amount of 50, the inventory line debits 50 and statement 1 credits 50. Statement 5 is
// an UPDATE over the lines table and must follow statement 2, whose settled dispatches carry a
// placeholder business type until then.
void MakeCounterLines() {
    const Ctx c;
    db::requirePlainIdentifier(c.table);
    SelectedRows rows;
    // Empty amounts are read as 0 because statement 3 adds and subtracts them, and a single NULL
    // would make the whole sum NULL.
    const QString S0 = QStringLiteral("COALESCE(st.fInvStdPrice, 0)");
    const QString dd = QStringLiteral("COALESCE(s.iDebitDifCost, 0)"), cd = QStringLiteral("COALESCE(s.iCreditDifCost, 0)");
    const QString mat = standardMaterialJoin();
    // '待替换' is a mark for statement 5, which replaces it by the business type found through
    // iRdsID. It must not be left in the table.
    const QString busB = QStringLiteral("CASE WHEN s.cBusCode = '结算_发货单' AND s.cVouType = '21' THEN '待替换' ELSE s.b_cBusType END");
    // The sides are crossed: the counter's debit quantity is the row's outgoing quantity. Without
    // a standard amount the quantity stays NULL.
    const QString dqS = QStringLiteral("CASE WHEN st.fInvStdPrice IS NOT NULL THEN s.iAOutQuantity END");
    const QString cqS = QStringLiteral("CASE WHEN st.fInvStdPrice IS NOT NULL THEN s.iAInQuantity END");
    // Uses one text for both caption and type and sets the business type from busB. Statement 4
    // calls lines() directly, so it keeps '存货' as its type and the mapping's own business type.
    auto counter = [&](const QString &debit, const QString &credit, const QString &dq, const QString &cq, const QString &flag) {
        return with(lines(kCounterText, kCounterText, debit, credit, dq, cq, flag), {{QStringLiteral("cBusType"), busB}});
    };

    // 1 the counter of direct material (goods shipped for dispatches); period-end rows take theirs
    // from statement 4 only
    c.insert(counter(unlessSide(S0, 1), unlessSide(S0, 0), dqS, cqS, kFlagC), mat,
             kOpen + " AND s.cVouType NOT IN ('47', '01', '70', '20', '21', '22') AND " + kBus +
                 " NOT IN ('直运采购', '委外加工', '直运销售', '差异调整', '期末处理')");
    // 2 adjustments carry their differences
    c.insert(counter(unlessSide(cd, 1), unlessSide(dd, 0), QStringLiteral("CASE WHEN s.iCreditDifCost IS NOT NULL THEN s.iAOutQuantity END"),
                     QStringLiteral("CASE WHEN s.iDebitDifCost IS NOT NULL THEN s.iAInQuantity END"),
                     QStringLiteral("CASE WHEN s.iDebitDifCost IS NULL THEN 1 ELSE 2 END")),
             QString(),
             kOpen + " AND s.cVouType IN ('20', '21', '22') AND " + kBus + " NOT IN ('直运采购', '委外加工', '直运销售', '期末处理', '差异调整')");
    // 3 receipts: the receipt amount with its variance, against the standard material amount
    c.insert(counter(unlessSide(S0 + " - " + dd + " + " + cd, 1),
                     unlessSide(QStringLiteral("COALESCE(s.iAInPrice, 0) + ") + dd + " - " + cd, 0), dqS, cqS, kFlagC),
             mat, kOpen + " AND " + kPurchase + " AND " + kBus + " <> '委外加工'");
    // 4 outsourced processing and period-end rows
    const QString S = QString::fromLatin1(lineparts::S);
    // Flag 1 credits the amount and any other flag debits it. A NULL flag thus fills the debit
    // side only, unlike the unlessSide pairs above.
    c.insert(lines(lit("直接材料对方"), lit("存货"), unlessSide(S, 1), QStringLiteral("CASE WHEN s.bRdFlag = 1 THEN %1 END").arg(S),
                   QStringLiteral("s.iAOutQuantity"), QStringLiteral("s.iAInQuantity"), kFlagR),
             mat, kOpen + " AND s.cVouType NOT IN ('47', '35') AND " + kBus + " IN ('委外加工', '期末处理')" + kNotZeroAdjustment);
    // 5 settled dispatches take the business type of their goods-shipped row
    run(QStringLiteral("UPDATE %1 SET cBusType = (SELECT e.cBusType FROM Qv_EnSubsidiary e WHERE e.InID = %1.iRdsID "
                       "ORDER BY e.AutoID LIMIT 1) WHERE cBusType = '待替换'")
            .arg(c.table),
        {});

    // 6-10 counters of the cost elements and of the outsourcing fee
    const QString elements = costElementsJoin(QStringLiteral("Qv_Subsidiary_STSub"), QStringLiteral("iQvSubID"), QStringLiteral("s"));
    const QString none = nullNum();
    // Outgoing quantity feeds the debit and incoming quantity the credit, the reverse of the
    // inventory side: 10 pieces received at 0.35 give a credit of 3.50.
    const QString byQty = QStringLiteral("round(s.iAOutQuantity * %1, 2)").arg(elementCost());
    const QString byQtyIn = QStringLiteral("round(s.iAInQuantity * %1, 2)").arg(elementCost());
    // An element 人工费用 becomes 分期收款发出商品人工费用 for type '05' and 人工费用对方 for a type outside both lists.
    const QString elementText = QStringLiteral(
        "CASE WHEN s.cVouType IN ('05', '5', '3201') THEN '分期收款发出商品' || k.cElement "
        "WHEN s.cVouType IN ('06', '6') THEN '委托代销发出商品' || k.cElement ELSE k.cElement || '对方' END");
    // The counter takes its inventory code from s.inv_cInvCode. The last condition leaves the fee
    // of the two named business types to the statements below, which would otherwise write it a
    // second time.
    c.insert(with(lines(elementText, QStringLiteral("k.cElement"), byQty, byQtyIn, none, none, kFlagC),
                  {{QStringLiteral("cInvCode"), QStringLiteral("s.inv_cInvCode")}}),
             elements,
             kOpen + " AND s.cVouType NOT IN ('01', '70', '22') AND substr(" + kBus + ", 1, 2) <> '直运' AND " + kBus + " <> '差异调整'" +
                 QStringLiteral(" AND round(%1, 2) <> 0").arg(elementAmount()) +
                 // the outsourcing fee of outsourced processing and period-end rows: statements 7 to 10
                 " AND NOT (k.n = 4 AND " + kBus + " IN ('委外加工', '期末处理'))");
    const QString fee = lit("委外加工费用对方"), feeType = lit("委外加工费用");
    const QString onlyFee = QStringLiteral(" AND k.n = 4");
    const QString notPurchase = QStringLiteral(" AND s.cVouType NOT IN ('01', '70', '22')");
    const QString purchase = QStringLiteral(" AND ") + kPurchase;
    // The fee statements have no zero test, so a period-end row whose fee is empty still gets a
    // line with 0.
    const QString feeAmount = QStringLiteral("COALESCE(%1, 0)").arg(elementAmount());
    c.insert(lines(fee, feeType, byQty, byQtyIn, none, none, QStringLiteral("2")), elements,
             kOpen + onlyFee + notPurchase + " AND " + kBus + " = '委外加工'");
    // period-end fees opposite the row's inventory line, as its material counter (statement 4)
    const QString feeDebit = QStringLiteral("CASE WHEN s.bRdFlag = 1 THEN NULL ELSE %1 END").arg(feeAmount);
    // A period-end fee of 8 with flag 1 is credited 8 and has no debit; with flag 0 or NULL it is
    // debited.
    const QString feeCredit = QStringLiteral("CASE WHEN s.bRdFlag = 1 THEN %1 END").arg(feeAmount);
    c.insert(lines(fee, feeType, feeDebit, feeCredit, none, none, QStringLiteral("2")), elements,
             kOpen + onlyFee + notPurchase + " AND " + kBus + " = '期末处理'");
    // The purchase types need their own statements because notPurchase shuts them out above.
    c.insert(lines(fee, feeType, feeDebit, feeCredit, none, none, QStringLiteral("2")), elements,
             kOpen + onlyFee + purchase + " AND " + kBus + " = '期末处理'");
    c.insert(lines(fee, feeType, byQty, byQtyIn, none, none, QStringLiteral("2")), elements,
             kOpen + onlyFee + purchase + " AND " + kBus + " = '委外加工'");

    // 11 counters of the difference items of hand-made variance adjustments
    const QString item = itemAmount(Family::Difference);
    // Debits what MakeInventoryLines credited for kind 0. Kind 1 adjustments get no counter here.
    c.insert(lines(QStringLiteral("k.cItem || '对方'"), QStringLiteral("k.cItem || '对方'"), QStringLiteral("COALESCE(%1, 0)").arg(item), none,
                   none, none, QStringLiteral("1")),
             itemsJoin(Family::Difference, QStringLiteral("Qv_Subsidiary_STSub"), QStringLiteral("iQvSubID"), QStringLiteral("s")) +
                 QStringLiteral("LEFT JOIN JustInVouch j ON j.cJVCode = s.cVouCode\n"),
             kOpen + " AND s.cVouType = '21' AND " + kBus + " = '差异调整' AND COALESCE(j.iJustType, 0) = 0 AND COALESCE(" + item +
                 ", 0) <> 0");
    rows.drop();
}

} // namespace ledgerwick::modpz
