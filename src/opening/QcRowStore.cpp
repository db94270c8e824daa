/*
 * Turns the text cells of one opening row into typed ledger fields and writes them to
 * Qv_Subsidiary together with the row's split rows in Qv_Subsidiary_STSub. Control runs from save
 * through RowFields, which converts cell by cell along a static column table and stops at the
 * first bad cell, to either an insert or a batched update inside one transaction.
 * CheckRowBeforeSave is separate: save does not call it, so the caller runs it beforehand and
 * shows the message keys it returns. The remaining functions look up inventories, warehouses and
 * free items, or add up grid columns, and keep no state between calls.
 */
#include "opening/QcRowStore.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Numeric.h"
#include "messages/MessageService.h"
#include "opening/QcStdSplit.h"
#include "options/OptionService.h"

#include <QHash>

#include <cmath>

namespace ledgerwick::qc {

namespace {

// These names are compared character for character with the row's valuation method, so a changed
// spelling or a stray blank would silently switch off the rules that depend on them.
const QString kFifo = QStringLiteral("先进先出法");
const QString kSpecific = QStringLiteral("个别计价法");

// For checks and totals that need a number and no refusal: whether the text parsed is not
// reported. convert looks at that result itself, because there a bad number must stop the save.
double numberOf(const QString &text) {
    if (text.isEmpty()) return 0;  // most cells of a fresh grid: no parse
    double v = 0;
    options::OptionService::GetNumberOfText(text, v);
    return v;
}

// The number at the start of a text, 0 when it does not begin with one.
double leadingDouble(const QString &text) {
    const QString t = text.trimmed();
    // Scans an optional sign, then digits with at most one point, and parses that prefix alone:
    // "12.5kg" gives 12.5 and "1.2.3" gives 1.2.
    int end = 0;
    if (end < t.size() && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+'))) ++end;
    bool digits = false, point = false;
    while (end < t.size()) {
        const QChar ch = t[end];
        if (ch.isDigit()) digits = true;
        else if (ch == QLatin1Char('.') && !point) point = true;
        else break;
        ++end;
    }
    // A lone sign or point has no digit and counts as 0.
    return digits ? t.left(end).toDouble() : 0;
}

// ---- cell forms --------------------------------------------------------------------------------

// Money: a number at the two places of its ledger column, so that both engines store the same.
enum class Form { Text, Number, NumberOrZero, Whole, Decimal, Money, Date, MassUnit };

// Text columns of the ledger a row writes and their lengths (0006).
int textLength(const char *column) {
    // Built once on first use. The keys are lower case because the look-up lowers the column name;
    // a key added with capitals would not be found and its column would get the default of 120.
    static const QHash<QString, int> lengths = [] {
        QHash<QString, int> h;
        h.insert(QStringLiteral("cvoucode"), 30);
        h.insert(QStringLiteral("caccdep"), 30);
        h.insert(QStringLiteral("cpersoncode"), 30);
        h.insert(QStringLiteral("cinvcode"), 60);
        h.insert(QStringLiteral("cvencode"), 30);
        h.insert(QStringLiteral("cinvhead"), 40);
        h.insert(QStringLiteral("cbatchqv"), 60);
        h.insert(QStringLiteral("citem_class"), 20);
        h.insert(QStringLiteral("citemcname"), 60);
        h.insert(QStringLiteral("citemcode"), 60);
        h.insert(QStringLiteral("cname"), 255);
        return h;
    }();
    return lengths.value(QString::fromLatin1(column).toLower(), 120);  // free items, user-defined texts
}

// Ties a ledger column to the grid cell that feeds it and to the form its text is converted in.
// The column name goes into the SQL as it stands, so it has to be a literal from this table and
// not user text.
struct Mapping {
    const char *column;
    int cell;
    Form form;
};

// Ledger columns fed by one cell each, in the order of the row statements.
const QVector<Mapping> &mappings() {
    // Built once and shared by later calls. Cells are addressed by fixed number, so moving a grid
    // column means changing its number here as well as in the form cases below.
    static const QVector<Mapping> m = [] {
        QVector<Mapping> v = {
            {"cVouCode", 0, Form::Text},        {"cPersonCode", 48, Form::Text},  {"cInvCode", 1, Form::Text},
            {"cVenCode", 44, Form::Text},       {"cInvHead", 50, Form::Text},     {"cBatchQv", 39, Form::Text},
            {"dMadeDateqv", 40, Form::Date},    {"iMassDateqv", 41, Form::Whole}, {"cMassUnit", 42, Form::MassUnit},
            {"dVDateqv", 43, Form::Date},       {"iAInQuantity", 33, Form::Number},
        };
        static const char *free[] = {"cFree1", "cFree2", "cFree3", "cFree4", "cFree5",
                                     "cFree6", "cFree7", "cFree8", "cFree9", "cFree10"};
        // Free items 1 to 10 sit in cells 6 to 15.
        for (int i = 0; i < 10; ++i) v.append({free[i], 6 + i, Form::Text});
        // user-defined items typed as their columns are (0006)
        static const char *defs[] = {"cDefine1",  "cDefine2",  "cDefine3",  "cDefine4",  "cDefine5",  "cDefine6",
                                     "cDefine7",  "cDefine8",  "cDefine9",  "cDefine10", "cDefine11", "cDefine12",
                                     "cDefine13", "cDefine14", "cDefine15", "cDefine16", "cDefine22", "cDefine23",
                                     "cDefine24", "cDefine25", "cDefine26", "cDefine27", "cDefine28", "cDefine29",
                                     "cDefine30", "cDefine31", "cDefine32", "cDefine33", "cDefine34", "cDefine35",
                                     "cDefine36", "cDefine37"};
        // The 32 names take cells 56 to 87 by position, and the names jump from cDefine16 to
        // cDefine22: index 15 is cDefine16 in cell 71, index 16 is cDefine22 in cell 72.
        for (int i = 0; i < 32; ++i) {
            const int cell = 56 + i;
            Form f = Form::Text;
            // The cases are cell numbers, not cDefine numbers: cell 59 is index 3, so cDefine4 is
            // a date, and cell 84 is index 28, so cDefine34 is a whole number. Reordering the
            // names would give columns the wrong form.
            switch (cell) {
            case 59: case 61: case 86: case 87: f = Form::Date; break;
            case 60: case 70: case 84: case 85: f = Form::Whole; break;
            case 62: case 71: case 76: case 77: f = Form::Decimal; break;
            default: break;
            }
            v.append({defs[i], cell, f});
        }
        v.append({"cItem_class", 52, Form::Text});
        v.append({"cItemCName", 53, Form::Text});
        v.append({"cName", 55, Form::Text});
        v.append({"cItemCode", 54, Form::Text});
        // These four cells hold amounts for the whole row. updateSplitStatement reads the same
        // kind of cost and divides it by the quantity for the split rows.
        v.append({"fLaborStdCostE", 89, Form::Money});
        v.append({"fManuFixStdCostE", 90, Form::Money});
        v.append({"fManuVarStdCostE", 91, Form::Money});
        v.append({"fOmCostE", 92, Form::Money});
        return v;
    }();
    return m;
}

// A date cell as typed (yyyy-MM-dd, yyyy/MM/dd, yyyy.MM.dd, yyyyMMdd); invalid when it is none.
QDate dateOf(const QString &text) {
    QString t = text.trimmed();
    // Slashes and points become hyphens so that one pattern covers three notations; its single M
    // and d also take one-digit parts, as in "2024/3/5". Eight digits without separators fall
    // through to the second pattern.
    t.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('.'), QLatin1Char('-'));
    for (const char *f : {"yyyy-M-d", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid()) return d;
    }
    return {};
}

// Accepts the fixed Chinese word or the text of the current message catalogue, so a cell filled in
// either way maps to the same stored code. Other text gives an empty string without a refusal.
QString massUnitCode(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    auto &ms = messages::MessageService::instance();
    const struct { const char *literal; const char *key; const char *code; } units[] = {
        {"年", "Y6.Qv.Kovin.00644", "1"}, {"月", "Y6.Qv.Kovin.00645", "2"}, {"日", "Y6.Qv.Kovin.00646", "3"}};
    for (const auto &u : units)
        if (t == QString::fromUtf8(u.literal) || t == ms.GetText(QString::fromLatin1(u.key))) return QString::fromLatin1(u.code);
    return {};
}

// One cell in its form; false (problem set) when it cannot be.
bool convert(const QString &cellText, Form form, const char *column, int cell, QVariant &out, CellProblem &problem) {
    const QString t = cellText;
    // Records which cell failed and why, and returns false so that a caller can leave in the same
    // statement.
    auto refuse = [&](const char *key) {
        problem.col = cell;
        problem.key = QString::fromLatin1(key);
        return false;
    };
    switch (form) {
    case Form::Text:
        // The text is measured and stored untrimmed, so blanks at its ends count towards the
        // length. An empty cell becomes NULL rather than an empty string.
        if (t.isEmpty()) out = db::nullParam();
        else if (t.size() > textLength(column)) return refuse("Y6.Qv.Kovin.00165");
        else out = t;
        return true;
    case Form::MassUnit:
        out = massUnitCode(t);
        return true;
    case Form::Date: {
        if (t.trimmed().isEmpty()) {
            out = db::nullParam();
            return true;
        }
        const QDate d = dateOf(t);
        if (!d.isValid()) return refuse("Y6.Qv.Opening.Row.NotDate");
        out = db::dateParam(d);
        return true;
    }
    case Form::Number:
    case Form::NumberOrZero:
    case Form::Whole:
    case Form::Decimal:
    case Form::Money: {
        if (t.trimmed().isEmpty()) {
            // A blank cell is 0 for NumberOrZero and NULL for the other numeric forms; this is the
            // whole difference between Number and NumberOrZero.
            out = form == Form::NumberOrZero ? QVariant(0.0) : db::nullParam();
            return true;
        }
        double v = 0;
        if (!options::OptionService::GetNumberOfText(t, v)) return refuse("Y6.Qv.Opening.Row.NotNumber");
        if (form == Form::Whole) {
            // With the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
            const double r = std::nearbyint(v);  // halves to the even neighbour
            // The range is tested before the cast, because converting a double outside the range
            // of int is undefined in C++.
            if (std::fabs(r) > 2147483647.0) return refuse("Y6.Qv.Kovin.00165");
            out = int(r);
        } else {
            // Shares its key with over-long text and too large whole numbers; save relies on that
            // key to report Overflow instead of Refused.
            if (std::fabs(v) >= 1e22) return refuse("Y6.Qv.Kovin.00165");
            out = form == Form::Money ? db::roundHalfAway(v, 2) : v;
        }
        return true;
    }
    }
    return true;
}

} // namespace

// ---- checks ----------------------------------------------------------------------------------

QStringList CheckRowBeforeSave(const RowCheck &in) {
    // Keys collect in the order of the checks. At most one comes from group A, while group B can
    // add several: a row without an inventory code, amount and quantity yields both 00544 and
    // 00566.
    QStringList keys;
    auto cell = [&](int col) { return in.cells.value(col); };
    const QString inv = cell(ColInvCode);
    // group A: the first refusal ends it
    [&] {
        if (inv.isEmpty()) {
            keys << QStringLiteral("Y6.Qv.Kovin.00544");
            return;
        }
        if (numberOf(cell(ColUnitCost)) < 0) {
            keys << QStringLiteral("Y6.Qv.Kovin.00188");
            return;
        }
        const double qty = numberOf(cell(ColQuantity));
        if (qty < 0 && in.valueType == kSpecific) {
            keys << QStringLiteral("Y6.Qv.Kovin.00547");
            return;
        }
        for (int n = 0; n < 10; ++n) {
            // A free item is demanded when it is in use at all and this inventory uses it; either
            // switch alone leaves the cell optional.
            if (in.freeInUse[size_t(n)] && in.freeUsed[size_t(n)] && cell(ColFirstFree + n).isEmpty()) {
                keys << QStringLiteral("Y6.Qv.Kovin.00548");
                return;
            }
        }
        // Skipped when no cell reader was passed in, since the rule needs the other rows of the
        // grid.
        if (in.valueType == kFifo && in.cell) {
            // Data rows start at 1, so with a rowCount of 6 the last one is 5, or 4 when a totals
            // row closes the grid.
            const int lastData = in.rowCount - (in.hasTotalsRow ? 2 : 1);
            for (int r = 1; r <= lastData; ++r) {
                if (r == in.row || in.cell(r, ColInvCode) != inv) continue;
                // Compares signs, not amounts: 5 beside -2 for the same inventory is refused,
                // while 0 counts as not negative and goes with 5.
                if ((numberOf(in.cell(r, ColQuantity)) < 0) != (qty < 0)) {
                    keys << QStringLiteral("Y6.Qv.Kovin.00560");
                    return;
                }
            }
        }
    }();
    // group B: always
    if (in.proxyWarehouse && cell(44).isEmpty()) keys << QStringLiteral("Y6.Qv.Y670.0007");
    // A cell holding nothing but blanks counts as empty on both sides, so a blank item code does
    // not satisfy a chosen item class.
    if (!cell(52).trimmed().isEmpty() && cell(54).trimmed().isEmpty()) keys << QStringLiteral("Y6.Qv.Kovin.00561");
    // Refused when both are zero; an amount without a quantity, or a quantity without an amount,
    // passes.
    if (leadingDouble(cell(ColAmount)) == 0 && leadingDouble(cell(ColQuantity)) == 0)
        keys << QStringLiteral("Y6.Qv.Kovin.00566");
    return keys;
}

// The position in ids is the free item's index, which is not a run of numbers: "21" is index 1 and
// "28" is index 2. The list in the SQL has to hold the same ids. An item whose name is NULL or
// empty counts as not in use.
std::array<bool, 10> FreeItemsInUse(db::Connection &c) {
    static const char *ids[] = {"20", "21", "28", "29", "30", "31", "32", "33", "34", "35"};
    const db::Recordset rs = c.query(QStringLiteral("SELECT cID, cItemName FROM UserDef WHERE cID IN "
                                                    "('20','21','28','29','30','31','32','33','34','35')"));
    std::array<bool, 10> used{};
    for (const auto &row : rs.rows()) {
        const QString id = row.value(0).toString().trimmed();
        const bool named = !row.value(1).isNull() && !row.value(1).toString().isEmpty();
        for (int i = 0; i < 10; ++i)
            if (id == QLatin1String(ids[i]) && named) used[size_t(i)] = true;
    }
    return used;
}

// ---- values ----------------------------------------------------------------------------------

QString RowDepartment(const QStringList &cells, const SaveContext &ctx) {
    // A cell of blanks falls back to the warehouse's department, and the result is what RowFields
    // stores in cAccDep.
    const QString own = cells.value(46).trimmed();
    return own.isEmpty() ? ctx.whDepartment : own;
}

// Returns the fields in statement order, or an empty list with problem set at the first cell that
// cannot be converted. Callers must test problem before using the list.
QVector<Field> RowFields(const QStringList &cells, const SaveContext &ctx, CellProblem &problem) {
    problem = {};
    QVector<Field> f;
    const QString dateCell = cells.value(38);
    QDate vouDate;
    // A blank date means the day before the period begins: a beginDate of 2024-01-01 gives
    // 2023-12-31.
    if (dateCell.trimmed().isEmpty()) vouDate = ctx.beginDate.addDays(-1);
    else if (!(vouDate = dateOf(dateCell)).isValid()) {
        problem = {38, QStringLiteral("Y6.Qv.Opening.Row.NotDate")};
        return {};
    }
    const QString dep = RowDepartment(cells, ctx);
    f.append({"cWhCode", ctx.whCode});
    f.append({"dVouDate", db::dateParam(vouDate)});
    f.append({"cAccDep", dep.isEmpty() ? db::nullParam() : QVariant(dep)});
    f.append({"iYear", ctx.year});
    f.append({"cVouType", QStringLiteral("34")});
    for (const Mapping &m : mappings()) {
        QVariant v;
        if (!convert(cells.value(m.cell), m.form, m.column, m.cell, v, problem)) return {};
        f.append({m.column, v});
    }
    // unit cost and amount by the row's valuation method: planned stock keeps its planned money
    const bool planned = isPlannedMethod(ctx.valueType);
    // iAInPrice comes from the planned money cell for a planned method and from the amount cell
    // otherwise, and a refusal names the cell really read. Blank cells stay NULL for planned stock
    // and become 0 for the rest.
    QVariant cost, amount;
    if (!convert(cells.value(ColUnitCost), planned ? Form::Number : Form::NumberOrZero, "iInCost", ColUnitCost, cost, problem) ||
        !convert(cells.value(planned ? ColPlanMoney : ColAmount), planned ? Form::Number : Form::NumberOrZero, "iAInPrice",
                 planned ? ColPlanMoney : ColAmount, amount, problem))
        return {};
    f.append({"iInCost", cost});
    f.append({"iAInPrice", amount});
    return f;
}

// ---- writing ---------------------------------------------------------------------------------

qint64 QcRowStore::insertRow(const QVector<Field> &fields, int year) {
    // These six columns and the first six parameters pair up by position, so they must change
    // together. The month 0 set here is what updateRowStatement later filters on, and iymonth is
    // the year with month 00, such as 202400 for 2024.
    QStringList cols{QStringLiteral("bRdFlag"), QStringLiteral("iMonth"), QStringLiteral("iymonth"),
                     QStringLiteral("bFlag"), QStringLiteral("bMoneyFlag"), QStringLiteral("bSale")};
    db::Params params{1, 0, year * 100, 0, 1, 0};
    for (const Field &f : fields) {
        cols << QString::fromLatin1(f.column);
        params << f.value;
    }
    // One mark per column, counted after the loop so that it includes the fixed columns.
    const QString marks = QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(','));
    return conn_.insertReturningId(QStringLiteral("INSERT INTO Qv_Subsidiary (") + cols.join(QLatin1Char(',')) +
                                       QStringLiteral(") VALUES (") + marks + QStringLiteral(") RETURNING AutoID"),
                                   params);
}

