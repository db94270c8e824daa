/*
 * Shows the opening rows of one of two modes, chosen by intType, and lets the user search, fetch,
 * import, clear, edit, sort and print them. Seek supplies the query that RefreshList runs, so the
 * list is empty until a search is accepted. IsLocked and SetButtonState decide what may be
 * changed; fetch, clear and import run inside underFetchLock. A cell edit goes through
 * VouchList1_CellCheck to CheckFcspCell, which checks rights, stores the value and fills the
 * partner cell. The load holds a function lock that the unload gives back.
 */
#include "opening/FrmQcFcsp.h"

#include "common/ErrorBox.h"
#include "common/FunctionLocks.h"
#include "common/Session.h"
#include "common/YearsAndPeriods.h"
#include "common/modRef.h"
#include "common/modRights.h"
#include "common/modWinUtil.h"
#include "controls/ColumnSetService.h"
#include "controls/FileDialog.h"
#include "controls/KeyHook.h"
#include "controls/SmallControls.h"
#include "controls/Toolbar.h"
#include "controls/VouchList.h"
#include "host/HostLogin.h"
#include "ledger/LedgerPub.h"
#include "messages/MessageService.h"
#include "opening/FcspImport.h"
#include "opening/InitInputStore.h"
#include "opening/frmQCOutSumCon.h"
#include "opening/frmQcFcspCon.h"
#include "options/OptionService.h"
#include "reports/GridPrintService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <cfenv>
#include <cmath>
#include <functional>

