/*
 * Runs the voucher window: a head card with its lines above, and an item card with the splits of
 * the current line below. The engine object vo_ holds the documents HeadDom, BodyDom and ChirdDom;
 * showing copies them to the cards, and an edit copies the cards back before the engine works on
 * them. A line and its splits are tied by a guid, and the engine's RowIndex names the line whose
 * splits are shown. Toolbar, menu and shortcut commands run through ToolbarClick, which reports
 * exceptions and then refreshes the template list and the buttons. The engine exists from
 * Form_Load, at the first show, until Form_Unload.
 */
#include "itemadjust/FrmProjAdjust.h"

#include "controls/Toolbar.h"
#include "host/ComponentFactory.h"
#include "itemadjust/ModProjAdjustPub.h"
#include "itemadjust/ProjectAdjustVO.h"
#include "controls/SuperGrid.h"
#include "reference/ArchiveReference.h"
#include "messages/MessageService.h"
#include "voucherform/AutoFill.h"
#include "voucherform/CommonPublic.h"
#include "voucherform/ctlVoucher.h"
#include "voucherform/DefineValueChecker.h"
#include "reference/PickDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QMouseEvent>
#include <QShortcut>
#include <QSignalBlocker>
#include <QtMath>

#include <algorithm>

namespace itemsway {

namespace {

const QString kHeadCard = QStringLiteral("Qv52");
const QString kItemCard = QStringLiteral("Qv53");

// Without a login the user id is empty text, so template lookups can still be asked for.
QString userId() { return Module().Login ? Module().Login->cUserId() : QString(); }

// A whole number from a document's text ("" counts 0).
int wholeNumber(const QString &text) { return qRound(text.trimmed().toDouble()); }

} // namespace

// Builds the widgets and their connections but no engine: vo_ is created in Form_Load at the first
// show. Until then only members that leave vo_ alone may be called, as setCurID is by the entry
// class, whose id Form_Load hands on.
FrmProjAdjust::FrmProjAdjust(QWidget *parent)
    : QWidget(parent), head1_(db::newXmlDoc()), body1_(db::newXmlDoc()), itemHead_(db::newXmlDoc()), itemBody_(db::newXmlDoc()) {
    setObjectName(QStringLiteral("FrmProjAdjust"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(messages::text("Y6.Qv.Itemsway.Caption"));
    toolbar1_ = new controls::PlainToolbar(this);
    toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar1_->hide();
    zkToolbar1_ = new controls::ZkToolbar(this);
    zkToolbar1_->setObjectName(QStringLiteral("ZkToolbar1"));
    cmbVtid_ = new QComboBox(this);
    cmbVtid_->setObjectName(QStringLiteral("CmbVTID"));
    // The combo box stays hidden and serves as the model of the template list. RefreshTemplateList
    // attaches it to the "Template" button as its tag, and the toolbar's choice comes back through
    // ItemChange.
    cmbVtid_->hide();
    card1_ = new voucherform::ctlVoucher(this);
    card1_->setObjectName(QStringLiteral("ctlVoucher1"));
    zkFrame1_ = new QFrame(this);
    zkFrame1_->setObjectName(QStringLiteral("ZkFrame1"));
    zkFrame1_->setFrameShape(QFrame::HLine);
    zkFrame1_->setCursor(Qt::SplitVCursor);
    zkFrame1_->installEventFilter(this);
    card2_ = new voucherform::ctlVoucher(this);
    card2_->setObjectName(QStringLiteral("ctlVoucher2"));
    card1_->setEditableColumns({QStringLiteral("cinvcode"), QStringLiteral("cjvbatch"), QStringLiteral("ijvprice"), QStringLiteral("citem_class"),
                                QStringLiteral("citemcode"), QStringLiteral("cmocode"), QStringLiteral("cdefine22")});
    card1_->setRequiredHeadFields({QStringLiteral("cjvcode"), QStringLiteral("djvdate")});
    card2_->setEditableColumns({QStringLiteral("iitemdetailid"), QStringLiteral("iquantity"), QStringLiteral("iprice")});
    // Both cards must exist by now, as the call connects signals of card1_ and card2_ and of the
    // head card's grid.
    connectCellChecks();
    installCommandKeys();
    card1_->setAccessoryOwner(kHeadCard, QStringLiteral("cjvcode"));
    connect(zkToolbar1_, &controls::ZkToolbar::Click, this, &FrmProjAdjust::ToolbarClick);
    connect(zkToolbar1_, &controls::ZkToolbar::ItemChange, this, [this](int kind, const QString &key, const QString &, int index) {
        // Setting the index emits currentIndexChanged, which runs CmbVTID_Click. Choosing the
        // entry that is already current emits nothing, so no template is read again.
        if (kind == 2 && key.toLower() == QLatin1String("template")) cmbVtid_->setCurrentIndex(index);
    });
    connect(cmbVtid_, &QComboBox::currentIndexChanged, this, [this] { CmbVTID_Click(); });
    // the card last worked in stays the active one while the toolbar has the focus
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // Focus that leaves the application arrives as null; the flag then keeps its value, and
        // the same card is active on return.
        if (!now) return;
        if (now == card2_ || card2_->isAncestorOf(now)) itemCardActive_ = true;
        else if (now == card1_ || card1_->isAncestorOf(now)) itemCardActive_ = false;
    });
}

// Covers a window destroyed without a close event. After a normal close Form_Unload has already
// run and returns at once.
FrmProjAdjust::~FrmProjAdjust() { Form_Unload(); }

void FrmProjAdjust::showEvent(QShowEvent *e) {
    // A show event comes again after hiding or minimising; loaded_ inside Form_Load keeps the
    // engine and the signal connections from being set up twice.
    Form_Load();
    QWidget::showEvent(e);
}

void FrmProjAdjust::closeEvent(QCloseEvent *e) {
    // Rights go back and the engine is released here, before the widget is deleted through
    // WA_DeleteOnClose.
    Form_Unload();
    e->accept();
}

void FrmProjAdjust::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    Form_Resize();
}

void FrmProjAdjust::ExitForm() { close(); }

// Reads an engine document through its Qt property. A name the engine does not have gives an
// invalid variant and so an empty document rather than an error, which makes a misspelt name easy
// to miss. vo_ must exist.
db::XmlDoc FrmProjAdjust::doc(const char *name) const { return vo_->property(name).value<db::XmlDoc>(); }

int FrmProjAdjust::templateId(const char *which) const { return vo_->property(which).toInt(); }

// Engine methods are reached by name at run time. A renamed method or a changed argument list is
// therefore not reported by the compiler; the strings in this window have to be changed along with
// it.
QVariant FrmProjAdjust::call(const char *member, QVariantList args) {
    return host::ComponentFactory::invoke(vo_.get(), QString::fromLatin1(member), args);
}

// The kinds used in this window are 0 for a new voucher, 1 to 4 for tlbFirst, tlbPer, tlbNext and
// tlbEnd, and 5 to read the current voucher again. The call changes the engine's documents only;
// the cards follow with showCards or ShowDocuments.
void FrmProjAdjust::loadData(int kind) { call("LoadData", {kind}); }

// The title is a message id and is looked up here, while the text must already be resolved. An
// empty title is passed on as empty. The answer is the number of the button pressed, which the
// confirming callers compare with 6.
int FrmProjAdjust::box(const QString &text, int style, const QString &title) {
    return messages::MessageService::instance().ShowBox(text, style, title.isEmpty() ? QString() : messages::text(title), this);
}

QString FrmProjAdjust::errorMessage() const { return vo_->property("ErrorMessage").toString(); }

void FrmProjAdjust::Form_Load() {
    if (loaded_) return;
    // Set before the work starts, so that a show event arriving while the window loads does not
    // begin a second load.
    loaded_ = true;
    ModuleState &m = Module();
    // The window keeps its own share of the login. The rights are given back to this one even if
    // Module() has been given another login meanwhile.
    login_ = m.Login;

    vo_ = host::ComponentFactory::instance().createOwned(QStringLiteral("Itemsway.ProjectAdjustVO"));
    // These properties have to be in place before the calls below: initAutoFill reads CardNum back
    // from the engine, SetToolBarStatus compares CurPeriod and CurPeriodYear with the login, and
    // CurID selects what loadData(5) loads.
    vo_->setProperty("conn", QVariant::fromValue(m.Conn));
    vo_->setProperty("CardNum", kHeadCard);
    vo_->setProperty("CardNum2", kItemCard);
    const int year = m.Login ? m.Login->iYear() : 0;
    vo_->setProperty("CurPeriod", suite::ClsQvPub::CurPeriod(*m.Conn, year));
    vo_->setProperty("CurPeriodYear", suite::ClsQvPub::CurPeriodYear(*m.Conn, year));
    vo_->setProperty("GetExtend", false);
    vo_->setProperty("CurID", curId_);
    // Gives the cards their indexes 0 and 1 as well, through wireReferences. SetVoucherCards at
    // the end uses these as keys, so the wiring cannot move behind it.
    wireEngine();

    // The toolbar is set up with the keys "1" and "2" for the cards, unlike SetVoucherCards below,
    // which takes the card indexes "0" and "1".
    QVariantMap cards{{QStringLiteral("1"), QVariant::fromValue<QObject *>(card1_)}, {QStringLiteral("2"), QVariant::fromValue<QObject *>(card2_)}};
    std::shared_ptr<QObject> login = m.Login;
    zkToolbar1_->InitToolbar(toolbar1_, m.Conn, login, QStringLiteral("Qv_ProjectAdjust"), QStringLiteral("Qv"), cards);
    zkToolbar1_->LoadButtons(toolbar1_);
    card1_->setBillNumRule(call("GetBillNumRule").toString());
    initAutoFill();

    // Data first, then the cards, then the buttons: the button state depends on HasData and on the
    // state of the head card.
    loadData(5);
    ShowDocuments();
    SetToolBarStatus();
    zkToolbar1_->SetVoucherCards({{QString::number(card1_->CardIndex()), QVariant::fromValue<QObject *>(card1_)},
                                  {QString::number(card2_->CardIndex()), QVariant::fromValue<QObject *>(card2_)}},
                                 this);
}

// ---- templates and layout -----------------------------------------------------------------------

