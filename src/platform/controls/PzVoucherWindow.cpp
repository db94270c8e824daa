/*
 * Loading this code registers a presenter, through which a component opens its window. The window
 * holds no voucher data of its own: each changed signal makes refresh rebuild the table from the
 * component, and the save buttons call back into it. Closing runs both ways, since closing the
 * window asks the component to close, and a component found closed closes the window. A registry
 * keyed by component lets of find the window.
 */
#include "controls/PzVoucherWindow.h"

#include "ledger/clsPZ.h"
#include "messages/MessageService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QThread>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressDialog>
#include <QScreen>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace controls {

namespace {

QString txt(const char *key) { return messages::MessageService::instance().GetText(QString::fromLatin1(key)); }

// A function-local static exists from its first use, whatever the order in which other statics are
// set up. The guarded pointers turn null when a window is deleted.
QHash<const ledger::clsPZ *, QPointer<PzVoucherWindow>> &windows() {
    static QHash<const ledger::clsPZ *, QPointer<PzVoucherWindow>> w;
    return w;
}

// Over the window that made the vouchers (the desk holding the workbench), where the clerk
// looks, kept on that window's screen.
void centreOnOpener(QWidget *w, QWidget *opener) {
    // The opener may be a control deep inside a window, so its top-level window is taken; without
    // an opener the active window serves.
    QWidget *anchor = opener ? opener->window() : QApplication::activeWindow();
    if (!anchor || anchor == w) return;
    QRect r(QPoint(), w->size());
    r.moveCenter(anchor->frameGeometry().center());
    if (QScreen *screen = anchor->screen()) {
        const QRect avail = screen->availableGeometry();
        // On a screen spanning 0 to 1919, a window 760 wide gets a left edge between 0 and 1159.
        // The inner max matters when the window is wider than the screen: std::clamp needs its
        // lower bound not to exceed the upper one, and the window then starts at the screen's left
        // edge.
        r.moveLeft(std::clamp(r.left(), avail.left(), std::max(avail.left(), avail.right() - r.width())));
        r.moveTop(std::clamp(r.top(), avail.top(), std::max(avail.top(), avail.bottom() - r.height())));
    }
    w->move(r.topLeft());
}

// The component shows its vouchers in this window wherever the UI library is loaded.
// A component driven from a worker thread (a server job) has no window: widgets live only in
// the application's thread.
const bool presenterInstalled = (ledger::clsPZ::setPresenter([](ledger::clsPZ &pz) {
                                     auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
                                     if (!app || QThread::currentThread() != app->thread()) return;
                                     auto *w = new PzVoucherWindow(&pz);
                                     // Placed before it is shown, so it does not jump. A component
                                     // whose parent is no widget gives null here, which falls back
                                     // to the active window.
                                     centreOnOpener(w, qobject_cast<QWidget *>(pz.parent()));
                                     w->show();
                                 }),
                                 true);

} // namespace

PzVoucherWindow *PzVoucherWindow::of(const ledger::clsPZ *component) { return windows().value(component); }

