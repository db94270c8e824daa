/*
 * Callbacks that steer a report filter: they offer the years, enable the warehouse or department
 * item by how the year is costed, narrow the look-ups, refuse an incomplete filter and name the
 * view class. CallBack_FilterInit has to run first, because it opens the connection and stores the
 * account that the change and OK callbacks use through conn_ and acc_. A changed year goes through
 * byBasis, which empties and switches the two items. On OK, refusal returns a message key that
 * CallBack_FilterClick turns into text.
 */
#include "itemreports/clsFilterControl.h"

#include "db/DatabaseHelper.h"
#include "db/SqlHelpers.h"
#include "filter/FilterRefusal.h"
#include "filter/ItemLedgerFilters.h"
#include "host/HostLogin.h"
#include "itemreports/PubMod.h"
#include "messages/MessageService.h"
#include "options/OptionService.h"
#include "suite/YearOpenProcedures.h"

namespace foldview {

namespace {

const QString kByInventory = QStringLiteral("按存货核算");
const QString kByDepartment = QStringLiteral("按部门核算");
const QString kByWarehouse = QStringLiteral("按仓库核算");

bool has(filter::FilterObject &f, const char *key) { return f.Item(QString::fromLatin1(key)) != nullptr; }

} // namespace

QString yearBasis(db::Connection &c, const QString &accId, const QString &yearText, QString *inventoryTable) {
    // The connection is only borrowed, so the pointer gets a deleter that does nothing; the
    // default one would delete the caller's connection once the helper is gone.
    db::DatabaseHelper helper(db::ConnectionPtr(&c, [](db::Connection *) {}));
    options::OptionService opts(helper, accId, yearText.trimmed().toInt(), QDate::currentDate());
    options::YearArchive archive;
    opts.BindYearArchive(QString::number(yearOf(QStringLiteral("iYear"), yearText)), archive);
    if (inventoryTable) *inventoryTable = archive.inventoryTable();
    return archive.valueStyle();
}

db::Connection &clsFilterControl::conn() const {
    // Reached when a callback that needs the database runs before CallBack_FilterInit has set
    // conn_.
    if (!conn_) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the filter has no connection"));
    return *conn_;
}

// A year counts when its start month is above 0. With start months 0 for 2021 and 4 for 2022, the
// list is "2022"; with no such year it is empty text.
QString clsFilterControl::GetFxYearList(const QString &accId, db::Connection &c) {
    QStringList kept;
    for (const QString &y : GetQvUsedYears(accId, c))
        if (suite::ClsQvPub::iFxStartMonth(y.toInt(), c) > 0) kept << y;
    return kept.join(QLatin1Char(','));
}

QVariant clsFilterControl::CallBack_FilterInit(filter::FilterObject &objFilter) {
    // look-ups list every department, inventory and warehouse: on the filter's own login copy
    conn_ = openFilterConnection(objFilter, &acc_);
    for (filter::FilterItem *i : objFilter.items()) {
        const QString key = i->Name().toLower();
        if (key == QLatin1String("iyear")) {
            const QString years = GetFxYearList(acc_, conn());
            i->setChoiceCodes(years);
            // A year already in the filter is kept. Otherwise the login's year is proposed if it
            // is in the list, and the current period's year if not; that last one is not checked
            // against the list.
            if (i->varValue.trimmed().isEmpty()) {
                const QString login = objFilter.LoginObj ? objFilter.LoginObj->cIYear() : QString();
                i->varValue = !login.isEmpty() && years.split(QLatin1Char(','), Qt::SkipEmptyParts).contains(login)
                                  ? login
                                  : QString::number(CurPeriodYear(conn(), acc_));
            }
        } else if (key == QLatin1String("ccatype") && i->varValue.trimmed().isEmpty()) {
            i->varValue = QStringLiteral("项目分类");
        }
    }
    // This has to follow the loop, which may only just have filled in the year that is read here.
    if (has(objFilter, "iYear")) {
        const QString basis = GetValueStyleOfYear(yearOf(QStringLiteral("iYear"), objFilter.GetValue(QStringLiteral("iYear"))), conn(), acc_);
        auto enable = [&](const char *key, bool on) {
            if (has(objFilter, key)) objFilter.SetEnabled(QString::fromLatin1(key), on);
        };
        // Both items are switched on first, so that a state left from before cannot survive. By
        // inventory then turns both off, by department only the warehouse, and any other basis
        // only the department.
        enable("cWhCode", true);
        enable("cDepCode", true);
        if (basis == kByInventory) {
            enable("cWhCode", false);
            enable("cDepCode", false);
        } else if (basis == kByDepartment) {
            enable("cWhCode", false);
        } else {
            enable("cDepCode", false);
        }
    }
    return {};
}

// With clear set, both items lose their value, also the one that stays enabled, so no code chosen
// for the former year is carried into the new one.
void clsFilterControl::byBasis(filter::FilterObject &f, bool clear) {
    const QString basis = yearBasis(conn(), acc_, f.GetValue(QStringLiteral("iYear")));
    auto set = [&](const char *key, bool on) {
        if (!has(f, key)) return;
        if (clear) f.SetValue(QString::fromLatin1(key), QString());
        f.SetEnabled(QString::fromLatin1(key), on);
    };
    set("cWhCode", basis != kByInventory && basis != kByDepartment);
    set("cDepCode", basis == kByDepartment);
}

void clsFilterControl::CallBack_ValueChange(const QString &sKey, filter::FilterObject &flt) {
    if (sKey == QLatin1String("cInvCCode") && has(flt, "cInvCode")) {
        const QString v = flt.GetValue(sKey).trimmed();
        // The class code is bound as a value and not written into the condition, so quotes in it
        // cannot break the SQL.
        flt.SetReferenceCondition(QStringLiteral("cInvCode"), {db::likeCondition(QStringLiteral("#FN[cInvCCode]")), {db::likeStartsWith(v)}});
    } else if (sKey == QLatin1String("iYear")) {
        byBasis(flt, true);
    } else if (sKey == QLatin1String("cInvCode") && has(flt, "cBatchQv") &&
               flt.filterId().compare(QLatin1String(filter::ItemLedgerId), Qt::CaseInsensitive) == 0) {
        const QString v = flt.GetValue(sKey).trimmed();
        // Without an inventory the batch look-up gets an empty condition, which replaces the one
        // set for the inventory chosen before.
        if (v.isEmpty())
            flt.SetReferenceCondition(QStringLiteral("cBatchQv"), {});
        else
            flt.SetReferenceCondition(QStringLiteral("cBatchQv"),
                                      {QStringLiteral("#FN[cBatch] IN (SELECT DISTINCT cBatchQv FROM Qv_Summary WHERE cInvCode = ?"
                                                      " AND COALESCE(cBatchQv, '') <> '')"),
                                       {v}});
    }
}

// Walks the items in the filter's order and returns at the first empty one that is required, so
// the user sees one message at a time. The second part of the pair is filled only for the cFree
// items, whose message names the caption.
QPair<QString, QString> clsFilterControl::refusal(filter::FilterObject &f, db::Connection &c, const QString &accId) {
    QString invTable;
    const QString basis = yearBasis(c, accId, f.GetValue(QStringLiteral("iYear")), &invTable);
    // The table name comes from the year's archive and is joined into the SQL text, where it
    // cannot be a bound value; hence the check before the query.
    db::requirePlainIdentifier(invTable);
    const QString inv = has(f, "cInvCode") ? f.GetValue(QStringLiteral("cInvCode")).trimmed() : QString();
    // an inventory that is not there has no flags to require
    const db::Recordset flags = c.query(QStringLiteral("SELECT bCheckBatch, bCheckFree1, bCheckFree2, bCheckFree3, bCheckFree4, bCheckFree5,"
                                                       " bCheckFree6, bCheckFree7, bCheckFree8, bCheckFree9, bCheckFree10 FROM ") +
                                            invTable + QStringLiteral(" WHERE cInvCode = ?"),
                                        {inv});
    // The index is the column's place in the SELECT: 0 is bCheckBatch and 1 to 10 are bCheckFree1
    // to bCheckFree10.
    auto flag = [&](int i) { return !flags.isEmpty() && flags.rows().first().value(i).toInt() == 1; };
    for (filter::FilterItem *i : f.items()) {
        const QString name = i->Name().toLower();
        const bool empty = i->varValue.trimmed().isEmpty();
        if (!empty) continue;
        if (name == QLatin1String("cwhcode") && basis == kByWarehouse) return {QStringLiteral("Y6.Qv.Y671.00217"), {}};
        if (name == QLatin1String("cdepcode") && basis == kByDepartment) return {QStringLiteral("Y6.Qv.Y671.00218"), {}};
        if (name.startsWith(QLatin1String("cfree"))) {
            bool ok = false;
            // The text after "cfree" is the number: "cfree3" gives 3, and flag(3) reads
            // bCheckFree3. A suffix that is no number from 1 to 10 requires nothing.
            const int n = name.mid(5).toInt(&ok);
            if (ok && n >= 1 && n <= 10 && flag(n)) return {QStringLiteral("Y6.Qv.Y671.00228"), i->caption()};
        }
        if (name == QLatin1String("cbatchqv") && flag(0)) return {QStringLiteral("Y6.Qv.DORVEL.00010"), {}};
    }
    return {};
}

// Cancel is set only on a refusal and otherwise left as the caller passed it. The text is stored
// on the filter, as the return value is empty either way.
QVariant clsFilterControl::CallBack_FilterClick(filter::FilterObject &objFilter, bool &Cancel) {
    const QPair<QString, QString> r = refusal(objFilter, conn(), acc_);
    if (r.first.isEmpty()) return {};
    QString text = r.first == QLatin1String("Y6.Qv.Y671.00228") ? messages::text(r.first, {r.second}) : messages::text(r.first);
    if (r.first == QLatin1String("Y6.Qv.DORVEL.00010")) text += messages::text("Y6.Qv.DORVEL.13198");
    filter::setRefusal(objFilter, {text, 0});
    Cancel = true;
    return {};
}

void clsFilterControl::CallBack_ReportViewChange(const QString &, filter::FilterObject &flt, QVariant &ReturnViewClass) {
    CallBack_ReportViewInit(flt, ReturnViewClass);
}

void clsFilterControl::CallBack_ReportViewInit(filter::FilterObject &flt, QVariant &ReturnViewClass) {
    // A filter without cCaType leaves ReturnViewClass untouched. Any value other than the one
    // compared here, blank included, gives the class view.
    for (filter::FilterItem *i : flt.items())
        if (i->Name().toLower() == QLatin1String("ccatype"))
            ReturnViewClass = i->varValue == QStringLiteral("成本项目") ? QStringLiteral("Qv_FXDetail_FXDef") : QStringLiteral("Qv_FXDetail_FXClass");
}

} // namespace foldview
