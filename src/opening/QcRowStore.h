// One opening row of the grid as a row of the cost ledger (voucher type '34', month 0) with its
// standard-cost split row: the checks before it is written, the typed values it is written
// with, and the insert or update in one transaction. Also the small look-ups and the column
// totals of the opening grid. No widgets: the posting and the import use the same statements.
#pragma once

#include "db/Connection.h"
#include "opening/QcStore.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <optional>

namespace ledgerwick::qc {

// ---- checks before a row is written ----------------------------------------------------------

struct RowCheck {
    QStringList cells;                // the row being left, 93 texts
    int row = 0;                      // its grid row
    int rowCount = 0;                 // grid rows, header and totals row included
    bool hasTotalsRow = true;         // the last grid row is the totals row
    std::function<QString(int row, int col)> cell;  // any cell of the grid
    QString valueType;                // the row's own valuation method
    std::array<bool, 10> freeInUse{}; // free item captioned in UserDef
    std::array<bool, 10> freeUsed{};  // the row's inventory uses the free item
    bool proxyWarehouse = false;
};

// The message keys of the row's refusals, in the order they are shown; empty when it may be
// written. Group A stops at its first refusal; group B is checked in every case.
QStringList CheckRowBeforeSave(const RowCheck &in);

// Free items whose caption in UserDef is set (ids 20, 21, 28-35).
std::array<bool, 10> FreeItemsInUse(db::Connection &c);

// ---- the values a row is written with --------------------------------------------------------

struct SaveContext {
    QString whCode;        // the window's warehouse
    int year = 0;          // the login year
    QDate beginDate;       // first day of the costing start period; the day before dates an empty date cell
    QString valueType;     // the row's own valuation method
    QString whDepartment;  // the warehouse's department, used when the row names none
    bool clearDifferences = false;  // a saved planned-price row whose quantity changed drops its differences
};

struct Field {
    const char *column;
    QVariant value;
};

// A cell that cannot be written: its column and the message key that says why.
struct CellProblem {
    int col = -1;
    QString key;  // Y6.Qv.Opening.Row.NotNumber, NotDate, or Y6.Qv.Kovin.00165 (too long)
    bool ok() const { return col < 0; }
};

// The fields an insert and an update of the row both write, every value typed for its column.
// A numeric or date cell that is no number or date, or a text longer than its column, gives
// the problem and no fields.
QVector<Field> RowFields(const QStringList &cells, const SaveContext &ctx, CellProblem &problem);

// The department a row is written with: the row's own, else the warehouse's.
QString RowDepartment(const QStringList &cells, const SaveContext &ctx);

// ---- writing ---------------------------------------------------------------------------------

struct SaveResult {
    enum Status { Inserted, Updated, Refused, Overflow, Failed } status = Failed;
    qint64 id = 0;          // the row's AutoID (new or given)
    CellProblem problem;    // Refused: the cell at fault
    QString error;          // Failed: the error's text
    bool ok() const { return status == Inserted || status == Updated; }
};

class QcRowStore {
public:
    explicit QcRowStore(db::Connection &conn) : conn_(conn) {}

    // Inserts the row when column 88 is empty, else updates the row whose AutoID it holds; with
    // its split row, in one transaction. Nothing is written unless all of it is.
    SaveResult save(const QStringList &cells, const SaveContext &ctx);

    // The statements, each inside the caller's transaction.
    qint64 insertRow(const QVector<Field> &fields, int year);
    int updateRow(qint64 id, const QVector<Field> &fields);
    // One split row from the standard price that serves the row (QcStdSplit.h), as the rebuild
    // of the opening splits writes it; none when no price serves it.
    int insertSplitRow(qint64 id);
    // Planned money and the standard unit costs of the row's split rows; creates none.
    int updateSplitRows(qint64 id, const QStringList &cells);

    // The warehouse's department, "" when none.
    QString warehouseDepartment(const QString &whCode) const;
    // The row's valuation method by the year's costing basis: the warehouse's (按仓库核算), the
    // department's (按部门核算: the row's department, else the warehouse's) or the inventory's.
    QString rowValueType(const QString &valueStyle, const QString &whCode, const QString &depCode,
                         const QString &invCode) const;

private:
    db::Batched updateRowStatement(qint64 id, const QVector<Field> &fields);
    db::Batched updateSplitStatement(qint64 id, const QStringList &cells);

    db::Connection &conn_;
};

// ---- small look-ups --------------------------------------------------------------------------

// The field of the first row (by key) whose key field equals the value: an invalid QVariant when
// there is none, "" when the field is Null. Table and columns must exist in the schema.
QVariant GetTableValue(db::Connection &c, const QString &table, const QString &field, const QString &keyField,
                       const QVariant &keyValue);
// The inventory's conversion rate (0 when Null); nullopt when there is no such inventory.
std::optional<double> GetInvExchRate(db::Connection &c, const QString &invCode);
// Whether the inventory may be entered as an opening row on the login date: a goods item in use
// with a valuation method; planned or retail stock also needs its planned price once the
// costing start date is set.
bool GetInvCanFill(db::Connection &c, const QString &invCode, const QDate &loginDate, bool startDateSet);
// Whether the person (code or name) belongs to the department (code).
bool IsDepartmentIn(db::Connection &c, const QString &person, const QString &depCode);
// Code and name of the inventory whose code, name or add code is the text (the first by code);
// false, and both left alone, when there is none.
bool GetInvCodeName(db::Connection &c, const QString &text, QString &code, QString &name);

struct InvFlags {
    bool batch = false;
    bool shelfLife = false;
};
// Batch and shelf-life flags of the given inventories in one statement per few hundred codes.
QHash<QString, InvFlags> InventoryFlags(db::Connection &c, const QStringList &codes);

// ---- totals ----------------------------------------------------------------------------------

// The sum of a column over the data rows 1 .. rowCount - 2 as text with the decimals; "" when
// rowCount < 2. Each cell is read as the grid shows it (separators ignored, "" as 0).
QString ColumnTotal(int rowCount, const std::function<QString(int row, int col)> &cell, int col, int decimals);
// Several columns' totals at once (column, decimals), in their order.
QStringList ColumnTotals(int rowCount, const std::function<QString(int row, int col)> &cell, const QVector<QPair<int, int>> &columns);

} // namespace ledgerwick::qc