void FrmProjAdjust::GetTemplateDBS(voucherform::ctlVoucher *head, voucherform::ctlVoucher *items, bool reload) {
    // Settles the wanted template ids first, then reads templates for the cards passed in. A null
    // card is left out. The ids live in the engine, so a caller who wants another template sets
    // TemplateID or TemplateID2 before calling.
    voucherform::clsVoucherTemplate server;
    db::ConnectionPtr conn = Module().Conn;
    // An id below 1 means that none is chosen. The user's default is taken and written back, so
    // that later callers of templateId() see the id really in use.
    if (templateId("TemplateID") < 1) vo_->setProperty("TemplateID", server.DefaultTemplate(conn, kHeadCard, userId(), true, QString()));
    if (templateId("TemplateID2") < 1) vo_->setProperty("TemplateID2", server.DefaultTemplate(conn, kItemCard, userId(), true, QString()));
    const int id = templateId("TemplateID"), id2 = templateId("TemplateID2");
    // The template is read only when the id in the card's own header differs. With "131" in vt_id
    // and TemplateID 131 nothing is read, unless reload is set because the template's contents may
    // have changed under the same id.
    if (head && (wholeNumber(head->headerText(QStringLiteral("vt_id"))) != id || reload)) {
        head->setTemplateData(server.ReadTemplate(conn, kHeadCard, id));
        // Must follow setTemplateData, since the rules are collected for the fields the new
        // template brings.
        loadFieldRules();
    }
    // The item template's id is kept in the head card's vt_id2. Without a head card there is
    // nothing to compare with, so the item template is read in any case.
    if (items && (!head || wholeNumber(head->headerText(QStringLiteral("vt_id2"))) != id2 || reload))
        items->setTemplateData(server.ReadTemplate(conn, kItemCard, id2));
}

void FrmProjAdjust::FillTemplate(int templateMode, int fous) {
    // A fous of 1 means the head card, other values the item card. The current id is taken before
    // the list is rebuilt so that it can be selected again.
    const int current = templateId(fous == 1 ? "TemplateID" : "TemplateID2");
    const db::Recordset rs = Module().Conn->query(
        QStringLiteral("SELECT VT_ID, VT_Name FROM VoucherTemplates WHERE VT_CardNumber = ? AND VT_TemplateMode = ? ORDER BY VT_ID"),
        {fous == 1 ? kHeadCard : kItemCard, QString::number(templateMode)});
    // Clearing and filling the box moves its current index. Unblocked, that would run
    // CmbVTID_Click and switch templates while the list is still being built.
    QSignalBlocker quiet(cmbVtid_);
    cmbVtid_->clear();
    // Falls back to the first entry when the current template is not in the list. Callers that
    // need the engine to agree with that choice run CmbVTID_Click afterwards.
    int remembered = 0;
    for (int i = 0; i < rs.RecordCount(); ++i) {
        cmbVtid_->addItem(rs.at(i, 1).toString(), rs.at(i, 0).toInt());
        if (rs.at(i, 0).toInt() == current) remembered = i;
    }
    if (cmbVtid_->count() > 0) cmbVtid_->setCurrentIndex(remembered);
}

void FrmProjAdjust::RefreshTemplateList() {
    // While browsing, the list offers the head card's templates of mode 1, whose id PrintCommand
    // passes on. While editing, it offers the mode 0 templates of the active card, and a choice
    // changes that card's layout.
    if (card1_->VoucherState() == 0) {
        FillTemplate(1, 1);
        voucherform::clsVoucherTemplate server;
        db::ConnectionPtr conn = Module().Conn;
        const int preset = server.DefaultTemplate(conn, kHeadCard, userId(), false, QString::number(templateId("TemplateID")));
        if (cmbVtid_->count() > 0) {
            QSignalBlocker quiet(cmbVtid_);
            // findData answers -1 for a template that is not listed; std::max turns that into 0,
            // the first entry. The blocker keeps this from counting as a pick.
            cmbVtid_->setCurrentIndex(std::max(0, cmbVtid_->findData(preset)));
        }
    } else {
        FillTemplate(0, itemCardActive() ? 2 : 1);
        // the selection runs the pick: a card whose template is not listed takes the first one
        CmbVTID_Click();
    }
    if (controls::ToolButton *b = toolbar1_->Button(QStringLiteral("Template"))) b->setTag(QVariant::fromValue<QObject *>(cmbVtid_));
    zkToolbar1_->LoadButtons(toolbar1_);
    zkToolbar1_->RefreshView();
    zkToolbar1_->RefreshState();
}

// Changes the template of the active card during an edit without losing what was typed. The data
// goes from the card to the engine, the new template is loaded, and the data comes back into the
// card. In browse state it does nothing, because the list then holds print templates.
void FrmProjAdjust::CmbVTID_Click() {
    const int state = card1_->VoucherState();
    if (cmbVtid_->currentIndex() < 0 || (state != 1 && state != 2)) return;
    const bool item = itemCardActive();
    const char *which = item ? "TemplateID2" : "TemplateID";
    const int id = cmbVtid_->currentData().toInt();
    // RefreshTemplateList calls this after each refill during an edit, mostly with the template
    // already in use. Returning here spares the card a needless reload.
    if (id == templateId(which)) return;
    // Has to come before GetTemplateDBS, which takes the id to load from the engine.
    vo_->setProperty(which, id);
    voucherform::ctlVoucher *card = item ? card2_ : card1_;
    // A value still in the cell editor is not yet part of the card's data, so the edit is ended
    // before the data is read out.
    card->endCellEdit();
    card->dropBlankRows();
    if (item) {
        card2_->getVoucherDataXML(itemHead_, itemBody_);
        vo_->setProperty("ChirdDom", QVariant::fromValue(itemBody_));
        GetTemplateDBS(nullptr, card2_);
        card2_->setVoucherDataXML(itemHead_, doc("ChirdDom"));
    } else {
        card1_->getVoucherDataXML(head1_, body1_);
        vo_->setProperty("HeadDom", QVariant::fromValue(head1_));
        vo_->setProperty("BodyDom", QVariant::fromValue(body1_));
        GetTemplateDBS(card1_, nullptr);
        card1_->setVoucherDataXML(doc("HeadDom"), doc("BodyDom"));
    }
    // Both ids belong to the head card, also the item card's. The write must stay last: switching
    // from 131 to 140, GetTemplateDBS loads because the header still says 131. Written earlier,
    // 140 would equal 140 and the head template would not be read; the reload of the card's data
    // would also replace it.
    card1_->setHeaderText(item ? QStringLiteral("vt_id2") : QStringLiteral("vt_id"), QString::number(id));
    Form_Resize();
}

void FrmProjAdjust::showCards() {
    // Overwrites both cards with the engine's documents. Header values set on the card alone are
    // lost, which is why AddVoucher fills its defaults after this call.
    card1_->setVoucherDataXML(doc("HeadDom"), doc("BodyDom"));
    showAccessories();
    card2_->setVoucherDataXML(itemHead_, doc("ChirdDom"));
}

void FrmProjAdjust::ShowDocuments() {
    // Decides per card whether the template has to change, before any data is shown, so that the
    // data meets a layout made for it. The flags start as true and are cleared only when the
    // document names the template already in use.
    bool reloadHead = true, reloadItems = true;
    const auto take = [this](const QString &value, const char *which, bool &reload) {
        if (value.isEmpty()) {
            // A document without a template id resets the engine's id to 0 and leaves reload set;
            // GetTemplateDBS then replaces the 0.
            vo_->setProperty(which, 0);  // the default template will be taken
            return;
        }
        // The comparison needs the old id, so it stands before the line that overwrites it. A
        // document with "131" while 131 is in use clears reload; one with "140" leaves it set and
        // stores 140.
        if (wholeNumber(value) == templateId(which)) reload = false;
        vo_->setProperty(which, wholeNumber(value));
    };
    take(GetFirstRowAttribute(doc("HeadDom"), QStringLiteral("vt_id")), "TemplateID", reloadHead);
    take(GetFirstRowAttribute(doc("HeadDom"), QStringLiteral("vt_id2")), "TemplateID2", reloadItems);
    // The flags pick which cards are passed on. GetTemplateDBS still compares the ids itself and
    // does not read a template its head card already names.
    if (reloadHead || reloadItems) GetTemplateDBS(reloadHead ? card1_ : nullptr, reloadItems ? card2_ : nullptr);
    showCards();
    card1_->show();
    card2_->show();
    RefreshTemplateList();
    Form_Resize();
}

void FrmProjAdjust::Form_Resize() {
    // Lays the window out afresh from its size, so a split position set by dragging is given up at
    // the next resize, template change or ShowDocuments.
    const int w = width(), h = height();
    const int barHeight = zkToolbar1_->sizeHint().height();
    zkToolbar1_->setGeometry(0, 0, w, barHeight);
    // four sevenths of the area under the toolbar for the head card; no height below 0
    const int headHeight = std::max(0, (h - barHeight) / 7 * 4);
    card1_->setGeometry(0, barHeight, w, headHeight);
    zkFrame1_->setGeometry(0, barHeight + headHeight, w, kSplitBarHeight);
    const int itemTop = barHeight + headHeight + kSplitBarHeight;
    card2_->setGeometry(0, itemTop, w, std::max(0, h - itemTop));
}

// Moves the border between the cards when the mouse is released; nothing moves during the drag.
// Events of other objects go straight to the base class, and the bar's own events are passed on as
// well.
bool FrmProjAdjust::eventFilter(QObject *watched, QEvent *e) {
    if (watched != zkFrame1_) return QWidget::eventFilter(watched, e);
    if (e->type() == QEvent::MouseButtonPress) {
        dragging_ = true;
    } else if (e->type() == QEvent::MouseButtonRelease) {
        // The position is relative to the bar. Released at 50, the bar moves 50 down, the head
        // card grows by 50, and the item card starts 50 lower and loses 50.
        const int y = qRound(static_cast<QMouseEvent *>(e)->position().y());
        // Both cards must keep a height above 0. A drag beyond that is dropped whole, not cut to
        // the nearest possible position.
        if (dragging_ && card1_->height() + y > 0 && card2_->height() - y > 0) {
            zkFrame1_->move(zkFrame1_->x(), zkFrame1_->y() + y);
            card1_->resize(card1_->width(), card1_->height() + y);
            card2_->setGeometry(card2_->x(), card2_->y() + y, card2_->width(), card2_->height() - y);
        }
        dragging_ = false;
    }
    return QWidget::eventFilter(watched, e);
}

// ---- toolbar state ------------------------------------------------------------------------------

