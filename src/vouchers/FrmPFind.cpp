/*
 * Lets the user tick document types or voucher months and fill in filter fields, then turns both
 * into conditions the caller reads once the window has closed. The constructor builds the
 * controls; Form_Load then depends on the search type and the session's mode to fill the list,
 * hide what is not needed and bind the edits to their archives. Buttons, F2 and the calendar write
 * into the edits. OK checks the ticks and the last archive check, takes the mutex rows where they
 * apply and copies the edits into the properties; blnOk tells the caller whether that succeeded.
 */
#include "vouchers/FrmPFind.h"

#include "common/ErrorText.h"
#include "common/modWinUtil.h"
#include "common/Session.h"
#include "common/YearsAndPeriods.h"
#include "controls/KeyHook.h"
#include "controls/SmallControls.h"
#include "controls/ZkLists.h"
#include "db/Catalog.h"
#include "messages/MessageService.h"
#include "options/OptionService.h"
#include "reference/RefEdit.h"
#include "reference/ReferenceDialog.h"
#include "suite/BusinessComponents.h"
#include "vouchers/PzSelection.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace ledgerwick {

namespace {
using messages::ms;
using messages::text;

QString pfText(const char *t) { return QString::fromUtf8(t); }

// Names and places a control in one expression and hands it back with its own type. The name
// matters beyond display: findChild in the constructor and the name tests in onF2 find controls by
// it.
template <class W>
W *pfPlace(W *w, const QString &name, int x, int y, int width, int height, const QString &caption = {}) {
    w->setObjectName(name);
    w->setGeometry(x, y, width, height);
    // The setText call is compiled only for controls that have one, so the list box can go through
    // the same helper. An empty caption leaves the existing text alone.
    if constexpr (requires { w->setText(caption); })
        if (!caption.isEmpty()) w->setText(caption);
    return w;
}

// Guards the two-element date arrays: 0 and 1 pass through, and anything else throws before an
// element is read or written.
int pfIndex(int index) {
    if (index != 0 && index != 1) throw std::out_of_range("subscript out of range");
    return index;
}

// The platform's date picker: a month calendar under the button; Enter or a double click
// takes the day, Escape leaves the field as it was.
class PfCalendarPopup : public QDialog {
public:
    PfCalendarPopup(QWidget *parent, const QPoint &at, const QString &initial, const QString &caption) : QDialog(parent) {
        setObjectName(QStringLiteral("CalendarPopup"));
        setWindowTitle(caption);
        cal = new QCalendarWidget(this);
        cal->setObjectName(QStringLiteral("calendar"));
        const QDate d = QDate::fromString(initial.trimmed(), Qt::ISODate);
        // Text that is no ISO date, an empty field included, leaves the calendar on its default,
        // the current day.
        if (d.isValid()) cal->setSelectedDate(d);
        auto *lay = new QVBoxLayout(this);
        lay->addWidget(cal);
        connect(cal, &QCalendarWidget::activated, this, &QDialog::accept);
        move(at);
    }
    QCalendarWidget *cal;
};

const char *kPfDateCaption = "Y6.Qv.DORVEL.03506";

} // namespace

