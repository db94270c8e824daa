/*
 * Runs the account set-up window: it lists the rows of the login year in a grid, checks codes as
 * they are typed or picked, and writes the grid back on Save. Form_Load reads the kind from
 * strHeadType, then loads the column set and the list. Edits and picks pass through ValidateCell,
 * which sets dirty_ when it accepts a cell; adding and deleting rows change the grid alone until
 * cmdSave hands it to the store. Two flags guard the data: dirty_ marks unsaved changes, and
 * listLoaded_ blocks adding, deleting and saving after a failed read.
 */
#include "setup/frmHead.h"

#include "common/ErrorBox.h"
#include "common/FunctionLocks.h"
#include "common/Session.h"
#include "common/modRef.h"
#include "common/modWinUtil.h"
#include "controls/BusyCursor.h"
#include "controls/ColumnSetService.h"
#include "controls/SmallControls.h"
#include "controls/Toolbar.h"
#include "controls/VouchList.h"
#include "host/CommonLogin.h"
#include "host/HostBusiness.h"
#include "host/HostLogin.h"
#include "ledger/LedgerPub.h"
#include "messages/MessageService.h"
#include "options/OptionService.h"
#include "reference/ArchiveReference.h"
#include "reference/LedgerRef.h"
#include "reports/GridPrintService.h"
#include "setup/HeadSetLayout.h"
#include "setup/frmOppHeadFind.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ledgerwick {

using headset::Kind;

namespace {

messages::MessageService &msg() { return messages::MessageService::instance(); }

const QString kClassKey = QStringLiteral("cInvCCode");
const QString kColumnSetKey = QStringLiteral("Qv88");
const QString kFreightAccountKey = QStringLiteral("cinpcode1");  // the freight kind's own account

// A function-local static is built on first use, so setFindOpener can be called before the first
// window exists, and the opener is shared by all windows.
frmHead::FindOpener &findOpener() {
    static frmHead::FindOpener opener;
    return opener;
}

int loginYear() { return session().loginYear(); }

// The window's default column set: codes offer a pick list, names are read-only.
void registerHeadDefaultColumns() {
    if (controls::ColumnSetService::HasDefault(kColumnSetKey)) return;
    QVector<controls::ColumnDef> cols;
    const QStringList codes = [] {
        QStringList c;
        for (const auto &p : headset::accountPairs()) c << QString::fromLatin1(p.code);
        return c;
    }();
    for (const QString &key : headset::fieldKeys()) {
        controls::ColumnDef d;
        d.key = key;
        d.caption = msg().GetText(QStringLiteral("Qv.Head.col.") + key);
        // Three groups come out of this flag. Codes get width 90, a pick list and free editing;
        // names get 130 and are read-only; cWhCode, unless it is among the account pairs, can be
        // typed but has no pick list.
        const bool code = key == kClassKey || codes.contains(key) || key == QLatin1String("cInvCode");
        d.width = code ? 90 : 130;
        // These three are hidden by default but stay in the column set: rowNeedsClass and
        // SaveAccountRows look up cWhCode and cInvCode in the grid.
        d.visible = key != QLatin1String("AutoID") && key != QLatin1String("cInvCode") && key != QLatin1String("cWhCode");
        d.readOnly = !code && key != QLatin1String("cWhCode");
        d.reference = code;
        cols << d;
    }
    controls::ColumnSetService::RegisterDefault(kColumnSetKey, cols, kClassKey);
}

// Holds the ledger's reference parameters when the session has none of its own.
class WindowLedgerPub : public reference::LedgerRefHolder {
public:
    reference::LedgerRefParamPtr RefParam() const override { return p_; }
    void setRefParam(reference::LedgerRefParamPtr p) override { p_ = std::move(p); }

private:
    reference::LedgerRefParamPtr p_;
};

using controls::BusyCursor;

} // namespace

void frmHead::setFindOpener(FindOpener opener) { findOpener() = std::move(opener); }

frmHead::frmHead(QWidget *parent) : ComponentForm(QStringLiteral("frmHead"), parent) {
    setWindowTitle(msg().GetGroupText(QStringLiteral("Qv.Heading"), QStringLiteral("存货科目")));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Toolbar1_ = new controls::PlainToolbar(this);
    Toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    CTBCtrl1_ = new controls::ZkToolbar(this);
    CTBCtrl1_->setObjectName(QStringLiteral("CTBCtrl1"));
    lblTitle_ = new controls::ZkLabel(this);
    lblTitle_->setObjectName(QStringLiteral("lblTitle"));
    lblTitle_->hide();  // only the print title reads it
    Grid_ = new controls::VouchList(this);
    Grid_->setObjectName(QStringLiteral("Grid"));
    PBar_ = new controls::ProgressBar(this);
    PBar_->setObjectName(QStringLiteral("PBar"));
    PBar_->hide();
    layout->addWidget(CTBCtrl1_);
    layout->addWidget(Toolbar1_);
    layout->addWidget(Grid_, 1);
    layout->addWidget(PBar_);
    resize(900, 520);

    ConnectCommand(this, Toolbar1_, &controls::PlainToolbar::ButtonClick, &frmHead::Toolbar1_ButtonClick);
    ConnectCommand(this, Toolbar1_, &controls::PlainToolbar::ButtonMenuClick, &frmHead::Toolbar1_ButtonMenuClick);
    ConnectCommand(this, CTBCtrl1_, &controls::ZkToolbar::Click, &frmHead::CTBCtrl1_Click);
    ConnectCommand(this, Grid_, &controls::VouchList::Reference, &frmHead::Grid_Reference);
    ConnectCommand(this, Grid_, &controls::VouchList::CellCheck, &frmHead::Grid_CellCheck, KeepOldValue);
    ConnectCommand(this, Grid_, &controls::VouchList::LeaveRow, &frmHead::Grid_LeaveRow);
    ConnectCommand(this, Grid_, &controls::VouchList::OutputRight, &frmHead::Grid_OutputRight, DenyRight);
}

