/*
 * Runs a set-up window where rows for the login year, holding department, cRdCode, inventory class
 * and account codes, are edited in a grid and saved one row at a time. Form_Load builds the
 * toolbar, then the column set, then the list, because the list takes its order from the column
 * set. A changed cell goes through Grid_CellCheck or Grid_Reference, which mark the row as
 * unsaved, and Grid_LeaveRow writes it through the oppacc store. Toolbar buttons, menus and
 * shortcut keys end in the same command methods. dirty_, saved_ and listLoaded_ are the shared
 * state: they decide whether closing asks a question, whether a reload must save first, and
 * whether edits are accepted at all.
 */
#include "setup/frmOppAccSetup.h"

#include "common/ErrorBox.h"
#include "common/modRef.h"
#include "common/modWinUtil.h"
#include "controls/ColumnSetService.h"
#include "controls/SmallControls.h"
#include "controls/Toolbar.h"
#include "controls/VouchList.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "opening/frmInitFind.h"
#include "options/OptionService.h"
#include "common/Session.h"
#include "ledger/LedgerPub.h"
#include "reference/ArchiveReference.h"
#include "reference/LedgerRef.h"
#include "reports/GridPrintService.h"
#include "setup/OppAccStore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace ledgerwick {

// Names the column layout in both places that need it: the default is registered under this key
// and LoadColumnSet selects by it, so the two must stay the same.
const char *const frmOppAccSetup::ColumnSetKey = "Qv89";

