// Reading and writing the account set-ups of one year: the inventory accounts per class
// (Qv_HeadSet) and the payables set-ups the module shares (Jq_SStyleCode, Jq_CtrlCode,
// Jq_InvCode). Every value is bound; the writers run in one transaction on the given connection.
#pragma once

#include "db/Connection.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace ledgerwick::headset {

// The five kinds of the set-up window, by their codes in the resource group "Qv.Heading".
enum class Kind { Other, Inventory, Settlement, Payable, Tax, Freight };
Kind kindOfCode(const QString &code);
QString kindCode(Kind kind);
// Kind number of the find dialog (1, 4, 5, 6, 7; 0 for none) and the print function id.
int findKindNumber(Kind kind);
QString printFunctionId(Kind kind);

// One grid row of the inventory kind. accounts follow insertAccountColumns().
struct InventoryRow {
    QString classCode;
    QString whCode;
    QString invCode;
    QStringList accounts;
    bool keyedByClassOnly() const { return whCode.trimmed().isEmpty() && invCode.trimmed().isEmpty(); }
};

// One grid row of a payables kind: the cells of columns 0, 2, 3 and 4.
struct PayablesRow {
    QString c0, c2, c3, c4;
};

// YearClosed: December was closed meanwhile (checked again inside the save's transaction).
enum class ClassCheck { Passed, Repeated, Overlapping, YearClosed };

using Progress = std::function<void(int done, int total)>;

class HeadSetStore {
public:
    HeadSetStore(db::Connection &conn, int year) : conn_(conn), year_(year) {}

    // The year's rows with the names of their class and accounts; sortText as in orderedListQuery.
    db::Recordset loadList(const QString &sortText = {}, bool *sortRefused = nullptr) const;

    // True when December of the year is closed for costing.
    bool isYearClosed() const;
    // The earliest year with an open costing period, 0 when there is none.
    int firstOpenYear() const;

    // The writers check the closed year again inside their transaction, since another
    // session may close December while the edits are open; a closed year writes nothing.

    // Replaces the year's inventory rows. Passed: committed. Otherwise rolled back and the
    // stored rows are as before. Database errors roll back and propagate.
    ClassCheck saveInventory(const QVector<InventoryRow> &rows, const Progress &progress = {});
    // Class codes of the year's rows keyed by class alone; run inside the save's transaction.
    ClassCheck checkClassCodes() const;

    // Replaces the year's rows of a payables kind (tag goes into iTag). Freight and tax change
    // only their own account column of Jq_InvCode. Errors roll back and propagate. False
    // when the year is closed.
    bool savePayables(Kind kind, const QVector<PayablesRow> &rows, int tag, const Progress &progress = {});

    // Deletes the whole set-up of the kind for the year in one transaction; errors roll back
    // and propagate. False when the year is closed.
    bool deleteAllOfKind(Kind kind);

    // Key-basis tag of the payables kinds from the payables options.
    static int payablesTag(Kind kind, const QString &dealBasis, const QString &purBasis);

private:
    void insertInventoryRows(const QVector<InventoryRow> &rows, const Progress &progress);
    void clearOwnInvCodeColumn(Kind kind);
    bool yearStillOpen();

    db::Connection &conn_;
    int year_;
};

} // namespace ledgerwick::headset
