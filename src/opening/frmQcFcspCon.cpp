/*
 * Lets the user choose a year, warehouses and code ranges, and turns them into the list statement
 * of the goods-shipped window. Seeks sets the mode, loads the form and blocks in exec until
 * cmdDisplay_Click or cmdCancel_Click hides the dialog; accepted_ and statement_ carry the outcome
 * back. Each code box is checked by leaveField as focus leaves it, so build takes the texts as
 * they stand. Closing requests count as a Cancel until release sets released_. The default column
 * sets are registered here too, because build needs them when standard cost is on.
 */
#include "opening/frmQcFcspCon.h"

#include "common/ErrorBox.h"
#include "common/Session.h"
#include "common/YearsAndPeriods.h"
#include "common/modLookup.h"
#include "common/modRef.h"
#include "common/modRights.h"
#include "controls/BusyCursor.h"
#include "controls/ColumnSetService.h"
#include "controls/KeyHook.h"
#include "controls/SmallControls.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "options/OptionService.h"
#include "reference/RefEdit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace ledgerwick {

namespace {

using messages::ms;
using messages::text;

// Starts with AND because it extends a condition that is already there. leaveField passes it for
// the two inventory boxes only, so an item with either flag set is not accepted there.
const QString kFcspInvWhere = QStringLiteral(" AND bService = 0 AND bInvType = 0");

// The fixed list's columns in statement order; a leading '-' hides the column.
QStringList fixedColumnKeys() {
    QStringList k = {"cVouCode", "dVouDate", "cInvCode", "cInvName", "cInvAddCode", "cInvStd", "cInvM_Unit"};
    for (int i = 1; i <= 10; ++i) k << QStringLiteral("-cFree%1").arg(i);
    for (int i = 1; i <= 16; ++i) k << QStringLiteral("-cInvDefine%1").arg(i);
    k << "iAoutQuantity" << "iAOutPrice" << "fOutLaborStdCostE" << "fOutManuFixStdCostE" << "fOutManuVarStdCostE" << "fOutOmCostE"
      << "JsQuantity" << "MatilCostE" << "LaborStdCostE" << "ManuFixStdCostE" << "ManuVarStdCostE" << "OmCostE" << "iInCost"
      << "iAInQuantity" << "MatilCostE1" << "LaborStdCostE1" << "ManuFixStdCostE1" << "ManuVarStdCostE1" << "OmCostE1" << "cOiqtCost"
      << "imaterialfeeDif" << "fLaborCostEffRateDif" << "fLaborCostRateDif" << "fManuFixCostEffRateDif" << "fManuFixCostRateDif"
      << "fManuVarCostEffRateDif" << "fManuVarCostRateDif" << "fOmCostEDif" << "cWhName" << "cCusName" << "cDepName" << "cPersonName"
      << "citemCname" << "cName" << "cOutHead" << "cCode_name" << "cMemo";
    for (int i = 1; i <= 16; ++i) k << QStringLiteral("-cDefine%1").arg(i);
    // The numbering jumps from 16 to 22: cDefine17 to cDefine21 are not among the columns.
    for (int i = 22; i <= 37; ++i) k << QStringLiteral("-cDefine%1").arg(i);
    k << "-Autoid";
    return k;
}

// Numbered columns share one text and pass their number as its argument: cFree3 uses the text
// ending in Col.cFree with 3. Any other key has a text of its own, ending in the key itself.
QString fcspCaption(const QString &key) {
    static const QRegularExpression numbered(QStringLiteral("^(cFree|cInvDefine|cDefine)(\\d+)$"));
    const auto m = numbered.match(key);
    if (m.hasMatch()) return text(QStringLiteral("Y6.Qv.Fcsp.Col.") + m.captured(1), {m.captured(2)});
    return text(QStringLiteral("Y6.Qv.Fcsp.Col.") + key);
}

// True for cOutHead and for the first key of each standard and variance account pair. The second
// key of a pair does not count, so such a column gets neither a lookup nor, on this ground,
// editing.
bool isFcspAccountCode(const QString &key) {
    if (key == QLatin1String("cOutHead")) return true;
    for (const auto *pairs : {&fcsp::StdAccountPairs(), &fcsp::DifAccountPairs()})
        for (const fcsp::KeyPair &p : *pairs)
            if (p.first == key) return true;
    return false;
}

// Unlike the account pairs, both halves of a variance pair count here, so either column can be
// edited.
bool isFcspDifference(const QString &key) {
    for (const fcsp::KeyPair &p : fcsp::DifPairs())
        if (p.first == key || p.second == key) return true;
    return false;
}

} // namespace

