/*
 * Collects the conditions of a goods-shipped summary and turns them into the mode's work tables.
 * The base dialog works through the overrides here: loadYear and fillWarehouses fill the lists,
 * readyToDisplay settles the year, and build packs the choices into an fcsp::Filter. SearchYear
 * carries the year between these steps, so readyToDisplay has to run before build. The chosen
 * year's value style also goes into the shared session.
 */
#include "opening/frmQCOutSumCon.h"

#include "common/Session.h"
#include "common/YearsAndPeriods.h"
#include "common/modLookup.h"
#include "common/modRights.h"
#include "controls/SmallControls.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "opening/FcspStore.h"
#include "opening/QcOutSumStore.h"
#include "opening/frmQCOutSumInfo.h"
#include "options/OptionService.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

namespace ledgerwick {

using messages::text;

QPointer<frmQCOutSumCon> frmQCOutSumCon::instances_[2];

// A non-zero mode is folded to 1 for both the slot and the new dialog, so Instance(5) and
// Instance(1) give the same one. The QPointer turns null when its dialog is destroyed, which is
// what lets the next call make a new one.
frmQCOutSumCon *frmQCOutSumCon::Instance(int mode) {
    QPointer<frmQCOutSumCon> &p = instances_[mode != 0];
    if (!p) p = new frmQCOutSumCon(mode != 0);
    return p;
}

frmQCOutSumCon::frmQCOutSumCon(int mode, QWidget *parent) : FrmGradeSumCon(QStringLiteral("frmQCOutSumCon"), parent), intType(mode) {
    SetCaption(text("Y6.Qv.kovin.frmQCOutSumCon"));
    auto *label = new controls::ZkLabel(this);
    label->setObjectName(QStringLiteral("lblYear"));
    label->setCaption(text("Y6.Qv.kovin.frmQCOutSumCon.lblYear"));
    cmbYear_ = new QComboBox(this);
    cmbYear_->setObjectName(QStringLiteral("cmbYear"));
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(cmbYear_, 1);
    mainLayout()->insertLayout(0, row);
}

frmQCOutSumCon::~frmQCOutSumCon() = default;

void frmQCOutSumCon::loadYear() {
    Session &s = session();
    // 0 means no preset. A preset serves one load and is then reset, so the load after it falls
    // back to the login year.
    const QString year = presetYear_ ? QString::number(presetYear_) : s.gLogin->cIYear().trimmed();
    presetYear_ = 0;
    cmbYear_->clear();
    for (const QString &y : s.gOption->GetAccountYears(s.account())) cmbYear_->addItem(y);
    // findText gives -1 for a year the list lacks; nothing is then selected and readyToDisplay
    // refuses to go on.
    cmbYear_->setCurrentIndex(cmbYear_->findText(year));
    SearchYear = year.toInt();
    s.strValueStyle = GetYearOption(QStringLiteral("Qv"), QStringLiteral("cValueStyle"), qint16(SearchYear)).toString();
    setProperty("HelpContextID", intType != 0 ? 14060301 : 14060101);
}

void frmQCOutSumCon::fillWarehouses() {
    const SqlCondition rights = GetRightWhere(QStringLiteral("cWhCode"), QStringLiteral("仓库"), false);
    // The rights condition is added only when there is one, and its values travel bound beside the
    // SQL text.
    const db::Recordset rs =
        session().db().query(QStringLiteral("SELECT cWhCode, cWhName FROM Warehouse") +
                                 (rights.isEmpty() ? QString() : QStringLiteral(" WHERE ") + rights.sql) + QStringLiteral(" ORDER BY cWhCode"),
                             rights.values);
    for (int r = 0; r < rs.RecordCount(); ++r) {
        const QString code = rs.at(r, 0).toString().trimmed();
        auto *item = new QListWidgetItem(code + QStringLiteral("  ") + rs.at(r, 1).toString(), warehouseList());
        item->setData(Qt::UserRole, code);
        item->setData(Qt::UserRole + 1, rs.at(r, 1).toString());
    }
}

bool frmQCOutSumCon::readyToDisplay() {
    // a year the list does not hold cannot be summed
    if (cmbYear_->currentIndex() < 0) {
        warn(text("Y6.Qv.kovin.frmQcFcspCon.NoYear"));
        cmbYear_->setFocus();
        return false;
    }
    // The user may have picked another year since loadYear, so the year and its value style are
    // both read again.
    SearchYear = summaryYear();
    session().strValueStyle = GetYearOption(QStringLiteral("Qv"), QStringLiteral("cValueStyle"), qint16(SearchYear)).toString();
    strWhStyle = session().strValueStyle;
    return true;
}

int frmQCOutSumCon::summaryYear() const { return cmbYear_->currentText().trimmed().toInt(); }

FrmGradeSumInfo *frmQCOutSumCon::resultWindow() { return frmQCOutSumInfo::Instance(intType); }

void frmQCOutSumCon::build(const QStringList &warehouses) {
    Session &s = session();
    fcsp::Filter f;
    f.mode = intType;
    f.year = SearchYear;
    f.warehouses = warehouses;
    f.invClass = classText();
    f.invFrom = invFromText();
    f.invTo = invToText();
    f.salesAsShipped = GetAccInfoValue(QStringLiteral("Qv"), QStringLiteral("bSaleType")).toString() == QStringLiteral("发出商品");
    // toInt yields 0 for an empty or non-numeric option, which then means no decimals.
    const int quanDec = s.option(QStringLiteral("Vx"), QStringLiteral("iStrsQuanDecDgt")).trimmed().toInt();
    const int priceDec = s.option(QStringLiteral("Vx"), QStringLiteral("iStrsPriDecDgt")).trimmed().toInt();
    qcoutsum::BuildOutSumTables(s.db(), f, s.strGoodClass, quanDec, priceDec);
}

} // namespace ledgerwick
