/*
 * Converts both ways between XML elements and recordset rows by a mapping read once in the
 * constructor. The mapping is held as parts by name, each with a slash-separated element path and
 * an ordered list of element and column pairs. Fill walks a part's path below a record and appends
 * a row for each node it reaches; WriteRows turns rows into elements named by the path's last
 * step. Both find their part through part(), which raises for an unknown name, and neither changes
 * the mapping.
 */
#include "suite/RecordsetXmlMapper.h"

#include "db/Connection.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

namespace suite {

namespace {

QString valueText(const QVariant &v) {
    switch (v.metaType().id()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Fifteen significant digits hide binary rounding: a sum stored as 0.30000000000000004 is
    // written as 0.3.
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

} // namespace

RecordsetXmlMapper::RecordsetXmlMapper(const QString &mappingFile) {
    // a plain file name of the resources, never a path
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*\\.Xml$"));
    QFile f(QStringLiteral(":/resources/mapping/") + mappingFile);
    // The pattern is tested before the file is opened, and it is case-sensitive: "EaiProof.Xml"
    // passes, "EaiProof.xml" does not.
    if (!plain.match(mappingFile).hasMatch() || !f.open(QIODevice::ReadOnly))
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("no mapping file %1").arg(mappingFile));
    const QByteArray bytes = f.readAll();
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size())))
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("mapping file %1 is not XML").arg(mappingFile));
    for (const pugi::xml_node &p : doc.document_element().children("part")) {
        Part part;
        part.path = QString::fromUtf8(p.attribute("path").value());
        for (const pugi::xml_node &fl : p.children("field"))
            part.fields.push_back({fl.attribute("node").value(), QString::fromUtf8(fl.attribute("column").value())});
        // A later part of the same name replaces the earlier one.
        parts_.insert(QString::fromUtf8(p.attribute("name").value()), std::move(part));
    }
}

// The reference points into parts_, which is filled only in the constructor, so it holds as long
// as the mapper lives.
const RecordsetXmlMapper::Part &RecordsetXmlMapper::part(const QString &name) const {
    const auto it = parts_.constFind(name);
    if (it == parts_.cend()) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("no part %1 in the mapping").arg(name));
    return *it;
}

QString RecordsetXmlMapper::containerOf(const QString &name) const { return part(name).path.section(QLatin1Char('/'), 0, 0); }

int RecordsetXmlMapper::Fill(const pugi::xml_node &record, const QString &name, db::XmlDoc &rs) const {
    const Part &p = part(name);
    // the schema's columns, as the rows spell them
    QHash<QString, std::string> columns;
    for (const pugi::xpath_node &n : rs->select_nodes("//s:Schema/s:ElementType/s:AttributeType")) {
        const char *c = n.node().attribute("name").value();
        columns.insert(QString::fromUtf8(c).toLower(), c);
    }
    pugi::xml_node data = rs->select_node("//rs:data").node();
    const QStringList steps = p.path.split(QLatin1Char('/'));
    // Each step replaces the node set by its matching children: for the path "body/entry", two
    // body elements with three entry children each give six nodes, hence six rows.
    std::vector<pugi::xml_node> nodes {record};
    for (const QString &step : steps) {
        std::vector<pugi::xml_node> next;
        const std::string s = step.toStdString();
        for (const pugi::xml_node &n : nodes)
            for (const pugi::xml_node &c : n.children(s.c_str())) next.push_back(c);
        nodes = std::move(next);
    }
    for (const pugi::xml_node &n : nodes) {
        pugi::xml_node row = data.append_child("z:row");
        for (const Field &f : p.fields) {
            const pugi::xml_node e = n.child(f.node.c_str());
            const auto col = columns.constFind(f.column.toLower());
            // A missing element leaves the attribute out, while an element that is present but
            // empty writes an empty attribute.
            if (!e || col == columns.cend()) continue;
            row.append_attribute(col->c_str()) = e.text().get();
        }
    }
    return int(nodes.size());
}

void RecordsetXmlMapper::WriteRows(const db::Recordset &rows, const QString &name, pugi::xml_node parent) const {
    const Part &p = part(name);
    const std::string element = p.path.section(QLatin1Char('/'), -1).toStdString();
    std::vector<int> index;
    // Column positions are looked up once for all rows; a negative one marks a column the
    // recordset lacks, and the loop below skips it.
    for (const Field &f : p.fields) index.push_back(rows.indexOf(f.column));
    for (int r = 0; r < rows.RecordCount(); ++r) {
        pugi::xml_node e = parent.append_child(element.c_str());
        for (size_t i = 0; i < p.fields.size(); ++i) {
            if (index[i] < 0) continue;
            const QVariant v = rows.at(r, index[i]);
            if (v.isNull()) continue;
            e.append_child(p.fields[i].node.c_str()).text() = valueText(v).toUtf8().constData();
        }
    }
}

} // namespace suite
