/*
 * Lets the user pick warehouses, an inventory class, an inventory range and a grade range, then
 * builds a summary from them and hands it to a result window. Loading fills the lists and resets
 * the boxes, so showModal loads first, applies stored presets next and enters the modal loop last.
 * The code boxes are checked as they lose focus, while the grade handlers hold the two grade
 * indices in order. cmdDisplay_Click copies the conditions into the window that resultWindow
 * returns, runs the build, lets the window read the result and only then gives up the dialog.
 */
#include "opening/FrmGradeSumCon.h"

#include "common/ErrorBox.h"
#include "common/Session.h"
#include "common/YearsAndPeriods.h"
#include "common/modLookup.h"
#include "common/modRef.h"
#include "common/modRights.h"
#include "common/modWinUtil.h"
#include "controls/BusyCursor.h"
#include "controls/KeyHook.h"
#include "controls/SmallControls.h"
#include "controls/SuperGrid.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "opening/FrmGradeSumInfo.h"
#include "opening/QcSumStore.h"
#include "options/OptionService.h"
#include "reference/RefEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

namespace ledgerwick {

namespace {

using messages::ms;
using messages::text;
using gradesum::kDetail;
// Begins with AND because it is handed over as a further condition for the inventory check; it
// cannot stand as a condition by itself.
const QString kInvWhere = QStringLiteral(" AND bService = 0 AND bInvType = 0");

// Characters the dialog drops with a beep; the boxes refuse < > ' " | & , on their own.
bool swallowed(QChar ch) { return QStringLiteral("|~[]'@?\"#*").contains(ch); }

using controls::BusyCursor;

} // namespace

// Only creates, lays out and wires the controls. Warehouses, grades, box bindings and the caption
// wait for Form_Load, since they depend on the session.
FrmGradeSumCon::FrmGradeSumCon(const QString &className, QWidget *parent) : ComponentForm(className, parent) {
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new controls::ZkCommandButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setCaption(caption);
        // A push button in a dialog is auto-default unless told otherwise, and Enter in one of the
        // boxes would then click it.
        b->setAutoDefault(false);
        return b;
    };
    auto label = [this](const char *name, const QString &caption) {
        auto *l = new controls::ZkLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setCaption(caption);
        return l;
    };
    auto box = [this](const char *name) {
        auto *b = new reference::RefEdit(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setBadstr(reference::RefEdit::defaultBadstr());
        // Sends the box's key presses through eventFilter first, where unwanted characters are
        // dropped before the box sees them.
        b->installEventFilter(this);
        return b;
    };
    auto *frame = new QGroupBox(text("Y6.Qv.Kovin.00074"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame1_ = frame;
    lstWh_ = new QListWidget(frame);
    lstWh_->setObjectName(QStringLiteral("lstWh"));
    // In this mode a click toggles one warehouse and leaves the others as they are, so no modifier
    // key is needed to tick several.
    lstWh_->setSelectionMode(QAbstractItemView::MultiSelection);
    cmdSelect_[0] = button("cmdSelect_0", text("Y6.Qv.kovin.FrmQcSumCon.cmdSelect_0"));
    cmdSelect_[1] = button("cmdSelect_1", text("Y6.Qv.kovin.FrmQcSumCon.cmdSelect_1"));
    lblInvCls_ = label("lblInvCls", text("Y6.Qv.kovin.FrmQcSumCon.lblInvCls"));
    txtInvCls_ = box("txtInvCls");
    cmdInvCls_ = button("cmdInvCls", QStringLiteral("..."));
    lblInventory_ = label("lblInventory", text("Y6.Qv.kovin.FrmQcSumCon.lblInventory"));
    txtInventoryFrom_ = box("txtInventoryFrom");
    txtInventoryTo_ = box("txtInventoryTo");
    cmdInventoryFrom_ = button("cmdInventoryFrom", QStringLiteral("..."));
    cmdInventoryTo_ = button("cmdInventoryTo", QStringLiteral("..."));
    lblGrade_ = label("lblGrade", text("Y6.Qv.kovin.FrmQcSumCon.lblGrade"));
    cboGradeFrom_ = new QComboBox(this);
    cboGradeFrom_->setObjectName(QStringLiteral("cboGradeFrom"));
    cboGradeTo_ = new QComboBox(this);
    cboGradeTo_->setObjectName(QStringLiteral("cboGradeTo"));
    cmdDisplay_ = button("cmdDisplay", text("Y6.Qv.kovin.FrmQcSumCon.cmdDisplay"));
    cmdCancel_ = button("cmdCancel", text("Y6.Qv.kovin.FrmQcSumCon.cmdCancel"));
    // F2 looks up and F9 calculates in the three boxes
    auto *hook = new controls::ZkKeyHook(this);
    hook->setKeys({controls::ZkKeyHook::kF2, controls::ZkKeyHook::kF9});
    ConnectCommand(this, hook, &controls::ZkKeyHook::KeyDown, [this](int &code, int, QObject *target) {
        // For other controls the handler returns before code is zeroed, so their F2 and F9 stay
        // untouched.
        if (target != txtInvCls_ && target != txtInventoryFrom_ && target != txtInventoryTo_) return;
        if (code == controls::ZkKeyHook::kF9) ShowCalculator(target, width() * 15, height() * 15);
        else if (target == txtInvCls_) cmdInvCls_Click();
        else cmdInventory_Click(target == txtInventoryTo_);
        code = 0;
    });

    auto *frameLay = new QVBoxLayout(frame);
    frameLay->addWidget(lstWh_);
    auto *selectRow = new QHBoxLayout;
    selectRow->addStretch(1);
    selectRow->addWidget(cmdSelect_[0]);
    selectRow->addWidget(cmdSelect_[1]);
    frameLay->addLayout(selectRow);
    auto *grid = new QGridLayout;
    grid->addWidget(lblInvCls_, 0, 0);
    grid->addWidget(txtInvCls_, 0, 1, 1, 3);
    grid->addWidget(cmdInvCls_, 0, 4);
    grid->addWidget(lblInventory_, 1, 0);
    grid->addWidget(txtInventoryFrom_, 1, 1);
    grid->addWidget(cmdInventoryFrom_, 1, 2);
    grid->addWidget(txtInventoryTo_, 1, 3);
    grid->addWidget(cmdInventoryTo_, 1, 4);
    grid->addWidget(lblGrade_, 2, 0);
    grid->addWidget(cboGradeFrom_, 2, 1);
    grid->addWidget(cboGradeTo_, 2, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdDisplay_);
    buttons->addWidget(cmdCancel_);
    auto *lay = new QVBoxLayout(this);
    mainLayout_ = lay;
    lay->addWidget(frame, 1);
    lay->addLayout(grid);
    lay->addLayout(buttons);
    resize(460, 420);

    ConnectCommand(this, cmdDisplay_, &QPushButton::clicked, [this] { cmdDisplay_Click(); });
    ConnectCommand(this, cmdCancel_, &QPushButton::clicked, [this] { cmdCancel_Click(); });
    ConnectCommand(this, cmdSelect_[0], &QPushButton::clicked, [this] { cmdSelect_Click(0); });
    ConnectCommand(this, cmdSelect_[1], &QPushButton::clicked, [this] { cmdSelect_Click(1); });
    ConnectCommand(this, cmdInvCls_, &QPushButton::clicked, [this] { cmdInvCls_Click(); });
    ConnectCommand(this, cmdInventoryFrom_, &QPushButton::clicked, [this] { cmdInventory_Click(false); });
    ConnectCommand(this, cmdInventoryTo_, &QPushButton::clicked, [this] { cmdInventory_Click(true); });
    // currentIndexChanged also fires for changes made in code: the refill in Form_Load, the
    // presets in showModal and the put-back inside the handlers themselves. The handlers must
    // therefore cope with index -1 and with being entered again.
    ConnectCommand(this, cboGradeFrom_, &QComboBox::currentIndexChanged, [this](int i) { cboGradeFrom_Click(i); });
    ConnectCommand(this, cboGradeTo_, &QComboBox::currentIndexChanged, [this](int i) { cboGradeTo_Click(i); });
    // The signal passes the widget that receives the focus, which lets the checks stand aside when
    // the user is on the way to Cancel.
    ConnectCommand(this, txtInvCls_, &reference::RefEdit::LostFocus, [this](QWidget *next) { checkClassBox(next); });
    ConnectCommand(this, txtInventoryFrom_, &reference::RefEdit::LostFocus,
                   [this](QWidget *next) { checkInventoryBox(txtInventoryFrom_, false, next); });
    ConnectCommand(this, txtInventoryTo_, &reference::RefEdit::LostFocus,
                   [this](QWidget *next) { checkInventoryBox(txtInventoryTo_, true, next); });
    // the boxes' own look-up buttons run the same lists as F2
    ConnectCommand(this, txtInvCls_, &reference::RefEdit::LookupRequested, [this](bool &handled) {
        handled = true;
        cmdInvCls_Click();
    });
    ConnectCommand(this, txtInventoryFrom_, &reference::RefEdit::LookupRequested, [this](bool &handled) {
        handled = true;
        cmdInventory_Click(false);
    });
    ConnectCommand(this, txtInventoryTo_, &reference::RefEdit::LookupRequested, [this](bool &handled) {
        handled = true;
        cmdInventory_Click(true);
    });
}

FrmGradeSumCon::~FrmGradeSumCon() = default;

// ---- load ------------------------------------------------------------------------------------

void FrmGradeSumCon::Form_Load() {
    Session &s = session();
    loadYear();
    // Trimmed because the length of this string becomes the number of grades; a trailing blank
    // would add a grade that does not exist.
    s.strGoodClass = s.option(QStringLiteral("Vx"), QStringLiteral("cGoodClass")).trimmed();
    s.blnBusiness = s.option(QStringLiteral("Vx"), QStringLiteral("cSysVersion")) == QStringLiteral("商业");
    // One character stands for one grade: a string of three characters gives grades_ = 3. This has
    // to be set before the grade lists are filled below.
    grades_ = int(s.strGoodClass.size());
    editionWord_ = s.blnBusiness ? text("Y6.Qv.DORVEL.00378") : text("Y6.Qv.DORVEL.00164");
    strWhStyle = s.strValueStyle;
    frame1_->setProperty("title", text("Y6.Qv.Kovin.00074"));

    lstWh_->clear();
    fillWarehouses();
    for (int i = 0; i < lstWh_->count(); ++i) lstWh_->item(i)->setSelected(true);

    // Item i stands for grade i + 1, and the detail entry follows at index grades_. With three
    // grades the items are 1, 2, 3 and detail, at indices 0 to 3; with none, detail is the sole
    // item. The lower box is reset first, so invGradeFrom is already 0 when the upper box falls
    // back to index 0 and its handler compares the two.
    for (QComboBox *cbo : {cboGradeFrom_, cboGradeTo_}) {
        cbo->clear();
        for (int g = 1; g <= grades_; ++g) cbo->addItem(QString::number(g));
        cbo->addItem(ms().GetGroupText(QStringLiteral("Qv.Term"), kDetail));
        cbo->setCurrentIndex(0);
    }
    HideRefButtons();

    for (reference::RefEdit *b : {txtInvCls_, txtInventoryFrom_, txtInventoryTo_}) {
        b->clear();
        b->setStyle(1);
        // The class box is bound to the key classRefKey gives, the two inventory boxes to a fixed
        // one.
        b->Bind(b == txtInvCls_ ? classRefKey() : QStringLiteral("inventory_vx"), s.dbPtr());
    }

    // In the login's language: the catalogue carries these per language.
    SetCaption(text(QStringLiteral("Y6.Qv.kovin.") + objectName()));
    // The object names double as the last part of the catalogue keys, so renaming a label in the
    // constructor would lose its text here.
    for (controls::ZkLabel *l : {lblInvCls_, lblInventory_, lblGrade_})
        l->setCaption(text(QStringLiteral("Y6.Qv.kovin.FrmQcSumCon.") + l->objectName()));
}

QString FrmGradeSumCon::classText() const { return txtInvCls_->text(); }
QString FrmGradeSumCon::invFromText() const { return txtInventoryFrom_->text(); }
QString FrmGradeSumCon::invToText() const { return txtInventoryTo_->text(); }

// The three "..." buttons stay hidden, but their click methods remain in use: F2 and the boxes'
// own look-up buttons call them directly.
void FrmGradeSumCon::HideRefButtons() {
    for (controls::ZkCommandButton *b : {cmdInvCls_, cmdInventoryFrom_, cmdInventoryTo_}) b->setVisible(false);
}

// Takes list indices, not grade numbers: 0 and 2 mean grades 1 to 3 where there are that many.
// They wait for the next showModal, which uses them once and sets both back to -1; a negative
// value on either side means no preset.
void FrmGradeSumCon::presetGrades(int from, int to) {
    presetFrom_ = from;
    presetTo_ = to;
}

// The flag is kept apart from the texts so that empty presets count as well. As with the grades,
// the next showModal uses them up.
void FrmGradeSumCon::presetTexts(const QString &cls, const QString &from, const QString &to) {
    presetTexts_ = true;
    presetCls_ = cls;
    presetInvFrom_ = from;
    presetInvTo_ = to;
}

void FrmGradeSumCon::showModal(QWidget *owner) {
    // The Dialog flag keeps the form a window of its own; as a plain child it would be embedded in
    // the owner.
    if (owner) setParent(owner, windowFlags() | Qt::Dialog);
    setWindowModality(Qt::ApplicationModal);
    // Must come before the presets, because Form_Load clears the boxes and sets both grade lists
    // to their first item.
    loadNow();
    if (presetTexts_) {
        txtInvCls_->setText(presetCls_);
        txtInventoryFrom_->setText(presetInvFrom_);
        txtInventoryTo_->setText(presetInvTo_);
        presetTexts_ = false;
    }
    if (presetFrom_ >= 0 && presetTo_ >= 0) {
        // Both bounds are stored before the lists move, since each setCurrentIndex runs a handler
        // that compares against them. For presets 2 and 3 the upper list tests 3 < 2 and the lower
        // one 2 > 3, so neither warns. If the bounds were still 0, moving the lower list first
        // would test 2 > 0, warn and jump back.
        invGradeFrom = presetFrom_;
        invGradeTo = presetTo_;
        cboGradeTo_->setCurrentIndex(presetTo_);
        cboGradeFrom_->setCurrentIndex(presetFrom_);
        presetFrom_ = presetTo_ = -1;
    }
    exec();
}

// ---- commands --------------------------------------------------------------------------------

void FrmGradeSumCon::warn(const QString &t) { ms().ShowBox(t, messages::IconWarning, Caption(), this); }

void FrmGradeSumCon::cmdSelect_Click(int index) {
    // Index 0 is the button that selects all warehouses; index 1 clears them.
    for (int i = 0; i < lstWh_->count(); ++i) lstWh_->item(i)->setSelected(index == 0);
    HideRefButtons();
}

// Turns the chosen conditions into a shown result window. With no warehouse ticked, or when
// readyToDisplay says no, it returns before the result window is touched and the dialog stays
// open.
void FrmGradeSumCon::cmdDisplay_Click() {
    QStringList codes, names;
    for (int i = 0; i < lstWh_->count(); ++i) {
        if (!lstWh_->item(i)->isSelected()) continue;
        // fillWarehouses has to store the code under UserRole and the name under the role after
        // it. The two lists are filled in step, so entry n of one belongs to entry n of the other.
        codes << lstWh_->item(i)->data(Qt::UserRole).toString();
        names << lstWh_->item(i)->data(Qt::UserRole + 1).toString();
    }
    if (codes.isEmpty()) {
        warn(text("Y6.Qv.Kovin.00066"));
        lstWh_->setFocus();
        return;
    }
    if (!readyToDisplay()) return;
    FrmGradeSumInfo *info = resultWindow();
    try {
        // while the values go over, the window's grade lists read nothing
        info->bFirstShow = true;
        info->setGrades(grades_);
        info->setWarehouseNames(names);
        info->InvGradeF = ms().GroupEntry(QStringLiteral("Qv.Term"), cboGradeFrom_->currentText());
        info->InvGradeT = ms().GroupEntry(QStringLiteral("Qv.Term"), cboGradeTo_->currentText());
        // The window gets each grade twice, as the entry looked up from the shown text and as the
        // list index, where an index equal to grades_ means detail.
        info->invGradeFrom = cboGradeFrom_->currentIndex();
        info->invGradeTo = cboGradeTo_->currentIndex();
        info->iYear = summaryYear();
        info->InvCls = txtInvCls_->text();
        info->InventoryF = txtInventoryFrom_->text();
        info->InventoryT = txtInventoryTo_->text();
        prepareWindow(info);
        info->Load();
        // Raised again so that it is on during the build, the read and the table head, whatever
        // Load did with it.
        info->bFirstShow = true;
        {
            // The inner block limits the busy cursor to the build and the read. An exception
            // leaves the block too, so the error box comes up after the cursor object is gone.
            BusyCursor busy;
            // The build must be finished before GetData, which reads its result for the window.
            build(codes);
            // a summary that cannot be read is said so here, not shown as an empty window
            info->GetData();
        }
        info->Grid()->setRedraw(true);
        info->SetTableHead();
        info->bFirstShow = false;
    } catch (const std::exception &e) {
        // no figures of a failed build, nor the last build's rows under these conditions
        if (info) {
            // The flag is lowered on this path too; otherwise a window that stays open would go on
            // as if its values were still being handed over.
            info->bFirstShow = false;
            // a window loaded for this display only would keep its opener from closing
            if (!info->isVisible()) info->Discard();
            else info->ShowNoFigures();
        }
        ShowErrorBox(e, this);
        // The dialog is neither hidden nor closed after a failure, so the conditions can be
        // changed and tried again.
        return;
    }
    // The dialog is application modal and blocks input to other windows while it is shown, so it
    // goes before the result window comes forward.
    hide();
    // A result window already on screen is reused and brought to the front; otherwise it is placed
    // in the host frame.
    if (info->isVisible()) {
        info->raise();
        info->activateWindow();
    } else {
        ComponentForm *form = info;
        ShowInHostFrame(form, true);
    }
    close();
}

void FrmGradeSumCon::cmdCancel_Click() {
    blnOk_ = false;
    close();
}

// A close event leaves blnOk_ false whichever way the closing was started.
void FrmGradeSumCon::closeEvent(QCloseEvent *e) {
    blnOk_ = false;
    ComponentForm::closeEvent(e);
}

void FrmGradeSumCon::ExitForm(int &, int &) { close(); }

void FrmGradeSumCon::cmdInvCls_Click() { ShowRefByKind(txtInvCls_, QStringLiteral("存货分类"), QString()); }

void FrmGradeSumCon::cmdInventory_Click(bool upper) {
    // The class box narrows the list of inventory codes offered, just as checkInventoryBox takes
    // the class into its check.
    ShowRefByKind(upper ? txtInventoryTo_ : txtInventoryFrom_, QStringLiteral("存货"), txtInvCls_->text().trimmed());
}

// Keeps invGradeFrom no higher than invGradeTo. With 0 and 1 stored, choosing index 2 tests 2 > 1,
// warns and puts the list back to 0; that change enters the handler again and passes, as 0 > 1 is
// false. To move the range up, the upper grade has to be raised first.
void FrmGradeSumCon::cboGradeFrom_Click(int index) {
    // An emptied list reports index -1, which is no choice and must not become a bound.
    if (index < 0) return;
    if (index > invGradeTo) {
        warn(text("Y6.Qv.Kovin.00236"));
        cboGradeFrom_->setCurrentIndex(invGradeFrom);
        return;
    }
    invGradeFrom = index;
}

// The mirror of cboGradeFrom_Click: a choice below the lower grade is refused and the list returns
// to the last accepted index, whose second pass through here succeeds.
void FrmGradeSumCon::cboGradeTo_Click(int index) {
    if (index < 0) return;
    if (index < invGradeFrom) {
        warn(text("Y6.Qv.Kovin.00237"));
        cboGradeTo_->setCurrentIndex(invGradeTo);
        return;
    }
    invGradeTo = index;
}

// ---- box checks ------------------------------------------------------------------------------

void FrmGradeSumCon::checkClassBox(QWidget *next) {
    // The warning box and setFocus move the focus and could start a check within the check, hence
    // checking_. A hidden form is skipped, since hiding it also takes the focus away. Going to
    // Cancel or to the class look-up must not be held up by a half-typed code.
    if (checking_ || !isVisible() || next == cmdCancel_ || next == cmdInvCls_) return;
    checking_ = true;
    txtInvCls_->setText(txtInvCls_->text().trimmed());
    if (!CheckCodeName(txtInvCls_, QStringLiteral("cInvCCode"), QStringLiteral("cInvCName"), QStringLiteral("InventoryClass"))) {
        warn(editionWord_ + text("Y6.Qv.Kovin.00083"));
        txtInvCls_->clear();
        txtInvCls_->setFocus();
    }
    checking_ = false;
}

// Checks in two steps: first that the code or name exists under the class and kInvWhere, then that
// the user has the right to it. An unknown code stays in the box for correction, whereas one
// without the right is cleared; both bring the focus back.
void FrmGradeSumCon::checkInventoryBox(reference::RefEdit *box, bool upper, QWidget *next) {
    if (checking_ || !isVisible() || next == cmdCancel_) return;
    checking_ = true;
    box->setText(box->text().trimmed());
    if (!CheckCodeName(box, QStringLiteral("cInvCode"), QStringLiteral("cInvName"), QStringLiteral("Inventory"), QStringLiteral("cInvCCode"),
                       QStringLiteral("InventoryClass"), txtInvCls_->text(), kInvWhere)) {
        warn(editionWord_ + text(upper ? "Y6.Qv.Kovin.00087" : "Y6.Qv.Kovin.00084"));
        box->setFocus();
    } else {
        // The right is checked on the text read back after CheckCodeName, held in a local copy.
        QString code = box->text();
        bool right = true;
        try {
            right = CheckCodeRight(code, QStringLiteral("存货"), false);
        } catch (const std::exception &e) {
            ShowErrorBox(e, this);
            // A right that could not be read counts as refused, so after the error box the code is
            // cleared like any other without the right.
            right = false;
        }
        if (!right) {
            warn(text("Y6.Qv.Kovin.00086"));
            box->clear();
            box->setFocus();
        }
    }
    checking_ = false;
}

bool FrmGradeSumCon::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress) return ComponentForm::eventFilter(watched, event);
    auto *ke = static_cast<QKeyEvent *>(event);
    const QString t = ke->text();
    // Arrow and function keys carry no text and pass on. Returning true ends the event here, so
    // the box never receives the character.
    if (t.size() == 1 && swallowed(t.at(0))) {
        ms().Beep();
        return true;
    }
    return ComponentForm::eventFilter(watched, event);
}

// ---- what the result window asks ---------------------------------------------------------------

void FrmGradeSumCon::GetData() { resultWindow()->GetData(); }
void FrmGradeSumCon::DataConvert() { resultWindow()->DataConvert(); }
QString FrmGradeSumCon::DispStyle() { return resultWindow()->DispStyle(); }

// Slots 1 to 16 are used and slot 0 is left alone, hence a size of at least 17; a longer list is
// not cut. An empty name read from the database does not overwrite, so the caller can fill in
// defaults beforehand. The result is the list, and the returned value is an invalid QVariant.
QVariant FrmGradeSumCon::GetInvDefName(QVector<QString> &names) {
    const qcsum::DefNames read = qcsum::ReadInvDefNames(session().db());
    if (names.size() < 17) names.resize(17);
    for (int i = 1; i <= 16; ++i)
        if (!read[i].isEmpty()) names[i] = read[i];
    return {};
}

bool FrmGradeSumCon::CheckCodeName(QObject *box, const QString &sCField, const QString &sNField, const QString &sTable,
                                const QString &sRefField, const QString &sRefTable, const QString &sRefValue, const QString &sWhere) {
    // A false result can mean that the code was refused or that the database could not be read; in
    // the second case the error has already been shown. Only DbError is caught, and other
    // exceptions go on to the caller.
    try {
        return CheckCodeOrName(box, sCField, sNField, sTable, sRefField, sRefTable, sRefValue, sWhere);
    } catch (const db::DbError &e) {
        // the typed text stays for the clerk to correct
        ShowErrorBox(e, this);
        return false;
    }
}

QString FrmGradeSumCon::RePlaceStrForIIF(const QString &str) { return ReplaceIIFWithCase(str); }
QVariant FrmGradeSumCon::vFldValue(const QVariant &vValue, bool bNum) { return NullToBlank(vValue, bNum); }
QString FrmGradeSumCon::GetStringItem(const QString &SString, int iNo, QString sSep) { return qcsum::GetStringItem(SString, iNo, sSep); }
bool FrmGradeSumCon::CodeInStr(const QString &strSource, const QString &strSub) { return qcsum::CodeInStr(strSource, strSub); }

} // namespace ledgerwick
