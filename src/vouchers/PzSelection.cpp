#include "vouchers/PzSelection.h"

#include "common/Session.h"
#include "common/YearsAndPeriods.h"
#include "db/StatementCache.h"
#include "db/Upsert.h"
#include "filter/FilterSrv.h"
#include "host/HostLogin.h"
#include "host/SysInfo.h"
#include "host/Users.h"
#include "messages/MessageService.h"

#include <QSet>

#include <optional>

namespace ledgerwick::pzsel {

namespace {

const QString kVouType = QStringLiteral("qv_subsidiary.cVouType");
const QString kBusType = QStringLiteral("qv_subsidiary.cBusType");
const QString kWhCode = QStringLiteral("qv_subsidiary.cWhCode");
const QString kAnd = QStringLiteral(" AND ");
const QString kNever = QStringLiteral(" AND 1=2");

void add(SqlCondition &to, const QString &prefix, const SqlCondition &c) {
    to.sql += prefix + c.sql;
    to.values += c.values;
}

void add(SqlCondition &to, const QString &prefix, const filter::SqlFragment &c) {
    to.sql += prefix + c.sql;
    to.values += c.values;
}

QString placeholders(qsizetype n) {
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i) marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

SqlCondition inList(const QString &column, const QStringList &codes) {
    SqlCondition c{column + QStringLiteral(" IN (") + placeholders(codes.size()) + QLatin1Char(')'), {}};
    for (const QString &code : codes) c.values << code;
    return c;
}

// A code's prefix, taken literally by LIKE.
SqlCondition prefixOf(const QString &column, const QString &code) {
    return {db::likeCondition(column), {db::likeStartsWith(code)}};
}

// The export refunds name customers, not their class: the class is read into its customers here.
SqlCondition customersOfClass(const QString &cls) {
    const SqlCondition like = prefixOf(QStringLiteral("cCCCode"), cls);
    QStringList codes;
    for (const auto &row : session().db().query(QStringLiteral("SELECT cCusCode FROM Customer WHERE ") + like.sql, like.values).rows())
        codes << row.value(0).toString();
    if (codes.isEmpty()) return {kNever, {}};
    SqlCondition in = inList(QStringLiteral("yk_drawbackdetailex.cCusCode"), codes);
    in.sql = kAnd + in.sql;
    return in;
}

// From and to of a range item, each bound when given.
void addRange(SqlCondition &to, const QString &column, const QString &from, const QString &upto) {
    if (!from.isEmpty()) add(to, QString(), SqlCondition{kAnd + column + QStringLiteral(" >= ?"), {from}});
    if (!upto.isEmpty()) add(to, QString(), SqlCondition{kAnd + column + QStringLiteral(" <= ?"), {upto}});
}

bool industrialEdition() {
    try {
        return GetAccInfoValue(QStringLiteral("Vx"), QStringLiteral("cSysVersion")).toString().trimmed() == QStringLiteral("工业");
    } catch (const db::DbError &) {
        return false;  // the option unreadable: the commercial list, as a missing option gives
    }
}

} // namespace

// ---- the filter's values ---------------------------------------------------------------------

FilterReading ReadFilter(filter::FilterObject &f) {
    FilterReading r;
    for (filter::FilterItem *item : f.items()) {
        item->LngGrouptoken = 0;
        const QString name = item->Name();
        const QString val = item->varValue.trimmed();
        const QString upper = item->varValue2.trimmed();
        const bool has = !val.isEmpty();
        if (name == kVouType) {
            item->LngGrouptoken = 1;
            r.typeList = item->varValue;
        } else if (name == kBusType) {
            item->LngGrouptoken = 2;
        } else if (name == QStringLiteral("qv_subsidiary.cAccDep")) {
            item->LngGrouptoken = 3;
            if (has) add(r.exClause, kAnd, prefixOf(QStringLiteral("yk_drawback.cdepcode"), val));
            if (has) add(r.decClause, kAnd, prefixOf(QStringLiteral("Qv_DecReady.cDepCode"), val));
        } else if (name == QStringLiteral("qv_subsidiary.cRdCode")) {
            item->LngGrouptoken = 3;
            if (has) add(r.exClause, kAnd, prefixOf(QStringLiteral("Rd_Style.cRdCode"), val));
            if (has) r.decClause.sql += kNever;  // provisions have no receive/send category
        } else if (name == QStringLiteral("Inventory.cInvCCode")) {
            item->LngGrouptoken = 3;
            if (has) add(r.exClause, kAnd, prefixOf(QStringLiteral("Inventory.cInvCCode"), val));
            if (has) add(r.decClause, kAnd, prefixOf(QStringLiteral("Inventory.cInvCCode"), val));
        } else if (name == QStringLiteral("qv_subsidiary.cSTCode")) {
            item->LngGrouptoken = 3;
            if (has) add(r.exClause, QString(), SqlCondition{QStringLiteral(" AND yk_drawbackdetailex.cSTcode = ?"), {val}});
            if (has) r.decClause.sql += kNever;
        } else if (name == kWhCode) {
            item->LngGrouptoken = 3;
            if (has) r.exClause.sql += kNever;
            const QStringList wh = item->codes();
            if (!wh.isEmpty()) add(r.decClause, kAnd, inList(QStringLiteral("Qv_DecReadys.cWhCode"), wh));
            r.whList = item->varValue;
        } else if (name == QStringLiteral("qv_subsidiary.cAccounter")) {
            item->LngGrouptoken = 3;
            if (has) r.exClause.sql += kNever;
            // a provision is posted by the one who verified it
            if (has) add(r.decClause, QString(), SqlCondition{QStringLiteral(" AND Qv_DecReady.cVeriPerson = ?"), {val}});
        } else if (name == QStringLiteral("qv_subsidiary.dKeepDate")) {
            item->LngGrouptoken = 3;
            // a refund is booked on its own date, a provision on the day it was verified
            addRange(r.exClause, QStringLiteral("yk_drawback.ddate"), val, upper);
            addRange(r.decClause, QStringLiteral("Qv_DecReady.dVeriDate"), val, upper);
        } else if (name == QStringLiteral("qv_subsidiary.dVouDate")) {
            item->LngGrouptoken = 3;
            addRange(r.exClause, QStringLiteral("yk_drawback.ddate"), val, upper);
            addRange(r.decClause, QStringLiteral("Qv_DecReady.dDate"), val, upper);
        } else if (name == QStringLiteral("qv_subsidiary.cVouCode")) {
            item->LngGrouptoken = 3;
            addRange(r.exClause, QStringLiteral("yk_drawback.ccode"), val, upper);
            addRange(r.decClause, QStringLiteral("Qv_DecReady.cDecCode"), val, upper);
        } else if (name == QStringLiteral("Vendor.cVCCode")) {
            if (has) {
                r.exClause.sql += kNever;
                r.decClause.sql += kNever;
                // the ledger rows' vendor is joined where the list reads them
                add(r.vendorClause, kAnd, prefixOf(QStringLiteral("Vendor.cVCCode"), val));
            }
        } else if (name == QStringLiteral("qv_subsidiary.cVenCode")) {
            if (has) {
                r.exClause.sql += kNever;
                r.decClause.sql += kNever;
                add(r.vendorClause, QString(), SqlCondition{kAnd + name + QStringLiteral(" = ?"), {val}});
            }
        } else if (name == QStringLiteral("customer.cCCCode")) {
            item->LngGrouptoken = 3;
            if (has) add(r.exClause, QString(), customersOfClass(val));
            if (has) r.decClause.sql += kNever;  // provisions name no customer
        } else if (name == QStringLiteral("qv_subsidiary.cCusCode")) {
            item->LngGrouptoken = 3;
            if (has) add(r.exClause, QString(), SqlCondition{QStringLiteral(" AND yk_drawbackdetailex.cCusCode = ?"), {val}});
            if (has) r.decClause.sql += kNever;
        } else {
            item->LngGrouptoken = 3;
        }
    }
    return r;
}

SqlCondition ExpandDocTypeCondition(const QStringList &chosen) {
    QStringList codes;
    for (const QString &c : chosen) {
        const QString t = c.trimmed();
        if (!t.isEmpty() && !codes.contains(t)) codes << t;
    }
    const QSet<QString> t(codes.begin(), codes.end());
    QStringList extra;
    static const QList<std::pair<QString, QString>> split = {
        {QStringLiteral("01"), QStringLiteral("(qv_subsidiary.cVouType = '01' AND qv_subsidiary.bFlag <> 1)")},
        {QStringLiteral("011"), QStringLiteral("(qv_subsidiary.cVouType = '01' AND qv_subsidiary.bFlag = 1)")},
        {QStringLiteral("30"), QStringLiteral("(qv_subsidiary.cVouType = '30' AND qv_subsidiary.bFlag <> 1)")},
        {QStringLiteral("301"), QStringLiteral("(qv_subsidiary.cVouType = '30' AND qv_subsidiary.bFlag = 1)")},
        {QStringLiteral("70"), QStringLiteral("(qv_subsidiary.cVouType = '70' AND qv_subsidiary.bFlag <> 1)")},
        {QStringLiteral("701"), QStringLiteral("(qv_subsidiary.cVouType = '70' AND qv_subsidiary.bFlag = 1)")},
    };
    QStringList rest = codes;
    for (const auto &[code, cond] : split) {
        if (!t.contains(code)) continue;
        extra << cond;
        rest.removeAll(code);
    }
    QStringList listed;
    for (const QString &c : rest) {
        listed << c;
        if (c == QStringLiteral("32")) listed << QStringLiteral("3201");
        else if (c == QStringLiteral("25")) listed << QStringLiteral("2501");
        else if (c == QStringLiteral("05")) listed << QStringLiteral("06");
    }
    static const QList<std::pair<QString, QString>> paired = {
        {QStringLiteral("12"), QStringLiteral("调拨")}, {QStringLiteral("13"), QStringLiteral("组装")},
        {QStringLiteral("14"), QStringLiteral("拆卸")}, {QStringLiteral("15"), QStringLiteral("转换")}};
    auto sides = [&](const QString &side) {
        for (const auto &[code, bus] : paired)
            if (t.contains(code))
                extra << QStringLiteral("(qv_subsidiary.cVouType = '%1' AND substr(qv_subsidiary.cBusType, 1, 2) = '%2')").arg(side, bus);
    };
    if (!t.contains(QStringLiteral("08"))) sides(QStringLiteral("08"));
    if (!t.contains(QStringLiteral("09"))) sides(QStringLiteral("09"));

    if (listed.isEmpty()) {
        if (extra.isEmpty()) return {};
        return {QStringLiteral("(") + extra.join(QStringLiteral(" OR ")) + QLatin1Char(')'), {}};
    }
    SqlCondition c = inList(kVouType, listed);
    c.sql = QStringLiteral("(") + c.sql;
    if (!extra.isEmpty()) c.sql += QStringLiteral(" OR ") + extra.join(QStringLiteral(" OR "));
    c.sql += QLatin1Char(')');
    return c;
}

QString ExclusionText() {
    return QStringLiteral(
        " AND (NOT (qv_subsidiary.cVouType IN ('09', '11', '32', '26', '27', '28', '29') AND qv_subsidiary.iOutCost IS NULL)"
        " AND NOT (qv_subsidiary.cVouType = '20' AND COALESCE(qv_subsidiary.iAInPrice, 0) = 0"
        " AND COALESCE(qv_subsidiary.iDebitDifCost, 0) = 0 AND COALESCE(qv_subsidiary.iCreditDifCost, 0) = 0))");
}

SelectionWhere BuildSelectionWhere(filter::FilterObject &f, const FilterReading &r, const SqlCondition &rights) {
    SqlCondition base{QStringLiteral(" AND iMonth <> 0"), {}};
    const filter::SqlFragment ledger = f.GetWhereWithToken(3);
    if (!ledger.isEmpty()) add(base, kAnd, ledger);
    const filter::FilterItem *busItem = f.Item(kBusType);
    const QStringList bus = busItem ? busItem->codes() : QStringList();
    if (!bus.isEmpty()) {
        QStringList withAgency = bus;
        // consignment sales also cover the rows booked as plain agency
        if (bus.contains(QStringLiteral("委托代销")) && !bus.contains(QStringLiteral("委托"))) withAgency << QStringLiteral("委托");
        add(base, kAnd, inList(kBusType, withAgency));
    }
    const filter::FilterItem *typeItem = f.Item(kVouType);
    const QStringList types = typeItem ? typeItem->codes() : QStringList();
    const SqlCondition doc = ExpandDocTypeCondition(types);

    SqlCondition sub = base;
    SqlCondition en = base;
    if (!doc.isEmpty()) {
        add(sub, kAnd, doc);
        SqlCondition shipped = doc;
        // the goods-shipped ledger has no estimate flag: both halves of a split type apply
        shipped.sql.replace(QStringLiteral("qv_subsidiary.bFlag <> 1"), QStringLiteral("1=1"));
        shipped.sql.replace(QStringLiteral("qv_subsidiary.bFlag = 1"), QStringLiteral("1=1"));
        add(en, kAnd, shipped);
    }
    sub.sql += ExclusionText();
    if (!rights.isEmpty()) {
        add(sub, kAnd, rights);
        add(en, kAnd, rights);
    }
    add(sub, QString(), r.vendorClause);

    en.sql.replace(QStringLiteral("qv_subsidiary."), QStringLiteral("qv_ensubsidiary."));
    if (!r.vendorClause.isEmpty()) en.sql += kNever;

    SqlCondition ex = r.exClause;
    const bool exportListed = types.contains(QStringLiteral("Yk63")) ||
                              (doc.isEmpty() && (bus.isEmpty() || bus.contains(QStringLiteral("普通销售"))));
    if (!exportListed) ex.sql += kNever;
    // provisions carry no business type: listed when no type is chosen or theirs is
    SqlCondition dec = r.decClause;
    const bool provisionsListed = types.contains(QStringLiteral("47")) || (doc.isEmpty() && bus.isEmpty());
    if (!provisionsListed) dec.sql += kNever;
    if (!rights.isEmpty()) add(dec, kAnd, rights);

    SelectionWhere out;
    out.sub = sub;
    out.en = en;
    out.ex = ex;
    out.invRight = false;
    out.dec = dec;
    return out;
}

// ---- locks -----------------------------------------------------------------------------------

MutexIdentity SessionIdentity() {
    const Session &s = session();
    MutexIdentity who;
    who.station = SysInfoObj().Station();
    who.computerName = who.station + s.strSessionNo;
    if (s.gLogin) {
        who.personName = s.gLogin->cUserName().isEmpty() ? s.gLogin->cUserId() : s.gLogin->cUserName();
        if (s.gLogin->isLoggedIn()) who.session = s.gLogin->sessionNumber();
    }
    return who;
}

const QHash<QString, std::pair<QString, QString>> &PartnerBusinessTypes() {
    static const QHash<QString, std::pair<QString, QString>> paired = {
        {QStringLiteral("12"), {QStringLiteral("调拨入库"), QStringLiteral("调拨出库")}},
        {QStringLiteral("13"), {QStringLiteral("组装入库"), QStringLiteral("组装出库")}},
        {QStringLiteral("14"), {QStringLiteral("拆卸入库"), QStringLiteral("拆卸出库")}},
        {QStringLiteral("15"), {QStringLiteral("转换入库"), QStringLiteral("转换出库")}}};
    return paired;
}

void AppendTypeRows(QList<MutexRow> &rows, int group, const QString &code, const QStringList &whCodes) {
    const QString star = QStringLiteral("*");
    rows.append({group, QStringLiteral("cvoutype"), code, {}, code});
    rows.append({group, QStringLiteral("cbustype"), star, {}, star});
    rows.append({group, QStringLiteral("cwhcode"), whCodes.isEmpty() ? star : QString(), whCodes,
                 whCodes.isEmpty() ? star : whCodes.join(QLatin1Char(','))});
}

void AppendPartnerRows(QList<MutexRow> &rows, int receipt, int issue, const std::pair<QString, QString> &busTypes,
                       const QString &storedWh) {
    const QString star = QStringLiteral("*");
    rows.append({receipt, QStringLiteral("cvoutype"), QStringLiteral("08"), {}, QStringLiteral("08")});
    rows.append({receipt, QStringLiteral("cbustype"), busTypes.first, {}, busTypes.first});
    rows.append({receipt, QStringLiteral("cwhcode"), star, {}, storedWh});
    rows.append({issue, QStringLiteral("cvoutype"), QStringLiteral("09"), {}, QStringLiteral("09")});
    rows.append({issue, QStringLiteral("cbustype"), busTypes.second, {}, busTypes.second});
    rows.append({issue, QStringLiteral("cwhcode"), star, {}, storedWh});
}

QString DefaultTypeList(bool industrial) {
    return industrial ? QStringLiteral("01,011,05,08,09,10,11,12,13,14,15,20,21,22,24,25,26,27,28,29,30,301,32,35,47,61,70,701,Yk26,Yk27,Yk63")
                      : QStringLiteral("01,011,05,08,09,12,13,14,15,20,21,22,24,25,26,27,28,29,30,301,32,35,47,61,70,701,Yk26,Yk27,Yk63");
}

namespace {

struct LockRow : MutexRow {
    int granted = 1;
};

struct HeldRow {
    QString type;
    QString value;
    QString person;
    QString station;
};

bool conflicts(const LockRow &row, const HeldRow &held) {
    if (held.type.compare(row.type, Qt::CaseInsensitive) != 0) return false;
    const QString v = held.value.trimmed();
    if (row.tested == QStringLiteral("*")) return !v.isEmpty();
    if (v == QStringLiteral("*")) return true;
    if (!row.whCodes.isEmpty()) {
        // a stored list conflicts with a check naming any one of its codes, and the other way round
        for (const QString &code : v.split(QLatin1Char(',')))
            if (row.whCodes.contains(code.trimmed())) return true;
        return false;
    }
    return v == row.tested;
}

// Marks each row granted or not against the others' rows; the holder of a row that blocks the
// first refused group, or none when every group is granted.
std::optional<HeldRow> markConflicts(QList<LockRow> &rows, const QList<HeldRow> &others) {
    QHash<int, int> groupGranted;  // group -> any row granted
    QHash<int, HeldRow> groupBlocker;
    QList<int> groups;
    for (LockRow &row : rows) {
        row.granted = 1;
        for (const HeldRow &h : others)
            if (conflicts(row, h)) {
                row.granted = 0;
                if (!groupBlocker.contains(row.group)) groupBlocker.insert(row.group, h);
                break;
            }
        if (!groupGranted.contains(row.group)) groups << row.group;
        groupGranted[row.group] = std::max(groupGranted.value(row.group, 0), row.granted);
    }
    for (int g : groups)
        if (groupGranted.value(g) == 0) return groupBlocker.value(g);
    return std::nullopt;
}

// The checks' keys: a number no other user of keyed locks takes.
constexpr int kMutexKeySpace = 0x517A4D78;

// What a check waits for. A group is refused only when its document-type row conflicts, which
// takes another holder's row of the same type (or of "*"): a check keyed by the types it tests
// and stores meets every check that could refuse it or that it could refuse. A "*" document
// type, or a group without a document-type row, meets everything: it waits for all checks.
struct LockKeys {
    QStringList types;
    bool wide = false;
};

LockKeys lockKeysOf(const QList<MutexRow> &rows) {
    LockKeys k;
    QSet<int> groups, typed;
    const QString star = QStringLiteral("*");
    for (const MutexRow &r : rows) {
        groups.insert(r.group);
        if (r.type.trimmed().compare(QStringLiteral("cvoutype"), Qt::CaseInsensitive) != 0) continue;
        typed.insert(r.group);
        const QString tested = r.tested.trimmed(), stored = r.stored.trimmed();
        if (tested == star || stored == star || !r.whCodes.isEmpty()) k.wide = true;
        k.types << tested << stored;
    }
    if (typed != groups) k.wide = true;
    return k;
}

// The rows of an identity: written under its computer name and person, or carrying its session.
SqlCondition mutexRowsOf(const MutexIdentity &who) {
    return {QStringLiteral("((cComputerName = ? AND cPersonName = ?) OR (iSession IS NOT NULL AND iSession = ?))"),
            {who.computerName, who.personName, who.session}};
}

// Rows the clearing of dead sessions would take: of a session that has died, or of one no
// longer in the session table.
bool staleMutexRows(db::Connection &c) {
    if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Qv_PzMutex m WHERE m.iSession IS NOT NULL AND NOT EXISTS "
                                "(SELECT 1 FROM Oq_Session s WHERE s.iSession = m.iSession)")).toInt() > 0)
        return true;
    return !host::Users::deadSessions(c).isEmpty();
}

} // namespace