namespace ledgerwick {

namespace {

using messages::ms;
using messages::text;

// Cells round to the nearest, halves to the even digit, on the decimal value.
double roundCell(double v, int decimals) {
    const double p = std::pow(10.0, decimals);
    // Going through 15 significant digits removes binary noise before the rounding. 1.005 * 100 is
    // held as 100.49999999999999, becomes 100.5 here and rounds to the even 100, giving 1.00;
    // 1.015 becomes 101.5 and gives 1.02.
    const double scaled = QString::number(v * p, 'g', 15).toDouble();
    // nearbyint follows the current rounding mode, so the mode is set first. It stays set
    // afterwards.
    std::fesetround(FE_TONEAREST);
    return std::nearbyint(scaled) / p;
}

// Drops thousands commas, so "1,234.50" reads as 1234.5. On blank or unreadable text it returns
// false and *out is 0, which some callers use as the value.
bool cellNumber(const QString &text, double *out) {
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    bool ok = false;
    *out = t.toDouble(&ok);
    return ok;
}

// Two decimals give "###0.00"; zero or fewer give "###" with no decimal point.
QString unitFormat(int priceDec) {
    return priceDec > 0 ? QStringLiteral("###0.") + QString(priceDec, QLatin1Char('0')) : QStringLiteral("###");
}

const QString kMoney = QStringLiteral("#,##0.00");

} // namespace

// A QPointer turns null when the window is deleted, so Instance() cannot hand out a dead window.
QPointer<FrmQcFcsp> FrmQcFcsp::instance_;

FrmQcFcsp *FrmQcFcsp::Instance() {
    if (!instance_) instance_ = new FrmQcFcsp();
    return instance_;
}

FrmQcFcsp::FrmQcFcsp(QWidget *parent) : ComponentForm(QStringLiteral("FrmQcFcsp"), parent) {
    SetCaption(text("Y6.Qv.Caption.FrmQcFcsp"));
    toolbar_ = new controls::PlainToolbar(this);
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    wrapper_ = new controls::ZkToolbar(this);
    wrapper_->setObjectName(QStringLiteral("CTBCtrl1"));
    lblTitle_ = new controls::ZkLabel(this);
    lblTitle_->setObjectName(QStringLiteral("lblTitle"));
    lblTitle_->setAlignment(Qt::AlignCenter);
    cboType_ = new QComboBox(this);
    cboType_->setObjectName(QStringLiteral("cboType"));
    list_ = new controls::VouchList(this);
    list_->setObjectName(QStringLiteral("VouchList1"));
    hook_ = new controls::ZkKeyHook(this);
    hook_->setKeys({controls::ZkKeyHook::kF3, controls::ZkKeyHook::kF9});

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(wrapper_);
    lay->addWidget(toolbar_);
    lay->addWidget(lblTitle_);
    lay->addWidget(cboType_);
    lay->addWidget(list_, 1);
    resize(960, 600);

    ConnectCommand(this, toolbar_, &controls::PlainToolbar::ButtonClick, &FrmQcFcsp::Toolbar1_ButtonClick);
    ConnectCommand(this, toolbar_, &controls::PlainToolbar::ButtonMenuClick, &FrmQcFcsp::Toolbar1_ButtonMenuClick);
    ConnectCommand(this, wrapper_, &controls::ZkToolbar::Click, &FrmQcFcsp::CTBCtrl1_Click);
    ConnectCommand(this, list_, &controls::VouchList::Reference, &FrmQcFcsp::VouchList1_Reference);
    connect(list_, &controls::VouchList::CellCheck, this, &FrmQcFcsp::VouchList1_CellCheck);
    // The two parts are stored as one string under the column set's key, where printList looks it
    // up again.
    ConnectCommand(this, list_, &controls::VouchList::PrintFormatChanged, [this](const QString &a, const QString &b) {
        SavePrnFormat(a + b, columnSetKey());
    });
    ConnectCommand(this, hook_, &controls::ZkKeyHook::KeyDown, [this](int &code, int shift, QObject *) { ZkKeyHookCtrlPre_KeyDown(code, shift); });
}

FrmQcFcsp::~FrmQcFcsp() = default;

frmQcFcspCon *FrmQcFcsp::filterDialog() const { return frmFilter_; }

// ---- load, state, list --------------------------------------------------------------------

void FrmQcFcsp::Form_Load() {
    // The function id depends on the mode and is worked out again in Form_Unload, so intType must
    // be set before the load and stay the same until the unload.
    typeAtLoad = intType;
    HoldLock(intType == 1 ? QStringLiteral("Qv001101") : QStringLiteral("Qv001001"));
    Session &s = session();
    // These two settings are read first because the column setup, the toolbar and the button
    // states below depend on them.
    blnCalEnForST_ = IsCalEnSubsidiaryForST(s.db());
    strCyFtMethod_ = s.option(QStringLiteral("Kj"), QStringLiteral("iCyFtMethod")).trimmed();

    RegisterFcspColumnSets();
    objColumnSet_ = new controls::ColumnSetService(this);
    objColumnSet_->Init(s.dbPtr(), s.userId());
    objColumnSet_->Load(objColumnSet_->SelectSet(columnSetKey()));
    strColXml_ = objColumnSet_->ColumnFormatXml();
    list_->SetColumnFormat(SetCanModifyinfo(strColXml_));

    LoadRightFlags();
    s.strValueStyle = s.option(QStringLiteral("Qv"), QStringLiteral("cValueStyle"));
    lblTitle_->setFontName(ms().titleFontName());
    lblTitle_->setFontSize(ms().titleFontSize());
    intYear_ = s.gOption->CurrentYear();
    // A blank or unreadable option counts as 0 decimals. The four values must be in the session
    // before SetStdCostColumns, which takes the quantity and price decimals from there.
    auto dec = [&](const char *name) { return qint16(s.option(QStringLiteral("Vx"), QLatin1String(name)).trimmed().toInt()); };
    s.intExchRateDec = dec("iExchRateDecDgt");
    s.intQuanDec = dec("iStrsQuanDecDgt");
    s.intPriceDec = dec("iStrsPriDecDgt");
    s.intNumDec = dec("iNumDecDgt");
    SetStdCostColumns();

    const QString title = text(intType == 1 ? "Y6.Qv.Kovin.00154" : "Y6.Qv.Kovin.00152");
    SetCaption(title);
    lblTitle_->setCaption(title);
    reports::GridPrintService *print = list_->printService();
    print->setTitle(title);
    print->setCompanyName(GetUnitName());
    print->setUserName(s.gLogin->cUserName());
    print->setLoginDate(s.gLogin->CurDate());

    InitToolbar();
    lblTitle_->hide();
    SetButtonState();

    list_->setRows(1);
    cboType_->clear();
    cboType_->addItem(QString());
    // The sort list offers the visible columns, so it is filled after the formats and the hiding
    // of difference columns have settled the widths. The blank first entry means no column is
    // chosen.
    for (int c = 0; c < list_->Cols(); ++c)
        if (list_->ColWidth(c) > 0) cboType_->addItem(list_->TextMatrix(0, c));
    cboType_->setCurrentIndex(0);

    AddMissingStdCostRows();
    setProperty("HelpContextID", intType == 0 ? 14060100 : 14060300);
}

QString FrmQcFcsp::SetCanModifyinfo(const QString &xml) { return fcsp::SetCanModifyinfo(xml); }

// Works out whether the openings may be changed and also writes the answer to the session's
// blnQcPosted, so a call changes shared state. With a valid start date the posting state of the
// login year is asked afresh; otherwise the session's earlier answer is the starting point.
bool FrmQcFcsp::IsLocked() {
    Session &s = session();
    const options::OptionService &opt = *s.gOption;
    const int current = opt.CurrentYear();
    const int loginYear = s.loginYear();
    bool locked = s.blnQcPosted;
    if (GetAccInfoValue(QStringLiteral("Qv"), QStringLiteral("dQvStartDate")).toDate().isValid())
        locked = opt.IsYearPosted(QStringLiteral("Qv"), 0, loginYear);
    // An unposted year is still locked when it has a restriction, or when the login year differs
    // from the current year or from the year in the window. With login and current year 2024 and a
    // window year of 2023 the result is locked. An unlocked answer therefore means that the three
    // years are equal.
    if (!locked) locked = opt.yearRestriction(loginYear).isEmpty() ? (loginYear != current || loginYear != intYear_) : true;
    s.blnQcPosted = locked;
    return locked;
}

// Sets buttons and editing in steps where a later step can narrow an earlier one: first the lock,
// then the user's rights, then the year. Must run again whenever intYear_ changes, as Seek does.
void FrmQcFcsp::SetButtonState() {
    auto enable = [this](const char *key, bool on) {
        if (controls::ToolButton *b = toolbar_->Button(QLatin1String(key))) b->setEnabled(on);
    };
    auto asked = [this](const QString &id) {
        bool granted = false;
        session().gLogin->TaskExec(id, 1, 0, granted);
        return granted;
    };
    if (IsLocked()) {
        for (const char *k : {"Getcount", "Clear", "InputData", "GetHead"}) enable(k, false);
        list_->setReadOnly(true);
    } else {
        strTaskId_ = intType == 0 ? QStringLiteral("Qv001003") : QStringLiteral("Qv001103");
        const bool fetch = asked(strTaskId_);
        enable("Getcount", fetch);
        enable("Clear", fetch);
        list_->setReadOnly(false);
        // strTaskId_ is a member, and the id set here outlasts this call: underFetchLock uses it
        // for fetch, clear and import alike.
        strTaskId_ = intType == 0 ? QStringLiteral("Qv001002") : QStringLiteral("Qv001102");
        if (asked(strTaskId_)) {
            // Import needs both the right and cost method "1"; the right alone leaves the button
            // off.
            enable("InputData", strCyFtMethod_ == QLatin1String("1"));
            enable("GetHead", true);
        } else {
            enable("InputData", false);
            enable("GetHead", false);
            list_->setReadOnly(true);
        }
        // Outside an editable first year, nothing may change without standard costing. With
        // standard costing the cells, heads and import keep the state the rights gave them, and
        // just fetch and clear are switched off.
        if (!(IsFirstYear(qint16(intYear_)) && IsYearEditable(qint16(intYear_)))) {
            if (!blnCalEnForST_) {
                list_->setReadOnly(true);
                for (const char *k : {"Getcount", "Clear", "InputData", "GetHead"}) enable(k, false);
            } else {
                enable("Getcount", false);
                enable("Clear", false);
            }
        }
    }
    // The wrapper is loaded from the plain toolbar, so this comes after the enabling above. The
    // toolbar style then decides which of the two is seen.
    wrapper_->LoadButtons(toolbar_);
    wrapper_->RefreshState();
    const bool plain = GetToolbarStyle() == 2;
    wrapper_->setVisible(!plain);
    toolbar_->setVisible(plain);
}

void FrmQcFcsp::InitToolbar() {
    Session &s = session();
    QVariantMap dictionary;
    std::shared_ptr<db::Connection> conn = s.gConn;
    std::shared_ptr<QObject> login = s.gLogin;
    wrapper_->InitToolbar(toolbar_, conn, login, intType == 1 ? QStringLiteral("Qv_CollecteInstal_Wj") : QStringLiteral("Qv_InstallReceive_Wj"),
                          QStringLiteral("Qv"), dictionary);
    // The connection is put back into the session only when it is not null, so a failed setup
    // cannot wipe the session's connection.
    if (conn) s.gConn = conn;
    wrapper_->setBusiness(s.gBusiness);
    wrapper_->LoadButtons(toolbar_);
    wrapper_->show();
    toolbar_->hide();
    for (const char *k : {"Exit", "Order", "ROrder"})
        if (controls::ToolButton *b = toolbar_->Button(QLatin1String(k))) b->setVisible(false);
    if (!blnCalEnForST_) {
        if (controls::ToolButton *b = toolbar_->Button(QStringLiteral("GetHead"))) b->setVisible(false);
        if (controls::ToolButton *b = toolbar_->Button(QStringLiteral("InputData"))) b->setEnabled(false);
    }
    wrapper_->RefreshView();
    wrapper_->RefreshState();
}

void FrmQcFcsp::RefreshList() {
    try {
        // the split follows the standard prices until the openings are posted
        if (blnCalEnForST_ && !IsLocked()) fcsp::RebuildStdSplit(session().db(), intYear_, intType, session().intPriceDec);
        // Before the first accepted search there is no statement, and just the column formats and
        // the title are renewed.
        if (!strSql_.sql.isEmpty()) {
            const db::Recordset rs = session().db().query(strSql_.sql, strSql_.values);
            if (rs.isEmpty()) {
                // An empty result is cleared down to the heading row, so that rows of the previous
                // search do not stay on screen.
                list_->Clear();
                list_->setRows(1);
            } else {
                list_->setFillByKey(1);
                list_->BindRecordset(rs);
            }
        }
        // The column format is applied again after the rows are bound, and SetStdCostColumns must
        // follow it, since the number formats and hidden difference columns are laid over that
        // format.
        list_->SetColumnFormat(SetCanModifyinfo(strColXml_));
        list_->printService()->setTitle(Caption());
        SetStdCostColumns();
    } catch (const std::exception &e) {
        const auto *dbe = dynamic_cast<const db::DbError *>(&e);
        ms().ShowBox(dbe ? dbe->text() : QString::fromUtf8(e.what()), messages::OkCancel, text("Y6.Qv.Kovin.00004"), this);
    }
}

// ---- standard-cost columns --------------------------------------------------------------------

QString FrmQcFcsp::GetDecFormat(const QString &option) const {
    // With 2 decimals the result is "#,##0.00"; with 0, a negative or an unreadable option it is
    // "#,##0".
    const int n = GetAccInfoValue(QStringLiteral("Vx"), option).toString().trimmed().toInt();
    return n > 0 ? QStringLiteral("#,##0.") + QString(n, QLatin1Char('0')) : QStringLiteral("#,##0");
}

void FrmQcFcsp::SetStdCostColumns() {
    if (!blnCalEnForST_) return;
    const Session &s = session();
    list_->SetColFormat(QStringLiteral("iAoutQuantity"), GetDecFormat(QStringLiteral("iStrsQuanDecDgt")));
    list_->SetColDecimals(QStringLiteral("iAoutQuantity"), s.intQuanDec);
    const QString unit = GetDecFormat(QStringLiteral("iStrsPriDecDgt"));
    QStringList units = fcsp::StdUnitKeys(), amounts = fcsp::StdAmountKeys();
    // The first key of a difference pair is a unit price and the second an amount, so they join
    // the price-format and money-format lists respectively.
    for (const fcsp::KeyPair &p : fcsp::DifPairs()) {
        units << p.first;
        amounts << p.second;
    }
    for (const QString &k : units) {
        list_->SetColFormat(k, unit);
        list_->SetColDecimals(k, s.intPriceDec);
    }
    for (const QString &k : amounts) {
        list_->SetColFormat(k, kMoney);
        list_->SetColDecimals(k, 2);
    }
    // Under cost method "0" the difference columns and their account columns are hidden by width
    // 0. They stay in the list, so lookups by key still find them.
    if (strCyFtMethod_ != QLatin1String("0")) return;
    for (const auto *pairs : {&fcsp::DifPairs(), &fcsp::DifAccountPairs()})
        for (const fcsp::KeyPair &p : *pairs)
            for (const QString &k : {p.first, p.second}) list_->setColWidth(list_->GetColIndex(k), 0);
}

void FrmQcFcsp::AddMissingStdCostRows() {
    try {
        // The lock check sits inside the try as well, so an error while reading the options is
        // shown instead of stopping the load.
        if (IsLocked() || !blnCalEnForST_) return;
        fcsp::AddMissingStdCostRows(session().db(), intYear_);
    } catch (const std::exception &e) {
        // the window still opens; the rows are added at the next load
        ShowErrorBox(e, this);
    }
}

// ---- commands -----------------------------------------------------------------------------

void FrmQcFcsp::CTBCtrl1_Click(int kind, const QString &buttonKey, const QString &menuKey) {
    if (kind == 0) {
        if (controls::ToolButton *b = toolbar_->Button(buttonKey)) Toolbar1_ButtonClick(b);
    } else if (kind == 1) {
        controls::ToolButton *b = toolbar_->Button(buttonKey);
        if (controls::ButtonMenu *m = b ? b->Menu(menuKey) : nullptr) Toolbar1_ButtonMenuClick(m);
    }
}

void FrmQcFcsp::Toolbar1_ButtonClick(controls::ToolButton *button) {
    // An open cell edit is ended before a command, so the command works on stored values. A result
    // of 1 from EndEdit stops the command.
    if (!button || list_->EndEdit() == 1) return;
    runCommand(button->Key());
}

void FrmQcFcsp::Toolbar1_ButtonMenuClick(controls::ButtonMenu *entry) {
    if (entry) runMenu(entry->Key().toLower());
}

void FrmQcFcsp::notYet() { ms().ShowBox(text("Y6.Qv.Fcsp.NotYet"), messages::IconInfo, Caption(), this); }

// Each mode has its own session flag, so an open summary of one mode does not hold up the other.
// The same answer blocks closing this window.
bool FrmQcFcsp::summaryOpen() const {
    const Session &s = session();
    return intType == 0 ? s.blnFqskSumOpen : s.blnWtdxSumOpen;
}

void FrmQcFcsp::runCommand(const QString &key) {
    if (key == QLatin1String("Order")) {
        if (list_->EndEdit() == 1) return;
        sortByChosenColumn();
    } else if (key == QLatin1String("ROrder") || key == QLatin1String("Find")) {
        if (list_->EndEdit() == 1) return;
        if (list_->Rows() >= 2) list_->Find();
    } else if (key == QLatin1String("Help")) {
        QApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
    } else if (key == QLatin1String("Print")) {
        printList(false, false);
    } else if (key == QLatin1String("OutPut")) {
        if (list_->Rows() < 2) ms().ShowBox(text("Y6.Qv.Kovin.00061"), messages::IconWarning, Caption(), this);
        else list_->Output();
    } else if (key == QLatin1String("Sum")) {
        // one summary per mode: nothing while the mode's is open
        if (!summaryOpen()) {
            frmQCOutSumCon *dlg = frmQCOutSumCon::Instance(intType);
            dlg->intType = intType;
            dlg->showModal(this);
        }
    } else if (key == QLatin1String("Getcount")) {
        Getcount();
    } else if (key == QLatin1String("Seek")) {
        Seek();
    } else if (key == QLatin1String("Clear")) {
        if (IsLocked()) return;
        const int answer = ms().ShowBox(text(intType == 0 ? "Y6.Qv.DORVEL.APP.02041047" : "Y6.Qv.DORVEL.APP.02041049"),
                                        messages::YesNo | messages::IconQuestion, Caption(), this);
        if (answer != messages::AnswerNo) Clear();
    } else if (key == QLatin1String("Format")) {
        // The new column layout is read back and applied only if the setup reports a change;
        // RefreshList then lays it over the list.
        if (objColumnSet_ && objColumnSet_->Setup(this)) {
            strColXml_ = objColumnSet_->ColumnFormatXml();
            RefreshList();
        }
    } else if (key == QLatin1String("Exit")) {
        if (list_->EndEdit() != 1) close();
    } else if (key == QLatin1String("GetHead")) {
        // The button itself fills missing heads; replacing existing ones takes the menu entry that
        // passes "GetAllHead".
        FillHeads(QStringLiteral("GetNullHead"));
    } else if (key == QLatin1String("InputData")) {
        if (!IsLocked()) InputData();
    }
}

void FrmQcFcsp::runMenu(const QString &key) {
    if (key == QLatin1String("tlbmenupreviewv11")) printList(true, true);
    else if (key == QLatin1String("tlbmenuprintv11")) printList(false, true);
    else if (key == QLatin1String("getallhead")) FillHeads(QStringLiteral("GetAllHead"));
    else if (key == QLatin1String("getnullhead")) FillHeads(QStringLiteral("GetNullHead"));
}

void FrmQcFcsp::Seek() {
    if (!frmFilter_) frmFilter_ = new frmQcFcspCon(this);
    // The dialog works on copies, so a cancelled search leaves the current statement and year
    // untouched.
    fcsp::Statement st = strSql_;
    int year = intYear_;
    const bool accepted = frmFilter_->Seeks(intType, st, year);
    // the hidden dialog keeps the application's focus until another window is activated, so
    // keys typed next (the desk's Ctrl+W among them) would go to it: the window takes it back
    activateWindow();
    list_->setFocus(Qt::OtherFocusReason);
    if (!accepted) return;
    strSql_ = st;
    // The year must be set before SetButtonState, because IsLocked compares it with the login
    // year, and RefreshList uses it to rebuild the standard split.
    intYear_ = year;
    SetButtonState();
    RefreshList();
}

// Fetches only into an empty opening: if rows exist for this year and mode it returns without a
// message. The success box is inside the locked work, so a failed fetch jumps past it and
// underFetchLock shows the error instead.
void FrmQcFcsp::Getcount() {
    if (IsLocked()) return;
    bool has = true;
    try {
        has = fcsp::HasOpeningRows(session().db(), intYear_, intType);
    } catch (const std::exception &e) {
        // an unreadable ledger is said so; it is no answer that rows exist
        ShowErrorBox(e, this);
        return;
    }
    if (has) return;
    underFetchLock([this] {
        GetFromXsFcsp();
        ms().ShowBox(text("Y6.Qv.Kovin.00170"), messages::IconInfo, Caption(), this);
    });
}

// Runs the work under the fetch's function id (a fetch and a clear of one mode never run at once
// in two sessions), released on every path; an error is shown; the list is refreshed after.
void FrmQcFcsp::underFetchLock(const std::function<void()> &work, bool refresh) {
    host::HostLogin &login = *session().gLogin;
    bool granted = false;
    // The value -1 asks for the lock and 0 further down gives it back. If it is refused, the work
    // does not run, the host's reason is shown, and the task state is reset so the refusal does
    // not carry over.
    login.TaskExec(strTaskId_, -1, 0, granted);
    if (!granted) {
        ms().ShowBox(text("Y6.Qv.Kovin.00169") + QLatin1Char('\n') + login.LastError(), messages::OkOnly, Caption(), this);
        login.ResetTaskState();
        return;
    }
    try {
        work();
    } catch (const std::exception &e) {
        ShowErrorBox(e, this);
    }
    bool released = false;
    login.TaskExec(strTaskId_, 0, 0, released);
    // The list is read after the release, so the lock is not held during the query. It is
    // refreshed after a failed work too, and then shows what the database really holds.
    if (refresh) RefreshList();
}

void FrmQcFcsp::GetFromXsFcsp() {
    Session &s = session();
    const int loginYear = s.loginYear();
    // Must come first: it renews the session's dtBeginDate, which is copied into the scope as the
    // cut-off below.
    fetchCutOff();
    fcsp::FetchScope f;
    f.windowYear = intYear_;
    f.loginYear = loginYear;
    f.mode = intType;
    f.standardCost = blnCalEnForST_;
    f.cutOff = s.dtBeginDate;
    f.salesAsShipped = GetAccInfoValue(QStringLiteral("Qv"), QStringLiteral("bSaleType")).toString() == QStringLiteral("发出商品");
    f.byDepartment = s.strValueStyle == QStringLiteral("按部门核算");
    f.user = s.gLogin->cUserName();
    f.priceDec = s.intPriceDec;
    fcsp::GetFromXsFcsp(s.db(), f);
}

// The file chosen in the open-file dialog is imported under the fetch's function id, so that a
// fetch, a clear and an import of one mode never run at once in two sessions.
void FrmQcFcsp::InputData() {
    controls::FileDialog dlg;
    dlg.Filter = QStringLiteral("Excel (*.xlsx *.xls)");
    dlg.DialogTitle = Caption();
    const QString file = dlg.ShowOpen(this);
    if (file.isEmpty()) return;
    // Three outcomes are told apart after the lock. If ran is false, the lock was refused; if ok
    // is false with an empty error, an exception was already shown; otherwise the box below
    // reports success or the import's own error text.
    QString error;
    bool ran = false, ok = false;
    underFetchLock(
        [&] {
            ran = true;
            ok = InputDataFromFile(file, error);
        },
        false);
    // The import passes false for the refresh, so the list is reloaded only after a success and
    // after its message.
    if (!ran || (!ok && error.isEmpty())) return;  // the lock refused or an error shown, each in its box
    ms().ShowBox(ok ? text("Y6.Qv.Y671.00224") : error, messages::IconInfo, text("Y6.Qv.DORVEL.01947"), this);
    if (ok) RefreshList();
}

bool FrmQcFcsp::InputDataFromFile(const QString &fileName, QString &errorText) {
    // The file name is checked before the file is opened, and a wrong kind gets the same text as a
    // workbook with bad titles.
    if (!fcsp::IsWorkbookName(fileName)) {
        errorText = text("Y6.Qv.Y671.00225");
        return false;
    }
    return DoInputData(fileName, session().db(), errorText, intType);
}

// Gathers the account's settings, the message texts and the rights check into one scope and leaves
// the import to fcsp. The mode comes from iType and not from the window, so a caller may pass
// another.
bool FrmQcFcsp::DoInputData(const QString &FiledName, db::Connection &conn, QString &errorInfo, int iType) {
    Session &s = session();
    fcsp::ImportScope scope;
    scope.loginYear = s.loginYear();
    scope.mode = iType;
    scope.byInventory = GetAccInfoValue(QStringLiteral("Qv"), QStringLiteral("cValueStyle")).toString() == QStringLiteral("按存货核算");
    scope.table = SessionTableName(QStringLiteral("Qv_QCFcspInput"));
    scope.okText = QStringLiteral("导入成功");
    scope.badTitlesText = text("Y6.Qv.Y671.00225");
    // The import gets a function instead of a fixed list: it hands in the codes it has met and
    // receives those the user holds with the write right "W".
    scope.writable = [](const QString &kind, const QStringList &codes) {
        return session().rightsSource().CodesHeld(kind, codes, QStringLiteral("W"));
    };
    scope.noWarehouseRight = text("Y6.Qv.Kovin.00176");
    scope.noDepartmentRight = text("Y6.Qv.Kovin.00178");
    scope.noInventoryRight = text("Y6.Qv.Kovin.00180");
    return fcsp::DoInputData(conn, FiledName, scope, errorInfo);
}

void FrmQcFcsp::Clear() {
    underFetchLock([this] { DeleteQCFCSP(); });
}

void FrmQcFcsp::FillHeads(const QString &mode) {
    if (IsLocked()) return;
    try {
        // The mode word is compared without regard to case. Anything other than "GetAllHead"
        // counts as filling the missing heads only. After an error the list is left as it is.
        fcsp::FillHeads(session().db(), intYear_, intType, mode.compare(QLatin1String("GetAllHead"), Qt::CaseInsensitive) == 0);
    } catch (const std::exception &e) {
        ShowErrorBox(e, this);
        return;
    }
    RefreshList();
}

// The first day of the costing start period of the login year, kept as the session's dtBeginDate.
void FrmQcFcsp::fetchCutOff() {
    Session &s = session();
    const int loginYear = s.loginYear();
    const db::Recordset period = qc::periodDates(s.db(), s.gOption->accId(), loginYear, s.gOption->GetYearStartPeriod(loginYear));
    // If the period is not found, the session's date stays as it was.
    if (!period.isEmpty()) s.dtBeginDate = DateOfValue(period.value(0));
}

// Deletes by login year, while the list works by window year. The Clear command asks IsLocked
// first, and that lets it through only when the two are equal.
void FrmQcFcsp::DeleteQCFCSP() {
    Session &s = session();
    const int loginYear = s.loginYear();
    fetchCutOff();
    fcsp::DeleteScope scope;
    scope.year = loginYear;
    scope.mode = intType;
    scope.cutOff = s.dtBeginDate;
    scope.salesAsShipped = GetAccInfoValue(QStringLiteral("Qv"), QStringLiteral("bSaleType")).toString() == QStringLiteral("发出商品");
    fcsp::DeleteQCFCSP(s.db(), scope);
}

QString FrmQcFcsp::footerDocument(bool menuLabels) const {
    // Each row holds two labels for one field: the first for the toolbar button, the second for
    // the menu entries. menuLabels picks the column.
    const char *keys[3][2] = {{"Y6.Qv.DORVEL.11224", "Y6.Qv.DORVEL.06535"},
                              {"Y6.Qv.DORVEL.10280", "Y6.Qv.DORVEL.06536"},
                              {"Y6.Qv.DORVEL.10283", "Y6.Qv.DORVEL.06537"}};
    const QString values[3] = {GetUnitName(), session().gLogin->cUserName(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))};
    QString doc = QStringLiteral("<表尾>");
    // The values are escaped because the footer is markup: a unit name such as "A & B" would
    // otherwise break it.
    for (int i = 0; i < 3; ++i)
        doc += QStringLiteral("<字段>") + text(keys[i][menuLabels ? 1 : 0]) + values[i].toHtmlEscaped() + QStringLiteral("</字段> ");
    return doc + QStringLiteral("</表尾>");
}