namespace {

using messages::ms;

// Compares without regard to case, because GetPartnerCol passes its key in upper case.
bool isKeyColumnKey(const QString &key) {
    for (const QString &k : oppacc::keyColumns())
        if (k.compare(key, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Works purely by position in the field list: a key is a name when the key just before it ends in
// CODE or HEAD. Reordering oppacc::fieldKeys() so that a name no longer directly follows its code
// would turn the name into an editable code column.
bool isNameKey(const QString &key) {
    const QStringList &keys = oppacc::fieldKeys();
    const int i = keys.indexOf(QRegularExpression(QStringLiteral("^%1$").arg(key), QRegularExpression::CaseInsensitiveOption));
    // Covers both a key that is not in the list (-1) and the first key (0), which has no
    // predecessor to look at.
    if (i <= 0) return false;
    const QString prev = keys.at(i - 1).toUpper();
    // a name follows its code; the AutoID column is neither
    return prev.endsWith(QLatin1String("CODE")) || prev.endsWith(QLatin1String("HEAD"));
}

// Builds the layout that applies when the user has none of their own. It runs once per process, so
// the captions keep the texts of the first call. The done flag is set last, so a run that throws
// is repeated next time.
void registerOppDefaultColumns() {
    static bool done = false;
    if (done) return;
    QVector<controls::ColumnDef> cols;
    for (const QString &key : oppacc::fieldKeys()) {
        controls::ColumnDef c;
        c.key = key;
        c.caption = ms().GetText(QStringLiteral("Y6.Qv.OppAcc.Col.") + key);
        const bool name = isNameKey(key);
        const bool autoId = key == QLatin1String("AutoID");
        // Three cases: AutoID gets width 0 and is hidden, a name column gets 140 and is read-only,
        // and a code column gets 90 and offers the reference button. AutoID must stay among the
        // columns although hidden, because saving and deleting read the row's id from its cell.
        c.width = autoId ? 0 : (name ? 140 : 90);
        c.visible = !autoId;
        c.readOnly = autoId || name;
        c.reference = !autoId && !name;
        cols << c;
    }
    controls::ColumnSetService::RegisterDefault(QString::fromLatin1(frmOppAccSetup::ColumnSetKey), cols);
    done = true;
}

} // namespace

frmOppAccSetup::frmOppAccSetup(QWidget *parent) : frmOppAccSetup(OppAccContext::fromSession(), parent) {}

// Builds the widgets and wires their signals but reads no data; that waits for Form_Load. The
// context is passed in, so the window can run on something other than the current session.
frmOppAccSetup::frmOppAccSetup(OppAccContext context, QWidget *parent)
    : ComponentForm(QStringLiteral("frmOppAccSetup"), parent), ctx_(std::move(context)) {
    SetCaption(ms().GetText(QStringLiteral("Y6.Qv.Caption.frmOppAccSetup")));
    lblTitle_ = new controls::ZkLabel(this);
    lblTitle_->setObjectName(QStringLiteral("lblTitle"));
    lblTitle_->setAlignment(Qt::AlignCenter);
    toolbar_ = new controls::PlainToolbar(this);
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    wrapper_ = new controls::ZkToolbar(this);
    wrapper_->setObjectName(QStringLiteral("CTBCtrl1"));
    grid_ = new controls::VouchList(this);
    grid_->setObjectName(QStringLiteral("Grid"));

    // The layout keeps the toolbar on top and gives the grid the rest of the client area.
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(wrapper_);
    lay->addWidget(toolbar_);
    lay->addWidget(lblTitle_);
    lay->addWidget(grid_, 1);

    ConnectCommand(this, grid_, &controls::VouchList::LeaveRow, &frmOppAccSetup::Grid_LeaveRow);
    ConnectCommand(this, grid_, &controls::VouchList::Reference, &frmOppAccSetup::Grid_Reference);
    ConnectCommand(this, grid_, &controls::VouchList::CellCheck, &frmOppAccSetup::Grid_CellCheck, KeepOldValue);
    ConnectCommand(this, grid_, &controls::VouchList::OutputRight, &frmOppAccSetup::Grid_OutputRight, DenyRight);
    ConnectCommand(this, toolbar_, &controls::PlainToolbar::ButtonClick, &frmOppAccSetup::Toolbar1_ButtonClick);
    ConnectCommand(this, toolbar_, &controls::PlainToolbar::ButtonMenuClick, &frmOppAccSetup::Toolbar1_ButtonMenuClick);
    ConnectCommand(this, wrapper_, &controls::ZkToolbar::Click, &frmOppAccSetup::CTBCtrl1_Click);
    // The filter sits on the application, not on this window, so that the shortcut keys are seen
    // before a focused cell editor can take them. eventFilter narrows them down to this window
    // again.
    qApp->installEventFilter(this);
}

frmOppAccSetup::~frmOppAccSetup() { qApp->removeEventFilter(this); }

// ---- load, title, columns, list ----

void frmOppAccSetup::Form_Load() {
    // Pairs with the ReleaseTask call in Form_Unload; both must use the same task id or the lock
    // outlives the window.
    HoldLock(QStringLiteral("Qv000302"));
    wrapper_->setBusiness(ctx_.business);
    saved_ = true;
    lblTitle_->setFontName(ms().titleFontName());
    lblTitle_->setFontSize(ms().titleFontSize());
    setProperty("HelpContextID", HelpContextId);
    InitToolbar();
    // Must come before LoadList, which reads the sort order from columnSetObj_ and puts columnSet_
    // back on the grid after binding.
    LoadColumnSet(QString::fromLatin1(ColumnSetKey));
    LoadList(BuildListSql());
    SetTitle();
    wrapper_->LoadButtons(toolbar_);
    wrapper_->SetDisplayMode(1);
    // Exactly one of the two bars ends up visible: style 2 shows the plain toolbar, any other
    // style the wrapper. This overrides the visibility InitToolbar set, so it has to come after
    // it.
    const bool plain = GetToolbarStyle() == 2;
    toolbar_->setVisible(plain);
    wrapper_->setVisible(!plain);
}

void frmOppAccSetup::InitToolbar() {
    QVariantMap dictionary;
    // Falls back to the context's main connection when there is no general one.
    std::shared_ptr<db::Connection> conn = ctx_.generalConn ? ctx_.generalConn : ctx_.conn;
    std::shared_ptr<QObject> login = ctx_.login;
    wrapper_->InitToolbar(toolbar_, conn, login, QStringLiteral("Qv_ContraAccount_Wj"), QStringLiteral("Qv"), dictionary);
    // Whatever conn and login hold after the call goes back into the context, so a context that
    // came without a general connection uses the fallback from here on. A null connection, or a
    // login that is not a HostLogin, leaves the context's own in place.
    if (conn) ctx_.generalConn = conn;
    if (auto l = std::dynamic_pointer_cast<host::HostLogin>(login)) ctx_.login = l;
    wrapper_->setBusiness(ctx_.business);
    wrapper_->LoadButtons(toolbar_);
    wrapper_->show();
    toolbar_->hide();
    if (controls::ToolButton *exit = toolbar_->Button(QStringLiteral("Exit"))) exit->setVisible(false);
    wrapper_->RefreshView();
    wrapper_->RefreshState();
}

void frmOppAccSetup::LoadColumnSet(const QString &key) {
    try {
        // Registered before Load so that a default layout exists if the user's own cannot be read.
        registerOppDefaultColumns();
        columnSetObj_ = new controls::ColumnSetService(this);
        columnSetObj_->Init(ctx_.conn, ctx_.userId);
        columnSetObj_->Load(columnSetObj_->SelectSet(key));
        // the registered layout still applies; the user hears that their own could not be read
        if (columnSetObj_->readFailed())
            ms().ShowBox(ms().GetTextWithArgs(QStringLiteral("Y6.Qv.OppAcc.ColumnSetFailed"), {columnSetObj_->lastError()}),
                         messages::OkOnly | messages::IconError, {}, this);
        columnSet_ = columnSetObj_->DefinitionText();
        grid_->SetColumnSet(columnSet_);
    } catch (const db::DbError &e) {
        ShowErrorBox(e, this);
    }
}

QString frmOppAccSetup::BuildListSql() {
    fieldKeys_ = oppacc::fieldKeys().join(QLatin1Char(','));
    return oppacc::BuildListSql();
}

void frmOppAccSetup::LoadList(const QString &sql) {
    // Only column keys of the list may order it; anything else leaves the order to AutoID.
    const QString sort = columnSetObj_ ? oppacc::checkedSortText(columnSetObj_->SortText()) : QString();
    // The sort text has passed checkedSortText before it is joined into the statement, while the
    // year travels as a bound parameter.
    const QString statement = oppacc::orderedListSql(sql, sort);
    try {
        const db::Recordset rs = ctx_.db().query(statement, oppacc::listParams(ctx_.year));
        grid_->setFillByKey(1);
        grid_->BindRecordset(rs);
        // Binding comes first and the layout is applied again on top of it, so that widths and
        // visibility hold for the newly bound columns.
        if (!columnSet_.isEmpty()) grid_->SetColumnSet(columnSet_);
        // A fresh list has no unsaved rows, so all marks go. A caller that may have unsaved rows
        // must save them before reloading, as columnCommand does.
        dirty_.clear();
        refreshSaved();
        listLoaded_ = true;
    } catch (const db::DbError &e) {
        // An unreadable list must never pass for an empty set-up: edits wait for a good load.
        listLoaded_ = false;
        // Leaves only the heading row. Row 0 is the heading throughout this class, so Rows() of 1
        // means an empty list and data rows start at 1.
        grid_->setRows(1);
        dirty_.clear();
        refreshSaved();
        ms().ShowBox(ms().GetTextWithArgs(QStringLiteral("Y6.Qv.OppAcc.LoadFailed"), {e.text()}),
                     messages::OkOnly | messages::IconError, {}, this);
        return;
    }
    QString method;
    try {
        method = ctx_.optionValue(QStringLiteral("Kj"), QStringLiteral("ICYFTMethod"));
    } catch (const db::DbError &e) {
        // the variance columns stay visible; the user hears why
        ShowErrorBox(e, this);
    }
    // Option value "0" hides the variance columns by giving them width 0. When the option could
    // not be read, method is still empty and the columns keep their width.
    if (method == QLatin1String("0")) {
        for (int c = 0; c < grid_->Cols(); ++c)
            if (oppacc::isVarianceKey(grid_->GetColKey(c))) grid_->setColWidth(c, 0);
    }
}

void frmOppAccSetup::SetTitle() {
    SetCaption(ms().GetText(QStringLiteral("Y6.Qv.DORVEL.01764")));
    lblTitle_->setCaption(Caption());
}

// ---- closing ----

void frmOppAccSetup::ExitForm(int &Cancel, int &) {
    if (!QueryClose()) {
        Cancel = 1;
        return;
    }
    close();
}

bool frmOppAccSetup::hasUnsavedWork() {
    if (!saved_) return true;
    const QLineEdit *ed = grid_->editorWidget();
    // Text still in an open cell editor has not reached the grid and is not covered by saved_, so
    // it is compared with the cell beneath it. An editor opened but not changed does not count as
    // unsaved work.
    return ed && ed->text() != grid_->TextMatrix(grid_->Row(), grid_->Col());
}

bool frmOppAccSetup::saveUnsavedWork() { return saveAllUnsaved(); }

void frmOppAccSetup::discardUnsavedWork() { grid_->cancelEdit(); }

void frmOppAccSetup::closeEvent(QCloseEvent *event) {
    // The flag tells reject() that a close is already running. Without it, a reject coming from
    // the base class's close handling would call close() again and go round in a loop.
    closing_ = true;
    ComponentForm::closeEvent(event);
    closing_ = false;
}

// Escape closes through the same question as the frame's close button.
void frmOppAccSetup::reject() {
    if (closing_) ComponentForm::reject();
    else close();
}

void frmOppAccSetup::Form_Unload() {
    // Makes the unload happen once however often it is called. The same flag stops eventFilter
    // from acting on keys afterwards.
    if (unloaded_) return;
    unloaded_ = true;
    wrapper_->setBusiness(nullptr);
    ctx_.ReleaseTask(QStringLiteral("Qv000302"));  // guarded: an error is shown, never raised
    emit unloaded();
}

// Returns true when the year may still be changed. The action only picks the message: "delete", in
// any case, gives the delete text, anything else the text naming the year and the earliest open
// one.
bool frmOppAccSetup::CheckYearNotClosed(const QString &action) {
    const oppacc::ClosedYear y = oppacc::closedYear(ctx_.general(), ctx_.year);
    if (!y.closed) return true;
    if (action.toLower() == QLatin1String("delete")) {
        ms().ShowBox(ms().GetText(QStringLiteral("Y6.Qv.Y671.00316")), messages::OkOnly, {}, this);
    } else {
        ms().ShowBox(ms().GetTextWithArgs(QStringLiteral("Y6.Qv.Y671.00315"),
                                          {ctx_.yearText(), QString::number(y.earliestOpenYear)}),
                     messages::OkOnly, {}, this);
    }
    return false;
}

// ---- unsaved rows ----

void frmOppAccSetup::markDirty(int row) {
    if (row < 1 || row >= grid_->Rows() || isDirty(row)) return;
    // Marks are persistent model indexes, so they move with their row when rows are inserted or
    // removed above it. The model has no heading row, hence the shift by one: grid row 3 is model
    // row 2. Rows outside the data and rows already marked are skipped.
    dirty_ << QPersistentModelIndex(grid_->gridModel()->index(row - 1, 0));
}

void frmOppAccSetup::markClean(int row) {
    // Also sweeps out marks whose row has since been removed from the model.
    dirty_.erase(std::remove_if(dirty_.begin(), dirty_.end(),
                                [row](const QPersistentModelIndex &i) { return !i.isValid() || i.row() == row - 1; }),
                 dirty_.end());
}

bool frmOppAccSetup::isDirty(int row) const {
    return std::any_of(dirty_.begin(), dirty_.end(), [row](const QPersistentModelIndex &i) { return i.isValid() && i.row() == row - 1; });
}

QList<int> frmOppAccSetup::dirtyRows() const {
    QList<int> rows;
    for (const QPersistentModelIndex &i : dirty_)
        if (i.isValid()) rows << i.row() + 1;
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Saves the row being edited first, then the other marked rows from top to bottom, and stops at
// the first that fails. Rows saved before that stay saved.
bool frmOppAccSetup::saveAllUnsaved() {
    const int current = grid_->Row();
    if (grid_->EndEdit() == 1) return false;
    if (current > 0 && isDirty(current)) return false;  // the save has said why
    // dirtyRows() hands back a copy, which matters because each successful save removes its mark
    // from dirty_ while the loop runs.
    for (int r : dirtyRows()) {
        int action = 2;
        int c = grid_->Col();
        Grid_LeaveRow(action, r, c);
        // The action alone is not enough: a duplicate row lets the cursor go with action 2 yet
        // stays marked. The cursor is then placed on the failing row, in the column the save may
        // have chosen.
        if (action == 1 || isDirty(r)) {
            grid_->setRow(r);
            grid_->setCol(c);
            return false;
        }
    }
    return true;
}

// ---- grid events ----

int frmOppAccSetup::col(const char *key) const { return grid_->GetColIndex(QString::fromLatin1(key)); }

void frmOppAccSetup::showKey(const QString &key, int style) { ms().ShowBox(ms().GetText(key), style, {}, this); }

// Saves one row. On return, action 2 lets the cursor leave and 1 holds it. The checks run in
// order: list loaded, year open, right to edit; the row is written only after all of them pass.
// Failures are shown here, so callers need only look at action and the dirty mark.
void frmOppAccSetup::Grid_LeaveRow(int &action, int row, int &column) {
    if (row > grid_->Rows() - 1 || row < 1) return;
    action = 2;
    if (refuseUnloaded()) {
        action = 1;
        return;
    }
    try {
        if (!CheckYearNotClosed(QString())) {
            action = 1;
            return;
        }
        // The number passed with Qv100 selects the right: 0 print, 1 preview, 2 output, 3 add,
        // save and delete, 4 find.
        if (!ctx_.CheckSetupRight(QStringLiteral("Qv100"), 3)) {
            action = 1;
            return;
        }
    } catch (const db::DbError &e) {
        ms().ShowBox(ErrorText(e), messages::OkOnly, {}, this);
        action = 1;
        return;
    }
    QHash<QString, QString> cells;
    // Name columns are not handed over, since they only display what belongs to a code. A column
    // absent from the grid is left out of the map rather than passed as empty.
    for (const QString &key : QStringList{QStringLiteral("AutoID")} + oppacc::keyColumns() + oppacc::accountColumns()) {
        const int c = grid_->GetColIndex(key);
        if (c >= 0) cells.insert(key, grid_->TextMatrix(row, c));
    }
    const oppacc::SaveResult r = oppacc::saveRow(ctx_.db(), ctx_.year, cells);
    const int idCol = col("AutoID");
    switch (r.outcome) {
    case oppacc::SaveOutcome::NoKeys:
        showKey(QStringLiteral("Y6.Qv.DORVEL.02596"), messages::IconWarning);
        // The row has none of its key codes, so the cursor is sent to the department cell to get
        // one.
        column = col("cDepCode");
        action = 1;
        return;
    case oppacc::SaveOutcome::Missing:
        showKey(QStringLiteral("Y6.Qv.DORVEL.02598"), messages::IconWarning);
        break;
    case oppacc::SaveOutcome::Copy:
        showKey(QStringLiteral("Y6.Qv.DORVEL.02599"), messages::IconWarning);
        break;
    case oppacc::SaveOutcome::Error:
        // The id is written back even when the save failed, so that the next attempt passes the id
        // the store returned.
        if (idCol >= 0) grid_->setTextMatrix(row, idCol, r.autoId);
        ms().ShowBox(ms().GetTextWithArgs(QStringLiteral("Y6.Qv.Err.Database"), {r.error}), messages::OkOnly, {}, this);
        break;
    case oppacc::SaveOutcome::Duplicate:
        if (idCol >= 0) grid_->setTextMatrix(row, idCol, r.autoId);
        showKey(QStringLiteral("Y6.Qv.DORVEL.02299"), messages::OkOnly);
        markDirty(row);
        saved_ = false;
        return;  // the cursor moves on; the row stays unsaved
    case oppacc::SaveOutcome::Saved:
        if (idCol >= 0) grid_->setTextMatrix(row, idCol, r.autoId);
        markClean(row);
        refreshSaved();
        return;
    }
    // Reached by the Missing, Copy and Error outcomes: the row stays unsaved and the cursor is
    // held on it. NoKeys, Duplicate and Saved have returned above.
    markDirty(row);
    saved_ = false;
    action = 1;
}

// With offset 0 it tells account code columns apart: such a column gets itself back, while other
// columns get the column of the first list key. Callers therefore test GetPartnerCol(c, 0) == c.
// With another offset it steps through the field list: a code at position 5 with offset 1 gives
// the column of key 6, its name. Past the end, or for an unknown key, the result is -1.
int frmOppAccSetup::GetPartnerCol(int column, int offset) const {
    const QString key = grid_->GetColKey(column).toUpper();
    const QStringList &keys = oppacc::fieldKeys();
    auto find = [&]() {
        for (int i = 1; i < keys.size(); ++i)
            if (keys.at(i).trimmed().toUpper() == key) return i;
        return -1;
    };
    if (offset != 0) {
        const int i = find();
        if (i < 0 || i + offset >= keys.size()) return -1;
        return grid_->GetColIndex(keys.at(i + offset));
    }
    // Key columns also end in CODE, so they are excluded here; otherwise they would be treated as
    // accounts.
    if ((key.endsWith(QLatin1String("CODE")) || key.endsWith(QLatin1String("HEAD"))) && !isKeyColumnKey(key)) {
        const int i = find();
        if (i >= 0) return grid_->GetColIndex(keys.at(i));
    }
    return grid_->GetColIndex(keys.at(0));
}

// Opens the picker that suits the column: an archive list for the three key codes, the ledger's
// account picker for account codes. A pick writes code and name into the row and marks it unsaved;
// a cancelled picker leaves the row untouched.
void frmOppAccSetup::Grid_Reference(QVariant &value, int &row, int &column) {
    try {
        if (!CheckYearNotClosed(QString())) return;
        auto runArchive = [&](const QString &id, const QString &codeField, const QString &nameField, const char *nameKey,
                              const QString &meta = {}) {
            reference::ArchiveReference ref;
            ref.setReferenceId(id);
            // department rights are the reference's business, through its bAuth setting
            ref.setMetaXml(meta);
            if (session().rights)
                ref.setAuthList([](const QString &kind) { return session().rightsSource().AuthorizedIds(kind, QStringLiteral("R")); });
            if (!ref.Show(ctx_.db())) {
                if (!ref.errorText().isEmpty()) ms().ShowBox(ref.errorText(), messages::OkOnly, {}, this);
                return;
            }
            const auto sel = ref.selection();
            if (!sel || sel->isEmpty()) return;
            const QString code = sel->text(codeField);
            value = code;
            grid_->setTextMatrix(row, column, code);
            grid_->setTextMatrix(row, col(nameKey), sel->text(nameField));
            markDirty(row);
            saved_ = false;
        };
        if (column == col("cRdCode")) {
            runArchive(QStringLiteral("rd_style_vx"), QStringLiteral("cRdCode"), QStringLiteral("cRdName"), "cRdName");
        } else if (column == col("cDepCode")) {
            // The option decides the rights setting: "True" in any case gives bAuth='1', any other
            // text bAuth='0', and an empty option passes no setting at all.
            const QString check = ctx_.GetAccInfoValue(QStringLiteral("Qv"), QStringLiteral("bDepartmentCheck")).trimmed();
            const QString meta = check.isEmpty() ? QString()
                                 : QStringLiteral("<Ref><RefSet  bAuth='%1' bMultiSel='0'  /></Ref>")
                                       .arg(check.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ? 1 : 0);
            runArchive(QStringLiteral("Department_vx"), QStringLiteral("cDepCode"), QStringLiteral("cDepName"), "cDepName", meta);
        } else if (column == col("cInvCCode")) {
            runArchive(QStringLiteral("inventoryclass_vx"), QStringLiteral("cInvCcode"), QStringLiteral("cinvcname"), "cInvCName");
        } else if (GetPartnerCol(column, 0) == column) {
            const QString search = grid_->TextMatrix(row, column).trimmed();
            reference::LedgerRefHolder *pub = session().gLedgerPub.get();
            if (!pub) return;
            // The parameter object belongs to the session's holder and is shared with
            // RunLedgerPubRef: the search text goes in through it and the picked account comes out
            // of it. It is created only if the holder has none yet.
            auto param = pub->RefParam();
            if (!param) {
                param = std::make_shared<reference::LedgerRefParam>();
                pub->setRefParam(param);
            }
            param->setViewpara1(search);
            param->setLeafOnly(true);  // the cell takes leaf accounts only
            RunLedgerPubRef();
            const reference::LedgerRefParamPtr picked = pub->RefParam();
            if (picked && picked->Picked()) {
                value = picked->PickedValue();
                grid_->setTextMatrix(row, column, picked->PickedValue());
                grid_->setTextMatrix(row, GetPartnerCol(column, 1), picked->PickedName());
                markDirty(row);
                saved_ = false;
            }
        }
    } catch (const db::DbError &e) {
        // a failing look-up changes nothing, and says so
        ShowErrorBox(e, this);
    }
}

// Checks a typed code. The column decides the archive, the refusal message and the name column;
// then the code is looked up, and either code and name are written or value goes back to oldValue.
// Columns that hold no code leave after being marked.
void frmOppAccSetup::Grid_CellCheck(int row, int column, QVariant &value, const QVariant &oldValue, bool &) {
    if (row > grid_->Rows() - 1) return;
    saved_ = false;
    markDirty(row);
    try {
        if (!CheckYearNotClosed(QString())) {
            value = oldValue;
            return;
        }
        int kind = 0;
        bool endOnly = true;
        QString refused;
        int nameCol = -1;
        if (column == col("cRdCode")) {
            kind = options::KindRdStyle;
            refused = QStringLiteral("Y6.Qv.DORVEL.02586");
            nameCol = col("cRdName");
        } else if (column == col("cInvCCode")) {
            kind = options::KindInventoryClass;
            // Inventory classes alone are looked up with endOnly off; the other kinds keep it on.
            endOnly = false;
            refused = QStringLiteral("Y6.Qv.DORVEL.01721");
            nameCol = col("cInvCName");
        } else if (column == col("cDepCode")) {
            kind = options::KindDepartment;
            refused = QStringLiteral("Y6.Qv.DORVEL.02591");
            nameCol = col("cDepName");
        } else if (GetPartnerCol(column, 0) == column) {
            kind = options::KindAccount;
            refused = QStringLiteral("Y6.Qv.DORVEL.01722");
            nameCol = GetPartnerCol(column, 1);
        } else {
            return;
        }
        const QString typed = grid_->TextMatrix(row, column).trimmed();
        if (typed.isEmpty()) {
            // blanks alone clear the code and its name
            grid_->setTextMatrix(row, column, QString());
            if (nameCol >= 0) grid_->setTextMatrix(row, nameCol, QString());
            value = QString();
            return;
        }
        // Without an option service the code stays empty, so each typed code is refused. A
        // non-empty result therefore also proves that ctx_.options can be used below.
        const QString code = ctx_.options ? ctx_.options->CheckArchiveCode(typed, endOnly, kind, 0) : QString();
        if (!code.isEmpty()) {
            value = code;
            // The looked-up code replaces the typed text, so the grid holds the form the archive
            // returned.
            grid_->setTextMatrix(row, column, code);
            if (nameCol >= 0) grid_->setTextMatrix(row, nameCol, ctx_.options->ArchiveCodeName(code, kind));
            return;
        }
        if (kind == options::KindRdStyle) {
            grid_->setTextMatrix(row, column, QString());
            if (nameCol >= 0) grid_->setTextMatrix(row, nameCol, QString());
        }
        showKey(refused, messages::OkOnly);
        value = oldValue;
    } catch (const db::DbError &e) {
        ms().ShowBox(ErrorText(e), messages::OkOnly, {}, this);
        value = oldValue;
    }
}

void frmOppAccSetup::Grid_OutputRight(bool &answer) { answer = ctx_.CheckSetupRight(QStringLiteral("Qv100"), 2); }

// ---- keys ----

bool frmOppAccSetup::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress || unloaded_) return false;
    auto *w = qobject_cast<QWidget *>(watched);
    // Keys for other windows pass through. isAncestorOf counts only widgets in the same window, so
    // a dialog opened on top of this one keeps its own keys.
    if (!w || !(w == this || isAncestorOf(w))) return false;
    auto *ke = static_cast<QKeyEvent *>(event);
    // Masks out flags such as the keypad modifier, which would otherwise spoil the equality tests
    // below.
    const Qt::KeyboardModifiers mods = ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (ke->key() == Qt::Key_F5) {
        RunFramed(this, [this] {
            // Passes true because the edit has just been ended here; addCommand must not end it a
            // second time. The key is swallowed even when the edit is refused.
            if (grid_->EndEdit() != 1) addCommand(true);
        });
        return true;
    }
    if (mods == Qt::ControlModifier && ke->key() == Qt::Key_F) {
        controls::ToolButton *find = toolbar_->Button(QStringLiteral("Find"));
        if (find && find->Enabled() && grid_->Rows() > 1) RunFramed(this, [this] { showFind(); });
        return true;
    }
    if (mods == Qt::ControlModifier && ke->key() == Qt::Key_D) {
        RunFramed(this, [this] { runButton(QStringLiteral("Delete")); });
        return true;
    }
    if (ke->key() == Qt::Key_F1 && mods == Qt::NoModifier) {
        emit helpRequested(HelpContextId);
        return true;
    }
    return false;
}

// ---- commands ----

void frmOppAccSetup::CTBCtrl1_Click(int kind, const QString &buttonKey, const QString &menuKey) {
    // The wrapper reports only keys, so the click is translated into the plain toolbar's button or
    // menu entry. Both bars thus share one path, and a key the plain toolbar does not know is
    // ignored.
    controls::ToolButton *b = toolbar_->Button(buttonKey);
    if (!b) return;
    if (kind == 0) Toolbar1_ButtonClick(b);
    else if (kind == 1) {
        if (controls::ButtonMenu *m = b->Menu(menuKey)) Toolbar1_ButtonMenuClick(m);
    }
}

void frmOppAccSetup::Toolbar1_ButtonClick(controls::ToolButton *button) {
    if (button) runButton(button->Key());
}

void frmOppAccSetup::Toolbar1_ButtonMenuClick(controls::ButtonMenu *entry) {
    // Lower-cased because runMenu compares with lower-case keys; button keys are compared exactly
    // as they stand.
    if (entry) runMenu(entry->Key().toLower());
}

void frmOppAccSetup::runButton(const QString &key) {
    if (key == QLatin1String("tlbSize")) {
        controls::ToolButton *b = toolbar_->Button(key);
        grid_->SetSizeSwitch(b && b->Value() == 1);
    } else if (key == QLatin1String("Help")) {
        emit helpRequested(HelpContextId);
    } else if (key == QLatin1String("Print")) {
        printCommand();
    } else if (key == QLatin1String("OutPut")) {
        outputCommand();
    } else if (key == QLatin1String("column")) {
        columnCommand();
    } else if (key == QLatin1String("Find")) {
        findCommand();
    } else if (key == QLatin1String("Exit")) {
        exitCommand();
    } else if (key == QLatin1String("Add")) {
        addCommand(false);
    } else if (key == QLatin1String("Delete")) {
        deleteCommand();
    }
}

void frmOppAccSetup::runMenu(const QString &key) {
    if (key == QLatin1String("tlbmenupreviewv11")) previewCommand();
    else if (key == QLatin1String("tlbmenuprintv11")) printCommand();
}

namespace {
// The printed heading names the account and year under the window's caption.
void printHeading(controls::VouchList *grid, const OppAccContext &ctx) {
    // Without a login the account is printed as empty text and only the year is given.
    grid->printService()->setAccount(ctx.login ? ctx.login->cAcc_Id() : QString(), ctx.year);
}
} // namespace

void frmOppAccSetup::printCommand() {
    if (!ctx_.CheckSetupRight(QStringLiteral("Qv100"), 0)) return;
    grid_->EndEdit();
    // Fewer than two rows means the heading alone, so there is nothing to print.
    if (grid_->Rows() < 2) {
        showKey(QStringLiteral("Y6.Qv.DORVEL.00156"), messages::IconWarning);
        return;
    }
    printHeading(grid_, ctx_);
    grid_->Print();
}

void frmOppAccSetup::previewCommand() {
    if (!ctx_.CheckSetupRight(QStringLiteral("Qv100"), 1)) return;
    if (grid_->Rows() < 2) {
        showKey(QStringLiteral("Y6.Qv.DORVEL.00156"), messages::IconWarning);
        return;
    }
    printHeading(grid_, ctx_);
    grid_->Preview();
}

void frmOppAccSetup::outputCommand() {
    if (!ctx_.CheckSetupRight(QStringLiteral("Qv100"), 2)) return;
    if (grid_->Rows() < 2) {
        showKey(QStringLiteral("Y6.Qv.DORVEL.00157"), messages::IconWarning);
        return;
    }
    grid_->Output();
}

void frmOppAccSetup::columnCommand() {
    if (!columnSetObj_) return;
    // The reload reads the list afresh: unsaved rows are written first so that none is lost.
    if (!saved_ && !saveAllUnsaved()) return;
    if (!columnSetObj_->Setup(this)) return;
    columnSet_ = columnSetObj_->DefinitionText();
    grid_->SetColumnSet(columnSet_);
    // Reloads instead of only applying the layout, because the dialog may have changed the sort
    // order, which is part of the query.
    LoadList(BuildListSql());
}

void frmOppAccSetup::findCommand() {
    if (!ctx_.CheckSetupRight(QStringLiteral("Qv100"), 4)) return;
    if (grid_->EndEdit() == 1) return;
    if (grid_->Rows() < 2) return;
    showFind();
}

void frmOppAccSetup::showFind() {
    QVector<int> cols;
    // Only columns present in the grid are offered for searching; the account columns are not
    // among them.
    for (const char *k : {"cDepCode", "cDepName", "cRdCode", "cRdName", "cInvCCode", "cInvCName"})
        if (col(k) >= 0) cols << col(k);
    frmInitFind &dlg = frmInitFind::instance();
    // The find dialog is a single shared instance, so it must be pointed at this grid each time
    // before it is shown.
    dlg.setVoucherList(grid_, cols);
    dlg.showModal(this);
}

void frmOppAccSetup::exitCommand() {
    int cancel = 0, mode = 0;
    ExitForm(cancel, mode);
}

// One filled key column is enough; blanks do not count as filled.
bool frmOppAccSetup::rowHasKey(int row) const {
    for (const QString &k : oppacc::keyColumns()) {
        const int c = grid_->GetColIndex(k);
        if (c >= 0 && !grid_->TextMatrix(row, c).trimmed().isEmpty()) return true;
    }
    return false;
}

bool frmOppAccSetup::refuseUnloaded() {
    if (listLoaded_) return false;
    showKey(QStringLiteral("Y6.Qv.OppAcc.NotLoaded"), messages::OkOnly | messages::IconWarning);
    return true;
}

void frmOppAccSetup::addCommand(bool endEditDone) {
    if (refuseUnloaded()) return;
    if (!CheckYearNotClosed(QString())) return;
    if (!ctx_.CheckSetupRight(QStringLiteral("Qv100"), 3)) return;
    const int r = grid_->Row();
    // Keeps a second blank row from being started while the current one has no key yet. An empty
    // list skips the test, as there is no row to check.
    if (grid_->Rows() > 1 && !rowHasKey(r)) {
        showKey(QStringLiteral("Y6.Qv.Y671.00340"), messages::IconWarning);
        return;
    }
    // The current row is saved before the cursor moves to the new one.
    if (!endEditDone && grid_->EndEdit() == 1) return;
    // The new row goes directly below the current one: from row 4 it becomes row 5 and the rows
    // beneath move down, their unsaved marks moving with them.
    grid_->InsertRow(QString(), r + 1);
    grid_->setRow(r + 1);
    // Marked at once, so that closing the window asks about the new row even if nothing was typed
    // in it.
    markDirty(r + 1);
    saved_ = false;
}

void frmOppAccSetup::deleteCommand() {
    if (refuseUnloaded()) return;
    if (!CheckYearNotClosed(QStringLiteral("delete"))) return;
    if (!ctx_.CheckSetupRight(QStringLiteral("Qv100"), 3)) return;
    DeleteCurrentRow();
    refreshSaved();
}

void frmOppAccSetup::DeleteCurrentRow() {
    const int r = grid_->Row();
    if (grid_->Rows() < 2 || r == 0) return;
    // Cancel is the default button, so pressing Enter by habit deletes nothing.
    if (ms().ShowBox(ms().GetText(QStringLiteral("Y6.Qv.DORVEL.02492")),
                     messages::OkCancel | messages::IconQuestion | messages::DefaultButton2, {}, this) == messages::AnswerCancel) return;
    QString error;
    const int idCol = col("AutoID");
    // The store comes first and the grid follows only on success, so a failed delete leaves the
    // row visible with its mark unchanged.
    if (!oppacc::deleteRow(ctx_.db(), ctx_.year, idCol >= 0 ? grid_->TextMatrix(r, idCol) : QString(), &error)) {
        ms().ShowBox(ms().GetTextWithArgs(QStringLiteral("Y6.Qv.Err.Database"), {error}), messages::IconWarning, {}, this);
        return;
    }
    markClean(r);
    // Counts include the heading: above 2 there is another data row left and only this one is
    // removed. At 2 it is the last one, and the grid is cut back to its heading.
    if (grid_->Rows() > 2) grid_->RemoveRow(r);
    else grid_->setRows(1);
}

} // namespace ledgerwick