bool IfMutex(db::Connection &c, const MutexIdentity &who, QString &sFilterVouType, const QString &sFilterWhCode,
             bool industrial, const QDate &today, MutexHolder *holder) {
    QStringList types;
    for (const QString &t : sFilterVouType.split(QLatin1Char('\t')))
        if (!t.trimmed().isEmpty()) types << t.trimmed();
    if (types.isEmpty()) {
        sFilterVouType = DefaultTypeList(industrial);
        types = sFilterVouType.split(QLatin1Char(','));
    }
    QStringList whCodes;
    for (const QString &w : sFilterWhCode.split(QLatin1Char('\t')))
        if (!w.trimmed().isEmpty()) whCodes << w.trimmed();
    const QString storedWh = whCodes.isEmpty() ? QStringLiteral("*") : whCodes.join(QLatin1Char(','));

    const int n = static_cast<int>(types.size());
    QList<MutexRow> rows;
    const auto &paired = PartnerBusinessTypes();
    for (int p = 0; p < n; ++p) {
        const QString &code = types[p];
        const auto pair = paired.constFind(code);
        if (pair == paired.cend()) AppendTypeRows(rows, p, code, whCodes);
        else AppendPartnerRows(rows, p, p + 100 * (n - 1), *pair, storedWh);
    }

    return TakeMutexRows(c, who, rows, today, holder);
}

