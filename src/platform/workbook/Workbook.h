// Stands in for the spreadsheet program driven by automation: reads the first sheet of an .xlsx
// package (shared and inline strings, numbers, booleans, dates by their number format) and writes
// text cells back. A file that is no readable workbook is refused with a text naming the file and
// the fault; entry count, unpacked size and cell range are bounded, so a hostile file cannot
// exhaust memory. Saving edits a copy of the package: the first sheet's XML gets inline-string
// cells, every other part is copied as it is; the copy then replaces the file in one rename.
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

namespace workbook {

struct Limits {
    qint64 maxEntries = 1000;
    qint64 maxUnpackedBytes = 64LL * 1024 * 1024;  // all parts read, summed
    qint64 maxCells = 2'000'000;
    int maxRows = 1'048'576;
    int maxColumns = 16'384;
    // host::UserSettings, section "Workbook": "MaxEntries", "MaxUnpackedBytes", "MaxCells",
    // "MaxRows", "MaxColumns" (defaults above).
    static Limits fromSettings();
};

class Workbook {
public:
    Workbook();
    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    // Opens the file and reads its first sheet. False with error() when refused.
    bool Open(const QString &path, const Limits &limits = Limits::fromSettings());
    const QString &error() const { return error_; }
    const QString &path() const { return path_; }

    // Cell (1-based): invalid when empty; else QString, double, bool, QDate or QDateTime.
    QVariant Cells(int row, int column) const;
    bool isEmpty(int row, int column) const;
    // Writes a text cell (kept until Close saves).
    void setValue(int row, int column, const QString &text);

    // With save, the written cells go into a copy that then replaces the file; false with
    // error() when that fails (the file then stays as it was). Without, nothing is written.
    bool Close(bool save);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    QString path_, error_;
};

// "A1" style reference of a cell (1-based).
QString cellRef(int row, int column);

} // namespace workbook
