/*
 * Runs a grid window in which voucher lines, kept in a work table named by the session, are shown,
 * edited, deleted and printed. Form_Load prepares the voucher types, columns, toolbars and print
 * service, and ReLoadGrid then fills the grid from the table, with captions in row 0 and totals in
 * the last row. A cell edit passes through onValidate, or through onRefButton first, and is
 * written to the table under the line's auto ID before the grid shows it. The busy flag blocks
 * editing and closing, and ApplyLockRule renews the edit lock as the current cell moves.
 * Form_Unload runs once and gives back locks, tables and function claims.
 */
#include "vouchers/frmMakePz.h"

#include "common/FunctionLocks.h"
#include "common/Session.h"
#include "common/YearsAndPeriods.h"
#include "common/modRef.h"
#include "common/modRights.h"
#include "common/modWinUtil.h"
#include "controls/SmallControls.h"
#include "controls/SuperGrid.h"
#include "controls/Toolbar.h"
#include "controls/VouchList.h"
#include "db/Catalog.h"
#include "db/SqlHelpers.h"
#include "host/HostLogin.h"
#include "host/SysInfo.h"
#include "ledger/LedgerPub.h"
#include "messages/MessageService.h"
#include "options/OptionService.h"
#include "reference/ReferenceDialog.h"
#include "reports/GridPrintService.h"
#include "suite/DigestSetUI.h"
#include "suite/VzUniVch.h"
#include "vouchers/PzGrid.h"
#include "vouchers/PzLinesTable.h"
#include "vouchers/PzSelection.h"
#include "vouchers/PzWorkTables.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace ledgerwick {

namespace {

using messages::ms;
using messages::text;

// Caption keys of columns 0..29 and 39, 41..48, 55..61 (literal captions are not keys).
QString captionOf(int col) {
    static const QHash<int, const char *> keys = {
        {0, "Y6.Qv.DORVEL.00991"},  {1, "Y6.Qv.DORVEL.00172"},  {2, "Y6.Qv.DORVEL.00161"},  {3, "Y6.Qv.DORVEL.01458"},
        {4, "Y6.Qv.DORVEL.00162"},  {5, "Y6.Qv.DORVEL.00409"},  {6, "Y6.Qv.DORVEL.03246"},  {7, "Y6.Qv.DORVEL.00813"},
        {8, "Y6.Qv.DORVEL.02349"},  {9, "Y6.Qv.DORVEL.00166"},  {10, "Y6.Qv.DORVEL.00168"}, {11, "Y6.Qv.DORVEL.00167"},
        {12, "Y6.Qv.DORVEL.00169"}, {13, "Y6.Qv.DORVEL.03253"}, {14, "Y6.Qv.DORVEL.03254"}, {15, "Y6.Qv.DORVEL.03255"},
        {16, "Y6.Qv.DORVEL.03256"}, {17, "Y6.Qv.DORVEL.00128"}, {18, "Y6.Qv.DORVEL.00129"}, {19, "Y6.Qv.Pz.Col.InvAddCode"},
        {20, "Y6.Qv.Pz.Col.InvStd"}, {21, "Y6.Qv.DORVEL.00483"}, {22, "Y6.Qv.DORVEL.00484"}, {23, "Y6.Qv.DORVEL.03261"},
        {24, "Y6.Qv.DORVEL.03262"}, {25, "Y6.Qv.DORVEL.01776"}, {26, "Y6.Qv.DORVEL.02357"}, {27, "Y6.Qv.DORVEL.03265"},
        {28, "Y6.Qv.DORVEL.03266"}, {29, "Y6.Qv.DORVEL.00159"}, {39, "Y6.Qv.DORVEL.03284"}, {41, "Y6.Qv.DORVEL.01771"},
        {42, "Y6.Qv.DORVEL.03287"}, {43, "Y6.Qv.DORVEL.03288"}, {45, "Y6.Qv.DORVEL.00896"}, {46, "Y6.Qv.DORVEL.02567"},
        {47, "Y6.Qv.DORVEL.00897"}, {48, "Y6.Qv.DORVEL.00898"}, {55, "Y6.Qv.DORVEL.03283"}, {56, "Y6.Qv.DORVEL.02345"},
        {57, "Y6.Qv.Pz.Col.AutoID"}, {58, "Y6.Qv.Pz.Col.OriVouID"}, {59, "Y6.Qv.Pz.Col.OriVouAutoID"},
        {60, "Y6.Qv.Pz.Col.OriVouType"}, {61, "Y6.Qv.Pz.Col.BusTypeCode"}};
    // A column without a key, such as 30 or 44, gives an empty caption and no text lookup.
    const char *k = keys.value(col, nullptr);
    return k ? text(k) : QString();
}

// The five columns a user may change. ApplyLockRule locks the grid elsewhere, and onValidate tests
// the column again before it writes, so a new editable column needs an entry here and a case in
// onValidate.
bool editableColumn(int col) {
    return col == pz::ColCode || col == pz::ColDebit || col == pz::ColCredit || col == pz::ColItemClass ||
           col == pz::ColItemCode;
}

QString codeType(const char *entry) {
    return ms().GetGroupText(QStringLiteral("Qv.Codetype"), QString::fromUtf8(entry), QString::fromUtf8(entry));
}

} // namespace

void SignComboBox::showPopup() {
    // Emitted before the base call, so that LoadVoucherTypes can refill the list before the popup
    // is laid out from it.
    emit aboutToOpen();
    QComboBox::showPopup();
}

// A QPointer turns null when the window is destroyed, so Instance() never hands out a dangling
// pointer.
QPointer<frmMakePz> frmMakePz::instance_;

