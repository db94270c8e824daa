#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

// A writable copy of the shipped example workbook in dir; empty if it could not be copied.
// ctest names the source tree; run by hand from build/bin, it is two folders up.
inline QString copyExampleWorkbook(const QTemporaryDir &dir) {
    const QString file = dir.filePath(QStringLiteral("itemized-opening.xlsx"));
    QString source = qEnvironmentVariable("COSTING_SOURCE_DIR");
    if (source.isEmpty()) source = QCoreApplication::applicationDirPath() + QStringLiteral("/../..");
    if (!QFile::copy(source + QStringLiteral("/resources/examples/itemized-opening.xlsx"), file)) return {};
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    return file;
}
