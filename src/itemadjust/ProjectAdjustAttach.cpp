// The view object's attachment list and printing: both go through the template server, created
// by its class name, and the head card, called by member name (the engine links no widgets).
#include "itemadjust/ProjectAdjustVO.h"

#include "host/ComponentFactory.h"
#include "itemadjust/ModProjAdjustPub.h"
#include "messages/MessageService.h"

#include <sstream>

namespace itemsway {

namespace {

const QString kTemplateServer = QStringLiteral("ZkVoucherServer85.clsVoucherTemplate");

QString failureText(const std::exception &e) {
    if (const auto *d = dynamic_cast<const db::DbError *>(&e)) return d->text();
    return QString::fromUtf8(e.what());
}

} // namespace

// Copies the card's attachment list into the head document as the text of one accessories element,
// where SaveAccessories later finds it. A missing head document or xml element raises an exception
// caught here, so the caller sees false and the reason in errorMessage_.
bool ProjectAdjustVO::AddAccessoriesInfo(QObject *Voucher1) {
    errorMessage_.clear();
    try {
        QVariantList args{QString()};
        const QString text = host::ComponentFactory::invoke(Voucher1, QStringLiteral("GetAccessoriesInfo"), args).toString();
        pugi::xml_node root = head_ ? head_->select_node("//xml").node() : pugi::xml_node();
        if (!root) throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Itemsway.NoHeadDocument"));
        // the newest list takes the place of any earlier one
        while (pugi::xml_node old = root.child("accessories")) root.remove_child(old);
        // Set as text, the list's own markup is escaped and stays a string, which SaveAccessories
        // parses again when it has to change it.
        root.append_child("accessories").text().set(text.toUtf8().constData());
    } catch (const std::exception &e) {
        errorMessage_ = failureText(e);
        return false;
    }
    return true;
}

// Hands the list kept in the head document to the template server. State 1 sends it unchanged, 2
// stamps the voucher's code on its root element, and any other state marks it as changed and
// deleted. With no list the result is true and nothing is sent, but the server object is created
// first, so an exception there still gives false.
bool ProjectAdjustVO::SaveAccessories(int VoucherState, const QString &KeyFld) {
    errorMessage_.clear();
    try {
        std::unique_ptr<QObject> server = host::ComponentFactory::instance().createOwned(kTemplateServer);
        const pugi::xml_node node = head_ ? head_->select_node("//accessories").node() : pugi::xml_node();
        QString text = node ? QString::fromUtf8(node.text().get()) : QString();
        if (text.isEmpty()) return true;
        if (VoucherState != 1) {
            pugi::xml_document doc;
            const QByteArray utf8 = text.toUtf8();
            if (!doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size())) || !doc.document_element())
                throw db::DbError(db::DbError::Kind::Usage, messages::text("Y6.Qv.Ctl.Accessories.Unreadable"));
            pugi::xml_node root = doc.document_element();
            // Overwrites an attribute already present; appending without the lookup would leave
            // two of the same name.
            const auto set = [&root](const char *name, const QString &value) {
                pugi::xml_attribute a = root.attribute(name);
                if (!a) a = root.append_attribute(name);
                a.set_value(value.toUtf8().constData());
            };
            // The field name is looked up in lower case, in mianBE_ if there is one, otherwise in
            // the first head row, where a missing attribute gives an empty code.
            if (VoucherState == 2) {
                // the code the save settled on, after any renumbering
                const QString key = KeyFld.toLower();
                set("VoucherID", mianBE_ ? mianBE_->Fileds().value(key) : GetFirstRowAttribute(head_, key));
            } else {
                set("AccessoriesChanged", QStringLiteral("1"));
                set("Deleted", QStringLiteral("1"));
            }
            std::ostringstream out;
            doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
            text = QString::fromStdString(out.str());
        }
        // The third argument carries the server's error text back through the list, so it is read
        // after the call.
        QVariantList args{text, QVariant::fromValue(conn_), QString()};
        host::ComponentFactory::invoke(server.get(), QStringLiteral("SaveAccessories"), args);
        // an error the server reports only through its text fails the save as well
        if (!args[2].toString().isEmpty()) {
            errorMessage_ = args[2].toString();
            return false;
        }
    } catch (const std::exception &e) {
        errorMessage_ = failureText(e);
        return false;
    }
    return true;
}

QVariant ProjectAdjustVO::DoPrint(QObject *ctlVoucher1, int m_MianPrintTemplateID) { return printThrough(ctlVoucher1, m_MianPrintTemplateID, 0); }
QVariant ProjectAdjustVO::DoPreview(QObject *ctlVoucher1, int m_MianPrintTemplateID) { return printThrough(ctlVoucher1, m_MianPrintTemplateID, 1); }
QVariant ProjectAdjustVO::DoOutPut(QObject *ctlVoucher1, int m_MianPrintTemplateID) { return printThrough(ctlVoucher1, m_MianPrintTemplateID, 2); }

// Swaps the documents for their print form, lets the card print, preview or export them, then
// loads and shows the voucher again. Nothing is caught here, so exceptions reach the caller, and
// the returned value is always empty.
QVariant ProjectAdjustVO::printThrough(QObject *card, int printTemplateId, int how) {
    std::unique_ptr<QObject> server = host::ComponentFactory::instance().createOwned(kTemplateServer);
    // Settings and template are fetched before the documents change, so an exception here leaves
    // the card's data as it was.
    QVariantList settingsArgs{QVariant::fromValue(conn_), printTemplateId};
    const QVariant settings = host::ComponentFactory::invoke(server.get(), QStringLiteral("PrintSettings"), settingsArgs);
    QVariantList templateArgs{QVariant::fromValue(conn_), cardNum_, printTemplateId};
    const QVariant printTemplate = host::ComponentFactory::invoke(server.get(), QStringLiteral("ReadTemplate"), templateArgs);
    so_->LoadForPrint(*conn_, head_, body_, items_);
    QVariantList show{QVariant::fromValue(head_), QVariant::fromValue(body_)};
    host::ComponentFactory::invoke(card, QStringLiteral("setVoucherDataXML"), show);
    QVariantList out{printTemplate, settings};
    if (how == 2) {
        host::ComponentFactory::invoke(card, QStringLiteral("ExportToFile"), out);
    } else {
        // The extra flag is true for a preview and false for a direct print; the export call takes
        // none.
        out << (how == 1);
        host::ComponentFactory::invoke(card, QStringLiteral("PrintVoucher"), out);
    }
    // the card shows the stored voucher again, in its normal form
    so_->LoadCurID(*conn_, head_, body_, items_);
    BuildEntities();
    QVariantList again{QVariant::fromValue(head_), QVariant::fromValue(body_)};
    host::ComponentFactory::invoke(card, QStringLiteral("setVoucherDataXML"), again);
    return {};
}

} // namespace itemsway
