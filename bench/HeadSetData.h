// Data generator of the account set-up benchmarks: a chart of end accounts for the year, the
// inventory classes, and their set-up rows, as a large account keeps them.
#pragma once

#include "db/Connection.h"
#include "setup/HeadSetStore.h"

#include <QVector>

namespace bench {

// 400 end accounts "BA0001".. for the year; nothing else.
void writeChart(db::Connection &c, int year);
// `count` classes "K000001".. (equal lengths: none is a prefix of another), with names.
void writeClasses(db::Connection &c, int count);
// The set-up rows of `count` classes: about a third of the 55 accounts filled, as the year's
// chart gives them. Deterministic.
QVector<ledgerwick::headset::InventoryRow> setupRows(int count);
// The same rows stored as the year's set-up (plain inserts).
void writeSetup(db::Connection &c, int year, const QVector<ledgerwick::headset::InventoryRow> &rows);

} // namespace bench