frmHead::~frmHead() = default;

// The kind is worked out from strHeadType on each call, through the heading's entry in the message
// group. strHeadType must therefore be set before Form_Load, and changing it later changes which
// branches run.
Kind frmHead::kind() const {
    return headset::kindOfCode(msg().GroupEntry(QStringLiteral("Qv.Heading"), strHeadType));
}

headset::HeadSetStore frmHead::store() const { return headset::HeadSetStore(session().db(), loginYear()); }

int frmHead::showBox(const QString &text, int style) { return msg().ShowBox(text, style, {}, this); }

// ---------------------------------------------------------------------------------------------
// Loading, toolbar, column set, printing

void frmHead::Form_Load() {
    lblTitle_->setFontName(msg().titleFontName());
    lblTitle_->setFontSize(msg().titleFontSize());
    SetCaption(strHeadType);
    SetupToolbar();
    PBar_->hide();
    Grid_->setRows(1);
    const Kind k = kind();
    if (k == Kind::Inventory) {
        HoldLock(QStringLiteral("Qv000202"));
        // The layout goes first: LoadGrid takes its sort text from columnSet_ and applies
        // columnSetText_ again after binding.
        LoadColumnSet(kColumnSetKey);
        LoadGrid(BuildListQuery(headset::kindCode(Kind::Inventory)));
        rightsKind_ = QStringLiteral("Qv91");
    }
    dirty_ = false;
    // Has to follow SetCaption, because the print title is copied from the caption.
    SetupPrintHelper();
    CTBCtrl1_->LoadButtons(Toolbar1_);
    CTBCtrl1_->SetDisplayMode(1);
    // Style 2 shows the plain toolbar and any other value CTBCtrl1_, which overrides the
    // visibility SetupToolbar has set.
    const bool plain = GetToolbarStyle() == 2;
    CTBCtrl1_->setVisible(!plain);
    Toolbar1_->setVisible(plain);
}

void frmHead::SetupToolbar() {
    QVariantMap dictionary;
    std::shared_ptr<db::Connection> conn = session().dbPtr();
    std::shared_ptr<QObject> login = session().gLogin;
    CTBCtrl1_->InitToolbar(Toolbar1_, conn, login, QStringLiteral("Qv_InvAccount_Wj"), QStringLiteral("Qv"), dictionary);
    // The session takes back whatever conn and login hold after the set-up. A login that is not a
    // HostLogin gives a null cast and leaves gLogin as it was.
    if (conn) session().gConn = conn;
    if (auto l = std::dynamic_pointer_cast<host::HostLogin>(login)) session().gLogin = l;
    CTBCtrl1_->setBusiness(session().gBusiness);
    CTBCtrl1_->LoadButtons(Toolbar1_);
    CTBCtrl1_->show();
    Toolbar1_->hide();
    if (auto *exit = Toolbar1_->Button(QStringLiteral("Exit"))) exit->setVisible(false);
    CTBCtrl1_->RefreshState();
    CTBCtrl1_->RefreshView();
}

QString frmHead::BuildListQuery(const QString &kindText) {
    // Another kind gets an empty text, which LoadGrid takes as nothing to load. For inventory the
    // call also fills fieldList_, the list GetKeyColumn searches, so it has to run before cells
    // are checked.
    if (headset::kindOfCode(kindText) != Kind::Inventory) return {};
    fieldList_ = headset::fieldList();
    return headset::listQuery();
}

void frmHead::LoadColumnSet(const QString &key) {
    registerHeadDefaultColumns();
    columnSet_ = std::make_unique<controls::ColumnSetService>();
    columnSet_->Init(session().dbPtr(), session().userId());
    columnSet_->Load(columnSet_->SelectSet(key));
    columnSetText_ = columnSet_->DefinitionText();
    Grid_->SetColumnSet(columnSetText_);
    Grid_->setUserLayout(0);
}

