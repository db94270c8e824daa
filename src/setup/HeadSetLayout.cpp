/*
 * Describes the account set-up grid from one table of code and name pairs and derives the rest
 * from it: the field keys, the keys hidden without the split, and the list query with one join per
 * pair. orderedListQuery wraps that query and adds a sort that checkedSort has compared with the
 * field keys. The statement has to be run with the values of yearParams, whose count follows the
 * same table. Only the column list for inserts is written out separately and must be kept in step
 * by hand.
 */
#include "setup/HeadSetLayout.h"

#include <QRegularExpression>
#include <QVariant>

namespace ledgerwick::headset {

// Each entry gives the account column of Qv_HeadSet, the key under which the account's name is
// shown, the alias of that pair's own join to Code, and whether the pair is hidden without the
// split. Aliases and name keys must be unique, since all of them meet in one statement. A new
// entry adds a join, a year value and two field keys by itself, but still has to be added to
// insertAccountColumns. The list is built once and returned by reference.
const QVector<AccountPair> &accountPairs() {
    static const QVector<AccountPair> pairs = {
    {"cInvHead", "cMatilName", "MatilCode", false},
    {"cLaborStdCostCode", "cLaborStdCostName", "LabCode", false},
    {"cManuFixStdCostCode", "cManuFixStdCostName", "FixCode", false},
    {"cManuVarStdCostCode", "cManuVarStdCostName", "VarCode", false},
    {"cOmCostCode", "cOmCostName", "OmCode", false},
    {"cDifHead", "difCodeName", "cDifCode", true},
    {"imaterialfeeDifCode", "fInvDifName", "fInvDif", true},
    {"fLaborCostEffRateDifCode", "fLaboreffName", "fLaboreff", true},
    {"fLaborCostRateDifCode", "fLaborrateName", "fLaborrate", true},
    {"fSemiLaborDIfCode", "fSemiLaborDIfName", "fSemiLaborDIf", true},
    {"fManuFixCostEffRateDifCode", "fManuFixEffName", "fManuFixEff", true},
    {"fManuFixCostRateDifCode", "fManuFixRateName", "fManuFixRate", true},
    {"fSemiManuFixDIfCode", "fSemiManuFixDIfName", "fSemiManuFixDIf", true},
    {"fManuVarCostEffRateDifCode", "fManuVarEffName", "fManuVarEff", true},
    {"fManuVarCostRateDifCode", "fManuVarRateName", "fManuVarRate", true},
    {"fSemiManuVarDIfCode", "fSemiManuVarDIfName", "fSemiManuVarDIf", true},
    {"fOmCostEDifCode", "fOmCostEDifName", "fOmCostEDif", true},
    {"fSemiOmCostDIfCode", "fSemiOmCostDIfName", "fSemiOmCostDIf", true},
    {"cOutHead", "cMatilName1", "MatilCode1", false},
    {"cLaborStdCostCode1", "cLaborStdCostName1", "LabCode1", false},
    {"cManuFixStdCostCode1", "cManuFixStdCostName1", "FixCode1", false},
    {"cManuVarStdCostCode1", "cManuVarStdCostName1", "VarCode1", false},
    {"cOmCostCode1", "cOmCostName1", "OmCode1", false},
    {"cOiqtCode", "iqtName", "iqtCode", true},
    {"cOutInvDifCode", "cOutInvDifName", "cOutInvDif", true},
    {"cOutLaborCostEffRateDifCode", "cOutLaboreffName", "cOutLaboreff", true},
    {"cOutLaborCostRateDifCode", "cOutLaborrateName", "cOutLaborrate", true},
    {"cOutSemiLaborDIfCode", "cOutSemiLaborDIfName", "cOutSemiLaborDIf", true},
    {"cOutManuFixCostEffRateDifCode", "cOutManuFixEffName", "cOutManuFixEff", true},
    {"cOutManuFixCostRateDifCode", "cOutManuFixRateName", "cOutManuFixRate", true},
    {"cOutSemiManuFixDIfCode", "cOutSemiManuFixDIfName", "cOutSemiManuFixDIf", true},
    {"cOutManuVarCostEffRateDifCode", "cOutManuVarEffName", "cOutManuVarEff", true},
    {"cOutManuVarCostRateDifCode", "cOutManuVarRateName", "cOutManuVarRate", true},
    {"cOutSemiManuVarDIfCode", "cOutSemiManuVarDIfName", "cOutSemiManuVarDIf", true},
    {"cOutOmCostEDifCode", "cOutOmCostEDifName", "cOutOmCostEDif", true},
    {"cOutSemiOmCostDIfCode", "cOutSemiOmCostDIfName", "cOutSemiOmCostDIf", true},
    {"cEnDispHead", "cEnCodeName", "cEnDispCode", false},
    {"cLaborStdCostCode2", "LabCode2Name", "LabCode2", false},
    {"cManuFixStdCostCode2", "FixCode2Name", "FixCode2", false},
    {"cManuVarStdCostCode2", "VarCode2Name", "VarCode2", false},
    {"cOmCostCode2", "iqtCode2Name", "OmCode2", false},
    {"cOiqtCode2", "OmCode2Name", "iqtCode2", true},
    {"cEnInvDifCode", "cEnInvDifName", "cEnInvDif", true},
    {"cEnLaborCostEffRateDifCode", "cEnLaboreffName", "cEnLaboreff", true},
    {"cEnLaborCostRateDifCode", "cEnLaborrateName", "cEnLaborrate", true},
    {"cEnSemiLaborDIfCode", "cEnSemiLaborDIfName", "cEnSemiLaborDIf", true},
    {"cEnManuFixCostEffRateDifCode", "cEnManuFixEffName", "cEnManuFixEff", true},
    {"cEnManuFixCostRateDifCode", "cEnManuFixRateName", "cEnManuFixRate", true},
    {"cEnSemiManuFixDIfCode", "cEnSemiManuFixDIfName", "cEnSemiManuFixDIf", true},
    {"cEnManuVarCostEffRateDifCode", "cEnManuVarEffName", "cEnManuVarEff", true},
    {"cEnManuVarCostRateDifCode", "cEnManuVarRateName", "cEnManuVarRate", true},
    {"cEnSemiManuVarDIfCode", "cEnSemiManuVarDIfName", "cEnSemiManuVarDIf", true},
    {"cEnOmCostEDifCode", "cEnOmCostEDifName", "cEnOmCostEDif", true},
    {"cEnSemiOmCostDIfCode", "cEnSemiOmCostDIfName", "cEnSemiOmCostDIf", true},
    {"czyHead", "czyCodeName", "cZyCode", false},
    };
    return pairs;
}

// The same 55 account columns as in accountPairs(), but in a different order: the cOut and cEn
// groups are split up and the semi columns come at the end. Match the two lists by name, never by
// index.
const QStringList &insertAccountColumns() {
    static const QStringList cols = [] {
        QStringList all = {
            "cInvCCode", "cInvHead", "cLaborStdCostCode", "cManuFixStdCostCode", "cManuVarStdCostCode", "cOmCostCode", "cDifHead", "cOutHead", "cLaborStdCostCode1", "cManuFixStdCostCode1", "cManuVarStdCostCode1", "cOmCostCode1", "cOiqtCode", "cEnDispHead", "czyHead", "imaterialfeeDifCode", "fLaborCostEffRateDifCode", "fLaborCostRateDifCode", "fManuFixCostEffRateDifCode", "fManuFixCostRateDifCode", "fManuVarCostEffRateDifCode", "fManuVarCostRateDifCode", "fOmCostEDifCode", "cOutInvDifCode", "cOutLaborCostEffRateDifCode", "cOutLaborCostRateDifCode", "cOutManuFixCostEffRateDifCode", "cOutManuFixCostRateDifCode", "cOutManuVarCostEffRateDifCode", "cOutManuVarCostRateDifCode", "cOutOmCostEDifCode", "cLaborStdCostCode2", "cManuFixStdCostCode2", "cManuVarStdCostCode2", "cOmCostCode2", "cOiqtCode2", "cEnInvDifCode", "cEnLaborCostEffRateDifCode", "cEnLaborCostRateDifCode", "cEnManuFixCostEffRateDifCode", "cEnManuFixCostRateDifCode", "cEnManuVarCostEffRateDifCode", "cEnManuVarCostRateDifCode", "cEnOmCostEDifCode", "fSemiLaborDIfCode", "fSemiManuFixDIfCode", "fSemiManuVarDIfCode", "fSemiOmCostDIfCode", "cOutSemiLaborDIfCode", "cOutSemiManuFixDIfCode", "cOutSemiManuVarDIfCode", "cOutSemiOmCostDIfCode", "cEnSemiLaborDIfCode", "cEnSemiManuFixDIfCode", "cEnSemiManuVarDIfCode", "cEnSemiOmCostDIfCode", "iYear", 
        };
        // The literal starts with the class code and ends with the year, neither of which is an
        // account column. Both are cut by position, so a new column must go between them.
        all.removeFirst();  // cInvCCode
        all.removeLast();   // iYear
        return all;
    }();
    return cols;
}

// The five plain columns come first, then code and name of each pair in table order, which makes 5
// + 2 * 55 = 115 keys. checkedSort accepts exactly these names, so a key added here also becomes
// sortable and must exist in the result of listQuery.
QStringList fieldKeys() {
    QStringList keys = {QStringLiteral("AutoID"), QStringLiteral("cInvCCode"), QStringLiteral("cinvcname"),
                        QStringLiteral("cInvCode"), QStringLiteral("cWhCode")};
    for (const auto &p : accountPairs()) {
        keys << QString::fromLatin1(p.code) << QString::fromLatin1(p.name);
    }
    return keys;
}

QString fieldList() { return fieldKeys().join(QLatin1Char(',')); }

// Code and name of a pair are listed together, so that hiding them never leaves an account name
// without its code.
QStringList splitOnlyKeys() {
    QStringList keys;
    for (const auto &p : accountPairs()) {
        if (p.hiddenWithoutSplit) keys << QString::fromLatin1(p.code) << QString::fromLatin1(p.name);
    }
    return keys;
}

// Joins Code once for each pair, because every account column of a row needs its own name looked
// up. For the first pair this gives MatilCode.cCode_Name AS cMatilName and a join of Code under
// the alias MatilCode on cInvHead.
QString listQuery() {
    QString sql = QStringLiteral("SELECT ");
    for (const auto &p : accountPairs()) {
        sql += QStringLiteral("%1.cCode_Name AS %2,").arg(QLatin1String(p.alias), QLatin1String(p.name));
    }
    // The joined names end in commas, so this fixed part has to follow them to close the select
    // list.
    sql += QStringLiteral("inventoryclass.cInvCName AS cinvcname, Qv_HeadSet.* FROM Qv_HeadSet\r\n");
    sql += QStringLiteral("LEFT JOIN InventoryClass inventoryclass ON inventoryclass.cInvCCode = Qv_HeadSet.cInvCCode\r\n");
    for (const auto &p : accountPairs()) {
        // The year belongs in the ON clause: a code missing from that year's accounts then leaves
        // the name NULL and the set-up row stays, whereas a test in the WHERE would drop the row.
        // Without it, the same code in another year would match too and repeat the row.
        sql += QStringLiteral("LEFT JOIN Code %1 ON %1.cCode = Qv_HeadSet.%2 AND %1.iYear = ?\r\n")
                   .arg(QLatin1String(p.alias), QLatin1String(p.code));
    }
    sql += QStringLiteral("WHERE Qv_HeadSet.iYear = ?");
    return sql;
}

// One year for each join and one for the closing WHERE, hence the <= in the loop: 55 pairs give 56
// values. They are all equal, so only their number matters.
QVariantList yearParams(int year) {
    QVariantList params;
    params.reserve(accountPairs().size() + 1);
    for (qsizetype i = 0; i <= accountPairs().size(); ++i) params << year;
    return params;
}

// Turns a sort text into an ORDER BY list built solely from known field keys, as column names
// cannot be bound. Case does not matter for the comparison: "czyhead desc, AutoID" becomes
// "czyhead DESC, AutoID", with the typed spelling of the name kept. An empty text returns an empty
// string without being refused, so a caller who needs to tell the two apart must pass refused.
QString checkedSort(const QString &sortText, bool *refused) {
    if (refused) *refused = false;
    const QString text = sortText.trimmed();
    if (text.isEmpty()) return {};
    QStringList keysUpper;
    for (const auto &k : fieldKeys()) keysUpper << k.toUpper();
    // A term is one bare identifier with an optional direction; the anchors rule out anything
    // before or after it, such as brackets, a table prefix or a second word.
    static const QRegularExpression term(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)(?:\\s+(ASC|DESC))?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const auto &part : text.split(QLatin1Char(','))) {
        const auto m = term.match(part.trimmed());
        // One bad term refuses the whole text, and the terms already accepted are dropped with it.
        // A doubled or trailing comma leaves an empty part, which fails the pattern and is refused
        // as well.
        if (!m.hasMatch() || !keysUpper.contains(m.captured(1).toUpper())) {
            if (refused) *refused = true;
            return {};
        }
        out << (m.captured(2).isEmpty() ? m.captured(1) : m.captured(1) + QLatin1Char(' ') + m.captured(2).toUpper());
    }
    return out.join(QStringLiteral(", "));
}

// The list query becomes a derived table so that the sort can use the name aliases and the set-up
// columns alike as plain column names. A refused sort still yields a usable statement, just
// without an order, and sortRefused reports it. The wrapping adds no placeholder, so the values of
// yearParams fit unchanged.
QString orderedListQuery(const QString &sortText, bool *sortRefused) {
    QString sql = QStringLiteral("SELECT * FROM (") + listQuery() + QStringLiteral(") HeadList");
    const QString sort = checkedSort(sortText, sortRefused);
    if (!sort.isEmpty()) sql += QStringLiteral(" ORDER BY ") + sort;
    return sql;
}

} // namespace ledgerwick::headset
