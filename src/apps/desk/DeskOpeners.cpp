#include "DeskOpeners.h"

#include "host/CommonLogin.h"
#include "host/ComponentFactory.h"
#include "suite/KjHelper.h"
#include "messages/MessageService.h"
#include "voucherform/VoucherFormHost.h"

#include <QHash>

namespace desk {

namespace {

QHash<QString, ComponentOpener> &openers() {
    static QHash<QString, ComponentOpener> all;
    return all;
}

// A voucher service behind the generic voucher form. The right is asked without registering the
// function: two clerks may browse at once, the row version decides between their saves.
ComponentOpener voucherFormOpener(const QString &vouchType) {
    return [vouchType](const OpenRequest &r, QString &error) -> QWidget * {
        bool granted = false;
        r.login->TaskExec(r.item.id, static_cast<int>(host::TaskMode::Ask), 0, granted);
        if (!granted) {
            error = r.login->LastError();
            if (error.isEmpty()) error = messages::text("Y6.Qv.Desk.NoRight", {r.caption});
            return nullptr;
        }
        auto service = host::ComponentFactory::instance().createLoaded(r.item.component);
        if (!service) {
            error = messages::text("Y6.Qv.Desk.NoComponent", {r.item.component});
            return nullptr;
        }
        auto form = std::make_unique<voucherform::VoucherFormHost>(
            std::move(service), std::make_shared<host::CommonLogin>(r.login), r.login->connection(), vouchType);
        if (!form->Open(error)) return nullptr;
        return form.release();
    };
}

const bool deskOpenersRegistered = [] {
    registerOpener(QStringLiteral("Tallowin.clsTallow"), voucherFormOpener(QStringLiteral("22")));
    // the itemized adjustment voucher puts its window into the frame itself
    registerOpener(QStringLiteral("Itemsway.ClsProjAdjust"), [](const OpenRequest &r, QString &) -> QWidget * {
        openItemizedAdjustment(r.login, r.business, {});
        return nullptr;
    });
    // the itemized opening input puts its window into the frame itself, after its filter
    registerOpener(QStringLiteral("Seedbook.ClsSeedbook"), [](const OpenRequest &r, QString &error) -> QWidget * {
        auto entry = host::ComponentFactory::instance().createLoaded(QStringLiteral("Seedbook.ClsSeedbook"), QStringLiteral("seedbookui"));
        if (!entry) {
            error = messages::text("Y6.Qv.Desk.NoComponent", {QStringLiteral("Seedbook.ClsSeedbook")});
            return nullptr;
        }
        // the cost-accounting helper (its error report) goes first: the window takes it as it opens;
        // it lives as long as the desk's frame
        QVariantList h{QVariant::fromValue<QObject *>(new suite::KjHelper(r.login->connection(), nullptr, r.business))};
        host::ComponentFactory::invoke(entry.get(), QStringLiteral("InitParm"), h);
        QVariantList args{QVariant::fromValue(r.login), QVariant::fromValue(r.business), QVariant::fromValue(r.login->connection())};
        host::ComponentFactory::invoke(entry.get(), QStringLiteral("InitFXQC"), args);
        return nullptr;
    });
    return true;
}();

} // namespace

bool openItemizedAdjustment(const std::shared_ptr<host::HostLogin> &login, QObject *business, const QString &code) {
    auto entry = host::ComponentFactory::instance().createLoaded(QStringLiteral("Itemsway.ClsProjAdjust"));
    if (!entry) throw std::runtime_error(messages::text("Y6.Qv.Desk.NoComponent", {QStringLiteral("Itemsway.ClsProjAdjust")}).toStdString());
    QVariantList args{QVariant::fromValue(login), QVariant::fromValue(business), QVariant::fromValue(login->connection()), code};
    host::ComponentFactory::invoke(entry.get(), QStringLiteral("InitProjAdjust"), args);
    return entry->property("opened").toBool();
}

void registerOpener(const QString &className, ComponentOpener opener) { openers().insert(className.toLower(), std::move(opener)); }

ComponentOpener openerFor(const QString &className) { return openers().value(className.toLower()); }

} // namespace desk