void FrmQcFcsp::printList(bool preview, bool menuLabels) {
    if (list_->Rows() < 2) {
        ms().ShowBox(text(preview ? "Y6.Qv.Kovin.00060" : "Y6.Qv.Kovin.00059"), messages::IconWarning, Caption(), this);
        return;
    }
    // A format the user saved earlier replaces the list's own; without one the list prints with
    // the format it has.
    const QString format = GetPrnFormat(columnSetKey());
    if (!format.isEmpty()) list_->SetPrintFormat(format);
    list_->SetFooter(footerDocument(menuLabels));
    if (preview) list_->Preview();
    else list_->Print();
}

void FrmQcFcsp::sortByChosenColumn() {
    // Sorting needs at least two data rows, thus three with the heading, and a chosen column. The
    // column is then found by its heading text, and the first match counts.
    if (list_->Rows() < 3 || cboType_->currentText().isEmpty()) return;
    int col = -1;
    for (int c = 0; c < list_->Cols() && col < 0; ++c)
        if (list_->TextMatrix(0, c) == cboType_->currentText()) col = c;
    if (col < 0) return;
    // rows by the column's numbers where all are numbers, else by text; equal keys keep their order
    QVector<QStringList> rows;
    bool numeric = true;
    for (int r = 1; r < list_->Rows(); ++r) {
        QStringList cells;
        // Hidden columns are copied too. The AutoID cell has to move with its row, since a later
        // edit uses it to find the record to store to.
        for (int c = 0; c < list_->Cols(); ++c) cells << list_->TextMatrix(r, c);
        double v = 0;
        // Blank cells do not stop a numeric sort and count as 0, so "-5", "" and "1,200" come out
        // in that order. One unreadable cell turns the whole column to text order.
        numeric = numeric && (cells[col].trimmed().isEmpty() || cellNumber(cells[col], &v));
        rows << cells;
    }
    std::stable_sort(rows.begin(), rows.end(), [&](const QStringList &a, const QStringList &b) {
        if (numeric) {
            double x = 0, y = 0;
            cellNumber(a[col], &x);
            cellNumber(b[col], &y);
            return x < y;
        }
        return a[col] < b[col];
    });
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < list_->Cols(); ++c) list_->setTextMatrix(r + 1, c, rows[r][c]);
}

