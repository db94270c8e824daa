// Stand in for the stored procedures of the opening bookkeeping (Qv_ADDQCArea, Qv_sp_QCAss) and
// of the lists of documents not yet taken into costing (Qv_SP_WriteUnAccountVouchFor...). Each
// runs on the caller's connection, inside the caller's transaction, and reports failure only by
// raising DbError.
#pragma once

#include "db/Connection.h"

#include <QDate>
#include <QString>

namespace suite {

// Posting work rows in Qv_AccountArea, one per row of the data-source table (a copy of ledger
// rows), with the valuation style that applies under the costing basis (the inventory's method
// when costing by inventory, else the warehouse's); Qv_SubsidiaryPreAss emptied and filled with
// one layer per first-in-first-out or last-in-first-out opening row (by that same valuation style).
void Qv_ADDQCArea(db::Connection &c, const QString &dataSourceTable, const QString &costingBasis);
// Qv_ADDQCArea's second half alone: Qv_SubsidiaryPreAss emptied and filled with the layers.
void Qv_ADDQCLayers(db::Connection &c, const QString &dataSourceTable, const QString &costingBasis);
// Whether counting the work area after Qv_ADDQCArea would find a row without valuation style
// outside direct shipment ("直运"), answered without writing the area's rows: a row already in
// Qv_AccountArea, or a row of the data source whose style would be missing.
bool Qv_QCAreaUnstyled(db::Connection &c, const QString &dataSourceTable, const QString &costingBasis);

// Books the opening: every layer must have its valuation layer (valueid), and the opening rows
// of the year learn it as ValueID; then every first-in-first-out or last-in-first-out opening
// row of the year with a quantity and still without ValueID gets a layer of its own (location
// by the costing basis) and learns it. errmsg stays empty; failure raises.
void Qv_sp_QCAss(db::Connection &c, const QDate &openingDate, int year, int startPeriod, const QString &user, int reserved,
                 QString &errmsg, const QString &kind);

// Refills the list table of a document type with the documents that have a line not yet
// taken into costing (no costing accounter). family: "Wj", "Wj32", "Mz", "Kq" or "Yk".
// A type whose documents this database does not keep leaves its list empty.
void Qv_SP_WriteUnAccountVouchFor(db::Connection &c, const QString &family, const QString &type);

// Removes the opening differences of an inventory in a year that no voucher carries yet: its
// opening rows (type '34', month 0) that hold only a difference (no quantity, no amount) and
// no ledger voucher, with their standard-cost split rows. Returns the rows removed.
int Qv_SP_Wj_DeleteQCDifNoJC(db::Connection &c, int year, const QString &invCode);

} // namespace suite

namespace suite {

// The false-return part of the opening bookkeeping: told of the year booked, its opening date
// and operator; it changes nothing the year opening reads. Raises DbError on bad arguments.
void Qv_JTLQCAcc(db::Connection &c, int year, int flag, const QDate &openingDate, const QString &user);

} // namespace suite