void FrmProjAdjust::SetToolBarStatus() {
    // A key the toolbar does not have is passed over, here and in enableMenus, so a toolbar with
    // fewer buttons needs no special case.
    const auto enable = [this](std::initializer_list<const char *> keys) {
        for (const char *k : keys)
            if (controls::ToolButton *b = toolbar1_->Button(QString::fromLatin1(k))) b->setEnabled(true);
    };
    const auto enableMenus = [this](const char *button, std::initializer_list<const char *> keys, bool on) {
        controls::ToolButton *b = toolbar1_->Button(QString::fromLatin1(button));
        if (!b) return;
        for (const char *k : keys)
            if (controls::ButtonMenu *m = b->Menu(QString::fromLatin1(k))) m->setEnabled(on);
    };
    // Starts with the buttons disabled and then enables what the state allows. A button that
    // should work must be named in the branch of its state below.
    for (controls::ToolButton *b : toolbar1_->Buttons()) b->setEnabled(false);
    enableMenus("tlbCopy", {"tlbAddCopyH", "tlbAddCopyAll"}, false);
    for (const char *hidden : {"tlbAddLine", "tlbAddLine2", "tlbSize"})
        if (controls::ToolButton *b = toolbar1_->Button(QString::fromLatin1(hidden))) b->setVisible(false);
    enable({"tlbSize", "Template"});
    const int mode = card1_->VoucherState();
    if (mode == 0) {
        const bool hasData = vo_->property("HasData").toBool();
        // Adding, changing, deleting, copying and posting need the login's month and year to be
        // the current period. With CurPeriod 3 and CurPeriodYear 2024, month 3 and the text "2024"
        // match; in another month the voucher can still be viewed and printed.
        const host::HostLogin *l = Module().Login.get();
        // the login year arrives as text: it must be the costing year in decimal digits
        const bool current = l && vo_->property("CurPeriod").toInt() == l->iMonth() &&
                             l->cIYear() == QString::number(vo_->property("CurPeriodYear").toInt());
        // Moving between vouchers is open even when the engine has no data, while printing and the
        // other commands on a voucher need HasData.
        enable({"tlbFirst", "tlbPer", "tlbNext", "tlbEnd"});
        if (hasData) {
            enable({"tlbPrint", "tlbSendTo", "Template", "Notes", "ShowStyle", "ShowStyle2", "SortPosition", "SortPosition2"});
            enableMenus("tlbPrint", {"tlbmenuprintv11", "tlbmenupreviewv11"}, true);
            if (current) {
                enable({"tlbRefresh", "tlbModify", "tlbDel", "tlbCopy"});
                enableMenus("tlbCopy", {"tlbAddCopyH", "tlbAddCopyAll"}, true);
                // The engine is asked about posting only when a voucher is loaded and the period
                // is current, so the call is skipped where the answer could not matter.
                if (call("CanAccount").toBool()) enable({"tlbAccount"});
            }
        }
        if (current) enable({"tlbAdd"});
        enable({"tlbLocal", "tlbFormatSet"});
    } else if (mode == 1 || mode == 2) {
        // During an edit the window offers saving, cancelling, line work and files. Browsing and
        // posting stay disabled until Save or Cancel returns the cards to state 0.
        enable({"tlbSave", "tlbCancel", "tlbDelLine", "tlbInsertLine2", "tlbDelLine2", "tlbFile"});
    }
    zkToolbar1_->RefreshState();
    zkToolbar1_->RefreshView();
    card1_->toolbarChanged();
}

// ---- commands -----------------------------------------------------------------------------------

void FrmProjAdjust::ToolbarClick(int kind, const QString &buttonKey, const QString &menuKey) {
    // Common path of buttons, menus and shortcut keys. An exception from a command becomes a
    // warning box here and does not reach Qt's event loop.
    try {
        if (kind == 0) DoToolbarCommand(buttonKey);
        else if (kind == 1) MenuClick(menuKey);
    } catch (const std::exception &e) {
        box(QString::fromUtf8(e.what()), messages::IconWarning);
    }
    // Needed after each command, a failed one included. Cancel refreshes the list while the cards
    // are still in the editing state and sets state 0 afterwards, so the browse list is put in
    // place only by this call.
    RefreshTemplateList();
    SetToolBarStatus();
}

void FrmProjAdjust::MenuClick(const QString &menuKey) {
    // Menu keys are lower-cased and compared with lower-case names, so their case does not matter.
    // Button keys in DoToolbarCommand are compared exactly as written.
    const QString key = menuKey.toLower();
    if (key == QLatin1String("tlbaddblank")) AddVoucher(true);
    else if (key == QLatin1String("tlbaddcopyh")) CopyVoucher(false);
    else if (key == QLatin1String("tlbaddcopyall")) CopyVoucher(true);
    else if (key == QLatin1String("tlbmenuprintv11")) PrintCommand(0);
    else if (key == QLatin1String("tlbmenupreviewv11")) PrintCommand(1);
}

void FrmProjAdjust::DoToolbarCommand(const QString &key) {
    // These five commands differ only in the kind given to loadData, and share one branch that
    // loads and then shows.
    static const QHash<QString, int> loads = {{QStringLiteral("tlbRefresh"), 5}, {QStringLiteral("tlbFirst"), 1}, {QStringLiteral("tlbPer"), 2},
                                              {QStringLiteral("tlbNext"), 3}, {QStringLiteral("tlbEnd"), 4}};
    if (key == QLatin1String("tlbSave")) {
        Save();
    } else if (key == QLatin1String("tlbAdd")) {
        AddVoucher(false);
    } else if (key == QLatin1String("tlbDel")) {
        DeleteVoucher();
    } else if (key == QLatin1String("tlbModify")) {
        // The "Input" right is taken before the engine is asked. When the change is allowed the
        // right stays held for the whole edit and goes back in Save, in Cancel or when the window
        // closes.
        if (!ExecOperationRight(QStringLiteral("Input"), false, login_.get())) return;
        if (call("CanModify").toBool()) {
            // State 1 is a change of the loaded voucher and state 2, set by AddVoucher and
            // CopyVoucher, a new one. Save passes the number on to the engine.
            setState(1);
        } else {
            // refused: the right goes back, the window stays in browse
            ExecOperationRight(QStringLiteral("Input"), true, login_.get());
            box(errorMessage(), messages::IconInfo);
        }
    } else if (key == QLatin1String("tlbCancel")) {
        Cancel();
    } else if (key == QLatin1String("tlbFile")) {
        card1_->showFiles();
    } else if (key == QLatin1String("tlbFormatSet")) {
        FormatSet();
    } else if (loads.contains(key)) {
        loadData(loads.value(key));
        ShowDocuments();
    } else if (key == QLatin1String("tlbDelLine")) {
        DelLine();
    } else if (key == QLatin1String("tlbInsertLine2")) {
        InsertLine2();
    } else if (key == QLatin1String("tlbDelLine2")) {
        DelLine2();
    } else if (key == QLatin1String("tlbLocal")) {
        (itemCardActive() ? card2_ : card1_)->locate(true);
    }
    else if (key == QLatin1String("tlbPrint")) PrintCommand(0);
    else if (key == QLatin1String("tlbSendTo")) PrintCommand(2);
    else if (key == QLatin1String("tlbAccount")) PostVoucher();
}

// The two cards change state together. Other code asks card1_ alone and relies on card2_ being in
// the same state.
void FrmProjAdjust::setState(int state) {
    card1_->setVoucherState(state);
    card2_->setVoucherState(state);
}

void FrmProjAdjust::Save() {
    // Typed values have to reach their cells, and empty rows have to go, before the checks and the
    // reading of the data. Otherwise the last entry would be missing or a blank row would be
    // checked and sent along.
    card1_->endCellEdit();
    card2_->endCellEdit();
    card1_->dropBlankRows();
    card2_->dropBlankRows();
    QString message;
    // The body is checked only when the head has passed, so one message is shown at a time.
    // Nothing has gone to the engine yet when a check refuses.
    if (!card1_->checkHead(message) || !card1_->checkBody(message)) {
        box(message, messages::IconInfo, QString());
        return;
    }
    // The ids go into the header before it is read out, because ShowDocuments later chooses the
    // templates by them. Ids already present are kept.
    if (card1_->headerText(QStringLiteral("vt_id")).isEmpty())
        card1_->setHeaderText(QStringLiteral("vt_id"), QString::number(templateId("TemplateID")));
    if (card1_->headerText(QStringLiteral("vt_id2")).isEmpty())
        card1_->setHeaderText(QStringLiteral("vt_id2"), QString::number(templateId("TemplateID2")));
    card1_->getVoucherDataXML(head1_, body1_);
    card2_->getVoucherDataXML(itemHead_, itemBody_);
    // The engine works on its own documents, so the three are handed over before
    // AddAccessoriesInfo and Save are called.
    vo_->setProperty("HeadDom", QVariant::fromValue(head1_));
    vo_->setProperty("BodyDom", QVariant::fromValue(body1_));
    vo_->setProperty("ChirdDom", QVariant::fromValue(itemBody_));
    if (!call("AddAccessoriesInfo", {QVariant::fromValue<QObject *>(card1_)}).toBool()) {
        box(errorMessage(), messages::IconInfo);
        return;
    }
    // The state goes along as text, "1" for a changed voucher and "2" for a new one. It must still
    // be the editing state, so setState(0) comes after this call.
    if (!call("Save", {QString::number(card1_->VoucherState())}).toBool()) {
        // the window keeps editing, under its right, so the clerk can correct and save again
        box(errorMessage(), messages::IconInfo);
        return;
    }
    ExecOperationRight(QStringLiteral("Input"), true, login_.get());
    // Reads the voucher back, so the cards show what was stored and not merely what was typed.
    loadData(5);
    showCards();
    setState(0);
    box(messages::text("Y6.Qv.DORVEL.01080"), messages::IconInfo);
}

void FrmProjAdjust::AddVoucher(bool blank) {
    if (!blank) {
        if (!ExecOperationRight(QStringLiteral("Input"), false, login_.get())) return;
        // Setting both ids to 0 makes GetTemplateDBS take the user's defaults, so a new voucher
        // does not inherit the template of the one shown before. The blank variant keeps the
        // templates that are loaded.
        vo_->setProperty("TemplateID", 0);
        vo_->setProperty("TemplateID2", 0);
        GetTemplateDBS(card1_, card2_);
    }
    loadData(0);
    showCards();
    const host::HostLogin *l = Module().Login.get();
    // Written to the card after showCards, which would otherwise replace them. They reach the
    // engine with the next reading of the card, at the latest in Save.
    card1_->setHeaderText(QStringLiteral("dJVDate"), l ? l->CurDate().toString(QStringLiteral("yyyy-MM-dd")) : QString());
    card1_->setHeaderText(QStringLiteral("cMaker"), l ? l->cUserName() : QString());
    card1_->setHeaderText(QStringLiteral("cVouchType"), QStringLiteral("21"));
    card1_->setHeaderText(QStringLiteral("cBusType"), QStringLiteral("分项调整"));
    card1_->setHeaderText(QStringLiteral("cJVCode"), call("GetBillNum", {false}).toString());
    if (!blank) {
        // Records the templates chosen above in the new header, so that later comparisons with
        // vt_id and vt_id2 find them equal and do not load them again.
        card1_->setHeaderText(QStringLiteral("vt_id"), QString::number(templateId("TemplateID")));
        card1_->setHeaderText(QStringLiteral("vt_id2"), QString::number(templateId("TemplateID2")));
    }
    setState(2);
    if (!blank) Form_Resize();
}

