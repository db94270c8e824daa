// The spreadsheet import of itemized opening rows (class name Seedbook.FXQCExeclInputSO): the
// first sheet of an .xlsx file, one cost-item amount per data row, goes into a connection work
// table (one bound insert per row), is checked by set-based statements, and the rows that pass
// become opening rows of the ledger with their item split (ledger mode) or the new item split of
// opening copy rows (opening-row mode), in one transaction. Every data row's outcome goes into
// the column after the last title of a copy of the file, which replaces it only after the
// database work committed; a refused or failed import leaves the file and the database as they
// were.
#pragma once

#include "db/Connection.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace host {
class HostLogin;
}
namespace workbook {
class Workbook;
}

namespace seedbook {

class FXQCExeclInputSO : public QObject {
    Q_OBJECT
public:
    explicit FXQCExeclInputSO(QObject *parent = nullptr) : QObject(parent) {}

    // The login gives the year, the month's start date (rows dated on or after it are refused)
    // and the keep date of ledger rows.
    void setOLogIn(host::HostLogin *login) { login_ = login; }

    // Progress: stage "read", "check" or "write", done of total (total 0 when unknown).
    using Progress = std::function<void(const QString &stage, int done, int total)>;
    void setProgress(Progress p) { progress_ = std::move(p); }

    // True when the import ran to its end, whatever the outcome of single rows; false with the
    // reason in Errorinfo (untouched on success) when it stopped: then nothing is written to the
    // database or the file. bFromQc: opening-row mode. Run inside a caller's transaction, the
    // write joins it and the file is saved on return, before the caller commits.
    bool DoInputData(const QString &FiledName, db::Connection &conn, QString &Errorinfo, bool bFromQc);

    // The work table's name on this session (a temporary table of the connection).
    static QString workTableName();

    struct Column {
        QString name;
        enum Kind { Text, Date, Int, Num } kind;
        int size;  // text: characters; number: decimals, -1 unrounded
    };
    // The work table's columns in their order.
    static const std::vector<Column> &columns();

private:
    struct Title {
        int column;
        const Column *field;  // null: a title the import does not know
        int kind;             // the title's value kind: 0 text, 1 date, 2 number
        QString text;
    };

    void InitFieldMap(const workbook::Workbook &wb);
    void CreateInputTable(db::Connection &c);
    void ReadSheetData(db::Connection &c, const workbook::Workbook &wb);
    bool CheckInputData(db::Connection &c);
    void SaveInputData(db::Connection &c);
    void WriteResultToSheet(db::Connection &c, workbook::Workbook &wb);

    void markProjects(db::Connection &c, const QString &okRows);
    void step(const char *stage, int done, int total) const;

    host::HostLogin *login_ = nullptr;
    Progress progress_;
    QString table_;
    bool fromQc_ = false;
    std::vector<Title> titles_;
};

} // namespace seedbook
