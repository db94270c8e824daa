/*
 * Builds the list statement for the counter-account rows of a year, and saves and deletes single
 * rows of Qv_OppHead. The column lists at the top drive the rest: the copy test, the update and
 * the insert are all generated from them, and sort texts are checked against the field keys. A
 * save takes a lock row for its year, looks for a full copy, writes, and then scans the year for
 * repeated keys. Only a save that passes all of this is committed.
 */
#include "setup/OppAccStore.h"

#include "db/Upsert.h"

#include <QRegularExpression>

namespace ledgerwick::oppacc {

// The order matters as well as the names: isVarianceKey() takes a range by position.
// checkedSortText() returns the spelling used here, so each key must be a column name of the list
// statement.
const QStringList &fieldKeys() {
    static const QStringList keys = QStringLiteral(
        "AutoID,cDepCode,cDepName,cRdCode,cRdName,cInvCCode,cInvCName,cProcessHead,cProcess,cMaterialHead,cMaterial,"
        "cOppHead,cOppMaterial,cOLaborStdCostCode,cOLaborStdCost,cOManuFixStdCostCode,cOManuFixStdCost,"
        "cOManuVarStdCostCode,cOManuVarStdCost,cOOmCostCode,cOOmCost,cOiqtCode,cOiqt,cOPriceCode,cOPrice,"
        "fLaborCostEffRateDifCode,fLaborCostEffRateDif,fLaborCostRateDifCode,fLaborCostRateDif,fSemiLaborDifCode,"
        "fSemiLaborDifName,fManuFixCostEffRateDifCode,fManuFixCostEffRateDif,fManuFixCostRateDifCode,"
        "fManuFixCostRateDif,fSemiManuFixDifCode,fSemiManuFixDifName,fManuVarCostEffRateDifCode,"
        "fManuVarCostEffRateDif,fManuVarCostRateDifCode,fManuVarCostRateDif,fSemiManuVarDifCode,"
        "fSemiManuVarDifName,fOmCostEDifCode,fOmCostEDif,fSemiOmDifCode,fSemiOmDifName,cOTaxRefundCode,fOTaxRefund")
                                         .split(QLatin1Char(','));
    return keys;
}

const QStringList &keyColumns() {
    static const QStringList k = {QStringLiteral("cDepCode"), QStringLiteral("cRdCode"), QStringLiteral("cInvCCode")};
    return k;
}

// These 21 names go straight into SQL text as columns of Qv_OppHead. A column added here is
// compared, updated and inserted by saveRow(), but it also needs its join and its place in the
// list statement.
const QStringList &accountColumns() {
    static const QStringList a = QStringLiteral(
        "cProcessHead,cMaterialHead,cOppHead,cOLaborStdCostCode,cOManuFixStdCostCode,cOManuVarStdCostCode,"
        "cOOmCostCode,cOiqtCode,cOPriceCode,fLaborCostEffRateDifCode,fLaborCostRateDifCode,"
        "fManuFixCostEffRateDifCode,fManuFixCostRateDifCode,fManuVarCostEffRateDifCode,fManuVarCostRateDifCode,"
        "fOmCostEDifCode,cOTaxRefundCode,fSemiLaborDifCode,fSemiManuFixDifCode,fSemiManuVarDifCode,fSemiOmDifCode")
                                      .split(QLatin1Char(','));
    return a;
}

// True for the keys from cOiqtCode to fSemiOmDifName, both included, in any case. cOTaxRefundCode
// comes after the range and gives false. A key inserted between the two ends becomes a variance
// key without any change here.
bool isVarianceKey(const QString &key) {
    const int from = fieldKeys().indexOf(QStringLiteral("cOiqtCode"));
    const int to = fieldKeys().indexOf(QStringLiteral("fSemiOmDifName"));
    for (int i = from; i <= to; ++i)
        if (fieldKeys().at(i).compare(key, Qt::CaseInsensitive) == 0) return true;
    return false;
}

namespace {

// alias, account column of Qv_OppHead
const QList<QPair<QString, QString>> &accountJoins() {
    // Each alias is also written out in the SELECT text of BuildListSql(), so a rename has to be
    // made in both. The number of entries sets how many years listParams() binds.
    static const QList<QPair<QString, QString>> j = {
        {"MatilCode", "cOppHead"},
        {"LabCode", "cOLaborStdCostCode"},
        {"FixCode", "cOManuFixStdCostCode"},
        {"VarCode", "cOManuVarStdCostCode"},
        {"OmCode", "cOOmCostCode"},
        {"iqtCode", "cOiqtCode"},
        {"PriceCode", "cOPriceCode"},
        {"codewa1", "cProcessHead"},
        {"codewa2", "cMaterialHead"},
        {"LaborCostEff", "fLaborCostEffRateDifCode"},
        {"LaborCostRate", "fLaborCostRateDifCode"},
        {"ManuFixCostEff", "fManuFixCostEffRateDifCode"},
        {"ManuFixCostRate", "fManuFixCostRateDifCode"},
        {"ManuVarCostEff", "fManuVarCostEffRateDifCode"},
        {"ManuVarCostRate", "fManuVarCostRateDifCode"},
        {"OmCost", "fOmCostEDifCode"},
        {"fSemiLaborDif", "fSemiLaborDifCode"},
        {"fSemiManuFixDif", "fSemiManuFixDifCode"},
        {"fSemiManuVarDif", "fSemiManuVarDifCode"},
        {"fSemiOmDif", "fSemiOmDifCode"},
        {"TaxRefund", "cOTaxRefundCode"},
    };
    return j;
}

bool isEmptyCell(const QString &s) { return s.isEmpty(); }

} // namespace

// Left joins keep a row in the list when its department, class or account has no match; the name
// is then null. Code is joined once per account column, each time limited to the year.
QString BuildListSql() {
    QString s = QStringLiteral(
        "SELECT Qv_OppHead.AutoID, Qv_OppHead.cDepCode, Department.cDepName, Qv_OppHead.cRdCode, Rd_Style.cRdName, "
        "Qv_OppHead.cInvCCode, InventoryClass.cInvCName,\r\n"
        "Qv_OppHead.cProcessHead, codewa1.cCode_Name AS cProcess, Qv_OppHead.cMaterialHead, codewa2.cCode_Name AS cMaterial,\r\n"
        "Qv_OppHead.cOppHead, MatilCode.cCode_Name AS cOppMaterial, cOLaborStdCostCode, LabCode.cCode_Name AS cOLaborStdCost,\r\n"
        "cOManuFixStdCostCode, FixCode.cCode_Name AS cOManuFixStdCost, cOManuVarStdCostCode, VarCode.cCode_Name AS cOManuVarStdCost,\r\n"
        "cOOmCostCode, OmCode.cCode_Name AS cOOmCost, cOiqtCode, iqtCode.cCode_Name AS cOiqt, cOPriceCode, PriceCode.cCode_Name AS cOPrice,\r\n"
        "fLaborCostEffRateDifCode, LaborCostEff.cCode_Name AS fLaborCostEffRateDif, fLaborCostRateDifCode, LaborCostRate.cCode_Name AS fLaborCostRateDif,\r\n"
        "fManuFixCostEffRateDifCode, ManuFixCostEff.cCode_Name AS fManuFixCostEffRateDif,\r\n"
        "fManuFixCostRateDifCode, ManuFixCostRate.cCode_Name AS fManuFixCostRateDif,\r\n"
        "fManuVarCostEffRateDifCode, ManuVarCostEff.cCode_Name AS fManuVarCostEffRateDif, fManuVarCostRateDifCode,\r\n"
        "ManuVarCostRate.cCode_Name AS fManuVarCostRateDif, fOmCostEDifCode, OmCost.cCode_Name AS fOmCostEDif, cOTaxRefundCode, TaxRefund.cCode_Name AS fOTaxRefund,\r\n"
        "fSemiLaborDifCode, fSemiLaborDif.cCode_Name AS fSemiLaborDifName, fSemiManuFixDifCode, fSemiManuFixDif.cCode_Name AS fSemiManuFixDifName,\r\n"
        "fSemiManuVarDifCode, fSemiManuVarDif.cCode_Name AS fSemiManuVarDifName, fSemiOmDifCode, fSemiOmDif.cCode_Name AS fSemiOmDifName\r\n"
        "FROM Qv_OppHead\r\n"
        "LEFT JOIN Rd_Style ON Qv_OppHead.cRdCode = Rd_Style.cRdCode\r\n"
        "LEFT JOIN InventoryClass ON Qv_OppHead.cInvCCode = InventoryClass.cInvCCode\r\n"
        "LEFT JOIN Department ON Qv_OppHead.cDepCode = Department.cDepCode\r\n");
    for (const auto &[alias, column] : accountJoins())
        s += QStringLiteral("LEFT JOIN Code %1 ON %1.cCode = Qv_OppHead.%2 AND %1.iYear = ?\r\n").arg(alias, column);
    s += QStringLiteral(" WHERE Qv_OppHead.iYear = ?\r\n");
    return s;
}

db::Params listParams(int year) {
    db::Params p;
    // The loop runs one past the number of joins on purpose: 21 joins need 21 years and the WHERE
    // clause needs one more, 22 in all.
    for (int i = 0; i <= accountJoins().size(); ++i) p << year;
    return p;
}

// The result is put into SQL as text, so it is rebuilt from known keys instead of passing the
// input on. "cdepcode desc, autoid" becomes "cDepCode DESC, AutoID". One bad part refuses the
// whole text, and a trailing comma counts as a bad part.
QString checkedSortText(const QString &sortText) {
    static const QRegularExpression item(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)(?:\\s+(ASC|DESC))?\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (sortText.trimmed().isEmpty()) return {};
    QStringList out;
    for (const QString &part : sortText.split(QLatin1Char(','))) {
        const auto m = item.match(part);
        if (!m.hasMatch()) return {};
        // The anchors demand a whole name, so "cDep" doesn't find cDepCode. The captured name
        // holds only letters, digits and underscores, so it needs no escaping inside the pattern.
        const int i = fieldKeys().indexOf(QRegularExpression(QStringLiteral("^%1$").arg(m.captured(1)),
                                                             QRegularExpression::CaseInsensitiveOption));
        if (i < 0) return {};
        out << (fieldKeys().at(i) + (m.captured(2).isEmpty() ? QString() : QLatin1Char(' ') + m.captured(2).toUpper()));
    }
    return out.join(QStringLiteral(", "));
}

// A year counts as closed by its December row alone. For an open year the function returns early
// and doesn't look up the earliest open year; for a closed one, 0 means that no period is open.
ClosedYear closedYear(db::Connection &c, int year) {
    ClosedYear r;
    const db::Recordset rs =
        c.query(QStringLiteral("SELECT bFlag_Qv FROM Dz_mend WHERE iYear = ? AND iPeriod = 12 AND bFlag_Qv = 1"), {year});
    if (rs.isEmpty()) return r;
    r.closed = true;
    const QVariant m = c.scalar(QStringLiteral("SELECT MIN(iYear) AS iyear FROM Dz_mend WHERE bFlag_Qv = 0"));
    r.earliestOpenYear = m.isNull() ? 0 : m.toInt();
    return r;
}

namespace {

QString cell(const QHash<QString, QString> &cells, const QString &key) {
    // A hash lookup is case-sensitive, so the cells are walked instead. A key that isn't there
    // reads the same as an empty cell.
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0) return it.value();
    return {};
}

// Empty cells must be stored as NULL, because copyCondition() looks for them with IS NULL.
QVariant bound(const QString &text) { return isEmptyCell(text) ? db::nullParam() : QVariant(text); }

// The 24 written columns, in the copy test's order: cRdCode, cDepCode, cInvCCode, accounts.
QStringList copyColumns() {
    QStringList cols = {QStringLiteral("cRdCode"), QStringLiteral("cDepCode"), QStringLiteral("cInvCCode")};
    return cols + accountColumns();
}

// "col IS NULL" for an empty cell, else "col = ?" with the text bound.
QString copyCondition(const QHash<QString, QString> &cells, db::Params &params) {
    // In SQL "= NULL" is never true, so empty cells need a term of their own. Only filled cells
    // add a parameter: with just cRdCode filled, the 24 terms bind one value. The caller must
    // place its own parameters before or after these to match the statement.
    QStringList terms;
    for (const QString &col : copyColumns()) {
        const QString v = cell(cells, col);
        if (isEmptyCell(v)) {
            terms << col + QStringLiteral(" IS NULL");
        } else {
            terms << col + QStringLiteral(" = ?");
            params << v;
        }
    }
    return terms.join(QStringLiteral(" AND "));
}

// Compares the three key columns only, over the whole year and not just the row being saved. GROUP
// BY treats nulls as equal, so two rows with the same department and no other key are found.
bool yearHasDuplicates(db::Connection &c, int year) {
    const db::Recordset rs = c.query(QStringLiteral("SELECT cDepCode, cRdCode, cInvCCode FROM Qv_OppHead WHERE iYear = ?\r\n"
                                                    "GROUP BY cDepCode, cRdCode, cInvCCode HAVING COUNT(*) > 1"),
                                     {year});
    return rs.RecordCount() >= 1;
}

} // namespace