namespace {

enum class Decision { Granted, Refused };

// One decision under the keys of the checks it could meet: the others' rows are read, and only a
// granted check writes (its earlier rows replaced by the new ones). A refusal changes nothing
// here, so the keys are held for the look and no longer.
Decision decideUnderKeys(db::Connection &c, const MutexIdentity &who, const LockKeys &keys, QList<LockRow> &rows,
                         const QDate &today, std::optional<HeldRow> &blocker, bool &holdsRows) {
    db::Transaction tx(c);
    // a check waits for the checks that share a document type with it, so two overlapping
    // checks never both pass unseen, while checks of other types go on
    QList<db::Batched> look = db::keyedLockStatements(c, kMutexKeySpace, keys.types, keys.wide);
    const SqlCondition own = mutexRowsOf(who);
    // every row, this identity's marked: its earlier rows are deleted only when there are any.
    // Read after the keys are held, in the same exchange with the server: every check waits
    // once for a core under load, not once a statement
    look.append({QStringLiteral("SELECT cMutexType, cMutexValue, cPersonName, cStation, CASE WHEN %1 THEN 1 ELSE 0 END FROM Qv_PzMutex")
                     .arg(own.sql),
                 own.values});
    const db::Recordset held = c.runTogether(look).constLast();
    QList<HeldRow> others;
    holdsRows = false;
    for (const auto &r : held.rows()) {
        if (r.value(4).toInt() == 1) holdsRows = true;
        else others.append({r.value(0).toString().trimmed(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString()});
    }
    blocker = markConflicts(rows, others);
    if (blocker) {
        tx.rollback();
        return Decision::Refused;
    }
    // the writes go with the commit
    QList<db::Batched> write;
    if (holdsRows) write.append({QStringLiteral("DELETE FROM Qv_PzMutex WHERE ") + own.sql, own.values});
    if (!rows.isEmpty()) {
        QStringList values;
        db::Params params;
        for (const LockRow &row : rows) {
            values << QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?)");
            params << who.computerName << who.personName << row.group << row.type << row.stored << db::dateParam(today)
                   << row.granted << who.station << (who.session > 0 ? QVariant(who.session) : QVariant());
        }
        write.append({QStringLiteral("INSERT INTO Qv_PzMutex (cComputerName, cPersonName, iMutexGroup, cMutexType, cMutexValue, "
                                     "tMutexTime, bMutexResule, cStation, iSession) VALUES ") +
                          values.join(QStringLiteral(", ")),
                      params});
    }
    tx.commitWith(write);
    return Decision::Granted;
}

} // namespace