// Runs alone the statement that save sends within a batch, so both paths change the row alike.
int QcRowStore::updateRow(qint64 id, const QVector<Field> &fields) {
    const db::Batched b = updateRowStatement(id, fields);
    return conn_.execute(b.sql, b.params);
}

// The fields must not be empty, as SET needs at least one column. The id is bound last to match
// its mark in the WHERE clause, whose type and month conditions keep an AutoID of another voucher
// from being overwritten.
db::Batched QcRowStore::updateRowStatement(qint64 id, const QVector<Field> &fields) {
    QStringList sets;
    db::Params params;
    for (const Field &f : fields) {
        sets << QString::fromLatin1(f.column) + QStringLiteral(" = ?");
        params << f.value;
    }
    params << id;
    return {QStringLiteral("UPDATE Qv_Subsidiary SET ") + sets.join(QStringLiteral(", ")) +
                QStringLiteral(" WHERE AutoID = ? AND cVouType = '34' AND iMonth = 0"),
            params};
}

// The condition is spliced into the statement InsertStdSplitRows builds and refers to its alias t.
int QcRowStore::insertSplitRow(qint64 id) { return InsertStdSplitRows(conn_, QStringLiteral("t.AutoID = ?"), {id}); }

int QcRowStore::updateSplitRows(qint64 id, const QStringList &cells) {
    const db::Batched b = updateSplitStatement(id, cells);
    return conn_.execute(b.sql, b.params);
}

