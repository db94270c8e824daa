#include "xmlimport/ClsPriceJustVou.h"

#include "db/RecordsetXml.h"
#include "db/Tuning.h"
#include "db/WorkTable.h"
#include "host/ComponentFactory.h"
#include "host/HostError.h"
#include "host/HostLogin.h"
#include "suite/VoucherBusinessComponent.h"
#include "voucherform/CommonPublic.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <span>
#include <utility>

namespace bridgewell {

namespace pricevou {

using priceoptions::kByInventory;
using priceoptions::kByWarehouse;
using priceoptions::kPlanned;
using priceoptions::kRetail;
// small batches: preparing a statement costs more than linearly in its placeholders
constexpr int kLinesPerInsert = 25;

QString day(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

// A date as the sender may write it: with '-' or '/', optionally with a time.
QDate parseDate(const QString &text) {
    const QString t = text.trimmed().section(QLatin1Char(' '), 0, 0).section(QLatin1Char('T'), 0, 0);
    for (const char *f : {"yyyy-M-d", "yyyy/M/d", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid()) return d;
    }
    return {};
}

// A number as the sender writes it; false for anything else (blank, NaN, infinity).
bool parseNumber(const QString &text, double &value) {
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

// Half away from zero at the given decimals, as the decimal cast of the original rounds the
// number's shortest text (12.345 to 12.35, not the binary value's 12.34).
double roundedPrice(double v, int digits) {
    const double p = std::pow(10.0, digits);
    return std::round(v * p * (1 + 1e-12)) / p;
}

QString freeList(const QString &alias) {
    QStringList l;
    for (int n = 1; n <= 10; ++n) l << QStringLiteral("%1cFree%2").arg(alias).arg(n);
    return l.join(QStringLiteral(", "));
}

} // namespace pricevou

ClsPriceJustVou::ClsPriceJustVou(QObject *parent) : ImportFrame(parent) {
    tallow_ = host::ComponentFactory::instance().createLoaded(QStringLiteral("Tallowin.clsTallow"));
    if (!tallow_) throw host::HostError(QStringLiteral("Tallowin.clsTallow"));
}

ClsPriceJustVou::~ClsPriceJustVou() = default;

QString ClsPriceJustVou::parseErrorText() const { return QStringLiteral("解析XML时发生错误，请检查XML参数格式"); }
QString ClsPriceJustVou::noRootText() const { return QStringLiteral("zkinterface节点不存在"); }

QVariant ClsPriceJustVou::call(const char *member, QVariantList &args) {
    return host::ComponentFactory::invoke(tallow_.get(), QString::fromLatin1(member), args);
}

bool ClsPriceJustVou::GetStartEndDate(int &intMonth, int &intYear, QVariant &varStart, QVariant &varEnd) {
    const db::Recordset rs = conn().query(QStringLiteral("SELECT dBegin, dEnd FROM Oq_Period WHERE cAcc_ID = ? AND iYear = ? AND iID = ?"),
                                          {login().cAcc_Id(), intYear, intMonth});
    if (rs.isEmpty()) return false;
    varStart = pricevou::day(rs.at(0, 0).toDate());
    varEnd = pricevou::day(rs.at(0, 1).toDate());
    return true;
}

QString ClsPriceJustVou::dispatch(const std::vector<pugi::xml_node> &records) {
    // the login context of the business layer, over the frame's live session
    connPtr_ = db::ConnectionPtr(&conn(), [](db::Connection *) {});
    suite::VoucherBusinessComponent vouchers;
    QString why;
    // the session's login over the document's connection: numbering runs inside its transaction
    vouchers.Login(login().copyOn(connPtr_), why);
    commonLogin_ = vouchers.LoginContext();
    if (operation() == QLatin1String("ADD")) return importRecords(records);
    if (operation() == QLatin1String("EDIT") || operation() == QLatin1String("EMPTY")) return QString();
    return errorReply(QStringLiteral("710"), QStringLiteral("本模块暂不提供此功能"));
}

void ClsPriceJustVou::createPriceWorkTable() {
    // our tables are the connection's own: no other connection reads them (db::WorkTables::createLocal)
    work_ = std::make_unique<db::WorkTables>(conn(), voucherform::CommonPublic::instance().WorkTableSuffix());
    lineTable_.clear();
    resultTable_ = work_->name(QStringLiteral("Qv_tmpPriceJDATA_Result"));
    serviceTables_ = false;
    createBulkTables();
}

void ClsPriceJustVou::prepareServiceSave() {
    if (serviceTables_) return;
    // one pair for the whole document, emptied per record; made on the first voucher the service
    // saves alone, in the document's transaction and outside any record's savepoint (a record
    // rolled back must not take them with it)
    QString frees;
    for (int n = 1; n <= 10; ++n) frees += QStringLiteral(", cFree%1 VARCHAR(120)").arg(n);
    lineTable_ = work_->createLocal(QStringLiteral("Qv_tmpPriceJDATA"),
                                    QStringLiteral("cWhCode VARCHAR(20), cInvCode VARCHAR(60) NOT NULL, bRandom INTEGER, iCJVACost NUMERIC(38,10)") + frees);
    QVariantList keep {true, resultTable_, QVariant::fromValue(connPtr_)};
    call("KeepWorkTables", keep);
    serviceTables_ = true;
}

void ClsPriceJustVou::releaseWorkTables() {
    linesInsert_.reset();
    resetBulkInserts();
    if (!work_) return;
    // the service's tables and ours, each tried even when one before it failed, all dropped in
    // one transaction (on SQLite one sync of the disk instead of one a table)
    const std::unique_ptr<db::WorkTables> work = std::move(work_);
    db::Connection &c = conn();
    std::exception_ptr first;
    auto attempt = [&](const std::function<void()> &f) {
        try {
            db::DbError failed(db::DbError::Kind::Other, QString());
            if (!c.tryInSavepoint(f, &failed)) throw failed;
        } catch (const std::exception &) {
            if (!first) first = std::current_exception();
        }
    };
    // what a document rolled back after dropping our run's tables brought back
    QStringList back = std::exchange(runTablesBack_, {});
    QStringList ours = work->created();
    for (const QString &t : back)
        if (!ours.contains(t)) ours.prepend(t);
    // a document whose commit took our tables with it leaves nothing to do
    if (!serviceTables_ && ours.isEmpty()) return;
    db::Transaction tx(c);
    if (std::exchange(serviceTables_, false)) {
        attempt([&] {
            QVariantList release {false, resultTable_, QVariant::fromValue(connPtr_)};
            call("KeepWorkTables", release);
        });
        attempt([&] { work->drop(QStringLiteral("Qv_tmpPriceJDATA_Result")); });  // made by the service, not by us
    }
    std::reverse(ours.begin(), ours.end());
    for (const QString &table : ours) attempt([&] { db::dropTableIfExists(c, table); });
    tx.commit();
    if (first) std::rethrow_exception(first);
}

bool ClsPriceJustVou::dropRunTablesWithin() {
    if (!work_ || serviceTables_) return false;
    resetBulkInserts();
    // in the order they were made, the last first
    const QStringList bases {QStringLiteral("Qv_tmpPriceJRunHeads"), QStringLiteral("Qv_tmpPriceJRunResult"), QStringLiteral("Qv_tmpPriceJRun")};
    QStringList names;
    for (const QString &b : bases)
        if (work_->created().contains(work_->name(b))) names << work_->name(b);
    // dropped or not, a table listed here is dropped again if it is still there at the release
    runTablesBack_ = names;
    db::DbError failed(db::DbError::Kind::Other, QString());
    return conn().tryInSavepoint(
        [&] {
            for (const QString &b : bases)
                if (names.contains(work_->name(b))) work_->drop(b);
        },
        &failed);
}

void ClsPriceJustVou::checkDocument() {
    db::Connection &c = conn();
    documentRefusal_.clear();
    keepDateRefusal_.clear();
    periodStart_.clear();
    periodEnd_.clear();
    year_ = month_ = 0;
    // the first month not yet closed for costing; year and month taken from the integer period
    const QVariant first = c.scalar(QStringLiteral("SELECT MIN(COALESCE(iyPeriod, iYear * 100 + iPeriod)) FROM Dz_mend WHERE bFlag_Qv = 0"));
    if (first.isNull()) {
        documentRefusal_ = QStringLiteral("系统错误，没有设置会计期间");
    } else {
        const qint64 period = first.toLongLong();
        year_ = int(period / 100);
        month_ = int(period % 100);
        if (month_ <= 0) documentRefusal_ = QStringLiteral("系统没有期初记账");
    }
    if (documentRefusal_.isEmpty()) {
        QVariant start, end;
        GetStartEndDate(month_, year_, start, end);
        periodStart_ = start.toString();
        periodEnd_ = end.toString();
        const QString today = pricevou::day(login().CurDate());
        if (today > periodEnd_ || today < periodStart_ || login().iMonth() != month_)
            documentRefusal_ = QStringLiteral("当前日期不在当前会计月份内，不能新增价格调整单");
    }
    // the posted rows only: the end of their key, not every row of the ledger
    const QVariant kept = c.scalar(QStringLiteral("SELECT MAX(dKeepDate) FROM Qv_Subsidiary WHERE dKeepDate IS NOT NULL"));
    if (!kept.isNull() && pricevou::day(kept.toDate()) > pricevou::day(login().CurDate()))
        keepDateRefusal_ = QStringLiteral("当前日期小于最大记账日期,不能新增价格调整单");
    pricedWarehouses_ = c.scalar(QStringLiteral("SELECT COUNT(*) FROM Warehouse WHERE cWhValueStyle IN (?, ?)"), {pricevou::kPlanned, pricevou::kRetail}).toInt() > 0;
}

QString ClsPriceJustVou::checkHeader(const pugi::xml_node &header) const {
    const QString date = GetNodeText(header, "dCJVDate");
    if (!date.isEmpty() && !pricevou::parseDate(date).isValid()) return QStringLiteral("请输入正确的日期格式");
    if (!documentRefusal_.isEmpty()) return documentRefusal_;
    const QString d = pricevou::day(pricevou::parseDate(date));
    if (d > periodEnd_ || d < periodStart_) return QStringLiteral("制单日期不在当前会计月份内，不能新增价格调整单");
    if (!keepDateRefusal_.isEmpty()) return keepDateRefusal_;
    if (GetNodeText(header, "ID").isEmpty()) return QStringLiteral("调整单ID必输");
    if (GetNodeText(header, "cMaker").isEmpty()) return QStringLiteral("制单人必输");
    return {};
}

QString ClsPriceJustVou::checkVoucherLine(const pugi::xml_node &header, const Entry &e, const ItemFacts &facts) const {
    if (e.invCode.isEmpty()) return QStringLiteral("存货编码不能为空");
    const auto inv = facts.inventory.constFind(e.invCode);
    bool known = false;
    if (inv != facts.inventory.cend() && inv->valid) {
        for (const auto &row : facts.prices.value(e.invCode)) {
            bool match = true;
            for (int n = 0; n < 10 && match; ++n) match = !inv->checks[n] || row.free[n] == e.free[n];
            if (match) known = true;
        }
    }
    if (!known) return QStringLiteral("单据%1,存货编码%2或自由项不合法。").arg(GetNodeText(header, "ID"), e.invCode);
    if (basis_ == pricevou::kByInventory) {
        if (!inv->planned) return QStringLiteral("存货%1不是计划价存货。").arg(e.invCode);
        bool priced = false;
        for (const auto &row : facts.prices.value(e.invCode)) {
            bool match = true;
            for (int n = 0; n < 10 && match; ++n) match = e.free[n].isEmpty() || row.free[n] == e.free[n];
            if (match) priced = true;
        }
        if (!priced) return QStringLiteral("仓库没有全部设置计价方式或计划价/售价核算的仓库中的存货没有设置计划价！");
    } else if (!pricedWarehouses_) {
        return QStringLiteral("没有计划价法/售价法仓库。");
    }
    if (facts.closed.contains(e.invCode)) return QStringLiteral("存货已经期末处理。");
    if (e.price.isEmpty()) return QStringLiteral("调整后计划价/售价不能为空!");
    if (!e.number || e.value < 0) return QStringLiteral("数字不正确或小于零！");
    if (facts.products.contains(e.invCode)) return QStringLiteral("不能导入半成品或产成品价格调整单。");
    return {};
}

QString ClsPriceJustVou::importRecords(const std::vector<pugi::xml_node> &records) {
    try {
        QString why;
        QVariantList allow {why, QVariant::fromValue(commonLogin_), QVariant::fromValue(connPtr_)};
        if (!call("AllowAdd", allow).toBool()) {
            addItem(QString(), 999, allow[0].toString());
            return replyXml();
        }
        bool ok = false;
        priceDigits_ = std::max(0, GetAccOption(QStringLiteral("Vx"), QStringLiteral("iStrsPriDecDgt")).toInt(&ok));
        if (!ok) priceDigits_ = 0;
        basis_ = GetAccOption(QStringLiteral("Qv"), QStringLiteral("cValueStyle"));
        standardCosting_ = !GetAccOption(QStringLiteral("kj"), QStringLiteral("dKjFirstDate")).isEmpty()
                           && GetAccOption(QStringLiteral("kj"), QStringLiteral("bRLOrST")) == QLatin1String("1");
        // the work tables carry this session's number, as the service's own do; they are made
        // before the document's transaction and dropped after it: a schema change inside it would
        // make SQLite reload the schema after every record's savepoint rollback
        voucherform::CommonPublic::instance().setSession(commonLogin_->Login()->sessionNumber());
        {
            // made together: one commit (on SQLite one sync of the disk) instead of one a table
            db::Transaction made(conn());
            createPriceWorkTable();
            made.commit();
        }
        // what every voucher of the document takes from the service alike, asked once; when it
        // cannot be had, each voucher asks the service itself (and is refused on its own)
        bulkReady_ = false;
        db::DbError ignored(db::DbError::Kind::Other, QString());
        conn().tryInSavepoint(
            [&] {
                QVariantList tpl {QStringLiteral("Qv51"), QVariant::fromValue(connPtr_)};
                templateId_ = call("GetDefaultTemplateID", tpl).toInt();
                QVariantList card {22, QVariant::fromValue(connPtr_)};
                cardNumber_ = call("GetCardNum", card).toString();
                bulkReady_ = !cardNumber_.isEmpty();
            },
            &ignored);
        {
            db::Transaction tx(conn());
            checkDocument();
            const int total = int(records.size());
            int done = 0;
            // Records are read and checked in batches, each ending with a record that asks for
            // posting (a posting changes what the checks and the pricing of later records read);
            // the batch's other vouchers are written together before it, in record order.
            for (size_t from = 0; from < records.size();) {
                size_t to = from;
                std::vector<Record> batch;
                while (to < records.size()) {
                    batch.push_back(readRecord(records[to++]));
                    if (batch.back().post) break;
                }
                ItemFacts facts;
                loadFacts(batch, facts);
                std::vector<const Record *> run;
                for (Record &r : batch) {
                    checkRecord(r, facts);
                    if (r.refusal.isEmpty() && !r.post && !oneByOne_ && bulkReady_) run.push_back(&r);
                }
                std::vector<bool> saved(run.size(), false);
                if (!run.empty()) saveRun(run, facts, saved);
                size_t k = 0;
                for (const Record &r : batch) {
                    if (!r.refusal.isEmpty()) {
                        addItem(QString(), 999, r.refusal);
                    } else if (k < run.size() && run[k] == &r && saved[k++]) {
                        addItem(QStringLiteral("单据") + r.senderId, 0, QStringLiteral("成功导入："));
                    } else {
                        prepareServiceSave();
                        QString refusal;
                        if (!saveRecord(r, refusal) && !refusal.isEmpty()) addItem(QString(), 999, refusal);
                    }
                    if (++done % 50 == 0 || done == total) emit progress(done, total);
                }
                from = to;
            }
            // our run's tables go with the document's commit rather than by one of their own
            // (on SQLite a sync of the disk); no record's savepoint is rolled back after this
            const bool dropped = dropRunTablesWithin();
            faultPoint(kFaultCommit);
            tx.commit();
            // committed: the tables are gone for good
            if (dropped) runTablesBack_.clear();
        }
        // the document is in: a work table left by a failing drop is replaced by the next import
        try {
            releaseWorkTables();
        } catch (const std::exception &) {
        }
    } catch (const std::exception &e) {
        // the document is rolled back: no record may read as imported
        try {
            releaseWorkTables();
        } catch (const std::exception &) {
        }
        linesInsert_.reset();
        resetBulkInserts();
        work_.reset();
        dropSuccessItems();
        const auto *dbe = dynamic_cast<const db::DbError *>(&e);
        addItem(QStringLiteral("产生未知异常，导入失败！"), 999, firstLine(dbe ? dbe->text() : QString::fromUtf8(e.what())));
    }
    return replyXml();
}

ClsPriceJustVou::Record ClsPriceJustVou::readRecord(const pugi::xml_node &record) const {
    Record r;
    r.header = record.child("header");
    r.senderId = GetNodeText(r.header, "ID");
    for (const pugi::xml_node &n : record.child("body").children("entry")) {
        // one pass over the entry's elements, the first of each name counting as GetNodeText reads
        Entry e;
        std::array<bool, 13> seen {};
        for (pugi::xml_node f = n.first_child(); f; f = f.next_sibling()) {
            if (f.type() != pugi::node_element) continue;
            const char *name = f.name();
            QString *target = nullptr;
            size_t slot = 0;
            if (std::strcmp(name, "cInvCode") == 0) {
                target = &e.invCode;
                slot = 10;
            } else if (std::strcmp(name, "cWhCode") == 0) {
                target = &e.whCode;
                slot = 11;
            } else if (std::strcmp(name, "iCJVACost") == 0) {
                target = &e.price;
                slot = 12;
            } else if (std::strncmp(name, "cFree", 5) == 0) {
                const QByteArray digits(name + 5);
                const int k = digits.toInt();
                if (k >= 1 && k <= 10 && QByteArray::number(k) == digits) {
                    target = &e.free[size_t(k - 1)];
                    slot = size_t(k - 1);
                }
            }
            if (!target || seen[slot]) continue;
            seen[slot] = true;
            *target = GetNodeText(n, name);
        }
        e.number = pricevou::parseNumber(e.price, e.value);
        r.entries.push_back(std::move(e));
    }
    r.headerRefusal = checkHeader(r.header);
    r.post = !GetNodeText(r.header, "cAccounter").trimmed().isEmpty();
    r.voucherDate = pricevou::day(pricevou::parseDate(GetNodeText(r.header, "dCJVDate")));
    return r;
}

// The items of the records whose header passes, each look-up once for all of them.
void ClsPriceJustVou::loadFacts(const std::vector<Record> &records, ItemFacts &facts) {
    db::Connection &c = conn();
    QStringList codes;
    QSet<QString> seen;
    for (const Record &r : records) {
        if (!r.headerRefusal.isEmpty()) continue;
        for (const Entry &e : r.entries)
            if (!e.invCode.isEmpty() && !seen.contains(e.invCode)) {
                seen.insert(e.invCode);
                codes << e.invCode;
            }
    }
    if (codes.isEmpty()) return;
    facts.inventory.reserve(codes.size());
    facts.prices.reserve(codes.size());
    // The item and its price rows by one statement (a price row of an item not in Inventory is
    // never read).
    // The item's facts in one number, few columns a row: reading each value costs more than the
    // look-up itself. Bit 0 usable (not a service, a type or a PTO model), bit 1 a price row
    // joined, bit 2 a free-item flag neither 0 nor 1, bits 3 to 12 the free items it tracks
    // (these two worked out only for the few items that track any), bit 13 valued by planned
    // price, bit 14 by retail price.
    QString mask, odd, none = QStringLiteral("COALESCE(I.bCheckFree1, 0) = 0");
    for (int n = 1; n <= 10; ++n) {
        mask += QStringLiteral(" + CASE WHEN COALESCE(I.bCheckFree%1, 0) <> 0 THEN %2 ELSE 0 END").arg(n).arg(1 << (n + 2));
        odd += QStringLiteral("%1COALESCE(I.bCheckFree%2, 0) NOT IN (0, 1)").arg(n == 1 ? QString() : QStringLiteral(" OR ")).arg(n);
        if (n > 1) none += QStringLiteral(" AND COALESCE(I.bCheckFree%1, 0) = 0").arg(n);
    }
    const QString itemBits = QStringLiteral("CASE WHEN COALESCE(I.bService, 0) = 0 AND COALESCE(I.bInvType, 0) = 0 AND COALESCE(I.bPTOModel, 0) = 0 "
                                            "THEN 1 ELSE 0 END + CASE WHEN %1 THEN 0 ELSE CASE WHEN %2 THEN 4 ELSE 0 END%3 END "
                                            "+ CASE WHEN I.cValueType = ? THEN 8192 WHEN I.cValueType = ? THEN 16384 ELSE 0 END")
                                 .arg(none, odd, mask);
    // the free items of a price row in one text, a separator no XML text can hold between them;
    // NULL for a row without any (most rows: nothing to split)
    const QString sep = QString(QChar(0x1f));
    QString joined = QStringLiteral("COALESCE(F.cFree1, '')"), noFrees = QStringLiteral("F.cFree1 IS NULL");
    for (int n = 2; n <= 10; ++n) {
        joined += QStringLiteral(" || ? || COALESCE(F.cFree%1, '')").arg(n);
        noFrees += QStringLiteral(" AND F.cFree%1 IS NULL").arg(n);
    }
    QString last;
    // the items found first and their price rows joined to them: PostgreSQL would join the whole
    // of both tables before it narrows them to the codes
    eachRowViewOfCodes(c, QStringLiteral("SELECT I.cInvCode, I.bits + CASE WHEN F.cInvCode IS NULL THEN 0 ELSE 2 END, "
                                        "CASE WHEN %1 THEN NULL ELSE %2 END, F.fInvRCost FROM (SELECT I.cInvCode, %3 AS bits "
                                        "FROM Inventory I WHERE %4%5) I LEFT JOIN InvCheckFreeQv870 F ON F.cInvCode = I.cInvCode")
                             .arg(noFrees, joined, itemBits, QStringLiteral("%1"), db::plannerFence(c)),
                      QStringLiteral("I.cInvCode"), codes, [&](const db::RowView &r) {
                          const QString code = r.text(0);
                          const int bits = int(r.toInt(1));
                          if (code != last && !facts.inventory.contains(code)) {
                              ItemFacts::Inv inv;
                              inv.planned = bits & 8192;
                              inv.retail = bits & 16384;
                              inv.valid = bits & 1;
                              inv.oddChecks = bits & 4;
                              for (int n = 0; n < 10; ++n) inv.checks[size_t(n)] = (bits >> (n + 3)) & 1;
                              facts.inventory.insert(code, inv);
                          }
                          last = code;
                          if (!(bits & 2)) return;
                          ItemFacts::Price row;
                          row.price = r.value(3);
                          if (!r.isNull(2)) {
                              const QStringList parts = r.text(2).split(sep);
                              for (int n = 0; n < 10 && n < parts.size(); ++n) row.free[size_t(n)] = parts[n];
                          }
                          facts.prices[code].push_back(std::move(row));
                      }, db::Params(9, sep) << pricevou::kPlanned << pricevou::kRetail);
    QString closed;
    db::Params before {year_, month_};
    if (basis_ == pricevou::kByInventory) {
        closed = QStringLiteral("SELECT DISTINCT S.cInvCode FROM Qv_Summary S WHERE S.iperiod = 1 AND COALESCE(S.idirect, 0) = 0 "
                                "AND S.iYear = ? AND S.iMonth = ? AND %1");
    } else {
        closed = QStringLiteral("SELECT DISTINCT S.cInvCode FROM Qv_Summary S JOIN Warehouse W ON W.cWhCode = S.%1 "
                                "WHERE S.iperiod = 1 AND COALESCE(S.idirect, 0) = 0 AND S.iYear = ? AND S.iMonth = ? "
                                "AND W.cWhValueStyle IN (?, ?) AND %2")
                     .arg(basis_ == pricevou::kByWarehouse ? QStringLiteral("cWhCode") : QStringLiteral("cDepCode"), QStringLiteral("%1"));
        before << pricevou::kPlanned << pricevou::kRetail;
    }
    eachRowOfCodes(c, closed, QStringLiteral("S.cInvCode"), codes, [&](const QVector<QVariant> &r) { facts.closed.insert(r.value(0).toString()); }, before);
    if (standardCosting_)
        eachRowOfCodes(c, QStringLiteral("SELECT DISTINCT cInvCode FROM v_CO_BOMList WHERE %1"), QStringLiteral("cInvCode"), codes,
                      [&](const QVector<QVariant> &r) { facts.products.insert(r.value(0).toString()); });
}

void ClsPriceJustVou::checkRecord(Record &r, const ItemFacts &facts) const {
    QStringList refusals;
    // the accepted lines by item: a line is compared with its own item's lines only
    QHash<QString, std::vector<const Entry *>> acceptedOf;
    for (const Entry &e : r.entries) {
        // an accepted line of the item whose free items are empty or the same takes its place
        bool duplicate = false;
        const auto item = acceptedOf.constFind(e.invCode);
        for (const Entry *a : item == acceptedOf.cend() ? std::span<const Entry *const>() : std::span<const Entry *const>(*item)) {
            bool same = true;
            for (size_t n = 0; n < 10 && same; ++n) same = a->free[n].isEmpty() || a->free[n] == e.free[n];
            if (same) duplicate = true;
        }
        const QString why = r.headerRefusal.isEmpty() ? checkVoucherLine(r.header, e, facts) : r.headerRefusal;
        if (why.isEmpty() && !duplicate) {
            r.accepted.push_back(&e);
            acceptedOf[e.invCode].push_back(&e);
            continue;
        }
        QString text = QStringLiteral("单据%1导入失败：").arg(r.senderId) + why;
        if (duplicate) text += QStringLiteral("存货%1重复").arg(e.invCode);
        refusals << text;
    }
    if (!refusals.isEmpty()) r.refusal = refusals.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool ClsPriceJustVou::saveRecord(const Record &r, QString &refusal) {
    db::Connection &c = conn();
    const pugi::xml_node header = r.header;
    const QString &senderId = r.senderId;
    const std::vector<const Entry *> &accepted = r.accepted;
    const bool post = r.post;
    QString voucherDate = r.voucherDate;
    if (voucherDate.isEmpty()) voucherDate = pricevou::day(login().CurDate());
    QString saveRefusal, postFailure;
    qint64 savedId = -1;
    db::DbError failure(db::DbError::Kind::Other, QString());
    try {
        const bool kept = c.tryInSavepoint(
            [&] {
                c.execute(QStringLiteral("DELETE FROM %1").arg(lineTable_));
                for (size_t from = 0; from < accepted.size(); from += pricevou::kLinesPerInsert) {
                    const size_t to = std::min(accepted.size(), from + pricevou::kLinesPerInsert);
                    QStringList rows;
                    db::Params p;
                    for (size_t i = from; i < to; ++i) {
                        const Entry &e = *accepted[i];
                        const double v = e.value;
                        rows << QStringLiteral("('', ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
                        p << e.invCode << pricevou::roundedPrice(v, priceDigits_);
                        for (const QString &f : e.free) p << f;
                    }
                    const QString sql = QStringLiteral("INSERT INTO %1 (cWhCode, cInvCode, bRandom, iCJVACost, %2) VALUES %3")
                                            .arg(lineTable_, pricevou::freeList({}), rows.join(QStringLiteral(", ")));
                    if (int(to - from) < pricevou::kLinesPerInsert) {
                        c.execute(sql, p);
                    } else {
                        // the work table lasts the document: a full batch is prepared once
                        if (!linesInsert_) linesInsert_ = std::make_unique<db::Statement>(c, sql);
                        linesInsert_->execute(p);
                    }
                }
                QVariantList update {lineTable_, resultTable_, QVariant::fromValue(commonLogin_), QVariant::fromValue(connPtr_), -1, false};
                call("Update", update);
                QVariantList tpl {QStringLiteral("Qv51"), QVariant::fromValue(connPtr_)};
                const int templateId = call("GetDefaultTemplateID", tpl).toInt();

                const QStringList headNames {QStringLiteral("AutoId"), QStringLiteral("dCJVDate"), QStringLiteral("cMemo"), QStringLiteral("cCode"),
                                             QStringLiteral("ID"), QStringLiteral("cMaker"), QStringLiteral("cAccounter"), QStringLiteral("VT_ID"),
                                             QStringLiteral("VouchType"), QStringLiteral("cInvCode"), QStringLiteral("iCJVBCost"),
                                             QStringLiteral("iCJVACost")};
                db::Recordset headRs(headNames, {{QString(), voucherDate, GetNodeText(header, "cMemo"), QString(), -1, GetNodeText(header, "cMaker"),
                                                  QString(), QString::number(templateId), QStringLiteral("22"), QString(), 0, 0}});
                QVariantList number {QVariant::fromValue(commonLogin_), QStringLiteral("22"), QVariant::fromValue(headRs), false, true};
                headRs.setAt(0, headRs.indexOf(QStringLiteral("cCode")), call("GetVouchNum", number).toString());
                db::XmlDoc head = db::recordsetToDom(headRs);

                db::Recordset lines = c.query(QStringLiteral("SELECT * FROM %1").arg(resultTable_));
                const int mark = lines.indexOf(QStringLiteral("editprop"));
                for (int r = 0; r < lines.RecordCount(); ++r) lines.setAt(r, mark, QStringLiteral("A"));
                db::XmlDoc body = db::recordsetToDom(lines);

                QVariantList save {QVariant::fromValue(head), QVariant::fromValue(body), 2, QString(), QVariant::fromValue(connPtr_), true,
                                   QVariant::fromValue(commonLogin_)};
                if (!call("Save", save).toBool()) {
                    saveRefusal = save[3].toString();
                    throw db::DbError(db::DbError::Kind::Other, saveRefusal);
                }
                // the voucher as save read it back
                head = save[0].value<db::XmlDoc>();
                body = save[1].value<db::XmlDoc>();
                const db::Recordset saved = db::domToRecordset(head);
                savedId = saved.at(0, saved.indexOf(QStringLiteral("ID"))).toLongLong();
                if (savedId <= 0) throw db::DbError(db::DbError::Kind::Other, QStringLiteral("the saved voucher was not read back"));
                if (post) {
                    QString reason;
                    db::DbError postError(db::DbError::Kind::Other, QString());
                    const bool posted = c.tryInSavepoint(
                        [&] {
                            QVariantList account {QVariant::fromValue(head), QVariant::fromValue(body), QVariant::fromValue(commonLogin_),
                                                  QVariant::fromValue(connPtr_), true, QString()};
                            if (!call("DoAccount", account).toBool()) {
                                reason = account[5].toString();
                                throw db::DbError(db::DbError::Kind::Other, reason);
                            }
                        },
                        &postError);
                    if (!posted) postFailure = reason.isEmpty() ? firstLine(postError.text()) : reason;
                }
            },
            &failure);
        if (!kept) {
            refusal = (saveRefusal.isEmpty() ? firstLine(failure.text()) : saveRefusal) + QStringLiteral("\r\n");
            return false;
        }
    } catch (const std::exception &e) {
        // an error that is no database error: the record is undone, its number and text reported
        addItem(QStringLiteral("5"), 999, firstLine(QString::fromUtf8(e.what())));
        return false;
    }
    addItem(QStringLiteral("单据") + senderId, 0, QStringLiteral("成功导入："));
    if (!postFailure.isEmpty()) addItem(QStringLiteral("记账失败！"), 999, postFailure);
    return true;
}

} // namespace bridgewell