// Builds and connects the widgets. The voucher types, grid columns and toolbar buttons are filled
// in later by Form_Load.
frmMakePz::frmMakePz(QWidget *parent) : ComponentForm(QStringLiteral("frmMakePz"), parent) {
    SetCaption(text("Y6.Qv.Caption.frmMakePz"));
    wrapper_ = new controls::ZkToolbar(this);
    wrapper_->setObjectName(QStringLiteral("CTBCtrl1"));
    toolbar_ = new controls::PlainToolbar(this);
    toolbar_->setObjectName(QStringLiteral("Tlb1"));
    cboSign_ = new SignComboBox(this);
    cboSign_->setObjectName(QStringLiteral("cboSign"));
    cboSign_->setMinimumContentsLength(16);
    grid_ = new controls::SuperGrid(this);
    grid_->setObjectName(QStringLiteral("supList"));
    lblSign_ = new controls::ZkLabel(this);
    lblSign_->setObjectName(QStringLiteral("lblSign"));
    lblSign_->setCaption(text("Y6.Qv.Pz.VoucherType"));

    auto *top = new QHBoxLayout;
    top->setContentsMargins(6, 4, 6, 4);
    top->addWidget(lblSign_);
    top->addWidget(cboSign_);
    top->addStretch(1);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(wrapper_);
    lay->addWidget(toolbar_);
    lay->addLayout(top);
    lay->addWidget(grid_, 1);
    resize(1100, 700);

    ConnectCommand(this, cboSign_, &SignComboBox::aboutToOpen, &frmMakePz::LoadVoucherTypes);
    // Both toolbars end in RunCommand and PrintMenu with the same keys, so a command acts alike
    // whichever bar is visible. In the wrapper's Click, kind 0 carries a button key and kind 1 a
    // menu key.
    ConnectCommand(this, toolbar_, &controls::PlainToolbar::ButtonClick,
                   [this](controls::ToolButton *b) { if (b) RunCommand(b->Key()); });
    ConnectCommand(this, toolbar_, &controls::PlainToolbar::ButtonMenuClick,
                   [this](controls::ButtonMenu *m) { if (m) PrintMenu(m->Key()); });
    ConnectCommand(this, wrapper_, &controls::ZkToolbar::Click, [this](int kind, const QString &button, const QString &menu) {
        if (kind == 0) RunCommand(button);
        else if (kind == 1) PrintMenu(menu);
    });
    ConnectCommand(this, grid_, &controls::SuperGrid::ValidateCell, &frmMakePz::onValidate, KeepOldText);
    ConnectCommand(this, grid_, &controls::SuperGrid::RefButton, &frmMakePz::onRefButton);
    ConnectCommand(this, grid_, &controls::SuperGrid::LeaveRow, &frmMakePz::onLeaveRow);
    // the edit lock follows the current cell through the grid's five notifications
    connect(grid_, &controls::SuperGrid::EnterCell, this, [this] { ApplyLockRule(LockRule::Full); });
    connect(grid_, &controls::SuperGrid::BeforeEdit, this, [this] { ApplyLockRule(LockRule::Full); });
    connect(grid_, &controls::SuperGrid::EnterRow, this, [this] { ApplyLockRule(LockRule::NoBusy); });
    connect(grid_, &controls::SuperGrid::AfterMove, this, [this] { ApplyLockRule(LockRule::NoBusy); });
    connect(grid_, &controls::SuperGrid::BeforeMouseDown, this, [this] { ApplyLockRule(LockRule::TotalsOnly); });
}

frmMakePz::~frmMakePz() = default;

// Creates the window on first use, without a parent. Form_Unload clears the pointer, so a call
// after that builds a new window even if the old object still exists.
frmMakePz *frmMakePz::Instance() {
    if (!instance_) instance_ = new frmMakePz();
    return instance_;
}

// Tests for the window without creating it, which Instance() would do.
bool frmMakePz::HasInstance() { return static_cast<bool>(instance_); }

// The name lives in the session and not in the form. It is empty until a table is set and again
// after Form_Unload; ReLoadGrid and the delete methods take an empty name as nothing to work on.
QString frmMakePz::table() const { return session().strMakePzTable; }

// Takes the part of the entry before the first space: "AB Some name" gives "AB". An empty combo
// gives an empty string.
QString frmMakePz::voucherSign() const { return cboSign_->currentText().section(QLatin1Char(' '), 0, 0); }

void frmMakePz::showError(const QString &key) { ms().ShowBox(ms().GetText(key), messages::IconError, Caption(), this); }

// ---- load and close ----------------------------------------------------------------------------

void frmMakePz::Form_Load() {
    decPzModeAtLoad = session().blnDecPzMode;
    wrapper_->setBusiness(session().gBusiness);
    ms().ApplyFormResource(this, QStringLiteral("Y6.Qv.dorvel.frmMakePz"));
    blnBusy_ = false;
    // from here a failing step is passed over and the load goes on
    const auto step = [this](const std::function<void()> &f) {
        // Database errors alone are swallowed here; an exception of another type still leaves
        // Form_Load. A field set inside a failed step keeps the value it had.
        try {
            f();
        } catch (const db::DbError &) {
        }
    };
    db::Connection &c = session().db();
    step([&] { db::setSessionLocaleId(c, db::localeIdOf(session().gLogin->LanguageRegion())); });
    step([&] {
        // True when a valid start date is stored. acceptAccount passes the flag to the account
        // rules, so it must be read before the first account is edited.
        blnJqStarted_ = DateOfValue(GetAccInfoValue(QStringLiteral("Jq"), QStringLiteral("dJqStartDate"))).isValid();
    });
    step([&] { LoadVoucherTypes(); });
    step([&] { GetAutoSetFieldInf(); });
    step([&] {
        // One row is left for the captions, which initGrid writes into row 0.
        grid_->setRows(1);
        initGrid();
    });
    // Replaces the caption set in the constructor. It has to come before SetupPrint, which takes
    // the caption as the print title.
    SetCaption(text("Y6.Qv.DORVEL.03231"));
    grid_->setFrozenCols(0);
    step([&] { SetupToolbar(); });
    step([&] { DeleteStationLocks(); });
    setWindowState(windowState() | Qt::WindowMaximized);
    step([&] {
        const QVariant v = GetAccInfoValue(QStringLiteral("Vx"), QStringLiteral("nRvInterface"));
        const QString t = v.toString().trimmed();
        // The option may be stored as text or as a number: "true" and "1" switch it on, while "0",
        // an empty value and other words leave it off.
        blnRvInterface_ = t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || (t.toInt() != 0);
    });
    blnLinesValid_ = true;
    // Style 2 shows the plain toolbar and every other style the wrapper, so exactly one of the two
    // is visible.
    const bool plain = GetToolbarStyle() == 2;
    wrapper_->setVisible(!plain);
    toolbar_->setVisible(plain);
    step([&] { SetupPrint(); });
    offerGeneration();
    setProperty("HelpContextID", HelpContextId);
    // Comes last, as the lock depends on the row count and the current cell that the steps above
    // have set.
    ApplyLockRule(LockRule::Full);
}

// Runs at load and again whenever the combo is about to open, so the list follows the database. If
// the earlier choice is no longer in the list, the first entry is selected; an empty list leaves
// nothing selected.
void frmMakePz::LoadVoucherTypes() {
    lblSign_->show();
    cboSign_->show();
    // Read before clear(), which also empties the current text.
    const QString keep = cboSign_->currentText();
    cboSign_->clear();
    cboSign_->addItems(pz::VoucherSigns(session().db()));
    // a choice the user made stays when the list is read again
    const int again = keep.isEmpty() ? -1 : cboSign_->findText(keep);
    if (again >= 0) cboSign_->setCurrentIndex(again);
    else if (cboSign_->count() > 0) cboSign_->setCurrentIndex(0);
}