// An empty AutoID cell means a new row, otherwise the row with that id is updated. Refusals come
// back as an outcome, and database errors are caught and returned as text. Each return inside the
// transaction comes before the commit, so nothing of a refused save remains.
SaveResult saveRow(db::Connection &c, int year, const QHash<QString, QString> &cells) {
    SaveResult r;
    const QString idText = cell(cells, QStringLiteral("AutoID"));
    r.autoId = idText;
    bool allEmpty = true;
    // One filled key is enough, and spaces alone don't count as filled.
    for (const QString &k : keyColumns())
        if (!cell(cells, k).trimmed().isEmpty()) allEmpty = false;
    if (allEmpty) {
        r.outcome = SaveOutcome::NoKeys;
        return r;
    }
    bool updating = !idText.isEmpty();
    qint64 id = 0;
    if (updating) {
        bool ok = false;
        id = idText.trimmed().toLongLong(&ok);
        // An id that isn't a number can't match a row, so it is reported as missing without asking
        // the database.
        if (!ok) {
            r.outcome = SaveOutcome::Missing;
            return r;
        }
    }
    try {
        db::Transaction t(c);
        // The year's saves queue here, so the duplicate scan below sees every save committed
        // before it (under PostgreSQL's read committed two saves would not see each other).
        db::takeLockRow(c, QStringLiteral("Qv_OppHead.") + QString::number(year));
        if (updating) {
            if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Qv_OppHead WHERE iYear = ? AND AutoID = ?"), {year, id}).toInt() == 0) {
                r.outcome = SaveOutcome::Missing;
                return r;  // the guard rolls back
            }
            db::Params p;
            const QString cond = copyCondition(cells, p);
            // The year and id follow the cell values because their marks stand at the end of the
            // statement. The insert branch below starts with the year for the same reason.
            p << year << id;
            // The row itself is left out by its id; otherwise saving it unchanged would find it as
            // its own copy.
            if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Qv_OppHead WHERE ") + cond +
                             QStringLiteral(" AND iYear = ? AND AutoID <> ?"),
                         p)
                    .toInt() > 0) {
                r.outcome = SaveOutcome::Copy;
                return r;
            }
            QStringList sets;
            db::Params up;
            // All 24 columns are written, so a cell that was emptied sets its column to NULL.
            for (const QString &col : copyColumns()) {
                sets << col + QStringLiteral(" = ?");
                up << bound(cell(cells, col));
            }
            up << id;
            c.execute(QStringLiteral("UPDATE Qv_OppHead SET ") + sets.join(QStringLiteral(",\r\n")) +
                          QStringLiteral("\r\nWHERE AutoID = ?"),
                      up);
        } else {
            db::Params p{year};
            const QString cond = copyCondition(cells, p);
            if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM Qv_OppHead WHERE iYear = ? AND ") + cond, p).toInt() > 0) {
                r.outcome = SaveOutcome::Copy;
                return r;
            }
            const QStringList cols = QStringList{QStringLiteral("cDepCode"), QStringLiteral("cRdCode"), QStringLiteral("cInvCCode")} +
                                     accountColumns();
            db::Params ins;
            // Values are taken in the order of cols, which also gives the column text, so the two
            // stay in step. The year comes last in both, which makes 25 marks.
            for (const QString &col : cols) ins << bound(cell(cells, col));
            ins << year;
            QStringList marks;
            for (int i = 0; i < ins.size(); ++i) marks << QStringLiteral("?");
            id = c.insertReturningId(QStringLiteral("INSERT INTO Qv_OppHead (") + cols.join(QLatin1Char(',')) +
                                         QStringLiteral(",iYear)\r\nVALUES (") + marks.join(QLatin1Char(',')) +
                                         QStringLiteral(") RETURNING AutoID"),
                                     ins);
        }
        // The scan runs inside the transaction, so it counts the row just written.
        if (yearHasDuplicates(c, year)) {
            r.outcome = SaveOutcome::Duplicate;
            // The new row is rolled back, so no id may reach the caller. An update keeps the id it
            // came with.
            if (!updating) r.autoId.clear();
            return r;
        }
        t.commit();
        // Set only after the commit, so a commit that throws can't report a new id.
        r.autoId = QString::number(id);
        r.outcome = SaveOutcome::Saved;
    } catch (const db::DbError &e) {
        r.outcome = SaveOutcome::Error;
        r.error = e.text();
        if (!updating) r.autoId.clear();
    }
    return r;
}