bool TakeMutexRows(db::Connection &c, const MutexIdentity &who, const QList<MutexRow> &request, const QDate &today,
                   MutexHolder *holder) {
    QList<LockRow> rows;
    for (const MutexRow &r : request) rows.append(LockRow{r});
    const LockKeys keys = lockKeysOf(request);
    try {
        std::optional<HeldRow> blocker;
        bool holdsRows = false;
        if (decideUnderKeys(c, who, keys, rows, today, blocker, holdsRows) == Decision::Granted) return true;
        // Before refusing: the rows of sessions that have died (a killed desk) go, then look
        // again. The liveness test reads the server's lock table, so it runs after the keys are
        // given back, and the clearing only when there is something to clear.
        if (staleMutexRows(c) && host::Users::clearDeadSessions(c).locks > 0 &&
            decideUnderKeys(c, who, keys, rows, today, blocker, holdsRows) == Decision::Granted)
            return true;
        // refused: the session holds no rows. Taking them away refuses no one, so no key is needed.
        if (holdsRows) {
            const SqlCondition own = mutexRowsOf(who);
            c.execute(QStringLiteral("DELETE FROM Qv_PzMutex WHERE ") + own.sql, own.values);
        }
        if (holder) *holder = {blocker->person, blocker->station};
        return false;
    } catch (const db::DbError &) {
        return false;
    }
}