void frmMakePz::SetupToolbar() {
    QVariantMap dictionary;
    // Local copies go into InitToolbar and are stored back afterwards, so that a connection or
    // login exchanged during the call reaches the session. The login is taken back only if it is
    // still a HostLogin.
    std::shared_ptr<db::Connection> conn = session().gConn;
    std::shared_ptr<QObject> login = session().gLogin;
    wrapper_->InitToolbar(toolbar_, conn, login, QStringLiteral("Qv_GeneratVoucher_Wj"), QStringLiteral("Qv"), dictionary);
    session().gConn = conn;
    if (auto l = std::dynamic_pointer_cast<host::HostLogin>(login)) session().gLogin = l;
    wrapper_->setBusiness(session().gBusiness);
    wrapper_->LoadButtons(toolbar_);
    // The button may be absent from the loaded set, hence the null test. RunCommand still answers
    // to the "Exit" key.
    if (controls::ToolButton *b = toolbar_->Button(QStringLiteral("Exit"))) b->setVisible(false);
    wrapper_->RefreshView();
    wrapper_->RefreshState();
}

void frmMakePz::SetupPrint() {
    // PrintMenu, RunCommand and cmdOutput use print_ without a null test, so the object is made
    // first: even if a later line here fails, the print commands have something to call.
    if (!print_) print_ = std::make_unique<reports::GridPrintService>();
    print_->setCompanyName(GetUnitName());
    print_->setUserName(session().gLogin->cUserName());
    print_->setUserId(session().gLogin->cUserId());
    print_->setLoginDate(session().gLogin->CurDate());
    print_->attach(nullptr, grid_);
    print_->addConditionLine(lblSign_->Caption(), cboSign_->currentText());
    print_->setDatabase(session().dbPtr());
    print_->setTitle(Caption());
    print_->setFunctionId(QStringLiteral("qv0401"));
    // The format is loaded last, once the database and the function ID have been set.
    print_->LoadFormat();
}

// Removes the lock rows by station name. It runs at load, on the exit command and at unload, so it
// must bear being called when no rows are left.
void frmMakePz::DeleteStationLocks() {
    pz::DeleteStationLocks(session().db(), SysInfoObj().Station());
}

void frmMakePz::DropWorkTable(const QString &name) {
    // A table name cannot be bound as a parameter and goes into the statement as text, so anything
    // but a plain identifier is passed over.
    if (name.isEmpty() || !db::isPlainIdentifier(name)) return;
    // The savepoint confines a failed drop to this one statement, and the work done before it on
    // the connection stays usable.
    session().db().tryInSavepoint([&] { db::dropTableIfExists(session().db(), name); });
}

// Sets Cancel to 1 and shows a message while the form is busy. Otherwise it goes through close()
// and so reaches closeEvent, which calls back here only in the busy state; the two therefore
// cannot loop.
void frmMakePz::ExitForm(int &Cancel, int &) {
    if (blnBusy_) {
        Cancel = 1;
        showError(QStringLiteral("Y6.Qv.Y671.00192"));
        return;
    }
    close();
}

void frmMakePz::closeEvent(QCloseEvent *event) {
    // The busy test applies to a window that is loaded and not yet unloaded. Before and after
    // that, a close goes straight to the base class.
    if (!unloaded_ && isLoaded()) {
        if (blnBusy_) {
            int cancel = 0, mode = 0;
            // Called for its message: with the busy flag set it returns before close(). The close
            // itself is refused by ignoring the event.
            ExitForm(cancel, mode);
            event->ignore();
            return;
        }
    }
    // the dialog's own close handling calls reject(), which must not start a second close
    closing_ = true;
    ComponentForm::closeEvent(event);
    closing_ = false;
}

// Needs both lines from the last ReLoadGrid and more than the caption row. A failed reload sets
// the line count to 0, so there is then nothing to ask about.
bool frmMakePz::hasUnsavedWork() { return linesShown_ > 0 && grid_->Rows() > 1; }

// Checked edits are already in the work table, so only the open cell editor has to be dropped
// here.
void frmMakePz::discardUnsavedWork() { grid_->cancelEdit(); }

// Escape closes through the same checks as the frame's close button.
void frmMakePz::reject() {
    // With closing_ set, the call comes from inside closeEvent and goes to the base class. Any
    // other call, such as Escape, takes the full close path.
    if (closing_) ComponentForm::reject();
    else close();
}

void frmMakePz::Form_Unload() {
    if (unloaded_) return;
    // Set before the clean-up, so a second call returns at once and closeEvent no longer tests the
    // busy flag.
    unloaded_ = true;
    wrapper_->setBusiness(nullptr);
    Session &s = session();
    // each step on its own: a failure leaves that row or table behind and the window closes
    const auto quiet = [&](const std::function<void()> &f) {
        try {
            // Each step has its own savepoint, so a failed statement is undone alone and the steps
            // after it can still run. The catch takes exceptions of every type, since clean-up
            // must not stop half way.
            s.db().tryInSavepoint(f);
        } catch (...) {
        }
    };
    quiet([&] { DeleteStationLocks(); });
    // by the identity the Select wrote them under
    quiet([&] { pzsel::ReleaseMutex(s.db(), pzsel::SessionIdentity()); });
    for (const QString &name : WorkbenchTables())
        try {
            DropWorkTable(name);
        } catch (...) {
        }
    // The names are forgotten after the tables have been dropped. From here table() is empty, and
    // a window opened later starts without lines.
    s.strMakePzTable.clear();
    s.strSelectBillsTable.clear();
    s.strBillListTable.clear();
    // "Qv0404" too: the dispatcher takes it in place of "QvSCPZ" in the provision mode
    // through the guarded path: a release the database refuses is shown, and log-off clears it
    for (const char *id : {"QvSCPZ", "Qv3020", "Qv0404"}) PubTaskExec(QString::fromLatin1(id), true, false);
    messages::ResLog().Unload();
    // Column widths are saved here as well as in ReLoadGrid, so changes made since the last reload
    // are kept.
    SaveColumnLayout();
    // Clears the shared pointer only if it still points to this window, so a newer instance is
    // left alone.
    if (instance_ == this) instance_.clear();
}

// ---- grid set-up and reload --------------------------------------------------------------------

QStringList frmMakePz::GetUserDefTitles() {
    // If the read fails, a warning is shown and the titles from the last good read are returned;
    // before a first good read the list is empty.
    try {
        titles_ = pz::UserDefTitles(session().db());
    } catch (const db::DbError &) {
        ms().ShowBox(text("Y6.Qv.DORVEL.03465"), messages::IconWarning, Caption(), this);
    }
    return titles_;
}

