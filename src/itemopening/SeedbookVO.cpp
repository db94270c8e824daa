#include "itemopening/SeedbookVO.h"

#include "db/DbError.h"
#include "host/ComponentFactory.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "suite/YearOpenProcedures.h"

namespace seedbook {

namespace {

// The rows of a document kept when `keep` says so; the rest removed. Returns how many stay.
int voKeepRows(const db::XmlDoc &doc, const std::function<bool(const pugi::xml_node &)> &keep) {
    int kept = 0;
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
    if (!any) return;
    voKeepRows(stored, [&](const pugi::xml_node &row) { return !mine(row); });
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

short SeedbookVO::Dom2Count() const { return voNarrow(dom2Count_); }
short SeedbookVO::Dom3Count() const { return voNarrow(dom3Count_); }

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
    if (!login_) {
        error_ = messages::text("Y6.Qv.Sb.NoLogin");
        return false;
    }
    return inTransaction([&] { so_.GetDataFromQv(*conn_, *login_); });
}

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

const bool voRegistered = [] {
    host::ComponentFactory::instance().registerClass(QStringLiteral("Seedbook.SeedbookVO"), []() -> QObject * { return new SeedbookVO(); });
    return true;
}();

} // namespace

} // namespace seedbook
