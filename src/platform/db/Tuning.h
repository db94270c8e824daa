// What the module code asks of the engine's planner, and the few spellings the engines do not
// share, said once here: the code says what it wants ("this work table is filled", "these
// statements are short", "a bound date"), and this unit does what each engine needs for it, or
// nothing where an engine needs nothing. Names spliced in are checked plain identifiers; values
// stay bound.
//
// Plans of prepared statements (one plan for any values, or one per run) are Connection's:
// GenericPlans and Connection::planWithValuesUntilCommit.
#pragma once

#include "db/Connection.h"
#include "db/LocalSettings.h"

#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace db {

// ---- statistics of a work table ------------------------------------------------------------

struct Sample {
    QStringList columns;      // those the statements filter and join on; empty: every column
    QStringList expressions;  // expressions the statements filter on ("upper(cSource)"), sampled with them
    bool isSmall = false;     // enough for row counts and the spread of keys
    bool sqliteToo = false;   // SQLite gathers its own statistics of the table as well
    QStringList sqliteKey;    // instead on SQLite, an index of these columns (named ix_<table>) to find rows by

    Sample &of(QStringList c) { columns = std::move(c); return *this; }
    Sample &with(QString expression) { expressions << std::move(expression); return *this; }
    Sample &smallSample() { isSmall = true; return *this; }
    Sample &onSqlite() { sqliteToo = true; return *this; }
    Sample &indexOnSqlite(QStringList c) { sqliteKey = std::move(c); return *this; }
};

// After the caller filled a work table: the planner learns its size and the spread of its keys
// (PostgreSQL would plan it by the counts of its empty state). Inside a transaction only a table
// the session alone writes is gathered: a temporary table, or one the connection holds as its
// work table (Connection::ownWorkTable). Any other is refused (DbError Usage) before anything
// runs, as the gathering would hold a lock that others' gathering and schema changes wait on
// until the transaction ends.
void analyseWorkTable(Connection &c, const QString &table, const Sample &sample = {});

// ---- planner settings for a stretch of the caller's transaction ----------------------------

struct PlannerSettings {
    bool compile = true;       // false: no JIT compiling, which costs more than short statements take
    int sortMemoryMb = 0;      // memory for sorts and hashes before they spill to files; 0: the server's
    int statisticsTarget = 0;  // sample size of the statistics gathered meanwhile; 0: the server's
    int pageCacheMb = 0;       // SQLite: database pages this connection keeps in memory meanwhile
                               // (its own cache of 2 MB rereads a large table from the file on
                               // every pass); 0: the connection's. PostgreSQL's cache is the server's.

    bool hashGrouping = true;  // false: groups are summed in key order, never in a hash table
                               // (PostgreSQL's hashed numeric sums cost about three times as much
                               // for many small groups as a pass in the order of an index)
    bool nestedLoops = true;   // false: joins by hash tables or merges, never a look-up per row
                               // (PostgreSQL takes the widths of columns that are all null from their
                               // declared sizes; a read over such a wide ledger then looks too big to
                               // hash, and joins its splits one index look-up per row, outside the
                               // parallel part)
    PlannerSettings &noCompiling() { compile = false; return *this; }
    PlannerSettings &noNestedLoops() { nestedLoops = false; return *this; }
    PlannerSettings &noHashGrouping() { hashGrouping = false; return *this; }
    PlannerSettings &sortMemory(int mb) { sortMemoryMb = mb; return *this; }
    PlannerSettings &statisticsSample(int target) { statisticsTarget = target; return *this; }
    PlannerSettings &pageCache(int mb) { pageCacheMb = mb; return *this; }
};

// Set on construction (PostgreSQL: for the transaction or savepoint it runs in), put back by
// restore(). After a failure the rollback takes the PostgreSQL settings with it; SQLite's page
// cache belongs to the connection, not the transaction, and is put back by restore() or the
// destructor, whatever happened meanwhile (not counted as statements).
class PlannerBlock {
public:
    PlannerBlock(Connection &c, const PlannerSettings &s);
    ~PlannerBlock();
    PlannerBlock(PlannerBlock &&) noexcept;
    PlannerBlock(const PlannerBlock &) = delete;
    PlannerBlock &operator=(const PlannerBlock &) = delete;
    void restore();

private:
    void restoreSqliteCache() noexcept;
    std::unique_ptr<LocalSettings> settings_;
    QSqlDatabase sqlite_;       // the SQLite connection whose page cache was set
    QVariant sqliteCacheWas_;   // its cache size before, to put back
};

// ---- spellings -----------------------------------------------------------------------------

// A bound date where the statement gives the engine no type for it (a select list): PostgreSQL
// must be told it is a date; SQLite keeps the text, which a cast would turn into a number.
QString dateHole(const Connection &c);
// Text expression into a typed column: cast, except into a date-time on SQLite (as dateHole).
QString textAs(const Connection &c, const QString &textExpr, const QString &type);
// The type of an AutoID key column numbered by the engine.
QString identityColumn(Engine e);
inline QString identityColumn(const Connection &c) { return identityColumn(c.engine()); }
// A list of codes as rows of one column "code", from one bound value: a JSON array of texts.
QString codeListRows(const Connection &c);
// A list of codes bound in as few statements as suit the engine: each slice gives the text for
// "column IN (list)" and its values. SQLite takes every code at once as one JSON array (a long list of
// placeholders costs more to parse and bind than the look-ups); PostgreSQL takes bound lists of
// 500, which it plans as constants (rows of a function it would join without statistics).
struct CodeSlice {
    QString list;
    Params values;
};
std::vector<CodeSlice> codeSlices(const Connection &c, const QStringList &codes);
// Every code in one statement, bound as one value: in(column) is the condition that the column
// holds one of them. SQLite: the rows of a JSON array, as codeSlices; PostgreSQL: the rows of one
// bound array, joined by hash. Not "= ANY" of the array: the planner estimates that condition
// element by element (75 ms for 10,000 codes, against 0.2 ms for the join).
struct CodeSet {
    bool postgres = false;
    Params values;
    QString in(const QString &column) const;
};
CodeSet codeSetOf(const Connection &c, const QStringList &codes);
// Which of the codes no row of `table` (alias t) holds in `column` where `condition` (may be
// empty) holds, its values in after. SQLite asks for the missing codes only (fetching the found
// ones costs more than the look-ups); PostgreSQL reads the found ones by bound lists, as an
// anti-join over bound rows it plans as a scan per list. Table and column: plain identifiers.
QSet<QString> codesMissing(Connection &c, const QString &table, const QString &column, const QString &condition, const QStringList &codes,
                           const Params &after = {});
// expr for ORDER BY in code-point order, whatever the database's collation.
QString byteOrder(const Connection &c, const QString &expr);
// Appended to a subquery the planner must run as written, rather than merge into the statement
// around it (its rows are found before anything is joined to them).
QString plannerFence(const Connection &c);
// Appended to a table and its alias in FROM, for a statement that reads most of that table's
// rows (a whole year of a ledger): SQLite reads them in table order instead of looking each one
// up through an index whose leading column hardly narrows them. PostgreSQL plans by its
// statistics and needs nothing.
QString readInTableOrder(const Connection &c);
// Whether many rows grouped by many keys (a ledger's codes, free items and custom fields) are best
// numbered by their group first, in one sort of the keys, and then grouped by that number: SQLite
// groups by sorting, comparing all the keys of two rows at each step (rows of one group differ in
// none), and sorts a ledger row once per split joined to it; PostgreSQL hashes the keys.
bool groupsWideKeysByNumber(const Connection &c);

} // namespace db