// Sets captions, widths, alignment and input formats without touching the data rows, so it can run
// on an empty or a filled grid. The order matters: default widths first, then the saved layout
// over them, then zero widths for the columns that must stay hidden.
void frmMakePz::initGrid() {
    controls::SuperGrid &g = *grid_;
    g.setFrozenCols(0);
    g.setCols(pz::kColCount);
    g.setMergeMode(3);
    for (int c : {0, 2, 3, 4, 5}) g.setMergeCol(c, true);
    const auto setCol = [&](int c, const QString &caption, int width) {
        g.setTextMatrix(0, c, caption);
        // A width of -1 leaves the column as it is, while 0 hides it. cmdOutput relies on this and
        // leaves out columns of width 0.
        if (width >= 0) g.setColWidth(c, width);
    };
    static const QHash<int, int> widths = {{0, 500},  {1, 0},     {2, 1200},  {3, 1200},  {4, 1200},
                                           {23, 1400}, {24, 1400}, {25, 1400}, {26, 1400}, {46, 1400}};
    for (int c = 0; c <= 29; ++c) setCol(c, captionOf(c), widths.value(c, -1));
    const QStringList titles = GetUserDefTitles();
    for (int n = 1; n <= 16; ++n) {
        const QString t = titles.value(n - 1);
        // A title that still begins with these six characters is a default name, and its column is
        // hidden: "表头自定义项3" gets width 0, while a title of the user's own gets 1700.
        setCol(pz::UserDefColumn(n), t, t.left(6) == QStringLiteral("表头自定义项") ? 0 : 1700);
    }
    setCol(55, captionOf(55), 0);
    setCol(39, captionOf(39), -1);
    for (int c = 41; c <= 43; ++c) setCol(c, captionOf(c), -1);
    g.setColWidth(44, 0);
    for (int c = 45; c <= 48; ++c) setCol(c, captionOf(c), widths.value(c, -1));
    for (int c = 56; c <= 61; ++c) setCol(c, captionOf(c), 0);
    for (int c : {13, 14, 15}) g.setColWidth(c, 0);
    for (int c = 0; c < g.Cols(); ++c) {
        // Columns 0 to 8 and those from 17 on get alignment 1, and 9 to 12 get 7. Columns 13 to 16
        // match neither test and keep the grid's setting.
        if (c <= 8 || c >= 17) g.setColAlignment(c, 1);
        else if (c >= 9 && c <= 12) g.setColAlignment(c, 7);
        g.gridModel()->columns[c].headerAlignment = 4;
    }
    g.ColorSetup(qRgb(232, 232, 232));
    // input formats: length, kind (1 text, 4 number), decimals; the three looked-up columns get a button
    const auto format = [&](int c, int len, bool lookup, int kind, int decimals) {
        g.setColMaxLength(c, len);
        g.setColButtonKind(c, lookup ? 1 : 0);
        g.setColInputKind(c, kind);
        // The number of decimals is passed on for kind 4 alone; for a text column it has no
        // effect.
        if (kind == 4) g.setColNumeric(c, len, 0, 4, decimals, QString());
    };
    format(pz::ColCode, 40, true, 1, 15);
    format(pz::ColDebit, 20, false, 4, 2);
    format(pz::ColCredit, 20, false, 4, 2);
    format(pz::ColItemClass, 60, true, 1, 60);
    format(pz::ColItemCode, 60, true, 1, 60);
    format(53, 12, false, 4, 0);
    format(54, 20, false, 4, 2);
    // The saved widths replace the defaults set above. The lines that follow set the internal
    // columns to 0 again, so that a stored layout cannot bring them into view.
    LoadColumnLayout();
    for (int c = 56; c < g.Cols(); ++c) g.setColWidth(c, 0);
    g.setColWidth(44, 0);
    g.setColWidth(61, 0);
    // Header alignment was written straight into the model's column data, which sends no notice,
    // so the header is told here to redraw.
    g.gridModel()->headerDataChanged(Qt::Horizontal, 0, g.Cols() - 1);
}

// Language and account ID go into the path, which lets widths be kept apart for each pair. Without
// a login, the message language and an empty account ID stand in.
QString frmMakePz::layoutPath() const {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const auto &login = session().gLogin;
    return pz::LayoutPath(dir, login ? login->LanguageRegion() : ms().language(), login ? login->cAcc_Id() : QString());
}

// Stores one width per column in column order, with hidden columns as 0, so a position in the list
// is the column number that LoadColumnLayout reads back.
void frmMakePz::SaveColumnLayout() {
    QVector<int> widths;
    for (int c = 0; c < grid_->Cols(); ++c) widths << grid_->ColWidth(c);
    pz::SaveLayout(layoutPath(), widths);
}

void frmMakePz::LoadColumnLayout() {
    const QHash<int, int> widths = pz::LoadLayout(layoutPath());
    // Entries beyond the present column count are skipped, so a layout saved with more columns
    // still loads.
    for (auto it = widths.cbegin(); it != widths.cend(); ++it)
        if (it.key() < grid_->Cols()) grid_->setColWidth(it.key(), it.value());
}

// Rebuilds the grid from the work table and returns false, after a message, if that fails. On
// success and on a reported failure alike, drawing is switched on again and the lock renewed
// before it returns.
bool frmMakePz::ReLoadGrid() {
    // Must come first: initGrid puts the default widths back and then reads the saved ones, so a
    // width the user has just changed would be lost without this.
    SaveColumnLayout();
    controls::SuperGrid &g = *grid_;
    const int quanDec = session().gOption
                            ? session().gOption->value(QStringLiteral("Vx"), QStringLiteral("iStrsQuanDecDgt")).toInt()
                            : 0;
    g.setRedraw(false);
    g.setRows(1);
    initGrid();
    pz::FillResult res;
    // Without a work table the reload counts as failed, with a text of its own, and the database
    // is not asked.
    if (table().isEmpty()) {
        res.error = text("Y6.Qv.Pz.NoLines");
    } else {
        try {
            // Form_Load passes over a failure to set the locale, so it is set again before every
            // fill. Here a failure ends the reload and its text is shown.
            db::setSessionLocaleId(session().db(), db::localeIdOf(session().gLogin->LanguageRegion()));
            res = pz::FillLinesGrid(g, session().db(), table(), quanDec, totalsLabel());
        } catch (const db::DbError &e) {
            res.error = e.text();
        }
    }
    // A failed fill counts as no lines. The count is stored before offerGeneration runs.
    linesShown_ = res.ok ? res.lines : 0;
    offerGeneration();
    if (!res.ok) {
        // the grid stays visible and drawn with its caption row
        g.setRows(1);
        g.setRedraw(true);
        ApplyLockRule(LockRule::Full);
        ms().ShowBox(ms().GetTextWithArgs(QStringLiteral("Y6.Qv.Pz.ReloadFailed"), {res.error}), messages::IconError,
                     Caption(), this);
        return false;
    }
    if (res.lines > 0) {
        g.setColFormat(pz::ColForMoney, QStringLiteral("#,##0.00"));
        g.setColFormat(pz::ColDebit, QStringLiteral("#,##0.00"));
        g.setColFormat(pz::ColCredit, QStringLiteral("#,##0.00"));
        // The quantity format grows with the option: 3 decimals give "#,##0.000", and 0 gives
        // "#,##0" without a point.
        const QString q = quanDec > 0 ? QStringLiteral("#,##0.") + QString(quanDec, QLatin1Char('0')) : QStringLiteral("#,##0");
        g.setColFormat(pz::ColDebitQty, q);
        g.setColFormat(pz::ColCreditQty, q);
        g.setRow(1);
        g.setCol(0);
    }
    // The first call gives the fill its columns, and this one sets captions, widths and edit
    // formats again on the filled grid.
    initGrid();
    g.setRedraw(true);
    ApplyLockRule(LockRule::Full);
    return true;
}

