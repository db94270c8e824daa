// Reading back a written workbook: one entry of a zip file (libzip).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <zip.h>

namespace testzip {

// The entry's bytes; empty when the file or the entry is missing.
inline QByteArray zipEntry(const QString &path, const char *name) {
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z) return {};
    QByteArray out;
    if (zip_file_t *f = zip_fopen(z, name, 0)) {
        char buf[4096];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, int(n));
        zip_fclose(f);
    }
    zip_close(z);
    return out;
}

} // namespace testzip
