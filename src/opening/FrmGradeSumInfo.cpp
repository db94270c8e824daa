/*
 * Shows the rows of one class-grade summary in a locked grid and lets the user change the grade
 * range, print, preview, export or go back to the conditions. The load builds toolbar, grid, print
 * service and table head in that order, as the later steps use what the earlier ones made. A
 * change in either grade list goes through gradeChanged, which reads the rows again with GetData
 * and then sets the visible columns with RefreshGrid. Both toolbars and the F3 key end in the same
 * command handlers. Virtual methods supply titles, columns, rows and the open flag.
 */
#include "opening/FrmGradeSumInfo.h"

#include "common/ErrorBox.h"
#include "common/Session.h"
#include "common/modWinUtil.h"
#include "controls/BusyCursor.h"
#include "controls/KeyHook.h"
#include "controls/SmallControls.h"
#include "controls/SuperGrid.h"
#include "controls/Toolbar.h"
#include "controls/VouchList.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "opening/GradeSum.h"
#include "opening/QcSumStore.h"
#include "reports/GridPrintService.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace ledgerwick {

namespace {

using messages::ms;
using messages::text;
using gradesum::kDetail;
constexpr int kF3 = controls::ZkKeyHook::kF3, kF9 = controls::ZkKeyHook::kF9;

using controls::BusyCursor;

} // namespace

FrmGradeSumInfo::FrmGradeSumInfo(const QString &className, QWidget *parent) : ComponentForm(className, parent), defNames_(17) {
    auto label = [this](const char *name) {
        auto *l = new controls::ZkLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    tb_ = new controls::PlainToolbar(this);
    tb_->setObjectName(QStringLiteral("TB"));
    ctb_ = new controls::ZkToolbar(this);
    ctb_->setObjectName(QStringLiteral("CTBCtrl1"));
    label1_ = label("Label1");
    label1_->setAlignment(Qt::AlignCenter);
    lblWh_ = label("lblWh");
    lblGrade_ = label("lblGrade");
    lblGrade_->setCaption(text("Y6.Qv.kovin.FrmQcSumInfo.lblGrade"));
    lblLine_ = label("lblLine");
    lblLine_->setCaption(QStringLiteral("—"));
    cboGradeFrom_ = new QComboBox(this);
    cboGradeFrom_->setObjectName(QStringLiteral("cboGradeFrom"));
    cboGradeTo_ = new QComboBox(this);
    cboGradeTo_->setObjectName(QStringLiteral("cboGradeTo"));
    grid_ = new controls::SuperGrid(this);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->setLocked(true);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("Picture1_0"));
    auto *topLay = new QVBoxLayout(top);
    topLay->addWidget(label1_);
    auto *conditions = new QHBoxLayout;
    conditions->addWidget(lblWh_);
    conditions->addSpacing(32);
    conditions->addWidget(lblGrade_);
    conditions->addWidget(cboGradeFrom_);
    conditions->addWidget(lblLine_);
    conditions->addWidget(cboGradeTo_);
    conditions->addStretch(1);
    topLay->addLayout(conditions);
    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Picture1_1"));
    bottom->setFixedHeight(500 / controls::SuperGrid::kTwipsPerPixel);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(ctb_);
    lay->addWidget(tb_);
    lay->addWidget(top);
    lay->addWidget(grid_, 1);
    lay->addWidget(bottom);
    resize(1000, 640);

    ConnectCommand(this, cboGradeFrom_, &QComboBox::activated, [this](int i) { cboGradeFrom_Click(i); });
    ConnectCommand(this, cboGradeTo_, &QComboBox::activated, [this](int i) { cboGradeTo_Click(i); });
    ConnectCommand(this, tb_, &controls::PlainToolbar::ButtonClick, &FrmGradeSumInfo::TB_ButtonClick);
    ConnectCommand(this, tb_, &controls::PlainToolbar::ButtonMenuClick, &FrmGradeSumInfo::TB_ButtonMenuClick);
    ConnectCommand(this, ctb_, &controls::ZkToolbar::Click, &FrmGradeSumInfo::CTBCtrl1_ButtonClick);
    auto *hook = new controls::ZkKeyHook(this);
    hook->setKeys({kF3, kF9});
    // The key code is passed by reference, and setting it to 0 marks the key as used. Whether it
    // is F9 is noted before the handler runs, since the handler may change the code. Keys that
    // arrive before the load are ignored, as the load sets up the toolbar and grid they work on.
    ConnectCommand(this, hook, &controls::ZkKeyHook::KeyDown, [this](int &code, int shift, QObject *) {
        if (!isLoaded()) return;
        const bool calculator = code == kF9;
        ZkKeyHookCtrlPre_KeyDown(code, shift);
        if (calculator) code = 0;  // the calculator has the key
    });
}

