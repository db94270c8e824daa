// The opening-balance window's commands: the toolbar's buttons and menus, the grid's pop-up menu
// and the hot keys, the column format, the posting and its undo, and the posting-state refresh.
#include "opening/frmInitInput.h"

#include "common/ErrorBox.h"
#include "common/FunctionLocks.h"
#include "common/Session.h"
#include "common/YearsAndPeriods.h"
#include "common/modWinUtil.h"
#include "controls/BusyCursor.h"
#include "controls/GridSort.h"
#include "controls/PopupMenu.h"
#include "controls/SmallControls.h"
#include "controls/SuperGrid.h"
#include "controls/Toolbar.h"
#include "controls/VouchList.h"
#include "host/ComponentFactory.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "opening/FrmSetFormat.h"
#include "opening/InitInputStore.h"
#include "opening/QcFormatStore.h"
#include "opening/QcGrid.h"
#include "opening/QcPost.h"
#include "opening/frmInitFind.h"
#include "reports/GridPrintService.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace ledgerwick {

namespace {

using messages::ms;
using messages::text;
host::HostLogin &login() { return *session().gLogin; }

// SelectCommand refuses a pick above this number of records; exactly 2500 still goes through.
constexpr int kMaxPicked = 2500;
// These are the codes that KeyHook::keyCode returns: letters keep their character code (D is 68)
// and F9 comes out as 112 + 8 = 120.
constexpr int kKeyD = 68, kKeyI = 73, kKeyF = 70, kKeyF9 = 120;

using controls::BusyCursor;

// The key hook: reports the window's keys with the key code of the desktop and the shift state
// (1 Shift, 2 Ctrl, 4 Alt). Dialogs the window opens are windows of their own and are not
// watched. A key the window handles goes no further, so neither the grid nor an editor sees it.
class KeyHook : public QObject {
public:
    // The window is the parent, so the hook lives exactly as long as the window it points to. The
    // filter sits on the application because a filter on the window alone would not see keys sent
    // to the grid or to an open cell editor.
    explicit KeyHook(frmInitInput *window) : QObject(window), w_(window) {
        setObjectName(QStringLiteral("ZkKeyHookCtrlPre"));
        qApp->installEventFilter(this);
    }
    ~KeyHook() override { qApp->removeEventFilter(this); }