bool frmHead::LoadGrid(const QString &query) {
    // The text serves as a switch: empty means there is no list to load. The SQL that runs is
    // built below from the sort of the column set and bound to the login year.
    if (query.isEmpty()) return false;
    const QString sort = columnSet_ ? columnSet_->SortText() : QString();
    try {
        BusyCursor wait;
        bool sortRefused = false;
        const QString sql = headset::orderedListQuery(sort, &sortRefused);
        const db::Recordset rs = session().db().query(sql, headset::yearParams(loginYear()));
        Grid_->setFillByKey(1);
        Grid_->BindRecordset(rs);
        Grid_->SetColumnSet(columnSetText_);
        listLoaded_ = true;
    } catch (const db::DbError &e) {
        // An unreadable list must never be mistaken for an empty set-up.
        listLoaded_ = false;
        Grid_->setRows(1);
        showBox(msg().GetTextWithArgs(QStringLiteral("Qv.Head.LoadFailed"), {e.text()}), messages::IconError);
        return false;
    }
    // Only the value "0" hides the columns; without an option service split is empty and they
    // stay. A width of 0 hides a column without taking it out of the grid.
    const QString split = session().gOption ? session().gOption->value(QStringLiteral("Kj"), QStringLiteral("ICYFTMethod")) : QString();
    if (split == QLatin1String("0")) {
        for (const QString &key : headset::splitOnlyKeys()) {
            const int c = Grid_->GetColIndex(key);
            if (c >= 0) Grid_->setColWidth(c, 0);
        }
    }
    return true;
}

void frmHead::SetupPrintHelper() {
    if (!PrintHelper_) PrintHelper_ = new reports::PrintHelper(this);
    QString company;
    try {
        company = GetUnitName();
    } catch (const db::DbError &) {
        // the print heading goes without the company name
    }
    PrintHelper_->SetLoginInfo(company, session().gLogin ? session().gLogin->cUserName() : QString(),
                               session().gLogin ? session().gLogin->CurDate() : QDate::currentDate());
    lblTitle_->setCaption(Caption());
    PrintHelper_->SetDatabase(session().dbPtr());
    if (session().gLogin) PrintHelper_->setUserId(session().gLogin->cUserId());
    const QString fid = headset::printFunctionId(kind());
    if (!fid.isEmpty()) PrintHelper_->SetFunctionId(fid);
    PrintHelper_->SetControls(lblTitle_, Grid_, nullptr, nullptr);
    PrintHelper_->setAccount(session().gLogin ? session().gLogin->cAcc_Id() : QString(), loginYear());
    PrintHelper_->setKeyColumns({kClassKey, QStringLiteral("cinvcname")});  // repeated on pages across
    Grid_->setPrintService(PrintHelper_);
}

// ---------------------------------------------------------------------------------------------
// Closing

void frmHead::ExitForm(short &Cancel, short &) { Cancel = QueryClose() ? 0 : 1; }

bool frmHead::hasUnsavedWork() {
    if (dirty_) return true;
    // dirty_ is set once a cell check has run, so text still in an open editor has to be compared
    // with its cell separately.
    const QLineEdit *ed = Grid_->editorWidget();
    return ed && ed->text() != Grid_->TextMatrix(Grid_->Row(), Grid_->Col());
}

bool frmHead::saveUnsavedWork() {
    // cmdSave returns nothing. A refused or failed save leaves dirty_ set, so asking again
    // afterwards tells whether the work was stored.
    cmdSave();
    return !hasUnsavedWork();
}

void frmHead::discardUnsavedWork() { Grid_->cancelEdit(); }

void frmHead::closeEvent(QCloseEvent *e) {
    // Tells reject() that a close is already under way. If the base class calls it while handling
    // the event, it goes on to the base version; calling close() again there would re-enter this
    // event. The flag is cleared afterwards so that a refused close can be tried again.
    closing_ = true;
    ComponentForm::closeEvent(e);
    closing_ = false;
}

// Escape closes through the same question as the window's close box.
void frmHead::reject() {
    if (closing_) ComponentForm::reject();
    else close();
}

void frmHead::Form_Unload() {
    CTBCtrl1_->setBusiness(nullptr);
    messages::ResLog().Unload();
    // Pairs with the HoldLock call in Form_Load and uses the same kind test, so kinds that took no
    // lock are left out.
    if (kind() == Kind::Inventory) PubTaskExec(QStringLiteral("Qv000202"), true, false);
}

// ---------------------------------------------------------------------------------------------
// Checks shared by the commands and the grid

void frmHead::CheckYearOpen(const QString &action, bool &ok) {
    // A database error counts as closed: ok becomes false, so a year whose state cannot be read is
    // not changed. Callers need no message of their own, since both refusals are shown here.
    ok = true;
    try {
        const headset::HeadSetStore s = store();
        if (!s.isYearClosed()) return;
        ok = false;
        // "delete" in any letter case selects the text without years. The other text names both,
        // such as login year 2023 and first open year 2024.
        if (action.toLower() == QLatin1String("delete")) {
            showBox(msg().GetText(QStringLiteral("Y6.Qv.Y671.00316")), messages::OkOnly);
        } else {
            showBox(msg().GetTextWithArgs(QStringLiteral("Y6.Qv.Y671.00315"),
                                          {QString::number(loginYear()), QString::number(s.firstOpenYear())}),
                    messages::OkOnly);
        }
    } catch (const db::DbError &e) {
        ok = false;
        showBox(ErrorText(e), messages::IconError);
    }
}