bool IfMutex(QString &sFilterVouType, const QString &sFilterWhCode, MutexHolder *holder) {
    // the edition only picks the list locked when no type is chosen: read only then
    bool chosen = false;
    for (const QString &t : sFilterVouType.split(QLatin1Char('\t')))
        if (!t.trimmed().isEmpty()) chosen = true;
    return IfMutex(session().db(), SessionIdentity(), sFilterVouType, sFilterWhCode, !chosen && industrialEdition(),
                   QDate::currentDate(), holder);
}

void ReleaseMutex(db::Connection &c, const MutexIdentity &who) {
    const SqlCondition own = mutexRowsOf(who);
    c.execute(QStringLiteral("DELETE FROM Qv_PzMutex WHERE ") + own.sql, own.values);
}

db::Recordset LockHolders(db::Connection &c) {
    // From one holder to the next through the index of station and person: a few look-ups per
    // holder, however many rows each holds and however many the checks' churn left dead behind
    // (a scan of the table read them all). Rows without a station are few and read as they are.
    static const QString next = QStringLiteral("SELECT m.%1 FROM Qv_PzMutex m WHERE (m.cStation, m.cPersonName) > (h.s, h.p) "
                                               "ORDER BY m.cStation, m.cPersonName LIMIT 1");
    return db::preparedStatement(
               c, QStringLiteral("WITH RECURSIVE h (s, p) AS (SELECT cStation, cPersonName FROM (SELECT cStation, cPersonName "
                                 "FROM Qv_PzMutex WHERE cStation IS NOT NULL ORDER BY cStation, cPersonName LIMIT 1) f "
                                 "UNION ALL SELECT (%1), (%2) FROM h WHERE h.s IS NOT NULL) "
                                 "SELECT s AS cStation, p AS cPersonName FROM h WHERE s IS NOT NULL "
                                 "UNION ALL SELECT DISTINCT cStation, cPersonName FROM Qv_PzMutex WHERE cStation IS NULL "
                                 "ORDER BY 1, 2")
                      .arg(next.arg(QStringLiteral("cStation")), next.arg(QStringLiteral("cPersonName"))))
        ->query();
}