void FrmQcFcsp::ZkKeyHookCtrlPre_KeyDown(int &keyCode, int shift) {
    if (keyCode == controls::ZkKeyHook::kF3 && shift != 2) {
        keyCode = 0;
        // F3 goes through the toolbar handler, so an open cell edit is ended first, just as with a
        // click on the button.
        if (controls::ToolButton *b = toolbar_->Button(QStringLiteral("Seek"))) Toolbar1_ButtonClick(b);
    } else if (keyCode == controls::ZkKeyHook::kF9) {
        keyCode = 0;
        ShowCalculator(this, width() * 15, height() * 15);
    }
}

// ---- close ------------------------------------------------------------------------------------

void FrmQcFcsp::ExitForm(int &Cancel, int &) {
    // Setting Cancel to 1 tells the caller that the window stays open, because the summary
    // belonging to this mode is still open.
    if (summaryOpen()) {
        Cancel = 1;
        ms().ShowBox(text("Y6.Qv.Y671.00196"), messages::IconError, Caption(), this);
        return;
    }
    list_->EndEdit();
    close();
}

// Makes the same check as ExitForm for closes that do not come through it, such as the title bar's
// button or the Exit command.
void FrmQcFcsp::closeEvent(QCloseEvent *e) {
    if (summaryOpen()) {
        ms().ShowBox(text("Y6.Qv.Y671.00196"), messages::IconError, Caption(), this);
        e->ignore();
        return;
    }
    ComponentForm::closeEvent(e);
}

