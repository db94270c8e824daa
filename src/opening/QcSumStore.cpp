/*
 * Builds a session's stock opening summary in SQL and reads it back, with a few text helpers
 * beside it. BuildSumTables turns the conditions into a WHERE clause through BuildSumWhere, groups
 * the ledger rows into QCSumTemp1, condenses those into item rows in QCSumTempGJ, and then adds
 * the class rows from the item rows. GetData reads that last table, so a build in the same session
 * has to come first. The names from ReadInvDefNames decide which extra columns both tables get.
 * SQL text and bound values grow side by side, so placeholders and values must stay in the same
 * order.
 */
#include "opening/QcSumStore.h"

#include "common/Session.h"
#include "common/modRights.h"
#include "db/Catalog.h"
#include "db/DbError.h"
#include "opening/QcChecks.h"
#include "options/OptionService.h"

#include <QLocale>

namespace qcsum {

namespace {


// Types of the inventory's user-defined columns, by item number.
QString defineType(int i) {
    if (i == 11 || i == 12) return QStringLiteral("INTEGER");
    if (i == 13 || i == 14) return QStringLiteral("DOUBLE PRECISION");
    if (i == 15 || i == 16) return QStringLiteral("DATE");
    return QStringLiteral("TEXT");
}

// A name as a quoted identifier: the summary's user-defined columns bear the item names.
QString quoted(const QString &name) {
    QString n = name;
    // Item names are user text placed straight into DDL, where no placeholder can stand. Doubling
    // an inner quote keeps it part of the name: a"b becomes "a""b".
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString num(int n) { return QString::number(n); }

using gradesum::AsText;

// iJCQuantity is a TEXT column in both work tables, hence the cast before summing; a NULL counts
// as 0.
const QString kQtySum = QStringLiteral("sum(CAST(COALESCE(t.iJCQuantity, '0') AS NUMERIC))");
const QString kMoneySum = QStringLiteral("sum(COALESCE(t.iJCMoney, 0))");

// quantity, unit cost and amount of a group of QCSumTemp1 rows or of item rows
QString sums(int quanDec, int priceDec) {
    // The unit cost comes from the group's own sums, not from the stored iJCCost, which QCSumTemp1
    // only fills with 0. Whatever table is summed must carry the alias t.
    return AsText(kQtySum, quanDec) + QStringLiteral(", ") + AsText(gradesum::UnitCost(kQtySum, kMoneySum), priceDec) + QStringLiteral(", round(") + kMoneySum +
           QStringLiteral(", 2)");
}

} // namespace

DefNames ReadInvDefNames(db::Connection &c) {
    // Seventeen entries let the item number serve as the index; entry 0 stays empty.
    DefNames names(17);
    const db::Recordset rs = c.query(QStringLiteral("SELECT cItem, cItemName FROM UserDef WHERE cClass = ? AND cItem LIKE ? "
                                                    "AND COALESCE(cItemName, '') <> ''"),
                                     {QStringLiteral("存货"), QStringLiteral("自定义项%")});
    const QString prefix = QStringLiteral("自定义项");
    for (const auto &row : rs.rows()) {
        bool ok = false;
        // The number behind the prefix picks the entry: 自定义项3 gives 3. A suffix that is no number,
        // or one outside 1 to 16, is passed over, which keeps the index inside the vector.
        const int i = row.value(0).toString().mid(prefix.size()).trimmed().toInt(&ok);
        if (ok && i >= 1 && i <= 16) names[i] = row.value(1).toString();
    }
    return names;
}

int NamedCount(const DefNames &names) {
    int n = 0;
    for (int i = 1; i < names.size(); ++i)
        if (!names[i].isEmpty()) ++n;
    return n;
}

QString TableName(const QString &base) { return ledgerwick::SessionTableName(base); }

Where BuildSumWhere(const Conditions &cond) {
    Where w;
    // Joins each condition with AND and appends its values in the same call, so the n-th question
    // mark always meets the n-th value.
    auto add = [&w](const QString &sql, const db::Params &values = {}) {
        if (!w.sql.isEmpty()) w.sql += QStringLiteral(" AND ");
        w.sql += sql;
        w.values += values;
    };
    // the ticked warehouses hold under every costing basis: the result names them
    if (!cond.warehouses.isEmpty()) {
        QStringList marks;
        db::Params values;
        for (const QString &code : cond.warehouses) {
            marks << QStringLiteral("?");
            values << code;
        }
        add(QStringLiteral("q.cWhCode IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'), values);
    }
    const QString cls = cond.classCode.trimmed();
    if (!cls.isEmpty()) {
        // A prefix match takes in the subtree: 01 also finds 0102. A ledger row without an
        // inventory record has a NULL class here and drops out.
        add(QStringLiteral("i.cInvCCode LIKE ? ESCAPE '\\'"), {db::likeStartsWith(cls)});
        w.readsInventory = true;
    }
    // Both bounds are inclusive and compare as text, not as numbers: with an upper bound of 9,
    // item 10 still passes.
    if (!cond.invFrom.trimmed().isEmpty()) add(QStringLiteral("q.cInvCode >= ?"), {cond.invFrom.trimmed()});
    if (!cond.invTo.trimmed().isEmpty()) add(QStringLiteral("q.cInvCode <= ?"), {cond.invTo.trimmed()});
    for (const auto &[field, kind] : {std::pair{"q.cWhCode", "仓库"}, std::pair{"q.cAccDep", "部门"}, std::pair{"i.iid", "存货"}}) {
        const ledgerwick::SqlCondition r = ledgerwick::GetRightWhere(QString::fromUtf8(field), QString::fromUtf8(kind), false);
        if (r.isEmpty()) continue;
        add(r.sql, r.values);
        // Only the third field uses alias i. The flag makes BuildSumTables join Inventory; without
        // it the statement would name an alias that is not there.
        if (field[0] == 'i') w.readsInventory = true;
    }
    return w;
}

void BuildSumTables(db::Connection &c, const Conditions &cond, const QString &goodClass, int quanDec, int priceDec) {
    // One character of goodClass stands for one grade: a scheme of three characters gives class
    // grades 1 to 3 and item rows at grade 4.
    const int grades = int(goodClass.size());
    const QString t1 = TableName(QStringLiteral("QCSumTemp1"));
    const QString gj = TableName(QStringLiteral("QCSumTempGJ"));
    gradesum::Build build(c, {t1, TableName(QStringLiteral("QCSumTemp2")), gj});
    build([&](gradesum::Build &b) {
        auto run = [&b](const QString &sql, const db::Params &values = {}) { b.run(sql, values); };
        const DefNames names = ReadInvDefNames(c);
        QString defCols, defDdl, defSelect, gjDefCols, gjDdl;
        // One pass fills all five lists, so their columns keep the same order in the DDL, the
        // INSERT and the SELECT. If item 11 is named Size, QCSumTemp1 gets cInvDefine11 INTEGER
        // and QCSumTempGJ gets "Size" INTEGER.
        for (int i = 1; i <= 16; ++i) {
            if (names[i].isEmpty()) continue;
            const QString col = QStringLiteral("cInvDefine") + num(i);
            defCols += QStringLiteral(", ") + col;
            defDdl += QStringLiteral(", ") + col + QLatin1Char(' ') + defineType(i);
            defSelect += QStringLiteral(", i.") + col;
            gjDefCols += QStringLiteral(", ") + quoted(names[i]);
            gjDdl += QStringLiteral(", ") + quoted(names[i]) + QLatin1Char(' ') + defineType(i);
        }
        const QString valueDdl = QStringLiteral(", iJCQuantity TEXT, iJCCost TEXT, iJCMoney NUMERIC(34,2), iJHCost TEXT, iJHMoney NUMERIC(34,2))");
        const QString valueCols = QStringLiteral(", iJCQuantity, iJCCost, iJCMoney, iJHCost, iJHMoney)");

        // the year's opening rows that pass the conditions, one row per item and planned-price key:
        // the key's planned price is looked up once, and nRows weighs it in the item's average as
        // each opening row counted before. The key is the free items only for an item with a
        // planned price of its own for some free item; any other item's rows all match the same one.
        run(QStringLiteral("CREATE TABLE ") + t1 +
            QStringLiteral(" (nRows BIGINT, cInvCCode TEXT, cInvCName TEXT, cInvCode TEXT, cInvName TEXT, cInvStd TEXT, cInvM_Unit TEXT") +
            defDdl + valueDdl);
        const Where where = BuildSumWhere(cond);
        QStringList anyFree, freeCols, noFree, freeKey;
        // noFree supplies the ten columns of freeCols as blanks, so both halves of the UNION ALL
        // below match and k has cFree1 to cFree10 either way.
        for (int k = 1; k <= 10; ++k) {
            anyFree << QStringLiteral("COALESCE(v.cFree%1, '') <> ''").arg(k);
            freeCols << QStringLiteral("COALESCE(q.cFree%1, '') AS cFree%1").arg(k);
            noFree << QStringLiteral("'' AS cFree%1").arg(k);
            freeKey << QStringLiteral("q.cFree%1").arg(k);
        }
        // Leaving out NULL codes matters for the NOT IN below: a single NULL in its list would
        // keep the test from ever being true, and that half would lose its items.
        const QString byFree = QStringLiteral("SELECT v.cInvCode FROM InvCheckFreeQv870 v WHERE v.cInvCode IS NOT NULL AND v.fInvRCost IS NOT NULL AND (") +
                               anyFree.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        const bool freePrices = !c.query(byFree + QStringLiteral(" LIMIT 1")).rows().isEmpty();
        // each quantity and each term of the amount rounded per row as before the sums; the
        // inventory joined only where the conditions name it
        const QString keySums = QStringLiteral(", count(*) AS n, sum(round(q.iAInQuantity, ") + num(quanDec) +
                             QStringLiteral(")) AS qty, sum(round(q.iAInPrice, 2)) AS jh, sum(round(q.iDebitDifCost, 2)) AS jd, "
                                            "sum(round(q.iCreditDifCost, 2)) AS jcr FROM Qv_Subsidiary q") +
                             (where.readsInventory ? QStringLiteral(" LEFT JOIN Inventory i ON q.cInvCode = i.cInvCode") : QString()) +
                             QStringLiteral(" WHERE ") +
                             (where.sql.isEmpty() ? QString() : where.sql + QStringLiteral(" AND ")) +
                             QStringLiteral("q.cVouType = ? AND q.iYear = ?");
        db::Params values = where.values;
        values << QStringLiteral("34") << cond.year;
        QString keys = QStringLiteral("SELECT q.cInvCode, ") + noFree.join(QStringLiteral(", ")) + keySums;
        if (freePrices) {
            // The first half takes items without a free-item price, the second those with one, so
            // no row lands in both. The explicit NULL test keeps rows without an item code, which
            // NOT IN alone would drop.
            keys += QStringLiteral(" AND (q.cInvCode IS NULL OR q.cInvCode NOT IN (") + byFree + QStringLiteral(")) GROUP BY q.cInvCode UNION ALL ") +
                    QStringLiteral("SELECT q.cInvCode, ") + freeCols.join(QStringLiteral(", ")) + keySums + QStringLiteral(" AND q.cInvCode IN (") +
                    byFree + QStringLiteral(") GROUP BY q.cInvCode, ") + freeKey.join(QStringLiteral(", "));
            // keySums now stands in the statement twice, so its values are needed twice: three
            // become six. byFree brings no placeholders of its own.
            values += values;
        } else {
            keys += QStringLiteral(" GROUP BY q.cInvCode");
        }
        // one planned price per key, the most specific that matches, so that no row counts twice
        const QString plan = ledgerwick::qc::plannedCostExpr(QStringLiteral("k"));
        // The left joins keep rows whose item, unit or class is not found. The amount is jh + jd -
        // jcr: 100, 5 and 2 give an iJCMoney of 103, while iJHMoney stays 100.
        run(QStringLiteral("INSERT INTO ") + t1 + QStringLiteral(" (nRows, cInvCCode, cInvCName, cInvCode, cInvName, cInvStd, cInvM_Unit") +
                defCols + valueCols + QStringLiteral(" SELECT k.n, c.cInvCCode, c.cInvCName, k.cInvCode, i.cInvName, i.cInvStd, u.cComUnitName") +
                defSelect + QStringLiteral(", ") + AsText(QStringLiteral("COALESCE(k.qty, 0)"), quanDec) + QStringLiteral(", ") +
                AsText(QStringLiteral("CAST(0 AS NUMERIC)"), priceDec) +
                QStringLiteral(", COALESCE(k.jh, 0) + COALESCE(k.jd, 0) - COALESCE(k.jcr, 0), ") + AsText(plan, priceDec) +
                QStringLiteral(", COALESCE(k.jh, 0) FROM (") + keys +
                QStringLiteral(") k LEFT JOIN Inventory i ON k.cInvCode = i.cInvCode "
                               "LEFT JOIN ComputationUnit u ON i.cComunitCode = u.cComunitCode "
                               "LEFT JOIN InventoryClass c ON i.cInvCCode = c.cInvCCode"),
            values);

        // item rows at grade G + 1
        run(QStringLiteral("CREATE TABLE ") + gj +
            QStringLiteral(" (grade INTEGER, cInvCCode TEXT, cInvCName TEXT, cInvCode TEXT, cInvName TEXT, cInvStd TEXT, cInvM_Unit TEXT") + gjDdl +
            valueDdl);
        const QString gjCols = QStringLiteral(" (grade, cInvCCode, cInvCName, cInvCode, cInvName, cInvStd, cInvM_Unit");
        const QString groupCols = QStringLiteral("t.cInvCCode, t.cInvCName, t.cInvCode, t.cInvName, t.cInvStd, t.cInvM_Unit");
        QString tDefCols = defCols;
        tDefCols.replace(QStringLiteral(", cInvDefine"), QStringLiteral(", t.cInvDefine"));
        // The planned price is averaged by opening rows, not by quantity: a key of 3 rows at 10
        // and one of 1 row at 14 give (30 + 14) / 4 = 11. A missing price counts as 0 but keeps
        // its weight.
        run(QStringLiteral("INSERT INTO ") + gj + gjCols + gjDefCols + valueCols + QStringLiteral(" SELECT ") + num(grades + 1) +
            QStringLiteral(", ") + groupCols + tDefCols + QStringLiteral(", ") + sums(quanDec, priceDec) + QStringLiteral(", ") +
            AsText(QStringLiteral("sum(t.nRows * CAST(COALESCE(t.iJHCost, '0') AS NUMERIC)) * 1.0 / sum(t.nRows)"), priceDec) +
            QStringLiteral(", round(sum(COALESCE(t.iJHMoney, 0)), 2) FROM ") + t1 + QStringLiteral(" t GROUP BY ") + groupCols + tDefCols);

        // class rows: each grade sums the item rows of its classes' subtrees (the same figures as
        // their opening rows: the item sums carry every decimal of them, one row an item)
        gradesum::ForEachGradeDown(goodClass, [&](int g, int len) {
            // The table is read while it is being filled, so the filter on grades + 1 keeps class
            // rows already written out of the sums. With len 2, an item in class 0102 counts
            // towards 01. A code shorter than len comes back whole from substr, and the iInvCGrade
            // test then rejects that class. Items without a class enter no class row, and the
            // user-defined columns stay NULL.
            run(QStringLiteral("INSERT INTO ") + gj + gjCols + valueCols + QStringLiteral(" SELECT ") + num(g) +
                QStringLiteral(", c.cInvCCode, c.cInvCName, '', '', '', '', ") + sums(quanDec, priceDec) +
                QStringLiteral(", '', round(sum(COALESCE(t.iJHMoney, 0)), 2) FROM ") + gj +
                QStringLiteral(" t INNER JOIN InventoryClass c ON c.cInvCCode = substr(t.cInvCCode, 1, ") + num(len) +
                QStringLiteral(") WHERE t.grade = ") + num(grades + 1) + QStringLiteral(" AND c.iInvCGrade = ") + num(g) +
                QStringLiteral(" GROUP BY c.cInvCCode, c.cInvCName"));
        });
    });
}

db::Recordset GetData(db::Connection &c, const QString &gradeFrom, const QString &gradeTo, int grades) {
    // grades must be the count the table was built with, since the item rows sit at grades + 1.
    return gradesum::ReadGrades(c, TableName(QStringLiteral("QCSumTempGJ")), gradeFrom, gradeTo, grades);
}

QString GetStringItem(const QString &text, int iNo, QString sep) {
    if (sep.isEmpty()) sep = QStringLiteral(" ");
    QString s = text;
    for (int n = 0; n < iNo; ++n) {
        const qsizetype k = s.indexOf(sep);
        if (k < 0) continue;
        s = s.mid(k + 1);
        // Dropping leading blanks makes a run of blanks act as one separator: item 1 of "a  b c"
        // is b, not an empty text.
        qsizetype lead = 0;
        while (lead < s.size() && s.at(lead) == QLatin1Char(' ')) ++lead;
        s = s.mid(lead);
    }
    const qsizetype k = s.indexOf(sep);
    return k < 0 ? s : s.left(k).trimmed();
}

// Blanks around a comma belong to the item: "10, 20" holds " 20" but not "20". An empty source
// holds just the empty text.
bool CodeInStr(const QString &strSource, const QString &strSub) { return strSource.split(QLatin1Char(',')).contains(strSub); }

QString FormatMoney(const QVariant &value) {
    bool ok = false;
    const double v = value.toString().trimmed().toDouble(&ok);
    // Text that does not parse as a number comes back unchanged, including an empty value and one
    // already grouped such as 1,234. A plain 1234.5 becomes 1,234.50.
    if (!ok) return value.toString();
    static const QLocale grouped(QLocale::English, QLocale::UnitedStates);
    return grouped.toString(v, 'f', 2);
}

} // namespace qcsum
