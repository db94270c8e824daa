// The opening-balance window's side of the posting undo, the checks before posting and the fetch
// from stock: the engine does the work, the window supplies the year and warehouse, shows the
// progress and the boxes.
#include "opening/frmInitInput.h"

#include "common/ErrorBox.h"
#include "common/Session.h"
#include "controls/BusyCursor.h"
#include "controls/SmallControls.h"
#include "messages/MessageService.h"
#include "opening/QcChecks.h"
#include "opening/QcFetch.h"
#include "opening/QcUndo.h"

#include <QApplication>
#include <QComboBox>

namespace ledgerwick {

namespace {
// Wraps the qc calls for undoing, checking and fetching with the window's own state. Before a run
// the status label's text is saved in lockCaption_, the steps then overwrite the label, and an
// empty step key puts the text back, after a failure too. Existqcdate goes before GetFromKc, since
// it leaves in deleteBeforeFetch_ whether the fetch deletes first. The three checks end in
// checkPasses, which shows an error and hands on the result.
messages::MessageService &msgs() { return messages::MessageService::instance(); }

using controls::BusyCursor;
} // namespace

// The step shown in the window's status line; repainted only, no events run while the work's
// transaction is open.
void frmInitInput::showProgress(const QString &stepKey) {
    // The end of a run: the saved caption returns, and the label is hidden if that caption was
    // empty.
    if (stepKey.isEmpty()) {
        lblLock_->setCaption(lockCaption_);
        lblLock_->setVisible(!lockCaption_.isEmpty());
        return;
    }
    lblLock_->setCaption(msgs().GetText(stepKey));
    lblLock_->setVisible(true);
    lblLock_->repaint();
}

bool frmInitInput::HasLaterBusiness() { return qc::QcUndo(intYear).HasLaterBusiness(); }

bool frmInitInput::UndoQcPost(QString &refusal) {
    BusyCursor busy;
    // Must be read before the first step is shown, or the step's text would be restored as the
    // caption.
    lockCaption_ = lblLock_->text();
    qc::QcUndo undo(intYear);
    undo.setProgress([this](int, int, const QString &key) { showProgress(key); });
    bool done = false;
    try {
        done = undo.UndoQcPost();
    } catch (...) {
        // The caption is put back before the error goes on to the caller; no box is shown here.
        showProgress(QString());
        throw;
    }
    showProgress(QString());
    // The refusal is filled only when the undo returns false; otherwise the caller's text stays as
    // it was.
    if (!done) refusal = msgs().GetTextWithArgs(undo.refusal().key, undo.refusal().args);
    return done;
}

// The box depends on the error text alone, so a check that fails without one returns false
// silently.
bool frmInitInput::checkPasses(bool pass, const QString &error) {
    if (!error.isEmpty())
        msgs().ShowBox(msgs().GetTextWithArgs(QStringLiteral("Y6.Qv.Check.Failed"), {error}), messages::IconError, Caption(), this);
    return pass;
}

bool frmInitInput::CheckSpecNoAmount() {
    const qc::CheckResult r = qc::CheckSpecNoAmount(session().db(), intYear);
    return checkPasses(r.pass, r.error);
}

bool frmInitInput::CheckPlanNoCost() {
    const qc::CheckResult r = qc::CheckPlanNoCost(session().db(), intYear, session().strValueStyle);
    return checkPasses(r.pass, r.error);
}

bool frmInitInput::CheckSpecNegative() {
    const qc::CheckResult r = qc::CheckSpecNegative(session().db(), intYear);
    return checkPasses(r.pass, r.error);
}

bool frmInitInput::Existqcdate(int &flag) {
    if (cboWh_->currentIndex() < 0) return false;
    // With flag 1 nothing is looked up: the call just notes that the next fetch is to delete
    // first.
    if (flag == 1) {
        deleteBeforeFetch_ = true;
        return false;
    }
    deleteBeforeFetch_ = false;
    const qc::FetchPath path = qc::CurrentFetchPath();
    // Only copying and computing ask for unposted rows; other paths answer false without a query.
    if (path != qc::FetchPath::Copy && path != qc::FetchPath::Compute) return false;
    return qc::HasUnpostedOpening(session().db(), intYear, options::OptionService::GetListItemCode(cboWh_->currentText()));
}

void frmInitInput::GetFromKc() {
    // Taken and reset before any return, so a fetch that stops early cannot pass the deletion on
    // to a later one.
    const bool deleteFirst = deleteBeforeFetch_;
    deleteBeforeFetch_ = false;
    if (cboWh_->currentIndex() < 0) return;
    const qc::FetchPath path = qc::CurrentFetchPath();
    if (path == qc::FetchPath::CostingEarlier || path == qc::FetchPath::NoStart) {
        const char *key = path == qc::FetchPath::NoStart ? "Y6.Qv.Fetch.NoStart" : "Y6.Qv.Fetch.CostingEarlier";
        msgs().ShowBox(msgs().GetText(QString::fromLatin1(key)), messages::IconWarning, Caption(), this);
        return;
    }
    qc::FetchResult r;
    lockCaption_ = lblLock_->text();
    try {
        // Declared inside the try, so it is gone before the error box opens.
        BusyCursor busy;
        showProgress(QStringLiteral("Y6.Qv.Fetch.Running"));
        r = qc::FetchFromStock(session().db(), intYear, options::OptionService::GetListItemCode(cboWh_->currentText()), deleteFirst);
        showProgress(QString());
    } catch (const std::exception &e) {
        showProgress(QString());
        msgs().ShowBox(msgs().GetTextWithArgs(QStringLiteral("Y6.Qv.Fetch.Failed"), {ErrorText(e)}), messages::IconError, Caption(), this);
        return;
    }
    if (r.droppedUnpriced)
        msgs().ShowBox(msgs().GetText(session().blnBusiness ? QStringLiteral("Y6.Qv.DORVEL.APP.02041653")
                                                            : QStringLiteral("Y6.Qv.DORVEL.APP.02041654")),
                       messages::IconInfo, Caption(), this);
}

void frmInitInput::RepriceQcRows() { qc::RepriceQcRows(session().db(), intYear); }

void frmInitInput::RebuildQcStdSub() { qc::RebuildQcStdSub(session().db(), intYear); }

bool frmInitInput::RebuildCurrentStock(const QDate &dFrom) { return qc::RebuildCurrentStock(session().db(), dFrom); }

int frmInitInput::GetPeriodOfDate(const QDate &date) {
    const int n = qc::GetPeriodOfDate(session().db(), date);
    // Zero and above pass through; a negative result shows the box and becomes 1, so callers never
    // get a negative period.
    if (n >= 0) return n;
    msgs().ShowBox(msgs().GetText(QStringLiteral("Y6.Qv.Front.NoPeriods")), messages::IconInfo, Caption(), this);
    return 1;
}

} // namespace ledgerwick
