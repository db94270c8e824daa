// The write-back of a saved voucher: source checks, marks and accounts in the costing ledgers and
// the other modules' documents, and the removal of the voucher's lines. Every step is one
// statement over the voucher's lines; the caller's save transaction holds them together.
#include "vouchers/PzGenerate.h"

#include "ledger/clsPZ.h"
#include "db/StatementCache.h"
#include "db/Upsert.h"
#include "messages/MessageService.h"

#include <QSet>

namespace ledgerwick {

namespace {

QString writeBackText(const QString &key) { return messages::MessageService::instance().GetText(key); }

// Lines whose costing-ledger row is the detail ledger; settlement and discount lines carry a
// payables id in iQvSubID and stay out of the ledger's checks and marks.
const QString kSubSources = QStringLiteral("upper(Qv_Result.cSource) IN ('SUB', 'JSD', 'ZY')");
const QString kNotPayables = QStringLiteral("COALESCE(Qv_Result.strCodeType, '') NOT IN ('结算', '折扣')");
const QString kPayKinds = QStringLiteral("Qv_Result.strCodeType IN ('应付', '现付', '折扣', '结算', '运费')");
const QString kShipKinds = QStringLiteral("('发出商品', '分期收款发出商品直接材料', '委托代销发出商品直接材料')");
const QString kDispatchTypes = QStringLiteral("('05', '06', '5', '6', '3201')");

// Standard-cost account columns by display kind: detail-ledger rows, goods-shipped rows from
// dispatch lines, goods-shipped rows from their own lines.
struct StdColumn {
    const char *name;
    QStringList sub, dispatch, en;
};

const QVector<StdColumn> &stdColumns() {
    static const QVector<StdColumn> cols = {
        {"cInvStdCode", {QStringLiteral("直接材料"), QStringLiteral("委外加工材料费")},
         {QStringLiteral("分期收款发出商品直接材料"), QStringLiteral("委托代销发出商品直接材料")},
         {QStringLiteral("分期收款发出商品直接材料"), QStringLiteral("委托代销发出商品直接材料")}},
        {"cInvStdOppCode", {QStringLiteral("直接材料对方")}, {QStringLiteral("直接材料")}, {QStringLiteral("直接材料对方")}},
        {"cLaborStdCode", {QStringLiteral("人工费用")},
         {QStringLiteral("分期收款发出商品人工费用"), QStringLiteral("委托代销发出商品人工费用")},
         {QStringLiteral("分期收款发出商品人工费用"), QStringLiteral("委托代销发出商品人工费用")}},
        {"cLaborStdOppCode", {QStringLiteral("人工费用对方")}, {QStringLiteral("人工费用")}, {QStringLiteral("人工费用对方")}},
        {"cManuFixCode", {QStringLiteral("固定制造费用")},
         {QStringLiteral("分期收款发出商品固定制造费用"), QStringLiteral("委托代销发出商品固定制造费用")},
         {QStringLiteral("分期收款发出商品固定制造费用"), QStringLiteral("委托代销发出商品固定制造费用")}},
        {"cManuFixOppCode", {QStringLiteral("固定制造费用对方")}, {QStringLiteral("固定制造费用")},
         {QStringLiteral("固定制造费用对方")}},
        {"cManuVarCode", {QStringLiteral("变动制造费用")},
         {QStringLiteral("分期收款发出商品变动制造费用"), QStringLiteral("委托代销发出商品变动制造费用")},
         {QStringLiteral("分期收款发出商品变动制造费用"), QStringLiteral("委托代销发出商品变动制造费用")}},
        {"cManuVarOppCode", {QStringLiteral("变动制造费用对方")}, {QStringLiteral("变动制造费用")},
         {QStringLiteral("变动制造费用对方")}},
        {"cOmCode", {QStringLiteral("委外加工费用")},
         {QStringLiteral("分期收款发出商品委外加工费用"), QStringLiteral("委托代销发出商品委外加工费用")},
         {QStringLiteral("分期收款发出商品委外加工费用"), QStringLiteral("委托代销发出商品委外加工费用")}},
        {"cOmOppCode", {QStringLiteral("委外加工费用对方")}, {QStringLiteral("委外加工费用")},
         {QStringLiteral("委外加工费用对方")}},
    };
    return cols;
}

const QVector<std::pair<const char *, QString>> &varianceColumns() {
    static const QVector<std::pair<const char *, QString>> cols = {
        {"fInvPriceDifCode", QStringLiteral("材料价差")},
        {"fInvQuanDifCode", QStringLiteral("材料量差")},
        {"fLbrPriceDifCode", QStringLiteral("人工费用费率差")},
        {"fLbrQuanDifCode", QStringLiteral("人工费用效率差")},
        {"fSemiLbrQuanDifCode", QStringLiteral("耗用半成品人工差异")},
        {"fManuFixPriceDifCode", QStringLiteral("固定制造费用费率差")},
        {"fManuFixQuanDifCode", QStringLiteral("固定制造费用效率差")},
        {"fSemiManuFixQuanDifCode", QStringLiteral("耗用半成品固定制造差异")},
        {"fManuVarPriceDifCode", QStringLiteral("变动制造费用费率差")},
        {"fManuVarQuanDifCode", QStringLiteral("变动制造费用效率差")},
        {"fSemiManuVarQuanDifCode", QStringLiteral("耗用半成品变动制造差异")},
        {"fOmCostDifCode", QStringLiteral("委外加工费差异")},
        {"fSemiOmQuanDifCode", QStringLiteral("耗用半成品委外加工费用差异")},
    };
    return cols;
}

// "'a', 'b'": fixed kind texts of this file, never caller text.
QString inList(const QStringList &kinds) {
    QStringList q;
    for (const QString &k : kinds) q << QLatin1Char('\'') + k + QLatin1Char('\'');
    return q.join(QStringLiteral(", "));
}

// max(CASE WHEN <line>.<column> IN (...) THEN <line>.cCode END) AS name, one per column.
QString pickColumns(const QString &kindColumn, const QVector<std::pair<QString, QStringList>> &cols,
                    const QString &line = QStringLiteral("Qv_Result")) {
    QStringList parts;
    for (const auto &c : cols)
        parts << QStringLiteral("max(CASE WHEN %4.%1 IN (%2) THEN %4.cCode END) AS %3")
                     .arg(kindColumn, inList(c.second), c.first, line);
    return parts.join(QStringLiteral(", "));
}

QString setFrom(const QVector<std::pair<QString, QStringList>> &cols) {
    QStringList parts;
    for (const auto &c : cols) parts << QStringLiteral("%1 = g.%1").arg(c.first);
    return parts.join(QStringLiteral(", "));
}

QVector<std::pair<QString, QStringList>> stdSet(int which) {
    QVector<std::pair<QString, QStringList>> out;
    for (const auto &c : stdColumns())
        out.push_back({QString::fromLatin1(c.name), which == 0 ? c.sub : which == 1 ? c.dispatch : c.en});
    return out;
}

QVector<std::pair<QString, QStringList>> varianceSet(bool shipped) {
    QVector<std::pair<QString, QStringList>> out;
    for (const auto &c : varianceColumns())
        out.push_back({QString::fromLatin1(c.first),
                       shipped ? QStringList{QStringLiteral("发出商品-") + c.second, QStringLiteral("委托代销-") + c.second}
                               : QStringList{c.second}});
    return out;
}

// The refusals of a source check, the missing source decided first.
void refuseSources(bool missing, bool foreign, const QString &documentName) {
    if (missing)
        throw db::DbError::raised(db::DbError::SourceRefused, writeBackText(QStringLiteral("Y6.Qv.DORVEL.03459")),
                                  messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Pz.SourceDeleted"),
                                                                                       {documentName}));
    if (foreign)
        throw db::DbError::raised(db::DbError::SourceRefused, writeBackText(QStringLiteral("Y6.Qv.DORVEL.03459")),
                                  messages::MessageService::instance().GetTextWithArgs(
                                      QStringLiteral("Y6.Qv.Pz.SourceVouchered"), {documentName}));
}

// The SET list of goods-shipped rows (as e) from their lines grouped as g: the shipped account,
// with date, type and digest (three bound values), where a shipped line reaches the row, the
// counter account where a counter line does; cPZID becomes `mark`.
QString shippedRowSets(const QString &mark) {
    return QStringLiteral("cPZID = ") + mark
           + QStringLiteral(", cOutHead = CASE WHEN g.hasShip = 1 THEN g.ship ELSE e.cOutHead END, "
                            "iPZDate = CASE WHEN g.hasShip = 1 THEN ? ELSE e.iPZDate END, "
                            "cPZType = CASE WHEN g.hasShip = 1 THEN ? ELSE e.cPZType END, "
                            "cPZDigest = CASE WHEN g.hasShip = 1 THEN ? ELSE e.cPZDigest END, "
                            "cOppHead = CASE WHEN g.hasOpp = 1 THEN g.opp ELSE e.cOppHead END ");
}

// The grouped columns that shippedRowSets reads: whether shipped and counter lines reach the row,
// the shipped account (`shippedCode`, an aggregate; by default the greatest of the shipped lines)
// and the counter account.
QString shippedRowPicks(const QString &shipped, const QString &counter, const QString &shippedCode = {}) {
    const QString code = shippedCode.isEmpty() ? QStringLiteral("max(CASE WHEN ") + shipped + QStringLiteral(" THEN Qv_Result.cCode END)")
                                               : shippedCode;
    return QStringLiteral("max(CASE WHEN ") + shipped + QStringLiteral(" THEN 1 ELSE 0 END) AS hasShip, ") + code
           + QStringLiteral(" AS ship, max(CASE WHEN ") + counter + QStringLiteral(" THEN 1 ELSE 0 END) AS hasOpp, max(CASE WHEN ")
           + counter + QStringLiteral(" THEN Qv_Result.cCode END) AS opp");
}

} // namespace

