#include "ledger/clsPZ.h"

#include "db/DatabaseHelper.h"
#include "db/Numeric.h"
#include "db/StatementCache.h"
#include "ledger/LedgerPub.h"
#include "messages/MessageService.h"

#include <optional>

namespace ledger {

namespace {
clsPZ::Presenter &presenter() {
    static clsPZ::Presenter p;
    return p;
}
QString msg(const char *key) { return messages::MessageService::instance().GetText(QString::fromLatin1(key)); }
} // namespace

void clsPZ::setPresenter(Presenter p) { presenter() = std::move(p); }

namespace {
clsPZ::Viewer &viewer() {
    static clsPZ::Viewer v;
    return v;
}
} // namespace

void clsPZ::setViewer(Viewer v) { viewer() = std::move(v); }

db::Connection &clsPZ::connection() const {
    if (!pub_ || !pub_->helper() || !pub_->helper()->isOpen())
        throw db::DbError::raised(db::DbError::ComponentRefused, QStringLiteral("GzPz.clsPZ"),
                                  msg("Y6.Qv.Pz.NoLedger"));
    return pub_->helper()->Connection();
}

void clsPZ::StartUpPz(const QString &module, const QString &, int mode, const QString &, const QVariantList &more,
                      bool &done) {
    if (mode == 3) {
        module_ = module;
        viewMark_ = more.value(3).toString().trimmed();
        viewYear_ = more.value(4).toInt();
        viewLines_ = connection().query(
            QStringLiteral("SELECT iPeriod, cSign, iNo_Id, inid, dBill_Date, cDigest, cCode, md, mc, nd_s, nc_s, cBook FROM dz_AccVouch "
                           "WHERE cOutNo_Id = ? AND iYear = ? ORDER BY iPeriod, cSign, iNo_Id, inid"),
            {viewMark_, viewYear_});
        finished_ = true;
        done = true;
        if (viewer()) viewer()(*this);
        return;
    }
    if (mode != 0)
        throw db::DbError::raised(db::DbError::ComponentRefused, QStringLiteral("GzPz.clsPZ"), msg("Y6.Qv.Pz.Mode"));
    module_ = module;
    load(pub_ ? pub_->InterfaceTable() : QString());
    if (vouchers_.isEmpty()) {
        finished_ = true;
        done = true;
        return;
    }
    if (presenter()) presenter()(*this);
    done = false;
}

void clsPZ::load(const QString &table) {
    db::Connection &c = connection();
    db::requirePlainIdentifier(table);
    table_ = table;
    vouchers_.clear();
    // One row per voucher; the digest and date of its first entry.
    const auto rows = c.query(QStringLiteral(
                                  "SELECT v.coutno_id, v.csign, v.ioutyear, v.ioutperiod, v.n, v.md, v.mc, "
                                  "  (SELECT f.cdigest FROM %1 f WHERE f.coutno_id = v.coutno_id ORDER BY f.InID LIMIT 1), "
                                  "  (SELECT f.doutbilldate FROM %1 f WHERE f.coutno_id = v.coutno_id ORDER BY f.InID LIMIT 1) "
                                  "FROM (SELECT coutno_id, max(csign) AS csign, max(ioutyear) AS ioutyear, "
                                  "        max(ioutperiod) AS ioutperiod, COUNT(*) AS n, "
                                  "        COALESCE(sum(md), 0) AS md, COALESCE(sum(mc), 0) AS mc "
                                  "      FROM %1 GROUP BY coutno_id) v "
                                  "ORDER BY v.coutno_id")
                                  .arg(table))
                          .rows();
    for (const auto &r : rows) {
        Voucher v;
        v.outNoId = r.value(0).toString();
        v.sign = r.value(1).toString();
        v.year = r.value(2).toInt();
        v.period = r.value(3).toInt();
        v.entries = r.value(4).toInt();
        v.debit = db::amountOf(r.value(5), 2);
        v.credit = db::amountOf(r.value(6), 2);
        v.digest = r.value(7).toString();
        v.billDate = r.value(8).toString();
        vouchers_ << v;
    }
    emit changed();
}

int clsPZ::pendingCount() const {
    int n = 0;
    for (const auto &v : vouchers_) n += v.saved ? 0 : 1;
    return n;
}

void clsPZ::saveOne(Voucher &v) {
    db::Connection &c = connection();
    db::ConnectionPtr conn = pub_->helper()->connectionPtr();
    // Every voucher of a save-all runs the same texts: each is prepared once.
    auto st = [&c](const QString &sql) { return db::preparedStatement(c, sql); };
    db::Transaction tx(c);
    // The entries are checked before anything is written: none (the voucher is gone) or unequal
    // sides refuse the save.
    const auto entries = st(QStringLiteral("SELECT COALESCE(md, 0), COALESCE(mc, 0) FROM %1 WHERE coutno_id = ?").arg(table_))
                             ->query({v.outNoId});
    if (entries.isEmpty())
        throw db::DbError::raised(db::DbError::ComponentRefused, QStringLiteral("GzPz.clsPZ"), msg("Y6.Qv.Pz.Gone"));
    db::Decimal debit, credit;
    for (const auto &r : entries.rows()) {
        debit = debit + db::Decimal::fromVariant(r.value(0));
        credit = credit + db::Decimal::fromVariant(r.value(1));
    }
    if (!(debit.rounded(2) == credit.rounded(2)))
        throw db::DbError::raised(db::DbError::ComponentRefused, QStringLiteral("GzPz.clsPZ"),
                                  msg("Y6.Qv.Pz.Unbalanced"));

    // The Save event (the write-back) before the numbering: it holds only the rows it checks and
    // writes, so the saves of other documents go on meanwhile.
    CurrentVouch cur;
    cur.fields = db::Recordset({QStringLiteral("coutno_id"), QStringLiteral("iNo_id"), QStringLiteral("doutbilldate"),
                                QStringLiteral("csign"), QStringLiteral("cDigest"), QStringLiteral("iPeriod")},
                               {{v.outNoId, QVariant(), v.billDate, v.sign, v.digest, v.period}});
    cur.ActiveConnection = conn;
    bool ok = true;
    emit Save(cur, ok);
    if (!ok)
        throw db::DbError::raised(db::DbError::ComponentRefused, QStringLiteral("GzPz.clsPZ"),
                                  msg("Y6.Qv.Pz.SaveRefused"));

    // The numbering last: the lock row is held from here to the commit, so numbers run without
    // gaps (a save that fails gives its number back) and every save waits only for this short
    // stretch of the one before it. Its count tells whether another save came between this
    // component's last one and this one.
    const auto lock = st(QStringLiteral("UPDATE app_locks SET taken_at = CURRENT_TIMESTAMP, taken_count = taken_count + 1 "
                                        "WHERE lock_name = ? RETURNING taken_count"))
                          ->query({saveLockName()});
    if (lock.isEmpty())
        throw db::DbError(db::DbError::Kind::Other, messages::text("Y6.Qv.Pz.LockMissing", {saveLockName()}));
    const qint64 count = lock.rows().value(0).value(0).toLongLong();
    // The next number, behind the lock row: one above this component's last voucher of the same
    // year, period and type when no other save came between (every writer of the entries takes
    // the lock row), else the top of the period's index. The search is planned with its values
    // (a save-all otherwise keeps one plan per statement): a plan made once for any period
    // misjudges a ledger whose statistics predate its entries.
    const bool follows = last_.count > 0 && count == last_.count + 1 && last_.year == v.year && last_.period == v.period
                         && last_.sign == v.sign;
    if (!follows) c.planWithValuesUntilCommit();
    const qint64 no = follows ? last_.number + 1
                              : c.scalar(QStringLiteral("SELECT COALESCE((SELECT iNo_Id FROM dz_AccVouch WHERE iYear = ? AND iPeriod = ? "
                                                        "AND cSign = ? AND iNo_Id IS NOT NULL ORDER BY iNo_Id DESC LIMIT 1), 0) + 1"),
                                         {v.year, v.period, v.sign})
                                    .toLongLong();
    const int stored =
        st(QStringLiteral(
               "INSERT INTO dz_AccVouch (iYear, iPeriod, cSign, iNo_Id, inid, dBill_Date, cBill, cDigest, cCode, "
               "  md, mc, md_f, mc_f, nfrat, nd_s, nc_s, cexch_name, cDept_ID, cPerson_ID, cCus_ID, cSup_ID, "
               "  cItem_ID, cItem_Class, cOutAccSet, cOutSysName, cOutNo_Id, cOutBillSign, cOutId, iFlag, iBook) "
               "SELECT ioutyear, ioutperiod, csign, ?, InID, doutbilldate, cbill, cdigest, cCode, "
               "  COALESCE(md, 0), COALESCE(mc, 0), md_f, mc_f, nfrat, nd_s, nc_s, cexch_name, cDept_ID, cPerson_ID, "
               "  cCus_ID, cSup_ID, cItem_ID, citem_class, coutaccset, coutsysname, coutno_id, coutbillsign, coutid, 0, 0 "
               "FROM %1 WHERE coutno_id = ?")
               .arg(table_))
            ->execute({no, v.outNoId});
    // the Save event may have taken the voucher's rows away
    if (stored != entries.rows().size())
        throw db::DbError::raised(db::DbError::ComponentRefused, QStringLiteral("GzPz.clsPZ"), msg("Y6.Qv.Pz.Gone"));
    for (const auto &write : cur.whenNumbered) write(no);
    st(QStringLiteral("DELETE FROM %1 WHERE coutno_id = ?").arg(table_))->execute({v.outNoId});
    tx.commit();
    last_ = {count, v.year, v.period, v.sign, no};  // only a committed save numbers on
    v.saved = true;
    v.number = no;
}

namespace {
constexpr int kSaveAttempts = 3;
} // namespace

bool clsPZ::saveAt(int index, QString *why) {
    if (index < 0 || index >= vouchers_.size()) {
        if (why) *why = msg("Y6.Qv.Pz.Gone");
        return false;
    }
    Voucher &v = vouchers_[index];
    if (v.saved) return true;
    for (int attempt = 1;; ++attempt) {
        try {
            saveOne(v);
            return true;
        } catch (const db::DbError &e) {
            if (attempt < kSaveAttempts && e.worthRetryingWhole()) {
                ++retries_;
                continue;
            }
            if (why) *why = e.text();
            return false;
        }
    }
}

bool clsPZ::SaveVoucher(int index, QString *why) {
    const bool ok = saveAt(index, why);
    emit changed();
    return ok;
}

int clsPZ::SaveAll(const std::function<bool(int, int)> &progress, QStringList *whys) {
    int saved = 0, done = 0;
    const int total = pendingCount();
    // each voucher runs the same look-ups by key: planned once, not once per voucher
    std::optional<db::GenericPlans> plans;
    try {
        if (total > 0) plans.emplace(connection());
    } catch (const db::DbError &) {
        // no ledger: each voucher's save says so
    }
    // one change notice at the end: a window showing every voucher would otherwise be redrawn
    // whole after each one, which grows with the square of the vouchers
    for (int i = 0; i < vouchers_.size(); ++i) {
        if (vouchers_[i].saved) continue;
        QString why;
        if (saveAt(i, &why)) ++saved;
        else if (whys) *whys << vouchers_[i].outNoId + QStringLiteral(": ") + why;
        ++done;
        if (progress && !progress(done, total)) break;
    }
    emit changed();
    return saved;
}

bool clsPZ::Close() {
    if (unloaded_) return true;
    int cancel = 0;
    emit Unload(cancel);
    if (cancel != 0) return false;
    unloaded_ = true;
    finished_ = true;
    emit changed();
    return true;
}

} // namespace ledger