FrmPFind::FrmPFind(QWidget *parent) : ComponentForm(QStringLiteral("FrmPFind"), parent) {
    setModal(true);
    // the caller reads the properties after the window closed and releases it itself
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The integer divisions give a fixed size of 699 by 386 pixels.
    setFixedSize(10485 / 15, 5790 / 15);
    // Sixteen empty entries exist from the start, because okStep assigns by index n - 1 and does
    // not append.
    userValues_ = QStringList(16, QString());
    ListM = pfPlace(new controls::ZkListBox(this), QStringLiteral("ListM"), 8, 8, 215, 228);
    cmdSelectAll = pfPlace(new controls::ZkCommandButton(this), QStringLiteral("cmdSelectAll"), 8, 240, 70, 22, pfText("全选"));
    cmdSelectNone = pfPlace(new controls::ZkCommandButton(this), QStringLiteral("cmdSelectNone"), 84, 240, 70, 22, pfText("全消"));
    Label11 = pfPlace(new controls::ZkLabel(this), QStringLiteral("Label11"), 8, 266, 215, 52,
                    pfText("请注意选择特殊单据参与制单时将无法使用单张生成的功能，只能合成凭证"));
    Label12 = pfPlace(new controls::ZkLabel(this), QStringLiteral("Label12"), 8, 320, 215, 34, pfText("计划价/全月平均存货的委托代销发票制单必须在期末处理后进行！"));
    for (controls::ZkLabel *l : {Label11, Label12}) {
        l->setWordWrap(true);
        l->setStyleSheet(QStringLiteral("color: darkred"));
    }
    CmdEnter = pfPlace(new controls::ZkCommandButton(this), QStringLiteral("CmdEnter"), 30, 358, 75, 22, pfText("确定"));
    cmdCancel = pfPlace(new controls::ZkCommandButton(this), QStringLiteral("cmdCancel"), 120, 358, 75, 22, pfText("取消"));
    CmdEnter->setDefault(true);

    // the condition fields, top to bottom
    int y = 8;
    // Lays out one condition line and moves y down 21 pixels for the next: txtDep stands at 8,
    // txtRd at 29, and so on to txtPzCode at 344. A null label or button leaves that part out,
    // which is how the second line of a from/to pair is made. A maxLen of 0 sets no length limit.
    const auto row = [&](const char *label, const char *caption, const char *edit, const char *button, int maxLen = 0) {
        if (label) pfPlace(new controls::ZkLabel(this), QString::fromLatin1(label), 238, y, 66, 20, pfText(caption));
        auto *e = pfPlace(new reference::RefEdit(this), QString::fromLatin1(edit), 305, y, 122, 20);
        if (maxLen) e->setMaxLength(maxLen);
        if (button) pfPlace(new controls::ZkCommandButton(this), QString::fromLatin1(button), 428, y, 18, 20, QStringLiteral("..."));
        y += 21;
        return e;
    };
    txtDep = row("Label2", "部门", "txtDep", "cmdDep");
    txtRd = row("Label3", "收发类别", "txtRd", "cmdRd");
    txtInvC = row("Label4", "存货分类", "txtInvC", "cmdInvC");
    TxtSaleType = row("LblSaletype", "销售类型", "TxtSaleType", "CmdSaletype");
    txtWh = row("Label5", "仓库", "txtWh", "CmdWarehouse", 20);
    txtAccounter = row("lblAccount", "记账人", "txtAccounter", "cmdMan", 20);
    txtKeepDate[0] = row("ZkLabel1", "记账日期", "txtKeepDate0", nullptr);
    txtKeepDate[1] = row(nullptr, "", "txtKeepDate1", nullptr);
    txtDate[0] = row("Label6", "单据日期", "txtDate0", "cmdDate0");
    txtDate[1] = row(nullptr, "", "txtDate1", "cmdDate1");
    txtCodeFrom = row("Label10", "单据号", "txtCodeFrom", nullptr);
    txtCodeTo = row(nullptr, "", "txtCodeTo", nullptr);
    txtVenClass = row("Label7", "供应商分类", "txtVenClass", "cmdVenClass");
    txtVen = row("Label1", "供应商", "txtVen", "cmdVen");
    txtCusClass = row("Label9", "客户分类", "txtCusClass", "cmdCusClass");
    txtCus = row("Label8", "客户", "txtCus", "cmdCus");
    // This label is placed by hand because the window keeps a pointer to it for hiding and
    // renaming. It has to come before the row call below, which advances y; both then share the
    // same height.
    lblPzCode = pfPlace(new controls::ZkLabel(this), QStringLiteral("lblPzCode"), 238, y, 66, 20, pfText("凭证号"));
    txtPzCode = row(nullptr, "", "txtPzCode", nullptr);
    // The row helper returns just the edit, so the two date buttons are fetched by name
    // afterwards. The names must match those given in the rows above.
    for (int i = 0; i < 2; ++i) cmdDate[i] = findChild<controls::ZkCommandButton *>(QStringLiteral("cmdDate%1").arg(i));
    ChkIfMerge = pfPlace(new controls::ZkCheckBox(this), QStringLiteral("ChkIfMerge"), 238, y, 200, 18, pfText("合并制单时借贷方差异是否合并"));
    ChkIfMerge->hide();

    // the user-defined head items, right column
    static const int maxLen[16] = {20, 20, 20, 10, 5, 10, 10, 4, 8, 0, 60, 60, 60, 60, 5, 10};
    // All sixteen items are created hidden; Form_Load shows the label and edit of those the
    // database lists. Array positions are one less than the item number, so item 1 lies at index
    // 0. The 0 in maxLen, at item 10, means no limit.
    for (int n = 1; n <= 16; ++n) {
        const int top = 8 + (n - 1) * 22;
        LblcDefine[n - 1] = pfPlace(new controls::ZkLabel(this), QStringLiteral("LblcDefine%1").arg(n), 462, top, 96, 20, QString::number(n));
        TxtcDefine[n - 1] = pfPlace(new reference::RefEdit(this), QStringLiteral("TxtcDefine%1").arg(n), 560, top, 113, 20);
        if (maxLen[n - 1]) TxtcDefine[n - 1]->setMaxLength(maxLen[n - 1]);
        CmdcDefine[n - 1] = pfPlace(new controls::ZkCommandButton(this), QStringLiteral("CmdcDefine%1").arg(n), 675, top, 18, 20, QStringLiteral("..."));
        for (QWidget *w : {static_cast<QWidget *>(LblcDefine[n - 1]), static_cast<QWidget *>(TxtcDefine[n - 1]),
                           static_cast<QWidget *>(CmdcDefine[n - 1])})
            w->hide();
    }
    // This has to follow the creation of the edits, since findChildren returns just those that
    // exist by now. An edit added later would miss the character filter.
    for (reference::RefEdit *e : findChildren<reference::RefEdit *>()) e->installEventFilter(this);
    hook_ = new controls::ZkKeyHook(this);
    hook_->setKeys({controls::ZkKeyHook::kF2});
    connect(hook_, &controls::ZkKeyHook::KeyDown, this, &FrmPFind::onF2);

    ConnectCommand(this, cmdSelectAll, &QPushButton::clicked, &FrmPFind::cmdSelectAll_Click);
    ConnectCommand(this, cmdSelectNone, &QPushButton::clicked, &FrmPFind::cmdSelectNone_Click);
    connect(CmdEnter, &QPushButton::clicked, this, &FrmPFind::CmdEnter_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &FrmPFind::cmdCancel_Click);
    // An exception must not escape from a Qt slot into the event loop, so a failure while
    // adjusting the other ticks ends in a message box here.
    connect(ListM, &controls::ZkListBox::ItemCheck, this, [this](int index) {
        try {
            ListM_ItemCheck(index);
        } catch (const std::exception &e) {
            ms().ShowBox(QStringLiteral("FrmPFind:ListM_ItemCheck\r\n") + ErrorText(e), messages::IconError, QString(), this);
        }
    });
    // the class of a partner field must contain the partner already entered
    connect(txtCusClass, &QLineEdit::textChanged, this, [this] { pairCheck(true); });
    connect(txtVenClass, &QLineEdit::textChanged, this, [this] { pairCheck(false); });
    // the lookup buttons (hidden after load; kept for a caller that shows them)
    using K = vfind::LookupKind;
    // Ties each lookup button to its kind and target edit. The names are the ones passed to the
    // row helper; a button renamed there but not here would make findChild return null, and
    // connecting it would fail. Unlike F2, these buttons pass no class text, so the vendor and
    // customer lists are requested without the class.
    const QList<std::tuple<const char *, K, reference::RefEdit *>> buttons = {
        {"cmdDep", K::Department, txtDep},     {"cmdRd", K::RdStyle, txtRd},         {"cmdInvC", K::InvClass, txtInvC},
        {"CmdSaletype", K::SaleType, TxtSaleType}, {"CmdWarehouse", K::Warehouse, txtWh}, {"cmdMan", K::Accounter, txtAccounter},
        {"cmdVenClass", K::VenClass, txtVenClass}, {"cmdCusClass", K::CusClass, txtCusClass}, {"cmdVen", K::Vendor, txtVen},
        {"cmdCus", K::Customer, txtCus}};
    for (const auto &[name, kind, edit] : buttons) {
        auto *b = findChild<controls::ZkCommandButton *>(QString::fromLatin1(name));
        // The connected lambda outlives the list being walked, so it captures plain copies of the
        // kind and the edit pointer.
        const K k = kind;
        reference::RefEdit *e = edit;
        connect(b, &QPushButton::clicked, this, [this, k, e] { lookup(k, e); });
    }
    // each user-defined edit's own list keeps to the values of its item
    for (int n = 1; n <= 16; ++n)
        connect(TxtcDefine[n - 1], &reference::RefEdit::ConditionRequest, this, [n](const QString &, QString &condition, db::Params &params) {
            // The item's id is bound to the question mark instead of being written into the text,
            // so the fragment and the parameter list must stay in step.
            condition = QStringLiteral("#FN[cID] = ?");
            params = {vfind::UserItemId(n)};
        });
    for (int i = 0; i < 2; ++i) connect(cmdDate[i], &QPushButton::clicked, this, [this, i] { pickDate(cmdDate[i], txtDate[i]); });
    // The item number decides the helper: 4 and 6 open the calendar, 5, 7, 15 and 16 the
    // calculator, and the others the list of stored values. okStep converts the texts by the same
    // grouping, so a change of an item's kind has to be made in both places.
    for (int n = 1; n <= 16; ++n) {
        if (n == 4 || n == 6) connect(CmdcDefine[n - 1], &QPushButton::clicked, this, [this, n] { pickDate(CmdcDefine[n - 1], TxtcDefine[n - 1]); });
        else if (n != 5 && n != 7 && n != 15 && n != 16) connect(CmdcDefine[n - 1], &QPushButton::clicked, this, [this, n] { userItemLookup(n); });
        else
            connect(CmdcDefine[n - 1], &QPushButton::clicked, this, [this, n] {
                QWidget *b = CmdcDefine[n - 1];
                const std::optional<double> v = RunCalculator(TxtcDefine[n - 1]->text(), mapToGlobal(b->pos()),
                                                              text("Y6.Qv.DORVEL.01842"), this);
                // Without a result from the calculator the field keeps its text.
                if (v) TxtcDefine[n - 1]->setText(QString::number(*v));
                messages::giveActivationBack(this);
            });
    }
}