void FrmProjAdjust::CopyVoucher(bool whole) {
    if (!ExecOperationRight(QStringLiteral("Input"), false, login_.get())) return;
    // The engine builds the copy in its own documents, either the whole voucher or just the head.
    // firstNum_ is handed over and is false from the first copy on.
    call(whole ? "CopyDoucment" : "CopyHead", {firstNum_});
    firstNum_ = false;
    showCards();
    // A copy is edited as a new voucher, so Save passes 2 and not the number for a change.
    setState(2);
}

void FrmProjAdjust::DeleteVoucher() {
    if (!ExecOperationRight(QStringLiteral("Input"), false, login_.get())) return;
    // Only the answer 6 deletes. With another answer the voucher stays as it is and the right
    // taken above simply goes back.
    if (box(messages::text("Y6.Qv.DORVEL.08012"), 68) == 6) {
        if (call("Delete").toBool()) {
            // The deleted voucher can no longer be shown, so the same load as for tlbPer follows.
            // After a refusal the cards keep what they show.
            loadData(2);
            ShowDocuments();
        } else {
            box(errorMessage(), messages::IconInfo);
        }
    }
    ExecOperationRight(QStringLiteral("Input"), true, login_.get());
}

void FrmProjAdjust::Cancel() {
    ExecOperationRight(QStringLiteral("Input"), true, login_.get());
    // Loading again replaces the engine's documents, and ShowDocuments then overwrites the typed
    // values. It also brings back the stored voucher's templates if they were changed during the
    // edit.
    loadData(5);
    ShowDocuments();
    setState(0);
}

void FrmProjAdjust::FormatSet() {
    voucherform::ctlVoucher *card = itemCardActive() ? card2_ : card1_;
    // Works in browse state only, since the reload would collide with values being typed. When
    // designTemplate() answers false, nothing is read again.
    if (card->VoucherState() != 0 || !card->designTemplate()) return;
    if (card == card2_) {
        // The design may have changed while the id stayed the same. The comparison of ids would
        // see no difference, hence the forced reload.
        GetTemplateDBS(nullptr, card2_, true);
    } else {
        GetTemplateDBS(card1_, nullptr, true);
        vo_->setProperty("GetExtend", false);
    }
    // The fresh template needs the data put into it again, which the refresh does by loading and
    // showing the voucher.
    DoToolbarCommand(QStringLiteral("tlbRefresh"));
    Form_Resize();
}

bool FrmProjAdjust::currentLinePosted() const {
    // A name in cbaccounter marks the line as posted. The line commands ask this first, and the
    // cell checks make the same test on the row being edited.
    return !card1_->bodyText(card1_->currentRow(), QStringLiteral("cbaccounter")).isEmpty();
}

void FrmProjAdjust::DelLine() {
    if (currentLinePosted()) {
        box(messages::text("Y6.Qv.Y671.00237"), messages::IconInfo);
        return;
    }
    const int row = card1_->currentRow();
    if (box(messages::text("Y6.Qv.DORVEL.08074") + QString::number(row) + messages::text("Y6.Qv.DORVEL.08075"), 292,
            QStringLiteral("Y6.Qv.DORVEL.02978")) != 6)
        return;
    // Row 1 is deleted as often as there are rows, because the rest move up: three splits take
    // three deletions at 1. Counting the row number upwards would skip some.
    for (int n = card2_->rowCount(); n > 0; --n) card2_->delLine(1);
    card2_->getVoucherDataXML(itemHead_, itemBody_);
    // The emptied splits are stored while RowIndex still holds the guid of the line being deleted.
    // After RowIndex has moved on, the same write would concern the splits of another line.
    vo_->setProperty("ChirdDom", QVariant::fromValue(itemBody_));
    card1_->delLine(row);
    card1_->getVoucherDataXML(head1_, body1_);
    vo_->setProperty("HeadDom", QVariant::fromValue(head1_));
    vo_->setProperty("BodyDom", QVariant::fromValue(body1_));
    // Another line is current after the deletion. Its guid becomes RowIndex before ChirdDom is
    // read, so the item card shows the splits of that line.
    vo_->setProperty("RowIndex", card1_->bodyText(card1_->currentRow(), QStringLiteral("guid")));
    card2_->setVoucherDataXML(itemHead_, doc("ChirdDom"));
}

void FrmProjAdjust::InsertLine2() {
    if (currentLinePosted()) {
        box(messages::text("Y6.Qv.Y671.00237"), messages::IconInfo);
        return;
    }
    card2_->addLine(QString());
    // the new split belongs to the current line
    card2_->setBodyText(card2_->rowCount(), QStringLiteral("guid"), vo_->property("RowIndex").toString());
}

void FrmProjAdjust::DelLine2() {
    if (currentLinePosted()) {
        box(messages::text("Y6.Qv.Y671.00237"), messages::IconInfo);
        return;
    }
    // Deletes the current split; the remaining rows of the item card are then added up anew, so no
    // difference has to be worked out.
    card2_->delLine();
    double sum = 0;
    for (int i = 1; i <= card2_->bodyRows(); ++i) {
        bool numeric = false;
        // Empty or non-numeric prices do not count: "12.5", "" and "7.5" give 20. With no split
        // left the amount becomes 0.
        const double v = card2_->bodyText(i, QStringLiteral("iprice")).toDouble(&numeric);
        if (numeric) sum += v;
    }
    // the line's amount is what its remaining splits add up to
    card1_->setBodyText(card1_->currentRow(), QStringLiteral("ijvprice"), QString::number(sum, 'g', 15));
    // Both documents go back to the engine, as the deletion changed the split list and also the
    // amount in the line.
    card1_->getVoucherDataXML(head1_, body1_);
    card2_->getVoucherDataXML(itemHead_, itemBody_);
    vo_->setProperty("ChirdDom", QVariant::fromValue(itemBody_));
    vo_->setProperty("BodyDom", QVariant::fromValue(body1_));
}

// ---- search and open ----------------------------------------------------------------------------

void FrmProjAdjust::SearchVoucher(const QString &text) {
    try {
        // The head card goes along with the text to the engine's search. Whatever the outcome, the
        // engine's current documents are shown afterwards, so a failed search still leaves cards
        // and buttons in agreement.
        call("SearchClick", {text, QVariant::fromValue<QObject *>(card1_)});
    } catch (const std::exception &e) {
        box(QString::fromUtf8(e.what()), messages::IconWarning);
    }
    ShowDocuments();
    SetToolBarStatus();
}

void FrmProjAdjust::OpenVoucher(const QString &code) {
    // CurID must be set before the load, which reads the voucher it names.
    vo_->setProperty("CurID", code);
    loadData(5);
    ShowDocuments();
    SetToolBarStatus();
}

void FrmProjAdjust::Form_Unload() {
    // Close event and destructor both come here; unloaded_ lets the work happen once. A window
    // that was not shown has no engine to release.
    if (!loaded_ || unloaded_) return;
    unloaded_ = true;
    if (login_) {
        // "Query" was taken by the entry class before the window was built. "Input" is given back
        // too, for a window closed in the middle of an edit.
        ExecOperationRight(QStringLiteral("Query"), true, login_.get());
        ExecOperationRight(QStringLiteral("Input"), true, login_.get());
    }
    // Ends the engine's life. doc(), call() and templateId() use vo_ without a test and must not
    // be called after this.
    vo_.reset();
}

// ---- cell editing of the two cards ---------------------------------------------------------------

namespace {

// The names serve twice, as columns of the head card's body and as fields of the inventory
// reference. A name added here has to exist in both.
const QStringList kInventoryColumns = {QStringLiteral("cinvcode"), QStringLiteral("cinvname"), QStringLiteral("cinvstd"),
                                       QStringLiteral("cinvaddcode"), QStringLiteral("cinvm_unit"), QStringLiteral("cfree1"),
                                       QStringLiteral("cfree2"), QStringLiteral("cfree3"), QStringLiteral("cfree4"), QStringLiteral("cfree5"),
                                       QStringLiteral("cfree6"), QStringLiteral("cfree7"), QStringLiteral("cfree8"), QStringLiteral("cfree9"),
                                       QStringLiteral("cfree10")};
// emptied whenever a line takes another inventory
const QStringList kDependentColumns = {QStringLiteral("cjvbatch"), QStringLiteral("ijvprice"), QStringLiteral("cmocode"),
                                       QStringLiteral("imoseq"), QStringLiteral("iopseq"), QStringLiteral("copdesc"),
                                       QStringLiteral("cmworkcentercode"), QStringLiteral("cmworkcentername"), QStringLiteral("cmolotcode")};
// Filled from the order found for cmocode, and emptied together with cmocode when a cfree value of
// the line changes.
const QStringList kOrderColumns = {QStringLiteral("imoseq"), QStringLiteral("iopseq"), QStringLiteral("copdesc"),
                                   QStringLiteral("cmworkcentercode"), QStringLiteral("cmworkcentername"), QStringLiteral("cmolotcode")};
// split column <- reference field
const QList<QPair<QString, QString>> kSplitFill = {
    {QStringLiteral("iitemdetailcode"), QStringLiteral("cFxDCode")}, {QStringLiteral("iItemDetailName"), QStringLiteral("cFxDName")},
    {QStringLiteral("iItemDetailID"), QStringLiteral("cFxDID")},     {QStringLiteral("iItemID"), QStringLiteral("cFxID")},
    {QStringLiteral("cfxcode"), QStringLiteral("cFxCode")},          {QStringLiteral("cfxname"), QStringLiteral("cFxName")},
    {QStringLiteral("iItemName"), QStringLiteral("cFxName")}};

// Gives typed access to methods that are not called by name. The result is null when the factory
// supplied another class; wireEngine tests for that, the cell checks do not.
ProjectAdjustVO *engine(QObject *vo) { return qobject_cast<ProjectAdjustVO *>(vo); }

// The single-row pick list over a reference source, answered as the checks want it.
bool showReferenceList(const QString &source, const QString &filter, const db::Params &params, db::Recordset &picked, QString &error,
                       bool several = false) {
    reference::ArchiveReference list;
    list.setReferenceId(source);
    list.setMetaXml(several ? QStringLiteral("<Ref><RefSet bMultiSel='1' bAuth='0' /></Ref>")
                            : QStringLiteral("<Ref><RefSet bMultiSel='0' bAuth='0' /></Ref>"));
    list.setFilter(filter, params);
    // Emptied first, so that a list closed without a pick cannot pass on rows from an earlier
    // call.
    picked = db::Recordset();
    const bool ok = list.Show(*Module().Conn);
    error = list.errorText();
    // Three outcomes: false with a text when the list failed, true with no rows when it was closed
    // without a pick, and true with rows when something was picked. Callers test the answer first
    // and then picked.
    if (!ok) return error.isEmpty();
    if (list.selection()) picked = *list.selection();
    return true;
}

} // namespace

