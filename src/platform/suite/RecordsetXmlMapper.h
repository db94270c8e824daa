// Stands in for the platform's recordset-to-XML component. A mapping file pairs elements of a
// document with columns of a recordset, per part ("head", "lines"): Fill adds one row to a
// saved recordset document for each node of the part's path under a record, WriteRows writes
// recordset rows as elements. Mapping files are the program's resources, named by file name.
#pragma once

#include "db/RecordsetXml.h"

#include <QString>

#include <pugixml.hpp>

namespace suite {

class RecordsetXmlMapper {
public:
    // Loads the mapping file (a resource, e.g. "EaiProof.Xml"); raises DbError for a name that
    // is not one of them.
    explicit RecordsetXmlMapper(const QString &mappingFile);

    // Rows of the part: a row per node of its path under record, each mapped element's text
    // set on the columns the document's schema has. Returns the number of rows added.
    int Fill(const pugi::xml_node &record, const QString &part, db::XmlDoc &rs) const;
    // Each recordset row as an element named by the part's last path step under parent, with a
    // child element per mapped column holding its value as text (null: no child).
    void WriteRows(const db::Recordset &rows, const QString &part, pugi::xml_node parent) const;
    // The element of the part's path directly under a record ("header", "body").
    QString containerOf(const QString &part) const;

private:
    struct Field {
        std::string node;
        QString column;
    };
    struct Part {
        QString path;
        std::vector<Field> fields;
    };
    const Part &part(const QString &name) const;
    QHash<QString, Part> parts_;
};

} // namespace suite
