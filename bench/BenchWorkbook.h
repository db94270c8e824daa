// Workbooks for the import benchmarks: a package whose first sheet holds the rows given.
#pragma once

#include <QByteArray>
#include <QString>

namespace bench {

// The first sheet's <row> elements as given; qFatal when the file cannot be written.
void writeWorkbook(const QString &path, const QByteArray &rowsXml);
// One inline-string cell and one number cell, for building rows.
QByteArray textCell(const QByteArray &ref, const QByteArray &utf8);
QByteArray numberCell(const QByteArray &ref, double v);

} // namespace bench
