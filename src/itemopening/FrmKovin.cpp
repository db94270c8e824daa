/*
 * Runs a window of three linked grids over one view object, vo_: an upper list of stock rows, the
 * cost items of its current row, and the details of the current item. A row change stores that
 * row's key in vo_, and the grids below are then reloaded from it. OpenFilter creates vo_ and has
 * to succeed before the window is shown, since the first show builds toolbar, grids and pager and
 * loads the data. Commands and cell edits go through vo_, mostly under a right taken with
 * FxTaskExec, and ShowData brings the result into the grids.
 */
#include "itemopening/FrmKovin.h"

#include "controls/BusyCursor.h"
#include "controls/ColumnSetService.h"
#include "controls/PageDivider.h"
#include "controls/Toolbar.h"
#include "controls/DocVouchList.h"
#include "filter/FilterSrv.h"
#include "filter/ItemLedgerFilters.h"
#include "itemopening/ModFXPub.h"
#include "itemopening/SeedbookFilter.h"
#include "itemopening/SeedbookTables.h"
#include "messages/MessageService.h"

#include "db/WorkTable.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <QProgressBar>
#include <QRegularExpression>

namespace seedbook {

Q_LOGGING_CATEGORY(lcKovin, "costing.seedbook.window")

namespace {

using controls::ColumnDef;

// Captions are read as UTF-8 and keys as Latin-1, so this source has to stay UTF-8 encoded. A
// column is read-only unless the last argument says otherwise.
ColumnDef col(const char *key, const char *caption, int width = 80, bool editable = false) {
    ColumnDef d;
    d.key = QString::fromLatin1(key);
    d.caption = QString::fromUtf8(caption);
    d.width = width;
    d.readOnly = !editable;
    return d;
}

// The window's default column sets; a user's own set keeps only these keys.
const bool kovinSetsRegistered = [] {
    using S = controls::ColumnSetService;
    // The sets are registered during static initialisation, before a window can ask for them.
    // Columns with an empty caption and width 0 carry the row keys: the handlers find AreaID,
    // autoid, iItemID and iItemDetailID through GetColIndex, so a set without them breaks the row
    // cascade, marking or saving.
    S::RegisterDefault(QStringLiteral("Qv0704"),
                       {col("SelCol", "选择", 40), col("cWhCode", "仓库编码"), col("cWhName", "仓库"), col("cDepName", "部门"),
                        col("cInvCode", "存货编码"), col("cInvName", "存货名称", 120), col("cInvStd", "规格型号"),
                        col("cBatchqv", "批号"), col("iquantity", "数量"), col("iunitprice", "单价"), col("iprice", "金额", 90),
                        col("cfxPrice", "分项金额", 90), col("cDifPrice", "差额", 90), col("AreaID", "", 0), col("autoid", "", 0)},
                       QStringLiteral("cInvCode ASC"));
    // Only cfxPrice here and iPrice in the next set are editable; their edits arrive in CellEdit.
    S::RegisterDefault(QStringLiteral("Qv0705"), {col("cfxCode", "成本项目编码"), col("cfxName", "成本项目", 120),
                                                  col("cfxPrice", "金额", 90, true), col("proportion", "比例%"), col("AreaID", "", 0),
                                                  col("iItemID", "", 0)});
    S::RegisterDefault(QStringLiteral("Qv0706"),
                       {col("cAmoTypeName", "分配类型"), col("cAmoID", "明细编码"), col("cAmoName", "明细名称", 120),
                        col("iQuantity", "数量"), col("iunitQuantity", "单位用量"), col("iunitPrice", "单价"), col("iPrice", "金额", 90, true),
                        col("FxProportion", "项目比例%"), col("DetailProportion", "比例%"), col("iItemID", "", 0),
                        col("iItemDetailID", "", 0)});
    return true;
}();

// Columns of the totals row: those of the list, and the two the item sums give.
const QStringList kSummed = {QStringLiteral("iquantity"), QStringLiteral("iprice")};
const QStringList kSummedOfItems = {QStringLiteral("cfxPrice"), QStringLiteral("cDifPrice")};

// Builds the display format from a number of decimals: 4 gives "#,##0.0000".
QString decFormat(int n) { return QStringLiteral("#,##0.") + QString(n, QLatin1Char('0')); }

// Reads an account option as a number of decimals. "4" gives 4, while an empty text, "abc", "-1"
// or "12" falls back to 2.
int decimals(const char *name) {
    bool ok = false;
    const int v = suite::ClsQvPub::GetAccInformation(QStringLiteral("Vx"), QString::fromLatin1(name), *Fx().Conn).trimmed().toInt(&ok);
    return ok && v >= 0 && v <= 10 ? v : 2;  // as the service objects read an unreadable option
}

// Gives a right back however the command that took it ends.
struct RightHeld {
    // Holds the bare pointer, so the text must outlive the object; the callers pass string
    // literals. Create it only after FxTaskExec has granted the right, otherwise the destructor
    // gives back a right that was never taken.
    const char *operation;
    ~RightHeld() { FxTaskExec(QString::fromLatin1(operation), true); }
};

bool isNumber(const QVariant &v, double *out) {
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (out) *out = ok ? d : 0;
    return ok;
}

} // namespace

void SplitBar::mousePressEvent(QMouseEvent *e) {
    // The position is in the bar's own coordinates. The bar stays put during the drag, so the
    // released position tells how far it has to move.
    emit pressed(e->position().toPoint());
    e->accept();
}

void SplitBar::mouseReleaseEvent(QMouseEvent *e) {
    emit released(e->position().toPoint());
    e->accept();
}

// Builds the controls and their connections only. Nothing here touches vo_, which does not exist
// until OpenFilter has succeeded; loading waits for the first show.
FrmKovin::FrmKovin(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmKovin"));
    setAttribute(Qt::WA_DeleteOnClose);
    // This toolbar stays hidden. It holds the buttons by key, and the visible ZkToolbar is loaded
    // from it; RefreshButtons switches the buttons here and then refreshes the visible one.
    toolbar1_ = new controls::PlainToolbar(this);
    toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar1_->hide();
    zkToolbar1_ = new controls::ZkToolbar(this);
    zkToolbar1_->setObjectName(QStringLiteral("ZkToolbar1"));
    auto grid = [this](const char *name) {
        auto *g = new controls::DocVouchList(this);
        g->setObjectName(QString::fromLatin1(name));
        g->setFillByKey(1);
        g->installEventFilter(this);
        return g;
    };
    list1_ = grid("VouchList1");
    list1_->setReadOnly(true);
    list2_ = grid("VouchList2");
    list3_ = grid("VouchList3");
    pagediv_ = new controls::PageDivider(this);
    frame1_ = new SplitBar(this);
    frame1_->setObjectName(QStringLiteral("ZkFrame1"));
    frame2_ = new SplitBar(this);
    frame2_->setObjectName(QStringLiteral("ZkFrame2"));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("prgBusy"));
    progress_->hide();
    connect(zkToolbar1_, &controls::ZkToolbar::Click, this, &FrmKovin::ToolbarClick);
    connect(list1_, &controls::DocVouchList::RowChanged, this, &FrmKovin::List1RowChanged);
    connect(list2_, &controls::DocVouchList::RowChanged, this, &FrmKovin::List2RowChanged);
    connect(list2_, &controls::DocVouchList::CellCheck, this,
            [this](int r, int c, QVariant &v, const QVariant &old, bool &) { CellEdit(list2_, r, c, v, old); });
    connect(list3_, &controls::DocVouchList::CellCheck, this,
            [this](int r, int c, QVariant &v, const QVariant &old, bool &) { CellEdit(list3_, r, c, v, old); });
    connect(pagediv_, &controls::PageDivider::PageChange, this, &FrmKovin::PageChange);
    // A release counts only after a press on a bar: the release handlers return at once when
    // dragging_ is not set.
    for (SplitBar *b : {frame1_, frame2_}) connect(b, &SplitBar::pressed, this, [this] { dragging_ = true; });
    connect(frame1_, &SplitBar::released, this, &FrmKovin::Bar1Released);
    connect(frame2_, &SplitBar::released, this, &FrmKovin::Bar2Released);
    // the grid last worked in stays the active one while the toolbar has the focus; any other
    // control of the window makes none active
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // The new widget is null when the focus leaves the application, for instance to another
        // program; the active grid is then kept.
        if (!now || !isAncestorOf(now) || zkToolbar1_->isAncestorOf(now)) return;
        lastGrid_ = nullptr;
        for (controls::DocVouchList *g : {list1_, list2_, list3_})
            if (now == g || g->isAncestorOf(now)) lastGrid_ = g;
    });
}

