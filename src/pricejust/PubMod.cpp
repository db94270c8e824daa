/*
 * Turns voucher type texts into card codes and back, and draws voucher numbers through a numbering
 * service held by the CommonPublic singleton. A number request sets the session, card and voucher
 * type first, then reads the card's rule as XML, fills it with seeds from the login and the head
 * record, and hands it back to get the number. Session and type stay set in the singleton after
 * the call.
 */
#include "pricejust/PubMod.h"

#include "voucherform/CommonPublic.h"

namespace pricejust::PubMod {

namespace {

// The head's date column by voucher type.
QString headDateColumn(const QString &type) {
    // Text that is no number converts to 0 and, like "0402" (read as 402), ends in the default
    // dDate; "22" gives dCJVDate.
    switch (type.toInt()) {
    case 12:
    case 62: return QStringLiteral("dTVDate");
    case 18: return QStringLiteral("dCVDate");
    case 13:
    case 14:
    case 15: return QStringLiteral("dAVDate");
    case 20:
    case 21:
    case 65:
    case 66: return QStringLiteral("dJVDate");
    case 60: return QStringLiteral("dCreateDate");
    case 22: return QStringLiteral("dCJVDate");
    default: return QStringLiteral("dDate");
    }
}

} // namespace

QString CardOfType(const QString &text, bool toCard) {
    if (toCard) return text == QLatin1String("22") ? QStringLiteral("Qv51") : QString();
    return text == QLatin1String("Qv51") ? QStringLiteral("22") : QString();
}

QString NextVoucherNumber(const host::CommonLoginPtr &moLogin, const QString &vouchType, const db::Recordset &rstHead,
                          bool validate, bool) {
    try {
        QString type = vouchType;
        // These three types are numbered as 0402. The change comes first so that the card lookup,
        // the current type and the date column all work from the same type.
        if (type == QLatin1String("0401") || type == QLatin1String("0403") || type == QLatin1String("0404"))
            type = QStringLiteral("0402");
        voucherform::CommonPublic &pub = voucherform::CommonPublic::instance();
        auto service = pub.numberingService();
        if (!service) {
            service = std::make_shared<voucherform::NumberingService>();
            pub.setNumberingService(service);
        }
        const auto login = moLogin->Login();
        pub.setSession(login->sessionNumber());
        service->Prepare(moLogin->NumberingConnection(), CardOfType(type, true), login->connection());
        pub.setCurrentVoucherType(type);
        const db::XmlDoc rule = db::xmlFromText(service->GetRule());
        voucherform::NumberingService::FillSeeds(rule->document_element(),
                                                 {login->cUserName(), login->CurDate(), moLogin->Remote()->property("RemoteId").toString(),
                                                  headDateColumn(type)},
                                                 rstHead);
        return service->GetNumber(db::xmlText(rule), validate);
    } catch (...) {
        return {};
    }
}

} // namespace pricejust::PubMod
