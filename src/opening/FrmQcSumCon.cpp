/*
 * Collects the conditions of the opening summary and has its tables built for them.
 * FrmQcSumConEntry and the result window's query both set the year on the one shared dialog and
 * then show it. The chosen warehouses, class and inventory range go with that year into
 * qcsum::BuildSumTables, and FrmQcSumInfo is handed back as the window for the result.
 */
#include "opening/FrmQcSumCon.h"

#include "common/Session.h"
#include "common/YearsAndPeriods.h"
#include "messages/MessageService.h"
#include "opening/FrmQcSumInfo.h"
#include "opening/InitInputStore.h"
#include "opening/QcSumStore.h"

#include <QApplication>
#include <QListWidget>

namespace ledgerwick {

using messages::ms;
using messages::text;

QPointer<FrmQcSumCon> FrmQcSumCon::instance_;

FrmQcSumCon *FrmQcSumCon::Instance() {
    if (!instance_) instance_ = new FrmQcSumCon();
    return instance_;
}

int FrmQcSumConEntry::exec() {
    FrmQcSumCon *dlg = FrmQcSumCon::Instance();
    // The shared dialog may still hold another caller's year, and loadYear and build both work
    // from this field.
    dlg->iYear = iYear;
    dlg->showModal(QApplication::activeWindow());
    return 0;
}

FrmQcSumCon::FrmQcSumCon(QWidget *parent) : FrmGradeSumCon(QStringLiteral("FrmQcSumCon"), parent) {
    SetCaption(text("Y6.Qv.kovin.FrmQcSumCon"));
}

FrmQcSumCon::~FrmQcSumCon() = default;

void FrmQcSumCon::loadYear() {
    // the summary year's basis: the opening window's year, whose basis the session already holds
    session().strValueStyle = GetYearOption(QStringLiteral("Qv"), QStringLiteral("cValueStyle"), qint16(iYear)).toString();
}

void FrmQcSumCon::fillWarehouses() {
    const db::Recordset rs = qc::warehousesWithValueStyle(session().db());
    for (const auto &row : rs.rows()) {
        const QString code = row.value(0).toString();
        const QString name = row.value(1).toString();
        QString line = code + QStringLiteral("  ") + name;
        // Pads the name to 21 characters so the value styles line up: a name of 5 gets 16 spaces,
        // one of 21 or more gets none.
        if (name.size() < 21) line += QString(21 - name.size(), QLatin1Char(' '));
        line += ms().GetGroupText(QStringLiteral("Qv.ValueStyle"), row.value(2).toString());
        auto *item = new QListWidgetItem(line, warehouseList());
        item->setData(Qt::UserRole, code);
        item->setData(Qt::UserRole + 1, name);
    }
}

FrmGradeSumInfo *FrmQcSumCon::resultWindow() { return FrmQcSumInfo::Instance(); }

void FrmQcSumCon::build(const QStringList &warehouses) {
    Session &s = session();
    qcsum::Conditions cond;
    cond.year = iYear;
    cond.warehouses = warehouses;
    cond.classCode = classText();
    cond.invFrom = invFromText();
    cond.invTo = invToText();
    // A blank or non-numeric option converts to 0, which means no decimals.
    const int quanDec = s.option(QStringLiteral("Vx"), QStringLiteral("iStrsQuanDecDgt")).trimmed().toInt();
    const int priceDec = s.option(QStringLiteral("Vx"), QStringLiteral("iStrsPriDecDgt")).trimmed().toInt();
    qcsum::BuildSumTables(s.db(), cond, s.strGoodClass, quanDec, priceDec);
}

} // namespace ledgerwick