QString FrmPFind::strDate(int index) const { return dates_[pfIndex(index)]; }
void FrmPFind::setStrDate(int index, const QString &v) { dates_[pfIndex(index)] = v; }
QString FrmPFind::strKeepDate(int index) const { return keepDates_[pfIndex(index)]; }
void FrmPFind::setStrKeepDate(int index, const QString &v) { keepDates_[pfIndex(index)] = v; }

// Takes a snapshot of the list with text, item data and tick, unticked rows included. IfMutex and
// okStep both work from it, so the lock and the conditions are derived from the same ticks.
QList<vfind::ListEntry> FrmPFind::entries() const {
    QList<vfind::ListEntry> out;
    for (int i = 0; i < ListM->ListCount(); ++i) out.append({ListM->List(i), ListM->ItemData(i), ListM->Selected(i)});
    return out;
}

void FrmPFind::setTick(int i, bool on) { ListM->setSelected(i, on); }

// ---- load and the list ------------------------------------------------------------------------

void FrmPFind::Form_Load() {
    Session &s = session();
    ms().ApplyFormResource(this, QStringLiteral("Y6.Qv.dorvel.FrmPFind"));
    SetCaption(text("Y6.Qv.dorvel.FrmPFind"));
    setProperty("HelpContextID", s.blnDecPzMode ? 14010600 : 21000600);
    // The item names are written after the form resource has been applied, so they replace any
    // text it put on these labels. Item numbers must lie in 1 to 16, as they index the control
    // arrays directly.
    for (const vfind::UserItem &item : vfind::HeadUserItems(s.db())) {
        LblcDefine[item.number - 1]->setText(item.name);
        LblcDefine[item.number - 1]->show();
        TxtcDefine[item.number - 1]->show();
        CmdcDefine[item.number - 1]->show();
    }
    FillVouTypeList();
    if (strSearchType == QLatin1String("MakePz")) {
        txtPzCode->hide();
        lblPzCode->hide();
    }
    lblPzCode->setText(text("Y6.Qv.DORVEL.00174"));
    blnCodeValid = true;
    // Comes after the user items have been shown, because it hides their buttons again and leaves
    // the label and the edit visible.
    HideLookupButtons();
    // Adds the default ticks to whatever FillVouTypeList set: all months when selecting vouchers,
    // otherwise all types but the partner ones.
    cmdSelectAll_Click();
    BindReferenceEdits();
}

