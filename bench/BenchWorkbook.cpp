/*
 * Writes a minimal one-sheet xlsx package with libzip from row markup that the caller assembles,
 * using textCell and numberCell for the cells.
 */
#include "BenchWorkbook.h"

#include <QFile>

#include <map>

#include <zip.h>

namespace bench {

void writeWorkbook(const QString &path, const QByteArray &rowsXml) {
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    // libzip reads these buffers only in zip_close, since zip_source_buffer neither copies nor
    // frees them here. The map must therefore outlive that call.
    const std::map<QString, QByteArray> parts = {
        {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"xl/workbook.xml", "<workbook " + ns + " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                                "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                       "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", "<worksheet " + ns + "><sheetData>" + rowsXml + "</sheetData></worksheet>"}};
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) qFatal("bench: cannot write the workbook");
    for (const auto &[name, bytes] : parts)
        zip_file_add(z, name.toUtf8().constData(), zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0), 0);
    if (zip_close(z) != 0) qFatal("bench: cannot write the workbook");
}

// The text goes in as it stands, so the caller escapes characters such as & and <. Inline strings
// spare the package a shared-strings part.
QByteArray textCell(const QByteArray &ref, const QByteArray &utf8) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + utf8 + "</t></is></c>";
}

// Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3.
QByteArray numberCell(const QByteArray &ref, double v) { return "<c r=\"" + ref + "\"><v>" + QByteArray::number(v, 'g', 15) + "</v></c>"; }

} // namespace bench
