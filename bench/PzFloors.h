// Plain-SQL floors of the voucher workbench and the counts that check them: the rows the bill
// list, the selection and the line builders hold, written by bare INSERT ... SELECT statements
// into tables of the same columns, so that a benchmark measures the product against the same
// rows written the cheapest way on the same engine.
#pragma once

#include "db/Connection.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QMap>
#include <QString>

namespace bench {

// Rows of a table.
int countRows(db::Connection &c, const QString &table);

// What a run wrote: listed, selected, lines, vouchers saved, their entries and the ledger rows
// marked as vouchered by the run (detail ledger, goods shipped, export refunds).
struct PzCounts {
    int list = 0, selection = 0, lines = 0, vouchers = 0, entries = 0, subMarked = 0, enMarked = 0, refundMarked = 0;
    // split rows given standard-cost accounts and variance marks, provisions marked
    int subSplitCoded = 0, subSplitMarked = 0, enSplitCoded = 0, enSplitMarked = 0, provisionsMarked = 0;
    // the entries' non-empty values over every column the save writes, so a floor writing fewer
    // columns shows
    int entryValues = 0;
    QMap<QString, int> entryValuesByColumn;
    void report(benchmark::State &state) const;
    // Prints a warning for every count that differs from the product's.
    void compare(const PzCounts &product, const char *what) const;
};

// The entries and marks written since the documents were written (their own earlier vouchers
// carry "PZ-" ids).
void countWrittenBack(db::Connection &c, PzCounts &counts);

// Prints the line types whose lines the fills left without account (none is expected).
void warnUnaccounted(db::Connection &c, const QString &lines);

// The bill list's rows as MakeBillList writes them for the documents of DocListData, into
// floor_list.
void writeListFloor(db::Connection &c, int year);

// The rows of `list` ticked, copied in the list's order into floor_sel (the selection's columns).
void writeSelectionFloor(db::Connection &c, const QString &list);

// The voucher lines the builders write from the selection `sel` (the selection's columns), into
// `target` (the lines' columns and group-id index, created afresh): per line family one INSERT ... SELECT with the
// builders' conditions, the lines that move nothing left out as the builders remove them.
// Families the generated documents never reach (outsourcing, period-end, price updates, paid
// direct-shipment invoices, element counters that do not cancel) are not written.
// goodsShippedStyle: the option cEnDispAccountStyle says goods shipped carry their own account.
void writeLinesFloor(db::Connection &c, int year, const QString &sel, const QString &target, bool goodsShippedStyle);

// What a generation run is: the values the interface rows carry and how the lines group.
struct InterfaceRun {
    QString accId, user, sign;
    int year = 0, period = 0;
    QDate date;
    bool merge = false;        // one voucher for all documents
    bool allowUpBill = false;  // option bAllowUpBill: accounts and amounts editable on every entry
};

// The ledger-interface rows the generation writes for the grouped lines (strClue the voucher),
// every column the product fills, into floor_if (the interface layout, created afresh) by one
// INSERT ... SELECT.
void writeInterfaceFloor(db::Connection &c, const QString &lines, const InterfaceRun &run);

// The entries of one voucher from floor_if, the columns the ledger's save writes; binds the
// voucher number and the voucher (coutno_id).
const QString &saveEntriesFloorSql();

} // namespace bench