db::Batched QcRowStore::updateSplitStatement(qint64 id, const QStringList &cells) {
    // the split keeps unit costs (as the rebuild at load writes them): the row's amounts per unit
    double qty = 0;
    // False for a quantity that does not parse or is zero, which also keeps unit from dividing by
    // zero.
    const bool perUnit = options::OptionService::GetNumberOfText(cells.value(ColQuantity), qty) && qty != 0;
    // An amount of 100 with a quantity of 8 gives 12.5. Without a usable quantity or amount the
    // result is NULL, and COALESCE in the statement then leaves the stored unit cost as it was.
    auto unit = [&](int col) -> QVariant {
        double amount = 0;
        if (!perUnit || !options::OptionService::GetNumberOfText(cells.value(col), amount)) return db::nullParam();
        return amount / qty;
    };
    double planned = 0;
    const QVariant plannedMoney = options::OptionService::GetNumberOfText(cells.value(ColPlanMoney), planned)
                                      ? QVariant(planned)
                                      : db::nullParam();
    return {QStringLiteral("UPDATE Qv_Subsidiary_STSub SET fInvStdPrice = ?,"
                           " fLaborStdCost = COALESCE(?, fLaborStdCost), fManuFixCost = COALESCE(?, fManuFixCost),"
                           " fManuVarCost = COALESCE(?, fManuVarCost), fOmCost = COALESCE(?, fOmCost)"
                           " WHERE iQvSubID = ?"),
            {plannedMoney, unit(ColLaborE), unit(ColManuFixE), unit(ColManuVarE), unit(ColOmE), id}};
}