QString frmMakePz::totalsLabel() const {
    return ms().GetGroupText(QStringLiteral("Qv.Term"), QStringLiteral("合计"), QStringLiteral("合计"));
}

// Works from the grid's cells alone and not from the table, so the changed cell must be in the
// grid before this is called.
void frmMakePz::rebuildTotal(int col) { pz::RebuildTotal(*grid_, col); }

// ---- commands ----------------------------------------------------------------------------------

void frmMakePz::PrintMenu(const QString &menuKey) {
    // Menu keys are compared in lower case, so their spelling may vary in case; RunCommand
    // compares its keys exactly. Both take fewer than two rows as nothing to print, since row 0
    // holds captions.
    const QString k = menuKey.toLower();
    if (k == QLatin1String("tlbmenupreviewv11")) {
        if (grid_->Rows() < 2) ms().ShowBox(text("Y6.Qv.DORVEL.00156"), messages::IconWarning, Caption(), this);
        else print_->Preview();
    } else if (k == QLatin1String("tlbmenuprintv11")) {
        if (grid_->Rows() < 2) ms().ShowBox(text("Y6.Qv.DORVEL.00155"), messages::IconWarning, Caption(), this);
        else print_->Print();
    }
}

// An unknown key does nothing but reset the mouse pointer. Every known command except "Exit" ends
// with that reset too.
void frmMakePz::RunCommand(const QString &key) {
    if (key == QLatin1String("Print")) {
        if (grid_->Rows() < 2) ms().ShowBox(text("Y6.Qv.DORVEL.00155"), messages::IconWarning, Caption(), this);
        else print_->Print();
    } else if (key == QLatin1String("OutPut")) {
        cmdOutput();
    } else if (key == QLatin1String("Delete")) {
        cmdDelete();
    } else if (key == QLatin1String("Exit")) {
        cmdExit();
        // Returns at once because the window may be closing, and the pointer reset below would
        // touch its grid.
        return;
    } else if (key == QLatin1String("Help")) {
        emit helpRequested(HelpContextId);
    } else if (key == QLatin1String("TlbDig")) {
        cmdDigest();
    } else if (key == QLatin1String("ToBill")) {
        cmdToBill();
    } else if (key == QLatin1String("Select")) {
        cmdSelect();
    } else if (key == QLatin1String("TlbClearMutex")) {
        cmdClearMutex();
    } else if (key == QLatin1String("OneToOne") || key == QLatin1String("AllToOne")) {
        cmdGenerate(key == QLatin1String("AllToOne"));
    }
    grid_->setMousePointer(0);
}

void frmMakePz::cmdOutput() {
    if (grid_->Rows() < 2) {
        ms().ShowBox(text("Y6.Qv.DORVEL.00157"), messages::IconWarning, Caption(), this);
        return;
    }
    QStringList types;
    // Builds one type entry for each visible column, so the list lines up with what is put out. If
    // columns 8, 9 and 17 were the visible ones, the result would be "10,7,10".
    for (int c = 0; c < grid_->Cols(); ++c)
        if (grid_->ColWidth(c) != 0) types << (c >= 9 && c <= 12 ? QStringLiteral("7") : QStringLiteral("10"));
    print_->Output(types.join(QLatin1Char(',')), QString(), QString());
}

void frmMakePz::cmdDelete() { DeleteDocumentLines(grid_->Row()); }

// Deletes the whole document that the given row belongs to, not the row alone: type and code are
// read from the row and matched in the work table. Returns false if the row is no data row, the
// delete fails or nothing matched.
bool frmMakePz::DeleteDocumentLines(int row) {
    const int R = grid_->Rows();
    // Row 0 holds captions and row R - 1 the totals. With 5 rows, 1 to 3 are accepted.
    if (table().isEmpty() || row < 1 || row >= R - 1) return false;
    const QString code = grid_->TextMatrix(row, pz::ColVouCode);
    const QString type = grid_->TextMatrix(row, pz::ColVouType);
    int removed = 0;
    db::DbError err(db::DbError::Kind::Other, QString());
    if (!session().db().tryInSavepoint([&] { removed = pz::DeleteDocumentLines(session().db(), table(), type, code); },
                                       &err)) {
        ms().ShowBox(ms().GetTextWithArgs(QStringLiteral("Y6.Qv.Pz.DeleteFailed"), {err.text()}), messages::IconError,
                     Caption(), this);
        return false;
    }
    if (removed == 0) return false;
    // The removed lines and the totals leave the grid through a full reload. The result stays true
    // even if that reload fails, since the lines are gone from the table.
    ReLoadGrid();
    return true;
}

void frmMakePz::DeleteVoucherGroup(const QString &clue) { DeleteGroupLines(clue, 0); }

// Deletes from the work table and leaves the grid's rows as they are; ReLoadGrid has to run before
// the change is seen. A database failure comes back as a return value, so drawing is switched on
// again on that path too.
void frmMakePz::DeleteGroupLines(const QString &clue, int) {
    if (table().isEmpty()) return;
    grid_->setRedraw(false);
    db::DbError err(db::DbError::Kind::Other, QString());
    if (!session().db().tryInSavepoint([&] { pz::DeleteGroupLines(session().db(), table(), clue); }, &err))
        ms().ShowBox(ms().GetTextWithArgs(QStringLiteral("Y6.Qv.Pz.DeleteFailed"), {err.text()}), messages::IconError,
                     Caption(), this);
    grid_->setRedraw(true);
}

// False means either that the account does not belong or that the query failed. The failure shows
// its own message, and the caller cannot tell the two apart. IsJqAccount works the same way.
bool frmMakePz::IsQvAccount(const QString &code) {
    try {
        return pz::IsAccountOf(session().db(), code, QStringLiteral("Qv"));
    } catch (const db::DbError &e) {
        ms().ShowBox(e.text(), messages::IconError, Caption(), this);
        return false;
    }
}

bool frmMakePz::IsJqAccount(const QString &code) {
    try {
        return pz::IsAccountOf(session().db(), code, QStringLiteral("Jq"));
    } catch (const db::DbError &e) {
        ms().ShowBox(e.text(), messages::IconError, Caption(), this);
        return false;
    }
}

void frmMakePz::cmdExit() {
    // Asked before anything is released, so that a refusal leaves the locks and the task as they
    // were.
    if (!QueryClose()) return;
    if (grid_->Rows() >= 2) {
        try {
            DeleteStationLocks();
        } catch (const db::DbError &) {
        }
    }
    bool granted = false;
    if (session().gLogin)
        session().gLogin->TaskExec(QStringLiteral("Qv3020"), static_cast<int>(host::TaskMode::Release), 0, granted);
    close();
}