QVector<std::pair<QString, QStringList>> PzStdAccountColumns(int which) { return stdSet(which); }
QVector<std::pair<QString, QStringList>> PzVarianceAccountColumns(bool shipped) { return varianceSet(shipped); }
QString PzSplitAccountPicks(const QString &line, const QString &kindColumn, const QVector<std::pair<QString, QStringList>> &cols) {
    db::requirePlainIdentifier(line);
    db::requirePlainIdentifier(kindColumn);
    return pickColumns(kindColumn, cols, line);
}
QString PzSplitAccountSets(const QVector<std::pair<QString, QStringList>> &cols) { return setFrom(cols); }

void CheckPzSource(db::Connection &conn, const QString &linesTable, const QString &targetTable, const QString &keyColumn,
                   const QString &lineColumn, const QString &lineCondition, const db::Params &conditionParams,
                   const QString &groupId, const QString &markColumn, const QString &documentName) {
    for (const QString &n : {linesTable, targetTable, keyColumn, lineColumn, markColumn}) db::requirePlainIdentifier(n);
    const QString base = QStringLiteral("SELECT 1 FROM %1 Qv_Result LEFT JOIN %2 sTarTable ON sTarTable.%3 = Qv_Result.%4 "
                                        "WHERE %5 AND Qv_Result.strClue = ?")
                             .arg(linesTable, targetTable, keyColumn, lineColumn, lineCondition);
    // one pass answers both refusals: a missing source row, and one that carries another mark
    db::Params p{groupId};
    p << conditionParams;
    p << groupId;
    const auto found = db::preparedStatement(conn, QStringLiteral("SELECT max(CASE WHEN sTarTable.%1 IS NULL THEN 1 ELSE 0 END), "
                                                 "  max(CASE WHEN sTarTable.%1 IS NOT NULL AND sTarTable.%2 IS NOT NULL "
                                                 "           AND sTarTable.%2 <> ? THEN 1 ELSE 0 END) ")
                                      .arg(keyColumn, markColumn)
                                                       + base.mid(base.indexOf(QStringLiteral(" FROM "))))
                           ->query(p)
                           .rows()
                           .value(0);
    refuseSources(found.value(0).toInt() == 1, found.value(1).toInt() == 1, documentName);
}

