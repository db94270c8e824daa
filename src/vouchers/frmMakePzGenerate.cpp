// The workbench's generation commands: the balance check, one make-voucher run through the
// generation engine, and the ledger-voucher component's Save and Unload events.
#include "vouchers/frmMakePz.h"

#include "common/FunctionLocks.h"
#include "common/Session.h"
#include "controls/SuperGrid.h"
#include "controls/Toolbar.h"
#include "host/HostLogin.h"
#include "ledger/LedgerPub.h"
#include "ledger/clsPZ.h"
#include "messages/MessageService.h"
#include "vouchers/PzGenerate.h"
#include "vouchers/PzStore.h"

#include <QMetaObject>

#include <optional>

namespace ledgerwick {

namespace {
using messages::ms;
} // namespace

ledger::clsPZ *frmMakePz::voucherComponent() const { return GG_.data(); }

bool frmMakePz::CheckBalance() {
    if (grid_->Rows() <= 1 || table().isEmpty()) return false;
    PzMessage m;
    bool ok = false;
    try {
        ok = ::ledgerwick::CheckBalance(PzContext::fromSession(), &m);
    } catch (const db::DbError &e) {
        ms().ShowBox(e.text(), messages::IconError, Caption(), this);
        return false;
    }
    if (!ok && !m.key.isEmpty()) ms().ShowBox(m.text, m.style, Caption(), this);
    return ok;
}

void frmMakePz::cmdGenerate(bool merge) {
    grid_->setMousePointer(11);
    // the pointer goes back whichever step ends the command
    struct Restore {
        controls::SuperGrid *g;
        ~Restore() { g->setMousePointer(0); }
    } restore{grid_};
    if (!CheckBalance()) return;
    grid_->EndEdit();
    if (!merge && !blnLinesValid_) return;
    blnMerge = merge;
    bool result = false;
    MakeVoucher(merge, result);
}

void frmMakePz::focusLine(int autoId, int col) {
    for (int r = 1; r < grid_->Rows() - 1; ++r) {
        if (autoIdOf(r) != autoId) continue;
        grid_->setRow(r);
        grid_->setCol(col);
        grid_->scrollTo(grid_->model()->index(r - 1, col));
        grid_->setFocus();
        return;
    }
}

void frmMakePz::MakeVoucher(bool merge, bool &result) {
    result = false;
    if (grid_->Rows() <= 1) return;
    if (cboSign_->currentText().isEmpty()) {
        ms().ShowBox(ms().GetText(QStringLiteral("Y6.Qv.DORVEL.03295")), messages::IconError, Caption(), this);
        return;
    }
    // The generation and its hand-over to the ledger-voucher component are one unit of work: a
    // hand-over that fails leaves no generation behind. The boxes wait until it has ended.
    db::Connection &c = session().db();
    db::Transaction unit(c);
    const PzGenerateResult g = GeneratePz(PzContext::fromSession(), merge, voucherSign(), blnRvInterface_, blnLinkBill);
    ledger::clsPZ *component = nullptr;
    std::optional<db::DbError> refused;
    if (g.result) {
        component = new ledger::clsPZ(this);
        GG_ = component;
        // the component's events run as the workbench's commands; a save that failed is refused
        ConnectCommand(this, component, &ledger::clsPZ::Save, &frmMakePz::GG_Save,
                       [](ledger::CurrentVouch &, bool &IsSuccess) { IsSuccess = false; });
        ConnectCommand(this, component, &ledger::clsPZ::Unload, &frmMakePz::GG_Unload);
        std::shared_ptr<host::HostLogin> login = session().gLogin;
        component->setGzLogin(login);
        std::shared_ptr<ledger::LedgerPub> pub = g.pub;
        pub->setG_business(session().gBusiness);
        component->setGzSys(pub);
        bool done = false;
        try {
            component->StartUpPz(QStringLiteral("Qv"), QStringLiteral("*QvSCPZ"), 0, QStringLiteral("CN"), {}, done);
        } catch (const db::DbError &e) {
            // the component stays; the workbench is left as it was
            refused = e;
        }
    }
    // a generation that stopped on a check keeps what it wrote on its way (the items the line
    // check completed); a database error or a failed hand-over undoes it all
    if (refused || c.transactionFailed()) unit.rollback();
    else unit.commit();

    // A line check may have completed items in the table: the grid shows them before the cursor
    // goes to the line the message names.
    bool lineMessage = false;
    for (const PzMessage &m : g.messages) lineMessage = lineMessage || m.autoId > 0;
    if (lineMessage) ReLoadGrid();
    for (const PzMessage &m : g.messages) {
        QString title = Caption();
        if (m.titleKey == QLatin1String("window")) title = windowTitle();
        else if (!m.titleKey.isEmpty()) title = ms().GetText(m.titleKey);
        ms().ShowBox(m.text, m.style, title, this);
        if (m.autoId > 0 && m.column >= 0 && m.key != QLatin1String("Y6.Qv.DORVEL.00933")) focusLine(m.autoId, m.column);
    }
    if (!g.result) return;
    if (refused) {
        if (refused->number() == db::DbError::ComponentRefused)
            ms().ShowBox(ms().GetText(QStringLiteral("Y6.Qv.DORVEL.03363")), messages::IconInfo,
                         ms().GetText(QStringLiteral("Y6.Qv.DORVEL.00070")), this);
        else
            ms().ShowBox(refused->text(), messages::IconError, Caption(), this);
        return;
    }
    result = true;
    if (component->Finished()) {
        endOfComponent(true);
        return;
    }
    blnBusy_ = true;
    setGenerationButtons(false);
    ApplyLockRule(LockRule::Full);
}

void frmMakePz::GG_Save(ledger::CurrentVouch &rstCurrentVouch, bool &IsSuccess) {
    const QString why = PzSaveHandler(PzContext::fromSession(), rstCurrentVouch, IsSuccess);
    if (IsSuccess) return;
    // shown once the component has rolled the save back: no box while its transaction is open
    QMetaObject::invokeMethod(
        this, [this, why] { ms().ShowBox(why, messages::OkOnly, QString(), this); }, Qt::QueuedConnection);
}

void frmMakePz::GG_Unload(int &) { endOfComponent(true); }

void frmMakePz::endOfComponent(bool release) {
    ReLoadGrid();
    if (session().gLogin) {
        bool granted = false;
        try {
            session().gLogin->TaskExec(QStringLiteral("Qv3020"), static_cast<int>(host::TaskMode::Release), 0, granted);
        } catch (const db::DbError &e) {
            ms().ShowBox(e.text(), messages::IconError, Caption(), this);
        }
    }
    blnBusy_ = false;
    setGenerationButtons(true);
    ApplyLockRule(LockRule::Full);
    if (release && GG_) {
        // the component may be inside its own signal: it goes when control is back in the loop
        GG_->deleteLater();
        GG_.clear();
    }
}

void frmMakePz::setGenerationButtons(bool on) {
    const QString why = ms().GetText(QStringLiteral("Y6.Qv.Pz.Why.VoucherOpen"));
    for (const char *key : {"Delete", "Select"})
        if (controls::ToolButton *b = toolbar_->Button(QString::fromLatin1(key))) b->setEnabled(on, why);
    offerGeneration();
}

void frmMakePz::offerGeneration() {
    QString why;
    if (blnBusy_) why = ms().GetText(QStringLiteral("Y6.Qv.Pz.Why.VoucherOpen"));
    else if (linesShown_ == 0) why = ms().GetText(QStringLiteral("Y6.Qv.Pz.Why.NoLines"));
    for (const char *key : {"OneToOne", "AllToOne"})
        if (controls::ToolButton *b = toolbar_->Button(QString::fromLatin1(key))) b->setEnabled(why.isEmpty(), why);
    wrapper_->RefreshState();
}

void frmMakePz::ShadeFixedColumns() {
    if (grid_->Rows() <= 1) return;
    grid_->setRedraw(false);
    for (int c = 0; c < grid_->Cols(); ++c) {
        if (c == pz::ColCode || c == pz::ColDebit || c == pz::ColCredit || c == pz::ColItemClass || c == pz::ColItemCode)
            continue;
        grid_->setRangeBackColor(0, c, grid_->Rows() - 1, c, qRgb(0xE8, 0xE8, 0xE8));
    }
    grid_->setRedraw(true);
    grid_->setRow(0);
}

} // namespace ledgerwick