// A filled AutoID cell means update, an empty one insert. Refusals and database errors come back
// in the result's status.
SaveResult QcRowStore::save(const QStringList &cells, const SaveContext &ctx) {
    SaveResult r;
    // Conversion comes before the transaction, so a row with a bad cell costs no database work.
    const QVector<Field> fields = RowFields(cells, ctx, r.problem);
    if (!r.problem.ok()) {
        r.status = r.problem.key == QLatin1String("Y6.Qv.Kovin.00165") ? SaveResult::Overflow : SaveResult::Refused;
        return r;
    }
    const QString idText = cells.value(ColAutoId).trimmed();
    try {
        db::Transaction tx(conn_);
        if (!idText.isEmpty()) {
            bool ok = false;
            r.id = idText.toLongLong(&ok);
            // Thrown inside the try so that an unreadable id ends as Failed through the same
            // handler as a database error.
            if (!ok) throw db::DbError(db::DbError::Kind::Usage, idText);
            // the row, its split rows and the commit in one exchange with the server
            QList<db::Batched> write{updateRowStatement(r.id, fields), updateSplitStatement(r.id, cells)};
            // Needed for updates alone: insertRow does not name these two columns.
            if (ctx.clearDifferences)
                write.append({QStringLiteral("UPDATE Qv_Subsidiary SET iCreditDifCost = NULL, iDebitDifCost = NULL WHERE AutoID = ?"),
                              {r.id}});
            // Sends the statements and commits, so this branch has no separate commit call.
            tx.commitWith(write);
            r.status = SaveResult::Updated;
        } else {
            // The insert has to come first, because the split statements need the AutoID it
            // returns.
            r.id = insertRow(fields, ctx.year);
            // Removes split rows already stored under this id, so that the next call does not add
            // to them.
            conn_.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_STSub WHERE iQvSubID = ?"), {r.id});
            insertSplitRow(r.id);
            tx.commit();
            r.status = SaveResult::Inserted;
        }
    } catch (const db::DbError &e) {
        // A value the server finds too long is reported like one convert refused for its size.
        r.status = e.kind() == db::DbError::Kind::Truncated ? SaveResult::Overflow : SaveResult::Failed;
        r.error = e.text();
        // The insert was not committed, so its id must not reach the caller; an update keeps the
        // id of its existing row.
        if (idText.isEmpty()) r.id = 0;
    }
    return r;
}