void FrmQcFcsp::Form_Unload() {
    wrapper_->setBusiness(nullptr);
    // Errors of this clean-up are swallowed so that the lock release and the reset of instance_
    // below still happen. Without the release the function taken at the load would stay held.
    try {
        if (frmFilter_) frmFilter_->release();
        messages::ResLog().Unload();
    } catch (...) {
    }
    PubTaskExec(intType == 1 ? QStringLiteral("Qv001101") : QStringLiteral("Qv001001"), true, false);
    // Cleared at once, without waiting for the deletion, so the next Instance() call makes a fresh
    // window instead of returning this unloaded one.
    if (instance_ == this) instance_.clear();
}

// ---- cells ------------------------------------------------------------------------------------

qint64 FrmQcFcsp::rowId(int row) const { return cell(row, QStringLiteral("AutoID")).trimmed().toLongLong(); }

QString FrmQcFcsp::cell(int row, const QString &key) const { return list_->TextMatrix(row, list_->GetColIndex(key)); }

void FrmQcFcsp::setCell(int row, const QString &key, const QString &t) {
    const int c = list_->GetColIndex(key);
    // A key without a column is passed over, so callers may set partner cells that the current
    // layout does not have.
    if (c >= 0) list_->setTextMatrix(row, c, t);
}

