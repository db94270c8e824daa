#include "pricejust/PubMod.h"

#include "voucherform/CommonPublic.h"

namespace pricejust::PubMod {

namespace {

// The head's date column by voucher type.
QString headDateColumn(const QString &type) {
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

QString isoDate(const QString &text) {
    const QDate d = QDate::fromString(text.left(10), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : text;
}

void setSeed(pugi::xml_node node, const QString &value) {
    pugi::xml_attribute a = node.attribute("种子");
    if (!a) a = node.append_attribute("种子");
    a = value.toStdString().c_str();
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
        setSeed(rule->document_element(), QStringLiteral("01"));
        for (const pugi::xpath_node &n : rule->select_nodes("//前缀")) {
            const pugi::xml_node prefix = n.node();
            const QString object = QString::fromUtf8(prefix.attribute("对象名称").value());
            if (object == QStringLiteral("手工输入") || object == QStringLiteral("收发标志")) continue;
            if (object == QStringLiteral("制单人") || object == QStringLiteral("操作员")) {
                setSeed(prefix, login->cUserName());
            } else if (object == QStringLiteral("单据日期") || object == QStringLiteral("日期") || object == QStringLiteral("会计月份")) {
                setSeed(prefix, isoDate(voucherform::CommonPublic::FieldText(rstHead, headDateColumn(type))));
            } else if (object == QStringLiteral("注册日期") || object == QStringLiteral("制单日期")) {
                setSeed(prefix, login->CurDate().toString(QStringLiteral("yyyy-MM-dd")));
            } else if (object == QStringLiteral("远程号")) {
                const QString remote = moLogin->Remote()->property("RemoteId").toString();
                setSeed(prefix, remote.isEmpty() ? QStringLiteral("00") : remote);
            } else {
                const QString field = QString::fromUtf8(prefix.attribute("源表字段名").value());
                if (field.isEmpty()) continue;
                const QString value = voucherform::CommonPublic::FieldText(rstHead, field);
                if (!value.isEmpty()) setSeed(prefix, value);
            }
        }
        return service->GetNumber(db::xmlText(rule), validate);
    } catch (...) {
        return {};
    }
}

} // namespace pricejust::PubMod