// An unknown warehouse and one without a department both give an empty string.
QString QcRowStore::warehouseDepartment(const QString &whCode) const {
    const db::Recordset rs = conn_.query(QStringLiteral("SELECT cDepCode FROM Warehouse WHERE cWhCode = ?"), {whCode.trimmed()});
    return rs.isEmpty() || rs.value(0).isNull() ? QString() : rs.value(0).toString();
}

// The costing basis decides which table holds the method: the warehouse, the department, or the
// inventory for other values. Results are trimmed because methods are compared by exact text.
QString QcRowStore::rowValueType(const QString &valueStyle, const QString &whCode, const QString &depCode,
                                 const QString &invCode) const {
    auto first = [this](const QString &sql, const QString &key) {
        const db::Recordset rs = conn_.query(sql, {key.trimmed()});
        return rs.isEmpty() || rs.value(0).isNull() ? QString() : rs.value(0).toString().trimmed();
    };
    if (valueStyle == QStringLiteral("按仓库核算"))
        return first(QStringLiteral("SELECT cWhValueStyle FROM Warehouse WHERE cWhCode = ?"), whCode);
    if (valueStyle == QStringLiteral("按部门核算")) {
        // The same fallback as in RowDepartment, so the method is read from the department the row
        // is stored under.
        const QString dep = depCode.trimmed().isEmpty() ? warehouseDepartment(whCode) : depCode;
        return first(QStringLiteral("SELECT cDepValueStyle FROM Department WHERE cDepCode = ?"), dep);
    }
    return first(QStringLiteral("SELECT cValueType FROM Inventory WHERE cInvCode = ?"), invCode);
}