// Returns false only on a database error. An id that isn't a number, or a row that is already
// gone, deletes nothing and still returns true. error may be null and is written only on failure.
bool deleteRow(db::Connection &c, int year, const QString &autoIdText, QString *error) {
    bool ok = false;
    const qint64 id = autoIdText.trimmed().toLongLong(&ok);
    try {
        db::Transaction t(c);
        if (ok) c.execute(QStringLiteral("DELETE FROM Qv_OppHead WHERE AutoID = ? AND iYear = ?"), {id, year});
        t.commit();
    } catch (const db::DbError &e) {
        if (error) *error = e.text();
        return false;
    }
    return true;
}

// checkedSort goes in as plain text, so it must come from checkedSortText(). Wrapping the list
// lets the sort use its output names, where cDepCode alone would be ambiguous between the joined
// tables. AutoID at the end gives rows with equal sort values a fixed order: "cRdName DESC"
// becomes "cRdName DESC, AutoID". The wrapper adds no marks, so listParams() still fits.
QString orderedListSql(const QString &listSql, const QString &checkedSort) {
    return QStringLiteral("SELECT * FROM (") + listSql + QStringLiteral(") AA ORDER BY ") +
           (checkedSort.isEmpty() ? QStringLiteral("AutoID") : checkedSort + QStringLiteral(", AutoID"));
}

} // namespace ledgerwick::oppacc