void FrmProjAdjust::connectCellChecks() {
    card1_->setBlankLine(true);
    card2_->setBlankLine(true);
    card2_->setColumnEditable(QStringLiteral("cfxcode"), true);
    connect(card1_, &voucherform::ctlVoucher::cellTyped, this, &FrmProjAdjust::BodyCellCheck);
    connect(card2_, &voucherform::ctlVoucher::cellTyped, this, &FrmProjAdjust::ItemCellCheck);
    connect(card1_, &voucherform::ctlVoucher::headTyped, this, &FrmProjAdjust::HeadCellCheck);
    // RowChanged can write a new guid into the line, so row changes are followed only during an
    // edit.
    connect(card1_->grid(), &controls::SuperGrid::EnterRow, this, [this](int row) {
        if (card1_->VoucherState() != 0) RowChanged(row);
    });
}

void FrmProjAdjust::wireEngine() {
    // Lets the engine open pick lists without knowing the window. The last argument stays at its
    // default, so lists the engine opens allow a single row.
    if (ProjectAdjustVO *vo = engine(vo_.get()))
        vo->setReferenceList([](const QString &source, const QString &filter, const db::Params &params, db::Recordset &picked, QString &error) {
            return showReferenceList(source, filter, params, picked, error);
        });
    wireReferences();
}

// Copies record number at into the line, counted from 0 while card rows count from 1. Batch, price
// and order data belonged to the former inventory and are emptied in the same step.
void FrmProjAdjust::fillInventory(int row, const db::Recordset &rs, int at) {
    for (const QString &col : kInventoryColumns) card1_->setBodyText(row, col, NullToText(rs.at(at, rs.indexOf(col))));
    for (const QString &col : kDependentColumns) card1_->setBodyText(row, col, QString());
}

// Has to follow changes to the item card made by code. RowChanged fills that card from the
// engine's ChirdDom, so a change that was not handed over is lost at the next change of row.
void FrmProjAdjust::readItemsBack() {
    card2_->getVoucherDataXML(itemHead_, itemBody_);
    vo_->setProperty("ChirdDom", QVariant::fromValue(itemBody_));
}

void FrmProjAdjust::resetItemSplit(int row) {
    // Makes the line the engine's current one first, so that the splits deleted and written back
    // are the ones of this line and not those shown before.
    RowChanged(row);
    for (int n = card2_->rowCount(); n > 0; --n) card2_->delLine(1);
    readItemsBack();
}

void FrmProjAdjust::applyFreeState(const QString &invCode) {
    // Editability is set per column, not per cell, and so holds for the whole card. It must be
    // applied again whenever another line becomes current or a line takes another inventory.
    const QHash<QString, bool> state = engine(vo_.get())->FreeState(invCode);
    for (auto it = state.cbegin(); it != state.cend(); ++it) card1_->setColumnEditable(it.key(), it.value());
}

// Checks a cell of the head card's body after typing. value goes in as typed and comes out as the
// stored form; accepted is set to false to refuse. The general refusals come first, then the
// branch for the column, which also fills or empties the columns that depend on it.
void FrmProjAdjust::BodyCellCheck(int row, const QString &key, QString &value, bool &accepted) {
    ProjectAdjustVO *vo = engine(vo_.get());
    const QString title = QStringLiteral("Y6.Qv.DORVEL.01947");
    // An empty text refuses without a box, used where a message was already shown or the user
    // closed a list.
    const auto refuse = [&](const QString &text, int style) {
        if (!text.isEmpty()) box(text, style, title);
        accepted = false;
    };
    if (card1_->headerText(QStringLiteral("cwhname")).isEmpty()) return refuse(messages::text("Y6.Qv.DORVEL.08350"), messages::IconWarning);
    // a refused edit of a posted line changes nothing in it
    if (!card1_->bodyText(row, QStringLiteral("cbaccounter")).isEmpty()) return refuse(messages::text("Y6.Qv.Y671.00237"), messages::IconInfo);
    // A line starts with its inventory; batches, orders and the other columns are looked up by it.
    // The inventory column itself is let through, or a new line could not begin.
    if (key.compare(QLatin1String("cinvcode"), Qt::CaseInsensitive) != 0 && card1_->bodyText(row, QStringLiteral("cinvcode")).isEmpty())
        return refuse(messages::text("Y6.Qv.DORVEL.02020"), messages::IconWarning);
    if (row > card1_->rowCount()) {
        // the row after the last starts a new line, with its link key
        card1_->addLine(QString());
        row = card1_->rowCount();
        card1_->setCurrentRow(row);
    }
    CheckResult found;
    // Must stand before the typed case: picked rows may be several and are already chosen, so the
    // typed text is not looked up again.
    if (key.compare(QLatin1String("cinvcode"), Qt::CaseInsensitive) == 0 && !card1_->pickedRows().isEmpty()) {
        // picked with the reference button: the value stays as the card has it
        const db::Recordset picked = card1_->pickedRows();
        fillPickedInventories(picked);
        applyFreeState(card1_->bodyText(card1_->currentRow(), QStringLiteral("cinvcode")));
    } else if (key.compare(QLatin1String("cinvcode"), Qt::CaseInsensitive) == 0) {
        if (!vo->BodyCherk(QStringLiteral("cinvcode"), value, found)) {
            // The refusals in this branch do not return, so that applyFreeState at its end also
            // runs for a refused value and sets the columns for the inventory still in the line.
            refuse(messages::text("Y6.Qv.Y671.00207"), messages::IconInfo);
        } else if (found.text(QStringLiteral("cinvcode")).isEmpty()) {
            refuse(messages::text("Y6.Qv.DORVEL.02020"), messages::IconWarning);
        } else if (found.RecordCount() > 1) {
            db::Recordset picked;
            QString error;
            // codes beginning with the typed text, within the inventory rights
            QString filter = QStringLiteral("#FN[cinvcode] LIKE ? ESCAPE '\\'");
            const QString rights = suite::ClsQvPub::GetCheckString(QStringLiteral("iid"), QStringLiteral("存货"), Module().Login, *Module().Conn);
            // The parentheses keep an OR inside the rights text from reaching past it and widening
            // the match on the typed code.
            if (rights.size() > 4) filter += QStringLiteral(" AND (") + rights + u')';
            if (!showReferenceList(QStringLiteral("Qv_Invcheckfreeref2"), filter, {db::likeStartsWith(value)}, picked, error))
                refuse(error, messages::IconInfo);
            else if (picked.isEmpty())
                refuse(QString(), 0);
            else {
                fillInventory(row, picked, 0);
                value = picked.text(QStringLiteral("cinvcode"));
                resetItemSplit(row);
            }
        } else {
            // A single hit is wrapped as a recordset of one row, so that it fills the line the
            // same way as a record from the pick list.
            QStringList cols = kInventoryColumns;
            QVector<QVariant> one;
            for (const QString &col : cols) one << found.value(col);
            fillInventory(row, db::Recordset(cols, {one}), 0);
            value = found.text(QStringLiteral("cinvcode"));
            resetItemSplit(row);
        }
        // On acceptance value holds the new code, which the cell itself may not have yet; after a
        // refusal the cell's old code counts.
        applyFreeState(accepted ? value : card1_->bodyText(row, QStringLiteral("cinvcode")));
    } else if (key == QLatin1String("citem_class")) {
        if (!vo->BodyCherk(key, value, found)) return refuse(messages::text("Y6.Qv.Y671.00207"), messages::IconInfo);
        value = found.text(QStringLiteral("citem_class"));
        card1_->setBodyText(row, QStringLiteral("citemcname"), found.text(QStringLiteral("citem_name")));
        // A project code is looked up within its class, so a confirmed class empties the code and
        // name of the project.
        card1_->setBodyText(row, QStringLiteral("citemcode"), QString());
        card1_->setBodyText(row, QStringLiteral("cname"), QString());
    } else if (key == QLatin1String("citemcode")) {
        // The engine takes class and code in one text joined by a comma: class "01" and code
        // "P100" are sent as "01,P100".
        if (!vo->BodyCherk(key, card1_->bodyText(row, QStringLiteral("citem_class")) + u',' + value, found))
            return refuse(messages::text("Y6.Qv.Y671.00207"), messages::IconInfo);
        value = found.text(QStringLiteral("citemcode"));
        card1_->setBodyText(row, QStringLiteral("cname"), found.text(QStringLiteral("citemname")));
    } else if (key == QLatin1String("cmocode")) {
        // Sent as inventory and order joined by a comma, so the order is checked against the
        // line's inventory. The refusal shows the engine's own message.
        if (!vo->BodyCherk(key, card1_->bodyText(row, QStringLiteral("cinvcode")) + u',' + value, found))
            return refuse(errorMessage(), messages::IconInfo);
        value = found.text(QStringLiteral("cmocode"));
        for (const QString &col : kOrderColumns) card1_->setBodyText(row, col, found.text(col));
    } else if (key.startsWith(QLatin1String("cfree"))) {
        const voucherform::FieldState field = card1_->ItemState(key, 1);
        // Runs from the cheap tests to the lookups: empty, too long, refused by the value checker,
        // unknown to the engine. An empty value is refused here, unlike in the cdefine branch.
        if (value.isEmpty()) return refuse(field.FieldTitle + messages::text("Y6.Qv.Y671.00292"), messages::IconWarning);
        if (!lengthFits(field, value)) return refuse(QString(), 0);
        voucherform::DefineValueChecker checker;
        // a checker that cannot start refuses the value, and says so
        if (!checker.Init(0, Module().Conn, userId())) return refuse(messages::text("Y6.Qv.Itemsway.NoValueChecker"), messages::IconWarning);
        // CheckFree answers true when the value is to be refused, as CheckDefine does in
        // checkDefine.
        if (checker.CheckFree(card1_->bodyText(row, QStringLiteral("cinvcode")), QString(), key, value, field.CheckArg))
            return refuse(field.FieldTitle + messages::text("Y6.Qv.DORVEL.08260"), messages::IconWarning);
        if (!vo->BodyCherk(key, value, found)) return refuse(messages::text("Y6.Qv.Y671.00207"), messages::IconInfo);
        value = found.text(key);
        // The order was looked up before this value changed, so it is emptied and has to be chosen
        // again.
        for (const QString &col : QStringList{QStringLiteral("cmocode")} + kOrderColumns) card1_->setBodyText(row, col, QString());
        // splits built for another value of the item go, and the amount with them
        if (card2_->rowCount() > 0 && card2_->bodyText(1, key) != value) {
            card1_->setBodyText(row, QStringLiteral("ijvprice"), QString());
            for (int n = card2_->rowCount(); n > 0; --n) card2_->delLine(1);
            readItemsBack();
        }
    } else if (key.startsWith(QLatin1String("cdefine"))) {
        if (value.isEmpty()) return;
        if (!checkDefine(card1_->ItemState(key, 1), value)) return refuse(QString(), 0);
    }
}