FrmGradeSumInfo::~FrmGradeSumInfo() = default;

// Does nothing when the load did not run or Form_Unload has already cleared the flag, so the flag
// is not cleared a second time.
void FrmGradeSumInfo::clearFlagIfNotUnloaded() {
    if (!unloaded_ && isLoaded()) setOpenFlag(false);
}

void FrmGradeSumInfo::Load() { loadNow(); }

// One row is the heading alone. Redraw is switched back on here because GetData leaves it off, and
// after a failed display RefreshGrid may not have run to do it.
void FrmGradeSumInfo::ShowNoFigures() {
    grid_->setRows(1);
    grid_->setRedraw(true);
}

// The width flag drops before close, so that code run by the closing already reads false from
// keepWidths().
void FrmGradeSumInfo::Discard() {
    keepWidths_ = false;
    close();
}

// ---- load and unload -------------------------------------------------------------------------

void FrmGradeSumInfo::Form_Load() {
    ms().ApplyFormResource(this, QStringLiteral("Y6.Qv.kovin.") + objectName());
    setOpenFlag(true);
    SetCaption(titleText());
    label1_->setCaption(titleText());
    label1_->setFontName(ms().titleFontName());
    label1_->setFontSize(ms().titleFontSize());
    InitToolbar();
    setWindowState(windowState() | Qt::WindowMaximized);
    InitGrid();
    // InitPrint must come before SetTableHead, which writes the warehouse line into print_, and
    // InitGrid must come before both so that rows read during the load find their columns.
    InitPrint();
    SetTableHead();
    // While bFirstShow is true, the grade handlers called by SetTableHead set widths but read no
    // rows. Dropping it here makes later grade changes read the table.
    bFirstShow = false;
    const bool plain = GetToolbarStyle() == 2;
    ctb_->LoadButtons(tb_);
    ctb_->setVisible(!plain);
    tb_->setVisible(plain);
    ctb_->RefreshState();
}

void FrmGradeSumInfo::InitToolbar() {
    QVariantMap dictionary;
    std::shared_ptr<db::Connection> conn = session().gConn;
    std::shared_ptr<QObject> login = session().gLogin;
    // The connection and login go in as local copies and are then put back into the session. The
    // login is put back only if it is a HostLogin; otherwise the session keeps the one it has.
    ctb_->InitToolbar(tb_, conn, login, toolbarId(), QStringLiteral("Qv"), dictionary);
    session().gConn = conn;
    if (auto l = std::dynamic_pointer_cast<host::HostLogin>(login)) session().gLogin = l;
    ctb_->setBusiness(session().gBusiness);
    ctb_->LoadButtons(tb_);
    for (const char *key : {"Save", "Close"})
        if (controls::ToolButton *b = tb_->Button(QString::fromLatin1(key))) b->setVisible(false);
    ctb_->RefreshView();
    ctb_->RefreshState();
}

// Runs its work once, however often it is called. unloadWork goes first, while the open flag is
// still set, and must handle its own errors: an exception from it would skip the lines that clear
// the flag.
void FrmGradeSumInfo::Form_Unload() {
    if (unloaded_) return;
    unloadWork();
    unloaded_ = true;
    ctb_->setBusiness(nullptr);
    setOpenFlag(false);
}