PzVoucherWindow::PzVoucherWindow(ledger::clsPZ *component, QWidget *parent) : QWidget(parent), pz_(component) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("PzVoucherWindow"));
    setWindowTitle(txt("Y6.Qv.Pz.Title"));
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("vouchers"));
    table_->setColumnCount(8);
    table_->setHorizontalHeaderLabels({txt("Y6.Qv.Pz.ColId"), txt("Y6.Qv.Pz.ColSign"), txt("Y6.Qv.Pz.ColDate"),
                                       txt("Y6.Qv.Pz.ColDigest"), txt("Y6.Qv.Pz.ColDebit"), txt("Y6.Qv.Pz.ColCredit"),
                                       txt("Y6.Qv.Pz.ColNo"), txt("Y6.Qv.Pz.ColState")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setStretchLastSection(true);
    save_ = new QPushButton(txt("Y6.Qv.Pz.Save"), this);
    save_->setObjectName(QStringLiteral("Save"));
    saveAll_ = new QPushButton(txt("Y6.Qv.Pz.SaveAll"), this);
    saveAll_->setObjectName(QStringLiteral("SaveAll"));
    close_ = new QPushButton(txt("Y6.Qv.Pz.Close"), this);
    close_->setObjectName(QStringLiteral("Close"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(save_);
    buttons->addWidget(saveAll_);
    buttons->addStretch();
    buttons->addWidget(close_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(table_);
    resize(760, 420);

    connect(save_, &QPushButton::clicked, this, &PzVoucherWindow::saveCurrent);
    connect(saveAll_, &QPushButton::clicked, this, &PzVoucherWindow::saveEvery);
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    // A null component is allowed and leaves an empty table.
    if (pz_) {
        windows().insert(pz_.data(), this);
        connect(pz_.data(), &ledger::clsPZ::changed, this, &PzVoucherWindow::refresh);
        // A component released while its window is up takes the window with it.
        connect(pz_.data(), &QObject::destroyed, this, [this] { deleteLater(); });
    }
    refresh();
}

void PzVoucherWindow::refresh() {
    if (!pz_) return;
    // When the component has closed already, closeEvent sees this and does not ask it to close a
    // second time.
    if (pz_->isClosed()) {
        close();
        return;
    }
    const auto &vs = pz_->vouchers();
    // The row count is adjusted rather than the table cleared, so the selected row survives a
    // refresh as long as it still exists.
    table_->setRowCount(vs.size());
    for (int i = 0; i < vs.size(); ++i) {
        const auto &v = vs[i];
        // Row i always shows voucher i; saveCurrent relies on this. The number stays blank until
        // the voucher is saved, and amounts show two decimals, 1234.5 as 1234.50.
        const QStringList cells{v.outNoId, v.sign, v.billDate, v.digest, QString::number(v.debit, 'f', 2),
                                QString::number(v.credit, 'f', 2), v.saved ? QString::number(v.number) : QString(),
                                v.saved ? txt("Y6.Qv.Pz.Saved") : txt("Y6.Qv.Pz.Pending")};
        for (int c = 0; c < cells.size(); ++c) table_->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    // Selects the first voucher when no row is current, so that Save has one to work on.
    if (table_->currentRow() < 0 && !vs.isEmpty()) table_->selectRow(0);
    save_->setEnabled(pz_->pendingCount() > 0);
    saveAll_->setEnabled(pz_->pendingCount() > 0);
}

void PzVoucherWindow::saveCurrent() {
    if (!pz_ || table_->currentRow() < 0) return;
    QString why;
    // The row number doubles as the voucher's index in the component. On failure the reason it
    // gives is shown to the user.
    if (!pz_->SaveVoucher(table_->currentRow(), &why))
        messages::MessageService::instance().ShowBox(why, messages::IconError, txt("Y6.Qv.Pz.Title"), this);
}

void PzVoucherWindow::saveEvery() {
    if (!pz_) return;
    // The null button text leaves out a cancel button, in keeping with the callback below, which
    // never asks to stop. The range is the pending count taken before saving starts.
    QProgressDialog progress(txt("Y6.Qv.Pz.Saving"), QString(), 0, pz_->pendingCount(), this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    QStringList whys;
    pz_->SaveAll(
        [&](int done, int) {
            // For a modal dialog setValue also processes events, which keeps the bar painting
            // while SaveAll holds this thread.
            progress.setValue(done);
            return true;
        },
        &whys);
    // Takes the progress dialog down before a message box can appear over the window.
    progress.reset();
    if (!whys.isEmpty())
        messages::MessageService::instance().ShowBox(txt("Y6.Qv.Pz.NotSavedList") + QLatin1Char('\n') + whys.join(QLatin1Char('\n')),
                                                     messages::IconError, txt("Y6.Qv.Pz.Title"), this);
}

void PzVoucherWindow::closeEvent(QCloseEvent *e) {
    // A component still open must agree to close. If it refuses, the event is ignored, and both
    // the window and its registry entry stay.
    if (pz_ && !pz_->isClosed() && !pz_->Close()) {
        e->ignore();
        return;
    }
    // Removed before the window is deleted, so of stops finding it at once.
    windows().remove(pz_.data());
    e->accept();
}

} // namespace controls