void FrmProjAdjust::HeadCellCheck(const QString &key, QString &value, bool &accepted) {
    struct Field {
        const char *name, *lookup, *codeField, *codeKey, *nameKey;
    };
    static const Field fields[] = {{"cwhname", "cwhname", "cwhcode", "cwhcode", "cwhname"},
                                   {"cdepname", "cdepname", "cdepcode", "cdepcode", "cdepname"},
                                   {"ccusabbname", "ccusabbname", "cunitcode", "ccuscode", "ccusabbname"},
                                   {"crdname", "crdname", "crdcode", "crdcode", "crdname"},
                                   {"cpersonname", "cpersonname", "cpersoncode", "cpersoncode", "cpersonname"},
                                   {"cpersonname_1", "cpersonname", "chandler", "cpersoncode", "cpersonname"}};
    // The table ties a displayed name to its lookup and to the field holding its code.
    // cpersonname_1 uses the lookup of cpersonname but writes the code to chandler, so two persons
    // can stand in one header.
    for (const Field &f : fields) {
        if (key != QLatin1String(f.name)) continue;
        CheckResult found;
        if (!engine(vo_.get())->BodyCherk(QString::fromLatin1(f.lookup), value, found)) {
            box(messages::text("Y6.Qv.Y671.00207"), messages::IconInfo);
            accepted = false;
            return;
        }
        // Code and name come from the same answer and are replaced together. On a refusal above
        // neither is touched.
        card1_->setHeaderText(QString::fromLatin1(f.codeField), found.text(QString::fromLatin1(f.codeKey)));
        value = found.text(QString::fromLatin1(f.nameKey));
        return;
    }
    // Reached by header fields outside the table. An empty value passes unchecked, so a cdefine
    // field can be emptied.
    if (!value.isEmpty() && key.startsWith(QLatin1String("cdefine")) && !checkDefine(card1_->ItemState(key, 0), value)) accepted = false;
}

void FrmProjAdjust::RowChanged(int row) {
    // Rows count from 1. The blank row after the last line is not a line yet; the item card keeps
    // its contents until that row is really added.
    if (row <= 0 || row > card1_->rowCount()) return;
    // The guid must exist before RowIndex is set, since it is the one link between a line and its
    // splits. An existing guid is kept, or the splits would lose their line.
    if (card1_->bodyText(row, QStringLiteral("guid")).isEmpty())
        card1_->setBodyText(row, QStringLiteral("guid"), suite::ClsQvPub::CreateGUID());
    vo_->setProperty("RowIndex", card1_->bodyText(row, QStringLiteral("guid")));
    card2_->setVoucherDataXML(itemHead_, doc("ChirdDom"));
    applyFreeState(card1_->bodyText(row, QStringLiteral("cinvcode")));
}

// Finds the line a split belongs to by comparing guids without case. A split without a guid, or
// whose guid is found in no line, counts for the current line.
int FrmProjAdjust::itemLineRow(int itemRow) const {
    const QString guid = card2_->bodyText(itemRow, QStringLiteral("guid"));
    if (!guid.isEmpty())
        for (int r = 1; r <= card1_->bodyRows(); ++r)
            if (card1_->bodyText(r, QStringLiteral("guid")).compare(guid, Qt::CaseInsensitive) == 0) return r;
    return card1_->currentRow();
}

// Checks a cell of the item card. The line it belongs to must have an inventory, a batch where
// CheckBatch asks for one, and no posting. A price then updates the line's amount, and an item
// code is looked up and may fill several splits.
void FrmProjAdjust::ItemCellCheck(int row, const QString &key, QString &value, bool &accepted) {
    ProjectAdjustVO *vo = engine(vo_.get());
    const QString title = QStringLiteral("Y6.Qv.DORVEL.01947");
    // A row beyond the last has no guid yet, so it is taken to belong to the current line.
    const int line = row <= card2_->rowCount() ? itemLineRow(row) : card1_->currentRow();
    const QString inv = card1_->bodyText(line, QStringLiteral("cinvcode"));
    if (inv.isEmpty()) {
        box(messages::text("Y6.Qv.Y671.00206"), messages::IconInfo, title);
        accepted = false;
        return;
    }
    // The engine is asked only when the batch is empty; a line with a batch passes without the
    // call.
    if (card1_->bodyText(line, QStringLiteral("cjvbatch")).isEmpty() && vo->CheckBatch(inv)) {
        box(messages::text("Y6.Qv.Kovin.00812"), messages::IconWarning, QStringLiteral("Y6.Qv.DORVEL.02978"));
        accepted = false;
        return;
    }
    if (!card1_->bodyText(line, QStringLiteral("cbaccounter")).isEmpty()) {
        box(messages::text("Y6.Qv.Y671.00237"), messages::IconInfo, title);
        accepted = false;
        return;
    }
    if (row > card2_->rowCount()) {
        // a new split belongs to the line it is typed under
        card2_->addLine(QString());
        row = card2_->rowCount();
        card2_->setBodyText(row, QStringLiteral("guid"), card1_->bodyText(line, QStringLiteral("guid")));
    }
    const QString k = key.toLower();
    if (k == QLatin1String("iprice")) {
        // the value being confirmed counts: it goes into its cell before the sum
        card2_->setBodyText(row, key, value);
        double sum = 0;
        // Adds up the rows the item card holds, which are the splits of one line, and writes the
        // result as that line's amount. Prices 30 and a newly typed 12.5 give 42.5.
        for (int i = 1; i <= card2_->bodyRows(); ++i) {
            bool numeric = false;
            const double v = card2_->bodyText(i, QStringLiteral("iprice")).toDouble(&numeric);
            if (numeric) sum += v;
        }
        card1_->setBodyText(line, QStringLiteral("ijvprice"), QString::number(sum, 'g', 15));
    } else if ((k == QLatin1String("iitemcode") || k == QLatin1String("cfxcode")) && !card2_->pickedRows().isEmpty()) {
        // picked with the reference button: a row each, the value as the card has it
        const db::Recordset picked = card2_->pickedRows();
        fillSplits(row, picked);
    } else if (k == QLatin1String("iitemcode") || k == QLatin1String("cfxcode")) {
        CheckResult request;
        for (int i = 1; i <= 10; ++i)
            request.add(QStringLiteral("cFree%1").arg(i), card1_->bodyText(line, QStringLiteral("cfree%1").arg(i)));
        request.add(QStringLiteral("cInvCode"), inv);
        request.add(QStringLiteral("cbatchqv"), card1_->bodyText(line, QStringLiteral("cjvbatch")));
        // The period is year and month as one text, the month padded to two digits: 2024 and 3
        // give "202403".
        request.add(QStringLiteral("iperiod"), QString::number(vo->property("CurPeriodYear").toInt()) +
                                                   QStringLiteral("%1").arg(vo->property("CurPeriod").toInt(), 2, 10, QLatin1Char('0')));
        // Has to run before the list is opened, which shows rows by this session's key. ItemRefer
        // prepares its list in the same way.
        vo->CreateRefData(request);
        CheckResult found = request;
        if (!vo->BodyCherk(QStringLiteral("iitemcode"), value, found)) {
            box(messages::text("Y6.Qv.Y671.00207"), messages::IconInfo, title);
            card2_->setBodyText(row, key, QString());
            accepted = false;
        } else if (value.isEmpty()) {
            box(messages::text("Y6.Qv.Y671.00234"), messages::IconInfo, title);
            accepted = false;
        } else {
            db::Recordset rows;
            // Without several hits the answer itself becomes the one record, its keys serving as
            // field names, so that fillSplits can treat it like picked rows.
            if (found.RecordCount() < 2) {
                QStringList names;
                QVector<QVariant> one;
                for (const QString &n : found.keys()) {
                    names << n;
                    one << found.value(n);
                }
                rows = db::Recordset(names, {one});
            } else {
                QString error;
                // The session key limits the list to this session's rows. The closing true allows
                // several picks, each of which becomes a split of its own.
                if (!showReferenceList(QStringLiteral("Qv_Kj_FxDetRef"), QStringLiteral("#FN[cspid] = ?"), {ProjectAdjustVO::SessionKey()},
                                       rows, error, true)) {
                    box(error, messages::IconInfo, title);
                    accepted = false;
                } else if (rows.isEmpty()) {
                    accepted = false;
                }
            }
            if (accepted) {
                fillSplits(row, rows);
                value = NullToText(rows.at(0, rows.indexOf(QStringLiteral("cFxCode"))));
            }
        }
    }
    // Also reached after a refusal in the lookup, since a row may have been added or a cell
    // emptied by then; the engine's copy has to follow the card.
    card2_->dropBlankRows();
    readItemsBack();
}

// ---- posting, printing and attachments ----------------------------------------------------------

void FrmProjAdjust::installCommandKeys() {
    struct Key {
        QKeySequence keys;
        int kind;
        const char *button, *menu;
    };
    // Kind 0 presses the button itself and kind 1 the menu entry under it, the same numbers
    // ToolbarClick expects.
    const Key keys[] = {{QKeySequence(Qt::Key_F9), 0, "tlbAccount", ""},
                        {QKeySequence(Qt::CTRL | Qt::Key_P), 0, "tlbPrint", ""},
                        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), 1, "tlbPrint", "tlbmenupreviewv11"},
                        {QKeySequence(Qt::CTRL | Qt::Key_E), 0, "tlbSendTo", ""}};
    for (const Key &k : keys) {
        auto *shortcut = new QShortcut(k.keys, this);
        // The keys work while the focus is in this window or one of its children, so two open
        // voucher windows do not answer the same key.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // The table is local and gone once the keys are installed, so the lambda takes its own
        // copies of the texts.
        const QString button = QString::fromLatin1(k.button), menu = QString::fromLatin1(k.menu);
        const int kind = k.kind;
        // a key does what its button does, and only while the button can be pressed
        connect(shortcut, &QShortcut::activated, this, [this, kind, button, menu] {
            controls::ToolButton *b = toolbar1_->Button(button);
            if (!b || !b->Enabled()) return;
            if (kind == 1) {
                controls::ButtonMenu *m = b->Menu(menu);
                if (!m || !m->Enabled()) return;
            }
            ToolbarClick(kind, button, menu);
        });
    }
}