void frmHead::GetKeyColumn(int column, int step, int &result) const {
    const QString key = Grid_->GetColKey(column).toUpper();
    const QStringList entries = fieldList_.split(QLatin1Char(','));
    int position = -1;
    if (step != 0) {
        // Entry 0 is not searched, and 3 and 4 are skipped, so columns listed there get no
        // neighbour. A key found at 5 with step 1 gives entry 6, which is how ValidateCell finds
        // the name beside an account code.
        for (int i = 1; i < entries.size(); ++i) {
            if (i == 3 || i == 4) continue;
            if (entries[i].trimmed().toUpper() == key) {
                position = i + step;
                break;
            }
        }
    } else {
        // Step 0 asks whether the column holds a code: if it does, its own index comes back.
        // Otherwise entry 0 stays chosen, and callers that see an index other than their own treat
        // the cell as plain text without a pick list.
        position = 0;
        const bool codeLike = key.endsWith(QLatin1String("CODE")) || key.endsWith(QLatin1String("HEAD")) ||
                              key.endsWith(QLatin1String("CODE1")) || key.endsWith(QLatin1String("CODE2"));
        if (column != Grid_->GetColIndex(kClassKey) && codeLike) {
            for (int i = 1; i < entries.size(); ++i) {
                if (entries[i].trimmed().toUpper() == key) {
                    position = i;
                    break;
                }
            }
        }
    }
    result = Grid_->GetColIndex(entries.value(position).trimmed());
}

QString frmHead::cell(int row, const QString &key) const {
    const int c = Grid_->GetColIndex(key);
    // A key missing from the layout reads as an empty cell, so rowNeedsClass still asks for a
    // class when the warehouse and inventory columns are absent.
    return c < 0 ? QString() : Grid_->TextMatrix(row, c);
}

// A row keyed by warehouse or inventory may leave its class empty.
bool frmHead::rowNeedsClass(int row) const {
    return cell(row, kClassKey).trimmed().isEmpty() && cell(row, QStringLiteral("cWhCode")).trimmed().isEmpty() &&
           cell(row, QStringLiteral("cInvCode")).trimmed().isEmpty();
}

// After a failed load the grid holds just its header row, which cmdSave could take for an emptied
// list and answer with DeleteAllOfKind. Refusing here keeps the stored rows.
bool frmHead::refuseUnloaded() {
    if (listLoaded_) return false;
    showBox(msg().GetText(QStringLiteral("Qv.Head.NotLoaded")), messages::IconWarning);
    return true;
}

// Resolves a typed code in its archive; the cell keeps the code found, its name goes beside it.
bool frmHead::resolveCode(int row, int col, int nameCol, const QString &text, QVariant &newValue,
                          const QVariant &oldValue) {
    const QString key = Grid_->GetColKey(col);
    const QString typed = text.trimmed();
    // Emptying a code is accepted without an archive look-up and clears the name beside it, so no
    // outdated name remains.
    if (typed.isEmpty()) {
        Grid_->setTextMatrix(row, col, QString());
        if (nameCol >= 0 && nameCol != col) Grid_->setTextMatrix(row, nameCol, QString());
        newValue = QString();
        dirty_ = true;
        return true;
    }
    QString code, name, missingKey;
    if (key.compare(kClassKey, Qt::CaseInsensitive) == 0) {
        code = session().gOption->CheckArchiveCode(typed, false, options::KindInventoryClass, 0);
        if (!code.isEmpty()) name = session().gOption->ArchiveCodeName(code, options::KindInventoryClass);
        missingKey = QStringLiteral("Y6.Qv.DORVEL.01721");
    } else if (key.compare(QLatin1String("cWhCode"), Qt::CaseInsensitive) == 0) {
        code = session().gOption->CheckArchiveCodeEx(typed, options::KindWarehouse);
        missingKey = QStringLiteral("Qv.Head.WhMissing");
    } else if (key.compare(QLatin1String("cInvCode"), Qt::CaseInsensitive) == 0) {
        code = session().gOption->CheckArchiveCodeEx(typed, options::KindInventory);
        missingKey = QStringLiteral("Qv.Head.InvMissing");
    } else {
        code = session().gOption->CheckArchiveCode(typed, true, options::KindAccount, 0);
        if (!code.isEmpty()) name = session().gOption->ArchiveCodeName(code, options::KindAccount);
        missingKey = QStringLiteral("Y6.Qv.DORVEL.01722");
    }
    // Both the cell and newValue get the old value back, so grid and caller agree after the
    // refusal. dirty_ is not touched, since nothing has changed.
    if (code.isEmpty()) {
        Grid_->setTextMatrix(row, col, oldValue.toString());
        showBox(msg().GetText(missingKey), messages::OkOnly);
        newValue = oldValue;
        return false;
    }
    newValue = code;
    Grid_->setTextMatrix(row, col, code);
    if (nameCol >= 0 && nameCol != col) Grid_->setTextMatrix(row, nameCol, name);
    dirty_ = true;
    return true;
}

