// Query parts the voucher-line builders share: the column mapping of a detail-ledger row and of
// a goods-shipped row, the derived sets of a standard-cost split (standard material amount,
// cost elements, difference items, standard amounts) and the INSERT ... SELECT they are put in.
// Only identifiers and fixed vocabulary are spliced; every caption and year is a bound value.
#pragma once

#include "db/Connection.h"
#include "db/Tuning.h"
#include "vouchers/PzLinesTable.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace ledgerwick::modpz::lineparts {

// Column name -> SELECT expression; later entries replace earlier ones of the same name.
using Values = std::vector<std::pair<QString, QString>>;

// A NULL of the column's type (PostgreSQL gives an untyped NULL in a SELECT DISTINCT the type
// text, which a numeric column refuses).
QString nullOf(const QString &column);
// A NULL amount.
inline QString nullNum() { return nullOf(QStringLiteral("iDebitPrice")); }
// A fixed vocabulary word as an SQL literal.
inline QString lit(const char *s) { return QLatin1Char('\'') + QString::fromUtf8(s) + QLatin1Char('\''); }

// base with every entry of over put in place of the same-named one.
Values with(Values base, const Values &over);

// INSERT INTO lines (head, extra, tail) SELECT [DISTINCT] values in that order; from is the rest of
// the statement. A column without value is a programming error (std::logic_error).
QString insertSelect(const QString &lines, pzlines::Tail tail, const Values &values, bool distinct, const QString &from,
                     const QStringList &extraAfterRdFlag = {});

// A bound caption as a text value of the type-column width.
QString boundText();

// The selected ledger rows and goods-shipped rows, each joined once to its selection row and
// archives, in two session work tables that ledgerFrom and goodsShippedFrom read: a builder
// statement then scans one narrow table and joins only its own tables, instead of the
// selection, the wide ledger row and five archives again. A row of the tables is a selection
// row (duplicates stay); it has the columns of the ledger or goods-shipped row the builders
// read under their own names, the selection row's as b_<column> and the archives' as
// inv_, dep_, per_, ven_ (ledger only) and cus_<column>.
// A holder makes the tables unless one made earlier in the call chain holds them, so that
// MakePzLineBuilders makes them once and a builder run on its own makes its own.
class SelectedRows {
public:
    SelectedRows();
    ~SelectedRows();
    SelectedRows(const SelectedRows &) = delete;
    SelectedRows &operator=(const SelectedRows &) = delete;
    // After success: the tables go when this holder made them. After a failure they stay for
    // the caller's rollback, and the next holder makes them afresh.
    void drop();

private:
    bool made_ = false;
    std::unique_ptr<db::PlannerBlock> settings_;  // put back by drop()
};

// Standard mapping of the ledger row s with its selection row and archives as the ledger rows
// table carries them; the line-type, amount, quantity and side columns are NULL until a
// statement sets them.
Values ledgerMapping();
// FROM the selected ledger rows s of the year (one ? after joins); the statement's conditions
// follow with AND. The holder must be alive.
QString ledgerFrom(const QString &joins = {});

// The goods-shipped row e with its selection row and archives, as goods-shipped lines carry it
// (tail B).
Values goodsShippedMapping();
// FROM the selected goods-shipped rows e of the year (one ?), not vouchered; as ledgerFrom.
QString goodsShippedFrom(const QString &joins = {});

// Standard material view: the split st of the ledger row, outer joined; S is its amount.
QString standardMaterialJoin();
inline const char *const S = "st.fInvStdPrice";

// One row per cost element of the split of alias `of` (its key column given): element name
// k.cElement, unit cost elementCost() and amount elementAmount() over the split el.
QString costElementsJoin(const QString &splitTable, const QString &keyColumn, const QString &of);
QString elementCost();
QString elementAmount();

// One row per difference item (13) or standard amount (5) of the split sp: name k.cItem and
// amount itemAmount(family).
enum class Family { Difference, Standard };
QString itemsJoin(Family f, const QString &splitTable, const QString &keyColumn, const QString &of);
QString itemAmount(Family f);

// "x ends in suffix" as both engines read it.
QString endsIn(const QString &x, const QString &suffix);

// Runs one statement of a builder on the session's connection.
void run(const QString &sql, const db::Params &params);

} // namespace ledgerwick::modpz::lineparts
