#include "opening/FcspStore.h"

#include "common/modRights.h"
#include "db/DbError.h"

#include <QHash>

#include <pugixml.hpp>

#include <sstream>

namespace fcsp {

namespace {

const QString kConsignmentPrefix = QStringLiteral("委托");

// The 18 account joins of the column-set shape: alias, the table that holds the code, its column.
struct AccountJoin {
    const char *alias;
    const char *table;
};
const AccountJoin kAccountJoins[] = {
    {"InvStdCode", "Qv_EnSubsidiary_STSub"},        {"LaborStdCode", "Qv_EnSubsidiary_STSub"},
    {"ManuFixCode", "Qv_EnSubsidiary_STSub"},       {"ManuVarCode", "Qv_EnSubsidiary_STSub"},
    {"OmCode", "Qv_EnSubsidiary_STSub"},            {"InvPriceDifCode", "bw_CO_EnSubsidiary"},
    {"InvQuanDifCode", "bw_CO_EnSubsidiary"},       {"LbrQuanDifCode", "bw_CO_EnSubsidiary"},
    {"LbrPriceDifCode", "bw_CO_EnSubsidiary"},      {"ManuFixQuanDifCode", "bw_CO_EnSubsidiary"},
    {"ManuFixPriceDifCode", "bw_CO_EnSubsidiary"},  {"ManuVarQuanDifCode", "bw_CO_EnSubsidiary"},
    {"ManuVarPriceDifCode", "bw_CO_EnSubsidiary"},  {"OmCostDifCode", "bw_CO_EnSubsidiary"},
    {"SemiLbrDifCode", "bw_CO_EnSubsidiary"},       {"SemiManuFixDifCode", "bw_CO_EnSubsidiary"},
    {"SemiManuVarDifCode", "bw_CO_EnSubsidiary"},   {"SemiOmDifCode", "bw_CO_EnSubsidiary"},
};

// The joins both shapes share after the ledger and the split (the account joined on cOutHead).
QString archiveJoins() {
    return QStringLiteral(
        " LEFT JOIN Inventory ON Qv_EnSubsidiary.cInvCode = Inventory.cInvCode\r\n"
        " LEFT JOIN Warehouse ON Qv_EnSubsidiary.cWhCode = Warehouse.cWhCode\r\n"
        " LEFT JOIN Rd_Style ON Qv_EnSubsidiary.cRdCode = Rd_Style.cRdCode\r\n"
        " LEFT JOIN Customer ON Qv_EnSubsidiary.cCusCode = Customer.cCusCode\r\n"
        " LEFT JOIN Department ON Qv_EnSubsidiary.cAccDep = Department.cDepCode\r\n"
        " LEFT JOIN Person ON Qv_EnSubsidiary.cPersonCode = Person.cPersonCode\r\n"
        " LEFT JOIN Code ON Qv_EnSubsidiary.cOutHead = Code.cCode AND Qv_EnSubsidiary.iYear = Code.iYear\r\n"
        " LEFT JOIN ComputationUnit ON Inventory.cComunitCode = ComputationUnit.cComunitCode\r\n");
}

// A standard-cost view row matches when each of its free items is empty or the row's.
QString freeItemJoin() {
    QString s = QStringLiteral(" LEFT JOIN InvCheckFreeQv870 ON InvCheckFreeQv870.cInvCode = Inventory.cInvCode");
    for (int i = 1; i <= 10; ++i)
        s += QStringLiteral(" AND (COALESCE(InvCheckFreeQv870.cFree%1, '') = '' OR Qv_EnSubsidiary.cFree%1 = InvCheckFreeQv870.cFree%1)")
                 .arg(i);
    return s + QStringLiteral("\r\n");
}

void append(Statement &to, const QString &sql, const db::Params &values = {}) {
    to.sql += sql;
    to.values += values;
}

// WHERE of both shapes: openings, rights, the user's conditions.
void appendWhere(Statement &st, const Filter &f) {
    append(st, QStringLiteral(" WHERE Qv_EnSubsidiary.iMonth = 0\r\n"));
    const Statement rights = RightsConditions();
    append(st, rights.sql, rights.values);
    const Statement cond = Conditions(f);
    append(st, QStringLiteral(" AND ") + cond.sql + QStringLiteral("\r\n"), cond.values);
}

// key -> expression of the column-set shape, in the default order.
const QVector<QPair<QString, QString>> &offered() {
    static const QVector<QPair<QString, QString>> list = [] {
        QVector<QPair<QString, QString>> l;
        auto add = [&l](const QString &key, const QString &expr) { l.append({key, expr}); };
        const QString e = QStringLiteral("Qv_EnSubsidiary.");
        for (const char *k : {"cVouCode", "dVouDate", "cBusType", "cInvCode"}) add(QString::fromLatin1(k), e + QString::fromLatin1(k));
        add(QStringLiteral("cInvName"), QStringLiteral("Inventory.cInvName"));
        add(QStringLiteral("cInvAddCode"), QStringLiteral("Inventory.cInvAddCode"));
        add(QStringLiteral("cInvStd"), QStringLiteral("Inventory.cInvStd"));
        add(QStringLiteral("cInvM_Unit"), QStringLiteral("ComputationUnit.cComUnitName"));
        for (int i = 1; i <= 10; ++i) add(QStringLiteral("cFree%1").arg(i), e + QStringLiteral("cFree%1").arg(i));
        add(QStringLiteral("cWhName"), QStringLiteral("Warehouse.cWhName"));
        add(QStringLiteral("cCusName"), QStringLiteral("Customer.cCusName"));
        add(QStringLiteral("cDepName"), QStringLiteral("Department.cDepName"));
        add(QStringLiteral("cPersonName"), QStringLiteral("Person.cPersonName"));
        add(QStringLiteral("iAoutQuantity"), e + QStringLiteral("iAOutQuantity"));
        add(QStringLiteral("iAInQuantity"), e + QStringLiteral("iAInQuantity"));
        add(QStringLiteral("iAInPrice"), e + QStringLiteral("iAInPrice"));
        add(QStringLiteral("iInCost"), e + QStringLiteral("iInCost"));
        add(QStringLiteral("cOutHead"), e + QStringLiteral("cOutHead"));
        add(QStringLiteral("cCode_name"), QStringLiteral("Code.cCode_Name"));
        for (int i = 0; i < 5; ++i) {
            add(StdUnitKeys()[i], QStringLiteral("Qv_EnSubsidiary_STSub.") + StdUnitKeys()[i]);
            add(StdAmountKeys()[i], QStringLiteral("Qv_EnSubsidiary_STSub.") + StdAmountKeys()[i]);
            add(StdAccountPairs()[i].first, QStringLiteral("Qv_EnSubsidiary_STSub.") + StdAccountPairs()[i].first);
            add(StdAccountPairs()[i].second, QString::fromLatin1(kAccountJoins[i].alias) + QStringLiteral(".cCode_Name"));
        }
        for (const KeyPair &p : DifPairs()) {
            const QString amount = QStringLiteral("bw_CO_EnSubsidiary.") + p.second;
            // per unit of the shipped quantity; a row without quantity shows the amount
            add(p.first, QStringLiteral("CASE WHEN COALESCE(Qv_EnSubsidiary.iAOutQuantity, 0) = 0 THEN %1 "
                                        "ELSE %1 * 1.0 / Qv_EnSubsidiary.iAOutQuantity END")
                             .arg(amount));
            add(p.second, amount);
        }
        for (int i = 0; i < DifAccountPairs().size(); ++i) {
            add(DifAccountPairs()[i].first, QStringLiteral("bw_CO_EnSubsidiary.") + DifAccountPairs()[i].first);
            add(DifAccountPairs()[i].second, QString::fromLatin1(kAccountJoins[5 + i].alias) + QStringLiteral(".cCode_Name"));
        }
        add(QStringLiteral("cMemo"), e + QStringLiteral("cMemo"));
        add(QStringLiteral("AutoID"), e + QStringLiteral("AutoID"));
        return l;
    }();
    return list;
}

QString offeredExpression(const QString &key) {
    for (const auto &p : offered())
        if (p.first.compare(key, Qt::CaseInsensitive) == 0) return p.second;
    return {};
}

QString canonicalKey(const QString &key) {
    for (const auto &p : offered())
        if (p.first.compare(key, Qt::CaseInsensitive) == 0) return p.first;
    return {};
}

} // namespace

QString ColumnSetKey(int mode, bool standardCost) {
    if (standardCost) return isConsignment(mode) ? QStringLiteral("Qv1219") : QStringLiteral("Qv1218");
    return isConsignment(mode) ? QStringLiteral("Qv1217") : QStringLiteral("Qv1216");
}

const QVector<KeyPair> &StdAccountPairs() {
    static const QVector<KeyPair> l = {{QStringLiteral("cInvStdCode"), QStringLiteral("cInvStdName")},
                                       {QStringLiteral("cLaborStdCode"), QStringLiteral("cLaborStdName")},
                                       {QStringLiteral("cManuFixCode"), QStringLiteral("cManuFixName")},
                                       {QStringLiteral("cManuVarCode"), QStringLiteral("cManuVarName")},
                                       {QStringLiteral("cOmCode"), QStringLiteral("cOmName")}};
    return l;
}

const QVector<KeyPair> &DifAccountPairs() {
    static const QVector<KeyPair> l = [] {
        QVector<KeyPair> v;
        for (const char *k : {"InvPriceDif", "InvQuanDif", "LbrQuanDif", "LbrPriceDif", "ManuFixQuanDif", "ManuFixPriceDif",
                              "ManuVarQuanDif", "ManuVarPriceDif", "OmCostDif", "SemiLbrDif", "SemiManuFixDif", "SemiManuVarDif",
                              "SemiOmDif"})
            v.append({QStringLiteral("c%1Code").arg(QLatin1String(k)), QStringLiteral("c%1Name").arg(QLatin1String(k))});
        return v;
    }();
    return l;
}

const QVector<KeyPair> &DifPairs() {
    static const QVector<KeyPair> l = [] {
        QVector<KeyPair> v;
        for (const char *k : {"fInvPriceDif", "fInvQuanDif", "fLbrPriceDif", "fLbrQuanDif", "fLbrSemiDif", "fManuFixQuanDif",
                              "fManuFixPriceDif", "fSemiManuFixDif", "fManuVarQuanDif", "fManuVarPriceDif", "fSemiManuVarDif",
                              "fOmCostDif", "fSemiOmDif"})
            v.append({QLatin1String(k) + QStringLiteral("Cost"), QLatin1String(k)});
        return v;
    }();
    return l;
}

const QStringList &StdUnitKeys() {
    static const QStringList l = {QStringLiteral("fInvStdCost"), QStringLiteral("fLaborStdCost"), QStringLiteral("fManuFixCost"),
                                  QStringLiteral("fManuVarCost"), QStringLiteral("fOmCost")};
    return l;
}

const QStringList &StdAmountKeys() {
    static const QStringList l = {QStringLiteral("fInvStdPrice"), QStringLiteral("fLaborStdPrice"), QStringLiteral("fManuFixPrice"),
                                  QStringLiteral("fManuVarPrice"), QStringLiteral("fOmPrice")};
    return l;
}

QStringList OfferedKeys() {
    QStringList keys;
    for (const auto &p : offered()) keys << p.first;
    return keys;
}

bool IsOfferedKey(const QString &key) { return !canonicalKey(key.trimmed()).isEmpty(); }

Statement Conditions(const Filter &f) {
    QStringList parts;
    db::Params values;
    if (f.warehouses.isEmpty()) {
        parts << QStringLiteral("1 = 0");
    } else {
        QStringList marks;
        for (const QString &wh : f.warehouses) {
            marks << QStringLiteral("?");
            values << wh;
        }
        parts << QStringLiteral("Qv_EnSubsidiary.cWhCode IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    auto add = [&](const QString &sql, const QVariant &v) {
        parts << sql;
        values << v;
    };
    if (!f.invClass.trimmed().isEmpty())
        add(QStringLiteral("Inventory.cInvCCode LIKE ? ESCAPE '\\'"), db::likeStartsWith(f.invClass.trimmed()));
    if (!f.invFrom.trimmed().isEmpty()) add(QStringLiteral("Qv_EnSubsidiary.cInvCode >= ?"), f.invFrom.trimmed());
    if (!f.invTo.trimmed().isEmpty()) add(QStringLiteral("Qv_EnSubsidiary.cInvCode <= ?"), f.invTo.trimmed());
    if (!f.cusClass.trimmed().isEmpty())
        add(QStringLiteral("Customer.cCCCode LIKE ? ESCAPE '\\'"), db::likeStartsWith(f.cusClass.trimmed()));
    if (!f.cusFrom.trimmed().isEmpty()) add(QStringLiteral("Customer.cCusCode >= ?"), f.cusFrom.trimmed());
    if (!f.cusTo.trimmed().isEmpty()) add(QStringLiteral("Customer.cCusCode <= ?"), f.cusTo.trimmed());
    if (isConsignment(f.mode)) {
        // the test the fetch and the deletion use, so every row they see is listed
        add(QStringLiteral("substr(COALESCE(Qv_EnSubsidiary.cBusType, ''), 1, 2) = ?"), kConsignmentPrefix);
    } else if (f.salesAsShipped) {
        parts << QStringLiteral("Qv_EnSubsidiary.cBusType IN (?, ?)");
        values << QStringLiteral("普通销售") << QStringLiteral("分期收款");
    } else {
        add(QStringLiteral("Qv_EnSubsidiary.cBusType = ?"), QStringLiteral("分期收款"));
    }
    if (f.year != 0) add(QStringLiteral("Qv_EnSubsidiary.iYear = ?"), f.year);
    return {parts.join(QStringLiteral(" AND ")), values};
}

Statement RightsConditions() {
    Statement st;
    const struct {
        const char *field, *kind;
    } asks[] = {{"Qv_EnSubsidiary.cWhCode", "仓库"}, {"Qv_EnSubsidiary.cAccDep", "部门"}, {"Inventory.iid", "存货"}};
    for (const auto &a : asks) {
        const ledgerwick::SqlCondition c = ledgerwick::GetRightWhere(QString::fromLatin1(a.field), QString::fromUtf8(a.kind), false);
        if (!c.isEmpty()) append(st, QStringLiteral(" AND ") + c.sql, c.values);
    }
    return st;
}

Statement FixedListStatement(const Filter &f, int quanDec, int priceDec) {
    const QString e = QStringLiteral("Qv_EnSubsidiary.");
    QStringList cols;
    db::Params values;
    // texts of n decimals, as the list shows them
    auto text = [&](const QString &expr, const QString &as, std::optional<int> dec) {
        if (dec) {
            cols << QStringLiteral("ltrim(str(%1, 20, CAST(? AS INTEGER))) AS %2").arg(expr, as);
            values << *dec;
        } else {
            cols << QStringLiteral("ltrim(str(%1, 20, 2)) AS %2").arg(expr, as);
        }
    };
    for (const char *k : {"cVouCode", "dVouDate", "cInvCode"}) cols << e + QLatin1String(k) + QStringLiteral(" AS ") + QLatin1String(k);
    cols << QStringLiteral("Inventory.cInvName AS cInvName") << QStringLiteral("Inventory.cInvAddCode AS cInvAddCode")
         << QStringLiteral("Inventory.cInvStd AS cInvStd") << QStringLiteral("ComputationUnit.cComUnitName AS cInvM_Unit");
    for (int i = 1; i <= 10; ++i) cols << e + QStringLiteral("cFree%1 AS cFree%1").arg(i);
    for (int i = 1; i <= 16; ++i) cols << QStringLiteral("Inventory.cInvDefine%1 AS cInvDefine%1").arg(i);
    text(e + QStringLiteral("iAOutQuantity"), QStringLiteral("iAoutQuantity"), quanDec);
    text(e + QStringLiteral("iAOutQuantity * ST.fInvStdCost"), QStringLiteral("iAOutPrice"), std::nullopt);
    text(e + QStringLiteral("iAOutQuantity * ST.fLaborStdCost"), QStringLiteral("fOutLaborStdCostE"), std::nullopt);
    text(e + QStringLiteral("iAOutQuantity * ST.fManuFixCost"), QStringLiteral("fOutManuFixStdCostE"), std::nullopt);
    text(e + QStringLiteral("iAOutQuantity * ST.fManuVarCost"), QStringLiteral("fOutManuVarStdCostE"), std::nullopt);
    text(e + QStringLiteral("iAOutQuantity * ST.fOmCost"), QStringLiteral("fOutOmCostE"), std::nullopt);
    text(QStringLiteral("COALESCE(Qv_EnSubsidiary.iAOutQuantity, 0) - COALESCE(Qv_EnSubsidiary.iAInQuantity, 0)"),
         QStringLiteral("JsQuantity"), quanDec);
    for (const char *k : {"MatilCostE", "LaborStdCostE", "ManuFixStdCostE", "ManuVarStdCostE", "OmCostE"})
        text(e + QLatin1String(k), QLatin1String(k), std::nullopt);
    text(e + QStringLiteral("iInCost"), QStringLiteral("iInCost"), priceDec);
    text(e + QStringLiteral("iAInQuantity"), QStringLiteral("iAInQuantity"), quanDec);
    for (const char *k : {"MatilCostE1", "LaborStdCostE1", "ManuFixStdCostE1", "ManuVarStdCostE1", "OmCostE1"})
        text(e + QLatin1String(k), QLatin1String(k), std::nullopt);
    for (const char *k : {"cOiqtCost", "imaterialfeeDif", "fLaborCostEffRateDif", "fLaborCostRateDif", "fManuFixCostEffRateDif",
                          "fManuFixCostRateDif", "fManuVarCostEffRateDif", "fManuVarCostRateDif", "fOmCostEDif"})
        cols << e + QLatin1String(k) + QStringLiteral(" AS ") + QLatin1String(k);
    cols << QStringLiteral("Warehouse.cWhName AS cWhName") << QStringLiteral("Customer.cCusName AS cCusName")
         << QStringLiteral("Department.cDepName AS cDepName") << QStringLiteral("Person.cPersonName AS cPersonName");
    cols << e + QStringLiteral("cItemCName AS citemCname") << e + QStringLiteral("cName AS cName")
         << e + QStringLiteral("cOutHead AS cOutHead") << QStringLiteral("Code.cCode_Name AS cCode_name") << e + QStringLiteral("cMemo AS cMemo");
    for (int i = 1; i <= 16; ++i) cols << e + QStringLiteral("cDefine%1 AS cDefine%1").arg(i);
    for (int i = 22; i <= 37; ++i) cols << e + QStringLiteral("cDefine%1 AS cDefine%1").arg(i);
    cols << e + QStringLiteral("AutoID AS Autoid");

    Statement st;
    append(st, QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral("\r\n"), values);
    append(st, QStringLiteral(
                   " FROM Qv_EnSubsidiary\r\n"
                   " INNER JOIN (SELECT iQvEnSubID, SUM(fInvStdCost) AS fInvStdCost, SUM(fLaborStdCost) AS fLaborStdCost,"
                   " SUM(fManuFixCost) AS fManuFixCost, SUM(fManuVarCost) AS fManuVarCost, SUM(fOmCost) AS fOmCost"
                   " FROM Qv_EnSubsidiary_STSub GROUP BY iQvEnSubID) ST ON Qv_EnSubsidiary.AutoID = ST.iQvEnSubID\r\n"));
    append(st, archiveJoins() + freeItemJoin());
    appendWhere(st, f);
    return st;
}

Statement ColumnSetListStatement(const Filter &f, const QStringList &selectKeys, const QString &orderText) {
    QStringList cols;
    bool hasId = false;
    for (const QString &raw : selectKeys) {
        const QString key = canonicalKey(raw.trimmed());
        if (key.isEmpty()) continue;  // not a column of this statement
        hasId = hasId || key == QLatin1String("AutoID");
        cols << offeredExpression(key) + QStringLiteral(" AS ") + key;
    }
    // editing needs the row's id whatever the user's set shows
    if (!hasId) cols << QStringLiteral("Qv_EnSubsidiary.AutoID AS AutoID");

    Statement st;
    append(st, QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral("\r\n"));
    append(st, QStringLiteral(" FROM Qv_EnSubsidiary\r\n"
                              " LEFT JOIN Qv_EnSubsidiary_STSub ON Qv_EnSubsidiary.AutoID = Qv_EnSubsidiary_STSub.iQvEnSubID\r\n"
                              " LEFT JOIN bw_CO_EnSubsidiary ON Qv_EnSubsidiary.AutoID = bw_CO_EnSubsidiary.iQvSubID\r\n"));
    const int year = f.year;
    for (const AccountJoin &j : kAccountJoins) {
        const QString alias = QString::fromLatin1(j.alias);
        append(st, QStringLiteral(" LEFT JOIN Code %1 ON %2.c%1 = %1.cCode AND %1.iYear = ?\r\n").arg(alias, QLatin1String(j.table)), {year});
    }
    append(st, archiveJoins() + freeItemJoin());
    appendWhere(st, f);

    // the column set's order, each item one of the statement's keys
    QStringList order;
    for (const QString &item : orderText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList words = item.simplified().split(QLatin1Char(' '));
        const QString key = canonicalKey(words.value(0));
        if (key.isEmpty() || words.size() > 2) continue;
        const QString dir = words.value(1).toUpper();
        if (!dir.isEmpty() && dir != QLatin1String("ASC") && dir != QLatin1String("DESC")) continue;
        order << offeredExpression(key) + (dir.isEmpty() ? QString() : QLatin1Char(' ') + dir);
    }
    if (!order.isEmpty()) append(st, QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")));
    return st;
}

QString SetCanModifyinfo(const QString &xml) {
    pugi::xml_document doc;
    const QByteArray utf8 = xml.toUtf8();
    if (!doc.load_buffer(utf8.constData(), size_t(utf8.size())))
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("unreadable column format"));
    for (const pugi::xpath_node &n : doc.select_nodes("//Data/*")) {
        pugi::xml_node col = n.node();
        if (QString::fromUtf8(col.attribute("cFld").value()).toLower() != QLatin1String("couthead")) continue;
        pugi::xml_attribute a = col.attribute("CanModify");
        if (!a) a = col.append_attribute("CanModify");
        a.set_value("1");
    }
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return QString::fromStdString(out.str());
}

bool HasOpeningRows(db::Connection &c, int year, int mode) {
    const QString test = isConsignment(mode) ? QStringLiteral("=") : QStringLiteral("<>");
    const db::Recordset rs = c.query(QStringLiteral("SELECT AutoID FROM Qv_EnSubsidiary WHERE iYear = ? AND iMonth = 0"
                                                    " AND substr(COALESCE(cBusType, ''), 1, 2) %1 ? LIMIT 1")
                                         .arg(test),
                                     {year, kConsignmentPrefix});
    return !rs.isEmpty();
}

void AddMissingStdCostRows(db::Connection &c, int year) {
    QString freeMatch;
    for (int k = 1; k <= 10; ++k)
        freeMatch += QStringLiteral(" AND COALESCE(p.Free%1, '') = CASE WHEN i.bConfigFree%1 = 1 THEN COALESCE(e.cFree%1, '') ELSE '' END")
                         .arg(k);
    db::Transaction tx(c);
    c.execute(QStringLiteral("INSERT INTO bw_CO_EnSubsidiary (iQvSubID, iPeriod, iPartID)"
                             " SELECT x.AutoID, x.iYear * 100, x.PartId FROM ("
                             "  SELECT e.AutoID, e.iYear, (SELECT MIN(p.PartId) FROM bas_part p WHERE p.InvCode = e.cInvCode%1) AS PartId"
                             "  FROM Qv_EnSubsidiary e JOIN Inventory i ON i.cInvCode = e.cInvCode"
                             "  WHERE e.iYear = ? AND e.iMonth = 0"
                             "  AND NOT EXISTS (SELECT 1 FROM bw_CO_EnSubsidiary b WHERE b.iQvSubID = e.AutoID)) x"
                             " WHERE x.PartId IS NOT NULL")
                  .arg(freeMatch),
              {year});
    c.execute(QStringLiteral("INSERT INTO Qv_EnSubsidiary_STSub (iQvEnSubID, dCreateDate)"
                             " SELECT e.AutoID, CURRENT_TIMESTAMP FROM Qv_EnSubsidiary e"
                             " WHERE e.iYear = ? AND e.iMonth = 0"
                             " AND NOT EXISTS (SELECT 1 FROM Qv_EnSubsidiary_STSub s WHERE s.iQvEnSubID = e.AutoID)"),
              {year});
    tx.commit();
}

RowCodes ReadRowCodes(db::Connection &c, qint64 autoId) {
    const db::Recordset rs =
        c.query(QStringLiteral("SELECT cWhCode, cAccDep, cInvCode FROM Qv_EnSubsidiary WHERE AutoID = ?"), {autoId});
    RowCodes codes;
    if (rs.isEmpty()) return codes;
    codes.found = true;
    codes.warehouse = rs.at(0, 0).toString().trimmed();
    codes.department = rs.at(0, 1).toString().trimmed();
    codes.inventory = rs.at(0, 2).toString().trimmed();
    return codes;
}

namespace {

QVariant codeParam(const QString &code) { return code.trimmed().isEmpty() ? db::nullParam() : QVariant(code.trimmed()); }

bool hasKey(const QVector<KeyPair> &pairs, const QString &key, bool second) {
    for (const KeyPair &p : pairs)
        if ((second ? p.second : p.first) == key) return true;
    return false;
}

} // namespace

void StoreOutHead(db::Connection &c, qint64 autoId, const QString &code) {
    db::Transaction tx(c);
    c.execute(QStringLiteral("UPDATE Qv_EnSubsidiary SET cOutHead = ? WHERE AutoID = ?"), {codeParam(code), autoId});
    tx.commit();
}

void StoreStdAccount(db::Connection &c, qint64 autoId, const QString &codeKey, const QString &code, bool standardCost) {
    if (!hasKey(standardCost ? StdAccountPairs() : DifAccountPairs(), codeKey, false))
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("not an account column of the split: ") + codeKey);
    const QString sql = standardCost ? QStringLiteral("UPDATE Qv_EnSubsidiary_STSub SET %1 = ? WHERE iQvEnSubID = ?")
                                     : QStringLiteral("UPDATE bw_CO_EnSubsidiary SET %1 = ? WHERE iQvSubID = ?");
    db::Transaction tx(c);
    c.execute(sql.arg(codeKey), {codeParam(code), autoId});
    tx.commit();
}

void StoreDifference(db::Connection &c, qint64 autoId, const QString &amountKey, std::optional<double> amount, int year,
                     int priceDec) {
    if (!hasKey(DifPairs(), amountKey, true))
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("not a variance column: ") + amountKey);
    db::Transaction tx(c);
    c.execute(QStringLiteral("UPDATE bw_CO_EnSubsidiary SET %1 = ? WHERE iQvSubID = ?").arg(amountKey),
              {amount ? QVariant(*amount) : db::nullParam(), autoId});
    ReCalcInPrice(c, autoId, year, priceDec);
    tx.commit();
}