void frmHead::ValidateCell(int row, int column, QVariant &newValue, const QVariant &oldValue, int, bool &accepted) {
    accepted = true;
    if (row == 0) return;
    bool open = true;
    // The year is checked for each cell and not once per window, because December can be closed
    // while the list is open.
    CheckYearOpen(QString(), open);
    if (!open) {
        accepted = false;
        newValue = oldValue;
        return;
    }
    try {
        const QString key = Grid_->GetColKey(column);
        if (key.compare(QLatin1String("AutoID"), Qt::CaseInsensitive) == 0) {
            dirty_ = true;
            return;
        }
        // The class is handled apart: GetKeyColumn leaves it out of its step 0 search, and its
        // name column is fixed.
        if (key.compare(kClassKey, Qt::CaseInsensitive) == 0) {
            accepted = resolveCode(row, column, Grid_->GetColIndex(QStringLiteral("cinvcname")), newValue.toString(),
                                   newValue, oldValue);
            return;
        }
        int self = -1;
        GetKeyColumn(column, 0, self);
        if (self != column) {
            dirty_ = true;
            return;
        }
        int nameCol = -1;
        const bool keyColumn = key.compare(QLatin1String("cWhCode"), Qt::CaseInsensitive) == 0 ||
                               key.compare(QLatin1String("cInvCode"), Qt::CaseInsensitive) == 0;
        if (!keyColumn) GetKeyColumn(column, 1, nameCol);
        accepted = resolveCode(row, column, nameCol, newValue.toString(), newValue, oldValue);
    } catch (const db::DbError &e) {
        accepted = false;
        newValue = oldValue;
        showBox(ErrorText(e), messages::IconError);
    }
}

// ---------------------------------------------------------------------------------------------
// Grid events

void frmHead::Grid_CellCheck(int row, int col, QVariant &value, const QVariant &oldValue, bool &keepEditing) {
    keepEditing = false;
    bool accepted = true;
    // accepted is not passed on. A refusal reaches the grid through value, which ValidateCell has
    // set back to the old text, and the editor may close.
    ValidateCell(row, col, value, oldValue, 0, accepted);
}

// Returns false with code untouched for a cancelled pick, an error or a column without a pick
// list. The three archive keys are served first; the remaining code columns go to the ledger's
// account reference, seeded with the cell's text.
bool frmHead::pickCode(int row, int col, QString &code) {
    const QString key = Grid_->GetColKey(col);
    const QString text = Grid_->TextMatrix(row, col).trimmed();
    // Class, warehouse and inventory keys are picked from their archives.
    static const QList<std::pair<QString, QString>> archives = {
        {QStringLiteral("cInvCCode"), QStringLiteral("inventoryclass_vx")},
        {QStringLiteral("cWhCode"), QStringLiteral("warehouse_vx")},
        {QStringLiteral("cInvCode"), QStringLiteral("inventory_vx")}};
    for (const auto &[field, source] : archives) {
        if (key.compare(field, Qt::CaseInsensitive) != 0) continue;
        reference::ArchiveReference ref;
        ref.setReferenceId(source);
        if (!ref.Show(session().db())) {
            if (!ref.errorText().isEmpty()) showBox(ref.errorText(), messages::OkOnly);
            return false;
        }
        if (!ref.selection() || ref.selection()->isEmpty()) return false;
        code = ref.selection()->text(field);
        return true;
    }
    int self = -1;
    GetKeyColumn(col, 0, self);
    if (self != col) return false;
    auto search = std::make_shared<reference::LedgerRefParam>();
    search->setViewpara1(text);
    search->setLeafOnly(true);  // the cell takes leaf accounts only
    reference::LedgerRefParamPtr picked;
    // The session's ledger object carries the request in and the result out through RefParam. The
    // search is set before RunLedgerPubRef, and the answer is read from the object afterwards, as
    // it may hold other parameters by then.
    if (reference::LedgerRefHolder *pub = session().gLedgerPub.get()) {
        pub->setRefParam(search);
        RunLedgerPubRef();
        picked = pub->RefParam();
    } else {
        // No ledger object in this session: the window keeps the reference parameters itself.
        if (!ownLedgerPub_) ownLedgerPub_ = std::make_shared<WindowLedgerPub>();
        // The calls depend on their order: login and holder, Prepare, the search, the dialog, then
        // the result. ownLedgerPub_ is a member, so it outlives the runner and keeps the
        // parameters of the last pick.
        reference::LedgerRefRunner runner;
        runner.setLogin(session().db(), loginYear());
        runner.setLedgerPub(ownLedgerPub_.get());
        runner.Prepare();
        int flag = 0;
        runner.SetRefParam(search, flag);
        runner.ShowRef(QVariant(), flag);
        runner.GetRefResult(search, flag);
        ownLedgerPub_->setRefParam(search);
        picked = search;
    }
    if (!picked || !picked->Picked()) return false;
    code = picked->PickedValue();
    return true;
}