void FrmGradeSumInfo::ExitForm(int &, int &) { close(); }

// ---- grid ------------------------------------------------------------------------------------

void FrmGradeSumInfo::GetInvDefName(QVector<QString> &strInvDefName) {
    const qcsum::DefNames read = qcsum::ReadInvDefNames(session().db());
    if (strInvDefName.size() < 17) strInvDefName.resize(17);
    // Slots 1 to 16 hold the names and slot 0 stays unused. An empty name read from the database
    // leaves the caller's entry as it was.
    for (int i = 1; i <= 16; ++i)
        if (!read[i].isEmpty()) strInvDefName[i] = read[i];
}

void FrmGradeSumInfo::InitGrid() {
    defNames_ = QVector<QString>(17);
    GetInvDefName(defNames_);
    const int n = qcsum::NamedCount(defNames_);
    controls::SuperGrid &g = *grid_;
    const QStringList values = valueCaptions();
    // Column 0 is the blank margin, 1 to 3 are the class columns, 4 to 7 the fixed item columns,
    // then come n named item columns and the value columns. With n = 2 and three values there are
    // 13 columns: lastItemCol_ is 9 and the values stand in 10 to 12. NamedCount must agree with
    // the number of non-empty names added below, or captions and columns would shift apart.
    g.setCols(8 + n + int(values.size()));
    g.setRows(1);
    QStringList captions{QString()};
    for (const char *key : {"Y6.Qv.Kovin.00296", "Y6.Qv.Kovin.00297", "Y6.Qv.Kovin.00298", "Y6.Qv.Kovin.00130", "Y6.Qv.Kovin.00131",
                            "Y6.Qv.Kovin.00042", "Y6.Qv.Kovin.00044"})
        captions << text(key);
    for (int i = 1; i <= 16; ++i)
        if (!defNames_[i].isEmpty()) captions << defNames_[i];
    lastItemCol_ = 7 + n;
    captions << values;
    for (int c = 0; c < g.Cols(); ++c) {
        g.setTextMatrix(0, c, captions.value(c));
        g.setColWidth(c, c == 0 ? 300 : columnWidth());
        g.setColAlignment(c, c <= lastItemCol_ ? 1 : 7);
    }
}

void FrmGradeSumInfo::InitPrint() {
    // The service is made once and reset on a repeated call, so settings of an earlier load do not
    // linger. Without a session login the user fields stay as Reset left them; a login without a
    // name prints its id.
    if (!print_) print_ = new reports::GridPrintService(this);
    reports::GridPrintService &p = *print_;
    p.Reset();
    p.setCompanyName(GetUnitName());
    if (session().gLogin) {
        const host::HostLogin &l = *session().gLogin;
        p.setUserName(l.cUserName().isEmpty() ? l.cUserId() : l.cUserName());
        p.setUserId(l.cUserId());
        p.setLoginDate(l.CurDate());
    }
    p.attach(label1_, grid_);
    p.setDatabase(session().dbPtr());
    p.setFunctionId(functionId());
    p.LoadFormat();
}

QString FrmGradeSumInfo::DispStyle() const { return gradesum::DispStyle(InvGradeF, InvGradeT); }