ClearOutcome ClearStationLocks(db::Connection &c, const QString &station, const QString &person, const QString &account,
                               int year) {
    db::Transaction tx(c);
    // a registration whose session has ended or died (a killed desk) does not keep the locks
    host::Users::clearDeadSessions(c);
    // the workbench's id is shared, so the host keeps its registrations apart from Oq_task
    const int live = c.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT cAuth_Id, cUser_Id, cStation, cAcc_Id, iYear, iSession "
                                             "FROM Oq_task UNION ALL SELECT cAuth_Id, cUser_Id, cStation, cAcc_Id, iYear, "
                                             "iSession FROM Oq_SharedTask) t LEFT JOIN Oq_user u ON u.cUser_Id = t.cUser_Id "
                                             "INNER JOIN Oq_Session s ON s.iSession = t.iSession "
                                             "WHERE (u.cUser_Name = ? OR t.cUser_Id = ?) AND t.cStation = ? AND t.cAcc_Id = ? "
                                             "AND t.iYear = ? AND t.cAuth_Id = 'QvSCPZ'"),
                              {person, person, station, account, year})
                         .toInt();
    if (live > 0) {
        tx.commit();  // the dead sessions stay cleared
        return ClearOutcome::Live;
    }
    c.execute(QStringLiteral("DELETE FROM Qv_PzMutex WHERE cStation = ? AND cPersonName = ?"), {station, person});
    tx.commit();
    return ClearOutcome::Cleared;
}