void frmHead::Grid_Reference(QVariant &value, int &row, int &col) {
    bool open = true;
    CheckYearOpen(QString(), open);
    if (!open || kind() != Kind::Inventory) return;
    try {
        QString code;
        if (!pickCode(row, col, code)) return;
        // A picked code goes through the same check as a typed one, so its name shows too.
        const QVariant old = Grid_->TextMatrix(row, col);
        QVariant v = code;
        bool accepted = true;
        ValidateCell(row, col, v, old, 0, accepted);
        // value is written on acceptance alone. By then ValidateCell has put the code and its name
        // into the cells; a refused code leaves value as it came in.
        if (accepted) value = v;
    } catch (const db::DbError &e) {
        showBox(ErrorText(e), messages::IconError);
    }
}

void frmHead::Grid_LeaveRow(int &action, int row, int &col) {
    // Action 2 lets the row go and 1 holds it. Where a cell has to be filled, col is moved to it;
    // cmdAdd reads the answer the same way.
    action = 2;
    // Browsing a closed year is harmless; only a changed grid is held by the year check.
    if (dirty_) {
        bool open = true;
        CheckYearOpen(QString(), open);
        if (!open) {
            action = 1;
            return;
        }
    }
    if (row < 1 || row >= Grid_->Rows()) return;
    const Kind k = kind();
    if (k == Kind::Inventory) {
        if (rowNeedsClass(row)) {
            showBox(msg().GetText(QStringLiteral("Qv.Head.ClassEmptyLeave")), messages::OkOnly);
            col = Grid_->GetColIndex(kClassKey);
            action = 1;
        }
    } else if (k == Kind::Freight) {
        // A freight row needs its account. A layout without that column skips the test, as there
        // would be no cell to send the user to.
        const int account = Grid_->GetColIndex(kFreightAccountKey);
        if (account >= 0 && Grid_->TextMatrix(row, account).trimmed().isEmpty()) {
            showBox(msg().GetText(QStringLiteral("Y6.Qv.DORVEL.02426")), messages::IconWarning);
            col = account;
            action = 1;
        }
    }
}

// Uses right number 2, as cmdOutput does, so an export started from the grid itself meets the same
// check.
void frmHead::Grid_OutputRight(bool &answer) { answer = CheckSetupRight(rightsKind_, 2); }

// ---------------------------------------------------------------------------------------------
// Toolbar

void frmHead::CTBCtrl1_Click(int clickKind, const QString &buttonKey, const QString &menuKey) {
    // Clicks are routed to the handlers of Toolbar1_, so both bars run the same code. Kind 0 is a
    // button and 1 a menu entry; a key that Toolbar1_ does not know is dropped.
    controls::ToolButton *b = Toolbar1_->Button(buttonKey);
    if (!b) return;
    if (clickKind == 0) {
        Toolbar1_ButtonClick(b);
    } else if (clickKind == 1) {
        if (controls::ButtonMenu *m = b->Menu(menuKey)) Toolbar1_ButtonMenuClick(m);
    }
}

void frmHead::Toolbar1_ButtonMenuClick(controls::ButtonMenu *entry) {
    if (!entry) return;
    const QString key = entry->Key().toLower();
    if (key == QLatin1String("tlbmenupreviewv11")) cmdPrintOrPreview(1, true);
    else if (key == QLatin1String("tlbmenuprintv11")) cmdPrintOrPreview(0, false);
}

void frmHead::Toolbar1_ButtonClick(controls::ToolButton *button) {
    if (!button) return;
    const QString key = button->Key();
    if (key == QLatin1String("tlbSize")) Grid_->SetSizeSwitch(button->Value() == 1);
    else if (key == QLatin1String("Print")) cmdPrintOrPreview(0, false);
    else if (key == QLatin1String("OutPut")) cmdOutput();
    else if (key == QLatin1String("column")) cmdColumn();
    else if (key == QLatin1String("Help")) {
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack. The window sees Help as an F1 key press.
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(this, &f1);
    } else if (key == QLatin1String("Exit")) close();
    else if (key == QLatin1String("Add")) cmdAdd();
    else if (key == QLatin1String("Delete")) cmdDelete();
    else if (key == QLatin1String("Save")) cmdSave();
    else if (key == QLatin1String("Find")) cmdFind();
}

void frmHead::cmdPrintOrPreview(int action, bool preview) {
    // action is the number of the right, 0 to print and 1 to preview, while preview picks the
    // call. Callers must pass the two in step.
    if (!CheckSetupRight(rightsKind_, action)) return;
    if (Grid_->Rows() < 2) {
        showBox(msg().GetText(QStringLiteral("Y6.Qv.DORVEL.00156")), messages::IconWarning);
        return;
    }
    if (preview) Grid_->Preview();
    else Grid_->Print();
}