void RegisterFcspColumnSets() {
    // Set only after all four registrations, so a call that throws halfway leaves it false and the
    // next call starts over.
    static bool done = false;
    if (done) return;
    QVector<controls::ColumnDef> fixed;
    // The key is taken by value because the leading '-' is cut off below; key and caption must
    // both be made from the bare name.
    for (QString key : fixedColumnKeys()) {
        const bool hidden = key.startsWith(QLatin1Char('-'));
        if (hidden) key.remove(0, 1);
        controls::ColumnDef c;
        c.key = key;
        c.caption = fcspCaption(key);
        // The match is case-sensitive: cWhName gets 120, while cCode_name ends in a small "name"
        // and gets 90.
        c.width = key == QLatin1String("cInvName") || key.endsWith(QLatin1String("Name")) ? 120 : 90;
        c.visible = !hidden;
        c.readOnly = true;  // the account column is made editable by the window
        c.reference = key == QLatin1String("cOutHead");
        fixed << c;
    }
    // Both modes start from the same columns but under separate keys, so each mode's set can be
    // looked up on its own.
    controls::ColumnSetService::RegisterDefault(fcsp::ColumnSetKey(0, false), fixed);
    controls::ColumnSetService::RegisterDefault(fcsp::ColumnSetKey(1, false), fixed);

    QVector<controls::ColumnDef> split;
    for (const QString &key : fcsp::OfferedKeys()) {
        controls::ColumnDef c;
        c.key = key;
        c.caption = fcspCaption(key);
        c.width = key.endsWith(QLatin1String("Name")) ? 120 : 90;
        c.visible = !(key == QLatin1String("AutoID") || key.startsWith(QLatin1String("cFree")) || key == QLatin1String("cBusType"));
        // Account codes can be edited and have a lookup; variances can be edited but have none;
        // the remaining columns are read-only.
        c.readOnly = !(isFcspAccountCode(key) || isFcspDifference(key));
        c.reference = isFcspAccountCode(key);
        split << c;
    }
    controls::ColumnSetService::RegisterDefault(fcsp::ColumnSetKey(0, true), split);
    controls::ColumnSetService::RegisterDefault(fcsp::ColumnSetKey(1, true), split);
    done = true;
}

