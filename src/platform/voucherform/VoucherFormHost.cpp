/*
 * Runs a voucher window over a service object that is known only as a QObject and called by member
 * name. Arguments travel in a variant list, and the service's results are read back from slots of
 * the same list. head_ and body_ hold the documents last read or saved, while the card holds what
 * the clerk is typing; state 0 is viewing, 1 changing a saved voucher and 2 entering a new one.
 * Open must run before the buttons are used, as it fetches the card number, views, templates and
 * empty documents that the other methods pass on. Toolbar clicks all enter through onButton, and
 * typed cells through onCellTyped.
 */
#include "voucherform/VoucherFormHost.h"

#include "controls/SuperGrid.h"
#include "controls/Toolbar.h"
#include "controls/VouchList.h"
#include "host/ComponentFactory.h"
#include "messages/MessageService.h"
#include "reference/PickDialog.h"
#include "reports/GridPrintService.h"
#include "voucherform/ctlVoucher.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cmath>

namespace voucherform {

using messages::text;

namespace {

// The batch fill's choices: the price style with its inputs and the items (class, code range,
// free items). The items come back as a structured filter, never as SQL text.
class BatchFillDialog : public QDialog {
public:
    explicit BatchFillDialog(const QDate &day, QWidget *parent) : QDialog(parent) {
        setObjectName(QStringLiteral("BatchFill"));
        setWindowTitle(text("Y6.Qv.VoucherForm.Batch"));
        auto *form = new QFormLayout(this);
        style_ = new QComboBox(this);
        style_->setObjectName(QStringLiteral("Style"));
        // The item data carries the style number, which does not follow the list order: the first
        // entry is 1 and the last, the fixed price, is 0.
        for (const auto &[key, value] : {std::pair{"Y6.Qv.BatchFill.StyleCost", 1}, std::pair{"Y6.Qv.BatchFill.StyleSettled", 2},
                                         std::pair{"Y6.Qv.BatchFill.StyleRate", 3}, std::pair{"Y6.Qv.BatchFill.StyleFixed", 0}})
            style_->addItem(text(key), value);
        form->addRow(text("Y6.Qv.BatchFill.Style"), style_);
        auto line = [&](const char *name, const char *caption) {
            auto *e = new QLineEdit(this);
            e->setObjectName(QString::fromLatin1(name));
            form->addRow(text(caption), e);
            return e;
        };
        auto date = [&](const char *name, const char *caption, const QDate &d) {
            auto *e = new QDateEdit(d, this);
            e->setObjectName(QString::fromLatin1(name));
            e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            form->addRow(text(caption), e);
            return e;
        };
        price_ = line("Price", "Y6.Qv.BatchFill.Price");
        // The range starts on the first of the given day's month, so 2024-05-17 proposes
        // 2024-05-01 to 2024-05-17.
        from_ = date("From", "Y6.Qv.BatchFill.From", QDate(day.year(), day.month(), 1));
        to_ = date("To", "Y6.Qv.BatchFill.To", day);
        rate_ = line("Rate", "Y6.Qv.BatchFill.Rate");
        class_ = line("Class", "Y6.Qv.BatchFill.Class");
        codeFrom_ = line("CodeFrom", "Y6.Qv.BatchFill.CodeFrom");
        codeTo_ = line("CodeTo", "Y6.Qv.BatchFill.CodeTo");
        for (int n = 1; n <= 10; ++n) {
            auto *e = new QLineEdit(this);
            e->setObjectName(QStringLiteral("cFree%1").arg(n));
            form->addRow(text("Y6.Qv.BatchFill.Free", {QString::number(n)}), e);
            frees_ << e;
        }
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        form->addRow(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    int style() const { return style_->currentData().toInt(); }
    QString price() const { return price_->text().trimmed(); }
    QString rate() const { return rate_->text().trimmed(); }
    QDate from() const { return from_->date(); }
    QDate to() const { return to_->date(); }
    // Blank inputs add no condition, so an untouched dialog gives an empty list. Code range "A1"
    // to "B9" gives two entries on inventory.cinvcode, one with >= and one with <=.
    QVariantList filter() const {
        QVariantList out;
        auto add = [&](const QString &column, const char *op, const QString &value) {
            if (!value.isEmpty()) out << QVariantMap{{"column", column}, {"op", QString::fromLatin1(op)}, {"value", value}};
        };
        add(QStringLiteral("inventory.cinvccode"), "like", class_->text().trimmed());
        add(QStringLiteral("inventory.cinvcode"), ">=", codeFrom_->text().trimmed());
        add(QStringLiteral("inventory.cinvcode"), "<=", codeTo_->text().trimmed());
        // The fields are numbered from 1 and the list from 0, so cFree1 is read from frees_[0].
        for (int n = 1; n <= 10; ++n) add(QStringLiteral("invcheckfreeqv870.cfree%1").arg(n), "=", frees_[n - 1]->text().trimmed());
        return out;
    }

private:
    QComboBox *style_;
    QLineEdit *price_, *rate_, *class_, *codeFrom_, *codeTo_;
    QDateEdit *from_, *to_;
    QList<QLineEdit *> frees_;
};

} // namespace

// Takes over the service and builds the widgets, but reads no voucher; that is left to Open, which
// can report a failure.
VoucherFormHost::VoucherFormHost(std::unique_ptr<QObject> service, host::CommonLoginPtr login, db::ConnectionPtr conn,
                                 const QString &vouchType, QWidget *parent)
    : QWidget(parent), service_(std::move(service)), login_(std::move(login)), conn_(std::move(conn)), type_(vouchType) {
    setObjectName(QStringLiteral("VoucherFormHost"));
    // work tables of this thread carry the login's session
    if (login_ && login_->Login()) CommonPublic::instance().setSession(login_->Login()->sessionNumber());
    // Owned by the window and lent to the service as a plain pointer in each template call, so it
    // has to outlive those calls.
    templateServer_ = host::ComponentFactory::instance().createOwned(QStringLiteral("ZkVoucherServer85.clsVoucherTemplate"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    bar_ = new controls::PlainToolbar(this);
    const std::pair<const char *, QKeySequence> buttons[] = {
        {"Add", QKeySequence(Qt::CTRL | Qt::Key_N)},        {"Modify", QKeySequence(Qt::CTRL | Qt::Key_M)},
        {"Delete", QKeySequence(Qt::CTRL | Qt::Key_D)},     {"Cancel", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"Save", QKeySequence(Qt::CTRL | Qt::Key_S)},       {"Check", QKeySequence(Qt::CTRL | Qt::Key_K)},
        {"AddLine", QKeySequence(Qt::CTRL | Qt::Key_I)},    {"DelLine", QKeySequence(Qt::CTRL | Qt::Key_Delete)},
        {"Print", QKeySequence(Qt::CTRL | Qt::Key_P)},      {"Preview", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
        {"Output", QKeySequence(Qt::CTRL | Qt::Key_E)},     {"First", QKeySequence(Qt::CTRL | Qt::Key_Home)},
        {"Previous", QKeySequence(Qt::Key_PageUp)},         {"Next", QKeySequence(Qt::Key_PageDown)},
        {"Last", QKeySequence(Qt::CTRL | Qt::Key_End)},     {"Refresh", QKeySequence(Qt::Key_F5)},
        {"Batch", QKeySequence(Qt::CTRL | Qt::Key_B)},      {"Account", QKeySequence(Qt::Key_F9)}};
    for (const auto &[key, shortcut] : buttons) {
        // The key does double duty: it ends the caption's message id, and onButton later decides
        // by it what to run. Renaming a key means changing both, along with the lists in
        // updateButtons.
        controls::ToolButton *b = bar_->AddButton(QString::fromLatin1(key), text(QStringLiteral("Y6.Qv.VoucherForm.") + QString::fromLatin1(key)));
        b->action()->setShortcut(shortcut);
        // With this context and the action added to the window itself, a shortcut works while the
        // focus is anywhere inside the window, such as in a grid cell, and not only on the
        // toolbar.
        b->action()->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(b->action());
    }
    top->addWidget(bar_, 1);
    top->addWidget(new QLabel(text("Y6.Qv.VoucherForm.Template"), this));
    templates_ = new QComboBox(this);
    templates_->setObjectName(QStringLiteral("Templates"));
    top->addWidget(templates_);
    layout->addLayout(top);
    card_ = new ctlVoucher(this);
    card_->setObjectName(QStringLiteral("ctlVoucher1"));
    layout->addWidget(card_, 1);
    status_ = new QStatusBar(this);
    status_->setObjectName(QStringLiteral("StatusBar"));
    status_->setSizeGripEnabled(false);
    layout->addWidget(status_);
    // a service that reports the steps of a posting shows them here
    const QMetaObject *smo = service_ ? service_->metaObject() : nullptr;
    // The service's class is not known here, so the signal is looked up by its signature at run
    // time. A service without it, or no service at all, gives -1 and nothing is connected.
    const int progress = smo ? smo->indexOfSignal("postingProgress(int,int)") : -1;
    if (progress >= 0)
        connect(service_.get(), smo->method(progress), this, metaObject()->method(metaObject()->indexOfSlot("showProgress(int,int)")));
    connect(bar_, &controls::PlainToolbar::ButtonClick, this, &VoucherFormHost::onButton);
    // The activated signal comes only from a choice by the user, so the setCurrentIndex call
    // inside showTemplate does not start a second round.
    connect(templates_, &QComboBox::activated, this, [this](int i) { showTemplate(templates_->itemData(i).toInt()); });
    // These are the two columns onCellTyped has handling for; it lets any other column through
    // without a check.
    card_->setEditableColumns({QStringLiteral("cInvCode"), QStringLiteral("iCJVACost")});
    connect(card_, &ctlVoucher::cellTyped, this, &VoucherFormHost::onCellTyped);
    // Has to come last, as it reads the state of the card and touches the toolbar and the template
    // list.
    updateButtons();
}

VoucherFormHost::~VoucherFormHost() = default;

// The list is passed by reference because the service writes its results into it; callers read
// them by position afterwards, so the order of the slots must match the member's parameters.
QVariant VoucherFormHost::call(const QString &member, QVariantList &args) {
    return host::ComponentFactory::invoke(service_.get(), member, args);
}

// Loads in the order the steps depend on each other: the card number before the default templates,
// and the documents before the first showTemplate. An exception in any step ends the opening and
// comes back as text in error.
bool VoucherFormHost::Open(QString &error) {
    try {
        QVariantList caption{type_};
        setWindowTitle(call(QStringLiteral("SetCaption"), caption).toString());
        QVariantList cardArgs{type_.toInt(), QVariant::fromValue(conn_)};
        card_number_ = call(QStringLiteral("GetCardNum"), cardArgs).toString();
        // Slots 1 and 2 go in blank and come back as the head and body view names, which moving,
        // adding and cancelling pass on.
        QVariantList view{type_, QVariant(), QString(), QVariant::fromValue(conn_)};
        call(QStringLiteral("GetView"), view);
        headView_ = view[1].toString();
        bodyView_ = view[2].toString();
        QVariantList list{type_, true, QVariant::fromValue(db::Recordset()), QVariant::fromValue(conn_)};
        call(QStringLiteral("GetTemplateList"), list);
        templates_->clear();
        // Column 1 is the name shown and column 0 the id kept as item data, which showTemplate
        // searches for.
        for (const auto &r : list[2].value<db::Recordset>().rows()) templates_->addItem(r.value(1).toString(), r.value(0));
        // The last argument chooses the kind of template: 0 here for entry, 1 in the next call for
        // print.
        QVariantList entry{card_number_, QVariant::fromValue(conn_), 0};
        templateId_ = call(QStringLiteral("GetDefaultTemplateID"), entry).toInt();
        QVariantList printing{card_number_, QVariant::fromValue(conn_), 1};
        printTemplateId_ = call(QStringLiteral("GetDefaultTemplateID"), printing).toInt();
        QVariantList dom{type_, QVariant::fromValue(db::newXmlDoc()), QVariant::fromValue(db::newXmlDoc()), QString(),
                         QVariant::fromValue(conn_)};
        call(QStringLiteral("GetDBDom"), dom);
        head_ = dom[1].value<db::XmlDoc>();
        body_ = dom[2].value<db::XmlDoc>();
        showTemplate(templateId_);
        return true;
    } catch (const std::exception &e) {
        // Only the first line of the exception's text is shown to the user; further lines are
        // dropped.
        error = QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
        return false;
    }
}

// Changes the layout and then fills the card again from head_ and body_, so anything typed but not
// saved would be lost. The template list is disabled during editing for that reason to hold.
void VoucherFormHost::showTemplate(int id) {
    QVariantList args{card_number_, id, QVariant::fromValue(conn_), QVariant::fromValue(templateServer_.get())};
    card_->setTemplateData(call(QStringLiteral("GetTemplateDBS"), args).value<db::Recordset>());
    card_->setVoucherDataXML(head_, body_);
    templateId_ = id;
    const int i = templates_->findData(id);
    // A template missing from the list leaves the current entry selected, though the card already
    // shows the new layout.
    if (i >= 0) templates_->setCurrentIndex(i);
}

// Steps to another voucher by calling the named member, which receives the present documents and
// replaces them in slots 0 and 1. The state is left alone, since the four moving buttons are
// enabled only while viewing.
void VoucherFormHost::move(const QString &member) {
    QVariantList args{QVariant::fromValue(head_), QVariant::fromValue(body_), headView_, bodyView_, QVariant::fromValue(conn_), QString()};
    call(member, args);
    head_ = args[0].value<db::XmlDoc>();
    body_ = args[1].value<db::XmlDoc>();
    card_->setVoucherDataXML(head_, body_);
    const QString info = args[5].toString();
    // Slot 5 may bring back a notice; it is shown after the card has been refilled, so the clerk
    // reads it over the right voucher.
    if (!info.isEmpty()) messages::MessageService::instance().ShowBox(info, messages::IconInfo, windowTitle(), this);
}

// Printing uses a second, hidden card so that the print template never disturbs the entry layout.
// The widget is made once, but template and data are set again on each call because the voucher
// may have changed.
ctlVoucher *VoucherFormHost::printCard() {
    if (!print_) {
        print_ = new ctlVoucher(this);
        print_->setObjectName(QStringLiteral("PrintCard"));
        print_->hide();
    }
    QVariantList args{card_number_, printTemplateId_, QVariant::fromValue(conn_), QVariant::fromValue(templateServer_.get())};
    print_->setTemplateData(call(QStringLiteral("GetTemplateDBS"), args).value<db::Recordset>());
    print_->setVoucherDataXML(head_, body_);
    return print_;
}

void VoucherFormHost::print(const QString &how) {
    ctlVoucher *p = printCard();
    reports::GridPrintService service;
    service.setTitle(windowTitle());
    auto login = login_ ? login_->Login() : nullptr;
    if (login) {
        service.setUserName(login->cUserName());
        service.setLoginDate(login->CurDate());
        service.setAccount(login->cAcc_Id(), login->iYear());
    }
    service.setDatabase(conn_);
    service.setFunctionId(QStringLiteral("Qv51"));
    // Only the grid is attached to the print service, so the head fields are handed over as lines
    // of caption and value.
    for (const auto &[key, caption] : p->headFields()) service.addConditionLine(caption, p->headerText(key));
    QVariantList settings{QVariant::fromValue(conn_), printTemplateId_};
    const db::Recordset page = host::ComponentFactory::invoke(templateServer_.get(), QStringLiteral("PrintSettings"), settings).value<db::Recordset>();
    // Without a settings row, the service keeps its own orientation.
    if (!page.isEmpty() && page.toInt(QStringLiteral("VT_Landscape")) == 1) service.setOrientation(QPageLayout::Landscape);
    service.attach(nullptr, p->grid());
    connect(&service, &reports::GridPrintService::previewShown, this, &VoucherFormHost::previewShown);
    // Any value other than Print and Preview ends in Output; onButton passes no others than these
    // three.
    bool done = how == QLatin1String("Print") ? service.Print() : how == QLatin1String("Preview") ? service.Preview() : service.Output();
    // A false result without an error text ends quietly, with no message box.
    if (!done && !service.lastError().isEmpty())
        messages::MessageService::instance().ShowBox(service.lastError(), messages::IconError, windowTitle(), this);
}

// Viewing and editing enable opposite sets of buttons, and Batch works only for a new voucher.
// Refresh is in neither set and stays enabled, because refreshLines has a branch for each case.
void VoucherFormHost::updateButtons() {
    const bool editing = card_->VoucherState() != 0;
    for (const char *key : {"Add", "Modify", "Delete", "First", "Previous", "Next", "Last", "Print", "Preview", "Output", "Account"})
        if (auto *b = bar_->Button(QString::fromLatin1(key))) b->setEnabled(!editing);
    for (const char *key : {"Cancel", "Save", "Check", "AddLine", "DelLine"})
        if (auto *b = bar_->Button(QString::fromLatin1(key))) b->setEnabled(editing);
    if (auto *b = bar_->Button(QStringLiteral("Batch"))) b->setEnabled(card_->VoucherState() == 2);
    templates_->setEnabled(!editing);
}

// Shows a pair of documents and enters the given state. The state must be set before
// updateButtons, which reads it from the card.
void VoucherFormHost::display(const db::XmlDoc &head, const db::XmlDoc &body, int state) {
    head_ = head;
    body_ = body;
    card_->setVoucherDataXML(head_, body_);
    card_->setVoucherState(state);
    updateButtons();
}

// Taken from head_, not from the card. No row, or a row without an ID, gives an empty text, which
// callers treat as no saved voucher.
QString VoucherFormHost::currentId() const {
    const pugi::xpath_node_set rows = db::dataRows(head_);
    return rows.empty() ? QString() : QString::fromUtf8(db::rowAttribute(rows[0].node(), QStringLiteral("ID")).value());
}

// Returns false in every case, so that onCellTyped can show the message and set its accepted flag
// in one statement.
bool VoucherFormHost::refuse(const QString &message) {
    messages::MessageService::instance().ShowBox(message, messages::IconWarning, windowTitle(), this);
    return false;
}

// Carries out the keys that change a voucher or its lines. Each branch returns on its own; Check
// and Save come last because they share the argument list built from the card.
void VoucherFormHost::edit(const QString &key) {
    auto &msg = messages::MessageService::instance();
    const QVariant conn = QVariant::fromValue(conn_), login = QVariant::fromValue(login_);
    const QString id = currentId();
    if (key == QLatin1String("Add")) {
        QVariantList allow{QString(), login, conn};
        if (!call(QStringLiteral("AllowAdd"), allow).toBool()) {
            refuse(allow[0].toString());
            return;
        }
        QVariantList add{headView_, bodyView_, QVariant::fromValue(db::newXmlDoc()), QVariant::fromValue(db::newXmlDoc()), conn};
        call(QStringLiteral("Add"), add);
        const db::XmlDoc head = add[2].value<db::XmlDoc>();
        const db::XmlDoc body = add[3].value<db::XmlDoc>();
        // The row is a handle into the head document, so the values set below land in head itself.
        pugi::xml_node row = head->child("xml").child("rs:data").append_child("z:row");
        auto hostLogin = login_->Login();
        db::setRowValue(row, QStringLiteral("dCJVDate"), login_->VoucherDate().toString(QStringLiteral("yyyy-MM-dd")));
        db::setRowValue(row, QStringLiteral("cMaker"), hostLogin ? hostLogin->cUserName() : QString());
        db::setRowValue(row, QStringLiteral("VT_ID"), QString::number(templateId_));
        db::setRowValue(row, QStringLiteral("VouchType"), type_);
        db::setRowValue(row, QStringLiteral("editprop"), QStringLiteral("A"));
        // the number the rule proposes, not taken until the voucher is saved
        QVariantList number{login, type_, QVariant::fromValue(db::domToRecordset(head)), false, false};
        // The head was turned into a recordset for this call, so the date, maker and type had to
        // be in the row beforehand to be seen by it.
        db::setRowValue(row, QStringLiteral("cCode"), call(QStringLiteral("GetVouchNum"), number).toString());
        display(head, body, 2);
        // The line goes into the card just displayed, so a new voucher starts with one line; it
        // has no id to carry yet.
        card_->addLine(QString());
        return;
    }
    if (key == QLatin1String("Modify") || key == QLatin1String("Delete")) {
        if (id.isEmpty()) return;
        // Changing and deleting pass the same check, and a refusal leaves the voucher in view.
        QVariantList can{id.toInt(), QString(), conn};
        if (!call(QStringLiteral("CanModifyOrDeleteVouchs"), can).toBool()) {
            refuse(text("Y6.Qv.DORVEL.08018"));
            return;
        }
        if (key == QLatin1String("Modify")) {
            // The documents already shown are edited as they are; only the state changes, without
            // reading the voucher again.
            display(head_, body_, 1);
            return;
        }
        if (msg.ShowBox(text("Y6.Qv.VoucherForm.ConfirmDelete"), messages::YesNo | messages::IconQuestion, windowTitle(), this) !=
            messages::AnswerYes)
            return;
        QVariantList del{id.toInt(), conn, false};
        call(QStringLiteral("DeleteVoucher"), del);
        // The deleted voucher can no longer be shown, so Cancel is called with -1 in place of an
        // id and the documents it hands back are displayed.
        QVariantList last{QVariant::fromValue(head_), QVariant::fromValue(body_), headView_, bodyView_, conn, -1, QString()};
        call(QStringLiteral("Cancel"), last);
        display(last[0].value<db::XmlDoc>(), last[1].value<db::XmlDoc>(), 0);
        return;
    }
    if (key == QLatin1String("Cancel")) {
        // A saved voucher is asked for again by its id, which discards the changes; a new one has
        // no stored form to return to and passes -1. For example, cancelling a change to voucher
        // 57 passes 57.
        QVariantList back{QVariant::fromValue(head_), QVariant::fromValue(body_), headView_, bodyView_, conn,
                          card_->VoucherState() == 2 || id.isEmpty() ? -1 : id.toInt(), QString()};
        call(QStringLiteral("Cancel"), back);
        display(back[0].value<db::XmlDoc>(), back[1].value<db::XmlDoc>(), 0);
        return;
    }
    if (key == QLatin1String("AddLine")) {
        card_->addLine(id);
        return;
    }
    if (key == QLatin1String("DelLine")) {
        card_->deleteLine(card_->grid()->Row());
        return;
    }
    QString err;
    // Taken from the card and not from head_ and body_, which do not hold what has been typed
    // since.
    QVariantList args{QVariant::fromValue(card_->headDom()), QVariant::fromValue(card_->bodyDom()), QString(), conn};
    if (key == QLatin1String("Check")) {
        if (call(QStringLiteral("ValidCheck_Input"), args).toBool())
            msg.ShowBox(text("Y6.Qv.VoucherForm.CheckPassed"), messages::IconInfo, windowTitle(), this);
        else
            refuse(args[2].toString());
        return;
    }
    if (key == QLatin1String("Save")) {
        // The third slot tells the service whether to add (2) or change (1), and slot 3 brings
        // back the reason for a refusal.
        QVariantList save{args[0], args[1], card_->VoucherState() == 2 ? 2 : 1, QString(), conn, false, login};
        if (!call(QStringLiteral("Save"), save).toBool()) {
            // Leaving without display keeps the card in its editing state with the typed values,
            // so the clerk can correct them and save again.
            refuse(save[3].toString());
            return;
        }
        // The documents handed back replace the typed ones, so the card goes on with what the
        // service returned, such as a number or id set while saving.
        display(save[0].value<db::XmlDoc>(), save[1].value<db::XmlDoc>(), 0);
    }
}

// Recomputes lines in one of two ways: for a voucher in view, all of its lines through DoUpdate;
// during editing, only the item on the current line.
void VoucherFormHost::refreshLines() {
    const QVariant conn = QVariant::fromValue(conn_), login = QVariant::fromValue(login_);
    const QString id = currentId();
    if (card_->VoucherState() == 0) {
        if (id.isEmpty()) return;
        // the saved lines marked deleted and the recomputed ones added: the next save replaces them
        QVariantList update{QVariant::fromValue(head_), QVariant::fromValue(body_), login, conn, false, QString()};
        if (!call(QStringLiteral("DoUpdate"), update).toBool()) {
            refuse(update[5].toString());
            return;
        }
        // Only the body is replaced, and the card enters state 1, so the new lines can still be
        // cancelled or saved.
        display(head_, update[1].value<db::XmlDoc>(), 1);
        return;
    }
    int row = card_->grid()->Row();
    // Lines count from 1; a row outside them, or a line without an item code, has nothing to
    // recompute.
    if (row < 1 || row > card_->rowCount() || card_->bodyText(row, QStringLiteral("cInvCode")).isEmpty()) return;
    const db::Recordset all = db::domToRecordset(card_->bodyDom());
    // The service gets a body of just this line. documentRow counts from 1 and rows() from 0, so
    // document row 3 is read at index 2.
    QVariantList refresh{QVariant::fromValue(db::recordsetToDom(db::Recordset(all.fieldNames(), {all.rows().at(card_->documentRow(row) - 1)}))),
                         login, conn};
    call(QStringLiteral("RefreshBodyDom"), refresh);
    // the item's other lines go: the refreshed ones stand for all of them
    auto sameItem = [&](int r) {
        for (const QString &key : {QStringLiteral("cInvCode"), QStringLiteral("cFree1"), QStringLiteral("cFree2"), QStringLiteral("cFree3"),
                                   QStringLiteral("cFree4"), QStringLiteral("cFree5"), QStringLiteral("cFree6"), QStringLiteral("cFree7"),
                                   QStringLiteral("cFree8"), QStringLiteral("cFree9"), QStringLiteral("cFree10")})
            if (card_->bodyText(r, key) != card_->bodyText(row, key)) return false;
        return true;
    };
    for (int r = card_->rowCount(); r >= 1; --r) {
        if (r == row || !sameItem(r)) continue;
        card_->deleteLine(r);
        if (r < row) --row;
    }
    card_->replaceLine(row, refresh[0].value<db::XmlDoc>(), id);
}

// Fills a new voucher with the lines the service works out from the dialog's choices, replacing
// whatever lines the card had.
void VoucherFormHost::batchFill() {
    if (card_->VoucherState() != 2) return;
    BatchFillDialog dlg(login_->VoucherDate(), this);
    if (dlg.exec() != QDialog::Accepted) return;
    bool ok = true;
    // The service receives -1 as price unless the fixed style is chosen, and 0 as rate unless
    // style 3 is. Styles 1 and 2 read neither input.
    double price = -1, rate = 0;
    // A blank input does not convert either, so the fixed style without a price is refused.
    if (dlg.style() == 0) price = dlg.price().toDouble(&ok);
    if (ok && dlg.style() == 3) rate = dlg.rate().toDouble(&ok);
    if (!ok) {
        refuse(text("Y6.Qv.VoucherForm.NotANumber"));
        return;
    }
    QVariantList batch{QVariant(dlg.filter()), price, dlg.style(), QVariant::fromValue(db::newXmlDoc()), QVariant::fromValue(login_),
                       QVariant::fromValue(conn_), dlg.from(), dlg.to(), rate};
    call(QStringLiteral("BatchJustPCost"), batch);
    // the lines of the new voucher are the batch's
    if (card_->rowCount() == 0) card_->addLine(QString());
    for (int r = card_->rowCount(); r > 1; --r) card_->deleteLine(r);
    card_->replaceLine(1, batch[3].value<db::XmlDoc>(), currentId());
}

// Connected by its signature in the constructor, so changing the name or parameter types here
// breaks the lookup there without a compile error.
void VoucherFormHost::showProgress(int done, int total) {
    status_->showMessage(text("Y6.Qv.VoucherForm.Posting", {QString::number(done), QString::number(total)}));
    // the posting runs on this thread: paint the bar now
    status_->repaint();
}

// Posts the voucher in view; one being edited, or without an id, is passed over without a message.
void VoucherFormHost::account() {
    const QString id = currentId();
    if (card_->VoucherState() != 0 || id.isEmpty()) return;
    const QVariant conn = QVariant::fromValue(conn_);
    QVariantList post{QVariant::fromValue(head_), QVariant::fromValue(body_), QVariant::fromValue(login_), conn, false, QString()};
    const bool ok = call(QStringLiteral("DoAccount"), post).toBool();
    // Removes the last progress text before the result is known to the user, so a refused posting
    // does not leave a step count standing.
    status_->clearMessage();
    if (!ok) {
        refuse(post[5].toString());
        return;
    }
    // the posting rewrote the lines from stock: both read again
    QVariantList again{post[0], QVariant::fromValue(body_), headView_, bodyView_, conn, id.toInt(), QString()};
    // Cancel serves here as a plain read of the voucher by its id; nothing is being undone.
    call(QStringLiteral("Cancel"), again);
    display(again[0].value<db::XmlDoc>(), again[1].value<db::XmlDoc>(), 0);
    status_->showMessage(text("Y6.Qv.VoucherForm.Posted"));
}

// Checks a typed cell and fills in what depends on it. Setting accepted to false refuses the
// entry; columns not handled here keep the value the caller put in. The parameter text hides the
// function of that name, which is why messages::text is written out in full.
void VoucherFormHost::onCellTyped(int row, const QString &key, QString &text, bool &accepted) {
    const QVariant conn = QVariant::fromValue(conn_), login = QVariant::fromValue(login_);
    try {
        if (key.compare(QLatin1String("iCJVACost"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const double after = text.trimmed().toDouble(&ok);
            if (!ok) {
                accepted = refuse(messages::text("Y6.Qv.VoucherForm.NotANumber"));
                return;
            }
            const double qty = card_->bodyText(row, QStringLiteral("iNum")).toDouble();
            const double before = card_->bodyText(row, QStringLiteral("iCJVBCost")).toDouble();
            // Rounds to two decimals, halves away from zero.
            auto money = [](double v) { return QString::number(std::round(v * 100.0) / 100.0, 'f', 2); };
            card_->setLineValue(row, QStringLiteral("iCJVAPrice"), money(qty * after));
            // With iNum 10, an old cost of 2.50 and a new one of 3, iCJVAPrice becomes 30.00 and
            // iCJVPrice 5.00; a lower new cost gives a negative difference. The difference is
            // taken before rounding, so it is rounded only once.
            card_->setLineValue(row, QStringLiteral("iCJVPrice"), money(qty * after - qty * before));
            return;
        }
        if (key.compare(QLatin1String("cInvCode"), Qt::CaseInsensitive) != 0) return;
        // Refused until proven otherwise: each early return below leaves the entry rejected, and
        // only the last step, after the line is replaced, accepts it.
        accepted = false;
        QString code = text.trimmed();
        if (code.isEmpty()) return;
        QVariantList unique{code, conn};
        // Three outcomes are told apart: true means one match, with its code in slot 0; false with
        // a code left in slot 0 means several; false with slot 0 empty means none.
        const bool one = call(QStringLiteral("InvckfreeUnique"), unique).toBool();
        db::Recordset picked;
        if (one) {
            code = unique[0].toString();
        } else if (!unique[0].toString().isEmpty()) {
            // several rows fit: the clerk picks one of them
            QVariantList rowsArgs{code, conn};
            const db::Recordset rows = call(QStringLiteral("InvckfreeRows"), rowsArgs).value<db::Recordset>();
            reference::PickDialog dlg(this);
            dlg.setWindowTitle(windowTitle());
            dlg.setRows(rows);
            // Closing the list without a choice refuses the entry without a message.
            if (!dlg.run() || dlg.pickedRow() < 0) return;
            // The whole chosen row is kept, not only its code, because several rows may share a
            // code and differ in their other fields. After a single match picked stays empty.
            picked = db::Recordset(rows.fieldNames(), {rows.rows().at(dlg.pickedRow())});
            code = picked.text(QStringLiteral("cInvCode"));
        } else {
            refuse(messages::text("Y6.Qv.DORVEL.02022"));
            return;
        }
        QVariantList period{code, conn, login};
        // A true answer refuses the item, whether it was typed in full or picked from the list.
        if (call(QStringLiteral("InvIsPeriod"), period).toBool()) {
            refuse(messages::text("Y6.Qv.Y671.0089"));
            return;
        }
        // The service gets the whole body and the line's place in it, and returns the new content
        // in slot 2 or the reason for a refusal in slot 7.
        QVariantList take{code, QVariant::fromValue(card_->bodyDom()), QVariant::fromValue(db::newXmlDoc()), QVariant::fromValue(picked),
                          login, conn, card_->documentRow(row), QString()};
        if (!call(QStringLiteral("TakeOutInv"), take).toBool()) {
            refuse(take[7].toString());
            return;
        }
        card_->replaceLine(row, take[2].value<db::XmlDoc>(), currentId());
        accepted = true;
    } catch (const std::exception &e) {
        // This runs as a slot, and Qt does not support exceptions passing through its signal
        // calls, so a failure becomes a message and a refused entry.
        accepted = refuse(QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0));
    }
}

// Sends each toolbar key to its method; keys not named here fall through to edit, which ignores
// those it does not know.
void VoucherFormHost::onButton(controls::ToolButton *button) {
    const QString key = button->Key();
    try {
        if (key == QLatin1String("First")) move(QStringLiteral("GetFirst"));
        else if (key == QLatin1String("Previous")) move(QStringLiteral("GetPer"));
        else if (key == QLatin1String("Next")) move(QStringLiteral("GetNext"));
        else if (key == QLatin1String("Last")) move(QStringLiteral("GetEnd"));
        else if (key == QLatin1String("Print") || key == QLatin1String("Preview") || key == QLatin1String("Output")) print(key);
        else if (key == QLatin1String("Refresh")) refreshLines();
        else if (key == QLatin1String("Batch")) batchFill();
        else if (key == QLatin1String("Account")) account();
        else edit(key);
    } catch (const std::exception &e) {
        // The last stop for exceptions from a button's work, which must not escape into Qt's event
        // handling. The card keeps whatever state it had when the step failed.
        messages::MessageService::instance().ShowBox(QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0), messages::IconError,
                                                     windowTitle(), this);
    }
}

} // namespace voucherform
