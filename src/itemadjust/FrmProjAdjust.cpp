#include "itemadjust/FrmProjAdjust.h"

#include "controls/Toolbar.h"
#include "host/ComponentFactory.h"
#include "itemadjust/ModProjAdjustPub.h"
#include "messages/MessageService.h"
#include "voucherform/CommonPublic.h"
#include "voucherform/ctlVoucher.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace itemsway {

namespace {

// What this step's toolbar offers; the rest waits for the editing commands.
const QStringList kBrowseCommands = {QStringLiteral("tlbFirst"), QStringLiteral("tlbPer"), QStringLiteral("tlbNext"), QStringLiteral("tlbEnd"),
                                     QStringLiteral("tlbRefresh")};

QVariant call(QObject *on, const char *member, QVariantList args) { return host::ComponentFactory::invoke(on, QString::fromLatin1(member), args); }

} // namespace

FrmProjAdjust::FrmProjAdjust(QWidget *parent) : QWidget(parent), itemHead_(db::newXmlDoc()) {
    setObjectName(QStringLiteral("FrmProjAdjust"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(messages::text("Y6.Qv.Itemsway.Caption"));
    auto *layout = new QVBoxLayout(this);
    toolbar1_ = new controls::PlainToolbar(this);
    toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    zkToolbar1_ = new controls::ZkToolbar(this);
    zkToolbar1_->setObjectName(QStringLiteral("ZkToolbar1"));
    cmbVtid_ = new QComboBox(this);
    cmbVtid_->setObjectName(QStringLiteral("CmbVTID"));
    card1_ = new voucherform::ctlVoucher(this);
    card1_->setObjectName(QStringLiteral("ctlVoucher1"));
    zkFrame1_ = new QLabel(this);
    zkFrame1_->setObjectName(QStringLiteral("ZkFrame1"));
    card2_ = new voucherform::ctlVoucher(this);
    card2_->setObjectName(QStringLiteral("ctlVoucher2"));
    layout->addWidget(toolbar1_);
    layout->addWidget(zkToolbar1_);
    layout->addWidget(cmbVtid_);
    layout->addWidget(card1_, 3);
    layout->addWidget(zkFrame1_);
    layout->addWidget(card2_, 2);
    connect(zkToolbar1_, &controls::ZkToolbar::Click, this, &FrmProjAdjust::ToolbarClick);
}

FrmProjAdjust::~FrmProjAdjust() { Form_Unload(); }

void FrmProjAdjust::showEvent(QShowEvent *e) {
    Form_Load();
    QWidget::showEvent(e);
}

void FrmProjAdjust::closeEvent(QCloseEvent *e) {
    Form_Unload();
    e->accept();
}

void FrmProjAdjust::ExitForm() { close(); }

db::XmlDoc FrmProjAdjust::doc(const char *name) const { return vo_->property(name).value<db::XmlDoc>(); }

void FrmProjAdjust::Form_Load() {
    if (loaded_) return;
    loaded_ = true;
    ModuleState &m = Module();
    login_ = m.Login;
    zkFrame1_->setText(messages::text("Y6.Qv.Y671.00203"));
    cmbVtid_->hide();

    vo_ = host::ComponentFactory::instance().createOwned(QStringLiteral("Itemsway.ProjectAdjustVO"));
    vo_->setProperty("conn", QVariant::fromValue(m.Conn));
    vo_->setProperty("CardNum", QStringLiteral("Qv52"));
    vo_->setProperty("CardNum2", QStringLiteral("Qv53"));
    const int year = m.Login ? m.Login->iYear() : 0;
    vo_->setProperty("CurPeriod", suite::ClsQvPub::CurPeriod(*m.Conn, year));
    vo_->setProperty("CurPeriodYear", suite::ClsQvPub::CurPeriodYear(*m.Conn, year));
    vo_->setProperty("GetExtend", false);
    vo_->setProperty("CurID", curId_);

    QVariantMap cards{{QStringLiteral("1"), QVariant::fromValue<QObject *>(card1_)}, {QStringLiteral("2"), QVariant::fromValue<QObject *>(card2_)}};
    std::shared_ptr<QObject> login = m.Login;
    zkToolbar1_->InitToolbar(toolbar1_, m.Conn, login, QStringLiteral("Qv_ProjectAdjust"), QStringLiteral("Qv"), cards);
    zkToolbar1_->LoadButtons(toolbar1_);
    zkToolbar1_->show();
    toolbar1_->hide();

    loadData(5);
    templateId_ = GetFirstRowAttribute(doc("HeadDom"), QStringLiteral("vt_id"));
    templateId2_ = GetFirstRowAttribute(doc("HeadDom"), QStringLiteral("vt_id2"));
    applyTemplates();
    ShowDocuments();
    vo_->setProperty("GetExtend", false);
    SetToolBarStatus();
}

void FrmProjAdjust::applyTemplates() {
    voucherform::clsVoucherTemplate server;
    db::ConnectionPtr conn = Module().Conn;
    const QString user = Module().Login ? Module().Login->cUserId() : QString();
    const int head = server.DefaultTemplate(conn, QStringLiteral("Qv52"), user, true, templateId_);
    const int items = server.DefaultTemplate(conn, QStringLiteral("Qv53"), user, true, templateId2_);
    vo_->setProperty("TemplateID", head);
    vo_->setProperty("TemplateID2", items);
    card1_->setTemplateData(server.ReadTemplate(conn, QStringLiteral("Qv52"), head));
    card2_->setTemplateData(server.ReadTemplate(conn, QStringLiteral("Qv53"), items));
}

void FrmProjAdjust::ShowDocuments() {
    card1_->setVoucherDataXML(doc("HeadDom"), doc("BodyDom"));
    card2_->setVoucherDataXML(itemHead_, doc("ChirdDom"));
}

void FrmProjAdjust::SetToolBarStatus() {
    for (controls::ToolButton *b : toolbar1_->Buttons()) {
        b->setEnabled(kBrowseCommands.contains(b->Key()));
        for (controls::ButtonMenu *menu : b->ButtonMenus()) menu->setEnabled(false);
    }
    for (const char *hidden : {"tlbAddLine", "tlbAddLine2", "tlbSize"})
        if (controls::ToolButton *b = toolbar1_->Button(QString::fromLatin1(hidden))) b->setVisible(false);
    zkToolbar1_->RefreshState();
}

void FrmProjAdjust::loadData(int kind) { call(vo_.get(), "LoadData", {kind}); }

void FrmProjAdjust::ToolbarClick(int kind, const QString &buttonKey, const QString &) {
    if (kind != 0) return;
    static const QHash<QString, int> loads = {{QStringLiteral("tlbFirst"), 1}, {QStringLiteral("tlbPer"), 2}, {QStringLiteral("tlbNext"), 3},
                                              {QStringLiteral("tlbEnd"), 4}, {QStringLiteral("tlbRefresh"), 5}};
    const auto it = loads.constFind(buttonKey);
    if (it == loads.cend()) return;
    loadData(*it);
    ShowDocuments();
    SetToolBarStatus();
}

void FrmProjAdjust::SearchVoucher(const QString &text) {
    try {
        call(vo_.get(), "SearchClick", {text, QVariant::fromValue<QObject *>(card1_)});
    } catch (const std::exception &e) {
        messages::MessageService::instance().ShowBox(QString::fromUtf8(e.what()), messages::IconWarning, messages::text("Y6.Qv.DORVEL.01947"), this);
    }
    ShowDocuments();
    SetToolBarStatus();
}

void FrmProjAdjust::OpenVoucher(const QString &code) {
    vo_->setProperty("CurID", code);
    loadData(5);
    ShowDocuments();
    SetToolBarStatus();
}

void FrmProjAdjust::Form_Unload() {
    if (!loaded_ || unloaded_) return;
    unloaded_ = true;
    if (login_) {
        ExecOperationRight(QStringLiteral("Query"), true, login_.get());
        ExecOperationRight(QStringLiteral("Input"), true, login_.get());
    }
    vo_.reset();
}

} // namespace itemsway
