/*
 * Checks opening-balance records given as XML and turns each good one into a queued insert into
 * Qv_Subsidiary. preCheck decides whether the year can take opening data at all; prepare then
 * loads the inventories, warehouses, prices and projects the records name, and importRecord judges
 * each record against those caches, works out its figures and passes it to insertOpeningRow.
 * prepare has to run before importRecord, as a code missing from the caches is refused as illegal.
 * A refusal is reported through addItem with code 101, and nothing is queued for that record.
 */
#include "xmlimport/ClsBridgewell.h"

#include "db/Catalog.h"
#include "db/Numeric.h"
#include "xmlimport/ImportValues.h"

#include <QSet>

#include <algorithm>
#include <cstring>

namespace bridgewell {

namespace {

// These are compared with values read from the account options, the inventories and the
// warehouses, so they are data, not display text, and must not be translated.
const QString kByInventory = QStringLiteral("按存货核算");
const QString kPlanned = QStringLiteral("计划价法");
const QString kRetail = QStringLiteral("售价法");
const QString kSpecific = QStringLiteral("个别计价法");

// The kind decides how an element's text is bound: Text as it stands, Date through parseDate,
// Integer by its leading number.
enum class ColumnKind { Text, Date, Integer };
struct OpeningColumn {
    // Points to a string literal, which lives as long as the program; the row's value list keeps
    // the pointer without copying the text.
    const char *column;
    ColumnKind kind;
};

// The columns an opening row may carry, by element name in lower case (mapped names included).
const QHash<QString, OpeningColumn> &openingColumns() {
    static const QHash<QString, OpeningColumn> map = [] {
        // Two element names may lead to one column: cbatch and cbatchcode both give cBatchQv, so a
        // record carrying both is refused as a repeated field.
        QHash<QString, OpeningColumn> m {
            {QStringLiteral("cwhcode"), {"cWhCode", ColumnKind::Text}},
            {QStringLiteral("cinvcode"), {"cInvCode", ColumnKind::Text}},
            {QStringLiteral("citem_class"), {"cItem_class", ColumnKind::Text}},
            {QStringLiteral("citemcode"), {"cItemCode", ColumnKind::Text}},
            {QStringLiteral("citemcname"), {"cItemCName", ColumnKind::Text}},
            {QStringLiteral("cname"), {"cName", ColumnKind::Text}},
            {QStringLiteral("dvoudate"), {"dVouDate", ColumnKind::Date}},
            {QStringLiteral("cdefine4"), {"cDefine4", ColumnKind::Date}},
            {QStringLiteral("cdefine6"), {"cDefine6", ColumnKind::Date}},
            {QStringLiteral("cdefine36"), {"cDefine36", ColumnKind::Date}},
            {QStringLiteral("cdefine37"), {"cDefine37", ColumnKind::Date}},
            {QStringLiteral("cbatch"), {"cBatchQv", ColumnKind::Text}},
            {QStringLiteral("cbatchcode"), {"cBatchQv", ColumnKind::Text}},
            {QStringLiteral("dmadedate"), {"dMadeDateqv", ColumnKind::Date}},
            {QStringLiteral("imassdate"), {"iMassDateqv", ColumnKind::Integer}},
            {QStringLiteral("dvdate"), {"dVDateqv", ColumnKind::Date}},
        };
        static const char *const freeColumns[] = {"cFree1", "cFree2", "cFree3", "cFree4", "cFree5",
                                                  "cFree6", "cFree7", "cFree8", "cFree9", "cFree10"};
        // The key is lower case for the lookup, while the column keeps its spelling for the SQL
        // text.
        for (const char *f : freeColumns) m.insert(QString::fromLatin1(f).toLower(), {f, ColumnKind::Text});
        return m;
    }();
    return map;
}

// Elements read for the row's figures, never written as columns.
bool isFigureElement(const QString &lower) {
    // cvoutype is skipped as well, because the INSERT fixes the voucher type at '34' whatever the
    // record says.
    return lower == QLatin1String("icost") || lower == QLatin1String("iquantity") || lower == QLatin1String("iprice") ||
           lower == QLatin1String("cvoutype");
}

// n counts from 1 to 10 and is not checked; callers with a zero-based index pass i + 1.
const QString &freeText(const RecordTexts &r, int n) {
    static const char *const names[] = {"cFree1", "cFree2", "cFree3", "cFree4", "cFree5", "cFree6", "cFree7", "cFree8", "cFree9", "cFree10"};
    return r.text(names[n - 1]);
}

// The text that identifies a record in the messages. Warehouse 01 and inventory A100 give both
// labelled parts with a comma between; without a warehouse the inventory part stands alone, and
// without either the key is empty.
QString recordKey(const QString &wh, const QString &inv) {
    QString key;
    if (!wh.isEmpty()) key = QStringLiteral("仓库编码：") + wh;
    if (!key.isEmpty()) key += QStringLiteral("， ");
    if (!inv.isEmpty()) key += QStringLiteral("存货编码：") + inv;
    return key;
}

} // namespace

// Tells whether an inventory has the batch or the quality flag. False also stands for an unknown
// flag, a missing inventory or no connection, so the caller has to look at lastMessage_: it is
// empty when the answer is a real one.
bool ClsBridgewell::InvCodeIsTorF(QString &cCode, QString &cType) {
    lastMessage_.clear();
    // The column name is taken from these two literals, not from the caller's text, since it goes
    // into the SQL unbound.
    const QString flag = cType.compare(QLatin1String("bInvBatch"), Qt::CaseInsensitive) == 0     ? QStringLiteral("bInvBatch")
                         : cType.compare(QLatin1String("bInvQuality"), Qt::CaseInsensitive) == 0 ? QStringLiteral("bInvQuality")
                                                                                                 : QString();
    if (flag.isEmpty()) {
        lastMessage_ = QStringLiteral("只能查询 bInvBatch 或 bInvQuality");
        return false;
    }
    // An inventory loaded by the last prepare is answered without a query, even with no connection
    // open, so the answer is as old as that load.
    const auto cached = inventory_.constFind(cCode);
    if (cached != inventory_.cend()) return flag == QLatin1String("bInvBatch") ? cached->batch : cached->quality;
    if (!conn_ready()) {
        lastMessage_ = QStringLiteral("没有打开的连接");
        return false;
    }
    const db::Recordset rs = conn().query(QStringLiteral("SELECT %1 FROM Inventory WHERE cInvCode = ?").arg(flag), {cCode});
    if (rs.isEmpty()) {
        lastMessage_ = QStringLiteral("该存货没有找到！");
        return false;
    }
    return rs.value(0).toInt() != 0;
}

// The flag's column depends on the module: Dz reads bFlag, while Qv reads bFlag_Qv. A period
// without a row counts as not closed.
bool ClsBridgewell::isPeriodClosed(const QString &module, int period) {
    const QString column = module.compare(QLatin1String("Dz"), Qt::CaseInsensitive) == 0 ? QStringLiteral("bFlag")
                                                                                          : QStringLiteral("bFlag_") + module;
    db::requirePlainIdentifier(column);
    const db::Recordset rs =
        conn().query(QStringLiteral("SELECT %1 FROM Dz_mend WHERE iPeriod = ? AND iYear = ?").arg(column), {period, year()});
    return !rs.isEmpty() && rs.value(0).toInt() != 0;
}

// Returns the first reason to refuse the whole import, or an empty text to go on. The tests form
// one chain, so the queries after the first hit are not run. The reason is also recorded, under an
// empty key as it belongs to no single record.
QString ClsBridgewell::preCheck() {
    QDate begin, end;
    bool ok = false;
    // The adjustment vouchers are tested by date, not by month number, so a start of the year is
    // needed even when the periods cannot be read; 1 January then stands in.
    if (!login().GetPeriodDates(1, begin, end, 0, ok)) begin = QDate(year(), 1, 1);
    QString refusal;
    // A missing start date and an unreadable one both count as not enabled. In the Qv_Subsidiary
    // test, rows of month 0 do not count. Type '24' counts once cPZID is set; other types count
    // unless they are 假退料 rows with a positive iAOutQuantity and a cPZID that is NULL or '0'.
    if (!parseDate(GetAccOption(QStringLiteral("Qv"), QStringLiteral("dQvStartDate"))).isValid())
        refusal = QStringLiteral("没有启用存货核算系统。");
    else if (isPeriodClosed(QStringLiteral("Qv"), 0))
        refusal = QStringLiteral("存货核算系统已经期初记账。");
    else if (!conn().query(QStringLiteral("SELECT 1 FROM Qv_Subsidiary WHERE iMonth <> 0 AND iYear = ? AND "
                                          "((cVouType <> '24' AND NOT (COALESCE(cBusType, '') = ? AND iAOutQuantity > 0 "
                                          "AND COALESCE(cPZID, '0') = '0')) OR (cVouType = '24' AND cPZID IS NOT NULL)) LIMIT 1"),
                           {year(), QStringLiteral("假退料")})
                  .isEmpty())
        refusal = QStringLiteral("已有业务数据，不能导入期初数据。");
    else if (!conn().query(QStringLiteral("SELECT 1 FROM Qv_EnSubsidiary WHERE iMonth <> 0 AND iYear = ? LIMIT 1"), {year()}).isEmpty())
        refusal = QStringLiteral("已有发出商品业务，不能导入期初数据。");
    else if (!conn().query(QStringLiteral("SELECT 1 FROM JustInVouch WHERE dJVDate >= ? LIMIT 1"), {db::dateParam(begin)}).isEmpty())
        refusal = QStringLiteral("已有调整单据，不能导入期初数据。");
    else if (!conn().query(QStringLiteral("SELECT 1 FROM CostJustVouch WHERE dCJVDate >= ? LIMIT 1"), {db::dateParam(begin)}).isEmpty())
        refusal = GetAccOption(QStringLiteral("Vx"), QStringLiteral("cSysVersion")) == QStringLiteral("商业")
                      ? QStringLiteral("已有售价调整单，不能导入期初数据。")
                      : QStringLiteral("已有计划价调整单，不能导入期初数据。");
    else if (!conn().query(QStringLiteral("SELECT 1 FROM Qv_Summary WHERE iYear = ? AND COALESCE(iperiod, 0) <> 0 AND iMonth <> 0 LIMIT 1"),
                           {year()})
                  .isEmpty())
        refusal = QStringLiteral("有存货的期末处理会计期不符，不能导入期初数据。");
    if (!refusal.isEmpty()) addItem(QString(), 101, refusal);
    return refusal;
}

// Loads in bulk what the records refer to, so that checking a record needs no query of its own.
// The inventory, warehouse and price caches are emptied first, so entries of an earlier batch do
// not remain.
void ClsBridgewell::prepare(const std::vector<pugi::xml_node> &records) {
    costingBasis_ = GetAccOption(QStringLiteral("Qv"), QStringLiteral("cValueStyle"));
    QDate end;
    bool ok = false;
    // An invalid date here switches off the upper limit for voucher dates in checkRecordDates.
    if (!login().GetPeriodDates(login().CurPeriod(), currentPeriodBegin_, end, 0, ok)) currentPeriodBegin_ = QDate();

    // Sets, because many records usually share an inventory or a warehouse and each code needs
    // looking up once.
    QSet<QString> invs, whs;
    QHash<QString, QSet<QString>> projectCodes;  // item class -> codes
    for (const pugi::xml_node &r : records) {
        invs.insert(GetNodeText(r, "cInvCode"));
        whs.insert(GetNodeText(r, "cWhCode"));
        const QString cls = GetNodeText(r, "cItem_class");
        if (!cls.isEmpty()) projectCodes[cls].insert(GetNodeText(r, "cItemCode"));
    }
    // Empty codes are not looked up; checkRecordCodes reports them record by record.
    invs.remove(QString());
    whs.remove(QString());
    const QStringList invList(invs.begin(), invs.end());

    inventory_.clear();
    // the flags in one number: fewer values to read for every inventory
    const auto invRows = rowsByCode(conn(),
                                    QStringLiteral("SELECT cInvCode, cValueType, iInvRCost, "
                                                   "CASE WHEN bService = 0 AND bInvType = 0 AND COALESCE(bPTOModel, 0) = 0 THEN 1 ELSE 0 END "
                                                   "+ 2 * bInvBatch + 4 * bInvQuality + 8 * bCheckBatch + 16 * bTrack + 32 * bFree1 + 64 * bFree2 "
                                                   "+ 128 * bFree3 + 256 * bFree4 + 512 * bFree5 + 1024 * bFree6 + 2048 * bFree7 + 4096 * bFree8 "
                                                   "+ 8192 * bFree9 + 16384 * bFree10 FROM Inventory WHERE cInvCode IN (%1)"),
                                    invList);
    for (auto it = invRows.cbegin(); it != invRows.cend(); ++it) {
        const QVector<QVariant> &v = it.value();
        // Bits as the query adds them up: 35 is 1 + 2 + 32, a valid inventory with batches and the
        // first free item. If one of the added flags is NULL the sum is NULL and reads as 0, so
        // the inventory counts as not valid.
        const int flags = v.value(3).toInt();
        Inv inv;
        inv.valueType = v.value(1);
        inv.refCost = v.value(2);
        // Set when bService and bInvType are 0 and bPTOModel is 0 or NULL; any other inventory is
        // refused like an unknown code.
        inv.valid = flags & 1;
        inv.batch = flags & 2;
        inv.quality = flags & 4;
        inv.checkBatch = flags & 8;
        inv.track = flags & 16;
        // Free item i sits at 32 shifted left by i, from 32 for the first to 16384 for the tenth.
        // These weights and those in the query have to change together.
        for (int i = 0; i < 10; ++i) inv.free[i] = flags & (32 << i);
        inventory_.insert(it.key(), inv);
    }

    warehouses_.clear();
    const auto whRows = rowsByCode(conn(), QStringLiteral("SELECT cWhCode, cWhValueStyle FROM Warehouse WHERE bInCost = 1 AND cWhCode IN (%1)"),
                                   QStringList(whs.begin(), whs.end()));
    // Warehouses with bInCost other than 1 were not selected and so look unknown later. A NULL
    // method is stored all the same, which lets checkRecordCodes tell a warehouse without a method
    // from an illegal code.
    for (auto it = whRows.cbegin(); it != whRows.cend(); ++it) warehouses_.insert(it.key(), it.value().value(1));

    freePrices_.clear();
    eachRowByCode(conn(),
                  QStringLiteral("SELECT cInvCode, cFree1, cFree2, cFree3, cFree4, cFree5, cFree6, cFree7, cFree8, cFree9, cFree10, "
                                 "fInvRCost FROM InvCheckFreeQv870 WHERE cInvCode IN (%1) ORDER BY cInvCode"),
                  invList, [&](QVector<QVariant> &row) {
                      FreePrice p;
                      // The positions follow the SELECT list: 0 is the inventory, 1 to 10 the free
                      // items, 11 the price.
                      for (int i = 0; i < 10; ++i) p.free[i] = row.value(1 + i).toString();
                      p.cost = row.value(11);
                      freePrices_[row.value(0).toString()].append(p);
                  });

    items_.load(conn(), projectCodes);
}

// Returns the first objection, or an empty text when the codes are good. method and refCost are
// complete only in the second case; after an objection they may be unset.
QString ClsBridgewell::checkRecordCodes(const RecordTexts &r, QString &method, QVariant &refCost) {
    const QString wh = r.text("cWhCode");
    const QString code = r.text("cInvCode");
    QString m;
    if (wh.isEmpty()) m += QStringLiteral("仓库编码不能为空。");
    if (code.isEmpty()) m += QStringLiteral("存货编码不能为空。");
    if (r.text("iPrice").isEmpty()) m += QStringLiteral("金额不能为空。");
    // Missing fields are collected into one message, so the user sees them together; the later
    // checks stop at the first objection.
    if (!m.isEmpty()) return m;
    const auto inv = inventory_.constFind(code);
    if (inv == inventory_.cend() || !inv->valid) return QStringLiteral("存货编码不合法。");
    const bool byInventory = costingBasis_ == kByInventory;
    // On the inventory basis the costing method belongs to the inventory; on any other basis it
    // comes from the warehouse below. The warehouse must be a known one either way.
    if (byInventory) {
        if (inv->valueType.isNull()) return QStringLiteral("该存货没有设置计价方式。");
        method = inv->valueType.toString();
    }
    refCost = inv->refCost;
    for (int i = 0; i < 10; ++i)
        if (inv->free[i] && freeText(r, i + 1).isEmpty()) return QStringLiteral("设置自由项的存货必须输入自由项。");
    const auto whRow = warehouses_.constFind(wh);
    if (whRow == warehouses_.cend()) return QStringLiteral("仓库编码不合法。");
    if (!byInventory) {
        if (whRow->isNull()) return QStringLiteral("该仓库没有设置计价方式。");
        method = whRow->toString();
    }
    static const QStringList batchMethods {QStringLiteral("全月平均法"), QStringLiteral("移动平均法"), QStringLiteral("先进先出法"),
                                           QStringLiteral("后进先出法")};
    // A batch number is demanded for these four methods alone; the planned-price, retail-price and
    // specific methods pass without one here.
    if (batchMethods.contains(method) && inv->checkBatch && r.text("cBatchCode").isEmpty())
        return QStringLiteral("批次核算的存货未录入批号，不允许导入。");
    const QString cls = r.text("cItem_class");
    const QString item = r.text("cItemCode");
    // Item class and project come as a pair: both empty is allowed, one without the other is
    // refused.
    if (!cls.isEmpty()) {
        if (item.isEmpty()) return QStringLiteral("没有录入项目。");
        const ItemArchive::ItemClass *ic = items_.itemClass(cls);
        if (!ic) return QStringLiteral("项目大类不合法。");
        if (!ic->tableKnown) return QStringLiteral("项目大类的项目表不合法。");
        if (!items_.project(*ic, item)) return QStringLiteral("项目不合法。");
    } else if (!item.isEmpty()) {
        return QStringLiteral("没有录入项目大类。");
    }
    return {};
}

// Expects a record that checkRecordCodes has passed, as inv must be that record's inventory.
// Returns the first objection, or an empty text.
QString ClsBridgewell::checkRecordDates(const RecordTexts &r, const Inv &inv) {
    // The limit itself is refused too: 1949-01-01 fails and 1949-01-02 passes.
    const QDate floor(1949, 1, 1);
    const QString vouDate = r.text("dVouDate");
    if (!vouDate.isEmpty()) {
        const QDate d = parseDate(vouDate);
        if (!d.isValid()) return QStringLiteral("入库日期日期不合法！");
        if (d <= floor) return QStringLiteral("入库日期日期输入不合法");
        // The date has to lie before the current period: with a period starting on 2024-03-01,
        // 2024-02-29 passes and 2024-03-01 does not.
        if (currentPeriodBegin_.isValid() && d >= currentPeriodBegin_) return QStringLiteral("入库日期必须小于本系统启用日期！");
    }
    static const struct {
        const char *element;
        const char *name;
    } defines[] = {{"cDefine4", "表头自定义项4"}, {"cDefine6", "表头自定义项6"}, {"cDefine36", "表体自定义项15"}, {"cDefine37", "表体自定义项16"}};
    for (const auto &f : defines) {
        const QString t = r.text(f.element);
        if (t.isEmpty()) continue;
        const QDate d = parseDate(t);
        if (!d.isValid()) return QString::fromUtf8(f.name) + QStringLiteral("日期不合法！");
        if (d <= floor) return QString::fromUtf8(f.name) + QStringLiteral("日期输入不合法");
    }
    const QString batch = r.text("cBatchCode");
    if (!batch.isEmpty()) {
        // A batch number on an inventory without batches is an error, not ignored.
        if (!inv.batch) return QStringLiteral("不是批次管理的存货！");
        if (batch.size() > 60) return QStringLiteral("批次超长！");
    }
    const QString made = r.text("dMadeDate");
    const QString expiry = r.text("dVDate");
    // The two dates are compared as a pair. An expiry equal to the production date is refused as
    // well, since v <= m covers it.
    if (inv.quality && !made.isEmpty() && !expiry.isEmpty()) {
        const QDate m = parseDate(made), v = parseDate(expiry);
        if (!m.isValid()) return QStringLiteral("生产日期不合法！");
        if (m <= floor) return QStringLiteral("生产日期输入不合法");
        if (!v.isValid()) return QStringLiteral("失效日期不合法！");
        if (v <= floor) return QStringLiteral("失效日期输入不合法");
        if (v <= m) return QStringLiteral("生产日期大于失效日期");
    }
    // One of the two dates is enough for a refusal when the inventory does not track quality.
    if (!inv.quality && (!made.isEmpty() || !expiry.isEmpty())) return QStringLiteral("不是保质期管理的存货");
    return {};
}

// Takes one record from its codes through its dates and figures to the queued insert. Each check
// returns at its first objection, so a bad record gives one message.
void ClsBridgewell::importRecord(const pugi::xml_node &record) {
    const RecordTexts r(record);
    const QString key = recordKey(r.text("cWhCode"), r.text("cInvCode"));
    QString method;
    QVariant refCost;
    QString m = checkRecordCodes(r, method, refCost);
    if (!m.isEmpty()) return addItem(key, 101, m);
    // checkRecordCodes has proved the entry exists, so the operator does not add an empty one. The
    // reference holds as long as inventory_ is left unchanged.
    const Inv &inv = inventory_[r.text("cInvCode")];
    m = checkRecordDates(r, inv);
    if (!m.isEmpty()) return addItem(key, 101, m);

    const double qty = leadingNumber(r.text("iQuantity"));
    double amount = leadingNumber(r.text("iPrice"));
    double unitCost = 0, debit = 0, credit = 0;
    // A chain in which the first refusal wins. Methods other than planned and retail price take
    // the unit cost from the record and keep its amount as given, with no differences; the last
    // branch takes the price from the archives.
    if (qty < 0 && method == kSpecific) m = QStringLiteral("个别计价法不允许录入负数量。");
    else if (qty < 0 && inv.track) m = QStringLiteral("跟踪型管理的存货不允许录入负数量。");
    else if (!refCost.isNull() && refCost.toDouble() < 0) m = QStringLiteral("单价必须大于等于零。");
    else if (method != kPlanned && method != kRetail) unitCost = leadingNumber(r.text("iCost"));
    else if (qty == 0) m = QStringLiteral("计划价/售价法不允许导入数量为0的期初数据。");
    else {
        // a price of the inventory's free items replaces the catalogue's
        for (const FreePrice &p : freePrices_.value(r.text("cInvCode"))) {
            // An empty free item in the price row matches anything: a row with cFree1 red and the
            // rest empty fits each record whose cFree1 is red. The first fitting row is taken.
            bool match = true;
            for (int i = 0; i < 10 && match; ++i) match = p.free[i].isEmpty() || p.free[i] == freeText(r, i + 1);
            if (match) {
                // The fitting row's price counts even when it is NULL; the record is then refused
                // for want of a price, without going back to the catalogue's.
                refCost = p.cost;
                break;
            }
        }
        if (refCost.isNull())
            m = QStringLiteral("请在存货目录中录入该存货的") + (method == kPlanned ? QStringLiteral("计划单价。") : QStringLiteral("售价。"));
        else {
            unitCost = refCost.toDouble();
            // The row is valued at the set price and the gap to the given amount goes into a
            // difference. Planned price 10, quantity 5 and amount 52 store 50 with a debit
            // difference of 2; retail price 12 with the same figures stores 60 with a credit
            // difference of 8. A gap the other way gives a negative difference.
            const double priced = db::roundHalfAway(unitCost * qty, 2);
            const double given = db::roundHalfAway(amount, 2);
            if (method == kPlanned) debit = given - priced;
            else credit = priced - given;
            amount = priced;
        }
    }
    // Catches a negative iCost from the record and a negative free-item price, neither of which
    // the earlier test on the catalogue's price has seen.
    if (m.isEmpty() && unitCost < 0) m = QStringLiteral("单价必须大于等于零。");
    if (!m.isEmpty()) return addItem(key, 101, m);

    insertOpeningRow(r, key, qty, unitCost, amount, debit, credit);
}

// Collects the columns and values of the row, then queues the insert. An element that is not
// allowed or comes twice returns before anything is queued, so no partial row results.
void ClsBridgewell::insertOpeningRow(const RecordTexts &r, const QString &key, double qty, double unitCost, double amount,
                                     double debitDif, double creditDif) {
    std::vector<std::pair<const char *, QVariant>> values {{"iYear", year()}};
    // Compares target columns, not element names, so two elements that map to one column are
    // caught as well.
    const auto seen = [&](const char *column) {
        return std::any_of(values.cbegin(), values.cend(), [&](const auto &v) { return std::strcmp(v.first, column) == 0; });
    };
    const auto &allowed = openingColumns();
    // the project's names come from the archives, whether the record carries them or not
    const QString cls = r.text("cItem_class");
    QString className, projectName;
    if (const ItemArchive::ItemClass *ic = cls.isEmpty() ? nullptr : items_.itemClass(cls)) {
        className = ic->name.toString();
        if (const QVariant *name = items_.project(*ic, r.text("cItemCode"))) projectName = name->toString();
    }
    // Walks the record's own elements, so the order of the columns follows the XML. Text and
    // comment nodes between them are passed over.
    for (pugi::xml_node e = r.node().first_child(); e; e = e.next_sibling()) {
        if (e.type() != pugi::node_element) continue;
        const QString name = QString::fromUtf8(e.name());
        const QString lower = name.toLower();
        if (isFigureElement(lower)) continue;
        const auto col = allowed.constFind(lower);
        if (col == allowed.cend()) return addItem(key, 101, QStringLiteral("期初数据不能导入字段 %1。").arg(name.left(60)));
        if (seen(col->column)) return addItem(key, 101, QStringLiteral("字段 %1 重复。").arg(name.left(60)));
        QString text = r.text(e.name());
        // With an item class given, the archive's names replace whatever the record carries, so
        // the stored names agree with the codes.
        if (!cls.isEmpty() && std::strcmp(col->column, "cItemCName") == 0) text = className;
        if (!cls.isEmpty() && std::strcmp(col->column, "cName") == 0) text = projectName;
        QVariant v;
        if (text.isEmpty()) v = db::nullParam();
        else if (col->kind == ColumnKind::Date) v = db::dateParam(parseDate(text));
        else if (col->kind == ColumnKind::Integer) v = qint64(leadingNumber(text));
        else v = text;
        values.emplace_back(col->column, std::move(v));
    }
    // Adds the two names when the record had no element for them; the seen test keeps a column
    // from being listed twice.
    if (!cls.isEmpty()) {
        for (const auto &[column, name] : {std::pair {"cItemCName", className}, std::pair {"cName", projectName}})
            if (!seen(column)) values.emplace_back(column, name.isEmpty() ? db::nullParam() : QVariant(name));
    }
    // Zero amounts and differences are stored as NULL rather than 0.
    const auto orNull = [](double x) { return x == 0 ? db::nullParam() : QVariant(x); };
    // With a quantity of 0 the quantity and unit cost columns are left out altogether, and the row
    // carries an amount alone.
    if (qty != 0) {
        values.emplace_back("iAInQuantity", qty);
        values.emplace_back("iInCost", unitCost);
        values.emplace_back("iAInPrice", amount);
    } else {
        values.emplace_back("iAInPrice", orNull(amount));
    }
    // Rounded once more because subtracting two rounded doubles can leave a tiny remainder: 52.10
    // less 50.00 is not exactly 2.10 in binary.
    values.emplace_back("iDebitDifCost", orNull(db::roundHalfAway(debitDif, 2)));
    values.emplace_back("iCreditDifCost", orNull(db::roundHalfAway(creditDif, 2)));

    // one statement for each list of columns and its empty values, which are written into its
    // text with the fixed ones: fewer values to bind
    QByteArray shape;
    db::Params bound;
    // Builds the key and the bound values in one pass, so their order agrees with the
    // placeholders. iYear and cWhCode set with cBatchQv empty give "iYear1cWhCode1cBatchQv0": two
    // values are bound and the third is written as NULL.
    for (const auto &[column, v] : values) {
        shape += column;
        shape += v.isNull() ? '0' : '1';
        if (!v.isNull()) bound << v;
    }
    // A reference into the cache, so the statement made below is kept for the next row of the same
    // shape. Records whose elements come in another order get a statement of their own.
    auto &stmt = inserts_[shape];
    if (!stmt) {
        QStringList columns, holes;
        for (const auto &[column, v] : values) {
            columns << QString::fromLatin1(column);
            holes << (v.isNull() ? QStringLiteral("NULL") : QStringLiteral("?"));
        }
        stmt = std::make_shared<db::Statement>(conn(), QStringLiteral("INSERT INTO Qv_Subsidiary (cVouType, bRdFlag, cBusType, %1) "
                                                                      "VALUES ('34', 1, 'EAI', %2)")
                                                           .arg(columns.join(QLatin1Char(',')), holes.join(QLatin1Char(','))));
    }
    // The insert does not run here but when the queue is worked off. The lambda holds its own copy
    // of the values and a share in the statement, so both outlast this call.
    queueWrite(key, [stmt, bound] { stmt->execute(bound); });
}

} // namespace bridgewell