// With WA_DeleteOnClose a close runs Form_Unload from closeEvent and again from here; unloaded_
// lets the second call return at once. This call serves a window deleted without having been
// closed.
FrmKovin::~FrmKovin() { Form_Unload(); }

// Shows the filter dialog and hands its conditions to vo_. A cancelled dialog returns before vo_
// is touched, so the former conditions and list stay valid. The caller loads the data afterwards.
bool FrmKovin::OpenFilter() {
    // Declared before the filter service, which holds its address, so it is destroyed after the
    // service.
    clsFilterControl callback;
    filter::FilterSrv srv;
    srv.BehaviorObject = &callback;
    if (!srv.OpenFilter(Fx().Login, QString::fromLatin1(filter::ItemOpeningId))) return false;
    // Created once, at the first accepted filter, and reused by later queries, so it keeps its
    // order and page settings from one query to the next.
    if (!vo_) {
        vo_ = std::make_unique<SeedbookVO>();
        vo_->setConn(Fx().Conn);
        vo_->setOLogIn(Fx().Login.get());
        vo_->setCurPeriodYear(suite::ClsQvPub::CurPeriodYear(*Fx().Conn, Fx().Login->iYear()));
        vo_->setKjHelper(Fx().KjHelper);
        vo_->setProgress([this](int done, int steps, const QString &) {
            progress_->setMaximum(steps);
            progress_->setValue(done);
            // Lets the progress bar repaint while the work blocks the event loop. User input stays
            // excluded, so no click or key can start a second command inside the running one.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    }
    filter::FilterObject &f = srv.filter();
    // Matches the bare column name only: "cInvCode = ?" becomes "Inventory.cInvCode = ?", while
    // "a.cInvCode" and "Inventory.cInvCode" stay as they are because of the dot before the name. A
    // condition that is already qualified is therefore not qualified twice.
    static const QRegularExpression invCode(QStringLiteral("(?<![A-Za-z0-9_.])cInvCode\\b"));
    // Filter items are numbered from 1.
    for (int i = 1; i <= f.Count(); ++i) {
        filter::FilterItem *it = f.Item(i);
        const QString name = it->Name();
        if (name == QLatin1String("iYear")) {
            vo_->setIYear(it->varValue.trimmed().toShort());
            // Token 1 keeps the item out of the condition that GetWhereWithToken(0) builds below.
            // The year and the IsShow switch reach vo_ through their own setters instead.
            it->LngGrouptoken = 1;
        } else if (name == QLatin1String("IsShow")) {
            vo_->setIsShow(it->varValue == QStringLiteral("是"));
            it->LngGrouptoken = 1;
        } else if (name == QLatin1String("cInvCode")) {
            // the column is named for the list's join; the value stays a bound parameter
            filter::SqlFragment sql = it->strSqlString();
            sql.sql.replace(invCode, QStringLiteral("Inventory.cInvCode"));
            it->setStrSqlString(sql);
        } else {
            it->LngGrouptoken = 0;
        }
    }
    vo_->setSWhere(f.GetWhereWithToken(0));
    vo_->CherkSameDate();
    return true;
}

void FrmKovin::showEvent(QShowEvent *e) {
    Form_Load();
    QWidget::showEvent(e);
}

// Runs on every show, but does its work once and only when OpenFilter has created vo_. The order
// matters: InitGrids gives vo_ the sort orders and InitPager the page size before LoadData uses
// them, and RefreshButtons asks vo_ for its state after the load.
void FrmKovin::Form_Load() {
    if (loaded_ || !vo_) return;
    loaded_ = true;
    setWindowTitle(messages::text("Y6.Qv.Y671.00202"));
    InitToolbar();
    InitGrids();
    InitPager();
    LoadData();
    RefreshButtons();
    frame1_->setCursor(Qt::SizeVerCursor);
    frame2_->setCursor(Qt::SizeHorCursor);
    // Lays the window out again now that the toolbar has its buttons, which can change its height.
    // The null event makes resizeEvent skip the base class call.
    resizeEvent(nullptr);
}

void FrmKovin::closeEvent(QCloseEvent *e) {
    Form_Unload();
    e->accept();
}

// Ends the window's work once, whether it comes from the close or from the destructor. A window
// that never loaded gives back no right and drops no tables.
void FrmKovin::Form_Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    if (!loaded_) return;
    if (Fx().Login) FxTaskExec(QStringLiteral("Query"), true);
    // the session's connection outlives the window: its work area goes with the window
    if (Fx().Conn) {
        // This also runs from the destructor, where an escaping exception would end the program,
        // so a failed drop is only logged. It ends the drops too: tables later in the lists stay
        // on the connection.
        try {
            for (const char *t : {"Qv_AccountArea", "Qv_AccountArea_Info", "Qv_AccountArea_Info_Item", "Qv_AccountArea_Item",
                                  "Qv_GetItemInfoAccID", "Qv_CalItemPriceMain", "Qv_CalItemPriceMain_Item", "Qv_Data_Subsidiary",
                                  "Qv_temMoneySrc", "Qv_Negativebalance"})
                db::dropTemporaryTable(*Fx().Conn, areaTable(QString::fromLatin1(t)));
            for (const char *t : {"PageTempTable", "tmpQvChoose", "tmpQvJZ"}) db::dropTemporaryTable(*Fx().Conn, ownTable(QString::fromLatin1(t)));
        } catch (const std::exception &e) {
            qCWarning(lcKovin) << "work area left on the connection:" << e.what();
        }
    }
    // Handlers that can still run after the close, such as the delayed reload of CellEdit, test
    // vo_ and return when it is gone.
    vo_.reset();
}

void FrmKovin::InitToolbar() {
    QVariantMap dictionary;
    std::shared_ptr<QObject> login = Fx().Login;
    db::ConnectionPtr conn = Fx().Conn;
    zkToolbar1_->InitToolbar(toolbar1_, conn, login, QStringLiteral("Qv_ProjectBeginning"), QStringLiteral("Qv"), dictionary);
    zkToolbar1_->LoadButtons(toolbar1_);
    zkToolbar1_->show();
    toolbar1_->hide();
}

void FrmKovin::RefreshButtons() {
    // The lock of the two lower grids reads entry 4, CostSpit, by its index. Keep that entry in
    // fifth place or change the index with it.
    const std::pair<const char *, bool> states[] = {{"GetData", vo_->CanGetDataFromQv()}, {"Account", vo_->CanAccount()},
                                                    {"UnAccount", vo_->CanUnAccount()},   {"InputData", vo_->CanInputData()},
                                                    {"CostSpit", vo_->CanCostSpit()}};
    for (const auto &[key, on] : states)
        if (controls::ToolButton *b = toolbar1_->Button(QString::fromLatin1(key))) b->setEnabled(on);
    // Amounts can be edited only while vo_ allows a cost split.
    const bool locked = !states[4].second;
    list2_->setReadOnly(locked);
    list3_->setReadOnly(locked);
    zkToolbar1_->RefreshState();
    zkToolbar1_->RefreshView();
}

// Keeps the parts of a sort text whose first word is one of the given columns, in any letter case.
// With cInvCode known, "cInvCode ASC, foo DESC" gives "cInvCode ASC"; the dropped part is logged.
// The result is empty when no part is known.
QString FrmKovin::setOrder(const QString &sortText, const QStringList &columns) const {
    QStringList kept;
    for (const QString &part : sortText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString key = part.trimmed().section(QLatin1Char(' '), 0, 0);
        bool known = false;
        for (const QString &c : columns) known = known || c.compare(key, Qt::CaseInsensitive) == 0;
        if (known) kept << part.trimmed();
        else qCWarning(lcKovin) << "order key dropped, not a column of the list:" << key;
    }
    return kept.join(QStringLiteral(", "));
}

// Builds the select list of the totals row from the user's column set, on a service of its own
// that leaves colset_ alone. A set with iquantity and cfxPrice gives "sum(iquantity) as iquantity,
// sum(a.cfxPrice) as cfxPrice". Known columns without a total are passed over silently; unknown
// ones are logged.
QString FrmKovin::sumSql() const {
    controls::ColumnSetService set;
    set.Init(Fx().Conn, Fx().Login->cUserId());
    set.Load(set.SelectSet(QStringLiteral("Qv0704")));
    QStringList parts;
    for (const ColumnDef &c : set.Columns()) {
        // Returns the spelling of the fixed list, not that of the column set, so the text of a
        // user's set does not enter the SQL.
        const auto match = [&](const QStringList &l) {
            for (const QString &k : l)
                if (k.compare(c.key, Qt::CaseInsensitive) == 0) return k;
            return QString();
        };
        if (const QString k = match(kSummed); !k.isEmpty()) parts << QStringLiteral("sum(%1) as %1").arg(k);
        else if (const QString k2 = match(kSummedOfItems); !k2.isEmpty()) parts << QStringLiteral("sum(a.%1) as %1").arg(k2);
        else if (!dom1Columns().contains(c.key, Qt::CaseInsensitive))
            qCWarning(lcKovin) << "column dropped from the totals, not a column of the list:" << c.key;
    }
    return parts.join(QStringLiteral(", "));
}

void FrmKovin::InitGrids() {
    colset_ = new controls::ColumnSetService(this);
    colset_->Init(Fx().Conn, Fx().Login->cUserId());
    // Leaves colset_ on the set it loaded. SortText must therefore be read right after the call
    // for the same grid, before the next call loads another set.
    auto setUp = [this](const char *key, controls::DocVouchList *g, QString &layout) {
        colset_->Load(colset_->SelectSet(QString::fromLatin1(key)));
        layout = colset_->DefinitionText();
        g->SetColumnSet(layout);
        g->setTotalRowCount(0);
    };
    setUp("Qv0704", list1_, layout1_);
    order1_ = setOrder(colset_->SortText(), dom1Columns());
    vo_->setOrderSql1(order1_);
    setUp("Qv0705", list2_, layout2_);
    setUp("Qv0706", list3_, layout3_);
    vo_->setOrderSql3(setOrder(colset_->SortText(), dom3Columns()));
    SetGridFormats();
}

// Amounts and percentages have two fixed decimals; unit prices and quantities follow the account's
// options.
void FrmKovin::SetGridFormats() {
    const int p = decimals("iStrsPriDecDgt"), q = decimals("iStrsQuanDecDgt");
    const QString money = QStringLiteral("#,##0.00");
    list1_->SetColFormat(QStringLiteral("iQuantity"), decFormat(q));
    list1_->SetColFormat(QStringLiteral("iunitprice"), decFormat(p));
    for (const char *k : {"iPrice", "cfxPrice", "cDifPrice"}) list1_->SetColFormat(QString::fromLatin1(k), money);
    for (const char *k : {"cfxPrice", "proportion"}) list2_->SetColFormat(QString::fromLatin1(k), money);
    list3_->SetColFormat(QStringLiteral("iPrice"), money);
    for (const char *k : {"iunitPrice", "iunitCost"}) list3_->SetColFormat(QString::fromLatin1(k), decFormat(p));
    for (const char *k : {"iQuantity", "iunitQuantity"}) list3_->SetColFormat(QString::fromLatin1(k), decFormat(q));
    for (const char *k : {"FxProportion", "DetailProportion"}) list3_->SetColFormat(QString::fromLatin1(k), money);
}

void FrmKovin::InitPager() {
    pagediv_->Attach(list1_);
    pagediv_->SetPage(1, 30);
    // The page size and number are read back from the pager, so vo_ and the pager start with the
    // same values.
    vo_->setPageSize1(pagediv_->PageSize());
    vo_->setPageCur1(pagediv_->CurrentPage());
}

// Runs the work under a busy cursor and the progress bar, which is fed by the callback set in
// OpenFilter, and returns the work's result. Callers show their messages after it has returned,
// when cursor and bar are gone.
bool FrmKovin::busy(const std::function<bool()> &work) {
    controls::BusyCursor cursor;
    progress_->setValue(0);
    progress_->show();
    const bool ok = work();
    progress_->hide();
    return ok;
}

bool FrmKovin::LoadData() {
    pagediv_->SetPage(1, 30);
    vo_->setPageSize1(30);
    vo_->setPageCur1(1);
    // The callers that start the list over pass true to vo_; paging and the reload after a cell
    // edit pass false.
    if (!busy([this] { return vo_->LoadData(true); })) info(vo_->ErrorMessage());
    ShowData();
    return false;
}

void FrmKovin::info(const QString &text) {
    messages::MessageService::instance().ShowBox(text, messages::IconInfo, messages::text("Y6.Qv.DORVEL.01947"), this);
}

// Brings the state of vo_ into all three grids and the pager, keeping the current rows where they
// still exist. It reads no list data from the database itself except the totals, so callers load
// through vo_ first.
void FrmKovin::ShowData() {
    list1_->SetTotals(nullptr);
    // The row numbers are taken before the first reload, because loading the grids and the cascade
    // below move the current rows.
    row1_ = list1_->Row();
    row2_ = list2_->Row();
    row3_ = list3_->Row();
    list1_->LoadFromDom(vo_->Dom1());
    list1_->setTotalRowCount(vo_->Dom1Count1());
    db::Recordset sums;
    if (vo_->GetrstSum(sumSql(), sums)) list1_->SetTotals(&sums);
    else info(messages::text("Y6.Qv.DORVEL.11317"));
    list1_->SetColumnSet(layout1_);
    // a grid reports a new current row only when the row number changes: the cascade runs here
    // whenever the reload kept it
    const int r1 = row1_ >= 1 && row1_ <= list1_->Rows() - 1 ? row1_ : (list1_->Rows() > 1 ? 1 : 0);
    cascaded_ = false;
    if (r1 >= 1) list1_->setRow(r1);
    // List1RowChanged sets cascaded_. If setRow has already triggered it, it is not run a second
    // time.
    if (!cascaded_ && r1 >= 1) List1RowChanged(r1);
    // Loaded here as well because with an empty upper list no cascade has run, and the lower grids
    // would keep their old rows.
    list2_->LoadFromDom(vo_->Dom2());
    list2_->setTotalRowCount(vo_->Dom2Count1());
    if (row2_ >= 1 && row2_ <= list2_->Rows() - 1) {
        cascaded_ = false;
        list2_->setRow(row2_);
        if (!cascaded_) List2RowChanged(row2_);
    }
    list3_->LoadFromDom(vo_->Dom3());
    list3_->setTotalRowCount(vo_->Dom3Count1());
    if (row3_ >= 1 && row3_ <= list3_->Rows() - 1) list3_->setRow(row3_);
    pagediv_->SetPage(vo_->PageCur1(), vo_->pageSize1());
    RefreshGridTitles();
}

void FrmKovin::RefreshGridTitles() { list1_->setTitle(messages::text("Y6.Qv.Y671.00229")); }

// Paints the first row that matches the key, or both keys when a second is given, and stops there.
// An empty key2 means that one key decides.
void FrmKovin::ColorGridRow(controls::DocVouchList *grid, int colour, const QString &key1, const QString &value1, const QString &key2,
                            const QString &value2) {
    const int c1 = grid->GetColIndex(key1), c2 = key2.isEmpty() ? -1 : grid->GetColIndex(key2);
    for (int r = 1; r < grid->Rows(); ++r) {
        if (grid->TextMatrix(r, c1) != value1) continue;
        if (!key2.isEmpty() && grid->TextMatrix(r, c2) != value2) continue;
        for (int c = 1; c < grid->Cols(); ++c) grid->SetCellBackColor(r, c, colour);
        return;
    }
}

void FrmKovin::List1RowChanged(int row) {
    if (row < 1 || !vo_) return;
    cascaded_ = true;
    // The old row is unpainted while vo_ still holds its key. Once setRowIndex has run, that row
    // could no longer be found.
    ColorGridRow(list1_, kWhite, QStringLiteral("AreaID"), vo_->RowIndex(), {}, {});
    vo_->setRowIndex(list1_->TextMatrix(row, list1_->GetColIndex(QStringLiteral("AreaID"))));
    ColorGridRow(list1_, kMarked, QStringLiteral("AreaID"), vo_->RowIndex(), {}, {});
    // Read only after setRowIndex, so that the items belong to the new row; the details below
    // likewise follow setRowIndexChird.
    list2_->LoadFromDom(vo_->Dom2());
    list2_->setTotalRowCount(vo_->Dom2Count1());
    const auto itemOf = [this](int r) { return list2_->TextMatrix(r, list2_->GetColIndex(QStringLiteral("iItemID"))); };
    if (list2_->Rows() > 1) {
        const int r2 = keepRows_ && row2_ >= 1 && row2_ < list2_->Rows() ? row2_ : 1;
        // Without the block, setRow would call List2RowChanged and load the details twice. This
        // block sets the item key and the colour itself.
        QSignalBlocker quiet(list2_);
        list2_->setRow(r2);
        vo_->setRowIndexChird(itemOf(r2));
        ColorGridRow(list2_, kMarked, QStringLiteral("AreaID"), vo_->RowIndex(), QStringLiteral("iItemID"), vo_->RowIndexChird());
    }
    list3_->LoadFromDom(vo_->Dom3());
    list3_->setTotalRowCount(vo_->Dom3Count1());
    if (list3_->Rows() > 1) list3_->setRow(keepRows_ && row3_ >= 1 && row3_ < list3_->Rows() ? row3_ : 1);
    RefreshGridTitles();
}

// The same steps one level down: unpaint the old item, store the new key, paint it, then load its
// details. The detail row is set only while keepRows_ is on, that is during the reload after a
// cell edit.
void FrmKovin::List2RowChanged(int row) {
    if (row < 1 || !vo_) return;
    cascaded_ = true;
    ColorGridRow(list2_, kWhite, QStringLiteral("AreaID"), vo_->RowIndex(), QStringLiteral("iItemID"), vo_->RowIndexChird());
    vo_->setRowIndexChird(list2_->TextMatrix(row, list2_->GetColIndex(QStringLiteral("iItemID"))));
    ColorGridRow(list2_, kMarked, QStringLiteral("AreaID"), vo_->RowIndex(), QStringLiteral("iItemID"), vo_->RowIndexChird());
    list3_->LoadFromDom(vo_->Dom3());
    list3_->setTotalRowCount(vo_->Dom3Count1());
    if (keepRows_ && list3_->Rows() > 1) list3_->setRow(row3_ >= 1 && row3_ < list3_->Rows() ? row3_ : 1);
    RefreshGridTitles();
}

void FrmKovin::PageChange(int &pageSize, int &page) {
    vo_->setPageSize1(pageSize);
    const qint64 total = list1_->TotalRowCount();
    // A page past the end is set back to the last one: 45 rows at 30 a page with page 5 asked
    // gives (45 + 29) / 30 = 2. The product is taken in 64 bits, so a large page number cannot
    // overflow. The corrected page goes back to the pager through the reference.
    if (qint64(pageSize) * page > total) page = total == 0 ? 1 : int((total + pageSize - 1) / pageSize);
    if (page < 1) page = 1;
    vo_->setPageCur1(page);
    if (!vo_->LoadData(false)) info(vo_->ErrorMessage());
    ShowData();
}

// Sets or clears the mark in the work table first and in the grid after it. When the update
// throws, the grid still shows the old mark.
void FrmKovin::Mark(bool all, bool on) {
    const QString choose = ownTable(QStringLiteral("tmpQvChoose"));
    const QString mark = on ? QStringLiteral("1") : QStringLiteral("0");
    const int selCol = list1_->GetColIndex(QStringLiteral("SelCol"));
    try {
        if (all) {
            // Without a WHERE this reaches every row of the work table; the loop below repaints
            // the rows that the grid holds.
            Fx().Conn->execute(QStringLiteral("UPDATE %1 SET SelCol = ?").arg(choose), {mark});
            for (int r = 1; r < list1_->Rows(); ++r) list1_->setTextMatrix(r, selCol, mark);
            return;
        }
        bool ok = false;
        const int row = list1_->Row();
        const qint64 id = list1_->TextMatrix(row, list1_->GetColIndex(QStringLiteral("AutoID"))).toLongLong(&ok);
        if (!ok || row < 1) return;  // no row id: nothing is marked
        Fx().Conn->execute(QStringLiteral("UPDATE %1 SET SelCol = ? WHERE AUTOID = ?").arg(choose), {mark, id});
        list1_->setTextMatrix(row, selCol, mark);
    } catch (const std::exception &e) {
        info(QString::fromUtf8(e.what()));
    }
}

// Saves one edited amount at once. The value parameter is what the cell will show: writing
// oldValue into it takes the edit back, which happens when the right is refused, the text is no
// number or vo_ fails to save.
void FrmKovin::CellEdit(controls::DocVouchList *grid, int row, int, QVariant &value, const QVariant &oldValue) {
    if (!FxTaskExec(QStringLiteral("Input"), false)) {
        value = oldValue;
        return;
    }
    RightHeld held{"Input"};
    double newPrice = 0, oldPrice = 0;
    if (!isNumber(value, &newPrice)) {
        // a typed text that is no amount is refused in the cell; nothing is saved
        info(messages::text("Y6.Qv.Sb.Win.NotAnAmount", {value.toString()}));
        value = oldValue;
    } else {
        // The result is ignored on purpose: an old value that is blank or no number counts as 0.
        isNumber(oldValue, &oldPrice);
        bool ok;
        if (grid == list2_) {
            ok = vo_->SpiltItemPrice(oldPrice, newPrice);
        } else {
            const qint32 detail = list3_->TextMatrix(row, list3_->GetColIndex(QStringLiteral("iItemDetailID"))).toInt();
            ok = vo_->SaveEdit1(oldPrice, newPrice, detail);
        }
        if (!ok) {
            info(vo_->ErrorMessage());
            value = oldValue;
        } else {
            // the grids are shown again once the grid has ended its edit
            QTimer::singleShot(0, this, [this] {
                if (!vo_) return;
                if (!vo_->LoadData(false)) info(vo_->ErrorMessage());
                // Makes the cascade stay on the item and detail rows the user was in instead of
                // jumping to the first ones.
                keepRows_ = true;
                ShowData();
                keepRows_ = false;
            });
        }
    }
}

void FrmKovin::ToolbarClick(int kind, const QString &buttonKey, const QString &menuKey) {
    // Kind 0 is a button and kind 1 a menu entry; other kinds are ignored. runMenu compares
    // lower-case keys, hence the conversion.
    if (kind == 0) DoToolbarCommand(buttonKey);
    else if (kind == 1) DoMenuCommand(menuKey.toLower());
}

void FrmKovin::DoToolbarCommand(const QString &key) {
    // a failure outside the view object's own transactions ends the command with its message
    try {
        runButton(key);
    } catch (const std::exception &e) {
        info(QString::fromUtf8(e.what()));
    }
    // Runs after a failure too, because a command that stopped half-way may have changed what vo_
    // allows.
    RefreshButtons();
    RefreshGridTitles();
}

void FrmKovin::runButton(const QString &key) {
    if (key == QLatin1String("Account")) {
        if (!FxTaskExec(QStringLiteral("Account"), false)) return;
        RightHeld held{"Account"};
        const bool ok = busy([this] { return vo_->Account(); });
        // The grids are refreshed before either message, so they show the state after the run even
        // when it failed.
        ShowData();
        if (ok) {
            NotifyFxChange();
            info(messages::text("Y6.Qv.Y670.0412"));
        } else {
            // When vo_ has a report to show, a fixed message replaces its error text.
            info(vo_->NeedShowReport() ? messages::text("Y6.Qv.Y671.00357") : vo_->ErrorMessage());
        }
    } else if (key == QLatin1String("UnAccount")) {
        // Undoing the posting needs the same right as posting.
        if (!FxTaskExec(QStringLiteral("Account"), false)) return;
        RightHeld held{"Account"};
        if (busy([this] { return vo_->UnAccount(); })) {
            NotifyFxChange();
            info(messages::text("Y6.Qv.Kovin.00739"));
        } else {
            info(vo_->ErrorMessage());
        }
    } else if (key == QLatin1String("GetData")) {
        if (!busy([this] { return vo_->GetDataFromQv(); })) {
            info(vo_->ErrorMessage());
        } else {
            info(messages::text("Y6.Qv.Y671.00232"));
            if (!busy([this] { return vo_->LoadData(true); })) info(vo_->ErrorMessage());
            ShowData();
        }
    } else if (key == QLatin1String("InputData")) {
        const QString file = CommonDialog1.ShowOpen(this);
        if (!file.isEmpty()) {
            if (busy([&] { return vo_->ExeclInputData(file); })) {
                info(messages::text("Y6.Qv.Y671.00224"));
                ShowData();
            } else {
                info(vo_->ErrorMessage());
            }
        }
        // Runs after a cancelled dialog, a failed import and a finished one, so the next use
        // starts without the old choice.
        CommonDialog1.Clear();
    } else if (key == QLatin1String("tlbQuery")) {
        if (OpenFilter()) {
            if (!busy([this] { return vo_->LoadData(true); })) info(vo_->ErrorMessage());
            ShowData();
        }
    } else if (key == QLatin1String("tlbRefresh")) {
        if (!busy([this] { return vo_->LoadData(true); })) info(vo_->ErrorMessage());
        ShowData();
    } else if (key == QLatin1String("tlbLocal")) {
        list1_->Find();
    } else if (key == QLatin1String("Print")) {
        GridCommand(0);
    } else if (key == QLatin1String("OutPut")) {
        GridCommand(2);
    } else if (key == QLatin1String("Column")) {
        ChooseColumns();
    } else if (key == QLatin1String("Help")) {
        emit helpRequested(kHelpTopic);
    }
}

void FrmKovin::DoMenuCommand(const QString &key) {
    try {
        runMenu(key);
    } catch (const std::exception &e) {
        info(QString::fromUtf8(e.what()));
    }
}

void FrmKovin::runMenu(const QString &key) {
    if (key == QLatin1String("tlbmenupreviewv11")) GridCommand(1);
    else if (key == QLatin1String("tlbmenuprintv11")) GridCommand(0);
    else if (key == QLatin1String("costspitall")) Split(1);
    else if (key == QLatin1String("costspitdif")) Split(2);
    else if (key == QLatin1String("costspitnoitem")) Split(3);
    else if (key == QLatin1String("costspitchoose")) Split(4);
    else if (key == QLatin1String("checkreport")) {
        if (!FxTaskExec(QStringLiteral("Input"), false)) return;
        RightHeld held{"Input"};
        vo_->ShowReport();
    }
}

// Splits amounts in one of four ways, numbered as runMenu passes them: 1 all, 2 differences, 3
// rows without items, 4 chosen rows.
void FrmKovin::Split(int type) {
    if (!FxTaskExec(QStringLiteral("Input"), false)) return;
    // the right goes back on every way out, the answer No included
    RightHeld held{"Input"};
    // Only the split of everything asks first, and only when split data exists. No is the default
    // button, and any answer other than Yes leaves without a change.
    if (type == 1 && vo_->HasFxData()) {
        const int answer = messages::MessageService::instance().ShowBox(
            messages::text("Y6.Qv.Y671.00204"), messages::YesNo | messages::IconQuestion | messages::DefaultButton2,
            messages::text("Y6.Qv.DORVEL.02978"), this);
        if (answer != messages::AnswerYes) return;
    }
    if (!busy([&] { return vo_->LoadSpiltData(type).toBool(); }))
        info(vo_->NeedShowReport() ? messages::text("Y6.Qv.Y671.00357") : vo_->ErrorMessage());
    ShowData();
    info(messages::text("Y6.Qv.Y671.00238"));
}

controls::DocVouchList *FrmKovin::activeGrid() const { return qobject_cast<controls::DocVouchList *>(lastGrid_.data()); }

// Sets up the columns of the details when that grid is the active one, and those of the upper list
// in every other case, the item grid included. Leaving the dialog with a refusal changes nothing.
void FrmKovin::ChooseColumns() {
    if (activeGrid() == list3_) {
        colset_->Load(colset_->SelectSet(QStringLiteral("Qv0706")));
        if (!colset_->Setup(this)) return;
        layout3_ = colset_->DefinitionText();
        list3_->SetColumnSet(layout3_);
        vo_->setOrderSql3(setOrder(colset_->SortText(), dom3Columns()));
        vo_->LoadData(true);
        list3_->LoadFromDom(vo_->Dom3());
        return;
    }
    colset_->Load(colset_->SelectSet(QStringLiteral("Qv0704")));
    if (!colset_->Setup(this)) return;
    layout1_ = colset_->DefinitionText();
    list1_->SetColumnSet(layout1_);
    // A new order puts other rows on each page, so the list starts again at page 1 with the page
    // size kept.
    pagediv_->SetPage(1, pagediv_->PageSize());
    vo_->setPageCur1(pagediv_->CurrentPage());
    vo_->setPageSize1(pagediv_->PageSize());
    order1_ = setOrder(colset_->SortText(), dom1Columns());
    vo_->setOrderSql1(order1_);
    if (!busy([this] { return vo_->LoadData(true); })) info(vo_->ErrorMessage());
    ShowData();
}

void FrmKovin::GridCommand(int kind) {
    controls::DocVouchList *g = activeGrid();
    // With no active grid, for example before a grid has had the focus, the command does nothing.
    if (!g) return;
    if (kind == 0) g->Print();
    else if (kind == 1) g->Preview();
    else g->Output();
}

// Lays out everything from the window size, so a resize puts dragged bars back to their default
// places. With height 640, toolbar 40 and pager 30 the upper list gets 600 / 2 - 30 = 270, and the
// lower grids start below the pager and the bar. The item grid takes a third of the width.
void FrmKovin::resizeEvent(QResizeEvent *e) {
    if (e) QWidget::resizeEvent(e);
    const int w = width(), h = height();
    zkToolbar1_->setGeometry(0, 0, w, zkToolbar1_->sizeHint().height());
    const int top = zkToolbar1_->height();
    const int pagerH = pagediv_->sizeHint().height();
    const int upper = std::max(0, (h - top) / 2 - pagerH);
    list1_->setGeometry(0, top, w, upper);
    pagediv_->setGeometry(0, top + upper, w, pagerH);
    frame1_->setGeometry(0, top + upper + pagerH, w, kBar);
    const int lowTop = frame1_->y() + kBar;
    list2_->setGeometry(0, lowTop, w / 3, std::max(0, h - lowTop));
    frame2_->setGeometry(list2_->x() + list2_->width(), lowTop, kBar, list2_->height());
    list3_->setGeometry(frame2_->x() + kBar, lowTop, std::max(0, w - frame2_->x() - kBar), list2_->height());
    progress_->setGeometry(w - 200, 0, 200, zkToolbar1_->height());
}

void FrmKovin::Bar1Released(QPoint at) {
    const int y = at.y();
    if (!dragging_) return;
    dragging_ = false;
    // Refuses a drag that would leave a grid without height: with an upper list of 100, y = -100
    // changes nothing. The drag is over all the same.
    if (list1_->height() + y <= 0 || list2_->height() - y <= 0) return;
    frame1_->move(frame1_->x(), frame1_->y() + y);
    list1_->resize(list1_->width(), list1_->height() + y);
    pagediv_->move(pagediv_->x(), pagediv_->y() + y);
    // The lower grids move by y and shrink by y, so their bottom edge stays where it was; y = -50
    // makes them 50 higher.
    for (controls::DocVouchList *g : {list2_, list3_}) g->setGeometry(g->x(), g->y() + y, g->width(), g->height() - y);
    frame2_->setGeometry(frame2_->x(), list2_->y(), frame2_->width(), list2_->height());
}

void FrmKovin::Bar2Released(QPoint at) {
    const int x = at.x();
    if (!dragging_) return;
    dragging_ = false;
    if (list2_->width() + x <= 0 || list3_->width() - x <= 0) return;
    frame2_->move(frame2_->x() + x, frame2_->y());
    list2_->resize(list2_->width() + x, list2_->height());
    // Uses the bar's new place, so this comes after its move. The right edge stays because the
    // width loses what the left edge gained.
    list3_->setGeometry(frame2_->x() + frame2_->width(), list3_->y(), list3_->width() - x, list3_->height());
}

// Watches all three grids but acts only on keys in the upper list. Returning true keeps the key
// from the grid's own handling.
bool FrmKovin::eventFilter(QObject *o, QEvent *e) {
    if (o == list1_ && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Space marks or unmarks the current row, Ctrl+A every row of the page, Ctrl+Shift+A none
        if (k->key() == Qt::Key_Space && k->modifiers() == Qt::NoModifier) {
            const int selCol = list1_->GetColIndex(QStringLiteral("SelCol"));
            // Anything but "1" in the mark column counts as unmarked, so Space turns an empty cell
            // into a marked one.
            Mark(false, list1_->TextMatrix(list1_->Row(), selCol) != QLatin1String("1"));
            return true;
        }
        if (k->key() == Qt::Key_A && (k->modifiers() & Qt::ControlModifier)) {
            Mark(true, !(k->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

} // namespace seedbook