// Reads first and clears afterwards, so a failing read raises with the old rows still in the grid.
// An empty result shows a message and leaves the heading alone. Redraw stays off on each of these
// paths until RefreshGrid turns it on.
void FrmGradeSumInfo::GetData() {
    BusyCursor busy;
    controls::SuperGrid &g = *grid_;
    g.setRedraw(false);
    const db::Recordset rs = readRows();
    g.setRows(1);
    if (rs.isEmpty()) {
        ms().ShowBox(text("Y6.Qv.Kovin.00269"), messages::IconWarning, Caption(), this);
        return;
    }
    const QStringList money = moneyCaptions();
    QVector<bool> isMoney(g.Cols() + 1, false);
    // Money columns are found by comparing heading texts, so the strings from moneyCaptions() must
    // match those from valueCaptions() exactly.
    for (int c = 1; c < g.Cols(); ++c) isMoney[c] = money.contains(g.TextMatrix(0, c));
    QVector<controls::SuperRow> rows;
    rows.reserve(rs.RecordCount());
    for (const auto &record : rs.rows()) {
        controls::SuperRow row;
        QStringList &cells = row.cells();
        cells.reserve(g.Cols());
        cells << QString();
        // Field k of a record lands in column k + 1, because column 0 is the margin. Fields beyond
        // the last column are dropped, a short record is padded with blanks below, and a null
        // stays blank even in a money column.
        for (int k = 0; k < record.size() && k + 1 < g.Cols(); ++k) {
            const QVariant v = record[k];
            QString cell = v.isNull() ? QString() : v.toString().trimmed();
            if (!v.isNull() && isMoney[k + 1]) cell = qcsum::FormatMoney(v);
            cells << cell;
        }
        while (cells.size() < g.Cols()) cells << QString();
        rows << row;
    }
    g.AppendRows(std::move(rows));
    DataConvert();
}

void FrmGradeSumInfo::DataConvert() {
    // Item rows carry the grade after the last class grade: with three class grades, a "4" in
    // column 1 becomes the detail word.
    const QString itemGrade = QString::number(grades_ + 1);
    const QString word = ms().GetGroupText(QStringLiteral("Qv.Term"), kDetail);
    for (int r = 1; r < grid_->Rows(); ++r)
        if (grid_->TextMatrix(r, 1) == itemGrade) grid_->setTextMatrix(r, 1, word);
}

void FrmGradeSumInfo::SetTableHead() {
    const QString label = text("Y6.Qv.Kovin.00306");
    const QString names = warehouseNames_.join(QLatin1Char(','));
    lblWh_->setCaption(label + names);
    print_->clearConditionLines();
    print_->addConditionLine(label, names);
    for (QComboBox *cbo : {cboGradeFrom_, cboGradeTo_}) {
        cbo->clear();
        // List position g - 1 stands for grade g, and the last position for the item rows. With
        // three grades, positions 0 to 2 are the classes and 3 is detail, so setGrades must be
        // called before the load.
        for (int g = 1; g <= grades_; ++g) cbo->addItem(QString::number(g));
        cbo->addItem(ms().GetGroupText(QStringLiteral("Qv.Term"), kDetail));
    }
    cboGradeFrom_->setCurrentIndex(invGradeFrom);
    // QComboBox emits activated for the user's choices, not for setCurrentIndex, so the handler is
    // called by hand to set InvGradeF and refresh the view.
    cboGradeFrom_Click(invGradeFrom);
    cboGradeTo_->setCurrentIndex(invGradeTo);
    cboGradeTo_Click(invGradeTo);
}

void FrmGradeSumInfo::cboGradeFrom_Click(int index) {
    if (index < 0) return;
    // The range may shrink to one grade but not turn round. A refused choice puts the list back to
    // the old position, which does not call this handler again.
    if (index > invGradeTo) {
        warn("Y6.Qv.Kovin.00236");
        cboGradeFrom_->setCurrentIndex(invGradeFrom);
        return;
    }
    invGradeFrom = index;
    // The group entry behind the shown word is kept, not the word itself, since DispStyle derives
    // the column view from these two values.
    InvGradeF = ms().GroupEntry(QStringLiteral("Qv.Term"), cboGradeFrom_->itemText(index));
    gradeChanged();
}

void FrmGradeSumInfo::cboGradeTo_Click(int index) {
    if (index < 0) return;
    if (index < invGradeFrom) {
        warn("Y6.Qv.Kovin.00237");
        cboGradeTo_->setCurrentIndex(invGradeTo);
        return;
    }
    invGradeTo = index;
    InvGradeT = ms().GroupEntry(QStringLiteral("Qv.Term"), cboGradeTo_->itemText(index));
    gradeChanged();
}