namespace {
// Gives a function right back however the command ends.
struct RightHeld {
    QString operation;
    host::HostLogin *login;
    // Runs on an early return and on an exception too, before ToolbarClick shows the error.
    ~RightHeld() { ExecOperationRight(operation, true, login); }
};
} // namespace

void FrmProjAdjust::PostVoucher() {
    if (!ExecOperationRight(QStringLiteral("Account"), false, login_.get())) return;
    // Created only after the right was granted; placed earlier, a refused request would give back
    // a right that was not taken.
    RightHeld held{QStringLiteral("Account"), login_.get()};
    if (call("Account").toBool()) {
        box(messages::text("Y6.Qv.Y670.0412"), messages::IconInfo);
        // Read again because posting changes the stored voucher: the cards then show the posted
        // lines, and the button state is worked out from the new data.
        loadData(5);
        ShowDocuments();
    } else {
        box(errorMessage(), messages::IconInfo);
    }
}

void FrmProjAdjust::PrintCommand(int how) {
    // how is 0 for print, 1 for preview and 2 for output. Preview asks for the same right as
    // print, output for its own.
    const QString right = how == 2 ? QStringLiteral("Output") : QStringLiteral("Print");
    if (!ExecOperationRight(right, false, login_.get())) return;
    RightHeld held{right, login_.get()};
    // the print template picked in the template list
    const int printTemplate = cmbVtid_->currentIndex() >= 0 ? cmbVtid_->currentData().toInt() : 0;
    call(how == 0 ? "DoPrint" : how == 1 ? "DoPreview" : "DoOutPut", {QVariant::fromValue<QObject *>(card1_), printTemplate});
}

void FrmProjAdjust::showAccessories() {
    // a stored voucher shows its stored list; a new one or a copy starts without one
    const db::XmlDoc head = doc("HeadDom");
    const QString code = GetFirstRowAttribute(head, QStringLiteral("cjvcode"));
    if (GetFirstRowAttribute(head, QStringLiteral("id")).isEmpty() || code.isEmpty()) {
        card1_->setAccessories({});
        return;
    }
    voucherform::clsVoucherTemplate server;
    db::ConnectionPtr conn = Module().Conn;
    card1_->setAccessories(server.ReadAccessories(conn, kHeadCard, code));
}

} // namespace itemsway

// ---- reference buttons, user-defined values and the cards' events -------------------------------

