// The shared save of a run of imported price-adjustment vouchers: the lines of all of them priced
// against stock by one statement, the heads and lines written by multi-row and INSERT ... SELECT
// statements. It writes what the service's Update and Save write for each voucher alone (the
// tests compare both). When the item look-up shows that the save's checks pass for every line's
// item and free items, the lines are priced straight into the vouchers and only what the written
// lines alone tell is checked after; otherwise (or when that check fails) the lines go through a
// table of the service's types and its checks, and a voucher a check refuses, or the whole run
// after a failing statement, goes through the service one voucher at a time.
#include "xmlimport/ClsPriceJustVou.h"

#include "db/DatabaseHelper.h"
#include "db/Tuning.h"
#include "db/Upsert.h"
#include "db/WorkTable.h"
#include "host/ComponentFactory.h"
#include "options/OptionService.h"
#include "suite/FreeItemSql.h"
#include "voucherform/CommonPublic.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace bridgewell {

// named: the unity build puts this file beside the others' unnamed namespaces
namespace runsql {

using priceoptions::kByInventory;
using priceoptions::kByWarehouse;
using priceoptions::kPlanned;
using priceoptions::kRetail;
// a round trip per 200 lines: on PostgreSQL each trip costs more than binding the rows
constexpr int kLinesPerInsert = 200;
constexpr int kHeadsPerInsert = 25;

db::Params priced() { return {kPlanned, kRetail}; }

// An empty text, never NULL (a null QString binds as NULL).
QString text(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

QString frees(const QString &alias) {
    QStringList l;
    for (int n = 1; n <= 10; ++n) l << QStringLiteral("%1cFree%2").arg(alias).arg(n);
    return l.join(QStringLiteral(", "));
}

using suite::freeitems::archivePrice;
using suite::freeitems::freeItemsMatch;
using suite::freeitems::usedFree;

// Half away from zero at the given decimals, as the one-voucher path rounds the sender's price.
double roundedPrice(double v, int digits) {
    const double p = std::pow(10.0, digits);
    return std::round(v * p * (1 + 1e-12)) / p;
}

} // namespace runsql

void ClsPriceJustVou::createBulkTables() {
    QString f;
    for (int n = 1; n <= 10; ++n) f += QStringLiteral(", cFree%1 VARCHAR(120)").arg(n);
    bulkLines_ = work_->createLocal(QStringLiteral("Qv_tmpPriceJRun"),
                                    QStringLiteral("iSeq INTEGER NOT NULL, cWhCode VARCHAR(20) DEFAULT '', cInvCode VARCHAR(60) NOT NULL, bRandom INTEGER DEFAULT 0, "
                                                   "iCJVACost NUMERIC(38,10), iCJVBCost NUMERIC(38,10)")
                                        + f);
    // the types of the service's result table, so that every value is cast as it casts it
    bulkResult_ = work_->createLocal(QStringLiteral("Qv_tmpPriceJRunResult"),
                                     QStringLiteral("iSeq INTEGER NOT NULL, cUnitCode VARCHAR(20), cInvCode VARCHAR(60)") + f
                                         + QStringLiteral(", iCJVBCost NUMERIC(38,10), iCJVACost NUMERIC(38,10), iNum NUMERIC(38,10), "
                                                          "iCJVPrice NUMERIC(38,2), bRandom SMALLINT"));
    bulkHeads_ = work_->createLocal(QStringLiteral("Qv_tmpPriceJRunHeads"), QStringLiteral("iSeq INTEGER NOT NULL, ID INTEGER NOT NULL"));
}

// The seeds of the card's rule as the service's GetVouchNum fills them for a voucher's head.
void ClsPriceJustVou::fillNumberRule(pugi::xml_node rule, const db::Recordset &head) const {
    const auto login = commonLogin_->Login();
    voucherform::NumberingService::FillSeeds(
        rule, {login->cUserName(), login->CurDate(), commonLogin_->Remote()->property("RemoteId").toString(), QStringLiteral("dCJVDate")}, head);
}

QStringList ClsPriceJustVou::runNumbers(const std::vector<db::Recordset> &heads) {
    voucherform::CommonPublic &pub = voucherform::CommonPublic::instance();
    const auto login = commonLogin_->Login();
    // the service's state after its own numbering of these vouchers
    pub.setSession(login->sessionNumber());
    pub.setCurrentVoucherType(QStringLiteral("22"));
    voucherform::NumberingService numbering;
    numbering.Prepare(commonLogin_->NumberingConnection(), QStringLiteral("Qv51"), login->connection());
    db::Connection &c = conn();
    return numbering.GetNumbers(
        int(heads.size()), [&](pugi::xml_node rule, int i) { fillNumberRule(rule, heads[size_t(i)]); },
        [&](const QStringList &numbers) {
            QSet<QString> held;
            eachRowByCode(c, QStringLiteral("SELECT cCode FROM CostJustVouch WHERE cCode IN (%1)"), numbers,
                          [&](QVector<QVariant> &r) { held.insert(r.value(0).toString()); });
            return held;
        });
}

bool ClsPriceJustVou::archivePrices(const std::vector<const Record *> &run, const ItemFacts &facts, bool byInventory,
                                    std::vector<QVariant> &prices) const {
    prices.clear();
    for (const Record *r : run)
        for (const Entry *e : r->accepted) {
            const auto inv = facts.inventory.constFind(e->invCode);
            if (inv == facts.inventory.cend() || inv->oddChecks) return false;
            if (byInventory && !inv->planned && !inv->retail) return false;
            // a tracked free item left empty is refused by the save
            for (size_t n = 0; n < 10; ++n)
                if (inv->checks[n] && e->free[n].isEmpty()) return false;
            // the price rows of the line's free items: one at least, and none without a price
            QVariant best;
            for (const ItemFacts::Price &row : facts.prices.value(e->invCode)) {
                bool match = true;
                for (size_t n = 0; n < 10 && match; ++n) match = !inv->checks[n] || row.free[n] == e->free[n];
                if (!match) continue;
                if (row.price.isNull()) return false;
                if (best.isNull() || row.price.toDouble() > best.toDouble()) best = row.price;
            }
            if (best.isNull()) return false;
            prices.push_back(best);
        }
    return true;
}

void ClsPriceJustVou::saveRun(const std::vector<const Record *> &run, const ItemFacts &facts, std::vector<bool> &saved) {
    db::Connection &c = conn();
    // the options as the service reads them; one it could not read leaves every voucher to it
    const options::OptionService opts(db::DatabaseHelper(db::ConnectionPtr(&c, [](db::Connection *) {})), QString(), 0, QDate());
    auto option = [&](const char *module, const char *name) {
        return opts.value(QString::fromLatin1(module), QString::fromLatin1(name), options::DefaultPolicy::WhenEmpty);
    };
    bool okQ = false, okP = false;
    const int q = option("Vx", "iStrsQuanDecDgt").toInt(&okQ);
    const int p = option("Vx", "iStrsPriDecDgt").toInt(&okP);
    if (!okQ || !okP) return;
    const QString bRLOrST = option("Kj", "bRLOrST").trimmed();
    const bool standardCosting = bRLOrST.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || bRLOrST.toInt() != 0;
    const QString basis = option("Qv", "cValueStyle");
    const bool byInventory = basis == runsql::kByInventory;
    const host::HostLogin &lg = login();

    // Two roads. Ours: each line's archive price from the look-up, which has shown that no line is
    // refused for its item or free items, the heads written first and the lines priced straight
    // into CostJustVouchs; what only the written lines tell (a warehouse missing or, costed by
    // warehouse, not valued by price; a voucher left without lines) is checked after, and any such
    // voucher sends the run to the checked road: the lines priced into a table of the service's
    // types, checked there, and copied to the vouchers that pass. Ours only while no quantity or
    // price has more decimals than that table keeps (it would round them twice).
    std::vector<QVariant> archive;
    const bool oursFirst = q <= 10 && p <= 10 && archivePrices(run, facts, byInventory, archive);
    std::array<bool, 10> tracked {};
    if (oursFirst)
        for (const Record *r : run)
            for (const Entry *e : r->accepted)
                for (size_t n = 0; n < 10; ++n) tracked[n] = tracked[n] || facts.inventory.value(e->invCode).checks[n];
    auto road = [&](bool ours, std::vector<bool> &written) {
        // large statements: compiling them costs more than they take
        const db::PlannerBlock planner(c, db::PlannerSettings().noCompiling());
        // the sender's lines, each with its record's place in the run
        c.execute(QStringLiteral("DELETE FROM %1").arg(bulkLines_));
        if (!ours) c.execute(QStringLiteral("DELETE FROM %1").arg(bulkResult_));
        c.execute(QStringLiteral("DELETE FROM %1").arg(bulkHeads_));
        // lines without free items (most) bind three values a row (four with the archive price),
        // the others ten more; a free item not sent is NULL, as the one-voucher path binds it; the
        // warehouse, the random flag and the free items not sent come from the columns' defaults
        const QString cost = ours ? QStringLiteral(", iCJVBCost") : QString();
        const QString plainHead = QStringLiteral("INSERT INTO %1 (iSeq, cInvCode, iCJVACost%2) VALUES ").arg(bulkLines_, cost);
        const QString freeHead = QStringLiteral("INSERT INTO %1 (iSeq, cInvCode, iCJVACost%2, %3) VALUES ").arg(bulkLines_, cost, runsql::frees({}));
        const QString values = ours ? QStringLiteral("?, ?, ?, ?") : QStringLiteral("?, ?, ?");
        struct Batch {
            const QString &insertHead;
            QString row;
            std::unique_ptr<db::Statement> &full;
            QStringList rows;
            db::Params params;
        };
        Batch plain {plainHead, QStringLiteral("(%1)").arg(values), bulkInsert_[ours][0], {}, {}};
        Batch withFree {freeHead, QStringLiteral("(%1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(values), bulkInsert_[ours][1], {}, {}};
        auto flush = [&](Batch &b) {
            if (b.rows.isEmpty()) return;
            if (b.rows.size() == runsql::kLinesPerInsert) {
                if (!b.full) b.full = std::make_unique<db::Statement>(c, b.insertHead + b.rows.join(QStringLiteral(", ")));
                b.full->execute(b.params);
            } else {
                c.execute(b.insertHead + b.rows.join(QStringLiteral(", ")), b.params);
            }
            b.rows.clear();
            b.params.clear();
        };
        size_t line = 0;
        for (size_t i = 0; i < run.size(); ++i) {
            for (const Entry *e : run[i]->accepted) {
                const bool frees = std::any_of(e->free.cbegin(), e->free.cend(), [](const QString &f) { return !f.isNull(); });
                Batch &b = frees ? withFree : plain;
                b.rows << b.row;
                b.params << int(i) << e->invCode << runsql::roundedPrice(e->value, priceDigits_);  // checked a number before
                if (ours) b.params << archive[line];
                ++line;
                if (frees)
                    for (const QString &f : e->free) b.params << f;
                if (b.rows.size() == runsql::kLinesPerInsert) flush(b);
            }
        }
        flush(plain);
        flush(withFree);
        // PostgreSQL plans the checked road's statements by the counts of the empty table
        // otherwise; our road's one pricing joins the lines by hash and sorts them whatever their
        // count, and the gathering costs more than it would save
        if (!ours) db::analyseWorkTable(c, bulkLines_, db::Sample().of({QStringLiteral("iSeq"), QStringLiteral("cInvCode")}));

        // the lines priced against stock, as the service's Update prices one voucher's
        db::Params tp;
        QString fs, freeGroup, freeMatch;
        for (int n = 1; n <= 10; ++n) {
            // a free item no item of the run tracks (known on our road) is empty on every line
            if (ours && !tracked[size_t(n - 1)]) {
                fs += QStringLiteral(", '' AS cFree%1").arg(n);
                continue;
            }
            const QString e = runsql::usedFree(QStringLiteral("Inv"), QStringLiteral("NT"), n);
            fs += QStringLiteral(", %1 AS cFree%2").arg(e).arg(n);
            freeGroup += QStringLiteral(", ") + e;
            freeMatch += QStringLiteral(" AND (COALESCE(Inv.bCheckFree%1, 0) = 0 OR NT.cFree%1 = S.cFree%1)").arg(n);
        }
        const QString wh = QStringLiteral("CASE WHEN COALESCE(S.cWhCode, '') = '' THEN NT.cWhCode ELSE S.cWhCode END");
        const QString noStock = QStringLiteral("CASE WHEN COALESCE(S.cWhCode, '') = '' THEN 1 ELSE 0 END");
        const QString qty = QStringLiteral("round(SUM(COALESCE(S.iAInQuantity, 0) - COALESCE(S.iAOutQuantity, 0)), %1)").arg(q);
        const QString after = QStringLiteral("round(MAX(NT.iCJVACost), %1)").arg(p);
        const QString before = QStringLiteral("round(SUM(round(COALESCE(S.iAInPrice, 0), 2)) - SUM(round(COALESCE(S.iAOutPrice, 0), 2)), 2)");
        QString tt = QStringLiteral("SELECT NT.iSeq, NT.cInvCode, %1 AS cWhCode, %2 AS iCJVACost").arg(wh, after) + fs
                     + (ours ? QStringLiteral(", MAX(NT.iCJVBCost) AS iCJVBCost") : QString())
                     + QStringLiteral(", %1 AS iNum, round(round(%1 * %3, 2) - %2, 2) AS iCJVPrice, %4 AS bNewRandom FROM %5 NT")
                           .arg(qty, before, after, noStock, bulkLines_);
        // the item's flags are read for the free items only (one row an item at most)
        if (!freeGroup.isEmpty()) {
            tt += QStringLiteral(" LEFT JOIN Inventory Inv ON Inv.cInvCode = NT.cInvCode");
            if (byInventory) {
                tt += QStringLiteral(" AND Inv.cValueType IN (?, ?)");
                tp << runsql::priced();
            }
        }
        tt += QStringLiteral(" LEFT JOIN Qv_Subsidiary S ON S.cInvCode = NT.cInvCode AND S.cVouType <> '33'") + freeMatch
              + QStringLiteral(" AND S.iYear = ? AND COALESCE(S.cBusType, '') NOT IN (?, ?)");
        tp << lg.iYear() << QStringLiteral("直运销售") << QStringLiteral("直运采购");
        const QString pricedWh = QStringLiteral("(SELECT cWhCode FROM Warehouse WHERE cWhValueStyle IN (?, ?))");
        if (!byInventory) {
            tt += QStringLiteral(" AND S.cWhCode IN ") + pricedWh;
            tp << runsql::priced();
        }
        if (standardCosting) {
            tt += QStringLiteral(" AND S.iMonth < ?");
            tp << lg.iMonth();
        }
        // the run's items closed for the month: their lines are not priced
        QString closed = QStringLiteral("SELECT cInvCode, MAX(COALESCE(iPeriod, 0)) AS iPeriod FROM Qv_Summary WHERE iYear = ? AND iMonth = ? "
                                        "AND COALESCE(iDirect, 0) = 0 AND cInvCode IN (SELECT cInvCode FROM %1)")
                             .arg(bulkLines_);
        db::Params closedParams {lg.iYear(), lg.iMonth()};
        if (!byInventory) {
            closed += basis == runsql::kByWarehouse ? QStringLiteral(" AND cWhCode IN ") + pricedWh
                                                    : QStringLiteral(" AND cDepCode IN (SELECT cDepCode FROM Warehouse WHERE cWhValueStyle IN (?, ?))");
            closedParams << runsql::priced();
        }
        closed += QStringLiteral(" GROUP BY cInvCode");
        // our road prices once: asked first, the month's summary is joined only when an item of
        // the run is closed (as a rule none is: the look-up refuses the lines of closed items)
        const bool anyClosed =
            !ours || c.scalar(QStringLiteral("SELECT COUNT(*) FROM (%1) D WHERE D.iPeriod <> 0").arg(closed), closedParams).toLongLong() > 0;
        if (anyClosed) {
            tt += QStringLiteral(" LEFT JOIN (%1) D ON D.cInvCode = NT.cInvCode WHERE COALESCE(D.iPeriod, 0) = 0").arg(closed);
            tp << closedParams;
        }
        tt += QStringLiteral(" GROUP BY NT.iSeq, NT.cInvCode, NT.iCJVACost") + freeGroup + QStringLiteral(", ") + wh + QStringLiteral(", ") + noStock;
        // an item without stock rows: the resource row's warehouse, else the item's assigned
        // one, else the first warehouse that qualifies (none qualifying: no line)
        const QString unit = QStringLiteral("CASE WHEN COALESCE(TT.cWhCode, '') = '' THEN COALESCE(whinv.cwhcode, RdmWH.cWhCode) ELSE TT.cWhCode END");
        QString from = QStringLiteral(" CROSS JOIN (SELECT cWhCode FROM Warehouse") + (byInventory ? QString() : QStringLiteral(" WHERE cWhValueStyle IN (?, ?)"))
                       + QStringLiteral(" ORDER BY cWhCode LIMIT 1) RdmWH LEFT JOIN (SELECT MAX(cwhcode) AS cwhcode, cinvcode AS cwhinvcode FROM "
                                        "whinvcontrapose WHERE cinvcode IN (SELECT cInvCode FROM %1) GROUP BY cinvcode) whinv "
                                        "ON whinv.cwhinvcode = TT.cInvCode")
                             .arg(bulkLines_);
        db::Params all;
        if (byInventory && !ours) all << runsql::priced();  // the archive price's, on the checked road
        all << tp;
        if (!byInventory) all << runsql::priced();

        std::vector<size_t> take;
        if (ours) {
            for (size_t i = 0; i < run.size(); ++i) take.push_back(i);
        } else {
            const QString archivePrice = runsql::archivePrice(QStringLiteral("TT"), byInventory ? QStringLiteral(" AND AI.cValueType IN (?, ?)") : QString());
            c.execute(QStringLiteral("INSERT INTO %1 (iSeq, cUnitCode, cInvCode, %2, iCJVBCost, iCJVACost, iNum, iCJVPrice, bRandom) "
                                     "SELECT TT.iSeq, %3, TT.cInvCode, %4, %5, TT.iCJVACost, TT.iNum, TT.iCJVPrice, TT.bNewRandom FROM (")
                              .arg(bulkResult_, runsql::frees({}), unit, runsql::frees(QStringLiteral("TT.")), archivePrice)
                          + tt + QStringLiteral(") TT") + from,
                      all);

            db::analyseWorkTable(c, bulkResult_, db::Sample().of({QStringLiteral("iSeq"), QStringLiteral("cInvCode"), QStringLiteral("cUnitCode")}));

            // The checks of the service's save over the lines as it writes them (numbers NULL as 0):
            // a voucher one of them refuses, or without lines, is left to the service.
            // one pass over the lines: each line's checks in the save's order, any of them refusing
            const QString wrongWh = byInventory ? QStringLiteral("(I.cValueType <> ? AND I.cValueType <> ?)")
                                                : QStringLiteral("(W.cWhValueStyle <> ? AND W.cWhValueStyle <> ?)");
            QString wrongFree;
            for (int n = 1; n <= 10; ++n)
                wrongFree += QStringLiteral(" OR (COALESCE(I.bCheckFree%1, 0) <> 0 AND COALESCE(R.cFree%1, '') = '') "
                                            "OR (COALESCE(I.bCheckFree%1, 0) = 0 AND COALESCE(R.cFree%1, '') <> '')")
                                 .arg(n);
            // no price row of the line's free items, or one without a price (one look-up for both)
            const QString price = QStringLiteral("FROM InvCheckFreeQv870 Invc WHERE Invc.cInvCode = R.cInvCode")
                                  + runsql::freeItemsMatch(QStringLiteral("I"), QStringLiteral("R"), QStringLiteral("Invc"));
            // the run's vouchers with lines, each with whether a line of it is refused: one pass
            const QString refusedSql =
                QStringLiteral("SELECT R.iSeq, MAX(CASE WHEN R.iCJVACost IS NULL OR R.iCJVACost < 0 OR %2 "
                               "OR COALESCE((SELECT MIN(CASE WHEN Invc.fInvRCost IS NULL THEN 0 ELSE 1 END) %3), 0) = 0%4 "
                               "OR COALESCE(I.cInvCode, '') = '' OR COALESCE(W.cWhCode, '') = '' THEN 1 ELSE 0 END) "
                               "FROM %1 R LEFT JOIN Inventory I ON I.cInvCode = R.cInvCode LEFT JOIN Warehouse W ON W.cWhCode = R.cUnitCode "
                               "GROUP BY R.iSeq")
                    .arg(bulkResult_, wrongWh, price, wrongFree);
            QSet<int> refused, withLines;
            for (const auto &r : c.query(refusedSql, runsql::priced()).rows()) {
                withLines.insert(r.value(0).toInt());
                if (r.value(1).toInt() != 0) refused.insert(r.value(0).toInt());
            }
            for (size_t i = 0; i < run.size(); ++i)
                if (withLines.contains(int(i)) && !refused.contains(int(i))) take.push_back(i);
            if (take.empty()) return;
        }

        // numbers in record order, as the service's save takes them one at a time: a number
        // held by a voucher entered by hand is passed over
        db::takeLockRow(c, QStringLiteral("CostJustVouch.ID"));
        const QStringList headNames {QStringLiteral("AutoId"), QStringLiteral("dCJVDate"), QStringLiteral("cMemo"), QStringLiteral("cCode"),
                                     QStringLiteral("ID"), QStringLiteral("cMaker"), QStringLiteral("cAccounter"), QStringLiteral("VT_ID"),
                                     QStringLiteral("VouchType"), QStringLiteral("cInvCode"), QStringLiteral("iCJVBCost"),
                                     QStringLiteral("iCJVACost")};
        const QString loginDay = lg.CurDate().toString(QStringLiteral("yyyy-MM-dd"));
        std::vector<db::Recordset> heads;
        heads.reserve(take.size());
        for (size_t i : take) {
            const Record &r = *run[i];
            const QString day = r.voucherDate.isEmpty() ? loginDay : r.voucherDate;
            heads.emplace_back(headNames, QVector<QVector<QVariant>> {{QString(), day, GetNodeText(r.header, "cMemo"), QString(), -1,
                                                                      GetNodeText(r.header, "cMaker"), QString(), QString::number(templateId_),
                                                                      QStringLiteral("22"), QString(), 0, 0}});
        }
        const QStringList taken = runNumbers(heads);
        std::vector<QString> numbers(run.size());
        for (size_t k = 0; k < take.size(); ++k) numbers[take[k]] = taken[int(k)];

        // the heads, their key as their ID, their bar code written (the row version counts it)
        const QString headSql = QStringLiteral("INSERT INTO CostJustVouch (dCJVDate, cInvCode, iCJVBCost, iCJVACost, cMemo, cCode, ID, cMaker, "
                                               "cAccounter, VT_ID, VouchType, cSysBarCode, zkts) VALUES ");
        QHash<QString, size_t> byNumber;
        for (size_t i : take) byNumber.insert(numbers[i], i);
        QStringList idRows;
        db::Params idParams;
        for (size_t from = 0; from < take.size(); from += runsql::kHeadsPerInsert) {
            const size_t to = std::min(take.size(), from + runsql::kHeadsPerInsert);
            QStringList values;
            db::Params hp;
            for (size_t k = from; k < to; ++k) {
                const Record &r = *run[take[k]];
                const auto [message, bar] = voucherform::BarcodeService::barcode(c.ConnectionString(), lg.cAcc_Id(), cardNumber_, numbers[take[k]]);
                if (bar.isEmpty()) throw db::DbError(db::DbError::Kind::Other, message);
                values << QStringLiteral("(?, NULL, 0, 0, ?, ?, 0, ?, '', ?, '22', ?, 2)");
                // a missing memo or maker is stored as empty text, as the service stores it
                hp << (r.voucherDate.isEmpty() ? loginDay : r.voucherDate) << runsql::text(GetNodeText(r.header, "cMemo")) << numbers[take[k]]
                   << runsql::text(GetNodeText(r.header, "cMaker")) << templateId_ << bar;
            }
            for (const auto &key : c.query(headSql + values.join(QStringLiteral(", ")) + QStringLiteral(" RETURNING AutoID, cCode"), hp).rows()) {
                idRows << QStringLiteral("(?, ?)");
                idParams << int(byNumber.value(key.value(1).toString())) << key.value(0).toLongLong();
                if (idRows.size() == 200) {
                    c.execute(QStringLiteral("INSERT INTO %1 (iSeq, ID) VALUES ").arg(bulkHeads_) + idRows.join(QStringLiteral(", ")), idParams);
                    idRows.clear();
                    idParams.clear();
                }
            }
        }
        if (!idRows.isEmpty())
            c.execute(QStringLiteral("INSERT INTO %1 (iSeq, ID) VALUES ").arg(bulkHeads_) + idRows.join(QStringLiteral(", ")), idParams);
        c.execute(QStringLiteral("UPDATE CostJustVouch SET ID = AutoID WHERE AutoID IN (SELECT ID FROM %1)").arg(bulkHeads_));
        const QString lineSql = QStringLiteral("INSERT INTO CostJustVouchs (ID, cUnitCode, iNum, cInvCode, iCJVBCost, iCJVACost, iPrice, %1, bRandom) ")
                                    .arg(runsql::frees({}));
        if (ours) {
            // the free items no item of the run tracks are empty on every line: nothing to order by
            QString trackedOrder;
            for (int n = 1; n <= 10; ++n)
                if (tracked[size_t(n - 1)]) trackedOrder += QStringLiteral(", TT.cFree%1").arg(n);
            c.execute(lineSql
                          + QStringLiteral("SELECT H.ID, %1, COALESCE(TT.iNum, 0), TT.cInvCode, COALESCE(TT.iCJVBCost, 0), COALESCE(TT.iCJVACost, 0), "
                                           "COALESCE(TT.iCJVPrice, 0), %2, COALESCE(TT.bNewRandom, 0) FROM (")
                                .arg(unit, runsql::frees(QStringLiteral("TT.")))
                          + tt + QStringLiteral(") TT JOIN %1 H ON H.iSeq = TT.iSeq").arg(bulkHeads_) + from
                          + QStringLiteral(" ORDER BY TT.iSeq, TT.cInvCode, %1").arg(unit) + trackedOrder,
                      all);
            // what only the written lines tell: every voucher has lines, each in a warehouse that
            // exists (and, costed by warehouse, is valued by planned or retail price)
            const QString wrongWh = byInventory ? QStringLiteral("COALESCE(W.cWhCode, '') = ''")
                                                : QStringLiteral("COALESCE(W.cWhCode, '') = '' OR (W.cWhValueStyle <> ? AND W.cWhValueStyle <> ?)");
            // Costed by warehouse or department, nothing closed and a line sent for every voucher,
            // the lines tell it without being read: each entry gave one line at least (a priced
            // warehouse qualifies), and a line's warehouse is a priced one of its stock rows, the
            // first priced one, or its item's assigned one; only the assigned ones are looked at.
            bool readLines = byInventory || anyClosed;
            for (const Record *r : run) readLines = readLines || r->accepted.empty();
            if (!readLines) {
                const db::Recordset assigned =
                    c.query(QStringLiteral("SELECT (SELECT COUNT(*) FROM Warehouse WHERE cWhValueStyle IN (?, ?)), COUNT(*) FROM (SELECT MAX(cwhcode) "
                                           "AS cwhcode FROM whinvcontrapose WHERE cinvcode IN (SELECT cInvCode FROM %1) GROUP BY cinvcode) A "
                                           "LEFT JOIN Warehouse W ON W.cWhCode = A.cwhcode WHERE A.cwhcode IS NOT NULL AND (%2)")
                                .arg(bulkLines_, wrongWh),
                            db::Params(runsql::priced()) << runsql::priced());
                readLines = assigned.at(0, 0).toLongLong() == 0 || assigned.at(0, 1).toLongLong() != 0;
            }
            if (readLines) {
                const db::Recordset seen =
                    c.query(QStringLiteral("SELECT COUNT(DISTINCT L.ID), COALESCE(SUM(CASE WHEN %1 THEN 1 ELSE 0 END), 0) FROM CostJustVouchs L "
                                           "LEFT JOIN Warehouse W ON W.cWhCode = L.cUnitCode WHERE L.ID IN (SELECT ID FROM %2)")
                                .arg(wrongWh, bulkHeads_),
                            byInventory ? db::Params() : runsql::priced());
                if (seen.at(0, 0).toLongLong() != qint64(run.size()) || seen.at(0, 1).toLongLong() != 0)
                    throw db::DbError(db::DbError::Kind::Other, QStringLiteral("a voucher of the run is the service's to refuse"));
            }
        } else {
            c.execute(lineSql
                      + QStringLiteral("SELECT H.ID, R.cUnitCode, COALESCE(R.iNum, 0), R.cInvCode, COALESCE(R.iCJVBCost, 0), COALESCE(R.iCJVACost, 0), "
                                       "COALESCE(R.iCJVPrice, 0), %1, COALESCE(R.bRandom, 0) FROM %2 R JOIN %3 H ON H.iSeq = R.iSeq "
                                       "ORDER BY R.iSeq, R.cInvCode, R.cUnitCode, %1")
                            .arg(runsql::frees(QStringLiteral("R.")), bulkResult_, bulkHeads_));
        }
        for (size_t i : take) written[i] = true;
    };
    db::DbError failure(db::DbError::Kind::Other, QString());
    std::vector<bool> written(run.size(), false);
    if (oursFirst && c.tryInSavepoint([&] { road(true, written); }, &failure)) {
        saved = written;
        return;
    }
    std::fill(written.begin(), written.end(), false);
    if (c.tryInSavepoint([&] { road(false, written); }, &failure)) saved = written;
}

} // namespace bridgewell