void FrmGradeSumInfo::gradeChanged() {
    try {
        if (!bFirstShow) GetData();
    } catch (const std::exception &e) {
        ShowErrorBox(e, this);
    }
    // Runs after a failed read too, because GetData may have left redraw off.
    RefreshGrid();
}

void FrmGradeSumInfo::RefreshGrid() {
    controls::SuperGrid &g = *grid_;
    // Widths are restored before some are set to 0, since the previous grade range may have hidden
    // other columns. Detail style hides the class columns 1 to 3, the class-grade style hides the
    // item columns 4 to lastItemCol_, and a mixed range shows both.
    g.setColWidth(0, 300);
    for (int c = 1; c < g.Cols(); ++c) g.setColWidth(c, columnWidth());
    const QString style = DispStyle();
    if (style == kDetail) {
        for (int c = 1; c <= 3; ++c) g.setColWidth(c, 0);
    } else if (style == QStringLiteral("级次")) {
        for (int c = 4; c <= lastItemCol_; ++c) g.setColWidth(c, 0);
    }
    g.scrollToTop();
    g.setRedraw(true);
}

// ---- commands --------------------------------------------------------------------------------

void FrmGradeSumInfo::warn(const char *key) { ms().ShowBox(text(key), messages::IconWarning, Caption(), this); }

void FrmGradeSumInfo::CTBCtrl1_ButtonClick(int kind, const QString &buttonKey, const QString &menuKey) {
    controls::ToolButton *b = tb_->Button(buttonKey);
    if (!b) return;
    if (kind == 0) TB_ButtonClick(b);
    else if (kind == 1)
        if (controls::ButtonMenu *m = b->Menu(menuKey)) TB_ButtonMenuClick(m);
}

void FrmGradeSumInfo::TB_ButtonClick(controls::ToolButton *button) {
    if (!button) return;
    const QString key = button->Key();
    // Help is posted as an F1 key press, so it takes the same route as the key and is handled
    // after this click has returned.
    if (key == QLatin1String("Help")) QApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
    else if (key == QLatin1String("Print")) PrintCommand(false);
    else if (key == QLatin1String("OutPut")) OutputCommand();
    else if (key == QLatin1String("Query")) QueryCommand();
    else if (key == QLatin1String("Close")) close();
}

void FrmGradeSumInfo::TB_ButtonMenuClick(controls::ButtonMenu *entry) {
    if (!entry) return;
    const QString key = entry->Key().toLower();
    if (key == QLatin1String("tlbmenupreviewv11")) PrintCommand(true);
    else if (key == QLatin1String("tlbmenuprintv11")) PrintCommand(false);
}

void FrmGradeSumInfo::PrintCommand(bool preview) {
    // Fewer than two rows means the heading stands alone and there is nothing to print.
    if (grid_->Rows() < 2) {
        warn(preview ? "Y6.Qv.Kovin.00060" : "Y6.Qv.Kovin.00059");
        return;
    }
    if (preview) print_->Preview();
    else print_->Print();
}

void FrmGradeSumInfo::OutputCommand() {
    if (grid_->Rows() < 2) {
        warn("Y6.Qv.Kovin.00061");
        return;
    }
    print_->Output();
}

void FrmGradeSumInfo::ZkKeyHookCtrlPre_KeyDown(int &keyCode, int shift) {
    // F3 is taken by setting its code to 0, except with shift value 2, when the key passes
    // through. The F9 code is left as it is here and cleared by the caller in the constructor.
    if (keyCode == kF3 && shift != 2) {
        keyCode = 0;
        if (controls::ToolButton *b = tb_->Button(QStringLiteral("Query"))) TB_ButtonClick(b);
    } else if (keyCode == kF9) {
        ShowCalculator(nullptr, width() * controls::SuperGrid::kTwipsPerPixel, height() * controls::SuperGrid::kTwipsPerPixel);
    }
}

} // namespace ledgerwick