// ---- the Select ------------------------------------------------------------------------------

SelectionStart PrepareSelection(filter::ReportFilterCallback *behavior, SelectionWhere &out) {
    Session &s = session();
    filter::FilterSrv srv;
    srv.BehaviorObject = behavior;
    if (!srv.OpenFilter(s.gLogin, QString::fromLatin1(filter::DocumentSelectionId))) return {};
    const FilterReading r = ReadFilter(srv.filter());
    QString types = r.typeList;
    MutexHolder holder;
    if (!IfMutex(types, r.whList, &holder)) {
        auto &m = messages::MessageService::instance();
        QString text = m.GetText(QStringLiteral("Y6.Qv.DORVEL.APP.0506211705"));
        // the clerk learns whom to ask, as the lock list would show it
        if (!holder.person.isEmpty() || !holder.station.isEmpty())
            text += QStringLiteral("\r\n") + m.GetTextWithArgs(QStringLiteral("Y6.Qv.Pz.MutexHolder"), {holder.person, holder.station});
        return {false, text};
    }
    const SqlCondition rights = GetRightWhere(QStringLiteral("inventory.iid"), QStringLiteral("存货"), true);
    out = BuildSelectionWhere(srv.filter(), r, rights);
    s.intBillSelFlag = 1;
    return {true, {}};
}

