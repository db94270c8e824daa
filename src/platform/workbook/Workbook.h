// Stands in for the spreadsheet program driven by automation: reads the first sheet of an .xlsx
// package (shared and inline strings, numbers, booleans, dates by their number format) and writes
// text cells back. A file that is no readable workbook is refused with a text naming the file and
// the fault; entry count, unpacked size and cell range are bounded, so a hostile file cannot
// exhaust memory. Saving edits a copy of the package: the first sheet's XML gets inline-string
// cells, every other part is copied as it is; the copy then replaces the file in one rename.
#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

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

// ---- cells by kind, and whether a save can replace the file (shared by the imports) ----
// The cell as text: whole numbers without decimals, dates in the ISO order.
QString cellText(const QVariant &v);
// A date cell: a date, a serial number or a text in the ISO order; invalid when none.
QDate cellDate(const QVariant &v);
// A number cell, or a text that reads as a finite number; none otherwise.
std::optional<double> cellNumber(const QVariant &v);
// Empty when the file's folder takes the copy a save writes and the file may be replaced; else
// a text naming the file. Asked before any database work, so an outcome is never left unsaved.
QString saveRefusal(const QString &path);

} // namespace workbook