void FrmPFind::BindReferenceEdits() {
    Session &s = session();
    const db::ConnectionPtr conn = s.dbPtr();
    // a department check that is empty or no truth value reads as off
    const QString dep = GetAccInfoValue(QStringLiteral("Qv"), QStringLiteral("bDepartmentCheck")).toString().trimmed();
    const bool depAuth = dep.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || dep == QLatin1String("1");
    // Unlike the department check, this one is on for the exact text True and nothing else; a 1
    // reads as off.
    const bool whAuth = s.option(QStringLiteral("Qv"), QStringLiteral("bWarehouseCheck")) == QLatin1String("True");
    const auto auth = [](bool on) { return QStringLiteral("<Ref><RefSet  bAuth='%1'  /></Ref>").arg(on ? 1 : 0); };
    const QList<std::tuple<reference::RefEdit *, const char *, QString>> archives = {
        {txtAccounter, "Oq_User_Vx", QStringLiteral("<Ref><RefSet cRetFld='cUser_Name' /></Ref>")},
        {txtCus, "customer_vx", {}},
        {txtCusClass, "customerclass_vx", {}},
        {txtDep, "Department_Vx", auth(depAuth)},
        {txtInvC, "inventoryclass_vx", {}},
        {txtRd, "rd_style_vx", {}},
        {TxtSaleType, "saletype_vx", {}},
        {txtVen, "vendor_vx", {}},
        {txtVenClass, "vendorclass_vx", {}},
        {txtWh, "Qv_warehouseRef", auth(whAuth)}};
    for (const auto &[edit, id, xml] : archives) {
        edit->setStyle(1);
        edit->Bind(QString::fromLatin1(id), conn, xml);
    }
    for (reference::RefEdit *e : {txtDate[0], txtDate[1], txtKeepDate[0], txtKeepDate[1]}) e->setStyle(2);
    for (reference::RefEdit *e : TxtcDefine) e->setStyle(1);
    for (reference::RefEdit *e : TxtcDefine) e->Bind(QStringLiteral("userdefine_vx"), conn);
    for (reference::RefEdit *e : findChildren<reference::RefEdit *>()) {
        // The edit receives a function, so the authorized ids are looked up when it is called and
        // not while the window loads. The loop reaches every reference edit, including the date
        // and number fields that are bound to no archive.
        e->setAuthList([](const QString &kind) { return session().rightsSource().AuthorizedIds(kind, QStringLiteral("W")); });
        // the user-defined edits have no key of the window's own, so F2 opens their list
        e->setF2Lookup(true);
    }
}