filter::SqlFragment DocTypeChoiceQuery(const QString &language, bool industrial) {
    const QStringList listed =
        industrial ? QStringList{"05", "06", "08", "09", "10", "11", "12", "13", "14", "15", "20", "21", "22",
                                 "25", "26", "27", "28", "29", "32", "Yk26", "Yk27", "66"}
                   : QStringList{"05", "06", "08", "09", "12", "13", "14", "15", "20", "21", "22",
                                 "25", "26", "27", "28", "29", "32", "Yk26", "Yk27", "66"};
    filter::SqlFragment q;
    q.sql = QStringLiteral("SELECT VouchType.cVouchType AS cVouchType, Vx_Enum.EnumName AS cVouchName FROM VouchType "
                           "INNER JOIN Vx_Enum ON VouchType.cVouchName = Vx_Enum.EnumCode "
                           "WHERE Vx_Enum.LocaleId = ? AND Vx_Enum.EnumType = 'Qv.BillforVch' AND VouchType.cVouchType IN (") +
            placeholders(listed.size()) + QLatin1Char(')');
    q.values << language;
    for (const QString &c : listed) q.values << c;
    auto &m = messages::MessageService::instance();
    const QList<std::tuple<QString, QString, QString>> extra = {
        {"01", "Qv.BillforVch", "采购入库单(报销记账)"}, {"011", "Qv.BillforVch", "采购入库单(暂估记账)"},
        {"70", "Qv.BillforVch", "代管挂账确认单(报销记账)"}, {"701", "Qv.BillforVch", "代管挂账确认单(暂估记账)"},
        {"61", "Qv.BillforVch", "假退料单生成的回冲单"}, {"Yk63", "Qv.BillforVch", "出口退税单"},
        {"66", "Qv.VchType", "发出商品贷方调整单"}, {"47", "Qv.VchType", "跌价准备"}};
    for (const auto &[code, group, caption] : extra) {
        q.sql += QStringLiteral(" UNION SELECT CAST(? AS VARCHAR(10)), CAST(? AS VARCHAR(120))");
        q.values << code << m.GetGroupText(group, caption);
    }
    q.sql += QStringLiteral(" ORDER BY 1");
    return q;
}

QString BusinessTypeChoices() {
    return QStringLiteral("普通采购,受托代销,委外加工,一般贸易进口,进料加工,成品入库,盘盈入库,调拨入库,组装入库,拆卸入库,转换入库,降级入库,其他入库,"
                          "领料,限额领料,配比出库,假退料,直接供应,委外发料,委外倒冲,委外盘点补差,生产倒冲,生产盘点补差,调拨出库,组装出库,拆卸出库,"
                          "转换出库,盘亏出库,不合格品,其他出库,备件领用,服务配件领用,普通销售,委托代销,分期收款,签回损失,直运采购,直运销售,配件出库,配件退库");
}

QVariant SelectionFilterCallback::CallBack_FilterInit(filter::FilterObject &objFilter) {
    QString language = objFilter.LoginObj ? objFilter.LoginObj->LanguageRegion() : QString();
    if (language.isEmpty()) language = QString::fromLatin1(messages::MessageService::DefaultLanguage);
    const bool industrial = industrialEdition();
    for (filter::FilterItem *item : objFilter.items()) {
        const QString name = item->Name().toLower();
        if (name == QStringLiteral("qv_subsidiary.cvoutype")) item->setChoiceQuery(DocTypeChoiceQuery(language, industrial));
        else if (name == QStringLiteral("qv_subsidiary.cbustype")) item->setChoiceCodes(BusinessTypeChoices());
    }
    return {};
}

void SelectionFilterCallback::CallBack_ValueChange(const QString &sKey, filter::FilterObject &flt) {
    QString target, column;
    if (sKey == QStringLiteral("customer.cCCCode")) {
        target = QStringLiteral("qv_subsidiary.cCusCode");
        column = QStringLiteral("cCCCode");
    } else if (sKey == QStringLiteral("Vendor.cVCCode")) {
        target = QStringLiteral("qv_subsidiary.cVenCode");
        column = QStringLiteral("cVCCode");
    } else {
        return;
    }
    const filter::FilterItem *cls = flt.Item(sKey);
    const QString value = cls ? cls->varValue.trimmed() : QString();
    if (value.isEmpty()) {
        flt.SetReferenceCondition(target, {});
        return;
    }
    flt.SetReferenceCondition(target, {db::likeCondition(QStringLiteral("#FN[") + column + QLatin1Char(']')),
                                       {db::likeStartsWith(value)}});
}

} // namespace ledgerwick::pzsel