void frmHead::cmdOutput() {
    if (!CheckSetupRight(rightsKind_, 2)) return;
    if (Grid_->Rows() < 2) {
        showBox(msg().GetText(QStringLiteral("Y6.Qv.DORVEL.00157")), messages::IconWarning);
        return;
    }
    if (!Grid_->Output() && PrintHelper_ && !PrintHelper_->lastError().isEmpty())
        showBox(PrintHelper_->lastError(), messages::IconError);
}

void frmHead::cmdColumn() {
    if (!columnSet_) LoadColumnSet(kColumnSetKey);
    if (!columnSet_->Setup(this)) return;
    LoadColumnSet(kColumnSetKey);
    // Only the inventory kind has this list; unsaved edits stay and follow the new layout.
    if (kind() != Kind::Inventory) return;
    // Binding the list again would replace the grid's rows and lose the edits. If the list is not
    // loaded, the reload goes ahead even with dirty_ set, which gives a failed read another try.
    if (dirty_ && listLoaded_) return;
    if (LoadGrid(BuildListQuery(headset::kindCode(Kind::Inventory)))) dirty_ = false;
}

void frmHead::cmdAdd() {
    if (refuseUnloaded()) return;
    bool open = true;
    CheckYearOpen(QString(), open);
    if (!open) return;
    const int row = Grid_->Row();
    if (dirty_ && row >= 1) {
        for (int c = 0; c < Grid_->Cols(); ++c) {
            const QString text = Grid_->TextMatrix(row, c);
            QVariant value = text;
            bool accepted = true;
            // the old value is the cell itself: a refused cell keeps what it holds
            ValidateCell(row, c, value, text, 0, accepted);
            if (!accepted) return;
        }
        int action = 2;
        int col = Grid_->Col();
        // The leave rule is applied by hand, so a row that lacks its class is not left behind; col
        // comes back as the cell to fill.
        Grid_LeaveRow(action, row, col);
        if (action != 2) {
            Grid_->setCol(col);
            return;
        }
    }
    // Inserts below the current row: from row 3 the new one becomes 4. With the header current it
    // goes to the end, where Rows() is the index after the last row.
    const int at = row >= 1 ? row + 1 : Grid_->Rows();
    Grid_->InsertRow(QString(), at);
    Grid_->setRow(at);
    const int classCol = Grid_->GetColIndex(kClassKey);
    if (classCol >= 0) Grid_->setCol(classCol);
    Grid_->setFocus();
    // Set at once although the row is empty: cmdSave returns early without the flag, and its class
    // check would not see the new row.
    dirty_ = true;
}

void frmHead::cmdDelete() {
    if (Grid_->Rows() < 2) return;
    if (refuseUnloaded()) return;
    bool open = true;
    CheckYearOpen(QStringLiteral("delete"), open);
    if (!open) return;
    if (showBox(msg().GetText(QStringLiteral("Y6.Qv.DORVEL.02492")),
                messages::OkCancel | messages::IconQuestion | messages::DefaultButton2) == messages::AnswerCancel) return;
    // The row leaves the grid alone; the database follows on Save. Removing row 5 when Rows() is 6
    // leaves Rows() at 5, so the cursor goes to min(5, 4) = 4, the new last row.
    if (Grid_->Rows() > 2) {
        const int row = std::max(1, Grid_->Row());
        Grid_->RemoveRow(row);
        Grid_->setRow(std::min(row, Grid_->Rows() - 1));
    } else {
        // The last data row is dropped by cutting the grid to its header. cmdSave reads that state
        // as a request to delete the stored rows of the kind.
        Grid_->setRows(1);
    }
    dirty_ = true;
}

void frmHead::cmdSave() {
    // Ending the edit comes first: the cell check may set dirty_, which is tested below to decide
    // whether there is anything to save.
    Grid_->EndEdit();
    if (refuseUnloaded()) return;
    if (!dirty_) return;
    if (Grid_->Rows() < 2) {
        if (DeleteAllOfKind()) dirty_ = false;
        return;
    }
    if (kind() == Kind::Inventory) {
        for (int r = 1; r < Grid_->Rows(); ++r) {
            if (rowNeedsClass(r)) {
                showBox(msg().GetText(QStringLiteral("Qv.Head.ClassEmptySave")), messages::OkOnly);
                Grid_->setRow(r);
                const int classCol = Grid_->GetColIndex(kClassKey);
                if (classCol >= 0) Grid_->setCol(classCol);
                return;
            }
        }
    }
    const int row = Grid_->Row();
    if (row >= 1) {
        const QString text = Grid_->TextMatrix(row, Grid_->Col());
        QVariant value = text;
        bool accepted = true;
        ValidateCell(row, Grid_->Col(), value, text, 0, accepted);
        if (!accepted) return;
    }
    SaveAccountRows();
}

void frmHead::cmdFind() {
    if (!CheckSetupRight(rightsKind_, 3)) return;
    if (Grid_->Rows() < 2) return;
    const int number = headset::findKindNumber(kind());
    if (number == 0) return;
    // An installed opener replaces the built-in find window. Otherwise the shared instance is
    // given this window's grid before LoadFrame, so that it searches the right one.
    if (findOpener()) {
        findOpener()(*this, number);
        return;
    }
    frmOppHeadFind &find = frmOppHeadFind::Instance();
    find.setSearchGrid(Grid_);
    int kindNumber = number;
    find.LoadFrame(kindNumber);
}

