#include "opening/QcRowEdit.h"

#include "db/Tuning.h"
#include "opening/QcRowStore.h"
#include "suite/OpeningProcedures.h"

#include <algorithm>

namespace ledgerwick::qc {

namespace {

QStringList distinctCodes(const QStringList &codes) {
    QStringList out;
    for (const QString &code : codes) out << code.trimmed();
    out.removeAll(QString());
    out.removeDuplicates();
    return out;
}

// upper() of both engines folds ASCII letters only.
QString asciiUpper(const QString &s) {
    QString out = s;
    for (QChar &ch : out)
        if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) ch = QChar(ch.unicode() - 32);
    return out;
}

bool flagOf(const QVariant &v) { return !v.isNull() && v.toInt() != 0; }

QString textOf(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// The free-item switches 1 to 10, batch and shelf life of an inventory as the bits of one number:
// one value per row instead of twelve.
QString switchBits() {
    QStringList bits;
    const char *const names[] = {"bFree1", "bFree2", "bFree3", "bFree4", "bFree5", "bFree6",
                                 "bFree7", "bFree8", "bFree9", "bFree10", "bInvBatch", "bInvQuality"};
    for (int k = 0; k < 12; ++k) bits << QStringLiteral("CASE WHEN i.%1 <> 0 THEN %2 ELSE 0 END").arg(QLatin1String(names[k])).arg(1 << k);
    return QLatin1Char('(') + bits.join(QStringLiteral(" + ")) + QLatin1Char(')');
}

// The year's inventory-account set-up rows that can apply in the warehouse, read once; each
// inventory then takes the first that applies in the order of the single look-up: rows of the
// inventory itself, longer class prefixes first, the warehouse's own rows before the shared ones,
// then the earliest. The answer of a class serves every inventory of that class.
class HeadRows {
public:
    HeadRows(db::Connection &c, int year, const QString &whCode) {
        const db::Recordset rs = c.query(QStringLiteral("SELECT AutoID, cInvCode, cInvCCode, cWhCode, cInvHead FROM Qv_HeadSet WHERE iYear = ? "
                                                        "AND COALESCE(cInvHead, '') <> '' AND (COALESCE(cWhCode, '') = '' OR cWhCode = ?)"),
                                         {year, whCode});
        for (const auto &row : rs.rows()) {
            const Head h{row.value(0).toLongLong(), textOf(row.value(2)).size(), textOf(row.value(3)).isEmpty(),
                         textOf(row.value(4)).trimmed()};
            const QString inv = textOf(row.value(1));
            const QString cls = textOf(row.value(2));
            if (!inv.isEmpty()) keep(byInventory_, inv, h);
            else if (!cls.isEmpty()) keep(byClass_, cls, h);
        }
    }

    QString of(const QString &invCode, const QString &invClass) {
        if (const auto own = byInventory_.constFind(invCode); own != byInventory_.constEnd()) return own->head;
        if (byClass_.isEmpty()) return {};
        auto known = classAnswer_.constFind(invClass);
        if (known == classAnswer_.constEnd()) {
            QString head;
            for (qsizetype n = invClass.size(); n > 0; --n)
                if (const auto it = byClass_.constFind(invClass.left(n)); it != byClass_.constEnd()) {
                    head = it->head;
                    break;
                }
            known = classAnswer_.insert(invClass, head);
        }
        return *known;
    }

private:
    struct Head {
        qint64 id = 0;
        qsizetype classLength = 0;
        bool shared = false;  // no warehouse of its own
        QString head;
        bool before(const Head &o) const {
            if (classLength != o.classLength) return classLength > o.classLength;
            if (shared != o.shared) return !shared;
            return id < o.id;
        }
    };
    static void keep(QHash<QString, Head> &best, const QString &key, const Head &h) {
        auto it = best.find(key);
        if (it == best.end()) best.insert(key, h);
        else if (h.before(*it)) *it = h;
    }
    QHash<QString, Head> byInventory_, byClass_;
    QHash<QString, QString> classAnswer_;
};

} // namespace

// ---- deleting --------------------------------------------------------------------------------

int DeleteOpeningRow(db::Connection &c, qint64 id, int year, const QString &invCode) {
    c.BeginTrans();
    try {
        c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_STSub WHERE iQvSubID = ?"), {id});
        const int removed = c.execute(
            QStringLiteral("DELETE FROM Qv_Subsidiary WHERE AutoID = ? AND cVouType = '34' AND iMonth = 0"), {id});
        suite::Qv_SP_Wj_DeleteQCDifNoJC(c, year, invCode);
        c.CommitTrans();
        return removed;
    } catch (...) {
        if (c.inTransaction()) c.RollbackTrans();
        throw;
    }
}

// ---- the whole-grid check --------------------------------------------------------------------

QString CheckGridRows(const QVector<GridCheckRow> &rows, const std::array<bool, 10> &freeInUse, bool specificLabel,
                      bool fifoLabel) {
    // per inventory code (exact text): whether an earlier row was negative, and non-negative
    QHash<QString, std::pair<bool, bool>> signs;
    for (int r = 0; r < rows.size(); ++r) {
        const GridCheckRow &row = rows[r];
        const bool negative = row.quantity < 0;
        if (negative && specificLabel) return QStringLiteral("Y6.Qv.Kovin.00547");
        for (int k = 0; k < 10; ++k)
            if (freeInUse[size_t(k)] && row.freeUsed[size_t(k)] && row.freeEmpty[size_t(k)]) return QStringLiteral("Y6.Qv.Kovin.00548");
        auto &seen = signs[row.invCode];
        if (fifoLabel && r >= 1 && (negative ? seen.second : seen.first)) return QStringLiteral("Y6.Qv.Kovin.00560");
        (negative ? seen.first : seen.second) = true;
    }
    return {};
}

QHash<QString, std::array<bool, 10>> InventoryFreeFlags(db::Connection &c, const QStringList &codes) {
    QHash<QString, std::array<bool, 10>> out;
    const QStringList distinct = distinctCodes(codes);
    if (distinct.isEmpty()) return out;
    const db::Recordset rs = c.query(QStringLiteral("SELECT cInvCode, bFree1, bFree2, bFree3, bFree4, bFree5, bFree6, bFree7, "
                                                    "bFree8, bFree9, bFree10 FROM Inventory WHERE cInvCode IN (SELECT code FROM ") +
                                         db::codeListRows(c) + QStringLiteral(" x)"),
                                     {CodeRowsParam(distinct)});
    for (const auto &row : rs.rows()) {
        std::array<bool, 10> f{};
        for (int i = 0; i < 10; ++i) f[size_t(i)] = flagOf(row.value(1 + i));
        out.insert(row.value(0).toString().trimmed(), f);
    }
    return out;
}

// ---- the multi-select fill -------------------------------------------------------------------

QVector<QPair<int, bool>> CellsOpenTo(const RowInventory &row) {
    const bool planned = isPlannedValueType(row.valueType);
    QVector<QPair<int, bool>> open;
    open.reserve(20);
    for (int i = 0; i < 10; ++i) open.append({ColFirstFree + i, row.freeInUse[size_t(i)] && row.freeUsed[size_t(i)]});
    for (int col : {int(ColUnitCost), int(ColAmount)}) open.append({col, !planned});
    open.append({39, row.batch});
    if (row.shelfLife) {
        for (int col : {40, 43}) open.append({col, true});
    } else {
        for (int col = 40; col <= 43; ++col) open.append({col, false});
    }
    return open;
}

void FillCostCells(QStringList &cells, const RowInventory &row, const RowLookups &look) {
    const InvRecord &inv = row.inv;
    auto set = [&](int col, const QString &t) {
        if (col < cells.size()) cells[col] = t;
    };
    auto cell = [&](int col) { return cells.value(col); };
    if (isPlannedValueType(row.valueType)) {
        std::array<QString, 10> free;
        for (int i = 0; i < 10; ++i) free[size_t(i)] = cell(ColFirstFree + i);
        if (const std::optional<db::Decimal> cost = look.plannedCost(free)) {
            set(ColUnitCost, formatHash(*cost, row.priceDec));
            if (isNumericText(cell(ColQuantity))) set(ColAmount, formatMoney(valueOf(cell(ColUnitCost)) * valueOf(cell(ColQuantity))));
            set(ColPlanCost, cell(ColUnitCost));
            set(ColPlanMoney, cell(ColAmount));
        } else {
            // no planned cost: nothing of the previous inventory's cost stays
            for (int col = ColUnitCost; col <= ColPlanMoney; ++col) set(col, QString());
        }
    } else {
        const db::Decimal price = inv.salePrice.isNull() ? db::Decimal() : db::Decimal::fromVariant(inv.salePrice);
        set(ColUnitCost, formatHash(price, row.priceDec));
        if (inv.salePrice.isNull()) set(ColAmount, formatHash(db::Decimal(), row.priceDec));
        else if (isNumericText(cell(ColQuantity)))
            set(ColAmount, formatMoney(valueOf(cell(ColUnitCost)) * valueOf(cell(ColQuantity))));
        // planned figures belong to planned stock only
        set(ColPlanCost, QString());
        set(ColPlanMoney, QString());
    }
}

QVector<QPair<int, bool>> FillCellsFromInventory(QStringList &cells, const RowInventory &row, const RowLookups &look) {
    const InvRecord &inv = row.inv;
    auto set = [&](int col, const QString &t) {
        Q_ASSERT(col <= kLastInventoryColumn);
        if (col < cells.size()) cells[col] = t;
    };
    auto cell = [&](int col) { return cells.value(col); };
    set(ColInvCode, inv.code);
    set(2, inv.name);
    set(3, inv.addCode);
    set(4, inv.std);
    set(5, inv.unit);
    for (int i = 0; i < 16; ++i) set(16 + i, inv.defines.value(i));
    set(32, inv.replaceItem);
    set(41, inv.massDate.isNull() ? QString() : inv.massDate.toString());
    const QString unit = inv.massUnit.isNull() ? QString() : inv.massUnit.toString().trimmed();
    if (unit == QLatin1String("0")) set(42, QString());
    else if (unit == QLatin1String("1") || unit == QLatin1String("2") || unit == QLatin1String("3")) set(42, look.massUnitText(unit));

    FillCostCells(cells, row, look);

    // a closed cell holds nothing, but for the cost cells of planned stock: they show its planned cost
    const QVector<QPair<int, bool>> open = CellsOpenTo(row);
    for (const auto &[col, on] : open)
        if (!on && col != ColUnitCost && col != ColAmount) set(col, QString());
    if (cell(50).isEmpty()) {
        const QString account = look.account();
        if (!account.isEmpty()) {
            set(50, account);
            set(51, look.accountName(account));
        }
    }
    return open;
}

FillSet LoadFillSet(db::Connection &c, const QStringList &codes, const FillContext &ctx) {
    FillSet set;
    const QStringList distinct = distinctCodes(codes);
    set.freeInUse = FreeItemsInUse(c);
    if (distinct.isEmpty()) return set;
    // A chosen code with which another usable code begins sends the cell to its own search. Each
    // usable code is looked up by its beginnings of the chosen codes' lengths: no sort of them all.
    {
        const db::Recordset rs = c.query(QStringLiteral("SELECT upper(cInvCode) FROM Inventory WHERE bService = 0 AND bInvType = 0 "
                                                        "AND (dEDate IS NULL OR dEDate > ?)"),
                                         {db::dateParam(ctx.loginDate)});
        QHash<QString, int> starting;  // a chosen code in capitals: the usable codes that begin with it
        starting.reserve(distinct.size());
        QStringList uppers;
        uppers.reserve(distinct.size());
        QVector<int> lengths;
        for (const QString &code : distinct) {
            uppers << asciiUpper(code);
            starting.insert(uppers.last(), 0);
            if (!lengths.contains(int(uppers.last().size()))) lengths << int(uppers.last().size());
        }
        for (const auto &row : rs.rows()) {
            const QString usable = row.value(0).toString();
            for (int length : lengths) {
                if (length > usable.size()) continue;
                const auto it = starting.find(length == usable.size() ? usable : usable.left(length));
                if (it != starting.end()) ++*it;
            }
        }
        for (qsizetype i = 0; i < distinct.size(); ++i)
            if (starting.value(uppers[i]) > 1) set.ambiguous.insert(distinct[i]);
    }

    QcRowStore store(c);
    // outside costing by inventory one method serves every row of the fill
    const bool byInventory = ctx.valueStyle != QStringLiteral("按仓库核算") && ctx.valueStyle != QStringLiteral("按部门核算");
    const QString sharedType = byInventory ? QString() : store.rowValueType(ctx.valueStyle, ctx.whCode, QString(), QString());
    // the default account, by the same order as the single look-up
    HeadRows heads(c, ctx.year, ctx.whCode);

    // the usable ones with their switches, each row kept where it is read
    set.byCode.reserve(distinct.size());
    ForEachInventory(c, distinct, ctx.loginDate,
                     switchBits() + QStringLiteral(", i.cInvCCode"),
                     [&](InvRecord &&inv, const QVariant *sw) {
                         const QString code = inv.code;
                         const QString own = inv.valueType.toString();
                         InvFillData d;
                         d.ownValueType = own;
                         d.valueType = byInventory ? own : sharedType;
                         const int bits = sw[0].toInt();
                         for (int k = 0; k < 10; ++k) d.freeUsed[size_t(k)] = bits & (1 << k);
                         d.batch = bits & (1 << 10);
                         d.shelfLife = bits & (1 << 11);
                         d.account = heads.of(code, textOf(sw[1]));
                         d.inv = std::move(inv);
                         set.byCode.emplace(code, std::move(d));
                     });

    // the planned cost of a row whose free items are all empty, for the rows valued at planned
    // or retail price: no other row looks at it
    QStringList plannedCodes;
    for (auto it = set.byCode.cbegin(); it != set.byCode.cend(); ++it)
        if (isPlannedValueType(it->valueType)) plannedCodes << it.key();
    if (!plannedCodes.isEmpty()) {
        const db::Recordset planned = c.query(
            QStringLiteral("SELECT v.cInvCode, MAX(v.fInvRCost) FROM InvCheckFreeQv870 v WHERE v.cInvCode IN (SELECT code FROM ") + db::codeListRows(c) +
                QStringLiteral(" x) AND v.fInvRCost IS NOT NULL AND COALESCE(v.cFree1, '') = '' AND COALESCE(v.cFree2, '') = '' "
                               "AND COALESCE(v.cFree3, '') = '' AND COALESCE(v.cFree4, '') = '' AND COALESCE(v.cFree5, '') = '' "
                               "AND COALESCE(v.cFree6, '') = '' AND COALESCE(v.cFree7, '') = '' AND COALESCE(v.cFree8, '') = '' "
                               "AND COALESCE(v.cFree9, '') = '' AND COALESCE(v.cFree10, '') = '' GROUP BY v.cInvCode"),
            {CodeRowsParam(plannedCodes)});
        for (const auto &row : planned.rows()) {
            const auto d = set.byCode.find(row.value(0).toString().trimmed());
            if (d != set.byCode.end()) d->plannedCost = db::Decimal::fromVariant(row.value(1));
        }
    }

    // the methods of chosen codes that are no usable inventory: only these need a read of their own
    QStringList others;
    for (const QString &code : distinct)
        if (!set.byCode.contains(code)) others << code;
    if (!others.isEmpty()) {
        const db::Recordset own = c.query(QStringLiteral("SELECT cInvCode, cValueType FROM Inventory WHERE cInvCode IN (SELECT code FROM ") +
                                              db::codeListRows(c) + QStringLiteral(" x)"),
                                          {CodeRowsParam(others)});
        for (const auto &row : own.rows())
            set.otherValueType.insert(row.value(0).toString().trimmed(), row.value(1).isNull() ? QString() : row.value(1).toString().trimmed());
    }
    return set;
}

} // namespace ledgerwick::qc