// Opens the ledger's account reference for the account columns and does nothing in others. nameKey
// is the partner column for the picked name; it stays empty for cOutHead, whose name is filled in
// by CheckFcspCell.
void FrmQcFcsp::VouchList1_Reference(QVariant &value, int &row, int &col) {
    const QString key = list_->GetColKey(col);
    QString nameKey;
    bool account = key.compare(QLatin1String("cOutHead"), Qt::CaseInsensitive) == 0;
    for (const auto *pairs : {&fcsp::StdAccountPairs(), &fcsp::DifAccountPairs()})
        for (const fcsp::KeyPair &p : *pairs)
            if (p.first.compare(key, Qt::CaseInsensitive) == 0) {
                account = true;
                nameKey = p.second;
            }
    if (!account) return;
    reference::LedgerRefHolder *pub = session().gLedgerPub.get();
    if (!pub) return;
    auto param = pub->RefParam();
    if (!param) {
        param = std::make_shared<reference::LedgerRefParam>();
        pub->setRefParam(param);
    }
    param->setViewpara1(list_->TextMatrix(row, col).trimmed());
    RunLedgerPubRef();
    const reference::LedgerRefParamPtr picked = pub->RefParam();
    if (!picked || !picked->Picked()) return;
    // The old text is taken before the pick is written, as the check needs it to go back to.
    const QString old = list_->TextMatrix(row, col);
    value = picked->PickedValue();
    // The pick must be in the grid before the check runs, because CheckFcspCell reads the account
    // from the cell and not from the value passed in.
    list_->setTextMatrix(row, col, picked->PickedValue());
    if (!nameKey.isEmpty()) setCell(row, nameKey, picked->PickedName());
    // the pick is a committed cell: checked and stored as if typed
    QVariant committed = picked->PickedValue();
    bool keep = false;
    VouchList1_CellCheck(row, col, committed, old, keep);
    value = committed;
    // Written once more because the check may have replaced the pick, by the archive's code or, on
    // a refusal, by the old text.
    list_->setTextMatrix(row, col, committed.toString());
}