// ---------------------------------------------------------------------------------------------
// Writing

bool frmHead::DeleteAllOfKind() {
    try {
        BusyCursor wait;
        if (store().deleteAllOfKind(kind())) return true;
        bool open = true;
        CheckYearOpen(QString(), open);  // December was closed meanwhile: say so
        return false;
    } catch (const db::DbError &e) {
        showBox(msg().GetTextWithArgs(QStringLiteral("Qv.Head.DeleteFailed"), {e.text()}), messages::IconError);
        return false;
    }
}

void frmHead::SaveAccountRows() {
    const Kind k = kind();
    const int dataRows = Grid_->Rows() - 1;
    PBar_->setRange(0, std::max(1, dataRows));
    PBar_->setValue(0);
    PBar_->show();
    // Painted directly: no events run while the save's transaction is open.
    auto progress = [this](int done, int) {
        PBar_->setValue(done);
        PBar_->repaint();
    };
    try {
        BusyCursor wait;
        headset::HeadSetStore s = store();
        if (k == Kind::Inventory) {
            const int classCol = Grid_->GetColIndex(QStringLiteral("cInvCcode"));
            const int whCol = Grid_->GetColIndex(QStringLiteral("cWhCode"));
            const int invCol = Grid_->GetColIndex(QStringLiteral("cInvCode"));
            QVector<int> accountCols;
            // A key missing from the layout adds its negative index here and an empty text later,
            // so accounts keeps the order of insertAccountColumns: with the third key missing,
            // accounts[2] is empty and accounts[3] still belongs to the fourth.
            for (const QString &key : headset::insertAccountColumns()) accountCols << Grid_->GetColIndex(key);
            QVector<headset::InventoryRow> rows;
            rows.reserve(dataRows);
            for (int r = 1; r <= dataRows; ++r) {
                headset::InventoryRow row;
                row.classCode = classCol >= 0 ? Grid_->TextMatrix(r, classCol) : QString();
                row.whCode = whCol >= 0 ? Grid_->TextMatrix(r, whCol) : QString();
                row.invCode = invCol >= 0 ? Grid_->TextMatrix(r, invCol) : QString();
                for (int c : accountCols) row.accounts << (c >= 0 ? Grid_->TextMatrix(r, c) : QString());
                rows << row;
            }
            const headset::ClassCheck check = s.saveInventory(rows, progress);
            // A refusal is not an exception: dirty_ stays set, so the rows can be corrected and
            // saved again. For a closed year CheckYearOpen is called for its message; open is not
            // read.
            if (check != headset::ClassCheck::Passed) {
                PBar_->hide();
                dirty_ = true;
                bool open = true;
                if (check == headset::ClassCheck::YearClosed) CheckYearOpen(QString(), open);
                else showBox(msg().GetText(QStringLiteral("Y6.Qv.DORVEL.02299")), messages::OkOnly);
                return;
            }
        } else if (k != Kind::Other) {
            QVector<headset::PayablesRow> rows;
            for (int r = 1; r <= dataRows; ++r) {
                // Cells are taken by position here and not by key: 0, 2, 3 and 4, with column 1
                // passed over. The layout of these kinds has to keep that order.
                rows << headset::PayablesRow{Grid_->TextMatrix(r, 0), Grid_->TextMatrix(r, 2), Grid_->TextMatrix(r, 3),
                                             Grid_->TextMatrix(r, 4)};
            }
            const QString deal = session().gOption ? session().gOption->value(QStringLiteral("Jq"), QStringLiteral("iSetDealBasis")) : QString();
            const QString pur = session().gOption ? session().gOption->value(QStringLiteral("Jq"), QStringLiteral("iSetPurBasis")) : QString();
            if (!s.savePayables(k, rows, headset::HeadSetStore::payablesTag(k, deal, pur), progress)) {
                PBar_->hide();
                bool open = true;
                CheckYearOpen(QString(), open);
                return;
            }
        }
        PBar_->hide();
        // The early returns above and the handler below skip this line, so a save that did not go
        // through keeps its flag.
        dirty_ = false;
    } catch (const db::DbError &e) {
        PBar_->hide();
        // A broken constraint gets a fixed text chosen by kind, while other errors show the
        // database's wording. The grid stays as it is, and dirty_ with it.
        if (e.kind() == db::DbError::Kind::Constraint) {
            const bool payables = k == Kind::Freight || k == Kind::Tax;
            showBox(msg().GetText(payables ? QStringLiteral("Y6.Qv.DORVEL.02480") : QStringLiteral("Y6.Qv.DORVEL.02483")),
                    messages::OkOnly);
        } else {
            showBox(msg().GetTextWithArgs(QStringLiteral("Qv.Head.SaveFailed"), {e.text()}), messages::OkOnly);
        }
    }
}

} // namespace ledgerwick