// ---- look-ups --------------------------------------------------------------------------------

QVariant GetTableValue(db::Connection &c, const QString &table, const QString &field, const QString &keyField,
                       const QVariant &keyValue) {
    // Identifiers cannot be bound as parameters and are put into the SQL text, so this check must
    // stay ahead of the query; the key value is bound.
    for (const QString &name : {table, field, keyField}) db::requirePlainIdentifier(name);
    if (!db::columnExists(c, table, field) || !db::columnExists(c, table, keyField))
        throw db::DbError(db::DbError::Kind::Usage, messages::MessageService::instance().GetTextWithArgs(
                                                        QStringLiteral("Y6.Qv.Svc.NoColumn"), {table, field + QLatin1Char('/') + keyField}));
    const db::Recordset rs = c.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %3 LIMIT 1").arg(field, table, keyField),
                                     {keyValue});
    // An invalid QVariant means no such row, while a NULL field comes back as an empty string, so
    // callers can tell the two apart.
    if (rs.isEmpty()) return {};
    const QVariant v = rs.value(0);
    return v.isNull() ? QVariant(QString()) : v;
}

// No value means the inventory does not exist; an inventory with no rate gives 0, so test for zero
// before dividing by the result.
std::optional<double> GetInvExchRate(db::Connection &c, const QString &invCode) {
    const db::Recordset rs = c.query(QStringLiteral("SELECT iInvExchRate FROM Inventory WHERE cInvCode = ?"), {invCode});
    if (rs.isEmpty()) return std::nullopt;
    return rs.value(0).isNull() ? 0.0 : rs.value(0).toDouble();
}

