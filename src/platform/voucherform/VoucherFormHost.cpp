#include "voucherform/VoucherFormHost.h"

#include "controls/SuperGrid.h"
#include "controls/Toolbar.h"
#include "controls/VouchList.h"
#include "host/ComponentFactory.h"
#include "messages/MessageService.h"
#include "reports/GridPrintService.h"
#include "voucherform/ctlVoucher.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace voucherform {

using messages::text;

VoucherFormHost::VoucherFormHost(std::unique_ptr<QObject> service, host::CommonLoginPtr login, db::ConnectionPtr conn,
                                 const QString &vouchType, QWidget *parent)
    : QWidget(parent), service_(std::move(service)), login_(std::move(login)), conn_(std::move(conn)), type_(vouchType) {
    setObjectName(QStringLiteral("VoucherFormHost"));
    // work tables of this thread carry the login's session
    if (login_ && login_->Login()) CommonPublic::instance().setSession(login_->Login()->sessionNumber());
    templateServer_ = host::ComponentFactory::instance().createOwned(QStringLiteral("ZkVoucherServer85.clsVoucherTemplate"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    bar_ = new controls::PlainToolbar(this);
    const std::pair<const char *, QKeySequence> buttons[] = {
        {"Print", QKeySequence(Qt::CTRL | Qt::Key_P)},      {"Preview", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
        {"Output", QKeySequence(Qt::CTRL | Qt::Key_E)},     {"First", QKeySequence(Qt::CTRL | Qt::Key_Home)},
        {"Previous", QKeySequence(Qt::Key_PageUp)},         {"Next", QKeySequence(Qt::Key_PageDown)},
        {"Last", QKeySequence(Qt::CTRL | Qt::Key_End)}};
    for (const auto &[key, shortcut] : buttons) {
        controls::ToolButton *b = bar_->AddButton(QString::fromLatin1(key), text(QStringLiteral("Y6.Qv.VoucherForm.") + QString::fromLatin1(key)));
        b->action()->setShortcut(shortcut);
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
    connect(bar_, &controls::PlainToolbar::ButtonClick, this, &VoucherFormHost::onButton);
    connect(templates_, &QComboBox::activated, this, [this](int i) { showTemplate(templates_->itemData(i).toInt()); });
}

VoucherFormHost::~VoucherFormHost() = default;

QVariant VoucherFormHost::call(const QString &member, QVariantList &args) {
    return host::ComponentFactory::invoke(service_.get(), member, args);
}

bool VoucherFormHost::Open(QString &error) {
    try {
        QVariantList caption{type_};
        setWindowTitle(call(QStringLiteral("SetCaption"), caption).toString());
        QVariantList cardArgs{type_.toInt(), QVariant::fromValue(conn_)};
        card_number_ = call(QStringLiteral("GetCardNum"), cardArgs).toString();
        QVariantList view{type_, QVariant(), QString(), QVariant::fromValue(conn_)};
        call(QStringLiteral("GetView"), view);
        headView_ = view[1].toString();
        bodyView_ = view[2].toString();
        QVariantList list{type_, true, QVariant::fromValue(db::Recordset()), QVariant::fromValue(conn_)};
        call(QStringLiteral("GetTemplateList"), list);
        templates_->clear();
        for (const auto &r : list[2].value<db::Recordset>().rows()) templates_->addItem(r.value(1).toString(), r.value(0));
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
        error = QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
        return false;
    }
}

void VoucherFormHost::showTemplate(int id) {
    QVariantList args{card_number_, id, QVariant::fromValue(conn_), QVariant::fromValue(templateServer_.get())};
    card_->setTemplateData(call(QStringLiteral("GetTemplateDBS"), args).value<db::Recordset>());
    card_->setVoucherDataXML(head_, body_);
    templateId_ = id;
    const int i = templates_->findData(id);
    if (i >= 0) templates_->setCurrentIndex(i);
}

void VoucherFormHost::move(const QString &member) {
    QVariantList args{QVariant::fromValue(head_), QVariant::fromValue(body_), headView_, bodyView_, QVariant::fromValue(conn_), QString()};
    call(member, args);
    head_ = args[0].value<db::XmlDoc>();
    body_ = args[1].value<db::XmlDoc>();
    card_->setVoucherDataXML(head_, body_);
    const QString info = args[5].toString();
    if (!info.isEmpty()) messages::MessageService::instance().ShowBox(info, messages::IconInfo, windowTitle(), this);
}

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
    for (const auto &[key, caption] : p->headFields()) service.addConditionLine(caption, p->headerText(key));
    QVariantList settings{QVariant::fromValue(conn_), printTemplateId_};
    const db::Recordset page = host::ComponentFactory::invoke(templateServer_.get(), QStringLiteral("PrintSettings"), settings).value<db::Recordset>();
    if (!page.isEmpty() && page.toInt(QStringLiteral("VT_Landscape")) == 1) service.setOrientation(QPageLayout::Landscape);
    service.attach(nullptr, p->grid());
    connect(&service, &reports::GridPrintService::previewShown, this, &VoucherFormHost::previewShown);
    bool done = how == QLatin1String("Print") ? service.Print() : how == QLatin1String("Preview") ? service.Preview() : service.Output();
    if (!done && !service.lastError().isEmpty())
        messages::MessageService::instance().ShowBox(service.lastError(), messages::IconError, windowTitle(), this);
}

void VoucherFormHost::onButton(controls::ToolButton *button) {
    const QString key = button->Key();
    try {
        if (key == QLatin1String("First")) move(QStringLiteral("GetFirst"));
        else if (key == QLatin1String("Previous")) move(QStringLiteral("GetPer"));
        else if (key == QLatin1String("Next")) move(QStringLiteral("GetNext"));
        else if (key == QLatin1String("Last")) move(QStringLiteral("GetEnd"));
        else print(key);
    } catch (const std::exception &e) {
        messages::MessageService::instance().ShowBox(QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0), messages::IconError,
                                                     windowTitle(), this);
    }
}

} // namespace voucherform