void FrmQcFcsp::VouchList1_CellCheck(int row, int col, QVariant &value, const QVariant &oldValue, bool &) {
    // Writing cells or showing a box during the check could raise the event again; the flag turns
    // such a nested call away. The heading row and rows outside the list are ignored.
    if (inCellEvent_ || row < 1 || row >= list_->Rows()) return;
    inCellEvent_ = true;
    QStringList before;
    for (int c = 0; c < list_->Cols(); ++c) before << list_->TextMatrix(row, c);
    // The grid already shows the new text in this column, so the copy gets the old value there.
    // Otherwise the restore after an error would bring the refused entry back.
    before[col] = oldValue.toString();
    try {
        QString v = value.toString();
        CheckFcspCell(v, row, col, oldValue.toString());
        value = v;
    } catch (const std::exception &e) {
        // the row and the database stay as they were before the edit
        for (int c = 0; c < before.size(); ++c) list_->setTextMatrix(row, c, before[c]);
        value = oldValue;
        ShowErrorBox(e, this);
    }
    inCellEvent_ = false;
}

// Routes one edited cell to the code that stores it. On return, value holds what the cell shall
// show: the stored code or formatted text, or oldValue if the edit is refused. Database errors are
// raised to VouchList1_CellCheck, and a column that matches no branch stores nothing.
void FrmQcFcsp::CheckFcspCell(QString &value, int row, int col, const QString &oldValue) {
    const qint64 id = rowId(row);
    // rights on the codes the row holds, not on names that may be missing or shared
    fcsp::RowCodes codes = fcsp::ReadRowCodes(session().db(), id);
    const struct {
        QString *code;
        const char *kind, *message;
    } checks[] = {{&codes.warehouse, "仓库", "Y6.Qv.Kovin.00176"},
                  {&codes.department, "部门", "Y6.Qv.Kovin.00178"},
                  {&codes.inventory, "存货", "Y6.Qv.Kovin.00180"}};
    // The user needs the right to the row's warehouse, department and inventory, and the first one
    // missing refuses the edit with its own message.
    for (const auto &ch : checks) {
        if (!CheckCodeRight(*ch.code, QString::fromUtf8(ch.kind), true)) {
            ms().ShowBox(text(ch.message), messages::IconError, Caption(), this);
            value = oldValue;
            return;
        }
    }
    // With no record behind the row there is nothing to store to, so the remaining steps are
    // skipped.
    if (!codes.found) return;

    const QString key = list_->GetColKey(col);
    if (key.compare(QLatin1String("cOutHead"), Qt::CaseInsensitive) == 0) {
        const options::OptionService &opt = *session().gOption;
        const QString t = list_->TextMatrix(row, col).trimmed();
        // An emptied account is a valid entry: it clears the stored code and the name cell.
        if (t.isEmpty()) {
            setCell(row, QStringLiteral("cCode_name"), QString());
            fcsp::StoreOutHead(session().db(), id, QString());
            value.clear();
            return;
        }
        // The archive is asked twice with the same text, first for the name and then for the code.
        // An empty name means the account is unknown and the edit is refused before anything is
        // stored.
        const QString name = opt.GetArchiveText(t, true, 15, true);
        if (name.isEmpty()) {
            ms().ShowBox(text("Y6.Qv.Kovin.00189"), messages::OkOnly, Caption(), this);
            value = oldValue;
            return;
        }
        const QString code = opt.GetArchiveText(t, true, 15, false);
        fcsp::StoreOutHead(session().db(), id, code);
        setCell(row, QStringLiteral("cCode_name"), name);
        value = code;
        return;
    }
    // The two account groups share one save method; the last argument tells the store whether the
    // code belongs to the standard cost or to the difference.
    for (const fcsp::KeyPair &p : fcsp::StdAccountPairs())
        if (p.first.compare(key, Qt::CaseInsensitive) == 0) return SaveStdHeadCell(value, row, col, oldValue, p.first, p.second, true);
    for (const fcsp::KeyPair &p : fcsp::DifAccountPairs())
        if (p.first.compare(key, Qt::CaseInsensitive) == 0) return SaveStdHeadCell(value, row, col, oldValue, p.first, p.second, false);
    // In a difference pair either half may be edited, and the flag tells SaveDifCell which one was
    // typed and which has to be worked out.
    for (const fcsp::KeyPair &p : fcsp::DifPairs()) {
        if (p.first.compare(key, Qt::CaseInsensitive) == 0) return SaveDifCell(value, row, col, p.first, p.second, true, oldValue);
        if (p.second.compare(key, Qt::CaseInsensitive) == 0) return SaveDifCell(value, row, col, p.first, p.second, false, oldValue);
    }
}

