/*
 * Shows the documents that can be made into vouchers, lets the clerk tick them and hands the
 * ticked ones to the voucher build. LoadBillList has the list table filled, adds the digests and
 * binds the rows to the grid. Ticks live twice, in the grid and in bSel of the list table, and the
 * build works after the table has been brought up to date. Clicks write both at once; text typed
 * in the edit box goes to the grid first and reaches the table when the cursor leaves the cell or
 * on OK. setInputs has to run before the form loads, since loading already uses the conditions.
 */
#include "vouchers/FrmP.h"

#include "common/ErrorBox.h"
#include "common/Session.h"
#include "common/YearsAndPeriods.h"
#include "common/modWinUtil.h"
#include "controls/DocListGrid.h"
#include "controls/SmallControls.h"
#include "controls/Toolbar.h"
#include "controls/VouchList.h"
#include "host/HostBusiness.h"
#include "host/HostLogin.h"
#include "host/UserSettings.h"
#include "messages/MessageService.h"
#include "reference/RefEdit.h"
#include "reports/GridPrintService.h"
#include "suite/clsUniVch.h"
#include "vouchers/BillListDigests.h"
#include "vouchers/PzGenerate.h"
#include "vouchers/frmMakePz.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <memory>
#include <new>

namespace ledgerwick {

namespace {

using messages::ms;
using messages::text;

// Indexed by frmp::ListCol, so the order must follow that enum. The null entry stands at ColID,
// for which SetPPFormat writes the fixed text ID. The type name and type code share a caption, as
// do the two business type columns.
const char *const kCaptionKeys[frmp::kListCols] = {
    "Y6.Qv.DORVEL.00991", "Y6.Qv.DORVEL.00160", "Y6.Qv.DORVEL.00159", "Y6.Qv.DORVEL.00161", "Y6.Qv.DORVEL.00162",
    "Y6.Qv.DORVEL.00163", "Y6.Qv.DORVEL.00165", "Y6.Qv.DORVEL.01115", "Y6.Qv.DORVEL.00161", "Y6.Qv.DORVEL.00126",
    "Y6.Qv.DORVEL.00901", "Y6.Qv.DORVEL.00267", "Y6.Qv.DORVEL.00483", "Y6.Qv.DORVEL.00291", "Y6.Qv.DORVEL.01108",
    "Y6.Qv.DORVEL.01458", "Y6.Qv.DORVEL.01458", "Y6.Qv.DORVEL.06352", nullptr,              "Y6.Qv.DORVEL.01472",
    "Y6.Qv.DORVEL.00409"};

// What the print service reads of the list.
class ListSource : public reports::PrintSource {
public:
    // The print service holds this source through a shared pointer and may outlive the grid. The
    // QPointer turns null when the grid is destroyed, and the readers then answer 0 or an empty
    // text.
    explicit ListSource(controls::DocListGrid *g) : g_(g) {}
    int Rows() const override { return g_ ? g_->Rows() : 0; }
    int Cols() const override { return g_ ? g_->Cols() : 0; }
    int ColWidth(int c) const override { return g_ ? g_->ColWidth(c) : 0; }
    QString TextMatrix(int r, int c) const override { return g_ ? g_->TextMatrix(r, c) : QString(); }
    QString GetColKey(int c) const override { return QString::number(c); }
    bool askOutputRight() override { return g_ != nullptr; }
    QWidget *widget() const override { return g_; }

private:
    QPointer<controls::DocListGrid> g_;
};

// One store for the whole program, created empty on first use. setSettings can put another in its
// place, and settings() makes a default one if none is there.
std::shared_ptr<host::UserSettings> &settingsStore() {
    static std::shared_ptr<host::UserSettings> s;
    return s;
}

// What a build or check has for the clerk, one box after the other.
void showBuildOutcome(const modpz::Outcome &out, const QString &caption, QWidget *parent) {
    // Notices are shown in the order the build gave them. A titled one carries the caption, the
    // others pass an empty title.
    for (const modpz::Notice &n : out.notices) ms().ShowBox(n.text, n.style, n.titled ? caption : QString(), parent);
}

} // namespace

QPointer<FrmP> FrmP::instance_;

// Makes the form on the first call and hands out the same one until it unloads or is destroyed.
// The form has no parent, so no other widget deletes it.
FrmP *FrmP::Instance() {
    if (!instance_) instance_ = new FrmP();
    return instance_;
}

void FrmP::setSettings(std::shared_ptr<host::UserSettings> s) { settingsStore() = std::move(s); }

std::shared_ptr<host::UserSettings> FrmP::settings() {
    if (!settingsStore()) settingsStore() = std::make_shared<host::UserSettings>();
    return settingsStore();
}

FrmP::FrmP(QWidget *parent) : ComponentForm(QStringLiteral("FrmP"), parent) {
    SetCaption(text("Y6.Qv.Caption.FrmP"));
    setModal(true);
    wrapper_ = new controls::ZkToolbar(this);
    wrapper_->setObjectName(QStringLiteral("CTBCtrl1"));
    toolbar_ = new controls::PlainToolbar(this);
    toolbar_->setObjectName(QStringLiteral("Tlb1"));
    lblTitle_ = new controls::ZkLabel(this);
    lblTitle_->setObjectName(QStringLiteral("lblTitle"));
    lblTitle_->setCaption(text("Y6.Qv.FrmP.Title"));
    lblTitle_->setAlignment(Qt::AlignCenter);
    chkBill_ = new controls::ZkCheckBox(this);
    chkBill_->setObjectName(QStringLiteral("chkBill"));
    chkBill_->setText(text("Y6.Qv.FrmP.LinkBill"));
    grid_ = new controls::DocListGrid(this);
    grid_->setObjectName(QStringLiteral("Supp"));
    // As a child of the grid the editor is placed in the grid's own coordinates and moves with it
    // when the layout changes.
    edtNum_ = new reference::RefEdit(grid_);
    edtNum_->setObjectName(QStringLiteral("edtNum"));
    edtNum_->hide();
    pb_ = new QProgressBar(this);
    pb_->setObjectName(QStringLiteral("PB"));
    status_ = new controls::StatusBar(this);
    status_->setObjectName(QStringLiteral("StatusBar1"));
    status_->setSizeGripEnabled(false);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    lay->addWidget(wrapper_);
    lay->addWidget(toolbar_);
    lay->addWidget(lblTitle_);
    lay->addWidget(chkBill_);
    lay->addWidget(grid_, 1);
    lay->addWidget(pb_);
    lay->addWidget(status_);
    resize(900, 560);

    // Both toolbars end in RunCommand and RunMenu, so a button acts alike whichever of them is
    // visible.
    ConnectCommand(this, toolbar_, &controls::PlainToolbar::ButtonClick,
                   [this](controls::ToolButton *b) { if (b) RunCommand(b->Key()); });
    ConnectCommand(this, toolbar_, &controls::PlainToolbar::ButtonMenuClick,
                   [this](controls::ButtonMenu *m) { if (m) RunMenu(m->Key()); });
    // Kind 0 is a button and kind 1 a menu entry; other kinds are ignored.
    ConnectCommand(this, wrapper_, &controls::ZkToolbar::Click, [this](int kind, const QString &button, const QString &menu) {
        if (kind == 0) RunCommand(button);
        else if (kind == 1) RunMenu(menu);
    });
    ConnectCommand(this, grid_, &controls::DocListGrid::Click, &FrmP::onClick);
    ConnectCommand(this, grid_->horizontalHeader(), &QHeaderView::sectionClicked, &FrmP::onHeaderClick);
    ConnectCommand(this, grid_, &controls::DocListGrid::KeyPress, &FrmP::onKey);
    // The editor keeps its place while the rows move, so after a scroll it would cover another
    // document's cell.
    connect(grid_, &controls::DocListGrid::Scroll, edtNum_, &QWidget::hide);
    // a cell is committed when the cursor leaves it
    ConnectCommand(this, grid_->selectionModel(), &QItemSelectionModel::currentChanged,
                   [this](const QModelIndex &, const QModelIndex &previous) {
                       edtNum_->hide();
                       if (!previous.isValid() || previous.column() != frmp::ColSel) return;
                       // Model rows start at 0 and leave out the header, grid rows include it:
                       // model row 0 is grid row 1. The test below skips a row that is gone
                       // because the list has become shorter.
                       const int row = previous.row() + 1;
                       if (row < grid_->Rows())
                           frmp::SetDocumentTick(session().db(), listTable(), grid_->TextMatrix(row, frmp::ColVouType),
                                                 grid_->TextMatrix(row, frmp::ColVouCode), grid_->TextMatrix(row, frmp::ColID),
                                                 frmp::TickValue(grid_->TextMatrix(row, frmp::ColSel)));
                   });
    // textEdited is sent for typing alone, so the setText in onClick does not come back here.
    ConnectCommand(this, edtNum_, &QLineEdit::textEdited, [this] { onEditorChange(); });
    ConnectCommand(this, edtNum_, &reference::RefEdit::LostFocus, [this](QWidget *) { onEditorLeave(); });
}

FrmP::~FrmP() = default;

// Stores the conditions without reloading; they take effect with the next LoadBillList.
void FrmP::setInputs(const frmp::BillListInputs &in) {
    strSubWhere = in.sub;
    strEnWhere = in.en;
    strExWhere = in.ex;
    blnInvRight = in.invRight;
    strDecWhere = in.dec;
}

QString FrmP::listTable() const { return session().strBillListTable; }

void FrmP::reportError(const std::exception &e) { ShowErrorBox(e, this); }

// ---- load -------------------------------------------------------------------------------------

void FrmP::Form_Load() {
    // The order matters in places: InitToolbar leaves the wrapper shown and the plain toolbar
    // hidden, so the choice between them comes later, and the print set-up needs the title and
    // grid in place.
    ms().ApplyFormResource(this, QStringLiteral("Y6.Qv.dorvel.FrmP"));
    // from here a failing step is passed over and the load goes on
    const auto step = [](const std::function<void()> &f) {
        // Only database errors are passed over. Any other exception leaves Form_Load.
        try {
            f();
        } catch (const db::DbError &) {
        }
    };
    step([&] {
        lblTitle_->setFontName(ms().titleFontName());
        lblTitle_->setFontSize(ms().titleFontSize());
    });
    chkBill_->hide();
    chkBill_->setValue(0);
    status_->setPanelCount(2);
    setProperty("HelpContextID", HelpContextId);
    step([&] { InitToolbar(); });
    step([&] { jqStarted_ = DateOfValue(session().option(QStringLiteral("Jq"), QStringLiteral("dJqStartDate"))).isValid(); });
    status_->setPanelWidth(0, 4000 / 15);
    chkBill_->show();
    pb_->hide();
    setCursor(Qt::WaitCursor);
    // The result is not looked at: on failure the form still opens, with the reason in the status
    // bar.
    LoadBillList();
    unsetCursor();
    bool shown = true;
    // With this estimate option linking isn't offered and the box is forced to 0. If the option
    // can't be read, the box stays on show.
    step([&] {
        if (session().option(QStringLiteral("Qv"), QStringLiteral("cEstimate")).trimmed() == QStringLiteral("单到补差")) shown = false;
    });
    // Kept for ConfirmCommand, which stores the box only when it was shown. Otherwise the forced 0
    // would overwrite the clerk's saved choice.
    linkShown_ = shown;
    chkBill_->setVisible(shown);
    if (!shown) chkBill_->setValue(0);
    else chkBill_->setValue(settings()->GetSetting(QStringLiteral("Settings"), QStringLiteral("MakePzLinkBill"), QStringLiteral("0")).trimmed().toInt());
    step([&] { sepChar_ = frmp::DigestSeparator(); });
    step([&] { PreparePrint(); });
    // Style 2 shows the plain toolbar, every other style the wrapper.
    const bool plain = GetToolbarStyle() == 2;
    wrapper_->setVisible(!plain);
    toolbar_->setVisible(plain);
    wrapper_->RefreshState();
    lblTitle_->setAutoFillBackground(true);
    QPalette pal = lblTitle_->palette();
    pal.setColor(QPalette::Window, Qt::white);
    lblTitle_->setPalette(pal);
    if (session().gLogin && session().gLogin->LanguageRegion() == QLatin1String("en-US")) chkBill_->setFixedSize(4700 / 15, 800 / 15);
}

// The connection and login go in as local pointers and are written back to the session afterwards.
// The login is taken back only if it is still a HostLogin; otherwise the session keeps the one it
// had.
void FrmP::InitToolbar() {
    QVariantMap dictionary;
    std::shared_ptr<db::Connection> conn = session().gConn;
    std::shared_ptr<QObject> login = session().gLogin;
    wrapper_->InitToolbar(toolbar_, conn, login, QStringLiteral("Qv_VoucherChoose_Wj"), QStringLiteral("Qv"), dictionary);
    session().gConn = conn;
    if (auto l = std::dynamic_pointer_cast<host::HostLogin>(login)) session().gLogin = l;
    wrapper_->LoadButtons(toolbar_);
    wrapper_->show();
    toolbar_->hide();
}

// Creates the service once; a further call reuses it and sets the company, user and format anew.
void FrmP::PreparePrint() {
    if (!print_) print_ = std::make_unique<reports::GridPrintService>();
    print_->setCompanyName(GetUnitName());
    if (session().gLogin) {
        print_->setUserName(session().gLogin->cUserName());
        print_->setUserId(session().gLogin->cUserId());
        print_->setLoginDate(session().gLogin->CurDate());
    }
    print_->attach(lblTitle_, std::make_shared<ListSource>(grid_));
    print_->setDatabase(session().dbPtr());
    print_->setFunctionId(QStringLiteral("qv0401"));
    print_->LoadFormat();
}

// Clearing instance_ makes the next Instance() build a fresh form instead of returning this one.
void FrmP::Form_Unload() {
    edtNum_->hide();
    if (instance_ == this) instance_.clear();
}

// The editor has a fixed place, which no longer fits its cell once the grid has a new size.
void FrmP::resizeEvent(QResizeEvent *e) {
    ComponentForm::resizeEvent(e);
    edtNum_->hide();
}

// ---- the list ---------------------------------------------------------------------------------

void FrmP::SetPPFormat() {
    // A grid without the list's 21 columns is bound to an empty record set of that width, so the
    // captions below have columns to go into. That is also what remains on show when the query
    // finds nothing.
    if (grid_->Cols() != frmp::kListCols) {
        QStringList names;
        for (int c = 0; c < frmp::kListCols; ++c) names << QString();
        grid_->bind(db::Recordset(names, {}));
    }
    for (int c = 0; c < frmp::kListCols; ++c)
        grid_->setTextMatrix(0, c, kCaptionKeys[c] ? text(kCaptionKeys[c]) : QStringLiteral("ID"));
    // Width 0 hides these columns but keeps their cells, and the form goes on reading the type and
    // ID from them to tick and open documents.
    for (int c : {frmp::ColVouType, frmp::ColWhCode, frmp::ColRdCode, frmp::ColBusType, frmp::ColID, frmp::ColValueStyle})
        grid_->setColWidth(c, 0);
    for (int c = 0; c < grid_->Cols(); ++c)
        grid_->setColAlignment(c, (c == frmp::ColKeepDate || c == frmp::ColVouDate ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
}

bool FrmP::LoadBillList() {
    // The common way out of a failed load: puts the message in the status bar, restores the cursor
    // and returns false.
    const auto failed = [this](const QString &m) {
        status_->setPanelText(0, QString());
        status_->setPanelText(0, m);
        grid_->setCol(1);
        unsetCursor();
        return false;
    };
    try {
        SetPPFormat();
        status_->setPanelText(0, text("Y6.Qv.DORVEL.06354"));
        setCursor(Qt::WaitCursor);
        // The order is fixed: the build fills the list table, the digests are written into its
        // rows, and only then does ShowList read them. Notices are shown before the result is
        // tested, so a build that succeeded can have some too.
        const modpz::Outcome listed = modpz::MakeBillList(strSubWhere, strEnWhere, strExWhere, strDecWhere);
        showBuildOutcome(listed, Caption(), this);
        if (!listed) return failed(text("Y6.Qv.DORVEL.04539"));
        frmp::FillListDigests(session().db(), listTable(), frmp::DigestSeparator());
        ShowList();
        status_->setPanelText(0, QString());
        // The header is not counted: a grid of 6 rows reports 5. The number is that of list rows,
        // and a document with several rows counts several times.
        status_->setPanelText(0, ms().GetTextWithArgs(QStringLiteral("Y6.Qv.DORVEL.APP.02041014"), {QString::number(grid_->Rows() - 1)}));
        unsetCursor();
        // Has to stand before the general handler, because bad_alloc is itself a std::exception
        // and would be caught there.
        return true;
    } catch (const std::bad_alloc &) {
        ms().ShowBox(text("Y6.Qv.DORVEL.04537"), messages::OkOnly, text("Y6.Qv.DORVEL.04538"), this);
        return failed(text("Y6.Qv.DORVEL.04537"));
    } catch (const std::exception &e) {
        // the status bar says what failed
        return failed(text("Y6.Qv.DORVEL.04539") + QStringLiteral(" ") + ErrorText(e));
    }
}

void FrmP::ShowList() {
    db::Recordset rs = session().db().query(frmp::ListQuery(listTable()));
    if (rs.isEmpty()) return;  // the grid stays as SetPPFormat left it
    // The query gives an empty tick column whatever bSel holds, so a newly bound grid shows no
    // ticks.
    grid_->bind(std::move(rs));
    SetPPFormat();
    grid_->setRow(1);
    grid_->setColWidth(0, 500);
    // Relies on SetPPFormat having run just before: columns it set to width 0 stay hidden, the
    // rest get 1000.
    for (int col = 1; col < grid_->Cols(); ++col)
        if (grid_->ColWidth(col) > 0) grid_->setColWidth(col, 1000);
    grid_->setColWidth(grid_->Cols() - 1, 3000);
    // Must follow the loop, which has just widened this column to 1000 because SetPPFormat does
    // not hide it.
    grid_->setColWidth(frmp::ColDepCode, 0);
}

// ---- commands ---------------------------------------------------------------------------------

void FrmP::RunCommand(const QString &key) {
    if (key == QLatin1String("ButPrint") || key == QLatin1String("ButPre") || key == QLatin1String("ButOut")) {
        // Fewer than 2 rows means that there is just the header.
        if (grid_->Rows() < 2) {
            ms().ShowBox(text("Y6.Qv.DORVEL.06401"), messages::IconInfo, text("Y6.Qv.DORVEL.01947"), this);
            return;
        }
        if (!print_) PreparePrint();
        if (key == QLatin1String("ButPrint")) print_->Print();
        else if (key == QLatin1String("ButPre")) print_->Preview();
        else print_->Output();
    } else if (key == QLatin1String("Vouch")) {
        OpenSourceDocument();
    } else if (key == QLatin1String("ButSelAll") || key == QLatin1String("ButDelAll")) {
        if (grid_->Rows() < 2) return;
        const bool on = key == QLatin1String("ButSelAll");
        edtNum_->hide();
        // The table is written first, so if the statement fails the grid keeps its ticks. An
        // unticked row is 0 in the table and empty in the grid.
        frmp::SetAllTicks(session().db(), listTable(), on);
        for (int r = 1; r < grid_->Rows(); ++r) grid_->setTextMatrix(r, frmp::ColSel, on ? QStringLiteral("1") : QString());
    } else if (key == QLatin1String("Ok")) {
        ConfirmCommand();
    } else if (key == QLatin1String("Help")) {
        emit helpRequested(HelpContextId);
    } else if (key == QLatin1String("Cancel")) {
        close();
    }
}

// Menu keys are compared in lower case and mapped to the matching button keys, so print and
// preview have one road.
void FrmP::RunMenu(const QString &menuKey) {
    const QString k = menuKey.toLower();
    if (k == QLatin1String("tlbmenupreviewv11")) RunCommand(QStringLiteral("ButPre"));
    else if (k == QLatin1String("tlbmenuprintv11")) RunCommand(QStringLiteral("ButPrint"));
}

void FrmP::OpenSourceDocument() {
    if (grid_->Rows() < 2) return;
    // A cursor on the header is moved to the first document, since the header holds captions and
    // no type or code.
    if (grid_->Row() == 0) grid_->setRow(1);
    Session &s = session();
    auto viewer = std::make_shared<suite::clsUniVch>();
    db::ConnectionPtr conn = s.gConn ? s.gConn : s.dbPtr();
    const QString industrial = QStringLiteral("工业");
    viewer->Init(conn, industrial, s.gLogin);
    const QString edition = s.option(QStringLiteral("Vx"), QStringLiteral("cSysVersion"));
    const int row = grid_->Row();
    const QString t = grid_->TextMatrix(row, frmp::ColVouType);
    const QString code = grid_->TextMatrix(row, frmp::ColVouCode);
    const QString id = grid_->TextMatrix(row, frmp::ColID);
    QObject *business = s.gBusiness.get();
    // The type decides how a document is opened. 35, 22 and 66 each have a viewer call of their
    // own, 20, 21 and 65 are opened by code, and the rest go by ID where there is one.
    if (t == QLatin1String("35")) viewer->ShowDifVouchs(conn, false, QStringLiteral("按存货核算"), code);
    else if (t == QLatin1String("22")) viewer->ShowCostJustVouch(conn, code, business, edition, true);
    else if (t == QLatin1String("66")) viewer->ShowISSUEJustVouch(conn, code, business, edition, true);
    else if (t == QLatin1String("20") || t == QLatin1String("21") || t == QLatin1String("65"))
        viewer->ShowVoucherByCode(conn, industrial, t, code, s.gLogin);
    else {
        // the id column holds the document's id; a row that carries none is opened by its code
        bool hasId = false;
        const qint64 n = id.trimmed().toLongLong(&hasId);
        if (hasId) viewer->ShowVoucherById(conn, industrial, t, n, s.gLogin);
        else viewer->ShowVoucherByCode(conn, industrial, t, code, s.gLogin);
    }
    lastViewer_ = viewer->lastViewer();
}

// The form closes only when the whole confirmation went through; on failure it stays open with the
// ticks as they are. An empty list has nothing to confirm and just closes.
void FrmP::ConfirmCommand() {
    if (grid_->Rows() <= 1) {
        close();
        return;
    }
    edtNum_->hide();
    // the tick being typed reaches the table first
    if (grid_->Col() == frmp::ColSel && grid_->Row() >= 1)
        frmp::SetDocumentTick(session().db(), listTable(), grid_->TextMatrix(grid_->Row(), frmp::ColVouType),
                              grid_->TextMatrix(grid_->Row(), frmp::ColVouCode), grid_->TextMatrix(grid_->Row(), frmp::ColID),
                              frmp::TickValue(grid_->TextMatrix(grid_->Row(), frmp::ColSel)));
    if (!ConfirmSelection()) return;
    // Comes after ConfirmSelection, which has already reloaded that form's grid, so the offer
    // rests on the new lines.
    if (frmMakePz::HasInstance()) frmMakePz::Instance()->offerGeneration();
    if (linkShown_)
        settings()->SaveSetting(QStringLiteral("Settings"), QStringLiteral("MakePzLinkBill"), QString::number(chkBill_->Value()));
    close();
}

// Returns true when the build succeeded and an open frmMakePz, if there is one, could reload.
// False keeps this form open.
bool FrmP::ConfirmSelection() {
    const bool link = chkBill_->Value() != 0;
    try {
        // selection, checks and lines as one unit. The build may take a while on a large
        // selection: its steps go to the status bar.
        setCursor(Qt::WaitCursor);
        // Used for its deleter alone: it restores the cursor on every way out, exceptions
        // included, and does not delete the form.
        const std::unique_ptr<FrmP, void (*)(FrmP *)> busy(this, [](FrmP *f) { f->unsetCursor(); });
        const modpz::Outcome built = modpz::ConfirmSelection(link, [this](int done, int total) {
            status_->setPanelText(0, ms().GetTextWithArgs(QStringLiteral("Y6.Qv.FrmP.Building"),
                                                          {QString::number(done), QString::number(total)}));
            // repaint draws at once. update would wait for the event loop, which does not run
            // while the build is busy here.
            status_->repaint();
        });
        showBuildOutcome(built, Caption(), this);
        if (!built) {
            status_->setPanelText(0, QString());
            return false;
        }
        // HasInstance is asked first because this form can be used without frmMakePz open. The
        // link flag is set before the reload so that it already holds then.
        if (frmMakePz::HasInstance()) {
            frmMakePz *wb = frmMakePz::Instance();
            wb->blnLinkBill = link;
            if (!wb->ReLoadGrid()) return false;
        }
        // with no line at all the generation can't be reached, so the documents that made
        // none are named here
        const PzContext ctx = PzContext::fromSession();
        if (!PzHasLines(ctx))
            if (std::optional<PzMessage> m = PzNotVoucheredMessage(ctx)) ms().ShowBox(m->text, m->style, Caption(), this);
        return true;
    } catch (const std::bad_alloc &) {
        ms().ShowBox(text("Y6.Qv.DORVEL.06100"), messages::OkOnly, text("Y6.Qv.DORVEL.04538"), this);
        return false;
    } catch (const std::exception &e) {
        reportError(e);
        return false;
    }
}

// ---- ticking ----------------------------------------------------------------------------------

// Writes text into column col of every row of the same document as row (by the identity
// TickDocument uses, so that grid and table agree).
void FrmP::setSameDocument(int row, int col, const QString &value) {
    // For types 24 and 30 the ID is the key, for the others the code. A code found on three rows
    // of one type changes all three; the same code under another type is left alone.
    const QString type = grid_->TextMatrix(row, frmp::ColVouType);
    const bool line = frmp::IsLineDocument(type);
    const QString key = grid_->TextMatrix(row, line ? frmp::ColID : frmp::ColVouCode);
    const int keyCol = line ? frmp::ColID : frmp::ColVouCode;
    grid_->setTextMatrix(row, col, value);
    for (int i = 1; i < grid_->Rows(); ++i)
        if (grid_->TextMatrix(i, frmp::ColVouType) == type && grid_->TextMatrix(i, keyCol) == key)
            grid_->setTextMatrix(i, col, value);
}

void FrmP::TickDocument(int row) {
    if (row < 1 || row >= grid_->Rows()) return;
    // Any text counts as ticked, whatever its number: a cell with 3 is cleared and the table gets
    // 0, while an empty cell becomes 1 in both.
    const bool ticked = !grid_->TextMatrix(row, frmp::ColSel).isEmpty();
    const int n = ticked ? 0 : 1;
    try {
        // The table goes first. If it can't be written, the error is shown and the grid stays
        // unchanged, so the two still agree.
        frmp::SetDocumentTick(session().db(), listTable(), grid_->TextMatrix(row, frmp::ColVouType),
                              grid_->TextMatrix(row, frmp::ColVouCode), grid_->TextMatrix(row, frmp::ColID), n);
    } catch (const std::exception &e) {
        reportError(e);
        return;
    }
    setSameDocument(row, frmp::ColSel, n ? QStringLiteral("1") : QString());
}

void FrmP::onHeaderClick(int col) {
    if (grid_->Rows() < 2) return;
    // Sorting moves the rows, and an open editor would then stand over a different document.
    edtNum_->hide();
    grid_->Sort(col, true);
}

void FrmP::onClick() {
    const int row = grid_->Row();
    if (row == 0 || grid_->Rows() < 2 || row >= grid_->Rows()) return;
    // A click outside the tick column switches the document on or off. In the tick column it never
    // clears: an empty cell is ticked first, then the editor opens on the value.
    if (grid_->Col() != frmp::ColSel) {
        TickDocument(row);
        return;
    }
    if (grid_->TextMatrix(row, frmp::ColSel).isEmpty()) TickDocument(row);
    // the editor over the tick cell
    const QRect cell = grid_->CellRect(row, frmp::ColSel);
    // Remembered because the editor's signals can arrive after the current row has changed.
    editRow_ = row;
    edtNum_->setGeometry(cell.adjusted(2, 2, 0, 3));
    edtNum_->setText(grid_->TextMatrix(row, frmp::ColSel));
    edtNum_->show();
    edtNum_->raise();
    edtNum_->setFocus();
    edtNum_->selectAll();
}

void FrmP::onKey(int &key) {
    // 32 is the space bar. It switches the tick only on rows whose cWhName is empty.
    if (key != 32) return;
    const int row = grid_->Row();
    if (row >= 1 && row < grid_->Rows() && grid_->TextMatrix(row, frmp::ColWhName).isEmpty()) TickDocument(row);
}

void FrmP::onEditorChange() {
    // The row is checked again because the list may have become shorter since the editor opened.
    // Typed text goes to the grid as it stands; TickValue turns it into a number when it is
    // written to the table, so "2x" is stored as 2.
    if (editRow_ < 1 || editRow_ >= grid_->Rows()) return;
    setSameDocument(editRow_, frmp::ColSel, edtNum_->text());
}

void FrmP::onEditorLeave() {
    // Spreads the grid's own text, not the editor's, over the document's rows once more. The table
    // isn't written here; that is left to the cursor change or to ConfirmCommand.
    edtNum_->hide();
    if (editRow_ < 1 || editRow_ >= grid_->Rows()) return;
    setSameDocument(editRow_, frmp::ColSel, grid_->TextMatrix(editRow_, frmp::ColSel));
}

} // namespace ledgerwick