void WriteBackPz(const PzContext &ctx, ledger::CurrentVouch &cur) {
    if (!cur.ActiveConnection) throw db::DbError(db::DbError::Kind::Connection, QStringLiteral("the voucher has no connection"));
    db::Connection &c = *cur.ActiveConnection;
    const db::Recordset &f = cur.fields;
    const QString G = f.text(QStringLiteral("coutno_id"));
    const QString D = f.text(QStringLiteral("doutbilldate")).left(10);
    const QString S = f.text(QStringLiteral("csign"));
    const QString T = f.text(QStringLiteral("cDigest"));
    const int P = f.toInt(QStringLiteral("iPeriod"));
    const int Y = ctx.year;
    const QString L = ctx.lines();
    const QString mine = QStringLiteral("Qv_Result.strClue = ?");
    // The same texts run for every voucher of a save-all: each is prepared once.
    auto run = [&](const QString &sql, const db::Params &params) { db::preparedStatement(c, sql.arg(L))->execute(params); };

    // The source rows whose marks the checks read are held first, every save in the same order
    // (tables as below, rows by key): a save of the same documents waits here for this one's
    // commit and its checks then see this one's marks. No save-wide lock is needed for them.
    auto hold = [&](const QString &table, const QString &key, const QString &lineColumn, const QString &lines) {
        db::lockRows(c, table, key,
                     QStringLiteral("SELECT Qv_Result.%1 FROM %2 Qv_Result WHERE ").arg(lineColumn, L) + mine + QStringLiteral(" AND ") + lines,
                     {G});
    };
    hold(QStringLiteral("Qv_Subsidiary"), QStringLiteral("AutoID"), QStringLiteral("iQvSubID"), kSubSources + QStringLiteral(" AND ") + kNotPayables);

    // Which kinds of lines the voucher has: a step whose lines it lacks would change nothing. The
    // same pass makes the source check of the detail-ledger rows (its columns 10 and 11). Whether
    // split rows exist is asked once for the voucher, not once per line. (The checks of the other
    // sources stay statements of their own: in this query their look-ups, costed for every line of
    // a voucher of all documents, would have PostgreSQL compile the query before running it.)
    const auto kinds = db::preparedStatement(c, QStringLiteral(
        "SELECT max(CASE WHEN upper(L.cSource) IN ('SUB', 'JSD', 'ZY') THEN 1 ELSE 0 END), "
        "  max(CASE WHEN upper(L.cSource) = 'EN' THEN 1 ELSE 0 END), "
        "  max(CASE WHEN upper(L.cSource) = 'SUB' AND L.cVouType IN ('05', '06', '5', '6', '3201') THEN 1 ELSE 0 END), "
        "  max(CASE WHEN upper(L.cSource) = 'ZY' AND L.strCodeType = '存货' THEN 1 ELSE 0 END), "
        "  max(CASE WHEN upper(L.cSource) = 'YK' THEN 1 ELSE 0 END), "
        "  max(CASE WHEN upper(L.cSource) IN ('SUB', 'JSD', 'ZY') AND L.strCodeType IN ('应付', '现付', '折扣', '结算', '运费') "
        "      THEN 1 ELSE 0 END), "
        "  max(CASE WHEN L.strCodeType = '材料更新量差' THEN 1 ELSE 0 END), "
        "  CASE WHEN EXISTS (SELECT 1 FROM %1 l2 JOIN Qv_Subsidiary_STSub t ON t.iQvSubID = l2.iQvSubID "
        "    WHERE l2.strClue = ?) THEN 1 ELSE 0 END, "
        "  CASE WHEN EXISTS (SELECT 1 FROM %1 l2 JOIN bw_CO_SubsiDiary b ON b.Qv_AutoId = l2.iQvSubID "
        "    WHERE l2.strClue = ?) THEN 1 ELSE 0 END, "
        "  ',' || COALESCE(max(CASE WHEN s.yearType = '01' THEN '01,' END), '') "
        "      || COALESCE(max(CASE WHEN s.yearType = '08' THEN '08,' END), '') "
        "      || COALESCE(max(CASE WHEN s.yearType = '09' THEN '09,' END), '') "
        "      || COALESCE(max(CASE WHEN s.yearType = '10' THEN '10,' END), '') "
        "      || COALESCE(max(CASE WHEN s.yearType = '11' THEN '11,' END), '') "
        "      || COALESCE(max(CASE WHEN s.yearType = '32' THEN '32,' END), ''), "
        "  max(CASE WHEN %2 AND s.AutoID IS NULL THEN 1 ELSE 0 END), "
        "  max(CASE WHEN %2 AND s.AutoID IS NOT NULL AND s.cPZID IS NOT NULL AND s.cPZID <> ? THEN 1 ELSE 0 END), "
        "  max(CASE WHEN L.strCodeType IN ('材料价差', '分期收款发出商品材料价差', '委托代销发出商品材料价差', "
        "      '材料更新价差', '材料更新差异') THEN 1 ELSE 0 END), "
        "  max(CASE WHEN L.strCodeType = '委外材料费' THEN 1 ELSE 0 END), "
        "  max(CASE WHEN L.strCodeType IN ('委外加工费', '应付暂估') THEN 1 ELSE 0 END), "
        "  max(CASE WHEN upper(L.cSource) = 'DEC' THEN 1 ELSE 0 END) "
        "FROM %1 L LEFT JOIN (SELECT AutoID, cPZID, CASE WHEN iYear = ? THEN cVouType END AS yearType "
        "  FROM Qv_Subsidiary) s ON s.AutoID = L.iQvSubID WHERE L.strClue = ?")
        .arg(L, QString(kSubSources + QStringLiteral(" AND ") + kNotPayables).replace(QStringLiteral("Qv_Result."), QStringLiteral("L."))))
        ->query({G, G, G, ctx.year, G}).rows().value(0);
    const bool hasSub = kinds.value(0).toInt() == 1, hasEn = kinds.value(1).toInt() == 1,
               hasDispatch = kinds.value(2).toInt() == 1, hasZyStock = kinds.value(3).toInt() == 1,
               hasYk = kinds.value(4).toInt() == 1, hasPay = kinds.value(5).toInt() == 1;
    // Kinds of accounts and split rows: an update whose lines or rows the voucher lacks is skipped.
    const bool hasQuanDif = kinds.value(6).toInt() == 1, hasStSub = kinds.value(7).toInt() == 1,
               hasBw = kinds.value(8).toInt() == 1, hasDif = kinds.value(12).toInt() == 1,
               hasMaterial = kinds.value(13).toInt() == 1, hasProcess = kinds.value(14).toInt() == 1,
               hasDec = kinds.value(15).toInt() == 1;

    const QString enLines = QStringLiteral("FROM %1 Qv_Result WHERE ") + mine + QStringLiteral(" AND upper(Qv_Result.cSource) = 'EN'");
    const QString notVj = QStringLiteral("COALESCE(Qv_Result.cSub_ID, '') <> 'Vj'");
    const QString isVj = QStringLiteral("Qv_Result.cSub_ID = 'Vj'");
    const QString payLines = kPayKinds + QStringLiteral(" AND upper(Qv_Result.cSource) IN ('SUB', 'JSD') AND ");
    if (hasEn) hold(QStringLiteral("Qv_EnSubsidiary"), QStringLiteral("AutoID"), QStringLiteral("iQvSubID"), QStringLiteral("upper(Qv_Result.cSource) = 'EN'"));
    if (hasYk) hold(QStringLiteral("yk_drawback"), QStringLiteral("ID"), QStringLiteral("iRdsID"), QStringLiteral("upper(Qv_Result.cSource) = 'YK'"));
    if (hasPay) {
        hold(QStringLiteral("PurBillVouchs"), QStringLiteral("PBVID"), QStringLiteral("iJsdsID"), payLines + notVj);
        hold(QStringLiteral("Vj_InvoiceDetail"), QStringLiteral("ID"), QStringLiteral("iJsdsID"), payLines + isVj);
    }

    if (hasSub) {
        // 2. the detail-ledger rows of every ledger line exist and carry no other voucher's mark
        refuseSources(kinds.value(10).toInt() == 1, kinds.value(11).toInt() == 1, writeBackText(QStringLiteral("Y6.Qv.Pz.Doc.Sub")));

        // 3 and 5. accounts and marks of detail-ledger rows, one statement: the voucher's lines
        // grouped by their row, each account written only where a line of its kinds reaches the
        // row (3a, 3b, 3d-3f), the voucher's mark where the row had none (5). Kinds of accounts
        // the voucher has no line of are left out.
        const QString inv = QStringLiteral("Qv_Result.strCodeType = '存货' AND Qv_Result.strCodeTypeDis <> '直接材料对方'");
        const QString dif = QStringLiteral("Qv_Result.strCodeType IN ('材料价差', '分期收款发出商品材料价差', "
                                           "'委托代销发出商品材料价差', '材料更新价差', '材料更新差异')");
        const QString opp = QStringLiteral("Qv_Result.strCodeType IN ('对方', '发出商品', '应付暂估', '委外材料费', "
                                           "'分期收款发出商品直接材料', '委托代销发出商品直接材料')");
        const QString subJsd = QStringLiteral("upper(Qv_Result.cSource) IN ('SUB', 'JSD')");
        const QString mat = QStringLiteral("Qv_Result.strCodeType = '委外材料费' AND ") + subJsd;
        const QString proc = QStringLiteral("Qv_Result.strCodeType IN ('委外加工费', '应付暂估') AND ") + subJsd;
        struct Account {
            const char *name, *column;
            QString lines;
            bool present;
        };
        const QVector<Account> accounts = {{"Inv", "cInvHead", inv, true},
                                           {"Dif", "cDifHead", dif, hasDif},
                                           {"Opp", "cOppHead", opp, true},
                                           {"Mat", "cMaterialHead", mat, hasMaterial},
                                           {"Proc", "cProcessHead", proc, hasProcess}};
        QStringList picks, sets;
        for (const Account &a : accounts) {
            if (!a.present) continue;
            picks << QStringLiteral("max(CASE WHEN %1 THEN 1 ELSE 0 END) AS has%2, "
                                    "max(CASE WHEN %1 THEN Qv_Result.cCode END) AS code%2")
                         .arg(a.lines, QLatin1String(a.name));
            sets << QStringLiteral("%1 = CASE WHEN g.has%2 = 1 THEN g.code%2 ELSE s.%1 END")
                        .arg(QLatin1String(a.column), QLatin1String(a.name));
        }
        const QString marked = hasDif ? QStringLiteral("(g.hasInv = 1 OR g.hasDif = 1)") : QStringLiteral("g.hasInv = 1");
        run(QStringLiteral("UPDATE Qv_Subsidiary AS s SET "
                           "cPZID = CASE WHEN %2 THEN ? ELSE COALESCE(s.cPZID, ?) END, %4, "
                           "iPZDate = CASE WHEN %2 THEN ? ELSE s.iPZDate END, "
                           "cPZType = CASE WHEN %2 THEN ? ELSE s.cPZType END, "
                           "cPZDigest = CASE WHEN %2 THEN ? ELSE s.cPZDigest END "
                           "FROM (SELECT Qv_Result.iQvSubID AS id, %3 FROM %1 Qv_Result WHERE ")
                    .arg(QStringLiteral("%1"), marked, picks.join(QStringLiteral(", ")), sets.join(QStringLiteral(", ")))
                + mine + QStringLiteral(" AND ") + kSubSources + QStringLiteral(" AND ") + kNotPayables
                + QStringLiteral(" GROUP BY Qv_Result.iQvSubID) g WHERE s.iYear = ? AND s.AutoID = g.id"),
            {G, G, D, S, T, G, Y});
        if (hasQuanDif && hasBw)
            run(QStringLiteral("UPDATE bw_CO_SubsiDiary AS b SET fInvQuanDifCode = Qv_Result.cCode FROM %1 Qv_Result "
                               "WHERE b.Qv_AutoId = Qv_Result.iQvSubID AND ")
                    + mine + QStringLiteral(" AND Qv_Result.strCodeType = '材料更新量差' AND ") + kSubSources,
                {G});

        // 4. rows made by settlements under the estimate method of settling the difference; after
        // the marks above, as its values win over theirs on a row that both reach
        if (ctx.estimate == QStringLiteral("单到补差"))
            run(QStringLiteral("UPDATE Qv_Subsidiary AS t SET cPZID = ?, cInvHead = x.cCode, iPZDate = ?, cPZType = ?, "
                               "cPZDigest = ? FROM (SELECT ps.ID AS psId, max(Qv_Result.cCode) AS cCode FROM %1 Qv_Result "
                               "  JOIN Qv_Subsidiary s ON s.iYear = ? AND s.AutoID = Qv_Result.iQvSubID "
                               "  JOIN PurSettleVouchs ps ON ps.iRdsID = Qv_Result.iRdsID AND ps.cUpSoType = s.cVouType "
                               "  WHERE ")
                    + mine
                    + QStringLiteral(" AND Qv_Result.strCodeType = '存货' AND upper(Qv_Result.cSource) = 'JSD' "
                                     "GROUP BY ps.ID) x WHERE t.psvsid = x.psId"),
                {G, D, S, T, Y, G});

        // 6-8. standard-cost and variance accounts of detail-ledger rows
        const QString subLines = QStringLiteral("FROM %1 Qv_Result WHERE ") + mine + QStringLiteral(" AND ") + kSubSources
                                 + QStringLiteral(" AND ") + kNotPayables;
        // the split rows' standard-cost and variance accounts reach the same rows: one statement
        const auto std0 = stdSet(0);
        const auto var0 = varianceSet(false);
        if (hasStSub)
            run(QStringLiteral("UPDATE Qv_Subsidiary_STSub AS t SET %1, %2, cDifPZid = ? FROM (SELECT Qv_Result.iQvSubID AS id, %3, %4 ")
                        .arg(setFrom(std0), setFrom(var0), pickColumns(QStringLiteral("strCodeTypeDis"), std0),
                             pickColumns(QStringLiteral("strCodeType"), var0))
                    + subLines + QStringLiteral(" GROUP BY Qv_Result.iQvSubID) g WHERE t.iQvSubID = g.id"),
                {G, G});
        if (hasBw)
            run(QStringLiteral("UPDATE bw_CO_SubsiDiary AS t SET %2, cDifPZid = ? FROM (SELECT Qv_Result.iQvSubID AS id, %3 ")
                        .arg(setFrom(var0), pickColumns(QStringLiteral("strCodeType"), var0))
                    + subLines
                    + QStringLiteral(" AND COALESCE(Qv_Result.cBusType, '') = '差异调整' GROUP BY Qv_Result.iQvSubID) g "
                                     "WHERE t.Qv_AutoId = g.id"),
                {G, G});

    }
    if (hasEn) {
        // 9. the goods-shipped rows of every goods-shipped line
        CheckPzSource(c, L, QStringLiteral("Qv_EnSubsidiary"), QStringLiteral("AutoID"), QStringLiteral("iQvSubID"),
                      QStringLiteral("upper(Qv_Result.cSource) = 'EN'"), {}, G, QStringLiteral("cPZID"),
                      writeBackText(QStringLiteral("Y6.Qv.Pz.Doc.En")));

        // 10. accounts and marks of goods-shipped rows, one statement: the voucher's mark on every
        // row its lines reach; the shipped account with date, type and digest where a shipped
        // line reaches the row, the counter account where a counter line does. Kinds that only
        // begin like a shipped kind (its variances, "发出商品对方") count as shipped too; where
        // a row also has a line of a shipped kind itself, that line's account is the shipped one.
        const QString shipped = QStringLiteral("(Qv_Result.strCodeType IN ") + kShipKinds
                                + QStringLiteral(" OR substr(Qv_Result.strCodeType, 1, 4) IN ('发出商品', '委托代销'))");
        const QString counter = QStringLiteral("(length(Qv_Result.strCodeType) >= 2 "
                                               "AND substr(Qv_Result.strCodeType, length(Qv_Result.strCodeType) - 1, 2) = '对方')");
        const QString shippedCode = QStringLiteral("COALESCE(max(CASE WHEN Qv_Result.strCodeType IN ") + kShipKinds
                                    + QStringLiteral(" THEN Qv_Result.cCode END), max(CASE WHEN ") + shipped
                                    + QStringLiteral(" THEN Qv_Result.cCode END))");
        run(QStringLiteral("UPDATE Qv_EnSubsidiary AS e SET ") + shippedRowSets(QStringLiteral("?"))
                + QStringLiteral("FROM (SELECT Qv_Result.iQvSubID AS id, ") + shippedRowPicks(shipped, counter, shippedCode)
                + QStringLiteral(" FROM %1 Qv_Result WHERE ") + mine + QStringLiteral(" AND upper(Qv_Result.cSource) = 'EN' AND (")
                + shipped + QStringLiteral(" OR ") + counter
                + QStringLiteral(") GROUP BY Qv_Result.iQvSubID) g WHERE e.iYear = ? AND e.AutoID = g.id"),
            {G, D, S, T, G, Y});
    }
    if (hasDispatch) {
        // the shipped rows of dispatch lines: the mark and shipped account from shipped lines, the
        // counter account from counter lines, one statement
        const QString shipped = QStringLiteral("Qv_Result.strCodeType IN ") + kShipKinds;
        const QString counter = QStringLiteral("Qv_Result.strCodeType = '对方'");
        run(QStringLiteral("UPDATE Qv_EnSubsidiary AS e SET ")
                + shippedRowSets(QStringLiteral("CASE WHEN g.hasShip = 1 THEN ? ELSE e.cPZID END"))
                + QStringLiteral("FROM (SELECT e2.AutoID AS id, ")
                + shippedRowPicks(shipped, counter)
                + QStringLiteral(" FROM %1 Qv_Result JOIN Qv_Subsidiary s ON s.iYear = ? AND s.AutoID = Qv_Result.iQvSubID "
                                 "JOIN Qv_EnSubsidiary e2 ON e2.iYear = ? AND e2.cVouType = s.cVouType AND e2.InID = s.ID WHERE ")
                + mine + QStringLiteral(" AND upper(Qv_Result.cSource) = 'SUB' AND Qv_Result.cVouType IN ") + kDispatchTypes
                + QStringLiteral(" AND (") + shipped + QStringLiteral(" OR ") + counter
                + QStringLiteral(") GROUP BY e2.AutoID) g WHERE e.AutoID = g.id"),
            {G, D, S, T, Y, Y, G});
    }
    // 11-13. variance and standard-cost accounts of goods-shipped rows
    if (hasDispatch) {
        const auto std1 = stdSet(1);
        run(QStringLiteral("UPDATE Qv_EnSubsidiary_STSub AS t SET %2 FROM (SELECT e.AutoID AS id, %3 FROM %1 Qv_Result "
                           "JOIN Qv_Subsidiary s ON s.iYear = ? AND s.AutoID = Qv_Result.iQvSubID "
                           "JOIN Qv_EnSubsidiary e ON e.iYear = ? AND e.cVouType = s.cVouType AND e.InID = s.ID WHERE ")
                    .arg(QStringLiteral("%1"), setFrom(std1), pickColumns(QStringLiteral("strCodeTypeDis"), std1))
                + mine + QStringLiteral(" AND upper(Qv_Result.cSource) = 'SUB' AND Qv_Result.cVouType IN ") + kDispatchTypes
                + QStringLiteral(" GROUP BY e.AutoID) g WHERE t.iQvEnSubID = g.id"),
            {Y, Y, G});
    }
    if (hasEn) {
        // variance and standard-cost accounts of the split rows of goods-shipped lines: the same
        // rows, one statement, after the dispatch lines' standard-cost accounts so that its own
        // win where both reach a row
        const auto var1 = varianceSet(true);
        const auto std2 = stdSet(2);
        run(QStringLiteral("UPDATE Qv_EnSubsidiary_STSub AS t SET %1, %2, cDifPZid = ? FROM (SELECT Qv_Result.iQvSubID AS id, %3, %4 ")
                    .arg(setFrom(var1), setFrom(std2), pickColumns(QStringLiteral("strCodeType"), var1),
                         pickColumns(QStringLiteral("strCodeTypeDis"), std2))
                + enLines + QStringLiteral(" GROUP BY Qv_Result.iQvSubID) g WHERE t.iQvEnSubID = g.id"),
            {G, G});
    }
    if (hasZyStock) {
        // 14. direct-shipment purchase invoice lines
        run(QStringLiteral("UPDATE PurBillVouchs AS p SET cClue = ?, dSignDate = ? FROM %1 Qv_Result "
                           "WHERE p.ID = Qv_Result.iRdsID AND ")
                + mine + QStringLiteral(" AND Qv_Result.strCodeType = '存货' AND upper(Qv_Result.cSource) = 'ZY'"),
            {G, D, G});
    }
    if (hasYk) {
        // 15-16. export refunds
        CheckPzSource(c, L, QStringLiteral("yk_drawback"), QStringLiteral("ID"), QStringLiteral("iRdsID"),
                      QStringLiteral("upper(Qv_Result.cSource) = 'YK'"), {}, G, QStringLiteral("cCredenceCode"),
                      writeBackText(QStringLiteral("Y6.Qv.Pz.Doc.Yk")));
        run(QStringLiteral("UPDATE yk_drawback AS y SET cCredenceCode = ?, dCredenceDate = ?, iState = 3 FROM %1 Qv_Result "
                           "WHERE y.ID = Qv_Result.iRdsID AND ")
                + mine + QStringLiteral(" AND upper(Qv_Result.cSource) = 'YK'"),
            {G, D, G});
    }
    if (hasDec) {
        // write-down provisions carry their voucher too: the document list offers only those
        // without one, so an unmarked provision would be vouchered again. Their heads are held
        // and checked first, as the other sources are: two saves of one provision would otherwise
        // both pass and both mark it.
        const QString decLines = QStringLiteral("FROM %1 Qv_Result LEFT JOIN Qv_DecReadys ds ON ds.AutoID = Qv_Result.iQvSubID "
                                                "WHERE ").arg(L) + mine + QStringLiteral(" AND upper(Qv_Result.cSource) = 'DEC'");
        db::lockRows(c, QStringLiteral("Qv_DecReady"), QStringLiteral("ID"), QStringLiteral("SELECT ds.ID ") + decLines, {G});
        const auto found = db::preparedStatement(
                               c, QStringLiteral("SELECT max(CASE WHEN h.ID IS NULL THEN 1 ELSE 0 END), "
                                                 "  max(CASE WHEN COALESCE(rtrim(h.cPZID), '') NOT IN ('', ?) THEN 1 ELSE 0 END) ")
                                      + decLines.left(decLines.indexOf(QStringLiteral(" WHERE ")))
                                      + QStringLiteral(" LEFT JOIN Qv_DecReady h ON h.ID = ds.ID")
                                      + decLines.mid(decLines.indexOf(QStringLiteral(" WHERE "))))
                               ->query({G, G})
                               .rows()
                               .value(0);
        refuseSources(found.value(0).toInt() == 1, found.value(1).toInt() == 1, writeBackText(QStringLiteral("Y6.Qv.Pz.Doc.Dec")));
        run(QStringLiteral("UPDATE Qv_DecReady SET cPZID = ? WHERE ID IN (SELECT ds.ID FROM Qv_DecReadys ds "
                           "JOIN %1 Qv_Result ON Qv_Result.iQvSubID = ds.AutoID WHERE ")
                + mine + QStringLiteral(" AND upper(Qv_Result.cSource) = 'DEC')"),
            {G, G});
    }
    if (hasZyStock) {
        // 17. purchase settlement heads
        run(QStringLiteral("UPDATE PurSettleVouch AS h SET bMakePz = ? FROM %1 Qv_Result, PurSettleVouchs ps "
                           "WHERE ps.iRdsID = Qv_Result.iRdsID AND h.PSVID = ps.PSVID AND ")
                + mine + QStringLiteral(" AND Qv_Result.strCodeType = '存货' AND upper(Qv_Result.cSource) = 'ZY'"),
            {G, G});
    }
    if (hasPay) {
        // 18. payables detail, which carries the voucher's number: written once it is numbered
        const QString jqSet = QStringLiteral(
            "UPDATE Jq_Detail AS j SET cGLSign = ?, iGLNo_ID = ?, cPZID = ?, iSignSeq = ?, cCode = Qv_Result.cCode, "
            "cDeptCode = Qv_Result.cDepCode, cItem_Class = Qv_Result.cItemClass, cItemCode = Qv_Result.cItemCode ");
        const QString purKey = QStringLiteral("h.cPBVBillType");
        const QString vjKey = QStringLiteral(
            "v.cVouchType || CASE WHEN CAST(v.cInvoiceTypeCode AS VARCHAR(10)) = '0' THEN '' "
            "ELSE CAST(v.cInvoiceTypeCode AS VARCHAR(10)) END");
        const QString cashKinds = QStringLiteral("Qv_Result.strCodeType IN ('现付', '折扣', '结算', '运费')");
        cur.whenNumbered.push_back([=, &c](qint64 number) {
            const db::Params jqParams{S, number, G, P, G};
            auto jq = [&](const QString &head, const QString &key, const QString &code, const QString &kinds, const QString &vj,
                          bool co, const QString &extra) {
                db::preparedStatement(c, (jqSet + QStringLiteral("FROM %1 Qv_Result, ") + head + QStringLiteral(" WHERE ") + mine
                                          + QStringLiteral(" AND ") + kSubSources + QStringLiteral(" AND ") + kinds + QStringLiteral(" AND ") + vj
                                          + QStringLiteral(" AND j.cFlag = 'Jq' AND (j.cProcStyle = ") + key
                                          + QStringLiteral(" OR j.cProcStyle = 'XJ') AND ")
                                          + (co ? QStringLiteral("j.cCoVouchType = %1 AND j.cCoVouchID = %2").arg(key, code)
                                                : QStringLiteral("j.cVouchType = %1 AND j.cVouchID = %2").arg(key, code))
                                          + extra)
                                             .arg(L))
                    ->execute(jqParams);
            };
            const QString purHead = QStringLiteral("PurBillVouch h");
            const QString purLink = QStringLiteral(" AND h.PBVID = Qv_Result.iJsdsID");
            jq(purHead, purKey, QStringLiteral("h.cPBVCode"), cashKinds, notVj, true, purLink + QStringLiteral(" AND COALESCE(h.bPayment, 0) <> 0"));
            jq(purHead, purKey, QStringLiteral("h.cPBVCode"), QStringLiteral("Qv_Result.strCodeType = '应付'"), notVj, false, purLink);
            const QString vjHead = QStringLiteral("Vj_Invoice v");
            const QString vjLink = QStringLiteral(" AND v.ID = Qv_Result.iJsdsID");
            jq(vjHead, vjKey, QStringLiteral("v.cCode"), cashKinds, isVj, true, vjLink + QStringLiteral(" AND v.iPayment IS NOT NULL"));
            jq(vjHead, vjKey, QStringLiteral("v.cCode"), QStringLiteral("Qv_Result.strCodeType = '应付'"), isVj, false, vjLink);
        });

        // 19-20. purchase invoices of payables lines
        CheckPzSource(c, L, QStringLiteral("PurBillVouchs"), QStringLiteral("PBVID"), QStringLiteral("iJsdsID"),
                      kPayKinds + QStringLiteral(" AND upper(Qv_Result.cSource) IN ('SUB', 'JSD') AND ") + notVj, {}, G,
                      QStringLiteral("cClue"), writeBackText(QStringLiteral("Y6.Qv.Y671.0065")));
        run(QStringLiteral("UPDATE PurBillVouchs AS p SET cClue = ?, dSignDate = ? FROM %1 Qv_Result "
                           "WHERE p.PBVID = Qv_Result.iJsdsID AND ")
                + mine + QStringLiteral(" AND ") + kPayKinds + QStringLiteral(" AND ") + kSubSources + QStringLiteral(" AND ") + notVj,
            {G, D, G});
        // 21-22. import invoices
        CheckPzSource(c, L, QStringLiteral("Vj_InvoiceDetail"), QStringLiteral("ID"), QStringLiteral("iJsdsID"),
                      kPayKinds + QStringLiteral(" AND upper(Qv_Result.cSource) IN ('SUB', 'JSD') AND ") + isVj, {}, G,
                      QStringLiteral("cCredence"), writeBackText(QStringLiteral("Y6.Qv.Y671.0066")));
        run(QStringLiteral("UPDATE Vj_InvoiceDetail AS d SET cCredence = ? FROM %1 Qv_Result WHERE d.ID = Qv_Result.iJsdsID AND ")
                + mine + QStringLiteral(" AND ") + kPayKinds + QStringLiteral(" AND upper(Qv_Result.cSource) IN ('SUB', 'JSD') AND ")
                + isVj,
            {G, G});
    }
    if (hasSub) {
        // 23. stock record heads of the detail-ledger rows that carry the mark
        static const QVector<std::pair<const char *, const char *>> heads = {
            {"RdRecord01", "01"}, {"RdRecord08", "08"}, {"RdRecord09", "09"},
            {"RdRecord10", "10"}, {"RdRecord11", "11"}, {"RdRecord32", "32"}};
        // Only the heads of the kinds of ledger rows the voucher's lines name; rows the settlement
        // step marks by settlement may be of any kind.
        const QString lineKinds = kinds.value(9).toString();
        const bool settlementRows = ctx.estimate == QStringLiteral("单到补差");
        QSet<QString> marked;
        for (const auto &h : heads)
            if (settlementRows || lineKinds.contains(QLatin1Char(',') + QLatin1String(h.second) + QLatin1Char(',')))
                marked.insert(QString::fromLatin1(h.second));
        for (const auto &h : heads)
            if (marked.contains(QString::fromLatin1(h.second)))
                db::preparedStatement(c, QStringLiteral("UPDATE %1 AS h SET cPzId = s.cPZID FROM Qv_Subsidiary s "
                                                        "WHERE s.iYear = ? AND s.cPZID = ? AND s.cVouType = ? AND h.ID = s.iPZID")
                                             .arg(QLatin1String(h.first)))
                    ->execute({Y, G, QString::fromLatin1(h.second)});
    }
    // 24. the voucher's lines leave the table; after the payables detail, which reads them
    const QString dropLines = QStringLiteral("DELETE FROM %1 WHERE strClue = ?").arg(L);
    if (hasPay) cur.whenNumbered.push_back([dropLines, G, &c](qint64) { db::preparedStatement(c, dropLines)->execute({G}); });
    else run(QStringLiteral("DELETE FROM %1 WHERE strClue = ?"), {G});
}

} // namespace ledgerwick