// Picks one of three lists. The session's blnDecPzMode is tested first and outranks the search
// type: it gives a single ticked entry. SelectPz gives months, and any other search type gives
// document types that depend on the system version and the account's assembly and conversion
// settings.
void FrmPFind::FillVouTypeList() {
    Session &s = session();
    ListM->Clear();
    QList<vfind::ListEntry> list;
    if (s.blnDecPzMode) {
        const QString key = pfText("跌价准备单");
        list.append({QStringLiteral("(47)") + ms().GetGroupText(QStringLiteral("Qv.BillforVch"), key, key), 0, true});
    } else if (strSearchType == QLatin1String("SelectPz")) {
        Label11->hide();
        Label12->hide();
        // Without an option service the last period is 0, which is passed on to MonthEntries as it
        // is.
        const int last = s.gOption ? s.gOption->CurrentPeriod(0) : 0;
        // The first ten characters are the date part, so a value such as 2024-03-01 00:00:00 still
        // parses and yields start month 3. A value that is no date raises an error, since the
        // month list has no beginning without it.
        const QDate start = QDate::fromString(s.option(QStringLiteral("Qv"), QStringLiteral("dQvStartDate")).left(10), Qt::ISODate);
        if (!start.isValid()) throw std::runtime_error("dQvStartDate is no date");
        list = vfind::MonthEntries(start.month(), last);
    } else {
        Label11->show();
        Label12->show();
        const bool industrial = s.option(QStringLiteral("Vx"), QStringLiteral("cSysVersion")) == pfText("工业");
        list = vfind::DocTypeEntries(industrial, s.gAccountVO && s.gAccountVO->Assmble, s.gAccountVO && s.gAccountVO->Trans);
    }
    for (const vfind::ListEntry &e : list) {
        ListM->AddItem(e.text);
        // NewIndex is read right after AddItem, so the data and the tick go to the row just added,
        // wherever the list placed it.
        ListM->setItemData(ListM->NewIndex(), e.itemData);
        ListM->setSelected(ListM->NewIndex(), e.ticked);
    }
    // With one fixed entry there is nothing to filter: labels and edits disappear, the list is
    // disabled so its tick stays, and the window shrinks to 233 pixels with OK at x 66 and Cancel
    // at 146. This must run after Form_Load has shown the user items, or they would reappear.
    if (s.blnDecPzMode) {
        for (QWidget *w : findChildren<QWidget *>())
            if (qobject_cast<controls::ZkLabel *>(w) || qobject_cast<reference::RefEdit *>(w)) w->hide();
        ListM->setEnabled(false);
        cmdSelectAll->setEnabled(false);
        cmdSelectNone->setEnabled(false);
        setFixedWidth(3500 / 15);
        CmdEnter->move(1000 / 15, CmdEnter->y());
        cmdCancel->move(2200 / 15, cmdCancel->y());
    }
}

bool FrmPFind::SelVouType() const { return ListM->SelCount() > 0; }

// Partner types are skipped when making vouchers because ListM_ItemCheck does not let them stand
// beside the other types. In SelectPz mode the rows are months, so the exclusion does not apply.
// Rows that are skipped keep the tick they had.
void FrmPFind::cmdSelectAll_Click() {
    for (int i = 0; i < ListM->ListCount(); ++i)
        if (!vfind::IsPartnerType(vfind::ShortCode(ListM->List(i))) || strSearchType == QLatin1String("SelectPz")) setTick(i, true);
}

void FrmPFind::cmdSelectNone_Click() {
    for (int i = 0; i < ListM->ListCount(); ++i) setTick(i, false);
}

