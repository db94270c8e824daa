// Account assignment of the voucher lines: one rule per assignment type, each filling only the
// lines still without an account; then the account names, digests and currency. Item class last.
#include "vouchers/ModPz.h"
#include "vouchers/ModPzFill.h"

#include "db/Tuning.h"
#include "host/ComponentFactory.h"
#include "host/HostError.h"
#include "messages/MessageService.h"
#include "options/OptionService.h"
#include "suite/clsKmPub.h"

#include <QHash>

#include <algorithm>

namespace ledgerwick::modpz {

using namespace fill;

namespace {

QString entryOf(const QString &caption) {
    return messages::MessageService::instance().GroupEntry(QStringLiteral("Qv.Codetype"), caption);
}

QString captionOf(const QString &entry) {
    return messages::MessageService::instance().GetGroupText(QStringLiteral("Qv.Codetype"), entry, entry);
}

enum class Rule { HeadSet, OppHead, PriceDif, OmCostDif, VerDif, Provision, Drawback, OtherSet, Freight, Settle, Wastage, Payables };

struct RuleOf {
    Rule rule;
    QString column, alt, prefix;
};


const QHash<QString, RuleOf> &rules() {
    static const QHash<QString, RuleOf> r = [] {
        QHash<QString, RuleOf> h;
        auto head = [&](std::initializer_list<const char *> types, const char *col, const char *alt = "", const char *prefix = "") {
            for (const char *t : types) h.insert(T(t), {Rule::HeadSet, T(col), T(alt), T(prefix)});
        };
        head({"直接材料", "委外加工材料费"}, "cInvHead", "cZyHead", "直运");
        head({"分期收款发出商品直接材料", "发出商品-材料标准"}, "cOutHead");
        head({"委托代销发出商品直接材料", "委托代销-材料标准"}, "cEnDispHead");
        // the four cost elements: plain, goods shipped by instalment, on consignment
        const struct {
            const char *name, *std, *col;
        } elements[] = {{"人工费用", "人工标准", "cLaborStdCostCode"},
                        {"固定制造费用", "固定制造标准", "cManuFixStdCostCode"},
                        {"变动制造费用", "变动制造标准", "cManuVarStdCostCode"},
                        {"委外加工费用", "委外加工标准", "cOmCostCode"}};
        for (const auto &e : elements) {
            const QString col = T(e.col);
            h.insert(T(e.name), {Rule::HeadSet, col, {}, {}});
            for (const QString &t : {T("分期收款发出商品") + T(e.name), T("发出商品-") + T(e.std)})
                h.insert(t, {Rule::HeadSet, col + QLatin1Char('1'), {}, {}});
            for (const QString &t : {T("委托代销发出商品") + T(e.name), T("委托代销-") + T(e.std)})
                h.insert(t, {Rule::HeadSet, col + QLatin1Char('2'), {}, {}});
        }
        head({"材料量差"}, "cDifHead");
        head({"发出商品-材料量差"}, "cOiqtCode");
        head({"委托代销-材料量差"}, "cOiqtCode2");
        head({"分期收款发出商品材料价差", "发出商品-材料价差"}, "cOutInvDifCode");
        head({"委托代销发出商品材料价差", "委托代销-材料价差"}, "cEnInvDifCode");
        // variance items: fX plain, cOutX goods shipped, cEnX consignment
        const struct {
            const char *name, *col;
        } variances[] = {{"人工费用效率差", "fLaborCostEffRateDifCode"},     {"人工费用费率差", "fLaborCostRateDifCode"},
                         {"耗用半成品人工差异", "fSemiLaborDIfCode"},        {"固定制造费用效率差", "fManuFixCostEffRateDifCode"},
                         {"固定制造费用费率差", "fManuFixCostRateDifCode"},  {"耗用半成品固定制造差异", "fSemiManuFixDIfCode"},
                         {"变动制造费用效率差", "fManuVarCostEffRateDifCode"}, {"变动制造费用费率差", "fManuVarCostRateDifCode"},
                         {"耗用半成品变动制造差异", "fSemiManuVarDIfCode"},  {"委外加工费差异", "fOmCostEDifCode"},
                         {"耗用半成品委外加工费用差异", "fSemiOmCostDIfCode"}};
        for (const auto &v : variances) {
            const QString rest = T(v.col).mid(1);
            h.insert(T(v.name), {Rule::HeadSet, T(v.col), {}, {}});
            h.insert(T("发出商品-") + T(v.name), {Rule::HeadSet, QStringLiteral("cOut") + rest, {}, {}});
            h.insert(T("委托代销-") + T(v.name), {Rule::HeadSet, QStringLiteral("cEn") + rest, {}, {}});
        }
        h.insert(T("材料价差"), {Rule::PriceDif, {}, {}, {}});
        h.insert(T("委外加工费差异"), {Rule::OmCostDif, {}, {}, {}});
        head({"发出商品"}, "cOutHead", "cEnDispHead", "委托");
        head({"材料更新价差"}, "imaterialfeeDifCode");
        head({"材料更新量差"}, "cDifHead");
        h.insert(T("材料更新差异"), {Rule::VerDif, {}, {}, {}});

        auto opp = [&](std::initializer_list<const char *> types, const char *col) {
            for (const char *t : types) h.insert(T(t), {Rule::OppHead, T(col), {}, {}});
        };
        opp({"直接材料对方", "材料标准对方"}, "cOppHead");
        opp({"委外材料费"}, "cMaterialHead");
        opp({"委外加工费"}, "cProcessHead");
        opp({"应付加工费暂估", "应付暂估"}, "cEstHead");
        opp({"人工费用对方", "人工标准对方"}, "cOLaborStdCostCode");
        opp({"固定制造费用对方", "固定制造标准对方"}, "cOManuFixStdCostCode");
        opp({"变动制造费用对方", "变动制造标准对方"}, "cOManuVarStdCostCode");
        opp({"委外加工费用对方", "委外加工标准对方"}, "cOOmCostCode");
        opp({"退税转成本"}, "cOTaxRefundCode");
        opp({"材料量差对方"}, "cOiqtCode");
        opp({"材料价差对方"}, "cOPriceCode");
        opp({"委外加工费差异对方"}, "fOmCostEDifCode");
        opp({"人工费用效率差对方"}, "fLaborCostEffRateDifCode");
        opp({"人工费用费率差对方"}, "fLaborCostRateDifCode");
        opp({"固定制造费用效率差对方"}, "fManuFixCostEffRateDifCode");
        opp({"固定制造费用费率差对方"}, "fManuFixCostRateDifCode");
        opp({"变动制造费用效率差对方"}, "fManuVarCostEffRateDifCode");
        opp({"变动制造费用费率差对方"}, "fManuVarCostRateDifCode");
        opp({"耗用半成品人工差异对方"}, "fSemiLaborDifCode");
        opp({"耗用半成品固定制造差异对方"}, "fSemiManuFixDifCode");
        opp({"耗用半成品变动制造差异对方"}, "fSemiManuVarDifCode");
        opp({"耗用半成品委外加工费用差异对方"}, "fSemiOmDifCode");

        h.insert(T("计提"), {Rule::Provision, {}, {}, {}});
        h.insert(T("应收出口退税"), {Rule::Drawback, {}, {}, {}});
        h.insert(T("进项税转出"), {Rule::OtherSet, QStringLiteral("cInTaxKm"), {}, {}});
        h.insert(T("运费"), {Rule::Freight, QStringLiteral("cinpcode1"), {}, {}});
        h.insert(T("结算"), {Rule::Settle, {}, {}, {}});
        h.insert(T("损耗"), {Rule::Wastage, {}, {}, {}});
        for (const char *t : {"应付", "税金", "进项税额转出", "出口退税"}) h.insert(T(t), {Rule::Payables, {}, {}, {}});
        return h;
    }();
    return r;
}

// The rules keep their choices by line in a work table while a run lives (the completion's, or a
// rule run on its own), written when it ends; the name is empty otherwise.
QString &codesTable() { return session().pzFill.codesTable; }

// A line of table t "has no account": none stored and none chosen yet.
QString withoutCode(const QString &t) {
    const QString &w = codesTable();
    if (w.isEmpty()) return noCode(t);
    return QStringLiteral("%1 AND NOT EXISTS (SELECT 1 FROM %2 w WHERE w.AutoID = %3.AutoID AND COALESCE(w.cCode, '') <> '')")
        .arg(noCode(t), w, t);
}

// Keeps the accounts `select` yields (line key, account; one row per line); a later choice for
// a line replaces an earlier one, as the rules' updates did.
void keep(const QString &select, const db::Params &params) {
    if (codesTable().isEmpty()) {  // a rule run on its own writes its choice at once
        const QString t = lines();
        conn().execute(QStringLiteral("UPDATE %1 SET cCode = q.v FROM (%2) q WHERE q.id = %1.AutoID").arg(t, select), params);
        return;
    }
    conn().execute(QStringLiteral("INSERT INTO %1 (AutoID, cCode) SELECT q.id, q.v FROM (%2) q WHERE true "
                                  "ON CONFLICT (AutoID) DO UPDATE SET cCode = excluded.cCode")
                       .arg(codesTable(), select),
                   params);
}

// Writes the kept accounts into the lines.
void writeCodes() {
    const QString t = lines();
    const QString &w = codesTable();
    db::analyseWorkTable(conn(), w);
    conn().execute(QStringLiteral("UPDATE %1 SET cCode = w.cCode FROM %2 w WHERE w.AutoID = %1.AutoID").arg(t, w));
}

// The rules' choices as parts of a statement over the lines l: the common tables (`with`, to
// open the statement), the joins after "FROM <lines> l", and the account they give each line.
struct Chosen {
    QString with, joins, code;
    db::Params withParams, joinParams;
};

// Writes the accounts chosen with the chart's name of every line's account (as the name fill
// does: only where the chart holds the account).
void writeCodesAndNames(const Chosen &chosen) {
    const QString t = lines();
    db::Params p = chosen.withParams;
    p += chosen.joinParams;
    p << year();
    conn().execute(QStringLiteral("UPDATE %1 SET cCode = x.c, cCodeName = CASE WHEN x.k IS NULL THEN %1.cCodeName ELSE x.n END "
                                  "FROM (%2SELECT l.AutoID AS id, %3 AS c, k.cCode AS k, substr(k.cCode_Name, 1, 100) AS n "
                                  "FROM %1 l%4 "
                                  "LEFT JOIN Code k ON k.iYear = ? AND k.cCode = %3 AND COALESCE(%3, '') <> '') x "
                                  "WHERE x.id = %1.AutoID")
                       .arg(t, chosen.with, chosen.code, chosen.joins),
                   p);
}

// The types whose lines keep their item class when their account is itemised by inventory.
QStringList itemClassOutsideTypes() {
    QStringList out;
    for (const char *k : {"费用科目", "税金", "进项税转出", "应付", "折扣", "结算", "运费", "损耗"}) out << T(k);
    return out;
}

// What the completion writes after the accounts, in one pass over the lines: every line's digest
// and the currency of the purchase-side credit lines, each as its own fill writes it; with the
// accounts chosen those accounts and the chart's names too, and with itemClass the item class "ch"
// (SetItemClassCh) of the accounts then written. Each value is worked out from the lines as they
// stood before the pass, as the fills run one after the other left them: no fill reads what an
// earlier one writes, except the item class the account.
void writeLinesOnce(const Chosen *chosen, const LineDigests &digests, bool itemClass) {
    const QString t = lines();
    const QString code = chosen ? chosen->code : QStringLiteral("l.cCode");
    db::Params set, select, from;
    QStringList sets;
    if (chosen)
        sets << QStringLiteral("cCode = x.c") << QStringLiteral("cCodeName = CASE WHEN x.k IS NULL THEN %1.cCodeName ELSE x.n END").arg(t);
    sets << QStringLiteral("cDigest = x.d");
    select += digests.params;
    // a line meets one currency source at most, and only those it meets are written
    sets << QStringLiteral("cMoneyType = CASE WHEN x.cyid IS NULL THEN %1.cMoneyType ELSE substr(x.cur, 1, 10) END").arg(t)
         << QStringLiteral("iRate = CASE WHEN x.cyid IS NULL THEN %1.iRate WHEN COALESCE(x.rate, 0) IN (0, 1) THEN NULL ELSE x.rate END").arg(t)
         << QStringLiteral("iForMoney = CASE WHEN x.cyid IS NULL THEN %1.iForMoney WHEN COALESCE(x.rate, 0) IN (0, 1) THEN NULL "
                           "ELSE round(x.fm, 2) END")
                .arg(t);
    QString itemClassChosen = QStringLiteral("0");
    if (itemClass) {
        const QString keep = QStringLiteral("COALESCE(%1.cItemClass, '') = 'ch' AND COALESCE(%1.cItemCode, '') <> ''").arg(t);
        sets << QStringLiteral("cItemClass = CASE WHEN x.ch = 1 THEN 'ch' ELSE %1.cItemClass END").arg(t)
             << QStringLiteral("cItemClassName = CASE WHEN x.ch = 1 THEN ? ELSE %1.cItemClassName END").arg(t)
             << QStringLiteral("cItemCode = CASE WHEN x.ch = 1 AND NOT (%2) THEN %1.cInvCode ELSE %1.cItemCode END").arg(t, keep)
             << QStringLiteral("cItemName = CASE WHEN x.ch = 1 AND NOT (%2) THEN %1.cInvName ELSE %1.cItemName END").arg(t, keep);
        set << messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.DORVEL.00070")).left(20);
        const QStringList outside = itemClassOutsideTypes();
        itemClassChosen = QStringLiteral("CASE WHEN COALESCE(l.cItemClass, '') = 'ch' OR (COALESCE(k.bItem, 0) = 1 AND COALESCE(k.cAss_Item, '') = 'ch' "
                                "AND COALESCE(l.strCodeType, '') NOT IN (%1)) THEN 1 ELSE 0 END")
                     .arg(QStringList(outside.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        for (const QString &o : outside) select << o;
    }
    from << year();
    QStringList currency;
    for (const CurrencySource &s : currencySources(t)) {
        currency << s.select;
        from += s.params;
    }
    conn().execute(QStringLiteral("UPDATE %1 SET %2 FROM (%9SELECT l.AutoID AS id, %3 AS c, CASE WHEN COALESCE(%3, '') <> '' THEN k.cCode END AS k, "
                                  "substr(k.cCode_Name, 1, 100) AS n, %4 AS d, cy.AutoID AS cyid, cy.cur, cy.rate, cy.fm, %5 AS ch "
                                  "FROM %1 l%6 LEFT JOIN Code k ON k.iYear = ? AND k.cCode = %3%7 "
                                  "LEFT JOIN (%8) cy ON cy.AutoID = l.AutoID) x WHERE x.id = %1.AutoID")
                       .arg(t, sets.join(QStringLiteral(", ")), code, digests.expr, itemClassChosen, chosen ? chosen->joins : QString(),
                            digests.joins, currency.join(QStringLiteral(" UNION ALL ")), chosen ? chosen->with : QString()),
                   set + (chosen ? chosen->withParams : db::Params()) + select + (chosen ? chosen->joinParams : db::Params()) + from);
}

// Opens the kept accounts for the rules run while it lives; finish() writes them. Dropped with
// the caller's transaction when a rule fails.
class CodeSet {
public:
    CodeSet() {
        const QString name = SessionTableName(QString::fromLatin1(kCodeRefBase));
        db::requirePlainIdentifier(name);
        db::dropTableIfExists(conn(), name);
        conn().execute(QStringLiteral("CREATE TABLE %1 (AutoID INTEGER PRIMARY KEY, cCode VARCHAR(100))").arg(name));
        codesTable() = name;
        session().pzFill.purchaseBasis.reset();
    }
    ~CodeSet() {
        codesTable().clear();
        session().pzFill.purchaseBasis.reset();
    }
    CodeSet(const CodeSet &) = delete;
    CodeSet &operator=(const CodeSet &) = delete;
    void finish() {
        writeCodes();
        drop();
    }
    // Writes the kept accounts with everything else the completion writes (writeLinesOnce), in
    // one write of the lines unless a digest reads the account.
    void write(const LineDigests &digests, bool itemClass) {
        db::analyseWorkTable(conn(), codesTable());
        // the kept ones are of lines that had none: a line without one keeps its own
        const Chosen chosen{{}, QStringLiteral(" LEFT JOIN %1 rc ON rc.AutoID = l.AutoID").arg(codesTable()),
                            QStringLiteral("CASE WHEN rc.AutoID IS NULL THEN l.cCode ELSE rc.cCode END"), {}, {}};
        // a digest that shows the account reads it written: the accounts and names first
        if (digests.readsAccount) {
            writeCodesAndNames(chosen);
            writeLinesOnce(nullptr, digests, itemClass);
        } else {
            writeLinesOnce(&chosen, digests, itemClass);
        }
        drop();
    }
    void drop() {
        db::dropTableIfExists(conn(), codesTable());
        codesTable().clear();
    }
};

// Chooses for the lines in `where` the first set-up row of `from` matching `match` in the order
// `rank`; lines without a matching row are left alone. The candidates of all lines are ranked
// in one pass rather than looked up per line twice (once to test, once to take); match may name
// the line's inventory as ci.
void pick(const QString &table, const QString &value, const QString &from, const QString &match, const QString &rank,
          const QString &where, const db::Params &matchParams, const db::Params &whereParams) {
    db::Params p = matchParams;
    p += whereParams;
    const QString inventory = match.contains(QLatin1String("ci.")) ? inventoryJoin(table) : QString();
    keep(QStringLiteral("SELECT x.id, x.v FROM (SELECT %1.AutoID AS id, %2 AS v, "
                        "row_number() OVER (PARTITION BY %1.AutoID ORDER BY %3) AS rn "
                        "FROM %1 %4 JOIN %5 ON %6 WHERE %7) x WHERE x.rn = 1")
             .arg(table, value, rank, inventory, from, match, where),
         p);
}

// A line's key for pickByKey: an expression over the line (as the table's name) or its
// inventory (ci), and the name the match uses for it as k.<name>.
struct Key {
    QString expr, name;
};

// As pick, where match depends on the line only through keys (naming them k.<name>): the
// set-up rows are ranked once per distinct key rather than once per line, and the lines take
// their key's choice. The keys are joined back spelt so that NULL meets NULL.
void pickByKey(const QString &table, const QString &value, const QString &from, const QList<Key> &keys, const QString &match,
               const QString &rank, const QString &where, const db::Params &matchParams, const db::Params &whereParams,
               const db::Params &valueParams = {}) {
    QStringList distinct, names, spelt, on;
    auto spell = [](const QString &e) { return QStringLiteral("COALESCE('v' || %1, '')").arg(e); };
    for (const Key &k : keys) {
        distinct << QStringLiteral("%1 AS %2").arg(k.expr, k.name);
        names << QStringLiteral("k.") + k.name;
        spelt << QStringLiteral("%1 AS e_%2").arg(spell(QStringLiteral("k.") + k.name), k.name);
        on << QStringLiteral("b.e_%1 = %2").arg(k.name, spell(k.expr));
    }
    db::Params p = valueParams;
    p += whereParams;
    p += matchParams;
    p += whereParams;
    const QString inventory = inventoryJoin(table);
    // the choices are few: made once, whatever plan the lines' estimates suggest, and looked up
    // per line (CROSS JOIN keeps SQLite from scanning the lines once per choice)
    keep(QStringLiteral("WITH b AS MATERIALIZED ("
                        "SELECT x.* FROM (SELECT %3, %11, %4 AS v, row_number() OVER (PARTITION BY %3 ORDER BY %5) AS rn "
                        "FROM (SELECT DISTINCT %6 FROM %1 %2 WHERE %7) k JOIN %8 ON %9) x WHERE x.rn = 1) "
                        "SELECT %1.AutoID AS id, b.v FROM %1 %2 CROSS JOIN b WHERE %10 AND %7")
             .arg(table, inventory, names.join(QStringLiteral(", ")), value, rank, distinct.join(QStringLiteral(", ")), where, from, match)
             .arg(on.join(QStringLiteral(" AND ")), spelt.join(QStringLiteral(", "))),
         p);
}

// As pick, for a match that reads the line only through its inventory's class (ci.cInvCCode):
// ranked once per class. Ranked per line, PostgreSQL misjudged how many set-up rows match a
// class and scanned the lines once per set-up row and inventory.
void pickByClass(const QString &table, const QString &value, const QString &from, const QString &match, const QString &rank,
                 const QString &where, const db::Params &matchParams, const db::Params &whereParams) {
    pickByKey(table, value, from, {Key{QStringLiteral("ci.cInvCCode"), QStringLiteral("cls")}},
              QString(match).replace(QLatin1String("ci.cInvCCode"), QLatin1String("k.cls")), rank, where, matchParams, whereParams);
}

// The value of iSetPurBasis, read once per run of the rules (an option changed between two runs
// holds for the second).
QString setPurBasis() {
    std::optional<QString> &kept = session().pzFill.purchaseBasis;
    if (kept) return *kept;
    const db::Recordset rs = conn().query(
        QStringLiteral("SELECT cValue, cDefault FROM AccInformation WHERE cName = 'iSetPurBasis' ORDER BY cSysID LIMIT 1"));
    QString value;
    if (!rs.isEmpty()) value = (rs.isNull(QStringLiteral("cValue")) ? rs.text(QStringLiteral("cDefault")) : rs.text(QStringLiteral("cValue"))).trimmed();
    if (!codesTable().isEmpty()) kept = value;  // only while a run is open
    return value;
}

void classRule(const QString &typeDis, const char *column) {
    const QString t = lines();
    const QString col = QString::fromLatin1(column);
    pickByClass(t, QStringLiteral("s.") + col, QStringLiteral("bw_CO_InvCCode s"),
         QStringLiteral("s.cType = '1' AND s.iYear = ? AND s.%1 IS NOT NULL AND %2").arg(col, classMatch(QStringLiteral("s"))),
         QStringLiteral("length(rtrim(s.cInvCCode)) DESC, s.AutoID"),
         QStringLiteral("%1.strCodeTypeDis = ? AND %2").arg(t, withoutCode(t)), {year()}, {typeDis});
}

} // namespace

bool HasLinesWithoutCode(const QString &lineType) {
    const QString t = lines();
    return !conn().query(QStringLiteral("SELECT 1 FROM %1 WHERE strCodeTypeDis = ? AND %2 LIMIT 1").arg(t, withoutCode(t)), {lineType}).isEmpty();
}

void SetCodeFromHeadSet(const QString &lineType, const QString &column, const QString &altColumn, const QString &busPrefix) {
    const QString t = lines();
    db::requirePlainIdentifier(column);
    // With a business prefix a line whose business type begins with it takes altColumn, any other
    // column: both forms ranked in one pass, the business type being one more key.
    QString value = QStringLiteral("s.") + column;
    db::Params valueParams;
    QList<Key> busKey;
    if (!busPrefix.isEmpty()) {
        db::requirePlainIdentifier(altColumn);
        value = QStringLiteral("CASE WHEN substr(k.bus, 1, ?) = ? THEN s.%1 ELSE s.%2 END").arg(altColumn, column);
        valueParams = {int(busPrefix.size()), busPrefix};
        busKey << Key{QStringLiteral("COALESCE(%1.cBusType, '')").arg(t), QStringLiteral("bus")};
    }
    // the passes match on the inventory's class and the line's warehouse only
    const QString s = QStringLiteral("s");
    const Key cls{QStringLiteral("ci.cInvCCode"), QStringLiteral("cls")}, wh{t + QStringLiteral(".cWhCode"), QStringLiteral("wh")};
    const QString byKeyClass = classMatch(s).replace(QLatin1String("ci.cInvCCode"), QLatin1String("k.cls"));
    const QString anyWh = QStringLiteral("(s.cWhCode = k.wh OR k.wh = '')");
    const QString byClass = QStringLiteral("length(rtrim(s.cInvCCode)) DESC, s.AutoID");
    const struct {
        QList<Key> keys;
        QString match, rank;
    } passes[3] = {
        {{cls, wh}, QStringLiteral("%1 AND %2").arg(byKeyClass, anyWh), byClass},
        {{cls}, QStringLiteral("%1 AND %2 AND %3").arg(byKeyClass, isOpen(QStringLiteral("s.cWhCode")), isOpen(QStringLiteral("s.cInvCode"))), byClass},
        {{wh}, QStringLiteral("%1 AND %2 AND %3").arg(anyWh, isOpen(QStringLiteral("s.cInvCCode")), isOpen(QStringLiteral("s.cInvCode"))),
         QStringLiteral("s.AutoID")},
    };
    for (const auto &pass : passes) {
        if (!HasLinesWithoutCode(lineType)) return;
        db::Params match{year()};
        match += valueParams;
        pickByKey(t, value, QStringLiteral("Qv_HeadSet s"), pass.keys + busKey,
                  QStringLiteral("s.iYear = ? AND %1 IS NOT NULL AND %2").arg(value, pass.match), pass.rank,
                  QStringLiteral("%1.strCodeTypeDis = ? AND %2").arg(t, withoutCode(t)), match, {lineType}, valueParams);
    }
}

void SetCodeFromOppHead(const QString &lineType, const QString &column) {
    const QString t = lines();
    db::requirePlainIdentifier(column);
    auto keyOpen = [](const char *col) { return isOpen(QStringLiteral("s.") + QString::fromLatin1(col)); };
    auto last = [](const QString &e) { return QStringLiteral("NULLIF(rtrim(%1), '') DESC NULLS LAST").arg(e); };
    // the last of the seven columns ascending with NULL first wins, then the later key
    const QString rank = QStringList{last(QStringLiteral("s.cRdCode")),
                                     last(QStringLiteral("s.cInvCode")),
                                     QStringLiteral("length(NULLIF(rtrim(s.cInvCCode), '')) DESC NULLS LAST"),
                                     last(QStringLiteral("s.cDepCode")),
                                     last(QStringLiteral("s.cObjCode")),
                                     last(QStringLiteral("s.cItemCode")),
                                     last(QStringLiteral("s.cItem_class")),
                                     QStringLiteral("s.AutoID DESC")}
                             .join(QStringLiteral(", "));
    // the match reads the line only through its six keys and the inventory's class
    const QString match =
        QStringLiteral("(%1 OR s.cRdCode = k.rd) AND (%2 OR %7) AND (%3 OR s.cInvCode = k.inv) "
                       "AND (%4 OR s.cDepCode = k.dep) AND (%5 OR s.cItem_class = k.icls) AND (%6 OR s.cItemCode = k.item)")
            .arg(keyOpen("cRdCode"), keyOpen("cInvCCode"), keyOpen("cInvCode"), keyOpen("cDepCode"), keyOpen("cItem_class"),
                 keyOpen("cItemCode"), classMatch(QStringLiteral("s")).replace(QLatin1String("ci.cInvCCode"), QLatin1String("k.cls")));
    auto key = [&](const char *col, const char *name) { return Key{t + QLatin1Char('.') + QString::fromLatin1(col), QString::fromLatin1(name)}; };
    const QList<Key> keys{key("cRdCode", "rd"), {QStringLiteral("ci.cInvCCode"), QStringLiteral("cls")}, key("cInvCode", "inv"),
                          key("cDepCode", "dep"), key("cItemClass", "icls"), key("cItemCode", "item")};
    pickByKey(t, QStringLiteral("s.") + column, QStringLiteral("Qv_OppHead s"), keys,
              QStringLiteral("s.iYear = ? AND s.%1 IS NOT NULL AND %2").arg(column, match), rank,
              QStringLiteral("%1.strCodeTypeDis = ? AND %2 AND %1.cStandby IS NULL").arg(t, withoutCode(t)), {year()}, {lineType});
}

void SetInvPrcDifCode() { classRule(captionOf(T("材料价差")), "cInvPrcDifCode"); }
void SetInvVerDifCode() { classRule(captionOf(T("材料更新差异")), "cInvVerDifCode"); }
void SetOMCostDifCode() { classRule(captionOf(T("委外加工费差异")), "cOMCostDifCode"); }

void SetDrawbackTaxCode(const QString &lineType) {
    const QString t = lines();
    const QString entry = entryOf(lineType);
    const QString where = QStringLiteral("%1.strCodeType = ? AND %2").arg(t, withoutCode(t));
    pick(t, QStringLiteral("s.cDrawbackTaxCode"), QStringLiteral("Qv_DrawbakTaxSet s"),
         QStringLiteral("s.iYear = ? AND s.cDrawbackTaxCode IS NOT NULL AND s.cInvCode = %1.cInvCode").arg(t), QStringLiteral("s.AutoID"),
         where, {year()}, {entry});
    if (!HasLinesWithoutCode(lineType)) return;
    pickByClass(t, QStringLiteral("s.cDrawbackTaxCode"), QStringLiteral("Qv_DrawbakTaxSet s"),
         QStringLiteral("s.iYear = ? AND s.cDrawbackTaxCode IS NOT NULL AND %1").arg(classMatch(QStringLiteral("s"))),
         QStringLiteral("length(rtrim(s.cInvCCode)) DESC, s.AutoID"), where, {year()}, {entry});
}

void SetProvisionCodes() {
    const QString t = lines();
    const QString provision = T("计提");
    const QString own = QStringLiteral("%1.strCodeType = ? AND %2").arg(t, withoutCode(t));
    const QString counter = QStringLiteral("%1.strCodeType = ? AND %1.cStandby = ? AND %2").arg(t, withoutCode(t));
    const QString byInv = QStringLiteral("s.iYear = ? AND s.%1 IS NOT NULL AND s.cInvCode = ") + t + QStringLiteral(".cInvCode");
    const QString byClass = QStringLiteral("s.iYear = ? AND s.%1 IS NOT NULL AND ") + classMatch(QStringLiteral("s"));
    const QString from = QStringLiteral("Qv_DecReadyHead s");
    const QString classRank = QStringLiteral("length(rtrim(s.cInvCCode)) DESC, s.AutoID");
    pick(t, QStringLiteral("s.cDecHead"), from, byInv.arg(QStringLiteral("cDecHead")), QStringLiteral("s.AutoID"), own, {year()}, {provision});
    pick(t, QStringLiteral("s.cFyHead"), from, byInv.arg(QStringLiteral("cFyHead")), QStringLiteral("s.AutoID"), counter, {year()},
         {T("对方"), provision});
    pickByClass(t, QStringLiteral("s.cDecHead"), from, byClass.arg(QStringLiteral("cDecHead")), classRank, own, {year()}, {provision});
    pickByClass(t, QStringLiteral("s.cFyHead"), from, byClass.arg(QStringLiteral("cFyHead")), classRank, counter, {year()},
                {T("对方"), provision});
}

void SetCodeFromOtherSet(const QString &lineType, const QString &column) {
    const QString t = lines();
    db::requirePlainIdentifier(column);
    // one row per year (its key), so the sub-query gives one value or none
    keep(QStringLiteral("SELECT %1.AutoID AS id, (SELECT s.%2 FROM Qv_OtherAcountSet s WHERE s.iYear = ?) AS v FROM %1 "
                        "WHERE %1.strCodeType = ? AND %3")
             .arg(t, column, withoutCode(t)),
         {year(), entryOf(lineType)});
}

void SetFreightCode(const QString &lineType, const QString &column) {
    const QString t = lines();
    db::requirePlainIdentifier(column);
    const QString basis = setPurBasis();
    const QString where = QStringLiteral("%1.strCodeType = ? AND %2").arg(t, withoutCode(t));
    const QString common = QStringLiteral("s.cflag = 'Jq' AND s.iyear = ? AND s.%1 IS NOT NULL AND s.iTag = ? AND ").arg(column);
    if (basis == QLatin1String("2")) {
        pick(t, QStringLiteral("s.") + column, QStringLiteral("Jq_InvCode s"), common + QStringLiteral("s.ckeycode = %1.cInvCode").arg(t),
             QStringLiteral("s.auto_id"), where, {year(), 2}, {entryOf(lineType)});
        return;
    }
    // the tag is the option's value; a value that is no number matches no row
    bool ok = false;
    const int tag = basis.toInt(&ok);
    pick(t, QStringLiteral("s.") + column, QStringLiteral("Jq_InvCode s"),
         common + QStringLiteral("s.ckeycode = ci.cInvCCode"),
         QStringLiteral("s.auto_id"), where, {year(), ok ? QVariant(tag) : db::nullParam()}, {entryOf(lineType)});
}

void SetSettleStyleCode(const QString &lineType) {
    const QString t = lines();
    pick(t, QStringLiteral("s.ccode"), QStringLiteral("Jq_SStyleCode s"),
         QStringLiteral("s.cflag = 'Jq' AND s.iyear = ? AND s.ccode IS NOT NULL AND s.csettlestyle = %1.cStandby "
                        "AND s.cexch_name = %1.cStandby2")
             .arg(t),
         QStringLiteral("s.auto_id"), QStringLiteral("%1.strCodeType = ? AND %2").arg(t, withoutCode(t)), {year()}, {entryOf(lineType)});
}

void SetWastageCode(const QString &lineType) {
    const QString t = lines();
    pick(t, QStringLiteral("s.CCode"), QStringLiteral("Wastage_sub s"),
         QStringLiteral("s.iYear = ? AND s.CCode IS NOT NULL AND s.CWSTCode = %1.cStandby").arg(t), QStringLiteral("s.AutoID"),
         QStringLiteral("%1.strCodeType = ? AND %2").arg(t, withoutCode(t)), {year()}, {entryOf(lineType)});
}

void SetCodeFromPayables(const QString &lineType) {
    const QString t = lines();
    const QString entry = entryOf(lineType);
    static const QHash<QString, qint16> kinds{{T("应付"), suite::clsKmPub::Payable},
                                              {T("税金"), suite::clsKmPub::Tax},
                                              {T("进项税额转出"), suite::clsKmPub::InTaxOut},
                                              {T("出口退税"), suite::clsKmPub::ExportRefund}};
    db::Connection &c = conn();
    const QString work = SessionTableName(QString::fromLatin1(kPayablesCodeBase));
    db::dropTableIfExists(c, work);
    c.execute(QStringLiteral("CREATE TABLE %1 (AutoID %2, iQvAutoID INTEGER, cInvCode VARCHAR(60), cCusVendCode VARCHAR(20), "
                             "cSaPuTypeCode VARCHAR(2), cDistrictCode VARCHAR(12), cexch_name VARCHAR(8), iTax NUMERIC(19,4), "
                             "cCode VARCHAR(40))")
                  .arg(work, identity(c)));
    c.execute(QStringLiteral("INSERT INTO %1 (iQvAutoID, cInvCode, cCusVendCode) SELECT AutoID, cInvCode, cVenCode FROM %2 "
                             "WHERE strCodeType = ? AND %3")
                  .arg(work, t, withoutCode(t)),
              {entry});
    std::unique_ptr<QObject> made = host::ComponentFactory::instance().createOwned(QStringLiteral("ZkJqKmSet.clsKmPub"));
    auto *km = qobject_cast<suite::clsKmPub *>(made.get());
    if (!km) throw host::HostError(QStringLiteral("ZkJqKmSet.clsKmPub"));
    QString err;
    if (km->GetJqKMCode(session().dbPtr(), session().gLogin, work, kinds.value(entry), err))
        keep(QStringLiteral("SELECT w.iQvAutoID AS id, w.cCode AS v FROM %1 w").arg(work), {});
    db::dropTableIfExists(c, work);
}

void SetCodeByLineType(const QString &lineType) {
    const auto it = rules().constFind(entryOf(lineType));
    if (it == rules().constEnd()) return;
    if (codesTable().isEmpty()) {  // run on its own: the rule's choices are written when it ends
        CodeSet own;
        SetCodeByLineType(lineType);
        own.finish();
        return;
    }
    const RuleOf &r = *it;
    auto costingMethodZero = [] { return session().option(QStringLiteral("Kj"), QStringLiteral("iCyFtMethod")).trimmed() == QLatin1String("0"); };
    switch (r.rule) {
    case Rule::HeadSet: SetCodeFromHeadSet(lineType, r.column, r.alt, r.prefix); break;
    case Rule::OppHead: SetCodeFromOppHead(lineType, r.column); break;
    case Rule::PriceDif:
        if (costingMethodZero()) SetInvPrcDifCode();
        else SetCodeFromHeadSet(lineType, QStringLiteral("imaterialfeeDifCode"), {}, {});
        break;
    case Rule::OmCostDif:
        if (costingMethodZero()) SetOMCostDifCode();
        else SetCodeFromHeadSet(lineType, QStringLiteral("fOmCostEDifCode"), {}, {});
        break;
    case Rule::VerDif: SetInvVerDifCode(); break;
    case Rule::Provision: SetProvisionCodes(); break;
    case Rule::Drawback: SetDrawbackTaxCode(lineType); break;
    case Rule::OtherSet: SetCodeFromOtherSet(lineType, r.column); break;
    case Rule::Freight: SetFreightCode(lineType, r.column); break;
    case Rule::Settle: SetSettleStyleCode(lineType); break;
    case Rule::Wastage: SetWastageCode(lineType); break;
    case Rule::Payables: SetCodeFromPayables(lineType); break;
    }
}

namespace {
void completeLines(bool itemClass) {
    const QString t = lines();
    // on PostgreSQL, until put back: no JIT compiling (each fill statement is short; compiling
    // costs more than it saves) and a small statistics sample of the fresh work tables (enough
    // for the planner to know their types and keys)
    db::PlannerBlock planner(conn(), db::PlannerSettings().noCompiling().statisticsSample(10));
    // the table is new and full: without statistics PostgreSQL plans the fills' joins as if it held a row
    // (only the columns the fills filter and join on: the table is wide)
    db::analyseWorkTable(conn(), t,
                         db::Sample().of({QStringLiteral("AutoID"), QStringLiteral("strCodeTypeDis"), QStringLiteral("strCodeType"),
                                      QStringLiteral("cCode"), QStringLiteral("cInvCode"), QStringLiteral("cWhCode"),
                                      QStringLiteral("cBusType"), QStringLiteral("cStandby"), QStringLiteral("cVouType"),
                                      QStringLiteral("bCodeFlag"), QStringLiteral("cSource"), QStringLiteral("iQvSubID"),
                                      QStringLiteral("iRdsID"), QStringLiteral("bCreateDegist")}));
    QStringList types;
    for (const auto &row : conn().query(QStringLiteral("SELECT DISTINCT strCodeTypeDis FROM %1 WHERE strCodeTypeDis IS NOT NULL").arg(t)).rows())
        types << row.value(0).toString();
    // provisions first, so that their counter lines take the provision expense account
    // whatever type they carry; the rest in one fixed order
    std::sort(types.begin(), types.end(), [](const QString &a, const QString &b) {
        const bool pa = entryOf(a) == T("计提"), pb = entryOf(b) == T("计提");
        if (pa != pb) return pa;
        return a < b;
    });
    // each rule's choices kept by line as it makes them (a few small statements, each planned
    // alone), then written with the rest in one pass over the lines
    CodeSet choices;
    for (const QString &type : types) SetCodeByLineType(type);
    choices.write(lineDigests(t), itemClass);
    planner.restore();
}
} // namespace

void FillPzAccounts() { completeLines(false); }

void FillPzLines() { completeLines(true); }

void FillPzCodeNames() {
    const QString t = lines();
    // (iYear, cCode) is the chart's key: one name per line
    conn().execute(QStringLiteral("UPDATE %1 SET cCodeName = substr(k.cCode_Name, 1, 100) FROM Code k "
                                  "WHERE k.iYear = ? AND k.cCode = %1.cCode AND COALESCE(%1.cCode, '') <> ''")
                       .arg(t),
                   {year()});
}

void SetItemClassCh() {
    const QString t = lines();
    const QString name = messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.DORVEL.00070")).left(20);
    const QString keep = QStringLiteral("COALESCE(%1.cItemClass, '') = 'ch' AND COALESCE(%1.cItemCode, '') <> ''").arg(t);
    QStringList outside;
    db::Params params{name, year()};
    for (const QString &k : itemClassOutsideTypes()) {
        outside << QStringLiteral("?");
        params << k;
    }
    conn().execute(QStringLiteral("UPDATE %1 SET cItemClass = 'ch', cItemClassName = ?, "
                                  "cItemCode = CASE WHEN %2 THEN %1.cItemCode ELSE %1.cInvCode END, "
                                  "cItemName = CASE WHEN %2 THEN %1.cItemName ELSE %1.cInvName END "
                                  "WHERE COALESCE(%1.cItemClass, '') = 'ch' OR (%1.cCode IN (SELECT k.cCode FROM Code k "
                                  "WHERE k.iYear = ? AND COALESCE(k.bItem, 0) = 1 AND COALESCE(k.cAss_Item, '') = 'ch') "
                                  "AND COALESCE(%1.strCodeType, '') NOT IN (%3))")
                       .arg(t, keep, outside.join(QStringLiteral(", "))),
                   params);
}

} // namespace ledgerwick::modpz
