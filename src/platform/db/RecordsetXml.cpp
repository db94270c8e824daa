#include "db/RecordsetXml.h"

#include "db/DbError.h"

#include <QRegularExpression>

#include <sstream>

namespace db {

namespace {

const char *const kNsS = "uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882";
const char *const kNsDt = "uuid:C2F41010-65B3-11d1-A29F-00C04FC29D2E";
const char *const kNsRs = "urn:schemas-microsoft-com:rowset";
const char *const kNsZ = "#RowsetSchema";

QString xmlDataType(const QVariant &v) {
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UInt: return QStringLiteral("int");
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return QStringLiteral("i8");
    case QMetaType::Double:
    case QMetaType::Float: return QStringLiteral("float");
    case QMetaType::Bool: return QStringLiteral("boolean");
    default: return QStringLiteral("string");
    }
}

QString xmlValueText(const QVariant &v) {
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

QVariant typedValue(const QString &text, const QString &type) {
    bool ok = false;
    if (type == QLatin1String("int") || type == QLatin1String("i8") || type == QLatin1String("i4")) {
        const qlonglong n = text.toLongLong(&ok);
        if (ok) return n;
    } else if (type == QLatin1String("float") || type == QLatin1String("r8")) {
        const double d = text.toDouble(&ok);
        if (ok) return d;
    } else if (type == QLatin1String("boolean")) {
        return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
    }
    return text;
}

std::string utf8(const QString &s) { return s.toStdString(); }

} // namespace

XmlDoc newXmlDoc() { return std::make_shared<pugi::xml_document>(); }

XmlDoc copyXmlDoc(const XmlDoc &doc) {
    auto out = newXmlDoc();
    if (doc) out->reset(*doc);
    return out;
}

QString xmlText(const XmlDoc &doc) {
    if (!doc) return {};
    std::ostringstream os;
    doc->save(os, "", pugi::format_raw | pugi::format_no_declaration);
    return QString::fromStdString(os.str());
}

XmlDoc xmlFromText(const QString &text) {
    auto doc = newXmlDoc();
    const std::string s = utf8(text);
    const pugi::xml_parse_result r = doc->load_string(s.c_str());
    if (!r) throw DbError(DbError::Kind::Usage, QStringLiteral("XML: %1").arg(QString::fromUtf8(r.description())));
    return doc;
}

XmlDoc recordsetToDom(const Recordset &rs) {
    auto doc = newXmlDoc();
    pugi::xml_node root = doc->append_child("xml");
    root.append_attribute("xmlns:s") = kNsS;
    root.append_attribute("xmlns:dt") = kNsDt;
    root.append_attribute("xmlns:rs") = kNsRs;
    root.append_attribute("xmlns:z") = kNsZ;
    QStringList names = rs.fieldNames();
    const bool addEditProp = !rs.hasField(QStringLiteral("editprop"));
    if (addEditProp) names << QStringLiteral("editprop");

    pugi::xml_node schema = root.append_child("s:Schema");
    schema.append_attribute("id") = "RowsetSchema";
    pugi::xml_node type = schema.append_child("s:ElementType");
    type.append_attribute("name") = "row";
    type.append_attribute("content") = "eltOnly";
    type.append_attribute("rs:updatable") = "true";
    const auto &rows = rs.rows();
    for (int c = 0; c < names.size(); ++c) {
        QVariant sample;
        if (c < rs.fieldCount())
            for (const auto &row : rows)
                if (!row.value(c).isNull()) {
                    sample = row.value(c);
                    break;
                }
        pugi::xml_node a = type.append_child("s:AttributeType");
        a.append_attribute("name") = utf8(names[c]).c_str();
        a.append_attribute("rs:number") = c + 1;
        a.append_attribute("rs:nullable") = "true";
        a.append_attribute("rs:writeunknown") = "true";
        pugi::xml_node dt = a.append_child("s:datatype");
        dt.append_attribute("dt:type") = utf8(xmlDataType(sample)).c_str();
    }
    type.append_child("s:extends").append_attribute("type") = "rs:rowbase";

    pugi::xml_node data = root.append_child("rs:data");
    for (const auto &row : rows) {
        pugi::xml_node z = data.append_child("z:row");
        for (int c = 0; c < rs.fieldCount(); ++c) {
            const QVariant &v = row.value(c);
            if (v.isNull() || !v.isValid()) continue;
            z.append_attribute(utf8(names[c]).c_str()) = utf8(xmlValueText(v)).c_str();
        }
        if (addEditProp) z.append_attribute("editprop") = "";
    }
    return doc;
}

pugi::xpath_node_set dataRows(const XmlDoc &doc) {
    if (!doc) return {};
    return doc->select_nodes("//rs:data/z:row");
}

pugi::xml_attribute rowAttribute(const pugi::xml_node &row, const QString &name) {
    for (const pugi::xml_attribute &a : row.attributes())
        if (QString::fromUtf8(a.name()).compare(name, Qt::CaseInsensitive) == 0) return a;
    return {};
}

void setRowValue(pugi::xml_node row, const QString &name, const QString &value) {
    pugi::xml_attribute a = rowAttribute(row, name);
    if (!a) a = row.append_attribute(utf8(name).c_str());
    a = utf8(value).c_str();
}

Recordset domToRecordset(const XmlDoc &doc) {
    if (!doc || !doc->child("xml"))
        throw DbError(DbError::Kind::Usage, QStringLiteral("XML: not a recordset document"));
    QStringList names;
    QStringList types;
    for (const pugi::xpath_node &n : doc->select_nodes("//s:Schema/s:ElementType/s:AttributeType")) {
        names << QString::fromUtf8(n.node().attribute("name").value());
        types << QString::fromUtf8(n.node().child("s:datatype").attribute("dt:type").value());
    }
    QVector<QVector<QVariant>> rows;
    for (const pugi::xpath_node &n : dataRows(doc)) {
        QVector<QVariant> row(names.size());
        for (const pugi::xml_attribute &a : n.node().attributes()) {
            const QString name = QString::fromUtf8(a.name());
            int c = names.indexOf(name);
            if (c < 0) c = names.indexOf(QRegularExpression(QStringLiteral("^%1$").arg(QRegularExpression::escape(name)),
                                                           QRegularExpression::CaseInsensitiveOption));
            if (c < 0) {
                // a column written into the rows only (a form's own mark)
                names << name;
                types << QStringLiteral("string");
                for (auto &r : rows) r.resize(names.size());
                row.resize(names.size());
                c = names.size() - 1;
            }
            row[c] = typedValue(QString::fromUtf8(a.value()), types[c]);
        }
        rows.append(std::move(row));
    }
    return Recordset(names, std::move(rows));
}

} // namespace db
