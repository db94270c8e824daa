// Workbook packages written by tests, part by part, so that a test can break any part of one.
#pragma once

#include "workbook/Workbook.h"

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>
#include <zip.h>

#include <map>

namespace testzip {

// Keeps the parts of a small workbook package in memory, keyed by entry name, and writes them out
// as a zip with libzip. A caller starts from of(), which fills in a complete two-sheet package
// with the given rows on the first sheet, then replaces or erases entries of parts, and finally
// calls write(). Nothing checks the parts against each other, so a damaged or absent part goes to
// disk just as the test left it.
struct Package {
    std::map<QString, QByteArray> parts;

    // Rows of cells: a QString is an inline string, a number a number, a QDate a number in a
    // date style; an invalid QVariant leaves the cell out.
    static Package of(const QList<QVariantList> &rows) {
        Package p;
        QByteArray data;
        for (int r = 0; r < rows.size(); ++r) {
            data += "<row r=\"" + QByteArray::number(r + 1) + "\">";
            for (int c = 0; c < rows[r].size(); ++c) {
                const QVariant &v = rows[r][c];
                // The reference is built from the 1-based position in the input, so a cell left
                // out makes a gap and does not shift its neighbours.
                const QByteArray ref = workbook::cellRef(r + 1, c + 1).toUtf8();
                if (!v.isValid()) continue;
                if (v.typeId() == QMetaType::QString)
                    data += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + v.toString().toHtmlEscaped().toUtf8() + "</t></is></c>";
                else if (v.typeId() == QMetaType::QDate)
                    data += "<c r=\"" + ref + "\" s=\"1\"><v>" + QByteArray::number(QDate(1899, 12, 30).daysTo(v.toDate())) + "</v></c>";
                else
                    data += "<c r=\"" + ref + "\"><v>" + QByteArray::number(v.toDouble(), 'g', 17) + "</v></c>";
            }
            data += "</row>";
        }
        const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
        const QByteArray rel = "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
        p.parts["[Content_Types].xml"] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
        p.parts["xl/workbook.xml"] = "<workbook " + ns + " " + rel + "><sheets><sheet name=\"导入\" sheetId=\"1\" r:id=\"rId1\"/>"
                                     "<sheet name=\"说明\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>";
        // The relationships stand in the reverse order of the sheets on purpose: a reader that
        // goes by position instead of by r:id would open sheet2.xml as the first sheet.
        p.parts["xl/_rels/workbook.xml.rels"] =
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId2\" Target=\"worksheets/sheet2.xml\"/><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
        // Date cells carry s="1", an index into these cellXfs, so the date format has to stay
        // second. 2025-03-05 is stored as 45721, the days since 1899-12-30.
        p.parts["xl/styles.xml"] = "<styleSheet " + ns + "><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
        p.parts["xl/worksheets/sheet1.xml"] = "<worksheet " + ns + "><sheetData>" + data + "</sheetData></worksheet>";
        p.parts["xl/worksheets/sheet2.xml"] = "<worksheet " + ns + "><sheetData><row r=\"1\"><c r=\"A1\"><f>1+1</f><v>2</v></c></row></sheetData></worksheet>";
        return p;
    }
    void write(const QString &path) const {
        QFile::remove(path);
        int err = 0;
        zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_TRUE(z);
        // libzip does not copy the buffer and reads it at zip_close, so parts must stay unchanged
        // until then.
        for (const auto &[name, bytes] : parts) {
            zip_source_t *s = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
            ASSERT_GE(zip_file_add(z, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8), 0);
        }
        ASSERT_EQ(zip_close(z), 0);
    }
};

} // namespace testzip