bool GetInvCanFill(db::Connection &c, const QString &invCode, const QDate &loginDate, bool startDateSet) {
    // planned or retail stock needs a planned cost of some free-item combination
    const db::Recordset rs = c.query(
        QStringLiteral("SELECT i.cValueType, CASE WHEN EXISTS (SELECT 1 FROM InvCheckFreeQv870 f"
                       " WHERE f.cInvCode = i.cInvCode AND f.fInvRCost IS NOT NULL) THEN 1 ELSE 0 END"
                       " FROM Inventory i WHERE i.cInvCode = ? AND i.bService = 0 AND i.bInvType = 0"
                       " AND (i.dEDate IS NULL OR i.dEDate > ?)"),
        {invCode.trimmed(), db::dateParam(loginDate)});
    // Besides missing inventories this turns away those without a method. A dEDate equal to the
    // login date is already excluded, since the query asks for a later one.
    if (rs.isEmpty() || rs.value(0).isNull()) return false;
    if (isPlannedMethod(rs.value(0).toString().trimmed()) && startDateSet && rs.value(1).toInt() == 0) return false;
    return true;
}

// The person may be given by code or by name; when several share a name, one of them belonging to
// the department is enough.
bool IsDepartmentIn(db::Connection &c, const QString &person, const QString &depCode) {
    const db::Recordset rs = c.query(
        QStringLiteral("SELECT 1 FROM Department INNER JOIN Person ON Department.cDepCode = Person.cDepCode"
                       " WHERE (Person.cPersonCode = ? OR Person.cPersonName = ?) AND Department.cDepCode = ? LIMIT 1"),
        {person, person, depCode});
    return !rs.isEmpty();
}

