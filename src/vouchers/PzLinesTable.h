// The session's voucher-lines work table: the proposed ledger-voucher lines made from the
// selected documents, shown and edited by the workbench and dropped when it closes.
// The one definition of its columns lives here; builders insert by the lists below.
#pragma once

#include "db/Connection.h"

#include <QString>
#include <QStringList>

namespace ledgerwick::pzlines {

// "Qv_MakePz" + station + session number, as current now.
QString TableName();

// The 91 columns in creation order ("AutoID" first).
const QStringList &Columns();
// Portable column definitions in creation order, for the given engine's identity spelling.
QString ColumnsDdl(db::Engine engine);

// The 66 columns every builder's INSERT list starts with (bSel ... bRdFlag), and the tails.
const QStringList &InsertHead();
enum class Tail { A, B, C, D };
const QStringList &InsertTail(Tail t);
// Head + tail joined with ", ", ready for an INSERT column list.
QString InsertColumnList(Tail t);

// Drops the session's table when present and creates it afresh (AutoID restarts at 1), with
// its indexes; sets session().strMakePzTable and returns the name. Runs on c.
QString Create(db::Connection &c);
// Drops the session's table when present (name from session().strMakePzTable, else TableName()).
void Drop(db::Connection &c);

} // namespace ledgerwick::pzlines