frmQcFcspCon::frmQcFcspCon(QWidget *parent) : ComponentForm(QStringLiteral("frmQcFcspCon"), parent) {
    setAttribute(Qt::WA_DeleteOnClose, false);  // closing only hides: the choices stay
    SetCaption(text("Y6.Qv.kovin.frmQcFcspCon"));
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new controls::ZkCommandButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setCaption(caption);
        b->setAutoDefault(false);
        return b;
    };
    auto box = [this](const char *name) {
        auto *b = new reference::RefEdit(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setBadstr(QString());  // codes go in bound: any character is a code's own
        return b;
    };
    auto label = [this](const char *key) {
        auto *l = new controls::ZkLabel(this);
        l->setCaption(text(QStringLiteral("Y6.Qv.kovin.frmQcFcspCon.") + QLatin1String(key)));
        return l;
    };
    cmbYear_ = new QComboBox(this);
    cmbYear_->setObjectName(QStringLiteral("cmbYear"));
    auto *frame = new QGroupBox(text("Y6.Qv.Kovin.00074"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    lstWh_ = new QListWidget(frame);
    lstWh_->setObjectName(QStringLiteral("lstWh"));
    lstWh_->setSelectionMode(QAbstractItemView::MultiSelection);
    cmdSelect_[0] = button("cmdSelect_0", text("Y6.Qv.kovin.frmQcFcspCon.cmdSelect_0"));
    cmdSelect_[1] = button("cmdSelect_1", text("Y6.Qv.kovin.frmQcFcspCon.cmdSelect_1"));
    txtInvCls_ = box("txtInvCls");
    txtInventoryFrom_ = box("txtInventoryFrom");
    txtInventoryTo_ = box("txtInventoryTo");
    txtClientCls_ = box("txtClientCls");
    txtClientFrom_ = box("txtClientFrom");
    txtClientTo_ = box("txtClientTo");
    // The order must match the boxes list further down, which pairs button and box by index.
    // leaveField also relies on it: button 0 belongs to the inventory class and button 3 to the
    // customer class.
    for (const char *n : {"cmdInvCls", "cmdInventoryFrom", "cmdInventoryTo", "cmdClientCls", "cmdClientFrom", "cmdClientTo"})
        lookupButtons_ << button(n, QStringLiteral("..."));
    cmdDisplay_ = button("cmdDisplay", text("Y6.Qv.kovin.frmQcFcspCon.cmdDisplay"));
    cmdCancel_ = button("cmdCancel", text("Y6.Qv.kovin.frmQcFcspCon.cmdCancel"));
    hook_ = new controls::ZkKeyHook(this);

    auto *frameLay = new QVBoxLayout(frame);
    frameLay->addWidget(lstWh_);
    auto *selectRow = new QHBoxLayout;
    selectRow->addStretch(1);
    selectRow->addWidget(cmdSelect_[0]);
    selectRow->addWidget(cmdSelect_[1]);
    frameLay->addLayout(selectRow);
    auto *grid = new QGridLayout;
    grid->addWidget(label("lblYear"), 0, 0);
    grid->addWidget(cmbYear_, 0, 1);
    grid->addWidget(label("lblInvCls"), 1, 0);
    grid->addWidget(txtInvCls_, 1, 1, 1, 3);
    grid->addWidget(label("lblInventory"), 2, 0);
    grid->addWidget(txtInventoryFrom_, 2, 1);
    grid->addWidget(txtInventoryTo_, 2, 3);
    grid->addWidget(label("lblClientCls"), 3, 0);
    grid->addWidget(txtClientCls_, 3, 1, 1, 3);
    grid->addWidget(label("lblClient"), 4, 0);
    grid->addWidget(txtClientFrom_, 4, 1);
    grid->addWidget(txtClientTo_, 4, 3);
    auto *lookRow = new QHBoxLayout;
    for (auto *b : lookupButtons_) lookRow->addWidget(b);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdDisplay_);
    buttons->addWidget(cmdCancel_);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(frame, 1);
    lay->addLayout(grid);
    lay->addLayout(lookRow);
    lay->addLayout(buttons);
    resize(480, 460);

    ConnectCommand(this, cmdDisplay_, &QPushButton::clicked, [this] { cmdDisplay_Click(); });
    ConnectCommand(this, cmdCancel_, &QPushButton::clicked, [this] { cmdCancel_Click(); });
    ConnectCommand(this, cmdSelect_[0], &QPushButton::clicked, [this] { cmdSelect_Click(0); });
    ConnectCommand(this, cmdSelect_[1], &QPushButton::clicked, [this] { cmdSelect_Click(1); });
    const QList<reference::RefEdit *> boxes = {txtInvCls_, txtInventoryFrom_, txtInventoryTo_, txtClientCls_, txtClientFrom_, txtClientTo_};
    for (int i = 0; i < boxes.size(); ++i) {
        reference::RefEdit *b = boxes[i];
        // b is captured by value, so each handler keeps its own box after the loop has moved on.
        ConnectCommand(this, b, &reference::RefEdit::LostFocus, [this, b](QWidget *next) { leaveField(b, next); });
        ConnectCommand(this, b, &reference::RefEdit::LookupRequested, [this, b](bool &handled) {
            handled = true;
            lookup(b);
        });
        ConnectCommand(this, lookupButtons_[i], &QPushButton::clicked, [this, b] { lookup(b); });
    }
    ConnectCommand(this, hook_, &controls::ZkKeyHook::KeyDown, [this](int &code, int shift, QObject *target) { onKey(code, shift, target); });
}

frmQcFcspCon::~frmQcFcspCon() = default;

void frmQcFcspCon::Form_Load() {
    Session &s = session();
    // Decides in build between the fixed list and the user's column set.
    standardCost_ = IsCalEnSubsidiaryForST(s.db());
    s.strValueStyle = s.option(QStringLiteral("Qv"), QStringLiteral("cValueStyle"));
    s.strGoodClass = s.option(QStringLiteral("Vx"), QStringLiteral("cGoodClass")).trimmed();

    const QString loginYear = s.gLogin->cIYear().trimmed();
    cmbYear_->clear();
    for (const QString &y : s.gOption->GetAccountYears(s.account())) cmbYear_->addItem(y);
    // With a login year missing from the list the index is -1, and cmdDisplay_Click asks for a
    // year before it builds anything.
    cmbYear_->setCurrentIndex(cmbYear_->findText(loginYear));
    // Style of the login year for now; cmdDisplay_Click reads it again for the year really chosen.
    s.strValueStyle = GetYearOption(QStringLiteral("Qv"), QStringLiteral("cValueStyle"), qint16(s.loginYear())).toString();

    lstWh_->clear();
    const SqlCondition rights = GetRightWhere(QStringLiteral("cWhCode"), QStringLiteral("仓库"), false);
    const db::Recordset rs =
        s.db().query(QStringLiteral("SELECT cWhCode, cWhName FROM Warehouse") +
                         (rights.isEmpty() ? QString() : QStringLiteral(" WHERE ") + rights.sql) + QStringLiteral(" ORDER BY cWhCode"),
                     rights.values);
    for (int r = 0; r < rs.RecordCount(); ++r) {
        const QString code = rs.at(r, 0).toString().trimmed();
        auto *item = new QListWidgetItem(code + QStringLiteral("  ") + rs.at(r, 1).toString(), lstWh_);
        // The bare code is kept apart from the shown "code  name" text, so tickedWarehouses need
        // not take that text apart.
        item->setData(Qt::UserRole, code);
        // A fresh load starts with all listed warehouses selected, so the user narrows the choice
        // instead of building it up.
        item->setSelected(true);
    }
    setProperty("HelpContextID", mode_ != 0 ? 14060300 : 14060100);
    // The buttons stay hidden, yet lookups remain within reach through F2 and the boxes' own
    // LookupRequested signal.
    for (auto *b : lookupButtons_) b->setVisible(false);

    // Only the text "false", in any letter case, gives bAuth 1 below; an empty option or any other
    // text gives 0.
    const bool authOff = s.option(QStringLiteral("qv"), QStringLiteral("bInventoryCheck")).toLower() == QLatin1String("false");
    const db::ConnectionPtr conn = s.dbPtr();
    txtInvCls_->Bind(QStringLiteral("inventoryClass_aa"), conn);
    txtInventoryFrom_->Bind(QStringLiteral("inventory_vx"), conn);
    txtInventoryTo_->Bind(QStringLiteral("inventory_vx"), conn);
    txtClientCls_->Bind(QStringLiteral("customerclass_aa"), conn);
    txtClientFrom_->Bind(QStringLiteral("customer_aa"), conn);
    txtClientTo_->Bind(QStringLiteral("customer_aa"), conn);
    for (reference::RefEdit *b : {txtInventoryFrom_, txtInventoryTo_})
        b->setProperty("RefSetting", QStringLiteral("<Ref><RefSet bAuth='%1' /></Ref>").arg(authOff ? 1 : 0));
}

bool frmQcFcspCon::Seeks(int iType, fcsp::Statement &sSql, int &iYear) {
    // Goes in before loadNow because Form_Load picks the help topic by mode_.
    mode_ = iType;
    // Cleared on each call, or an OK from an earlier filter would make a later Cancel look
    // accepted.
    accepted_ = false;
    setWindowModality(Qt::ApplicationModal);
    loadNow();
    // Hiding a dialog ends its exec loop in Qt, which is how the hide() in the two button handlers
    // brings control back here.
    exec();
    sSql = statement_;
    // Read from the combo box even after a Cancel, when it may differ from the year statement_ was
    // built for; it is 0 if no year is selected. Callers should go by the return value first.
    iYear = cmbYear_->currentText().trimmed().toInt();
    return accepted_;
}

// Returns the codes of the selected rows in list order. An empty result means that nothing is
// ticked, not all warehouses; cmdDisplay_Click refuses it before a statement is built.
QStringList frmQcFcspCon::tickedWarehouses() const {
    QStringList codes;
    for (int i = 0; i < lstWh_->count(); ++i)
        if (lstWh_->item(i)->isSelected()) codes << lstWh_->item(i)->data(Qt::UserRole).toString();
    return codes;
}

void frmQcFcspCon::cmdSelect_Click(int index) {
    // Index 0 selects the whole list, any other index clears it.
    for (int i = 0; i < lstWh_->count(); ++i) lstWh_->item(i)->setSelected(index == 0);
}

void frmQcFcspCon::cmdDisplay_Click() {
    if (tickedWarehouses().isEmpty()) {
        ms().ShowBox(text("Y6.Qv.Kovin.00066"), messages::IconWarning, Caption(), this);
        lstWh_->setFocus();
        return;
    }
    if (cmbYear_->currentIndex() < 0) {
        ms().ShowBox(text("Y6.Qv.kovin.frmQcFcspCon.NoYear"), messages::IconWarning, Caption(), this);
        cmbYear_->setFocus();
        return;
    }
    {
        // The block ends the busy cursor before the dialog is hidden.
        controls::BusyCursor busy;
        const int year = cmbYear_->currentText().trimmed().toInt();
        session().strValueStyle = GetYearOption(QStringLiteral("Qv"), QStringLiteral("cValueStyle"), qint16(year)).toString();
        // If build throws, the assignment never happens: statement_ keeps the last good statement,
        // accepted_ is still false and the dialog is not hidden.
        statement_ = build(year);
        year_ = year;
    }
    accepted_ = true;
    hide();
}

// Gathers the boxes into a filter and picks one of two statements. Without standard cost the
// columns are fixed and only the quantity and price decimals matter; with it, the user's column
// set for the mode supplies both the columns and the sort order.
fcsp::Statement frmQcFcspCon::build(int year) {
    Session &s = session();
    fcsp::Filter f;
    f.mode = mode_;
    f.year = year;
    f.warehouses = tickedWarehouses();
    f.invClass = txtInvCls_->text();
    f.invFrom = txtInventoryFrom_->text();
    f.invTo = txtInventoryTo_->text();
    f.cusClass = txtClientCls_->text();
    f.cusFrom = txtClientFrom_->text();
    f.cusTo = txtClientTo_->text();
    f.salesAsShipped = GetAccInfoValue(QStringLiteral("Qv"), QStringLiteral("bSaleType")).toString() == QStringLiteral("发出商品");
    if (!standardCost_) return fcsp::FixedListStatement(f, s.intQuanDec, s.intPriceDec);
    // Comes before the service is used, so the default sets exist when the mode's set is selected
    // and loaded. Repeated calls return at once.
    RegisterFcspColumnSets();
    controls::ColumnSetService set;
    set.Init(s.dbPtr(), s.userId());
    set.Load(set.SelectSet(fcsp::ColumnSetKey(mode_, true)));
    // Empty parts are dropped, so a select list such as "a,,b" gives two columns and no blank one.
    return fcsp::ColumnSetListStatement(f, set.SelectList().split(QLatin1Char(','), Qt::SkipEmptyParts), set.SortText());
}

void frmQcFcspCon::cmdCancel_Click() {
    accepted_ = false;
    hide();
}

void frmQcFcspCon::ExitForm(int &Cancel, int &) {
    Cancel = 1;
    cmdCancel_Click();
}

void frmQcFcspCon::release() {
    // Must be set before close(): closeEvent and done pass on to the base class only when it is
    // true, and would otherwise turn the call into a Cancel.
    released_ = true;
    close();
}

void frmQcFcspCon::closeEvent(QCloseEvent *e) {
    if (released_) {
        ComponentForm::closeEvent(e);
        return;
    }
    // the close box cancels; the dialog stays for the next filter
    e->ignore();
    messages::ResLog().Unload();
    cmdCancel_Click();
}

// QDialog sends accept() and reject(), Escape included, through done(), so this path needs the
// same treatment as the close box.
void frmQcFcspCon::done(int r) {
    if (released_) {
        ComponentForm::done(r);
        return;
    }
    cmdCancel_Click();
}

// ---- fields --------------------------------------------------------------------------------

struct frmQcFcspCon::FieldRule {
    reference::RefEdit *box;
    QWidget *skipFor;  // focus going there skips the check
    const char *codeField, *nameField, *table;
    // Null for the two class boxes. For a code box, the text of this class box narrows which codes
    // are accepted.
    reference::RefEdit *classBox;
    const char *classField, *classTable;
    const char *message;
    // Box style handed to ShowBox with the message.
    int style;
    // Turns on both the kFcspInvWhere condition and the rights check on the code.
    bool inventory;
};

// Checks a box as focus leaves it: finds its rule, trims the text, looks the entry up and, for
// inventory codes, tests the user's right to it. A box that fails is cleared, so a rejected code
// cannot reach build.
void frmQcFcspCon::leaveField(reference::RefEdit *box, QWidget *next) {
    // Message boxes and setFocus below move the focus again and would re-enter this method;
    // checking_ stops that. A hidden dialog has nothing to check either.
    if (checking_ || !isVisible()) return;
    const FieldRule rules[] = {
        {txtInvCls_, lookupButtons_[0], "cInvCCode", "cInvCName", "InventoryClass", nullptr, "", "", "Y6.Qv.kovin.frmQcFcspCon.BadClass", 0, false},
        {txtInventoryFrom_, nullptr, "cInvCode", "cInvName", "Inventory", txtInvCls_, "cInvCCode", "InventoryClass",
         "Y6.Qv.kovin.frmQcFcspCon.BadFrom", 0, true},
        {txtInventoryTo_, nullptr, "cInvCode", "cInvName", "Inventory", txtInvCls_, "cInvCCode", "InventoryClass",
         "Y6.Qv.kovin.frmQcFcspCon.BadTo", 0, true},
        {txtClientCls_, lookupButtons_[3], "cCCCode", "cCCName", "CustomerClass", nullptr, "", "", "Y6.Qv.Kovin.00231", 48, false},
        {txtClientFrom_, nullptr, "cCusCode", "cCusAbbName", "Customer", txtClientCls_, "cCCCode", "CustomerClass", "Y6.Qv.Kovin.00232", 48, false},
        {txtClientTo_, nullptr, "cCusCode", "cCusAbbName", "Customer", txtClientCls_, "cCCCode", "CustomerClass", "Y6.Qv.Kovin.00233", 48, false},
    };
    const FieldRule *rule = nullptr;
    for (const FieldRule &r : rules)
        if (r.box == box) rule = &r;
    // skipFor is tested for null first, since next may be null as well and would then match the
    // rules that have no button to skip.
    if (!rule || (rule->skipFor && next == rule->skipFor)) return;
    checking_ = true;
    // On the way to Cancel a bad entry is still cleared, but without a message and without pulling
    // the focus back, so the user is not held in the field.
    const bool toCancel = next == cmdCancel_;
    box->setText(box->text().trimmed());
    bool ok = false;
    // Exceptions are caught here so that the reset of checking_ at the end is reached; left true,
    // it would switch off all later checks. A failed lookup is then handled like an unknown code.
    try {
        ok = CheckCodeOrName(box, QLatin1String(rule->codeField), QLatin1String(rule->nameField), QLatin1String(rule->table),
                             rule->classBox ? QLatin1String(rule->classField) : QString(),
                             rule->classBox ? QLatin1String(rule->classTable) : QString(),
                             rule->classBox ? rule->classBox->text().trimmed() : QString(), rule->inventory ? kFcspInvWhere : QString());
    } catch (const std::exception &e) {
        ShowErrorBox(e, this);
        ok = false;
    }
    if (!ok) {
        box->clear();
        if (!toCancel) {
            ms().ShowBox(text(rule->message), rule->style, Caption(), this);
            box->setFocus();
        }
    } else if (rule->inventory && !box->text().isEmpty()) {
        // Read after the lookup, so the rights check sees whatever CheckCodeOrName left in the
        // box. An empty box sets no limit and never gets here.
        QString code = box->text();
        // Stays false if the rights check throws, so a code whose right could not be established
        // is cleared too.
        bool right = false;
        try {
            right = CheckCodeRight(code, QStringLiteral("存货"), false);
        } catch (const std::exception &e) {
            ShowErrorBox(e, this);
        }
        if (!right) {
            box->clear();
            if (!toCancel) {
                ms().ShowBox(text("Y6.Qv.Kovin.00086"), messages::IconWarning, Caption(), this);
                box->setFocus();
            }
        }
    }
    checking_ = false;
}

// The range boxes pass on the text of their class box to narrow the choice, while the class boxes
// pass an empty filter. Focus returns to the box afterwards, so leaving it runs leaveField on the
// picked value.
void frmQcFcspCon::lookup(reference::RefEdit *box) {
    if (box == txtInvCls_) ShowRefByKind(box, QStringLiteral("存货分类"), QString());
    else if (box == txtInventoryFrom_ || box == txtInventoryTo_) ShowRefByKind(box, QStringLiteral("存货"), txtInvCls_->text().trimmed());
    else if (box == txtClientCls_) ShowRefByKind(box, QStringLiteral("客户分类"), QString());
    else ShowRefByKind(box, QStringLiteral("客户"), txtClientCls_->text().trimmed());
    box->setFocus();
}

void frmQcFcspCon::onKey(int &keyCode, int, QObject *target) {
    if (keyCode != controls::ZkKeyHook::kF2) return;
    for (reference::RefEdit *b : {txtInvCls_, txtInventoryFrom_, txtInventoryTo_, txtClientCls_, txtClientFrom_, txtClientTo_})
        if (target == b) {
            // keyCode is a reference, so the 0 goes back to the key hook and F2 is not seen as
            // still pending. It is cleared only for the six code boxes; for any other target the
            // key passes unchanged.
            keyCode = 0;
            lookup(b);
            return;
        }
}

} // namespace ledgerwick
