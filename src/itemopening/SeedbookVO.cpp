/*
 * Keeps the three linked XML documents of an itemized opening and runs loading, editing,
 * splitting, posting and import around them. LoadData fills the documents through so_; rowIndex_
 * and rowIndexChird_ then select the part that Dom2 and Dom3 show and that their setters and the
 * price edits change. Writing goes through inTransaction, which turns an exception in the work
 * into false plus a text in error_. The year must be set before the period checks, and
 * CherkSameDate settles the QC flag that CherkAccount, CanGetDataFromQv and ExeclInputData read.
 */
#include "itemopening/SeedbookVO.h"

#include "db/DbError.h"
#include "host/ComponentFactory.h"
#include "host/HostLogin.h"
#include "itemopening/FXQCExeclInputSO.h"
#include "messages/MessageService.h"
#include "suite/SessionTables.h"
#include "suite/YearOpenProcedures.h"

#include <cmath>

namespace seedbook {

namespace {

// The rows of a document kept when `keep` says so; the rest removed. Returns how many stay.
int voKeepRows(const db::XmlDoc &doc, const std::function<bool(const pugi::xml_node &)> &keep) {
    int kept = 0;
    // The node set is a finished list, so rows can be removed from the document while it is
    // walked.
    const pugi::xpath_node_set rows = db::dataRows(doc);
    for (const pugi::xpath_node &n : rows) {
        pugi::xml_node row = n.node();
        if (keep(row)) ++kept;
        else row.parent().remove_child(row);
    }
    return kept;
}

QString voAttr(const pugi::xml_node &row, const char *name) {
    return QString::fromUtf8(db::rowAttribute(row, QString::fromLatin1(name)).value());
}

// The rs:data element of a document (made when the document has a schema but no rows).
pugi::xml_node voDataElement(const db::XmlDoc &doc) {
    const pugi::xpath_node_set rows = db::dataRows(doc);
    if (!rows.empty()) return rows.first().node().parent();
    return doc->select_node("//*[local-name()='data']").node();
}

// Writes back the given document's rows that `mine` picks, in place of the stored ones.
void voWriteBack(db::XmlDoc &stored, const db::XmlDoc &given, bool replaceAll, const std::function<bool(const pugi::xml_node &)> &mine) {
    if (replaceAll) {
        stored = given;
        return;
    }
    bool any = false;
    for (const pugi::xpath_node &n : db::dataRows(given)) any = any || mine(n.node());
    // A given document with no row of the current selection changes nothing, so passing an empty
    // one does not clear the stored rows.
    if (!any) return;
    voKeepRows(stored, [&](const pugi::xml_node &row) { return !mine(row); });
    // Looked up after the removal, when the stored document may have no rows left and the element
    // has to be found by name. The new rows go in at its end, not where the old ones stood.
    pugi::xml_node data = voDataElement(stored);
    if (!data) return;
    for (const pugi::xpath_node &n : db::dataRows(given))
        if (mine(n.node())) data.append_copy(n.node());
}

short voNarrow(qint32 v) {
    if (v > 32767) throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Sb.Overflow16", {QString::number(v)}));
    return short(v);
}

} // namespace

SeedbookVO::SeedbookVO(QObject *parent) : QObject(parent), dom1_(db::newXmlDoc()), dom2_(db::newXmlDoc()), dom3_(db::newXmlDoc()) {}

// The count is the one taken by the latest Dom2() call, so Dom2() has to run again after the
// selected row changes; the same holds for Dom3Count and Dom3().
short SeedbookVO::Dom2Count() const { return voNarrow(dom2Count_); }
short SeedbookVO::Dom3Count() const { return voNarrow(dom3Count_); }

// Copies month and language into so_ at this moment. A null login leaves both as they were, and an
// empty language keeps the one so_ has.
void SeedbookVO::setOLogIn(host::HostLogin *login) {
    login_ = login;
    if (!login) return;
    so_.setCMonth(short(login->iMonth()));
    if (!login->LanguageRegion().isEmpty()) so_.setLanguage(login->LanguageRegion());
}

void SeedbookVO::setIYear(int y) {
    year_ = y;
    so_.setCYear(short(y));
}

// Filters a copy, so the stored document keeps the lines of other rows. With no row selected the
// copy has no rows and the count is 0, whereas setDom2 in that state replaces the whole stored
// document.
db::XmlDoc SeedbookVO::Dom2() {
    db::XmlDoc copy = db::copyXmlDoc(dom2_);
    dom2Count_ = voKeepRows(copy, [&](const pugi::xml_node &r) { return !rowIndex_.isEmpty() && voAttr(r, "AreaID") == rowIndex_; });
    return copy;
}

void SeedbookVO::setDom2(const db::XmlDoc &d) {
    voWriteBack(dom2_, d, rowIndex_.isEmpty(), [&](const pugi::xml_node &r) { return voAttr(r, "AreaID") == rowIndex_; });
}

db::XmlDoc SeedbookVO::Dom3() {
    db::XmlDoc copy = db::copyXmlDoc(dom3_);
    dom3Count_ = voKeepRows(copy, [&](const pugi::xml_node &r) {
        return !rowIndex_.isEmpty() && voAttr(r, "AreaID") == rowIndex_ && voAttr(r, "iItemID") == rowIndexChird_;
    });
    return copy;
}

void SeedbookVO::setDom3(const db::XmlDoc &d) {
    voWriteBack(dom3_, d, rowIndex_.isEmpty(),
                [&](const pugi::xml_node &r) { return voAttr(r, "AreaID") == rowIndex_ && voAttr(r, "iItemID") == rowIndexChird_; });
}

void SeedbookVO::step(int done, int steps, const char *key) const {
    if (progress_) progress_(done, steps, QString::fromLatin1(key));
}

// BeginTrans stands outside the try, so its exception reaches the caller. CommitTrans stands
// inside, and since a failed commit may already have ended the transaction, the rollback asks
// first. Rolling back covers the database only: documents changed by the work stay changed.
// Success does not clear an earlier text in error_.
bool SeedbookVO::inTransaction(const std::function<void()> &work) {
    if (!conn_) {
        error_ = messages::text("Y6.Qv.Sb.NoConnection");
        return false;
    }
    conn_->BeginTrans();
    try {
        work();
        conn_->CommitTrans();
        return true;
    } catch (const std::exception &e) {
        if (conn_->inTransaction()) conn_->RollbackTrans();
        const auto *dbe = dynamic_cast<const db::DbError *>(&e);
        error_ = dbe ? dbe->text() : QString::fromUtf8(e.what());
        return false;
    }
}

bool SeedbookVO::LoadData(bool isFirst) {
    return inTransaction([&] {
        // The first load checks the year and reports progress; later ones go through
        // requireWorkArea instead. The year error is thrown inside the transaction so that it ends
        // up in error_ like other failures.
        if (isFirst) {
            // a year the calendar does not know has no opening to load
            if (year_ <= 0 || conn_->scalar(QStringLiteral("SELECT count(*) FROM Oq_Period WHERE iYear = ? AND bIsDelete = 0"), {year_}).toInt() == 0)
                throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Sb.BadYear", {QString::number(year_)}));
            step(0, 2, "Y6.Qv.Sb.StepWorkArea");
        } else {
            SeedbookSO::requireWorkArea(*conn_);
        }
        so_.LoadData(*conn_, dom1_, dom2_, dom3_, isShow_, where_, isFirst);
        if (isFirst) step(2, 2, "Y6.Qv.Sb.StepPage");
    });
}

// Decides whether the opening is taken from the QC side. A start month of 1 says no, and so does a
// later one that is also the month and year Qv started in. For year 2020 and start month 4, a Qv
// start in 4/2020 gives false and one in 1/2020 gives true. The answer goes into so_; the returned
// QVariant is invalid.
QVariant SeedbookVO::CherkSameDate() {
    const int fxStart = suite::ClsQvPub::iFxStartMonth(year_, *conn_);
    int month = 0, year = 0;
    suite::ClsQvPub::StartMonthYear(month, year, *conn_, QStringLiteral("Qv"));
    bool fromQC = true;
    if (fxStart == 1) fromQC = false;
    else if (fxStart >= 2 && year == year_ && month == fxStart) fromQC = false;
    so_.setIFromQC(fromQC);
    return QVariant();
}

// Failure is told by false alone: error_ is not touched, and rstSum is assigned only after the
// query has succeeded.
bool SeedbookVO::GetrstSum(const QString &sumSql, db::Recordset &rstSum) {
    try {
        if (!conn_) return false;
        rstSum = so_.GetSumData(*conn_, sumSql);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool SeedbookVO::GetDataFromQv() {
    if (conn_ && !CherkCurPeriod()) return refuse("Y6.Qv.Y671.00285");
    if (!login_) {
        error_ = messages::text("Y6.Qv.Sb.NoLogin");
        return false;
    }
    return inTransaction([&] { so_.GetDataFromQv(*conn_, *login_); });
}

// Shifts the item's total by the difference without summing again: a cfxPrice of 100 with a detail
// changed from 30 to 45 becomes 115. oldPrice must therefore be the price the total already
// contains. The detail's two-decimal text is the same in the document and in the edits handed to
// so_.
bool SeedbookVO::SaveEdit1(double oldPrice, double newPrice, qint32 iItemDetailID) {
    const QString detail = QString::number(iItemDetailID);
    QMap<QString, QString> edits;
    for (const pugi::xpath_node &n : db::dataRows(dom3_)) {
        const pugi::xml_node row = n.node();
        if (voAttr(row, "AreaID") == rowIndex_ && voAttr(row, "iItemID") == rowIndexChird_ && voAttr(row, "iItemDetailID") == detail) {
            db::setRowValue(row, QStringLiteral("iPrice"), QString::number(newPrice, 'f', 2));
            edits.insert(detail, QString::number(newPrice, 'f', 2));
            break;
        }
    }
    for (const pugi::xpath_node &n : db::dataRows(dom2_)) {
        const pugi::xml_node row = n.node();
        if (voAttr(row, "AreaID") == rowIndex_ && voAttr(row, "iItemID") == rowIndexChird_) {
            const double item = voAttr(row, "cfxPrice").toDouble() + newPrice - oldPrice;
            db::setRowValue(row, QStringLiteral("cfxPrice"), QString::number(item, 'f', 2));
            break;
        }
    }
    return inTransaction([&] { so_.SaveEditData1(*conn_, edits, rowIndex_.toInt(), rowIndexChird_.toInt()); });
}

namespace {

// Half to even at cents; the binary noise of a product is cut first, so that 0.125 and 0.375
// are seen as the halves they are.
double voCents(double v) {
    // Rounds to a millionth of a cent, so 101.4999999999 cents becomes 101.5 and then the even
    // 102, not 101. Under the default rounding mode 0.125 gives 0.12 and 0.375 gives 0.38.
    const double x = std::round(v * 100.0 * 1e6) / 1e6;
    return std::nearbyint(x) / 100.0 + 0.0;  // + 0.0: no negative zero
}

// Sums and rests of cent amounts, half away from zero.
double voSum(double v) { return std::round(v * 100.0) / 100.0 + 0.0; }

} // namespace

// Called after the transaction has ended, so that its rollback does not take these rows along. A
// failure here sets error_ but does not change the caller's result.
void SeedbookVO::writeErrorRows() {
    try {
        so_.WriteErrorRows(*conn_);
    } catch (const std::exception &e) {
        const auto *dbe = dynamic_cast<const db::DbError *>(&e);
        error_ = dbe ? dbe->text() : QString::fromUtf8(e.what());
    }
}

bool SeedbookVO::refuse(const char *key) {
    error_ = messages::text(QString::fromLatin1(key));
    return false;
}

bool SeedbookVO::SpiltItemPrice(double oldPrice, double newPrice) {
    double q = 0;
    for (const pugi::xpath_node &n : db::dataRows(dom1_))
        if (voAttr(n.node(), "AreaID") == rowIndex_) {
            q = voAttr(n.node(), "iquantity").toDouble();
            break;
        }
    QList<pugi::xml_node> details;
    for (const pugi::xpath_node &n : db::dataRows(dom3_))
        if (voAttr(n.node(), "AreaID") == rowIndex_ && voAttr(n.node(), "iItemID") == rowIndexChird_) details << n.node();
    // no detail could take the amount
    if (details.isEmpty() && voCents(newPrice) != 0) return refuse("Y6.Qv.Sb.NoDetails");
    for (const pugi::xpath_node &n : db::dataRows(dom2_))
        if (voAttr(n.node(), "AreaID") == rowIndex_ && voAttr(n.node(), "iItemID") == rowIndexChird_)
            db::setRowValue(n.node(), QStringLiteral("cfxPrice"), QString::number(newPrice, 'f', 2));
    QList<double> amounts;
    double sum = 0;
    for (const pugi::xml_node &d : details) {
        // Details of 60 and 40 under an old price of 100 become 30 and 20 for a new 50. An old
        // price of 0 gives no proportions and would divide by zero, so the details share evenly:
        // 100 over three gives 33.33 each.
        const double share = oldPrice == 0 ? newPrice * (1.0 / details.size()) : voAttr(d, "iPrice").toDouble() / oldPrice * newPrice;
        amounts << voCents(share);
        sum += amounts.last();
    }
    // Rounded to cents so that the loop can compare it with 0 exactly. For 100 over three it is
    // 0.01; the first of equal amounts takes it and becomes 33.34.
    double residue = voSum(newPrice - sum);
    while (residue != 0 && !amounts.isEmpty()) {
        qsizetype top = 0;
        for (qsizetype i = 1; i < amounts.size(); ++i)
            if (amounts[i] > amounts[top]) top = i;
        const double largest = amounts[top];
        // With a positive quantity and 0.03 spread evenly over five details, each rounds to 0.01
        // and the residue is -0.02. The first would fall to -0.01, so it goes to 0 and leaves
        // -0.01; the second takes that and ends at 0 too, leaving three of 0.01. Each such pass
        // uses up one positive amount, so the passes run out.
        if (largest > 0 && (largest + residue) * q < 0) {
            // the sign rule: this detail goes to 0 and the next largest takes the rest
            amounts[top] = 0;
            residue = voSum(residue + largest);
        } else {
            // a negative largest, or one that cannot give way: it takes the rest, so the loop ends
            amounts[top] = voSum(largest + residue);
            residue = 0;
        }
    }
    QMap<QString, QString> edits;
    for (qsizetype i = 0; i < details.size(); ++i) {
        const QString text = QString::number(amounts[i], 'f', 2);
        db::setRowValue(details[i], QStringLiteral("iPrice"), text);
        edits.insert(voAttr(details[i], "iItemDetailID"), text);
    }
    return inTransaction([&] { so_.SaveEditData1(*conn_, edits, rowIndex_.toInt(), rowIndexChird_.toInt()); });
}

bool SeedbookVO::CherkCurPeriod() {
    // Only the last two characters count as the month: 202403 gives 03, which toInt reads as 3.
    const db::Recordset rs = conn_->query(QStringLiteral("SELECT CASE WHEN length(p) > 2 THEN substr(p, length(p) - 1) ELSE p END AS p "
                                                         "FROM (SELECT KjF_GetCurPeriod() AS p) k"));
    if (rs.isEmpty()) return false;
    curPeriodYear_ = suite::ClsQvPub::CurPeriodYear(*conn_, curPeriodYear_);
    return suite::ClsQvPub::CurPeriod(*conn_, curPeriodYear_) == rs.value(QStringLiteral("p")).toString().trimmed().toInt();
}

bool SeedbookVO::CherkAccount() {
    if (!CherkCurPeriod()) return refuse("Y6.Qv.Y671.00285");
    if (suite::ClsQvPub::IsFxFinishQC(QString::number(year_), *conn_)) return refuse("Y6.Qv.Y671.00226");
    // An empty QC table is accepted only when Qv_Subsidiary has no rows in months before the start
    // month.
    if (so_.iFromQC() && conn_->query(QStringLiteral("SELECT 1 FROM Qv_Subsidiary_QC LIMIT 1")).isEmpty()) {
        const int m = suite::ClsQvPub::iFxStartMonth(year_, *conn_);
        if (!conn_->query(QStringLiteral("SELECT 1 FROM Qv_Subsidiary WHERE iMonth < ? LIMIT 1"), {m}).isEmpty()) return refuse("Y6.Qv.Y671.00284");
    }
    return true;
}

// Returns false as soon as one of four queries finds a row that stands against undoing the
// posting. It leaves error_ alone, so CherkUnAccount adds the text and CanUnAccount can use it as
// a plain answer.
bool SeedbookVO::CherkNoLaterBusiness() {
    const int m = suite::ClsQvPub::iFxStartMonth(year_, *conn_);
    if (!conn_->query(QStringLiteral("SELECT si.AutoID FROM Qv_Subsidiary_Item si INNER JOIN Qv_Subsidiary s ON si.iSubID = s.AutoID "
                                     "WHERE si.iYear = ? AND (si.iMonth > ? OR (si.iMonth = ? AND s.cVouType NOT IN ('24', '61'))) LIMIT 1"),
                      {year_, m, m})
             .isEmpty())
        return false;
    QDate start, end;
    suite::ClsQvPub::iGetFXStartEndDate(year_, m, start, end, *conn_, login_ ? login_->cAcc_Id() : QString());
    // Without a valid start date there is nothing to compare with, and this test is skipped.
    if (start.isValid() && !conn_->query(QStringLiteral("SELECT 1 FROM JustInVouch WHERE cVouchType = '21' AND cBusType = ? AND dJVDate >= ? LIMIT 1"),
                                         {QStringLiteral("分项调整"), db::dateParam(start)})
                               .isEmpty())
        return false;
    const int py = suite::ClsQvPub::CurPeriodYear(*conn_, curPeriodYear_);
    if (!conn_->query(QStringLiteral("SELECT 1 FROM Qv_Summary WHERE iMonth >= ? AND COALESCE(iperiod, 0) = 1 AND iYear = ? LIMIT 1"), {m, py}).isEmpty())
        return false;
    // In SQL, NULL <> 1 is not true, so entries without an iFlag have to be asked for separately.
    return conn_->query(QStringLiteral("SELECT 1 FROM dz_accvouch WHERE iYear = ? AND iPeriod = ? AND coutSysName = 'Qv' "
                                       "AND (iFlag <> 1 OR iFlag IS NULL) LIMIT 1"),
                        {py, m})
        .isEmpty();
}

bool SeedbookVO::CherkUnAccount() {
    if (!CherkCurPeriod()) return refuse("Y6.Qv.Y671.00285");
    if (!suite::ClsQvPub::IsFxFinishQC(QString::number(year_), *conn_)) return refuse("Y6.Qv.Y671.00227");
    if (!CherkNoLaterBusiness()) return refuse("Y6.Qv.Y671.00233");
    return true;
}

bool SeedbookVO::CanGetDataFromQv() {
    return so_.iFromQC() && !suite::ClsQvPub::IsFxFinishQC(QString::number(year_), *conn_) &&
           suite::ClsQvPub::CurPeriodYear(*conn_, curPeriodYear_) == year_;
}

bool SeedbookVO::CanAccount() {
    return suite::ClsQvPub::GetMonthState(0, year_, *conn_) && !suite::ClsQvPub::IsFxFinishQC(QString::number(year_), *conn_) &&
           suite::ClsQvPub::CurPeriodYear(*conn_, curPeriodYear_) == year_ && login_ &&
           suite::ClsQvPub::iFxStartMonth(year_, *conn_) == login_->iMonth();
}

// The order matters: && stops at the first false, so a null login is not read, and the queries of
// CherkNoLaterBusiness run only when the other conditions hold.
bool SeedbookVO::CanUnAccount() {
    return suite::ClsQvPub::IsFxFinishQC(QString::number(year_), *conn_) && suite::ClsQvPub::CurPeriodYear(*conn_, curPeriodYear_) == year_ &&
           login_ && suite::ClsQvPub::iFxStartMonth(year_, *conn_) == login_->iMonth() && CherkNoLaterBusiness();
}

bool SeedbookVO::CanCostSpit() {
    return suite::ClsQvPub::GetMonthState(0, year_, *conn_) && !suite::ClsQvPub::IsFxFinishQC(QString::number(year_), *conn_) &&
           suite::ClsQvPub::CurPeriodYear(*conn_, curPeriodYear_) == year_;
}

// The month state wanted here is the opposite of the one CanCostSpit needs; failing that, input is
// still open when data could be fetched from Qv.
bool SeedbookVO::CanInputData() {
    if (!suite::ClsQvPub::GetMonthState(0, year_, *conn_) && suite::ClsQvPub::CurPeriodYear(*conn_, curPeriodYear_) == year_) return true;
    return CanGetDataFromQv();
}

bool SeedbookVO::HasFxData() {
    return !conn_->query(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(suite::sessionTableName(QStringLiteral("Qv_AccountArea_Item")))).isEmpty();
}

QVariant SeedbookVO::LoadSpiltData(int spiltType) {
    if (!conn_) return refuse("Y6.Qv.Sb.NoConnection");
    if (!CherkCurPeriod()) return refuse("Y6.Qv.Y671.00285");
    bool result = false;
    step(0, 1, "Y6.Qv.Sb.StepSplit");
    const bool ran = inTransaction([&] {
        // A false result without an exception is still committed, and its text is taken from so_
        // afterwards.
        result = so_.LoadSpiltData(*conn_, dom1_, dom2_, dom3_, spiltType);
        // a look-up that failed as a whole keeps nothing of the split
        if (so_.LookupFailed()) throw db::DbError(db::DbError::Kind::Usage, so_.Errorinfo());
    });
    writeErrorRows();
    step(1, 1, "Y6.Qv.Sb.StepSplit");
    if (!ran) return false;
    if (!result) error_ = so_.Errorinfo();
    return result;
}

bool SeedbookVO::Account() {
    if (!conn_) return refuse("Y6.Qv.Sb.NoConnection");
    if (!CherkAccount()) return false;
    bool posted = false, unbalanced = false;
    step(0, 1, "Y6.Qv.Sb.StepPost");
    const bool ran = inTransaction([&] {
        if (so_.CherkItemToSum(*conn_, true)) {
            unbalanced = true;
            // The documents are refilled from the work area, and returning normally lets the
            // transaction commit. The refusal text is set after writeErrorRows, so it is the one
            // left in error_.
            so_.GetDataFromAccountArea(*conn_, dom1_, dom2_, dom3_);
            return;
        }
        posted = so_.Account(*conn_, dom1_, dom2_, dom3_);
        // A plain false would let the transaction commit; the throw forces the rollback.
        if (!posted) throw db::DbError(db::DbError::Kind::Usage, so_.Errorinfo());
    });
    writeErrorRows();
    step(1, 1, "Y6.Qv.Sb.StepPost");
    if (unbalanced) return refuse("Y6.Qv.Y671.00201");
    return ran && posted;
}

bool SeedbookVO::UnAccount() {
    if (!conn_) return refuse("Y6.Qv.Sb.NoConnection");
    if (!CherkUnAccount()) return false;
    bool result = false;
    // inTransaction must stay on the left, since result gets its value while it runs.
    return inTransaction([&] { result = so_.UnAccount(*conn_); }) && result;
}

bool SeedbookVO::ExeclInputData(const QString &fileName) {
    if (!conn_) return refuse("Y6.Qv.Sb.NoConnection");
    // Looks for .xls anywhere in the name and in any letter case, so .xlsx passes too.
    if (!fileName.toLower().contains(QStringLiteral(".xls"))) return refuse("Y6.Qv.Y671.00225");
    FXQCExeclInputSO importer;
    // the import dates its rows and checks them against the login's month
    importer.setOLogIn(login_);
    importer.setProgress([this](const QString &stage, int done, int total) {
        if (!progress_) return;
        const QString key = stage == QLatin1String("read")    ? QStringLiteral("Y6.Qv.Sb.StepImpRead")
                            : stage == QLatin1String("check") ? QStringLiteral("Y6.Qv.Sb.StepImpCheck")
                                                              : QStringLiteral("Y6.Qv.Sb.StepImpWrite");
        progress_(done, total, key);
    });
    if (!importer.DoInputData(fileName, *conn_, error_, so_.iFromQC())) return false;
    // the rows are in; a failed reload keeps them and leaves its text like any load
    return inTransaction([&] { so_.LoadData(*conn_, dom1_, dom2_, dom3_, false, {}, true); });
}

bool SeedbookVO::ShowReport() {
    // Cleared first, so the request is gone even when there is no helper to show the report.
    so_.setNeedShowReport(false);
    if (!kjHelper_) return false;
    try {
        return QMetaObject::invokeMethod(kjHelper_, "ShowErrReport", Q_ARG(QString, QStringLiteral("Qv_FXQC")));
    } catch (...) {
        return false;
    }
}

namespace {

const bool voRegistered = [] {
    // Runs while static objects are initialized, so the class can be created by name without an
    // explicit registration call. The new object has no parent, so no QObject parent deletes it.
    host::ComponentFactory::instance().registerClass(QStringLiteral("Seedbook.SeedbookVO"), []() -> QObject * { return new SeedbookVO(); });
    return true;
}();

} // namespace

} // namespace seedbook