namespace itemsway {

namespace {
// These two are message ids, not texts; box() resolves them.
const QString kTitleCells = QStringLiteral("Y6.Qv.DORVEL.01947");
const QString kTitleRules = QStringLiteral("Y6.Qv.DORVEL.02978");
const QString kSingle = QStringLiteral("<Ref><RefSet bMultiSel='0' bAuth='0' /></Ref>");
const QString kSeveral = QStringLiteral("<Ref><RefSet bMultiSel='1' bAuth='0' /></Ref>");

// Gives the filter text for the archive rows the login may see. The kind is Chinese text and must
// be read as UTF-8, while column names are plain Latin letters.
QString rights(const char *column, const char *kind) {
    return suite::ClsQvPub::GetCheckString(QString::fromLatin1(column), QString::fromUtf8(kind), Module().Login, *Module().Conn);
}
} // namespace

void FrmProjAdjust::wireReferences() {
    // the cards read their lists through the data source of the login
    auto *source = qobject_cast<voucherform::DefaultDataSource *>(
        (dataSource_ = host::ComponentFactory::instance().createOwned(QStringLiteral("IDataSource.DefaultDataSource"))).get());
    source->SetLogin(Module().Login);
    card1_->setCardIndex(0);
    card2_->setCardIndex(1);
    for (voucherform::ctlVoucher *card : {card1_, card2_}) {
        card->setDataSource(source);
        card->setToolbar(zkToolbar1_);
        // When the login brings no connection to the data source, the card reads its lists through
        // the module's connection.
        if (!source->connection()) card->enableReferences(Module().Conn);
    }
    card1_->enableSearch();
    // Unique connections guard the slots against being joined twice. Qt offers that for member
    // functions but not for lambdas, so the lambdas below depend on this method running once per
    // window.
    connect(card1_, &voucherform::ctlVoucher::searchVoucher, this, &FrmProjAdjust::SearchVoucher, Qt::UniqueConnection);
    connect(card1_, &voucherform::ctlVoucher::openVoucher, this, &FrmProjAdjust::OpenVoucher, Qt::UniqueConnection);
    connect(card1_, &voucherform::ctlVoucher::headRefer, this, &FrmProjAdjust::HeadRefer, Qt::UniqueConnection);
    connect(card1_, &voucherform::ctlVoucher::bodyRefer, this, &FrmProjAdjust::BodyRefer, Qt::UniqueConnection);
    connect(card2_, &voucherform::ctlVoucher::bodyRefer, this, &FrmProjAdjust::ItemRefer, Qt::UniqueConnection);
    // a split added under a line belongs to it
    connect(card2_, &voucherform::ctlVoucher::rowAdded, this, [this](int row) {
        if (card2_->bodyText(row, QStringLiteral("guid")).isEmpty())
            card2_->setBodyText(row, QStringLiteral("guid"), card1_->bodyText(card1_->currentRow(), QStringLiteral("guid")));
    });
    // the template list follows the card worked in; entering one card ends an edit in the other
    connect(card1_, &voucherform::ctlVoucher::cardActivated, this, [this] {
        itemCardActive_ = false;
        RefreshTemplateList();
    });
    connect(card2_, &voucherform::ctlVoucher::cardActivated, this, [this] {
        itemCardActive_ = true;
        RefreshTemplateList();
    });
    connect(card1_, &voucherform::ctlVoucher::cardEntered, card2_, &voucherform::ctlVoucher::endCellEdit, Qt::UniqueConnection);
    connect(card2_, &voucherform::ctlVoucher::cardEntered, card1_, &voucherform::ctlVoucher::endCellEdit, Qt::UniqueConnection);
}

void FrmProjAdjust::loadFieldRules() {
    QStringList keys;
    for (const auto &[key, caption] : card1_->headFields())
        if (key.startsWith(QLatin1String("cdefine"), Qt::CaseInsensitive)) keys << key;
    // The columns are counted from 0 until one comes back without a key, which marks the end. Both
    // kinds of field are collected first so that the rules come with a single call.
    for (int c = 0; card1_->ItemState(c, 1).FieldKey.size() > 0; ++c) {
        const QString key = card1_->ItemState(c, 1).FieldKey;
        if (key.startsWith(QLatin1String("cdefine"), Qt::CaseInsensitive) || key.startsWith(QLatin1String("cfree"), Qt::CaseInsensitive)) keys << key;
    }
    const QHash<QString, voucherform::DefineValueChecker::Rules> rules = voucherform::DefineValueChecker::fieldRules(*Module().Conn, keys);
    for (auto it = rules.cbegin(); it != rules.cend(); ++it) {
        voucherform::FieldState f;
        f.FieldTitle = it->title;
        f.LengthRule = it->lengthRule;
        f.ValueType = it->valueType;
        f.SourceText = it->sourceText;
        f.CheckValue = it->checkValue;
        // Stores the rules in the card, where the cell checks pick them up again through
        // ItemState.
        card1_->setFieldRules(it.key(), f);
    }
}

// The rule is a switch and a length joined by a comma. With "true,20" a text of 20 characters
// passes and one of 21 is refused with a box. "false,20" or a rule without a comma sets no limit.
bool FrmProjAdjust::lengthFits(const voucherform::FieldState &field, const QString &value) {
    const QStringList rule = field.LengthRule.split(u',');
    if (rule.size() < 2) return true;
    const QString on = rule[0].trimmed().toLower();
    const bool limited = on == QLatin1String("true") || on == QLatin1String("1");
    if (!limited || value.size() <= qRound(rule[1].trimmed().toDouble())) return true;
    box(u'[' + field.FieldTitle + messages::text("Y6.Qv.DORVEL.08258"), messages::IconWarning, kTitleRules);
    return false;
}

bool FrmProjAdjust::checkDefine(const voucherform::FieldState &field, QString &value) {
    // The length is tested even when CheckValue is off; that flag governs only the lookup of the
    // value.
    if (!lengthFits(field, value)) return false;
    if (!field.CheckValue) return true;
    voucherform::DefineValueChecker checker;
    if (!checker.Init(0, Module().Conn, userId())) {
        // refused as a free-item value is, and the clerk is told why
        box(messages::text("Y6.Qv.Itemsway.NoValueChecker"), messages::IconWarning, kTitleRules);
        return false;
    }
    // A source of two parts names where the values come from and which field holds them. With
    // fewer parts the field's SourceText and its own key are used.
    const QStringList source = field.ValueSource.split(u',');
    // The checker works on a copy, so a value it changed and then refused does not get back to the
    // cell.
    QString copy = value;
    const bool rejected = checker.CheckDefine(field.ValueType.toShort(), 0, field.FieldKey, source.size() < 2 ? field.SourceText : source[0],
                                              source.size() < 2 ? field.FieldKey : source[1], copy, vo_->property("CardNum").toString(), QString(),
                                              field.CheckArg);
    if (rejected) {
        box(field.FieldTitle + messages::text("Y6.Qv.DORVEL.08260"), messages::IconWarning, kTitleRules);
        return false;
    }
    value = copy;
    return true;
}

void FrmProjAdjust::HeadRefer(const QString &key, QString &text, voucherform::RefSettings &settings) {
    // Prepares the list for a header field's reference button by filling settings. Cancel is set
    // where the choice has been made here already or the field has no list, so the card does not
    // open one of its own.
    const QString field = card1_->ItemState(key, 0).FieldKey;
    if (field == QLatin1String("cwhname")) {
        settings.RefId = QStringLiteral("Qv_warehouseRef");
        settings.Filter = rights("cWhCode", "仓库");
        settings.RefXml = kSingle;
    } else if (field == QLatin1String("cdepname")) {
        settings.RefId = QStringLiteral("Department_Vx");
        settings.Filter = rights("cDepCode", "部门");
        settings.RefXml = kSingle;
    } else if (field == QLatin1String("ccusabbname")) {
        settings.RefId = QStringLiteral("Customer_Vx");
    } else if (field == QLatin1String("crdname")) {
        settings.RefId = QStringLiteral("Rd_Style_Vx");
        settings.Filter = QStringLiteral("#FN[bRdEnd] = 1 AND #FN[bRdFlag] = 0");
    } else if (field == QLatin1String("cpersonname") || field == QLatin1String("cpersonname_1")) {
        settings.RefId = QStringLiteral("Person_Vx");
        settings.RefXml = kSingle;
    } else if (field == QLatin1String("cjvmemo")) {
        // common texts whose code or text holds the typed text, literally
        settings.RefId = QStringLiteral("Dz_bDigest_Wj");
        settings.Filter = QStringLiteral("#FN[cID] LIKE ? ESCAPE '\\' OR #FN[cText] LIKE ? ESCAPE '\\'");
        // One value for each placeholder in the filter, in the same order. Bound as parameters,
        // quotes in the typed text cannot break the condition.
        settings.FilterParams = {db::likeContains(text), db::likeContains(text)};
    } else if (field.startsWith(QLatin1String("cdefine"))) {
        // a list closed without a pick leaves the field as it was
        const QString picked = engine(vo_.get())->RefrenceDefine(field, text);
        if (!picked.isEmpty()) text = picked;
        settings.Cancel = true;
    } else {
        settings.Cancel = true;
    }
}

// Asks for warehouse and inventory as BodyCellCheck does, so a list is not opened for a cell whose
// value would then be refused. The lists for inventory and batch are left to the card; the others
// are shown here and cancel the card's own.
void FrmProjAdjust::BodyRefer(int row, const QString &key, QString &text, voucherform::RefSettings &settings) {
    const auto refuse = [&](const char *message) {
        box(messages::text(QString::fromLatin1(message)), messages::IconWarning, kTitleCells);
        settings.Cancel = true;
    };
    if (card1_->headerText(QStringLiteral("cwhname")).isEmpty()) return refuse("Y6.Qv.DORVEL.08350");
    const QString inv = card1_->bodyText(row, QStringLiteral("cinvcode"));
    if (key != QLatin1String("cinvcode") && inv.isEmpty()) return refuse("Y6.Qv.DORVEL.02020");
    if (key == QLatin1String("cinvcode")) {
        // Several inventories can be picked at once; fillPickedInventories turns them into lines.
        settings.RefXml = kSeveral;
        settings.Filter = rights("iid", "存货");
        settings.RefId = QStringLiteral("Qv_Invcheckfreeref2");
    } else if (key == QLatin1String("cjvbatch")) {
        // the batches of the line's inventory
        settings.RefId = QStringLiteral("BatchFilterRef_Qv");
        settings.Filter = QStringLiteral("#FN[cinvcode] = ?");
        settings.FilterParams = {inv};
    } else if (key == QLatin1String("citem_class")) {
        // The engine builds condition and parameters from the typed text, so this list is run here
        // and the card's own is cancelled.
        settings.Cancel = true;
        QString condition;
        db::Params params;
        engine(vo_.get())->RefrenceItemClass(text, condition, params);
        db::Recordset picked;
        QString error;
        if (!showReferenceList(QStringLiteral("Qv_ItemClassRef"), condition, params, picked, error)) box(error, messages::IconInfo, kTitleCells);
        else if (!picked.isEmpty()) text = picked.text(QStringLiteral("cItem_Class"));
    } else if (key == QLatin1String("citemcode")) {
        settings.Cancel = true;
        const QString picked = pickProject(row, text);
        // pickProject returns a null string when the dialog is closed without a pick, and the cell
        // then keeps its text.
        if (!picked.isNull()) text = picked;
    } else {
        settings.Cancel = true;
        QString picked;
        if (key.startsWith(QLatin1String("cdefine"))) picked = engine(vo_.get())->RefrenceDefine(key, card1_->bodyText(row, key));
        else if (key.startsWith(QLatin1String("cfree"))) picked = engine(vo_.get())->RefrenceFree(key, card1_->bodyText(row, key), inv);
        // a list closed without a pick leaves the cell as it was
        if (!picked.isEmpty()) text = picked;
    }
}

QString FrmProjAdjust::pickProject(int row, const QString &typed) {
    const QString itemClass = card1_->bodyText(row, QStringLiteral("citem_class"));
    // With an empty class the engine is still asked; the class of the picked row is then filled in
    // below.
    const db::Recordset rows = engine(vo_.get())->ProjectItems(itemClass, typed);
    reference::PickDialog dlg(this);
    dlg.setObjectName(QStringLiteral("ItemReferenceList"));
    dlg.setWindowTitle(messages::text("Y6.Qv.DORVEL.08218"));
    dlg.setCodeColumn(QStringLiteral("citemcode"));
    dlg.setNameColumn(QStringLiteral("citemname"));
    dlg.setRows(rows);
    if (!dlg.run() || dlg.pickedRow() < 0) return {};
    // pickedRow() counts in the rows handed to the dialog, so the same recordset must be used to
    // read the choice.
    const QVector<QVariant> &picked = rows.rows().at(dlg.pickedRow());
    // a line without class takes the class of the project picked
    if (itemClass.isEmpty()) {
        card1_->setBodyText(row, QStringLiteral("citem_class"), picked.value(rows.indexOf(QStringLiteral("citem_class"))).toString());
        card1_->setBodyText(row, QStringLiteral("citemcname"), picked.value(rows.indexOf(QStringLiteral("citem_name"))).toString());
        projectPicked_ = true;
    }
    return picked.value(rows.indexOf(QStringLiteral("citemcode"))).toString();
}

void FrmProjAdjust::ItemRefer(int, const QString &key, QString &, voucherform::RefSettings &settings) {
    const int line = card1_->currentRow();
    // Works from the current line, not from the split's row, because the button may be pressed in
    // a split row that has no guid yet.
    const QString inv = card1_->bodyText(line, QStringLiteral("cinvcode"));
    if (inv.isEmpty()) {
        box(messages::text("Y6.Qv.Y671.00206"), messages::IconInfo, QString());
        settings.Cancel = true;
        return;
    }
    const QString k = key.toLower();
    if (k != QLatin1String("iitemcode") && k != QLatin1String("cfxcode")) return;
    CheckResult request;
    for (int i = 1; i <= 10; ++i) request.add(QStringLiteral("cfree%1").arg(i), card1_->bodyText(line, QStringLiteral("cfree%1").arg(i)));
    request.add(QStringLiteral("cinvcode"), inv);
    request.add(QStringLiteral("cbatchqv"), card1_->bodyText(line, QStringLiteral("cjvbatch")));
    request.add(QStringLiteral("iperiod"), QString::number(vo_->property("CurPeriodYear").toInt()) +
                                               QStringLiteral("%1").arg(vo_->property("CurPeriod").toInt(), 2, 10, QLatin1Char('0')));
    // Builds this session's reference rows from the line's cfree values, inventory, batch and
    // period. It must run before the card opens the list, whose filter selects by the session key
    // set below.
    engine(vo_.get())->CreateRefData(request);
    settings.RefId = QStringLiteral("Qv_Kj_FxDetRef");
    settings.Filter = QStringLiteral("#FN[cspid] = ?");
    settings.FilterParams = {ProjectAdjustVO::SessionKey()};
    settings.RefXml = kSeveral;
}

void FrmProjAdjust::fillSplits(int row, const db::Recordset &rows) {
    // The first record goes into the row being edited and further ones into new rows at the end.
    // Three records picked in row 2 of 4 fill rows 2, 5 and 6.
    int r = row;
    for (int i = 0; i < rows.RecordCount(); ++i) {
        if (i > 0) {
            card2_->addLine(QString());
            r = card2_->rowCount();
        }
        for (const auto &[col, field] : kSplitFill) card2_->setBodyText(r, col, NullToText(rows.at(i, rows.indexOf(field))));
        for (int f = 1; f <= 10; ++f)
            card2_->setBodyText(r, QStringLiteral("cFree%1").arg(f), NullToText(rows.at(i, rows.indexOf(QStringLiteral("cfree%1").arg(f)))));
    }
    card2_->dropBlankRows();
}

void FrmProjAdjust::fillPickedInventories(const db::Recordset &picked) {
    // Remembers the block of lines for FieldsAutoFill, which must fill the custom relations in
    // each of them. A single pick is served by the normal fill and needs no block.
    if (picked.RecordCount() > 1) {
        multiPickActive_ = true;
        multiPickFirstRow_ = card1_->currentRow();
    }
    for (int i = 0; i < picked.RecordCount(); ++i) {
        // The first record replaces the current line; each further one gets a new line, made
        // current so that the code below writes into it.
        if (i > 0) {
            card1_->addLine(QString());
            card1_->setCurrentRow(card1_->rowCount());
        }
        const int r = card1_->currentRow();
        fillInventory(r, picked, i);
        // only the first line had splits to lose
        if (i == 0) resetItemSplit(r);
    }
    card1_->dropBlankRows();
    // Taken after the blank rows are dropped, since dropping them can shift the row numbers.
    multiPickLastRow_ = card1_->currentRow();
}

// ---- data source and auto-fill of custom relations ---------------------------------------------

void FrmProjAdjust::initAutoFill() {
    autoFill_ = host::ComponentFactory::instance().createOwned(QStringLiteral("ScmPublicSrv.clsAutoFill"));
    auto *service = qobject_cast<voucherform::clsAutoFill *>(autoFill_.get());
    // Reads CardNum from the engine, so Form_Load has to set it before calling here.
    card1_->setRelationRecords(service->GetCustomRelationRecord(Module().Conn, vo_->property("CardNum").toString()));
    connect(card1_, &voucherform::ctlVoucher::fieldsAutoFill, this, &FrmProjAdjust::FieldsAutoFill, Qt::UniqueConnection);
}

void FrmProjAdjust::FieldsAutoFill(const QString &, int, QVariantMap &fieldValues, voucherform::RelationValues &relationValues) {
    auto *service = qobject_cast<voucherform::clsAutoFill *>(autoFill_.get());
    // no relation: nothing runs, and a pending block stays pending
    if (!service || relationValues.m_colCustom.RecordCount() < 1) return;
    QString text;
    const auto fill = [&] {
        // A failure with an empty text passes without a box.
        if (!service->AutoFillRelations(Module().Conn, card1_, fieldValues, relationValues, text) && !text.isEmpty())
            box(text, messages::IconInfo);
    };
    // Serves the line the card asked for. The loop below then goes over the lines of a multiple
    // pick, the first one included.
    fill();
    if (!multiPickActive_) return;
    const int current = card1_->currentRow();
    for (int r = multiPickFirstRow_; r <= multiPickLastRow_; ++r) {
        card1_->setCurrentRow(r);
        // The service is told the target row through vtAppend, so it has to move along with the
        // current row before each fill.
        relationValues.vtAppend = r;
        fill();
    }
    // Puts the cursor back where it was and ends the block, so that the next single fill does not
    // run over these lines again.
    card1_->setCurrentRow(current);
    multiPickActive_ = false;
}

} // namespace itemsway