void frmMakePz::cmdDigest() {
    const QString lang = session().gLogin ? session().gLogin->LanguageRegion() : QString();
    QString help;
    // A help file is named for these three languages. In any other the path stays empty, and so
    // does the attribute in the text below.
    if (lang == QLatin1String("zh-CN") || lang == QLatin1String("zh-TW") || lang == QLatin1String("en-US"))
        help = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help/QvWj_%1.chm").arg(lang));
    // attribute values escaped: the text is well-formed whatever the path holds
    const auto attr = [](const QString &v) { return v.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&apos;")); };
    // The attributes stand in single quotes, which toHtmlEscaped does not replace. The helper
    // therefore replaces them itself; otherwise a folder name with an apostrophe would end the
    // attribute early.
    const QString set = QStringLiteral("<set helpfile='%1' helpid='14040100' formcaption='' cauthid='Qv0023' />").arg(attr(help));
    digestSetText_ = set;
    suite::clsDigestSetUI ui;
    ui.ShowSet(session().db(), QStringLiteral("Qv"), set, this);
}

void frmMakePz::cmdToBill() {
    const int r = grid_->Row();
    // Without a data row there is no document to open, so the caption row and the totals row are
    // left out.
    if (r <= 0 || r >= grid_->Rows() - 1) return;
    QString type = grid_->TextMatrix(r, pz::ColOriVouType);
    // The original document's type comes first, and the line's own type is used when that is
    // blank.
    if (type.isEmpty()) type = grid_->TextMatrix(r, pz::ColVouType);
    static const QStringList byLedgerRow = {QStringLiteral("30"), QStringLiteral("24"), QStringLiteral("63"),
                                            QStringLiteral("Yk63")};
    // For the four listed types the ID is taken from ColQvSubID, for all others from ColOriVouID.
    // A line with a blank original type and its own type "24" thus uses ColQvSubID. Text that is
    // not a number gives 0.
    const qint64 id = grid_->TextMatrix(r, byLedgerRow.contains(type) ? pz::ColQvSubID : pz::ColOriVouID).toLongLong();
    const SqlCondition inv = GetAuthInCond(QStringLiteral("存货"));
    const SqlCondition dep = GetAuthInCond(QStringLiteral("部门"));
    const SqlCondition wh = GetAuthInCond(QStringLiteral("仓库"));
    suite::clsVzUniVch viewer;
    viewer.Init(session().dbPtr(), 1);
    const auto on = [](const char *col, const SqlCondition &cond) {
        return cond.isEmpty() ? QString() : QString::fromLatin1(col) + cond.sql;
    };
    // An empty condition is passed as an empty string, not as a bare column name, which would not
    // form a valid condition. The values travel beside the text for binding, so each list must
    // stay with its own condition.
    viewer.GetAuthString(on("cWhCode", wh), wh.values, on("cInvCode", inv), inv.values, on("cAccDep", dep), dep.values);
    viewer.ShowVoucher(type, id, grid_->TextMatrix(r, pz::ColVouCode), grid_->TextMatrix(r, pz::ColBusTypeCode), this);
    emit sourceDocumentRequested(type, id, grid_->TextMatrix(r, pz::ColVouCode), grid_->TextMatrix(r, pz::ColBusTypeCode));
}

// ---- code remarks ------------------------------------------------------------------------------

void frmMakePz::GetAutoSetFieldInf() {
    QVector<pz::RemarkField> partial;
    try {
        remarkFields_ = pz::AutoSetFieldInf(session().db(), &partial);
    } catch (const db::DbError &e) {
        // Fields read before the error are kept, so a failure part way still leaves the remarks
        // that could be loaded.
        remarkFields_ = partial;
        ms().ShowBox(e.text(), messages::OkOnly, QString(), this);
    }
}

void frmMakePz::GetAutoSetTableInf() {
    try {
        // If the query finds nothing, the earlier value stays; the same holds after an error.
        if (auto t = pz::AutoSetTableInf(session().db())) remarkTable_ = *t;
    } catch (const db::DbError &e) {
        ms().ShowBox(e.text(), messages::OkOnly, QString(), this);
    }
}

void frmMakePz::GetCodeRemarkItem(const QString &code) {
    // Cleared first, so that a failed read cannot leave the items of the code asked for before.
    remarkItems_.clear();
    try {
        remarkItems_ = pz::CodeRemarkItems(session().db(), code);
    } catch (const db::DbError &e) {
        ms().ShowBox(e.text(), messages::OkOnly, QString(), this);
    }
}

// Unlike the remark loaders above, this method and GetValue let a DbError pass to the caller, who
// must handle it.
QString frmMakePz::getCodeControl(const QString &code) { return pz::CodeControl(session().db(), code); }

QString frmMakePz::GetValue(const QString &field, const QString &table, const QString &keyField, const QVariant &value) {
    return pz::GetValue(session().db(), field, table, keyField, value);
}

// ---- editing -----------------------------------------------------------------------------------

void frmMakePz::ApplyLockRule(LockRule rule) {
    const int R = grid_->Rows();
    const int row = grid_->Row();
    // With one row there are captions but no lines, which is treated like standing on the totals.
    // With 6 rows, row 5 is the totals row.
    const bool totals = R < 2 || row == R - 1;
    // This rule can set the lock but never lifts it; away from the totals row the lock stays as
    // the last other rule left it.
    if (rule == LockRule::TotalsOnly) {
        if (totals) grid_->setEditLock(true);
        return;
    }
    bool lock = totals || !editableColumn(grid_->Col()) || row < 1;
    // NoBusy leaves the busy flag out of account, so moving between rows follows position alone.
    // onValidate tests the flag again before it writes.
    if (rule == LockRule::Full && blnBusy_) lock = true;
    grid_->setEditLock(lock);
}

// This ID ties a grid row to its row in the work table, and every cell edit is written under it. A
// blank or non-numeric cell gives 0.
qint64 frmMakePz::autoIdOf(int row) const { return grid_->TextMatrix(row, pz::ColAutoID).toLongLong(); }

// text goes both ways: it arrives as typed and leaves as the cell should show it. The edit methods
// called from here write the table first and then set text, so a database error leaves through the
// catch before the cell changes.
void frmMakePz::onValidate(QString &text, int &answer, int row, int col) {
    // the grid takes what the handler leaves in text
    answer = 3;
    if (picked_.row == row && picked_.col == col) {
        // a pick the reference button has checked and written already
        picked_ = {};
        text = grid_->TextMatrix(row, col);
        return;
    }
    // A mark left for another cell is dropped, so it cannot let a later edit there pass unchecked.
    picked_ = {};
    if (row == grid_->Rows() - 1) {
        text.clear();
        return;
    }
    // A second barrier behind the grid's edit lock: while busy, or in a column outside the five,
    // the cell gets its old text back and nothing is written.
    if (blnBusy_ || !editableColumn(col)) {
        text = grid_->TextMatrix(row, col);
        answer = 0;
        return;
    }
    try {
        switch (col) {
        case pz::ColCode: editAccount(text, row); break;
        case pz::ColDebit:
        case pz::ColCredit: editAmount(text, row, col); break;
        case pz::ColItemClass: editItemClass(text, row); break;
        case pz::ColItemCode: editItem(text, row); break;
        default: break;
        }
    } catch (const db::DbError &e) {
        // nothing was written: the cell keeps what it held
        answer = 0;
        ms().ShowBox(e.text(), messages::IconError, Caption(), this);
    }
}

void frmMakePz::editAmount(QString &text, int row, int col) {
    const bool debit = col == pz::ColDebit;
    const int other = debit ? pz::ColCredit : pz::ColDebit;
    // Blank is allowed and removes the amount. It is handled before the test of the opposite side,
    // so a line can always be emptied.
    if (text.isEmpty()) {
        pz::WriteAmount(session().db(), table(), autoIdOf(row), debit, std::nullopt);
        grid_->setTextMatrix(row, col, QString());
        rebuildTotal(col);
        return;
    }
    // A line carries either a debit or a credit. With 1200 cents in credit, a typed debit is
    // refused, while a credit of 0 or blank lets it through.
    if (pz::CellCents(grid_->TextMatrix(row, other)) != 0) {
        text.clear();
        showError(QStringLiteral("Y6.Qv.DORVEL.03442"));
        return;
    }
    const std::optional<qint64> cents = pz::ParseCents(text);
    if (!cents) {
        text.clear();
        showError(QStringLiteral("Y6.Qv.DORVEL.03443"));
        return;
    }
    pz::WriteAmount(session().db(), table(), autoIdOf(row), debit, cents);
    // The text is made again from the whole cents that were written, so the cell and the table
    // hold the same amount however it was typed.
    text = pz::CentsText(*cents);
    grid_->setTextMatrix(row, col, text);
    // Runs after the cell is set, because the total is added up from the grid.
    rebuildTotal(col);
}

// The common end of typing and picking an account. The line's type and the account's properties go
// to the rules; a refusal text empties code and name in both table and grid, and no refusal stores
// them. Returns whether the account was taken.
bool frmMakePz::acceptAccount(const pz::Account &a, int row, QString &text) {
    pz::LineTypeTexts t;
    t.taxDisplay = codeType("税金");
    t.settleDisplay = codeType("结算");
    t.payablesDisplay = codeType("应付");
    // The parameter text hides the function of the same name, so the function is called by its
    // full name.
    t.inventoryText = ::ledgerwick::text("Y6.Qv.DORVEL.00164");
    t.varianceA = ::ledgerwick::text("Y6.Qv.DORVEL.00212");
    t.varianceB = ::ledgerwick::text("Y6.Qv.DORVEL.00211");
    pz::AccountRuleInput in;
    in.vouType = grid_->TextMatrix(row, pz::ColVouType);
    in.lineType = grid_->TextMatrix(row, pz::ColCodeTypeDis);
    in.other = a.other;
    in.jqStarted = blnJqStarted_;
    // The setting matters for voucher type "04" alone, and the && keeps the query from running for
    // other types.
    in.stlProvidOn = in.vouType == QLatin1String("04") && pz::StlProvidOn(session().db());
    const QString refusal = pz::AccountRefusal(in, t);
    if (!refusal.isEmpty()) {
        pz::WriteAccount(session().db(), table(), autoIdOf(row), QString(), QString());
        text.clear();
        grid_->setTextMatrix(row, pz::ColCode, QString());
        grid_->setTextMatrix(row, pz::ColCodeName, QString());
        showError(refusal);
        return false;
    }
    pz::WriteAccount(session().db(), table(), autoIdOf(row), a.code, a.name);
    text = a.code;
    grid_->setTextMatrix(row, pz::ColCode, a.code);
    grid_->setTextMatrix(row, pz::ColCodeName, a.name);
    return true;
}

void frmMakePz::editAccount(QString &text, int row) {
    const QString typed = text.trimmed();
    const std::optional<pz::Account> a =
        typed.isEmpty() ? std::nullopt : pz::FindLeafAccount(session().db(), session().loginYear(), typed);
    if (!a) {
        pz::WriteAccount(session().db(), table(), autoIdOf(row), QString(), QString());
        text.clear();
        grid_->setTextMatrix(row, pz::ColCode, QString());
        grid_->setTextMatrix(row, pz::ColCodeName, QString());
        showError(QStringLiteral("Y6.Qv.DORVEL.03430"));
        return;
    }
    acceptAccount(*a, row, text);
}

void frmMakePz::pickAccount(QString &text, int row) {
    auto holder = session().gLedgerPub;
    if (!holder) return;
    // The parameter object is shared through the session and created on first use. The present
    // code and the restriction to leaf accounts must be in it before the dialog runs.
    if (!holder->RefParam()) holder->setRefParam(std::make_shared<reference::LedgerRefParam>());
    holder->RefParam()->setViewpara1(grid_->TextMatrix(row, pz::ColCode).trimmed());
    holder->RefParam()->setLeafOnly(true);
    RunLedgerPubRef();
    // Fetched again after the dialog, since the object may have been exchanged meanwhile. Without
    // a pick the line stays as it was.
    const auto p = holder->RefParam();
    if (!p || !p->Picked()) return;
    // the pick passes the same checks as a typed account
    const std::optional<pz::Account> a = pz::FindLeafAccount(session().db(), session().loginYear(), p->PickedValue());
    if (!a) {
        pz::WriteAccount(session().db(), table(), autoIdOf(row), QString(), QString());
        text.clear();
        grid_->setTextMatrix(row, pz::ColCode, QString());
        grid_->setTextMatrix(row, pz::ColCodeName, QString());
        showError(QStringLiteral("Y6.Qv.DORVEL.03430"));
        return;
    }
    acceptAccount(*a, row, text);
}

// Checks a typed class and stores its code and name, or empties both when the text is blank or
// unknown. An item is looked up in the table that belongs to its class, so a code typed under the
// old class would mean nothing under the new one; hence the item goes as well. The class cell
// itself is filled through text.
void frmMakePz::editItemClass(QString &text, int row) {
    db::Connection &c = session().db();
    const qint64 id = autoIdOf(row);
    const QString typed = text.trimmed();
    if (!typed.isEmpty()) {
        if (const auto cls = pz::FindItemClass(c, typed)) {
            pz::WriteItemClass(c, table(), id, cls->code, cls->name);
            text = cls->code;
            grid_->setTextMatrix(row, pz::ColItemClassName, cls->name);
        } else {
            pz::WriteItemClass(c, table(), id, QString(), QString());
            text.clear();
            grid_->setTextMatrix(row, pz::ColItemClassName, QString());
            pz::WriteItem(c, table(), id, QString(), QString());
            grid_->setTextMatrix(row, pz::ColItemCode, QString());
            grid_->setTextMatrix(row, pz::ColItemName, QString());
            showError(QStringLiteral("Y6.Qv.DORVEL.00933"));
            return;
        }
    } else {
        text.clear();
        pz::WriteItemClass(c, table(), id, QString(), QString());
        grid_->setTextMatrix(row, pz::ColItemClassName, QString());
    }
    // any edit of the class removes the line's item
    pz::WriteItem(c, table(), id, QString(), QString());
    grid_->setTextMatrix(row, pz::ColItemCode, QString());
    grid_->setTextMatrix(row, pz::ColItemName, QString());
}

// Checks in dependent order: the class must be filled, it must lead to an item table, and then the
// item is searched there. A failure at any step empties the item.
void frmMakePz::editItem(QString &text, int row) {
    db::Connection &c = session().db();
    const qint64 id = autoIdOf(row);
    const QString cls = grid_->TextMatrix(row, pz::ColItemClass).trimmed();
    const QString typed = text.trimmed();
    // Leaves the ColItemCode cell alone, since that is the cell being edited and the grid fills it
    // from text.
    const auto clear = [&] {
        pz::WriteItem(c, table(), id, QString(), QString());
        text.clear();
        grid_->setTextMatrix(row, pz::ColItemName, QString());
    };
    if (cls.isEmpty()) {
        clear();
        // Emptying the item on a line without a class is accepted in silence; a typed item there
        // gets the message that fits.
        if (!typed.isEmpty()) showError(QStringLiteral("Y6.Qv.DORVEL.02585"));
        return;
    }
    const QString tb = pz::ItemTableOf(c, cls);
    if (tb.isEmpty()) {
        clear();
        showError(QStringLiteral("Y6.Qv.DORVEL.00933"));
        return;
    }
    // Blank is accepted here although the class is filled. onLeaveRow then refuses to leave the
    // line until an item is given or the class removed.
    if (typed.isEmpty()) {
        clear();
        return;
    }
    if (const auto item = pz::FindItem(c, tb, typed)) {
        pz::WriteItem(c, table(), id, item->code, item->name);
        text = item->code;
        grid_->setTextMatrix(row, pz::ColItemName, item->name);
    } else {
        clear();
        showError(QStringLiteral("Y6.Qv.DORVEL.00940"));
    }
}

void frmMakePz::onRefButton(QString &text, int row, int col) {
    // Any earlier mark is dropped before the early return, so that a button press which does
    // nothing leaves none behind.
    picked_ = {};
    if (row < 1 || row >= grid_->Rows() - 1 || blnBusy_) return;
    const QString before = grid_->TextMatrix(row, col);
    try {
        if (col == pz::ColCode) pickAccount(text, row);
        else if (col == pz::ColItemClass) pickItemClass(text, row);
        else if (col == pz::ColItemCode) pickItem(text, row);
        else return;
    } catch (const db::DbError &e) {
        // Carries on below: the cell's stored text is put back and marked as checked, just as
        // after a cancelled pick.
        ms().ShowBox(e.text(), messages::IconError, Caption(), this);
    }
    // the grid hands the text on to the cell check: the pick is written already, or nothing was picked
    text = grid_->TextMatrix(row, col);
    picked_ = {row, col};
    Q_UNUSED(before);
}

void frmMakePz::pickItemClass(QString &text, int row) {
    db::Connection &c = session().db();
    const QString search = text.trimmed();
    reference::ReferenceDialog ref;
    int opt = 1;
    // Query and parameters hang on the same test. With search text the query has one placeholder
    // and one value is passed; without it there is neither. Changing one side alone would break
    // the binding.
    const db::Params params = search.isEmpty() ? db::Params() : db::Params{likeContains(text)};
    if (!ref.setup(c, 0, QString(), pz::ItemClassPickQuery(!search.isEmpty()),
                   ms().GetText(QStringLiteral("Y6.Qv.DORVEL.APP.0504141463")), QString(), 0, 1, opt, 1, params))
        return;
    ref.show();
    const auto picked = ref.result();
    // A null result means nothing was picked. It leaves the line as it was, and onRefButton then
    // restores the text.
    if (!picked) return;
    // The names must match the column names that the pick query returns, so a change in either
    // place needs the same change in the other. pickItem depends on its own pair in the same way.
    const QString code = picked->text(QStringLiteral("项目大类编码"));
    const QString name = picked->text(QStringLiteral("项目大类名称"));
    pz::WriteItemClass(c, table(), autoIdOf(row), code, name);
    text = code;
    grid_->setTextMatrix(row, pz::ColItemClass, code);
    grid_->setTextMatrix(row, pz::ColItemClassName, name);
}

void frmMakePz::pickItem(QString &text, int row) {
    db::Connection &c = session().db();
    const QString cls = grid_->TextMatrix(row, pz::ColItemClass).trimmed();
    // Without a class, or without an item table for it, the button does nothing and shows no
    // message; editItem reports these cases when an item is typed.
    if (cls.isEmpty()) return;
    const QString tb = pz::ItemTableOf(c, cls);
    if (tb.isEmpty()) return;
    const QString search = text.trimmed();
    reference::ReferenceDialog ref;
    int opt = 1;
    // As in pickItemClass, the parameter list has to agree with the query's filter flag.
    const db::Params params = search.isEmpty() ? db::Params() : db::Params{likeContains(text)};
    if (!ref.setup(c, 0, QString(), pz::ItemPickQuery(tb, !search.isEmpty()),
                   ms().GetText(QStringLiteral("Y6.Qv.DORVEL.APP.0504141502")), QString(), 0, 1, opt, 1, params))
        return;
    ref.show();
    const auto picked = ref.result();
    if (!picked) return;
    const QString code = picked->text(QStringLiteral("项目编码"));
    const QString name = picked->text(QStringLiteral("项目名称"));
    pz::WriteItem(c, table(), autoIdOf(row), code, name);
    text = code;
    grid_->setTextMatrix(row, pz::ColItemCode, code);
    grid_->setTextMatrix(row, pz::ColItemName, name);
}

// Holds the user on a line that has an item class but no item: cancel is set to 1 and the row is
// not left. The caption row and the totals row are exempt. blnLinesValid_ keeps the outcome of the
// last line checked.
void frmMakePz::onLeaveRow(int &cancel, int row, int) {
    if (row < 1 || row >= grid_->Rows() - 1) return;
    if (!grid_->TextMatrix(row, pz::ColItemClass).trimmed().isEmpty() &&
        grid_->TextMatrix(row, pz::ColItemCode).trimmed().isEmpty()) {
        showError(QStringLiteral("Y6.Qv.DORVEL.03458"));
        cancel = 1;
        blnLinesValid_ = false;
        return;
    }
    blnLinesValid_ = true;
}

} // namespace ledgerwick