void ReCalcInPrice(db::Connection &c, qint64 autoId, int year, int priceDec) {
    QStringList parts;
    for (const QString &k : StdAmountKeys()) parts << QStringLiteral("COALESCE(s.%1, 0)").arg(k);
    for (const KeyPair &p : DifPairs()) parts << QStringLiteral("COALESCE(b.%1, 0)").arg(p.second);
    const QString split = QStringLiteral(" FROM Qv_EnSubsidiary_STSub s JOIN bw_CO_EnSubsidiary b ON b.iQvSubID = s.iQvEnSubID"
                                         " WHERE s.iQvEnSubID = Qv_EnSubsidiary.AutoID");
    c.execute(QStringLiteral("UPDATE Qv_EnSubsidiary SET iAInPrice = (SELECT %1%2 ORDER BY s.AutoID LIMIT 1)"
                             " WHERE AutoID = ? AND iYear = ? AND iMonth = 0 AND EXISTS (SELECT 1%2)")
                  .arg(parts.join(QStringLiteral(" + ")), split),
              {autoId, year});
    c.execute(QStringLiteral("UPDATE Qv_EnSubsidiary SET iCalPrice = iAInPrice,"
                             " iInCost = CASE WHEN COALESCE(iAInQuantity, 0) = 0 THEN iAInPrice"
                             " ELSE round(iAInPrice * 1.0 / iAInQuantity, ?) END,"
                             " iCalUnitCost = CASE WHEN COALESCE(iAInQuantity, 0) = 0 THEN iAInPrice"
                             " ELSE round(iAInPrice * 1.0 / iAInQuantity, ?) END"
                             " WHERE AutoID = ? AND iYear = ? AND iMonth = 0"),
              {priceDec, priceDec, autoId, year});
}

} // namespace fcsp