// Keeps partner types and other types from being ticked together: the tick just set wins and the
// opposite group is cleared. Ticking an ordinary type clears 12 to 15; ticking a partner type
// clears the ordinary ones but leaves other partner types ticked.
void FrmPFind::ListM_ItemCheck(int k) {
    // Removing a tick needs no adjustment. This also ends the matter at once if one of the unticks
    // made below is reported back to this handler.
    if (!ListM->Selected(k)) return;
    if (!vfind::IsPartnerType(vfind::ShortCode(ListM->List(k)))) {
        for (const char *p : {"(13)", "(14)", "(15)", "(12)"}) UncheckByPrefix(QString::fromLatin1(p));
        return;
    }
    for (int i = 0; i < ListM->ListCount(); ++i)
        if (!vfind::IsPartnerType(vfind::ShortCode(ListM->List(i)))) setTick(i, false);
}

void FrmPFind::UncheckByPrefix(const QString &prefix) {
    for (int i = 0; i < ListM->ListCount(); ++i)
        if (ListM->List(i).startsWith(prefix)) setTick(i, false);
}

// Works by exception: every command button is hidden except the four named here, so a new button
// that should stay visible has to be added to the condition.
void FrmPFind::HideLookupButtons() {
    for (controls::ZkCommandButton *b : findChildren<controls::ZkCommandButton *>())
        if (b != CmdEnter && b != cmdCancel && b != cmdSelectAll && b != cmdSelectNone) b->hide();
}

// Closes the gaps that hidden items leave. With items 1 and 4 shown, a top of 8 and a step of 20,
// they end up at 8 and 28.
void FrmPFind::ArrangeDefineRows(int count, int top, int step) {
    int y = top;
    for (int n = 1; n <= std::min(count, 16); ++n) {
        // isHidden reports the item's own hide flag, so the test also holds while the window
        // itself is not yet on screen, when isVisible would be false for every item.
        if (LblcDefine[n - 1]->isHidden()) continue;
        LblcDefine[n - 1]->move(LblcDefine[n - 1]->x(), y);
        TxtcDefine[n - 1]->move(TxtcDefine[n - 1]->x(), y);
        CmdcDefine[n - 1]->move(CmdcDefine[n - 1]->x(), y);
        y += step;
    }
}

void FrmPFind::changeEvent(QEvent *e) {
    // By the time the window becomes active, loading has settled which items are shown. Repeating
    // the arrangement on later activations does no harm, as it starts from the same top each time.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) ArrangeDefineRows(16, 8, 300 / 15);
    ComponentForm::changeEvent(e);
}

// ---- keys and lookups -------------------------------------------------------------------------

bool FrmPFind::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress) return ComponentForm::eventFilter(watched, event);
    auto *ke = static_cast<QKeyEvent *>(event);
    const QString t = ke->text();
    // These characters are refused in all the reference edits; returning true swallows the key
    // before the edit sees it.
    if (t.size() == 1 && QStringLiteral("|~[]'@").contains(t)) {
        ms().Beep();
        return true;
    }
    // The voucher number accepts digits alone. Keys with no text or an unprintable one, such as
    // the arrows and Backspace, pass through so that editing still works.
    if (watched == txtPzCode && !t.isEmpty() && t[0].isPrint() && !(t[0] >= QLatin1Char('0') && t[0] <= QLatin1Char('9'))) {
        ms().ShowBox(text("Y6.Qv.DORVEL.00519"), messages::OkOnly, QString(), this);
        return true;
    }
    return ComponentForm::eventFilter(watched, event);
}

// Chooses the helper by the object name of the control holding the key. The name list and the
// chain below must agree: a name in the list alone would lose its F2 without anything opening. The
// user-defined edits and the bookkeeping dates are in neither, so their F2 is left to the edit.
void FrmPFind::onF2(int &keyCode, int, QObject *target) {
    if (keyCode != controls::ZkKeyHook::kF2) return;
    // the control that has the key is the active one
    QObject *active = target ? target : QApplication::focusWidget();
    if (!active) return;
    const QString name = active->objectName();
    using K = vfind::LookupKind;
    static const QStringList windowKeys = {"txtWh", "txtDep", "txtRd", "txtInvC", "txtAccounter", "txtDate0", "txtDate1",
                                           "txtVenClass", "txtVen", "txtCusClass", "txtCus", "TxtSaleType"};
    // the window's own list stands in for the edit's: the edit does not open a second one
    if (windowKeys.contains(name)) keyCode = 0;
    try {
        if (name == QLatin1String("txtWh")) lookup(K::Warehouse, txtWh);
        else if (name == QLatin1String("txtDep")) lookup(K::Department, txtDep);
        else if (name == QLatin1String("txtRd")) lookup(K::RdStyle, txtRd);
        else if (name == QLatin1String("txtInvC")) lookup(K::InvClass, txtInvC);
        else if (name == QLatin1String("txtAccounter")) lookup(K::Accounter, txtAccounter);
        else if (name == QLatin1String("txtDate0")) pickDate(cmdDate[0], txtDate[0]);
        else if (name == QLatin1String("txtDate1")) pickDate(cmdDate[1], txtDate[1]);
        else if (name == QLatin1String("txtVenClass")) lookup(K::VenClass, txtVenClass);
        else if (name == QLatin1String("txtVen")) lookup(K::Vendor, txtVen, txtVenClass->text());
        else if (name == QLatin1String("txtCusClass")) lookup(K::CusClass, txtCusClass);
        else if (name == QLatin1String("txtCus")) lookup(K::Customer, txtCus, txtCusClass->text());
        else if (name == QLatin1String("TxtSaleType")) lookup(K::SaleType, TxtSaleType);
    } catch (const std::exception &) {
        // a lookup that fails from F2 leaves the window as it was
    }
}