void FrmQcFcsp::SaveStdHeadCell(QString &value, int row, int col, const QString &oldValue, const QString &codeKey,
                                const QString &nameKey, bool isStandardCost) {
    const QString t = list_->TextMatrix(row, col).trimmed();
    QString code, name;
    if (!t.isEmpty()) {
        const options::OptionService &opt = *session().gOption;
        name = opt.GetArchiveText(t, true, 15, true);
        if (name.isEmpty()) {
            ms().ShowBox(text("Y6.Qv.Kovin.00189"), messages::OkOnly, Caption(), this);
            value = oldValue;
            return;
        }
        code = opt.GetArchiveText(t, true, 15, false);
    }
    // Blank text arrives here with empty code and name and so clears the account. The store comes
    // before the name cell, so a database error leaves that cell untouched.
    fcsp::StoreStdAccount(session().db(), rowId(row), codeKey, code, isStandardCost);
    setCell(row, nameKey, name);
    value = code;
}

// Keeps unit price and amount of a difference in step through the row's quantity. What goes to the
// store is the amount, rounded to 2 places; the cell that was typed in keeps its text and the
// other is formatted from the result.
void FrmQcFcsp::SaveDifCell(QString &value, int row, int col, const QString &unitKey, const QString &amountKey, bool isUnitColumn,
                            const QString &oldValue) {
    const int priceDec = session().intPriceDec;
    const QString t = list_->TextMatrix(row, col).trimmed();
    // Stays without a value when the cell was emptied. That differs from a typed 0: both cells go
    // blank and the store receives no amount.
    std::optional<double> amount;
    QString unitText, amountText;
    if (!t.isEmpty()) {
        double entered = 0, q = 0;
        if (!cellNumber(t, &entered)) {
            ms().ShowBox(text("Y6.Qv.Fcsp.NotANumber"), messages::IconWarning, Caption(), this);
            value = oldValue;
            return;
        }
        // A blank or unreadable quantity leaves q at 0, which the branches below allow for.
        cellNumber(cell(row, QStringLiteral("iAoutQuantity")), &q);
        if (!isUnitColumn) {
            amount = roundCell(entered, 2);
            // An amount of 100 with quantity 40 gives a unit price of 2.5. With quantity 0 there
            // is nothing to divide by, so the amount itself is used as the unit price.
            const double unit = q == 0 ? roundCell(*amount, priceDec) : roundCell(*amount / q, priceDec);
            unitText = controls::VouchList::FormatNumber(QString::number(unit, 'f', priceDec), unitFormat(priceDec), priceDec);
            amountText = t;
        } else {
            const double unit = roundCell(entered, priceDec);
            // The amount is built from the rounded price, so it matches the price that is kept.
            // With 2 price decimals and quantity 40, an entry of 2.345 becomes 2.34 (half to even)
            // and the amount is 93.60.
            amount = roundCell(q * unit, 2);
            amountText = controls::VouchList::FormatNumber(QString::number(*amount, 'f', 2), kMoney, 2);
            unitText = t;
        }
    }
    // Stored before the two cells are written, so a database error is raised while the partner
    // cell still shows its old text.
    fcsp::StoreDifference(session().db(), rowId(row), amountKey, amount, intYear_, priceDec);
    setCell(row, unitKey, unitText);
    setCell(row, amountKey, amountText);
    value = isUnitColumn ? unitText : amountText;
}

} // namespace ledgerwick