    // Qt numbers its function keys far above the desktop's codes, so they are shifted to start at
    // 112; F1 gives 112 and F9 gives 120. Letters and digits have the same value in both. Other
    // keys give 0, which matches none of the constants above.
    static int keyCode(int qtKey) {
        if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
        if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return qtKey;
        return 0;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        // isAncestorOf stops at window borders, which is what keeps the keys of dialogs out.
        // Objects that are not widgets are passed on, and nothing is handled until the window
        // reports itself loaded.
        if (!widget || !w_->isLoaded() || !(widget == w_ || w_->isAncestorOf(widget))) return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers m = ke->modifiers();
        // The bits add up, and a hot key needs the sum to be exactly 2. Ctrl+D qualifies;
        // Ctrl+Shift+D gives 3 and goes on to the focused control.
        const int shift = (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
        int code = keyCode(ke->key());
        const bool hotKey = shift == 2 && (code == kKeyD || code == kKeyI || code == kKeyF);
        if (event->type() == QEvent::KeyPress) {
            // F9 acts on the press and with whatever modifiers are held. Repeats from a held key
            // are swallowed without a second call, so one press opens one calculator.
            if (code == kKeyF9) {
                if (!ke->isAutoRepeat()) RunFramed(w_, [&] { w_->ZkKeyHookCtrlPre_KeyDown(code, shift); });
                return true;
            }
            return hotKey;
        }
        // Ctrl must still be down when the letter comes up: if Ctrl is let go first, shift is 0
        // and no command runs. Auto-repeat also produces releases, which are swallowed here so
        // that holding the key runs the command once.
        if (!hotKey || ke->isAutoRepeat()) return hotKey;
        RunFramed(w_, [&] { w_->ZkKeyHookCtrlPre_KeyUp(code, shift); });
        return true;
    }

private:
    frmInitInput *w_;
};

// The user-defined item of a format position, "" for positions without one.
QString itemIdOfPosition(int pos) {
    // The positions do not follow the order of the ids, hence the separate ranges: 8 to 15 give 28
    // to 35, 16 to 18 give 17 to 19, 19 to 31 give 52 to 64, 78 to 87 give 42 to 51. Positions 0
    // to 5, 32 to 55 and from 88 on have no item.
    if (pos == 6) return QStringLiteral("20");
    if (pos == 7) return QStringLiteral("21");
    if (pos >= 8 && pos <= 15) return QString::number(pos + 20);
    if (pos >= 16 && pos <= 18) return QString::number(pos + 1);
    if (pos >= 19 && pos <= 31) return QString::number(pos + 33);
    // The ids are compared as text, so the single digits need their leading zero: position 56
    // gives "01", and position 65 gives "10".
    if (pos >= 56 && pos <= 65) return QStringLiteral("%1").arg(pos - 55, 2, 10, QLatin1Char('0'));
    if (pos >= 66 && pos <= 71) return QString::number(pos - 30);
    if (pos >= 72 && pos <= 77) return QString::number(pos - 50);
    if (pos >= 78 && pos <= 87) return QString::number(pos - 36);
    return {};
}

// The names of the user-defined items by id, read once for a whole format.
QHash<QString, QString> itemNames() {
    QHash<QString, QString> names;
    const db::Recordset rs = qc::userDefItems(session().db());
    // Column 0 of the query is read as the id and column 2 as the name. A null name is left out of
    // the map, which hideUnnamed treats the same as an empty one.
    for (const auto &row : rs.rows())
        if (!row.value(2).isNull()) names.insert(row.value(0).toString().trimmed(), row.value(2).toString());
    return names;
}

// Sets widths to 0 and never widens a column, so it has to run after the stored width is applied;
// in the other order the stored width would bring an unnamed column back.
void hideUnnamed(controls::SuperGrid &grid, int pos, const QHash<QString, QString> &names) {
    // The id column stays hidden whatever the format says. Its cells are still filled and read,
    // for instance by GetcountCommand.
    if (pos == qc::ColAutoId) {
        grid.setColWidth(pos, 0);
        return;
    }
    const QString id = itemIdOfPosition(pos);
    // A position without an item is left alone. One with an item is hidden when the name is
    // missing or empty: position 8 looks up "28" and gets width 0 if nothing is found.
    if (!id.isEmpty() && names.value(id).isEmpty()) grid.setColWidth(pos, 0);
}

// "恢复" is offered only on the login year's posted openings with nothing booked after them;
// greyed, it says which of these is missing.
void offerOpeningUndo(controls::PlainToolbar &bar, bool posted, bool yearEditable, bool later) {
    // A toolbar without this button is accepted; there is then nothing to offer.
    controls::ToolButton *b = bar.Button(QStringLiteral("recover"));
    if (!b) return;
    QString why;
    // The first missing condition supplies the reason, so for openings that are not posted the
    // other two arguments have no effect. An empty reason is what enables the button.
    if (!posted) why = text(QStringLiteral("Y6.Qv.Opening.Undo.Why.NotPosted"));
    else if (!yearEditable) why = text(QStringLiteral("Y6.Qv.Opening.Undo.Why.OtherYear"));
    else if (later) why = text(QStringLiteral("Y6.Qv.Opening.Undo.LaterBusiness"));
    b->setEnabled(why.isEmpty(), why);
}

} // namespace

// ---- set-up ----------------------------------------------------------------------------------

void frmInitInput::InitCommands() {
    popMenuMgr_ = new controls::PopupMenu(this);
    popMenuMgr_->setObjectName(QStringLiteral("PopMenuMgr"));
    popMenuMgr_->attach(this);
    for (const char *name : {"mnuAdd", "mnuInsert", "mnuDelete"})
        popMenuMgr_->addEntry(QStringLiteral("mnuPopup"), QString::fromLatin1(name),
                              text(QStringLiteral("Y6.Qv.kovin.frmInitInput.") + QString::fromLatin1(name)));
    // Needs toolbar_ and wrapper_ to exist already, since the connections below are made on them.
    ConnectCommand(this, popMenuMgr_, &controls::PopupMenu::Click, [this](QString &name) { PopMenuMgr_Click(name); });
    ConnectCommand(this, toolbar_, &controls::PlainToolbar::ButtonClick, &frmInitInput::Toolbar1_ButtonClick);
    ConnectCommand(this, toolbar_, &controls::PlainToolbar::ButtonMenuClick, &frmInitInput::Toolbar1_ButtonMenuClick);
    // The wrapper's clicks are translated by CTBCtrl1_ButtonClick into the handlers of the plain
    // toolbar, so both bars run the same commands.
    ConnectCommand(this, wrapper_, &controls::ZkToolbar::Click, &frmInitInput::CTBCtrl1_ButtonClick);
    // No pointer is kept: the hook is a child of this window and is deleted with it.
    new KeyHook(this);
}

// ---- shared steps ----------------------------------------------------------------------------

void frmInitInput::showText(const QString &key, int style, const QString &title) {
    // A null title stands for the window's caption; a title that is empty but not null is passed
    // on as it is.
    ms().ShowBox(text(key), style, title.isNull() ? Caption() : title, this);
}

bool frmInitInput::endEditRefused() { return grid_->EndEdit() == 1; }

// Asks whether the task may run, then registers it; the second step can still fail if the first
// was granted. After true the task stays registered until releaseTask is called with the same id,
// and after false there is nothing to release.
bool frmInitInput::takeTask(const QString &id) {
    bool granted = false;
    login().TaskExec(id, static_cast<int>(host::TaskMode::Ask), 0, granted);
    if (!granted) {
        showText(QStringLiteral("Y6.Qv.Kovin.00709"), messages::IconWarning);
        login().ResetTaskState();
        return false;
    }
    login().TaskExec(id, static_cast<int>(host::TaskMode::Register), 0, granted);
    if (!granted) {
        // LastError goes into the message before ResetTaskState is called, so the reset cannot
        // affect the text shown.
        ms().ShowBox(text(QStringLiteral("Y6.Qv.Kovin.00169")) + QStringLiteral("\r\n") + login().LastError(), messages::OkOnly,
                     QString(), this);
        login().ResetTaskState();
        return false;
    }
    return true;
}

// The outcome is ignored, which lets the Release guards and mayEditRows call this without a
// failure path of their own.
void frmInitInput::releaseTask(const QString &id) {
    bool granted = false;
    login().TaskExec(id, static_cast<int>(host::TaskMode::Release), 0, granted);
}

bool frmInitInput::mayEditRows() {
    // the rows of a posted year are the posting's
    if (session().blnQcPosted) {
        showText(QStringLiteral("Y6.Qv.Kovin.00723"), messages::IconWarning);
        return false;
    }
    // The lock is given up and taken afresh, so each edit command is checked against the present
    // state. On success it stays held after the return, until KeepCommand posts or the next edit
    // renews it; on refusal the window is left without it.
    releaseTask(QStringLiteral("ASM310102"));
    return takeTask(QStringLiteral("ASM310102"));
}

// A button that the toolbar does not have counts as disabled, which also switches off the hot key
// and menu entry that depend on it.
bool frmInitInput::buttonEnabled(const char *key) const {
    const controls::ToolButton *b = toolbar_->Button(QString::fromLatin1(key));
    return b && b->Enabled();
}

// Missing buttons are ignored, so callers can set a key without testing for it first.
void frmInitInput::setButton(const char *key, bool enabled) {
    if (controls::ToolButton *b = toolbar_->Button(QString::fromLatin1(key))) b->setEnabled(enabled);
}

void frmInitInput::refreshWrapper() {
    wrapper_->RefreshView();
    wrapper_->RefreshState();
}

// ---- dispatch --------------------------------------------------------------------------------

void frmInitInput::CTBCtrl1_ButtonClick(int kind, const QString &buttonKey, const QString &menuKey) {
    // The wrapper reports keys, and the state lives in the plain toolbar's buttons, so the button
    // is looked up there. Kind 0 is a click on the button and kind 1 on an entry of its menu;
    // other kinds and unknown keys do nothing.
    controls::ToolButton *b = toolbar_->Button(buttonKey);
    if (!b) return;
    if (kind == 0) {
        Toolbar1_ButtonClick(b);
    } else if (kind == 1) {
        if (controls::ButtonMenu *m = b->Menu(menuKey)) Toolbar1_ButtonMenuClick(m);
    }
}

void frmInitInput::Toolbar1_ButtonClick(controls::ToolButton *button) {
    if (!button) return;
    const QString key = button->Key();
    // An exception from a command ends here in an error box and does not travel on into the
    // caller. Keys are matched with their case, and an unknown key does nothing.
    try {
        if (key == QLatin1String("Order")) SortCommand(true);
        else if (key == QLatin1String("ROrder")) SortCommand(false);
        else if (key == QLatin1String("Getcount")) GetcountCommand();
        else if (key == QLatin1String("Sum")) SumCommand();
        else if (key == QLatin1String("Help")) emit helpRequested(HelpContextId);
        else if (key == QLatin1String("Select")) SelectCommand();
        else if (key == QLatin1String("Print")) PrintCommand(false);
        else if (key == QLatin1String("OutPut")) OutputCommand();
        else if (key == QLatin1String("Find")) FindCommand(true);
        else if (key == QLatin1String("Exit")) ExitCommand();
        else if (key == QLatin1String("Add")) AddCommand();
        else if (key == QLatin1String("Delete")) DeleteCommand();
        else if (key == QLatin1String("Save")) SaveCommand();
        else if (key == QLatin1String("Format")) FormatCommand();
        else if (key == QLatin1String("Keep")) KeepCommand();
        else if (key == QLatin1String("recover")) RecoverCommand();
    } catch (const std::exception &e) {
        ShowErrorBox(e, this);
    }
}

void frmInitInput::Toolbar1_ButtonMenuClick(controls::ButtonMenu *entry) {
    if (!entry) return;
    // The key is lowered first, so the literals below must be written in lower case to match. The
    // lowered key is also the mode that DeleteAllRows receives, either "delete" or "deleteall".
    const QString key = entry->Key().toLower();
    try {
        if (key == QLatin1String("tlbmenupreviewv11")) PrintCommand(true);
        else if (key == QLatin1String("tlbmenuprintv11")) PrintCommand(false);
        else if (key == QLatin1String("delete") || key == QLatin1String("deleteall")) DeleteRowsCommand(key);
    } catch (const std::exception &e) {
        ShowErrorBox(e, this);
    }
}

void frmInitInput::PopMenuMgr_Click(QString &menuName) {
    try {
        if (menuName == QLatin1String("mnuAdd")) {
            if (mayEditRows()) mnuAdd_Click();
        } else if (menuName == QLatin1String("mnuDelete")) {
            if (mayEditRows()) mnuDelete_Click();
        }
    } catch (const std::exception &e) {
        ShowErrorBox(e, this);
    }
}

void frmInitInput::ShowGridMenu(int x, int y) {
    // The entries copy the toolbar's state at the moment of opening, so RefreshPostButtons and
    // SetButtonState need not know about this menu.
    popMenuMgr_->setEnabled(QStringLiteral("mnuAdd"), buttonEnabled("Add"));
    popMenuMgr_->setEnabled(QStringLiteral("mnuInsert"), buttonEnabled("Add"));
    popMenuMgr_->setEnabled(QStringLiteral("mnuDelete"), buttonEnabled("Delete"));
    popMenuMgr_->Show(QStringLiteral("mnuPopup"), grid_, x, y);
}

void frmInitInput::ZkKeyHookCtrlPre_KeyDown(int &keyCode, int) {
    if (keyCode == kKeyF9) ShowCalculator(this, 4000, 3000);
}

void frmInitInput::ZkKeyHookCtrlPre_KeyUp(int &keyCode, int shift) {
    if (shift != 2) return;
    try {
        if (keyCode == kKeyD) {
            // The button is tested first, so a hot key whose button is greyed neither touches the
            // lock nor shows a message.
            if (buttonEnabled("Delete") && mayEditRows()) mnuDelete_Click();
        } else if (keyCode == kKeyI) {
            if (buttonEnabled("Add") && mayEditRows()) mnuAdd_Click();
        } else if (keyCode == kKeyF) {
            if (buttonEnabled("Find") && grid_->Rows() > 1) FindCommand(false);
        }
    } catch (const std::exception &e) {
        ShowErrorBox(e, this);
    }
}

// ---- the commands ----------------------------------------------------------------------------

void frmInitInput::SortCommand(bool ascending) {
    if (endEditRefused()) return;
    if (grid_->Rows() < 2) return;
    if (cboType_->currentIndex() == 0) return;
    const QString caption = cboType_->currentText();
    // The column is found by its header text, which must equal the entry chosen in the type list.
    // The loop does not stop at a match: with two columns of the same caption both are sorted, and
    // the order of the last one remains.
    for (int c = 0; c < grid_->Cols(); ++c) {
        if (grid_->TextMatrix(0, c) != caption) continue;
        grid_->setCol(c);
        const bool asText = grid_->ColAlignment(c) == 1;
        // Alignment 1 marks a text column and picks 5 or 6 for rising or falling order; other
        // columns pick 3 or 4. A falling sort on a text column therefore passes 6.
        controls::SetGridSort(*grid_, ascending ? (asText ? 5 : 3) : (asText ? 6 : 4));
        // The sort moves the totals row like any other row, so it has to be put back at the end
        // after each sort.
        MoveTotalsRowLast();
    }
}

void frmInitInput::GetcountCommand() {
    grid_->setRow(0);
    login().ResetTaskState();
    if (cboWh_->currentIndex() == -1) return;
    const QString task = QStringLiteral("ASM310103");
    if (!takeTask(task)) return;
    // Gives the task back on each way out of the block below, whether by return, by exception or
    // at its end.
    struct Release {
        frmInitInput *w;
        QString id;
        ~Release() { w->releaseTask(id); }
    };
    {
        Release held{this, task};
        const int rows = grid_->Rows();
        // The last row holds the totals, so the last data row is at rows - 2: with 10 rows, the
        // totals are at 9 and the row tested is 8. An empty id there stops the command before any
        // figures are fetched.
        if (rows > 1 && grid_->TextMatrix(rows - 2, qc::ColAutoId).isEmpty()) {
            showText(QStringLiteral("Y6.Qv.Kovin.00711"), messages::IconWarning);
            return;
        }
        // The first call, with 0, decides whether the question is asked at all. Yes calls
        // Existqcdate again with 1 before the fetch, No fetches without that second call, and
        // Cancel leaves with nothing fetched.
        int flag = 0;
        if (Existqcdate(flag)) {
            const int answer =
                ms().ShowBox(text(QStringLiteral("Y6.Qv.Kovin.00712")), messages::YesNoCancel | messages::IconQuestion, Caption(), this);
            if (answer == messages::AnswerCancel) return;
            if (answer == messages::AnswerYes) {
                flag = 1;
                Existqcdate(flag);
            }
        }
        GetFromKc();
    }
    // The reload stands outside the block, so the task has already been released when it runs.
    cboWh_Click();
}

void frmInitInput::SumCommand() {
    auto &factory = host::ComponentFactory::instance();
    const QString cls = QString::fromLatin1(SumDialogClass);
    // The dialog is known here by its class name alone. Where no such class is registered, the
    // user gets a message in place of the dialog.
    if (!factory.isRegistered(cls)) {
        showText(QStringLiteral("Y6.Qv.Opening.SumUnavailable"), messages::IconInfo);
        return;
    }
    std::unique_ptr<QObject> dialog = factory.createOwned(cls);
    // The year is set before exec so that it is in place when the dialog opens. Text that is not a
    // number gives 0.
    dialog->setProperty("iYear", cmbYear_->currentText().trimmed().toInt());
    host::ComponentFactory::invoke(dialog.get(), QStringLiteral("exec"));
}

void frmInitInput::SelectCommand() {
    if (cboWh_->currentIndex() == -1) return;
    // Each use starts with a new reference object, so picks from an earlier call cannot be mixed
    // in. It stays in the member after the command ends.
    objInvRef = std::make_unique<reference::InventoryReference>();
    reference::InventoryReference::Filter filter;
    filter.usableOn = login().CurDate();
    if (!objInvRef->Show(session().db(), 1, filter, this)) {
        ms().ShowBox(objInvRef->lastError(), messages::IconError, Caption(), this);
        return;
    }
    const std::shared_ptr<db::Recordset> picked = objInvRef->records();
    // The limit is tested before FillReturn, so a pick that is too large leaves the grid as it was
    // and nothing is cut off silently.
    if (picked && picked->RecordCount() > kMaxPicked) {
        showText(QStringLiteral("Y6.Qv.Kovin.00713"), messages::IconWarning);
        return;
    }
    FillReturn();
}

void frmInitInput::PreparePrint() {
    // The service is created on first use and kept as a child of the window. Because it is reused,
    // Reset has to clear the previous run's settings, or the condition lines would pile up.
    if (!printSettings_) printSettings_ = new reports::GridPrintService(this);
    reports::GridPrintService &p = *printSettings_;
    p.Reset();
    p.setCompanyName(GetUnitName());
    p.setUserName(login().cUserName().isEmpty() ? login().cUserId() : login().cUserName());
    p.setUserId(login().cUserId());
    p.setLoginDate(login().CurDate());
    p.attach(lblTitle_, grid_);
    p.addConditionLine(label1_->Caption(), cboWh_->currentText());
    p.setDatabase(session().dbPtr());
    p.setFunctionId(QStringLiteral("ASM3101"));
    // Loaded last, after the user, database and function id have been set.
    p.LoadFormat();
}

void frmInitInput::PrintCommand(bool preview) {
    // Row 0 is the header, so fewer than two rows means there is nothing to print.
    if (grid_->Rows() < 2) {
        showText(QString::fromLatin1(preview ? "Y6.Qv.Kovin.00060" : "Y6.Qv.Kovin.00059"), messages::IconWarning);
        return;
    }
    PreparePrint();
    if (preview) printSettings_->Preview();
    else printSettings_->Print();
}

void frmInitInput::OutputCommand() {
    if (grid_->Rows() < 2) {
        showText(QStringLiteral("Y6.Qv.Kovin.00061"), messages::IconWarning);
        return;
    }
    PreparePrint();
    QStringList numeric;
    // These grid columns are handed over as numeric, by position and as text. A change to the
    // grid's column layout has to be followed here.
    for (int c : {33, 34, 35, 36, 37, 89, 90, 91, 92}) numeric << QString::number(c);
    printSettings_->Output(QString(), numeric);
}

void frmInitInput::FindCommand(bool gate) {
    // The toolbar passes true and so closes an open cell edit first; Ctrl+F passes false and
    // leaves the edit open.
    if (gate && endEditRefused()) return;
    if (grid_->Rows() < 2) return;
    frmInitFind &dialog = frmInitFind::instance();
    // The dialog is one shared instance, so it must be pointed at this window's grid before each
    // showing.
    dialog.setVoucherList(grid_);
    dialog.showModal(this);
}

void frmInitInput::ExitCommand() {
    // A refusal from QueryClose ends the command before widths are saved or the format dialog is
    // deleted.
    if (!QueryClose()) return;
    if (!cboWh_->currentText().isEmpty()) {
        // widths that cannot be stored are no reason to keep the user in the window
        try {
            SaveColumnWidths();
        } catch (const std::exception &e) {
            ShowErrorBox(e, this);
        }
    }
    delete formatDialog_.data();
    close();
}

void frmInitInput::AddCommand() {
    if (mayEditRows()) mnuAdd_Click();
}

void frmInitInput::DeleteCommand() {
    if (mayEditRows()) mnuDelete_Click();
}

void frmInitInput::DeleteRowsCommand(const QString &mode) {
    if (mayEditRows()) DeleteAllRows(mode);
}

void frmInitInput::SaveCommand() {
    if (endEditRefused()) return;
    Session &s = session();
    if (!s.blnEdited) return;
    // a row the cursor left without storing it would be lost by the reload
    for (int r = 1; r < grid_->Rows(); ++r) {
        if (!isRowUnsaved(r)) continue;
        ms().ShowBox(ms().GetTextWithArgs(QStringLiteral("Y6.Qv.Opening.Row.Unsaved"), {QString::number(r)}), messages::IconWarning,
                     Caption(), this);
        grid_->setRow(r);
        return;
    }
    // The code is taken from the list entry's text and put into the session before the grid check
    // runs.
    s.strCurWhCode = options::OptionService::GetListItemCode(cboWh_->currentText());
    if (!CheckGridBeforeSave()) {
        showText(QStringLiteral("Y6.Qv.Kovin.00720"), messages::IconWarning);
        return;
    }
    showText(QStringLiteral("Y6.Qv.Kovin.00721"), messages::IconWarning);
    // Choosing the warehouse again reloads the grid, which is why all the checks above must have
    // passed first.
    cboWh_Click();
}

FrmSetFormat *frmInitInput::formatDialog() const { return formatDialog_.data(); }

void frmInitInput::FormatCommand() {
    // Built once and used again until ExitCommand deletes it.
    if (!formatDialog_) formatDialog_ = new FrmSetFormat(grid_, this);
    // The columns are formatted again when the dialog returns true. The type list is refilled in
    // either case; SortCommand matches its entries against the header texts.
    if (formatDialog_->SetGridStyle(!cboWh_->currentText().isEmpty())) ApplyColumnFormat();
    FillTypeList();
}

// ---- column format ---------------------------------------------------------------------------

void frmInitInput::ApplyColumnFormat() {
    const QVector<qc::ColumnFormat> rows = qc::QcFormatStore(session().db(), session().userId()).read();
    const QHash<QString, QString> names = itemNames();
    // The order of the steps matters: the stored width comes first, then unnamed items are hidden,
    // then the fixed columns below override both. A shown position 8 with width 900 ends at 0 if
    // item "28" has no name.
    for (const qc::ColumnFormat &f : rows) {
        // A stored format may hold positions that this grid does not have; these are skipped.
        if (f.pos < 0 || f.pos >= grid_->Cols()) continue;
        grid_->setColWidth(f.pos, f.disp ? f.width : 0);
        hideUnnamed(*grid_, f.pos, names);
    }
    // Columns 50 and 51 stay hidden and 89 to 92 get a fixed width, whatever the stored format
    // says about them.
    for (int c : {50, 51}) grid_->setColWidth(c, 0);
    for (int c = 89; c <= 92 && c < grid_->Cols(); ++c) grid_->setColWidth(c, 1200);
}

// Reads the item names from the database on each call. A loop over many columns should fetch them
// once and use hideUnnamed, as ApplyColumnFormat does.
void frmInitInput::HideUnnamedItemColumn(int &position) { hideUnnamed(*grid_, position, itemNames()); }

void frmInitInput::SaveColumnWidths() {
    QVector<qc::ColumnFormat> rows;
    // Stops at the smaller of the format's positions and the grid's columns, so neither is
    // overrun.
    for (int p = 0; p < qc::kFormatPositions && p < grid_->Cols(); ++p) {
        qc::ColumnFormat f;
        f.pos = p;
        f.width = grid_->ColWidth(p);
        rows << f;
    }
    qc::QcFormatStore(session().db(), session().userId()).saveAll(rows, true);
}

// ---- posting state ---------------------------------------------------------------------------

void frmInitInput::RefreshPostButtons() {
    Session &s = session();
    const bool yearEditable = IsYearEditable(intYear);
    // The posted state sets the buttons first; the tests further down can only switch some of them
    // off. Moving those tests up would let this part enable the posting button again in a year
    // that may not be edited.
    if (s.blnQcPosted) {
        // Starts as true, so if the check throws, the undo stays greyed.
        bool later = true;
        try {
            later = HasLaterBusiness();
        } catch (const std::exception &) {
            // unknown: no undo offered
        }
        offerOpeningUndo(*toolbar_, true, yearEditable, later);
        SetButtonState(false);
        setButton("Keep", false);
        editable_ = false;
        grid_->setLocked(true);
    } else {
        setButton("Keep", true);
        offerOpeningUndo(*toolbar_, false, yearEditable, false);
        // what the window keeps read-only (no warehouse, another session's lock) stays so
        SetButtonState(yearEditable && editable_);
        grid_->setLocked(!editable_);
    }
    // Without a valid start date for this module, neither fetching nor comparing is available.
    if (!DateOfValue(GetAccInfoValue(QStringLiteral("Wj"), QStringLiteral("dWjStartDate"))).isValid()) {
        setButton("Getcount", false);
        setButton("Compare", false);
    } else {
        const options::ModulePeriod stock = s.gOption->GetModulePeriod(QStringLiteral("Wj"));
        const options::ModulePeriod costing = s.gOption->GetModulePeriod(QString());
        // Comparing needs both modules to start in the same month of the same year.
        if (stock.month != costing.month || stock.year != costing.year) setButton("Compare", false);
    }
    // Fetching is left to the first year, and only while that year can still be edited.
    if (!(IsFirstYear(intYear) && yearEditable)) {
        setButton("Getcount", false);
        setButton("Compare", false);
    }
    if (!yearEditable) setButton("Keep", false);
}

bool frmInitInput::PostQc() {
    qc::QcPost post(intYear);
    // The label's text is kept before the first progress report arrives.
    lockCaption_ = lblLock_->text();
    post.setProgress([this](int, int, const QString &key) { showProgress(key); });
    const bool ok = post.PostQc();
    showProgress(QString());
    // Read again after the run, whether or not it succeeded.
    GetQcPeriodDates(intYear, qint16(session().gOption->GetYearStartPeriod(intYear)));
    const qc::PostMessage &m = post.message();
    // A message may come with either result, so it is shown regardless of ok; KeepCommand adds its
    // own success or failure box afterwards.
    if (m.isSet()) ms().ShowBox(ms().GetTextWithArgs(m.key, m.args), m.style, Caption(), this);
    return ok;
}

void frmInitInput::KeepCommand() {
    Session &s = session();
    options::OptionService &opt = *s.gOption;
    if (opt.IsYearPosted(QStringLiteral("Qv"), 0, intYear)) {
        showText(QStringLiteral("Y6.Qv.Kovin.00723"), messages::IconWarning);
        return;
    }
    if (endEditRefused()) return;
    if (endEditRefused()) return;

    // A module counts as started when its start date parses as a valid date; an empty or
    // unreadable value means it is not in use.
    const auto isDate = [](const char *module, const char *name) {
        return DateOfValue(GetAccInfoValue(QString::fromLatin1(module), QString::fromLatin1(name))).isValid();
    };
    const bool qvStart = isDate("Qv", "dQvStartDate");
    const bool mzStart = isDate("Mz", "dMzStartDate");
    const bool pnStart = isDate("Pn", "dPnFirstDate");
    const options::ModulePeriod costing = opt.GetModulePeriod(QString());
    const options::ModulePeriod purchase = opt.GetModulePeriod(QStringLiteral("Mz"));
    const options::ModulePeriod outsourcing = opt.GetModulePeriod(QStringLiteral("Pn"));
    // Year and month become one number that sorts by time: December 2024 is 202412 and January
    // 2025 is 202501, so plain comparison works across the turn of the year.
    const int p0 = costing.year * 100 + costing.month;
    const int p1 = purchase.year * 100 + purchase.month;
    const int p2 = outsourcing.year * 100 + outsourcing.month;
    // When both modules start in the same period, the other module's openings for the year must be
    // posted before these.
    if (qvStart && mzStart && p0 == p1 && !opt.IsYearPosted(QStringLiteral("Mz"), 0, intYear)) {
        showText(QStringLiteral("Y6.Qv.Kovin.00724"), messages::IconWarning);
        return;
    }
    if (qvStart) {
        const int m = costing.month, y = costing.year;
        // Costing that starts later than purchasing needs purchasing to be posted up to the month
        // before: with a costing start in May, period 4 of that year is checked and named in the
        // message.
        if (mzStart && p0 > p1 && !opt.IsYearPosted(QStringLiteral("Mz"), m - 1, y)) {
            ms().ShowBox(ms().GetTextWithArgs(QStringLiteral("Y6.Qv.DORVEL.APP.02041656"), {QString::number(m - 1)}),
                         messages::IconWarning, Caption(), this);
            return;
        }
    }
    if (qvStart && pnStart && p0 == p2 && !opt.IsYearPosted(QStringLiteral("Pn"), 0, intYear)) {
        showText(QStringLiteral("Y6.Qv.Y671.0024"), messages::IconWarning);
        return;
    }

    // The opening-balance lock is given up only once the posting has gone through: a refused or
    // failed posting leaves the window with the lock it held.
    const QString task = QStringLiteral("ASM3102");
    // The posting task is taken after the checks on other modules, so a refusal above has nothing
    // to release. From here on the guard releases it on each way out.
    if (!takeTask(task)) return;
    struct Release {
        frmInitInput *w;
        QString id;
        ~Release() { w->releaseTask(id); }
    } held{this, task};
    const auto refuse = [&](const char *key) {
        showText(QString::fromLatin1(key), messages::IconWarning);
        login().ResetTaskState();
    };
    // The checks run in this order and the first failure is the one reported. The Check methods
    // return true when nothing stands in the way.
    if (!qc::hasDefaultCostVersion(s.db())) {
        refuse("Y6.Qv.Y671.00329");
        return;
    }
    if (!CheckSpecNoAmount()) {
        refuse("Y6.Qv.Kovin.00729");
        return;
    }
    if (!CheckPlanNoCost()) {
        refuse("Y6.Qv.Kovin.00810");
        return;
    }
    if (!CheckSpecNegative()) {
        refuse("Y6.Qv.Kovin.00730");
        return;
    }

    bool posted = false;
    {
        // The block ends the busy cursor before any message box below appears.
        BusyCursor busy;
        posted = PostQc();
    }
    const QString title = text(QStringLiteral("Y6.Qv.Kovin.00734"));
    if (posted) {
        // The session flag changes first because mayEditRows and RefreshPostButtons go by it:
        // edits are refused from this point on.
        s.blnQcPosted = true;
        editable_ = false;
        SetButtonState(false);
        bool later = true;
        try {
            later = HasLaterBusiness();
        } catch (const std::exception &) {
        }
        offerOpeningUndo(*toolbar_, true, IsYearEditable(intYear), later);
        setButton("Keep", false);
        grid_->setLocked(true);
        releaseTask(QStringLiteral("ASM310102"));
        showText(QStringLiteral("Y6.Qv.Kovin.00733"), messages::IconWarning, title);
        if (GetToolbarStyle() == 1) refreshWrapper();
    } else {
        showText(QStringLiteral("Y6.Qv.Kovin.00735"), messages::IconError, title);
    }
    // Runs after failure too. The flag is then still false, so the buttons return to the state for
    // unposted openings.
    RefreshPostButtons();
    refreshWrapper();
}

void frmInitInput::RecoverCommand() {
    Session &s = session();
    login().ResetTaskState();
    const QString task = QStringLiteral("ASM3102");
    if (!takeTask(task)) return;
    // On each way out the task is released and the task state reset, including when the user
    // declines or the undo is refused.
    struct Release {
        frmInitInput *w;
        QString id;
        ~Release() {
            w->releaseTask(id);
            login().ResetTaskState();
        }
    } held{this, task};

    try {
        // In the first year the undo starts without a question; in other years anything but Yes
        // leaves the openings posted.
        if (!IsFirstYear(intYear) &&
            ms().ShowBox(text(QStringLiteral("Y6.Qv.Opening.Undo.Confirm")), messages::YesNo, Caption(), this) != messages::AnswerYes)
            return;
        // the undo checks the posting and later business again itself, under its locks
        QString refusal;
        if (!UndoQcPost(refusal)) {
            ms().ShowBox(refusal, messages::IconWarning, Caption(), this);
            return;
        }
    } catch (const std::exception &e) {
        ms().ShowBox(ErrorText(e), messages::OkOnly, QString(), this);
        return;
    }

    // committed: the undo stands and is reported as done, whatever the refresh below meets
    s.blnQcPosted = false;
    showText(QStringLiteral("Y6.Qv.Kovin.00739"), messages::IconWarning);
    try {
        bool granted = false;
        // Each condition can only take editing away: a warehouse must be chosen and not locked
        // out, the task granted, the year editable, and the lock obtained again. One failure
        // leaves the grid read-only, though the undo itself stands.
        bool open = cboWh_->currentIndex() != -1 && !lockedOut_;
        if (open) {
            login().TaskExec(task, static_cast<int>(host::TaskMode::Ask), 0, granted);
            open = granted;
        }
        open = open && IsYearEditable(intYear);
        if (open) {
            // the opening-balance lock was given up with the posting: editing needs it again
            login().TaskExec(QStringLiteral("ASM310102"), static_cast<int>(host::TaskMode::Register), 0, granted);
            open = granted;
        }
        login().ResetTaskState();
        // Must be set before RefreshPostButtons runs, which reads editable_ for unposted openings
        // and does not turn it on by itself.
        editable_ = open;
        SetButtonState(open);
        grid_->setLocked(!open);
        if (!(IsFirstYear(intYear) && IsYearEditable(intYear))) setButton("Getcount", false);
        offerOpeningUndo(*toolbar_, false, true, false);
        // Provisional: RefreshPostButtons below switches it off again if the year cannot be
        // edited.
        setButton("Keep", true);
        if (GetToolbarStyle() == 1) refreshWrapper();
        RefreshPostButtons();
        refreshWrapper();
    } catch (const std::exception &e) {
        ShowErrorBox(e, this);
    }
}

} // namespace ledgerwick