// Builds the query from the kind and the field's current text, shows the list and writes the
// picked row's code column into the edit. Setting the text raises textChanged, so picking a vendor
// or customer class also runs pairCheck. If the dialog cannot be set up, the field stays
// unchanged.
void FrmPFind::lookup(vfind::LookupKind kind, reference::RefEdit *edit, const QString &classText) {
    const vfind::LookupQuery q = vfind::BuildLookup(kind, edit->text(), classText);
    reference::ReferenceDialog ref;
    int opt = 1;
    if (!ref.setup(session().db(), 0, q.tree, q.list, q.captionKey.isEmpty() ? QString() : ms().GetText(q.captionKey), q.archive, 0, 1,
                   opt, 1, q.params))
        return;
    ref.setColumns(q.codeColumn, q.nameColumn);
    ref.show();
    const auto picked = ref.result();
    // closing without a choice keeps what the field held
    if (!picked) return;
    edit->setText(picked->text(q.codeColumn));
}

void FrmPFind::userItemLookup(int n) {
    const vfind::LookupQuery q = vfind::UserItemLookup(n);
    reference::ReferenceDialog ref;
    int opt = 1;
    if (!ref.setup(session().db(), 0, QString(), q.list, ms().GetText(q.captionKey), QString(), 0, 1, opt, 1, q.params)) return;
    ref.show();
    if (const auto picked = ref.result()) TxtcDefine[n - 1]->setText(picked->text(QStringLiteral("cValue")));
}

void FrmPFind::pickDate(QWidget *button, reference::RefEdit *edit) {
    // The popup opens at the button's lower left corner. The position is mapped from the window,
    // so the button has to be a direct child of it; a hidden button still serves, because its
    // geometry remains.
    PfCalendarPopup pop(this, mapToGlobal(QPoint(button->x(), button->y() + button->height())), edit->text(), text(kPfDateCaption));
    if (pop.exec() == QDialog::Accepted) edit->setText(pop.cal->selectedDate().toString(Qt::ISODate));
    messages::giveActivationBack(this);
}

// Runs on every text change of a class field, whether typed or set by a lookup, but not when the
// partner changes. With either field blank there is nothing to compare and both stay as they are.
void FrmPFind::pairCheck(bool customer) {
    reference::RefEdit *cls = customer ? txtCusClass : txtVenClass;
    reference::RefEdit *partner = customer ? txtCus : txtVen;
    if (cls->text().trimmed().isEmpty() || partner->text().trimmed().isEmpty()) return;
    bool inClass = false;
    try {
        // A query that raises an error leaves inClass false, so the partner is cleared just as if
        // it lay outside the class.
        inClass = vfind::PartnerInClass(session().db(), customer, cls->text(), partner->text());
    } catch (const std::exception &) {
    }
    if (!inClass) partner->clear();
}

// Besides answering the caller, remembers the outcome of the latest check: while it is a failure,
// OK is refused and the message names the kind kept in invalidKind_.
bool FrmPFind::CheckArchiveCodeName(const QString &kind, const QString &textIn, QString &code, QString &name) {
    const bool found = vfind::CheckArchiveCodeName(session().db(), kind, textIn, txtAccounter->text(), code, name);
    blnCodeValid = found;
    invalidKind_ = found ? QString() : kind;
    return found;
}

// ---- lock, OK, Cancel -------------------------------------------------------------------------

bool FrmPFind::IfMutex() {
    const QList<pzsel::MutexRow> rows = vfind::FindMutexRows(entries(), txtWh->text());
    pzsel::MutexHolder holder;
    return pzsel::TakeMutexRows(session().db(), pzsel::SessionIdentity(), rows, QDate::currentDate(), &holder);
}

