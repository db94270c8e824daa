/*
 * Answers the filter dialog's callbacks for the two itemized summaries. CallBack_FilterInit has to
 * come first: it opens the connection and sets the account that the other look-ups read, then
 * fills the choice lists and defaults. A later change of year runs showByBasis again and, for the
 * issue summary, fillTypes, since the costing basis and the issue types belong to a year. The code
 * tables are rebuilt from the database, and codeList turns them into the text handed to the
 * filter.
 */
#include "itemreports/clsSFCFilterControl.h"

#include "filter/FilterDefinitions.h"
#include "host/HostLogin.h"
#include "itemreports/PubMod.h"
#include "suite/YearOpenProcedures.h"

namespace foldview {

namespace {

// Compared as whole texts with what GetValueStyleOfYear returns; a basis equal to neither takes
// the last branch of showByBasis, which hides the department.
const QString kByInventory = QStringLiteral("按存货核算");
const QString kByDepartment = QStringLiteral("按部门核算");

bool is(const filter::FilterObject &f, const char *id) { return f.filterId().compare(QLatin1String(id), Qt::CaseInsensitive) == 0; }
bool has(filter::FilterObject &f, const char *key) { return f.Item(QString::fromLatin1(key)) != nullptr; }
void setIfEmpty(filter::FilterItem &i, const char *value) {
    if (i.varValue.trimmed().isEmpty()) i.varValue = QString::fromLatin1(value);
}
void show(filter::FilterObject &f, const char *key, bool visible) {
    if (has(f, key)) f.SetVisible(QString::fromLatin1(key), visible);
}

} // namespace

// Codes and names keep the same order, as they are paired by position: grades 1 and 2 give
// "1{#}2{##}1{#}2", and an empty table gives "{##}" alone.
QString clsSFCFilterControl::codeList(const Table &t) {
    QStringList codes, names;
    for (const auto &p : t) {
        codes << p.first;
        names << p.second;
    }
    return codes.join(QStringLiteral("{#}")) + QStringLiteral("{##}") + names.join(QStringLiteral("{#}"));
}

// Throws until CallBack_FilterInit has set conn_, so a callback out of order ends in a clear error
// instead of a null dereference.
db::Connection &clsSFCFilterControl::conn() const {
    if (!conn_) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the filter has no connection"));
    return *conn_;
}

QVariant clsSFCFilterControl::CallBack_FilterInit(filter::FilterObject &objFilter) {
    // a connection of the filter's login; the scope of look-ups widens on the filter's copy only
    conn_ = openFilterConnection(objFilter, &acc_);
    const bool sfc = is(objFilter, filter::ItemSummaryId), issues = is(objFilter, filter::ItemIssueSummaryId);
    if (!sfc && !issues) return {};
    for (filter::FilterItem *i : objFilter.items()) {
        const QString key = i->Name().toLower();
        if (key == QLatin1String("iyear")) {
            const QString choices = yearList(objFilter);
            i->setChoiceCodes(choices);
            if (i->varValue.trimmed().isEmpty()) i->varValue = defaultYear(objFilter, choices);
        } else if (key == QLatin1String("cmodal") || (sfc && key == QLatin1String("cfstype")) || (issues && key == QLatin1String("csource"))) {
            // Zero is the neutral start: clsSFC_Item adds no movement condition for cFSType 0, and
            // clsOutsum_Item takes source 0 as the splits of the ledger.
            setIfEmpty(*i, "0");
        } else if (sfc && (key == QLatin1String("bincludeexpire") || key == QLatin1String("bincludetransvouch"))) {
            // With 1 nothing is left out; clsSFC_Item drops expired inventory or transfers where
            // the value is 0.
            setIfEmpty(*i, "1");
        } else if (key == QLatin1String("igrade")) {
            InitGrade();
            objFilter.SetCodeList(i->Name(), codeList(grades_));
            if (i->varValue.trimmed().isEmpty()) {
                i->varValue = QStringLiteral("1");
                i->varValue2 = QStringLiteral("1");
            }
        } else if (issues && (key == QLatin1String("cvoutype") || key == QLatin1String("cbustype"))) {
            // The type items may come before iYear in the list, when its default is not yet set;
            // the login's year is then used.
            QString y = objFilter.GetValue(QStringLiteral("iYear")).trimmed();
            if (y.isEmpty() && objFilter.LoginObj) y = objFilter.LoginObj->cIYear();
            fillTypes(yearOf(QStringLiteral("iYear"), y));
            objFilter.SetCodeList(i->Name(), codeList(key == QLatin1String("cvoutype") ? vouTypes_ : busTypes_));
        }
    }
    // After the loop, because the basis is looked up for the year that the loop may just have
    // proposed.
    showByBasis(objFilter, issues);
    return {};
}

void clsSFCFilterControl::showByBasis(filter::FilterObject &f, bool issues) {
    const QString basis = GetValueStyleOfYear(yearOf(QStringLiteral("iYear"), f.GetValue(QStringLiteral("iYear"))), conn(), acc_);
    // Both are shown first, as the year chosen before may have hidden one that this basis needs.
    show(f, "cWhCode", true);
    show(f, "cDepCode", true);
    if (basis == kByInventory) {
        show(f, "cWhCode", false);
        show(f, "cDepCode", false);
    } else if (basis == kByDepartment) {
        show(f, "cWhCode", false);
    } else {
        show(f, "cDepCode", false);
    }
    if (!issues && has(f, "bIncludeTransVouch")) {
        // The value goes back to 1 when the item is hidden, so that a 0 chosen under another year
        // cannot go on leaving out transfers unseen.
        const bool byInventory = basis == kByInventory;
        f.SetVisible(QStringLiteral("bIncludeTransVouch"), byInventory);
        if (!byInventory) f.Item(QStringLiteral("bIncludeTransVouch"))->varValue = QStringLiteral("1");
    }
}

QString clsSFCFilterControl::yearList(filter::FilterObject &) {
    // A used year is offered where iFxStartMonth gives it a month above zero; with no such year
    // the list is empty.
    QStringList kept;
    for (const QString &y : GetQvUsedYears(acc_, conn()))
        if (suite::ClsQvPub::iFxStartMonth(y.toInt(), conn()) > 0) kept << y;
    return kept.join(QLatin1Char(','));
}

QString clsSFCFilterControl::defaultYear(filter::FilterObject &f, const QString &choices) {
    const QString login = f.LoginObj ? f.LoginObj->cIYear() : QString();
    if (!login.isEmpty() && choices.split(QLatin1Char(','), Qt::SkipEmptyParts).contains(login)) return login;
    return QString::number(CurPeriodYear(conn(), acc_));
}

// Rebuilds both tables from the issue rows of the year (bRdFlag 0), without business types that
// begin with 直运. Names are in the session's language; the condition on LocaleId also drops a type
// that has no name in it.
void clsSFCFilterControl::fillTypes(int year) {
    vouTypes_.clear();
    busTypes_.clear();
    const db::Recordset vt = conn().query(
        QStringLiteral("SELECT DISTINCT e.EnumName, s.cVouType FROM Qv_Subsidiary s"
                       " LEFT JOIN (SELECT cVouchType, cVouchName FROM VouchType UNION SELECT '3201', '销售出库单') vt ON s.cVouType = vt.cVouchType"
                       " LEFT JOIN Vx_Enum e ON vt.cVouchName = e.EnumCode AND upper(e.EnumType) = 'QV.VCHTYPE'"
                       " WHERE e.LocaleId = CAST(UDF_GetLocaleID() AS VARCHAR(10)) AND s.bRdFlag = 0 AND substr(COALESCE(s.cBusType, ''), 1, 2) <> '直运'"
                       " AND s.iYear = ? ORDER BY s.cVouType"),
        {year});
    for (const auto &r : vt.rows()) vouTypes_.append({r.value(1).toString(), r.value(0).toString()});
    // A year without issues still offers one document type, so that the list is not empty.
    if (vouTypes_.isEmpty()) {
        const QVariant n = conn().scalar(QStringLiteral("SELECT MIN(EnumName) FROM Vx_Enum WHERE upper(EnumType) = 'QV.VCHTYPE'"
                                                        " AND EnumCode = '其他出库单' AND LocaleId = CAST(UDF_GetLocaleID() AS VARCHAR(10))"));
        vouTypes_.append({QStringLiteral("08"), n.toString()});
    }
    // 3201 gives way to 32: codes 08, 32 and 3201 leave 08 and 32, while 08 and 3201 both stay
    // when 32 is absent.
    bool has32 = false;
    for (const auto &p : vouTypes_) has32 = has32 || p.first == QLatin1String("32");
    if (has32) vouTypes_.removeIf([](const QPair<QString, QString> &p) { return p.first == QLatin1String("3201"); });

    const db::Recordset bt = conn().query(
        QStringLiteral("SELECT DISTINCT e.EnumName, s.cBusType FROM Qv_Subsidiary s"
                       " LEFT JOIN Vx_Enum e ON s.cBusType = e.EnumCode AND upper(e.EnumType) = 'QV.BUSTYPE'"
                       " WHERE e.LocaleId = CAST(UDF_GetLocaleID() AS VARCHAR(10)) AND s.bRdFlag = 0 AND substr(COALESCE(s.cBusType, ''), 1, 2) <> '直运'"
                       " AND s.iYear = ? ORDER BY s.cBusType"),
        {year});
    for (const auto &r : bt.rows()) busTypes_.append({r.value(1).toString(), r.value(0).toString()});
    if (busTypes_.isEmpty()) {
        const QVariant n = conn().scalar(QStringLiteral("SELECT MIN(EnumName) FROM Vx_Enum WHERE upper(EnumType) = 'QV.BUSTYPE'"
                                                        " AND EnumCode = '其他出库' AND LocaleId = CAST(UDF_GetLocaleID() AS VARCHAR(10))"));
        busTypes_.append({QStringLiteral("其他出库"), n.toString()});
    }
}

void clsSFCFilterControl::CallBack_ValueChange(const QString &sKey, filter::FilterObject &flt) {
    const QString key = sKey.toLower();
    if (key == QLatin1String("cinvclass") || key == QLatin1String("cinvccode")) {
        if (!has(flt, "cInvCode")) return;
        const QString v = flt.GetValue(sKey).trimmed();
        // A class is matched from the start of its code, so 01 also admits inventory of class
        // 0102.
        flt.SetReferenceCondition(QStringLiteral("cInvCode"), {db::likeCondition(QStringLiteral("#FN[cInvCCode]")), {db::likeStartsWith(v)}});
    } else if (key == QLatin1String("iyear")) {
        const bool issues = is(flt, filter::ItemIssueSummaryId);
        showByBasis(flt, issues);
        if (issues) {
            fillTypes(yearOf(sKey, flt.GetValue(sKey)));
            if (has(flt, "cBusType")) flt.SetCodeList(QStringLiteral("cBusType"), codeList(busTypes_));
            if (has(flt, "cVouType")) flt.SetCodeList(QStringLiteral("cVouType"), codeList(vouTypes_));
        }
    } else if (key == QLatin1String("cmodal")) {
        // The grade counts in mode 0 alone, where clsSFC_Item rolls cost items up to their
        // classes.
        if (has(flt, "iGrade")) flt.SetVisible(QStringLiteral("iGrade"), flt.GetValue(QStringLiteral("cModal")).trimmed() == QLatin1String("0"));
    }
}

QVariant clsSFCFilterControl::CallBack_FilterClick(filter::FilterObject &, bool &) { return true; }

// Mode 2, the detail rows, takes "ordin"; the other modes, or a filter without cModal, take
// "cross".
QString clsSFCFilterControl::viewOf(filter::FilterObject &f) {
    return has(f, "cModal") && f.GetValue(QStringLiteral("cModal")).trimmed() == QLatin1String("2") ? QStringLiteral("ordin")
                                                                                                  : QStringLiteral("cross");
}

void clsSFCFilterControl::CallBack_ReportViewChange(const QString &, filter::FilterObject &flt, QVariant &ReturnViewClass) {
    ReturnViewClass = viewOf(flt);
}

void clsSFCFilterControl::CallBack_ReportViewInit(filter::FilterObject &flt, QVariant &ReturnViewClass) { ReturnViewClass = viewOf(flt); }

void clsSFCFilterControl::InitGrade() {
    grades_.clear();
    // An empty class table still gives grade 1, the default set by CallBack_FilterInit; a highest
    // grade of 3 gives 1, 2 and 3.
    const int top = conn().scalar(QStringLiteral("SELECT COALESCE(MAX(iGrade), 1) FROM Kj_FxClassDef")).toInt();
    for (int g = 1; g <= std::max(top, 1); ++g) grades_.append({QString::number(g), QString::number(g)});
}

// A year passes when it is not before the start year kept under 11002 (the first four characters,
// 2020 of "202003") and lies after the year whose period holds the archive date. Without a start
// year p.iYear is compared with itself and passes; without an archive date the second condition is
// lifted.
void clsSFCFilterControl::InitYear() {
    years_.clear();
    const db::Recordset rs = conn().query(
        QStringLiteral("SELECT DISTINCT p.iYear FROM Oq_Period p WHERE p.cAcc_ID = ? AND p.iYear < 9999"
                       " AND p.iYear >= COALESCE((SELECT MIN(CAST(substr(a.cValue, 1, 4) AS INTEGER)) FROM AccInformation a"
                       " WHERE a.cSysID = 'Kj' AND a.cID = '11002'), p.iYear)"
                       " AND ((SELECT MIN(cValue) FROM AccInformation WHERE cSysID = 'vx' AND cName = 'ArchiveDate') IS NULL"
                       " OR p.iYear > (SELECT MIN(q.iYear) FROM Oq_Period q WHERE q.cAcc_ID = ?"
                       " AND (SELECT MIN(cValue) FROM AccInformation WHERE cSysID = 'vx' AND cName = 'ArchiveDate') BETWEEN q.dBegin AND q.dEnd))"
                       " ORDER BY p.iYear"),
        {acc_, acc_});
    for (const auto &r : rs.rows()) years_.append({QString::number(r.value(0).toInt()), QStringLiteral("%1").arg(r.value(0).toInt(), 4, 10, QLatin1Char('0'))});
}

} // namespace foldview
