/*
 * Builds a modal dialog that shows who holds voucher-generation locks and clears those of the
 * selected row. Form_Load sets the texts and then has LoadLockList read the holders from the
 * session's database. ClearSelected takes the station from column 0 and the person from column 1,
 * so it depends on the column order LoadLockList writes. Row 0 is the heading and holders start at
 * row 1.
 */
#include "vouchers/frmPzMutex.h"

#include "common/ErrorBox.h"
#include "common/Session.h"
#include "controls/SmallControls.h"
#include "controls/SuperGrid.h"
#include "messages/MessageService.h"
#include "vouchers/PzSelection.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ledgerwick {

namespace {
using messages::ms;
using messages::text;
} // namespace

frmPzMutex::frmPzMutex(QWidget *parent) : ComponentForm(QStringLiteral("frmPzMutex"), parent) {
    setModal(true);
    grid_ = new controls::SuperGrid(this);
    grid_->setObjectName(QStringLiteral("SupMutex"));
    cmdClear_ = new controls::ZkCommandButton(this);
    cmdClear_->setObjectName(QStringLiteral("cmdClear"));
    cmdExit_ = new controls::ZkCommandButton(this);
    cmdExit_->setObjectName(QStringLiteral("cmdExit"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdClear_);
    buttons->addWidget(cmdExit_);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(grid_, 1);
    lay->addLayout(buttons);
    resize(420, 320);
    ConnectCommand(this, cmdClear_, &QPushButton::clicked, &frmPzMutex::ClearSelected);
    connect(cmdExit_, &QPushButton::clicked, this, &QWidget::close);
}

void frmPzMutex::Form_Load() {
    SetCaption(text("Y6.Qv.DORVEL.APP.04060953"));
    cmdClear_->setCaption(text("Y6.Qv.DORVEL.APP.04060954"));
    cmdExit_->setCaption(text("Y6.Qv.DORVEL.APP.04060955"));
    grid_->setCols(2);
    grid_->setRows(1);
    grid_->setColWidth(0, 2500);
    grid_->setColWidth(1, 1500);
    grid_->setTextMatrix(0, 0, text("Y6.Qv.DORVEL.APP.04060956"));
    grid_->setTextMatrix(0, 1, text("Y6.Qv.DORVEL.APP.04060957"));
    LoadLockList();
}

void frmPzMutex::LoadLockList() {
    // Cutting the grid back to its heading first means that a failed read leaves an empty list,
    // not the old holders.
    grid_->setRows(1);
    try {
        const db::Recordset rs = pzsel::LockHolders(session().db());
        // One row more than the records, for the heading: three holders give four rows, filled at
        // 1 to 3.
        grid_->setRows(1 + rs.RecordCount());
        int r = 1;
        for (const auto &row : rs.rows()) {
            grid_->setTextMatrix(r, 0, row.value(0).toString());
            grid_->setTextMatrix(r, 1, row.value(1).toString());
            ++r;
        }
    } catch (const std::exception &e) {
        ShowErrorBox(e, this);
    }
}

void frmPzMutex::ClearSelected() {
    const int row = grid_->Row();
    // With only the heading there is nothing to clear, and a current row of 0 is the heading
    // itself.
    if (grid_->Rows() < 2 || row < 1 || row >= grid_->Rows()) return;
    const QString person = grid_->TextMatrix(row, 1);
    const QString station = grid_->TextMatrix(row, 0);
    try {
        Session &s = session();
        // A Live outcome ends the command with a message and leaves the list as it is.
        if (pzsel::ClearStationLocks(s.db(), station, person, s.account(), s.loginYear()) == pzsel::ClearOutcome::Live) {
            ms().ShowBox(text("Y6.Qv.DORVEL.APP.04060951"), messages::IconInfo, text("Y6.Qv.DORVEL.APP.04060952"), this);
            return;
        }
    } catch (const std::exception &e) {
        ShowErrorBox(e, this);
        return;
    }
    // The list is read again instead of dropping the row, so locks that other stations took or
    // released meanwhile show up too.
    LoadLockList();
}

} // namespace ledgerwick