// The checks run from cheap to binding: ticks, archive code, then the lock, so a click refused by
// the first two takes no mutex rows. The conditions are stored last, and every refusal leaves the
// window open.
void FrmPFind::CmdEnter_Click() {
    const QString title = text("Y6.Qv.DORVEL.00070");
    try {
        if (!SelVouType()) {
            if (strSearchType == QLatin1String("MakePz")) ms().ShowBox(text("Y6.Qv.DORVEL.05895"), messages::IconInfo, title, this);
            else if (strSearchType == QLatin1String("SelectPz"))
                ms().ShowBox(text("Y6.Qv.DORVEL.APP.0710311655"), messages::IconInfo, title, this);
            return;
        }
        if (!blnCodeValid) {
            ms().ShowBox(messages::text("Y6.Qv.PFind.CodeNotFound", {invalidKind_}), messages::IconInfo, title, this);
            return;
        }
        // The order of the tests matters: selecting existing vouchers needs no lock, and a
        // database without the mutex table goes on without one, so IfMutex is reached only when
        // both earlier tests hold.
        if (strSearchType != QLatin1String("SelectPz") && db::tableExists(session().db(), QStringLiteral("Qv_PzMutex")) && !IfMutex()) {
            ms().ShowBox(text("Y6.Qv.DORVEL.APP.0506211705"), messages::IconInfo, title, this);
            return;
        }
        const QString failure = okStep();
        // A refused value is raised as an error so that it shares the message below with real
        // exceptions, and blnOk is not set.
        if (!failure.isEmpty()) throw std::runtime_error(failure.toStdString());
        blnOk = true;
        done(QDialog::Accepted);
    } catch (const std::exception &e) {
        ms().ShowBox(text("Y6.Qv.PFind.OkFailed") + QStringLiteral("\r\n") + ErrorText(e), messages::IconInfo, title, this);
    }
}

// Stores the conditions; the text of a value that cannot be kept, else empty.
QString FrmPFind::okStep() {
    Session &s = session();
    // The results go to two places: this flag and the two invoice 27 flags to the session,
    // everything else to the window's own properties. Most texts are copied exactly as typed,
    // without trimming or checking.
    s.intBillSelFlag = 1;
    const vfind::Conditions cond = vfind::BuildConditions(entries(), strSearchType == QLatin1String("SelectPz"));
    s.blnSaleInv27Sel = cond.saleInv27;
    s.blnShipInv27Sel = cond.shipInv27;
    strVouType = cond.vouType;
    strEnVouType_ = cond.enVouType;
    strDepCode = txtDep->text();
    strRdCode = txtRd->text();
    strWhCode = txtWh->text();
    strAccounter = txtAccounter->text();
    for (int i = 0; i < 2; ++i) {
        dates_[i] = txtDate[i]->text();
        keepDates_[i] = txtKeepDate[i]->text();
    }
    CodeFrom = txtCodeFrom->text();
    codeTo_ = txtCodeTo->text();
    strInvCCode = txtInvC->text();
    PZCode = txtPzCode->text();
    VENDOR = txtVen->text();
    VenClass = txtVenClass->text();
    CUSTOMER = txtCus->text();
    CusClass = txtCusClass->text();
    SaleType = TxtSaleType->text();
    for (int n = 1; n <= 16; ++n) {
        const QString t = TxtcDefine[n - 1]->text();
        QString v = t;
        bool ok = false;
        // Brings each user item into the form its kind needs; a text that does not parse becomes
        // empty. Items 4 and 6 become ISO dates, 5 and 15 whole numbers, 7 and 16 decimals, so
        // 12.50 is kept as 12.5. The remaining items stay as typed.
        if (n == 4 || n == 6) {
            const QDate d = QDate::fromString(t.trimmed(), Qt::ISODate);
            v = d.isValid() ? d.toString(Qt::ISODate) : QString();
        } else if (n == 5 || n == 15) {
            const double d = t.trimmed().toDouble(&ok);
            v.clear();
            if (ok) {
                const double r = std::nearbyint(d);  // halves to the even neighbour
                // The range is tested after rounding: 2.5 becomes 2 and 3.5 becomes 4, while
                // 32767.4 still fits as 32767 and 32767.5 rounds to 32768 and is refused. The
                // returned text carries the item number and the input.
                if (r < -32768 || r > 32767) return messages::text("Y6.Qv.PFind.Overflow", {QString::number(n), t});
                v = QString::number(static_cast<int>(r));
            }
        } else if (n == 7 || n == 16) {
            const double d = t.trimmed().toDouble(&ok);
            v = ok ? QString::number(d) : QString();
        }
        userValues_[n - 1] = v;
    }
    return {};
}

void FrmPFind::cmdCancel_Click() {
    blnOk = false;
    done(QDialog::Rejected);
}

// Accepting does not touch blnOk, so CmdEnter_Click has to set it before calling this.
void FrmPFind::done(int r) {
    // closing from the control box (or Escape) is no confirmation
    if (r == QDialog::Rejected) blnOk = false;
    ComponentForm::done(r);
}

} // namespace ledgerwick