// When several inventories match, the lowest cInvCode wins, whichever of the three columns
// matched. Without a match code and name keep what they held.
bool GetInvCodeName(db::Connection &c, const QString &text, QString &code, QString &name) {
    const db::Recordset rs = c.query(
        QStringLiteral("SELECT cInvCode, cInvName FROM Inventory WHERE cInvCode = ? OR cInvName = ? OR cInvAddCode = ?"
                       " ORDER BY cInvCode LIMIT 1"),
        {text, text, text});
    if (rs.isEmpty()) return false;
    code = rs.value(0).toString();
    name = rs.value(1).toString();
    return true;
}

// Codes that do not exist are absent from the result, so a look-up must allow for a missing key.
// NULL switches read as false.
QHash<QString, InvFlags> InventoryFlags(db::Connection &c, const QStringList &codes) {
    QHash<QString, InvFlags> out;
    QStringList distinct = codes;
    distinct.removeAll(QString());
    distinct.removeDuplicates();
    // Limits the marks in one statement: 900 distinct codes run as 400, 400 and 100. An empty list
    // runs no query.
    constexpr int kChunk = 400;
    for (int at = 0; at < distinct.size(); at += kChunk) {
        const QStringList part = distinct.mid(at, kChunk);
        db::Params params;
        for (const QString &s : part) params << s;
        const db::Recordset rs = c.query(
            QStringLiteral("SELECT cInvCode, bInvBatch, bInvQuality FROM Inventory WHERE cInvCode IN (") +
                QStringList(part.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')'),
            params);
        for (const auto &row : rs.rows())
            out.insert(row.value(0).toString(), InvFlags{row.value(1).toInt() != 0, row.value(2).toInt() != 0});
    }
    return out;
}

// ---- totals ----------------------------------------------------------------------------------

QString ColumnTotal(int rowCount, const std::function<QString(int, int)> &cell, int col, int decimals) {
    return ColumnTotals(rowCount, cell, {{col, decimals}}).value(0);
}

QStringList ColumnTotals(int rowCount, const std::function<QString(int, int)> &cell, const QVector<QPair<int, int>> &columns) {
    // Gives one empty text per column, so callers can index the result by column without checking
    // its length.
    if (rowCount < 2) return QStringList(columns.size());
    // row by row: a row read once for all its columns
    QVector<double> sums(columns.size(), 0.0);
    // Row 0 and the last row, where the totals stand, are left out: a rowCount of 5 adds rows 1 to
    // 3. With a rowCount of 2 nothing is added and zeros are formatted.
    for (int r = 1; r <= rowCount - 2; ++r)
        for (qsizetype k = 0; k < columns.size(); ++k) sums[k] += numberOf(cell(r, columns[k].first));
    QStringList out;
    out.reserve(columns.size());
    // Rounding to the column's decimals happens once, on the finished sum, so differences from
    // single rows do not pile up.
    for (qsizetype k = 0; k < columns.size(); ++k) out << options::OptionService::FormatNumber(sums[k], columns[k].second);
    return out;
}

} // namespace ledgerwick::qc
