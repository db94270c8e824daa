/*
 * Drives the entry window for opening balances, one year and one warehouse at a time. Loading
 * reads the options, lays out the grid columns from the tables below, fills the selection lists
 * and tries for the lock without which the window stays read-only. Choosing a year rebuilds the
 * query and empties the warehouse choice; choosing a warehouse fills the grid and settles whether
 * its rows may be edited. Both first end the edit under way and step back if the row may not be
 * left. editable_, unsaved_ and gridWhCode_ describe the rows in the grid and are reset by both;
 * closing releases the two function locks.
 */
#include "opening/frmInitInput.h"

#include "common/FunctionLocks.h"

#include "common/Session.h"
#include "common/YearsAndPeriods.h"
#include "common/modRights.h"
#include "common/modWinUtil.h"
#include "controls/SmallControls.h"
#include "controls/SuperGrid.h"
#include "controls/Toolbar.h"
#include "db/DbError.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "opening/InitInputStore.h"
#include "opening/QcGrid.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHash>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ledgerwick {

namespace {

using messages::ms;
using messages::text;

// What the layout needs of one user-defined item.
struct UserItem {
    QString caption;  // its name, else its generic label
    // True for a non-empty name only; the column of an unnamed item gets width 0.
    bool named = false;
    // Filled for items of type 文本 only; 0 leaves the length from the column's own rule in force.
    int textLength = 0;
};

// Keyed by the trimmed item id, the two-digit form that itemIdOf returns. The query's fields are
// read by position: id, generic label, name, type, length.
QHash<QString, UserItem> userItems() {
    QHash<QString, UserItem> items;
    const db::Recordset rs = qc::userDefItems(session().db());
    for (const auto &row : rs.rows()) {
        UserItem u;
        const QVariant name = row.value(2);
        u.named = !name.isNull() && !name.toString().isEmpty();
        u.caption = name.isNull() ? row.value(1).toString() : name.toString();
        if (row.value(3).toString() == QStringLiteral("文本")) u.textLength = row.value(4).toInt();
        items.insert(row.value(0).toString().trimmed(), u);
    }
    return items;
}

// Pads to two digits, so 7 becomes 07 and 12 stays 12.
QString id2(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// The user-defined or free item of a column, "" for columns without one.
QString itemIdOf(int col) {
    // Both tables are indexed from the first column of their range: column 6 gives 20 and column
    // 15 gives 35; column 16 gives 17 and column 31 gives 64. A change to a range needs the
    // matching change in its table.
    static const int free[] = {20, 21, 28, 29, 30, 31, 32, 33, 34, 35};
    static const int inv[] = {17, 18, 19, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64};
    if (col >= 6 && col <= 15) return id2(free[col - 6]);
    if (col >= 16 && col <= 31) return id2(inv[col - 16]);
    // The later blocks are plain offsets: column 56 gives 01 and 65 gives 10, column 66 gives 36,
    // column 72 gives 22.
    if (col >= 56 && col <= 65) return id2(col - 55);
    if (col >= 66 && col <= 71) return id2(col - 30);
    if (col >= 72 && col <= 77) return id2(col - 50);
    if (col >= 78 && col <= 92) return id2(col - 36);
    return {};
}

// Null means the column has no fixed heading; InitGridColumns then takes AUTOID or the item's
// caption. Columns 89 to 92 have a fixed heading, yet their width still depends on the item being
// named.
const char *captionKey(int col) {
    static const QHash<int, const char *> keys = {
        {0, "Y6.Qv.Kovin.00462"}, {1, "Y6.Qv.Kovin.00130"}, {2, "Y6.Qv.Kovin.00131"}, {3, "Y6.Qv.Kovin.00132"},
        {4, "Y6.Qv.Kovin.00042"}, {5, "Y6.Qv.Kovin.00044"}, {32, "Y6.Qv.Kovin.00468"}, {33, "Y6.Qv.Kovin.00469"},
        {34, "Y6.Qv.Opening.Col.UnitCost"}, {35, "Y6.Qv.Opening.Col.Amount"}, {36, "Y6.Qv.Y671.00350"},
        {37, "Y6.Qv.Y671.00351"}, {38, "Y6.Qv.Kovin.00476"}, {39, "Y6.Qv.Kovin.00477"}, {40, "Y6.Qv.Kovin.00478"},
        {41, "Y6.Qv.Kovin.00479"}, {42, "Y6.Qv.Kovin.00480"}, {43, "Y6.Qv.Kovin.00481"}, {44, "Y6.Qv.Kovin.00482"},
        {45, "Y6.Qv.Kovin.00036"}, {46, "Y6.Qv.Kovin.00484"}, {47, "Y6.Qv.Kovin.00027"}, {48, "Y6.Qv.Kovin.00486"},
        {49, "Y6.Qv.Kovin.00145"}, {50, "Y6.Qv.Kovin.00488"}, {51, "Y6.Qv.Kovin.00024"}, {52, "Y6.Qv.Kovin.00490"},
        {53, "Y6.Qv.Kovin.00491"}, {54, "Y6.Qv.Kovin.00032"}, {55, "Y6.Qv.Kovin.00147"}, {89, "Y6.Qv.Y671.00352"},
        {90, "Y6.Qv.Y671.00353"}, {91, "Y6.Qv.Y671.00354"}, {92, "Y6.Qv.Y671.00355"}};
    return keys.value(col, nullptr);
}

// Input rules of a column: length, button (1 lookup, 3 date), input kind, numeric set-up.
struct ColRule {
    // 0 means InitGridColumns sets no maximum length.
    int len = 0;
    int button = 0;
    int input = 0;
    char numeric = 0;  // Q, P, A, N (six decimals), I (whole)
    bool right = false;
};

// The switch is asked first and overrides the ranges after it: column 62 lies within 56 to 87 but
// gets the numeric rule, not the lookup one. Columns that neither the switch nor a range names,
// such as 26 and 27, end up as plain text of 120 characters.
ColRule ruleOf(int col) {
    auto lookup = [](int len) { return ColRule{len, 1, 1, 0, false}; };
    const ColRule date{10, 3, 5, 0, false};
    const ColRule plain{120, 0, 0, 0, false};
    const ColRule none{};
    const ColRule n6{0, 0, 0, 'N', false};
    const ColRule whole{0, 0, 0, 'I', false};
    switch (col) {
    case 0: return ColRule{30, 0, 1, 0, false};
    case 1: return lookup(60);
    case 28: case 62: case 71: case 76: case 77: return n6;
    case 29: case 60: case 70: case 84: case 85: return whole;
    case 30: case 31: case 38: case 40: case 43: case 59: case 61: case 86: case 87: return date;
    case 33: return ColRule{0, 0, 4, 'Q', true};
    case 34: return ColRule{0, 0, 4, 'P', false};
    case 35: return ColRule{0, 0, 4, 'A', true};
    case 36: case 37: return ColRule{0, 0, 0, 0, true};
    // An all-zero rule, so these two get no maximum length, unlike plain text.
    case 47: case 53: return none;
    case 44: case 46: case 48: case 50: case 52: case 54: return lookup(120);
    case 89: case 90: case 91: case 92: return ColRule{0, 0, 4, 'A', true};
    default: break;
    }
    if (col >= 6 && col <= 15) return lookup(60);
    if ((col >= 16 && col <= 25) || (col >= 56 && col <= 87)) return lookup(120);
    return plain;
}

} // namespace

// A QPointer, so a window destroyed in any way reads as null here and Instance builds a new one.
QPointer<frmInitInput> frmInitInput::instance_;

frmInitInput::frmInitInput(QWidget *parent) : ComponentForm(QStringLiteral("frmInitInput"), parent) {
    SetCaption(text("Y6.Qv.Kovin.00532"));
    auto label = [this](const char *name) {
        auto *l = new controls::ZkLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    toolbar_ = new controls::PlainToolbar(this);
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    wrapper_ = new controls::ZkToolbar(this);
    wrapper_->setObjectName(QStringLiteral("CTBCtrl1"));
    lblTitle_ = label("lblTitle");
    lblTitle_->setAlignment(Qt::AlignCenter);
    lblYear_ = label("lblYear");
    cmbYear_ = new QComboBox(this);
    cmbYear_->setObjectName(QStringLiteral("cmbYear"));
    label1_ = label("Label1");
    cboWh_ = new QComboBox(this);
    cboWh_->setObjectName(QStringLiteral("cboWh"));
    cboWh_->setMinimumContentsLength(24);
    label2_ = label("Label2");
    label2_->setMinimumWidth(200);
    label5_ = label("label5");
    txtInvCls_ = new QLineEdit(this);
    txtInvCls_->setObjectName(QStringLiteral("txtInvCls"));
    txtType_ = label("txtType");
    cboType_ = new QComboBox(this);
    cboType_->setObjectName(QStringLiteral("cboType"));
    label4_[0] = label("Label4_0");
    label4_[1] = label("Label4_1");
    lblLock_ = label("lblLock");
    lblLock_->hide();
    grid_ = new controls::SuperGrid(this);
    grid_->setObjectName(QStringLiteral("Grid"));

    // The toolbar on top, the selections in two rows, the grid takes the rest.
    auto *top = new QGridLayout;
    top->setContentsMargins(6, 4, 6, 4);
    top->addWidget(lblYear_, 0, 0);
    top->addWidget(cmbYear_, 0, 1);
    top->addWidget(label5_, 0, 2);
    top->addWidget(txtInvCls_, 0, 3);
    top->addWidget(label1_, 1, 0);
    top->addWidget(cboWh_, 1, 1);
    top->addWidget(label2_, 1, 2);
    top->addWidget(txtType_, 1, 3);
    top->addWidget(cboType_, 1, 4);
    top->setColumnStretch(5, 1);
    auto *totals = new QHBoxLayout;
    totals->setContentsMargins(6, 2, 6, 2);
    totals->addWidget(lblLock_);
    totals->addStretch(1);
    totals->addWidget(label4_[0]);
    totals->addSpacing(24);
    totals->addWidget(label4_[1]);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(wrapper_);
    lay->addWidget(toolbar_);
    lay->addWidget(lblTitle_);
    lay->addLayout(top);
    lay->addWidget(grid_, 1);
    lay->addLayout(totals);
    resize(1000, 640);

    // activated fires only when the user picks an entry, so setCurrentIndex in the code below does
    // not start a refill. currentTextChanged fires for both, which keeps the session's warehouse
    // code in step when the code moves the selection.
    ConnectCommand(this, cboWh_, &QComboBox::activated, [this] { cboWh_Click(); });
    connect(cboWh_, &QComboBox::currentTextChanged, this, [this] { cboWh_SyncCode(); });
    ConnectCommand(this, cmbYear_, &QComboBox::activated, [this] { cmbYear_Click(); });
    InitRowEditing();
}

frmInitInput::~frmInitInput() = default;

frmInitInput *frmInitInput::Instance() {
    if (!instance_) instance_ = new frmInitInput();
    return instance_;
}

// The label by which cboWh_Click and MoveTotalsRowLast tell the totals row from the inventory
// rows.
QString frmInitInput::term() const { return ms().GetGroupText(QStringLiteral("Qv.Term"), QString(), QStringLiteral("合计")); }

// ---- load ------------------------------------------------------------------------------------

void frmInitInput::Form_Load() {
    // Set first, because the options, the archive binding and the period dates below are read for
    // this year.
    intYear = qint16(session().gLogin->cIYear().trimmed().toInt());
    session().strValueStyle = GetYearOption(QStringLiteral("Qv"), QStringLiteral("cValueStyle"), intYear).toString();
    LoadRightFlags();
    wrapper_->setBusiness(session().gBusiness);
    lblTitle_->setCaption(text("Y6.Qv.Kovin.00532"));
    lblTitle_->setFontName(ms().titleFontName());
    lblTitle_->setFontSize(ms().titleFontSize());
    label1_->setCaption(ms().GetText(QStringLiteral("Y6.Qv.Opening.Warehouse")));
    label5_->setCaption(ms().GetText(QStringLiteral("Y6.Qv.Opening.InvClass")));
    txtType_->setCaption(ms().GetText(QStringLiteral("Y6.Qv.Opening.SortBy")));
    dicYears_ = session().gOption->GetAccountYears(session().gOption->accId());
    session().intQuanDec = qint16(session().gOption->value(QStringLiteral("Vx"), QStringLiteral("iStrsQuanDecDgt")).toInt());
    session().intPriceDec = qint16(session().gOption->value(QStringLiteral("Vx"), QStringLiteral("iStrsPriDecDgt")).toInt());
    session().blnBusiness = session().gOption->value(QStringLiteral("Vx"), QStringLiteral("cSysVersion")) == QStringLiteral("商业");
    // Without a valid start date the posted flag is not read and keeps the value it had.
    if (DateOfValue(GetAccInfoValue(QStringLiteral("Qv"), QStringLiteral("dQvStartDate"))).isValid())
        session().blnQcPosted = session().gOption->IsYearPosted(QStringLiteral("Qv"), 0, intYear);
    // Has to come before FillTypeList, which takes its entries from the headings and widths set
    // here.
    InitGridColumns();
    ApplyColumnFormat();
    InitToolbar();

    cmbYear_->clear();
    if (!dicYears_.isEmpty()) {
        cmbYear_->addItems(dicYears_);
        // indexOf gives -1 when the login year is not in the list, which leaves the box without
        // text; the next line then picks the last year.
        cmbYear_->setCurrentIndex(int(dicYears_.indexOf(session().gLogin->cIYear().trimmed())));
        if (cmbYear_->currentText().isEmpty()) cmbYear_->setCurrentIndex(cmbYear_->count() - 1);
    }
    session().gOption->BindYearArchive(QString::number(intYear), archive_);
    session().strValueStyle = GetYearOption(QStringLiteral("Qv"), QStringLiteral("cValueStyle"), intYear).toString();
    FillWarehouseList(cboWh_, QString(), archive_.warehouseTable());
    BuildQcSql();
    label2_->setCaption(text("Y6.Qv.Kovin.00494"));
    lblYear_->setCaption(text("Y6.Qv.Y671.0072"));
    cboWh_->setCurrentIndex(-1);
    RefreshPostButtons();
    FillTypeList();
    session().blnEdited = false;
    session().strCurWhCode.clear();
    QString begin, end;
    // BuildQcSql has set dtBeginDate to the start date from the account settings; the period's
    // dates replace it here, so this must come after that call. With no period row both session
    // dates stay as they are.
    if (GetQcPeriodDates(intYear, qint16(session().gOption->GetYearStartPeriod(intYear)), &begin, &end)) {
        session().dtBeginDate = QDate::fromString(begin, Qt::ISODate);
        session().dtEndDate = QDate::fromString(end, Qt::ISODate);
    }
    setProperty("HelpContextID", HelpContextId);

    // The opening-balance lock: without it the window is read-only for as long as it is open,
    // and says who holds it.
    bool granted = false;
    session().gLogin->TaskExec(QStringLiteral("ASM310102"), static_cast<int>(host::TaskMode::Register), 0, granted);
    if (!granted) {
        // cboWh_Click tests this flag at each choice of a warehouse, which is how a refusal at
        // load lasts for as long as the window is open.
        lockedOut_ = true;
        // Read before the task state is reset, so that the label shows the reason for this
        // refusal.
        const QString why = session().gLogin->LastError();
        session().gLogin->ResetTaskState();
        setLockLabel(ms().GetTextWithArgs(QStringLiteral("Y6.Qv.Opening.ReadOnly"), {why}));
    }
    // Loading ends locked even when the lock was granted: no warehouse is chosen yet, and
    // cboWh_Click is what opens the grid for editing.
    SetButtonState(false);
    grid_->setLocked(true);

    // Just one of the two toolbars stays visible: the plain one for style 2, the wrapper
    // otherwise. This replaces the visibility that InitToolbar set.
    const bool plain = GetToolbarStyle() == 2;
    wrapper_->LoadButtons(toolbar_);
    wrapper_->SetDisplayMode(2);
    toolbar_->setVisible(plain);
    wrapper_->setVisible(!plain);
    wrapper_->RefreshState();
}

// An empty text hides the label, any other shows it.
void frmInitInput::setLockLabel(const QString &t) {
    lblLock_->setCaption(t);
    lblLock_->setVisible(!t.isEmpty());
}

void frmInitInput::InitGridColumns() {
    controls::SuperGrid &g = *grid_;
    g.setCols(qc::kColumnCount);
    // One row is the heading row alone; rows of data come with a fill.
    g.setRows(1);
    g.setFrozenCols(0);
    const QHash<QString, UserItem> items = userItems();
    const int quanDec = session().gOption->value(QStringLiteral("Vx"), QStringLiteral("iStrsQuanDecDgt")).toInt();
    const int priceDec = session().gOption->value(QStringLiteral("Vx"), QStringLiteral("iStrsPriDecDgt")).toInt();
    for (int col = 0; col < g.Cols(); ++col) {
        const QString id = itemIdOf(col);
        // An id that is not in the map gives a default UserItem: no caption, not named, text
        // length 0.
        const UserItem item = items.value(id);
        int width = 1000;
        // Columns of unnamed items get width 0, which hides them and also keeps them out of
        // FillTypeList. For example, column 7 is 1000 wide with a named item and 0 without;
        // columns outside these ranges keep 1000, apart from the AUTOID column.
        if ((col >= 6 && col <= 31) || (col >= 56 && col <= 87)) width = item.named ? 1000 : 0;
        else if (col >= 89) width = item.named ? 1200 : 0;
        else if (col == qc::ColAutoId) width = 0;
        g.setColWidth(col, width);
        QString caption;
        if (const char *key = captionKey(col)) caption = ms().GetText(QString::fromLatin1(key));
        else if (col == qc::ColAutoId) caption = QStringLiteral("AUTOID");
        else caption = item.caption;
        g.setTextMatrix(0, col, caption);

        const ColRule rule = ruleOf(col);
        if (rule.len > 0) g.setColMaxLength(col, rule.len);
        g.setColButtonKind(col, rule.button);
        g.setColInputKind(col, rule.input);
        switch (rule.numeric) {
        case 'Q': g.setColNumeric(col, 22, 0, 4, quanDec, QStringLiteral(",")); break;
        case 'P': g.setColNumeric(col, 22, 0, 4, priceDec, QStringLiteral(",")); break;
        case 'A': g.setColNumeric(col, 22, 0, 4, 2, QStringLiteral(",")); break;
        case 'N': g.setColNumeric(col, 22, 2, 4, 6, QStringLiteral(",")); break;
        case 'I': g.setColNumeric(col, 9, 2, 3, 2, QStringLiteral(",")); break;
        default: break;
        }
        g.setColAlignment(col, rule.right ? 7 : 1);
        if (col >= 89) g.setColFormat(col, QStringLiteral("###0.00"));
        // Runs after the rule's length and so wins over it: a lookup column with 120 whose text
        // item allows 60 ends up at 60. Columns up to 55 keep the rule's length.
        if (col > 55 && item.textLength > 0) g.setColMaxLength(col, item.textLength);
        // setCellAlignment takes no position and works on the current cell, so the heading cell is
        // made current first.
        g.setRow(0);
        g.setCol(col);
        g.setCellAlignment(4);
    }
    g.ColorSetup(qc::kGrey);
    // grey cells hold what the archives give: Tab and Enter go from one cell to fill to the next
    g.setLockedColorReadOnly(true);
}

void frmInitInput::InitToolbar() {
    QVariantMap dictionary;
    // The toolbar is handed local copies, and what they hold after the call is stored back in the
    // session. The login travels as a plain QObject and has to be cast back; if the cast fails,
    // the session keeps the login it had.
    std::shared_ptr<db::Connection> conn = session().gConn;
    std::shared_ptr<QObject> login = session().gLogin;
    wrapper_->InitToolbar(toolbar_, conn, login, QStringLiteral("Qv_BeginBalance_Wj"), QStringLiteral("Qv"), dictionary);
    session().gConn = conn;
    if (auto l = std::dynamic_pointer_cast<host::HostLogin>(login)) session().gLogin = l;
    wrapper_->setBusiness(session().gBusiness);
    wrapper_->LoadButtons(toolbar_);
    wrapper_->show();
    toolbar_->hide();
    for (const char *key : {"Compare", "Exit"})
        if (controls::ToolButton *b = toolbar_->Button(QString::fromLatin1(key))) b->setVisible(false);
    wrapper_->RefreshView();
    wrapper_->RefreshState();
}

// The first entry is empty and stands for no choice. The others are the headings of columns with a
// width, so an entry's position is not a column number once a hidden column comes before it.
void frmInitInput::FillTypeList() {
    cboType_->clear();
    cboType_->addItem(QString());
    for (int col = 0; col < grid_->Cols(); ++col)
        if (grid_->ColWidth(col) != 0) cboType_->addItem(grid_->TextMatrix(0, col));
    cboType_->setCurrentIndex(0);
}

// ---- query and fill --------------------------------------------------------------------------

void frmInitInput::BuildQcSql() {
    session().dtBeginDate = DateOfValue(GetAccInfoValue(QStringLiteral("Qv"), QStringLiteral("dQvStartDate")));
    // Takes the inventory table from archive_, so BindYearArchive must have run for intYear first,
    // as it has in both callers.
    qcSql_ = qc::BuildQcSql(intYear, archive_.inventoryTable());
}

void frmInitInput::FillQcGrid(const QString &whCode) {
    const qc::Decimals dec{session().intQuanDec, session().intPriceDec};
    const qc::Query fill = qc::FillQuery(qcSql_, whCode, txtInvCls_->text());
    // Marks that the cells are changing because of the load and not by typing. It is lowered
    // before the result is looked at, so a fill that reports an error does not leave it raised.
    filling_ = true;
    const qc::FillResult r = qc::FillQcGrid(*grid_, session().db(), fill, dec, text("Y6.Qv.Kovin.00500"));
    filling_ = false;
    if (!r.ok) {
        ms().ShowBox(r.error, messages::IconInfo, text("Y6.Qv.Kovin.00532"), this);
        return;
    }
    const int quanDec = session().gOption->value(QStringLiteral("Vx"), QStringLiteral("iStrsQuanDecDgt")).toInt();
    label4_[0]->setCaption(options::OptionService::FormatDecimals(r.totals.quantity, quanDec));
    label4_[1]->setCaption(options::OptionService::FormatDecimals(r.totals.amount, 2));
    if (r.totals.rows > 0) session().strValueType.clear();
}

void frmInitInput::MoveTotalsRowLast() { qc::MoveTotalsRowLast(*grid_, term()); }

// ---- selections ------------------------------------------------------------------------------

void frmInitInput::cboWh_Click() {
    // a row that may not be left keeps its warehouse in the list, as it keeps the window open
    if (!rowsMayGo()) {
        // The box already shows the new choice, so the entry to go back to is searched by
        // gridWhCode_, the warehouse whose rows are in the grid. With no such code, or no entry
        // for it, the index stays -1 and the box is emptied.
        int at = -1;
        for (int i = 0; i < cboWh_->count() && at < 0 && !gridWhCode_.isEmpty(); ++i)
            if (options::OptionService::GetListItemCode(cboWh_->itemText(i)) == gridWhCode_) at = i;
        cboWh_->setCurrentIndex(at);
        return;
    }
    // Down to the heading row before anything else, so that rows of the last warehouse never stand
    // under the new selection, even if the fill fails.
    grid_->setRows(1);
    const QString code = options::OptionService::GetListItemCode(cboWh_->currentText());
    const bool selected = cboWh_->currentIndex() >= 0;
    blnProxyWh = selected && session().gOption->LookupArchiveField(QStringLiteral("cWhCode"), code, QStringLiteral("bProxyWh"),
                                                         QStringLiteral("Warehouse"))
                                     .toInt() == 1;
    if (!selected) {
        label2_->setCaption(text("Y6.Qv.Kovin.00494"));
        label4_[0]->clear();
        label4_[1]->clear();
    } else {
        label2_->setCaption(text("Y6.Qv.Kovin.00494") +
                            ms().GetGroupText(QStringLiteral("Qv.ValueStyle"), session().gOption->GetWarehouseValueStyle(code)));
        FillQcGrid(code);
    }
    // A totals row is expected last and is known by its label in the code column. With the heading
    // row alone, last is 0 and nothing is coloured.
    const int last = grid_->Rows() - 1;
    if (last >= 1 && grid_->TextMatrix(last, qc::ColInvCode).contains(term()))
        for (int col = 0; col < grid_->Cols(); ++col) grid_->setCellBackColorAt(last, col, qc::kGrey);

    bool granted = false;
    // Asked for again at each choice of a warehouse. A refusal brings no message here; it just
    // leaves the rows locked.
    session().gLogin->TaskExec(QStringLiteral("ASM310101"), static_cast<int>(host::TaskMode::Register), 0, granted);
    if (!granted) session().gLogin->ResetTaskState();
    // first match wins; a refused opening-balance lock keeps the window read-only throughout
    editable_ = granted && !lockedOut_ && selected && !session().blnQcPosted && IsYearEditable(intYear);
    SetButtonState(editable_);
    grid_->setLocked(!editable_);
    // These indexes point at rows of the previous fill, which are gone by now.
    unsaved_.clear();
    // Must follow SetButtonState, which may just have enabled Getcount; in any year but the first
    // it is switched off again.
    if (!IsFirstYear(intYear))
        if (controls::ToolButton *b = toolbar_->Button(QStringLiteral("Getcount"))) b->setEnabled(false);
    session().blnEdited = false;
    if (GetToolbarStyle() == 1) {
        wrapper_->RefreshView();
        wrapper_->RefreshState();
    }
    session().strCurWhCode = code;
    // Changed only now that the grid holds this warehouse's rows; the early return above relies on
    // it still naming the old one.
    gridWhCode_ = selected ? code : QString();
}

void frmInitInput::cboWh_SyncCode() { session().strCurWhCode = options::OptionService::GetListItemCode(cboWh_->currentText()); }

void frmInitInput::cmbYear_Click() {
    if (cmbYear_->currentIndex() < 0) {
        ms().ShowBox(ms().GetText(QStringLiteral("Y6.Qv.Opening.ChooseYear")), messages::IconInfo,
                     text("Y6.Qv.Kovin.00532"), this);
        return;
    }
    if (!rowsMayGo()) {
        // intYear still names the year of the rows in the grid, so the box goes back to it. Moving
        // the index in code does not fire activated, so this handler is not entered again.
        cmbYear_->setCurrentIndex(cmbYear_->findText(QString::number(intYear)));
        return;
    }
    grid_->setRows(1);
    grid_->setLocked(true);
    unsaved_.clear();
    gridWhCode_.clear();
    intYear = qint16(cmbYear_->currentText().trimmed().toInt());
    // The archive is bound to the new year before the query and the warehouse list are built,
    // since both take their table names from it.
    session().gOption->BindYearArchive(QString::number(intYear), archive_);
    session().strValueStyle = GetYearOption(QStringLiteral("Qv"), QStringLiteral("cValueStyle"), intYear).toString();
    BuildQcSql();
    FillWarehouseList(cboWh_, QString(), archive_.warehouseTable());
    cboWh_->setCurrentIndex(-1);
    label4_[0]->clear();
    label4_[1]->clear();
    // No warehouse is selected after a change of year, so editing stays off until cboWh_Click
    // decides anew.
    editable_ = false;
    SetButtonState(false);
    RefreshPostButtons();
    QString begin, end;
    if (GetQcPeriodDates(intYear, qint16(session().gOption->GetYearStartPeriod(intYear)), &begin, &end)) {
        session().dtBeginDate = QDate::fromString(begin, Qt::ISODate);
        session().dtEndDate = QDate::fromString(end, Qt::ISODate);
    }

    wrapper_->RefreshView();
    wrapper_->RefreshState();
}

// The editing buttons simply follow enable, while Getcount also needs a valid dWjStartDate and a
// passed check for the year. Compare is only ever switched off here. A caller that wants Getcount
// off regardless has to do so after this call.
void frmInitInput::SetButtonState(bool enable) {
    auto set = [this](const char *key, bool on) {
        if (controls::ToolButton *b = toolbar_->Button(QString::fromLatin1(key))) b->setEnabled(on);
    };
    for (const char *key : {"Add", "Delete", "Save", "Select"}) set(key, enable);
    const bool stockStarted = DateOfValue(GetAccInfoValue(QStringLiteral("Wj"), QStringLiteral("dWjStartDate"))).isValid();
    if (!stockStarted) {
        set("Getcount", false);
        set("Compare", false);
    } else {
        // The check gets the year of the start date stored for intYear, not intYear itself; an
        // invalid date would pass year 0.
        const QDate start = DateOfValue(GetYearOption(QStringLiteral("Qv"), QStringLiteral("dQvStartDate"), intYear));
        set("Getcount", enable && session().gLogin->CheckCodeForYear(201, start.year()));
    }
    wrapper_->RefreshState();
}

// Hands the dates back as ISO text, which the callers parse with Qt::ISODate. Returns False and
// leaves both outputs untouched when the period has no row; either pointer may be null.
bool frmInitInput::GetQcPeriodDates(qint16 year, qint16 periodId, QString *begin, QString *end) {
    const db::Recordset rs = qc::periodDates(session().db(), session().gOption->accId(), year, periodId);
    if (rs.isEmpty()) return false;
    if (begin) *begin = IsoDate(DateOfValue(rs.value(0)));
    if (end) *end = IsoDate(DateOfValue(rs.value(1)));
    return true;
}

// ---- closing ---------------------------------------------------------------------------------

void frmInitInput::ExitForm(int &Cancel, int &) {
    // Cancel set to 1 tells the caller that the exit is refused. Otherwise close() leads on to
    // closeEvent.
    if (session().blnQcSumInfoOpen) {
        Cancel = 1;
        ms().ShowBox(text("Y6.Qv.Y671.00196"), messages::IconError, Caption(), this);
        return;
    }
    close();
}

void frmInitInput::closeEvent(QCloseEvent *event) {
    if (!unloaded_ && isLoaded()) {
        // With this flag set, ExitForm shows its message and returns before its own close(), so
        // calling it from here cannot loop back into closeEvent.
        if (session().blnQcSumInfoOpen) {
            int cancel = 0, mode = 0;
            ExitForm(cancel, mode);
            event->ignore();
            return;
        }
    }
    // While this is raised, reject() goes straight to the base class. Without it, a base close
    // that ends in reject() would call close() again from inside the close event.
    closing_ = true;
    ComponentForm::closeEvent(event);
    closing_ = false;
}

bool frmInitInput::hasUnsavedWork() {
    // An open editor counts only if its text differs from the cell, so merely entering a cell is
    // not unsaved work.
    if (const QLineEdit *ed = grid_->editorWidget())
        if (ed->text() != grid_->TextMatrix(grid_->Row(), grid_->Col())) return true;
    // Persistent indexes move along with their rows and turn invalid when a row is removed. They
    // count from 0 below the heading, hence the + 1: index row 4 is grid row 5.
    for (const QPersistentModelIndex &at : std::as_const(unsaved_))
        if (at.isValid() && !isBlankNewRow(at.row() + 1)) return true;
    return false;
}

bool frmInitInput::saveUnsavedWork() {
    // Ends the edit under way first; if that row is refused, none of the others is written.
    if (!rowsMayGo()) return false;
    // a row refused earlier and left since is written too
    const QSet<QPersistentModelIndex> rows = unsaved_;
    // Runs over a copy, so a change to unsaved_ while a row is being left does not upset the loop.
    // A QSet has no fixed order, so rows are not necessarily written from top to bottom.
    for (const QPersistentModelIndex &at : rows) {
        if (!at.isValid()) continue;
        int cancel = 0;
        Grid_LeaveRow(cancel, at.row() + 1, 0);
        // The refused row becomes the current one and the save stops there; rows written before it
        // stay written, the rest are not visited.
        if (cancel == 1) {
            grid_->setRow(at.row() + 1);
            return false;
        }
    }
    return true;
}

void frmInitInput::discardUnsavedWork() { grid_->cancelEdit(); }

// The gate to pass before rows are dropped or the window closes: EndEdit answers 1 when the
// current row may not be left. The flag is raised for that one call only, so ordinary row changes
// keep their full checks.
bool frmInitInput::rowsMayGo() {
    // an added row left blank has nothing to keep and goes unchecked
    endingForClose_ = true;
    const bool refused = grid_->EndEdit() == 1;
    endingForClose_ = false;
    return !refused;
}

// Escape closes through the same checks as the frame's close button.
void frmInitInput::reject() {
    if (closing_) ComponentForm::reject();
    else close();
}

void frmInitInput::Form_Unload() {
    // Unloading runs once. The flag also makes closeEvent skip its test from then on.
    if (unloaded_) return;
    unloaded_ = true;
    wrapper_->setBusiness(nullptr);
    // the next menu command builds the connection stage again, with a new session number
    session().gConnInitObj.reset();
    // a release that meets a database error says so; log-off clears the rows
    for (const char *id : {"ASM310101", "ASM310102"}) PubTaskExec(QString::fromLatin1(id), true, false);
    // Cleared only while it still points at this window; the next Instance call then builds a
    // fresh one.
    if (instance_ == this) instance_.clear();
}

} // namespace ledgerwick
