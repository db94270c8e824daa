/*
 * Runs a find-by-text dialog over a grid it knows only as a QObject: cells, rows and selection go
 * through one invokable and named properties, so the grid's class is not needed here. A caller
 * first hands over the grid with setVoucherList, then calls showModal, which reloads the form,
 * blocks until it closes and detaches it from the owner again. Confirming scans the grid for the
 * text; a hit moves the grid's current row and accepts, a miss leaves the dialog open. Keys are
 * filtered before the widgets see them.
 */
#include "opening/frmInitFind.h"

#include "common/CommandFrame.h"
#include "common/modRef.h"
#include "messages/MessageService.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace ledgerwick {

namespace {
frmInitFind::Driver &findDriver() {
    static frmInitFind::Driver d;
    return d;
}

// Characters the dialog itself drops with a beep; the box refuses < > ' | & , " on its own.
bool refusedByDialog(QChar ch) { return QStringLiteral(",|~[]'?#@\"").contains(ch); }

// An object without the property gives an invalid QVariant, which reads as 0, so a grid lacking
// Rows counts as having none.
int intProperty(QObject *o, const char *name) { return o->property(name).toInt(); }

// Calls TextMatrix by name, so the grid must declare it as a slot or invokable taking two ints and
// returning a QString. If the call cannot be made, text stays empty and the cell compares as
// blank.
QString cellText(QObject *list, int r, int c) {
    QString text;
    QMetaObject::invokeMethod(list, "TextMatrix", Qt::DirectConnection, Q_RETURN_ARG(QString, text), Q_ARG(int, r),
                              Q_ARG(int, c));
    return text;
}
} // namespace

frmInitFind &frmInitFind::instance() {
    // The QPointer turns null if the dialog is destroyed, for instance along with an owner deleted
    // while it is shown; the next call then builds a new one.
    static QPointer<frmInitFind> dlg;
    if (!dlg) dlg = new frmInitFind();
    return *dlg;
}

void frmInitFind::setDriver(Driver d) { findDriver() = std::move(d); }

frmInitFind::frmInitFind(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmInitFind"));
    auto &ms = messages::MessageService::instance();
    setWindowTitle(ms.GetText(QStringLiteral("Y6.Qv.kovin.frmInitFind")));
    label1_ = new QLabel(ms.GetText(QStringLiteral("Y6.Qv.kovin.frmInitFind.Label1")), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    txtInv_ = new QLineEdit(this);
    txtInv_->setObjectName(QStringLiteral("txtInv"));
    // The validator must match the whole text, so it also covers pasted text, which the key filter
    // does not see character by character.
    txtInv_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^<>'|&,\"]*")), txtInv_));
    label1_->setBuddy(txtInv_);
    cmdRefInv_ = new QPushButton(QStringLiteral("..."), this);
    cmdRefInv_->setObjectName(QStringLiteral("cmdRefInv"));
    cmdOk_ = new QPushButton(ms.GetText(QStringLiteral("Y6.Qv.kovin.frmInitFind.cmdOkCancel_0")), this);
    cmdOk_->setObjectName(QStringLiteral("cmdOkCancel_0"));
    cmdOk_->setDefault(true);
    cmdCancel_ = new QPushButton(ms.GetText(QStringLiteral("Y6.Qv.kovin.frmInitFind.cmdOkCancel_1")), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdOkCancel_1"));

    auto *row = new QHBoxLayout;
    row->addWidget(label1_);
    row->addWidget(txtInv_, 1);
    row->addWidget(cmdRefInv_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk_);
    buttons->addWidget(cmdCancel_);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(row);
    lay->addLayout(buttons);

    ConnectCommand(this, cmdOk_, &QPushButton::clicked, &frmInitFind::confirm);
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
    ConnectCommand(this, cmdRefInv_, &QPushButton::clicked, &frmInitFind::pickInventory);
    txtInv_->installEventFilter(this);
    cmdOk_->installEventFilter(this);
    cmdCancel_->installEventFilter(this);
}

void frmInitFind::setVoucherList(QObject *list, const QVector<int> &columns) {
    list_ = list;
    if (!columns.isEmpty()) columns_ = columns;
}

void frmInitFind::loadForm() {
    messages::MessageService::instance().ApplyFormResource(this, QStringLiteral("Y6.Qv.kovin.frmInitFind"));
    // The pick list is reached through F2 in the box.
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b != cmdOk_ && b != cmdCancel_) b->setVisible(false);
    txtInv_->clear();
    txtInv_->setFocus();
}

void frmInitFind::showModal(QWidget *owner) {
    // setParent hides the dialog, so it has to come before show or exec; the owner it sets is the
    // window that the window modality blocks.
    setParent(owner, windowFlags() | Qt::Dialog);
    setWindowModality(Qt::WindowModal);
    loadForm();
    // show() does not reset the result as exec() does, so an Accepted from the last use would
    // otherwise linger.
    setResult(QDialog::Rejected);
    if (findDriver()) {
        show();
        findDriver()(*this);
        if (isVisible()) hide();
    } else {
        exec();
    }
    // Kept alive beyond its owner: the instance is shared.
    setParent(nullptr, windowFlags());
}

// Row 0 is the header, so the scan starts at 1 and 0 can mean none. Rows are the outer loop: a hit
// in the second column of row 3 beats one in the first column of row 5.
int frmInitFind::findRow(const QString &text) const {
    if (!list_) return 0;
    const int n = intProperty(list_, "Rows") - 1;
    const QString wanted = text.toUpper();
    for (int i = 1; i <= n; ++i)
        for (int c : columns_)
            if (cellText(list_, i, c).toUpper() == wanted) return i;
    return 0;
}

void frmInitFind::confirm() {
    if (!list_ || intProperty(list_, "Rows") - 1 < 1) return;
    const int i = findRow(txtInv_->text());
    if (i == 0) {
        auto &ms = messages::MessageService::instance();
        ms.ShowBox(ms.GetText(QStringLiteral("Y6.Qv.Kovin.00100")), messages::OkOnly, {}, this);
        return;
    }
    // setProperty on an undeclared name would merely create a dynamic property, so the meta-object
    // is asked first.
    const bool hasSelectionMode = list_->metaObject()->indexOfProperty("SelectionMode") >= 0;
    if (hasSelectionMode) list_->setProperty("SelectionMode", 1);
    // Row and Col are set before the selection, because the fallback below selects the row of the
    // view's current index.
    list_->setProperty("Row", i);
    list_->setProperty("Col", 0);
    if (list_->metaObject()->indexOfProperty("ColSel") >= 0)
        list_->setProperty("ColSel", intProperty(list_, "Cols") - 1);
    else if (auto *view = qobject_cast<QAbstractItemView *>(list_))
        view->selectionModel() ? view->selectionModel()->select(view->currentIndex(), QItemSelectionModel::ClearAndSelect |
                                                                                          QItemSelectionModel::Rows)
                               : void();
    list_->setProperty("TopRow", i);
    if (hasSelectionMode) list_->setProperty("SelectionMode", 0);
    accept();
}

void frmInitFind::pickInventory() { ShowRefByKind(txtInv_, QStringLiteral("存货"), QString()); }

bool frmInitFind::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_F2) {
            if (watched == txtInv_) RunFramed(this, [this] { pickInventory(); });
            return true;
        }
        const QString t = ke->text();
        // Arrow keys and the like carry no text and pass through; only a keystroke giving exactly
        // one character is tested.
        if (t.size() == 1 && refusedByDialog(t.at(0))) {
            messages::MessageService::instance().Beep();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace ledgerwick
