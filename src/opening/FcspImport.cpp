/*
 * Imports cost variances from a worksheet into bw_CO_EnSubsidiary, matched by AutoID. The cells go
 * through a work table, where one check after another flags the rows that may not be imported; the
 * unflagged rows update the variances, and each loaded row gets its outcome written beside it in
 * the workbook. A flagged row is only skipped, while an exception ends the import, drops the work
 * table and closes the workbook without saving. Titles, work table, rows, checks and update have
 * to run in that order, as each step builds on the ones before.
 */
#include "opening/FcspImport.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Tuning.h"
#include "workbook/Workbook.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <cmath>
#include <limits>
#include <vector>

namespace fcsp {

namespace {

enum class Kind { None, Text, Date, Number };

// The three kind lists: a title's kind is the first list containing it as a substring.
const QString &textList() {
    static const QString s = QStringLiteral(
        "仓库编码,存货编码,单据编号,单据类型,供应商编码,部门编码,业务员编码,项目大类编码,项目编码,批号,存货科目编码,制单人,备注,"
        "存货自由项1 存货自由项2,存货自由项3,存货自由项4,存货自由项5,存货自由项6,存货自由项7,存货自由项8,存货自由项9,存货自由项10,"
        "表头自定义项1,表头自定义项2,表头自定义项3,表头自定义项8,表头自定义项9,表头自定义项10,表头自定义项11,表头自定义项12,"
        "表头自定义项13,表头自定义项14,表体自定义项1,表体自定义项2,表体自定义项3,表体自定义项4,表体自定义项7,表体自定义项8,"
        "表体自定义项9,表体自定义项10,表体自定义项11,表体自定义项12");
    return s;
}
const QString &dateList() {
    static const QString s = QStringLiteral("单据日期,表头自定义项4,表头自定义项6,表体自定义项15,表体自定义项16,录入日期");
    return s;
}
const QString &numberList() {
    static const QString s = QStringLiteral(
        "AUTOID,金额,保质期,保质期单位,数量,单价,表头自定义项5,表头自定义项7,表头自定义项15,表头自定义项16,表体自定义项5,"
        "表体自定义项6,表体自定义项13,表体自定义项14,材料价差,材料量差,人工费用效率差异,人工费用费率差异,固定制造费用效率差异,"
        "固定制造费用费率差异,变动制造费用效率差异,变动制造费用费率差异,委外加工费用差异,耗用半成品人工差异,耗用半成品固定制造差异,"
        "耗用半成品变动制造差异,耗用半成品委外加工费用差异");
    return s;
}

// Looks for the title inside each list's text. 客户编码 and 录入员 are in the title map but in no list,
// so they come out as None; 备注 is in the text list but not in the map, so it has a kind and no
// field.
Kind kindOf(const QString &title) {
    if (textList().contains(title)) return Kind::Text;
    if (dateList().contains(title)) return Kind::Date;
    if (numberList().contains(title)) return Kind::Number;
    return Kind::None;
}

// How a work-table column stores its value: text of a length, a date, an integer or a number
// (rounded to its scale, -1 unrounded).
struct Column {
    // size is the longest text in characters for Text and the decimal places for Num; Date and Int
    // carry 0, which is not read.
    QString name, ddl;
    enum { Text, Date, Int, Num } store;
    int size;
};

const QStringList &varianceFields() {
    static const QStringList f = {"fInvPriceDif",    "fInvQuanDif",     "fLbrQuanDif",      "fLbrPriceDif", "fLbrSemiDif",
                                  "fManuFixQuanDif", "fManuFixPriceDif", "fSemiManuFixDif", "fManuVarQuanDif", "fManuVarPriceDif",
                                  "fSemiManuVarDif", "fOmCostDif",       "fSemiOmDif"};
    return f;
}

// The work table's columns in their order.
const std::vector<Column> &columns() {
    // Built once and not changed afterwards, because the titles keep pointers to its elements.
    static const std::vector<Column> cols = [] {
        std::vector<Column> v;
        const auto text = [&](const QString &n, int size) { v.push_back({n, QStringLiteral("VARCHAR(%1)").arg(size), Column::Text, size}); };
        const auto date = [&](const QString &n) { v.push_back({n, QStringLiteral("TIMESTAMP"), Column::Date, 0}); };
        const auto integer = [&](const QString &n) { v.push_back({n, QStringLiteral("INTEGER"), Column::Int, 0}); };
        const auto number = [&](const QString &n, const QString &ddl, int scale) { v.push_back({n, ddl, Column::Num, scale}); };
        for (const QString &f : varianceFields()) number(f, QStringLiteral("NUMERIC(38,2)"), 2);
        text(QStringLiteral("cVouCode"), 30);
        text(QStringLiteral("cWhCode"), 10);
        text(QStringLiteral("cInvCode"), 60);
        date(QStringLiteral("dVouDate"));
        text(QStringLiteral("cCusCode"), 20);
        text(QStringLiteral("cDepCode"), 12);
        text(QStringLiteral("cPersonCode"), 20);
        text(QStringLiteral("cItem_class"), 12);
        text(QStringLiteral("cItemCode"), 60);
        // Wider than the 60 characters the batch check allows: a batch of 61 to 100 characters is
        // loaded and flagged on its row, a longer one ends the whole import.
        text(QStringLiteral("cBatchqv"), 100);
        number(QStringLiteral("iainquantity"), QStringLiteral("NUMERIC(38,8)"), 8);
        text(QStringLiteral("cMaker"), 20);
        for (int i = 1; i <= 10; ++i) text(QStringLiteral("cFree%1").arg(i), 20);
        for (int i = 1; i <= 3; ++i) text(QStringLiteral("cDefine%1").arg(i), 20);
        date(QStringLiteral("cDefine4"));
        integer(QStringLiteral("cDefine5"));
        date(QStringLiteral("cDefine6"));
        number(QStringLiteral("cDefine7"), QStringLiteral("DOUBLE PRECISION"), -1);
        text(QStringLiteral("cDefine8"), 4);
        text(QStringLiteral("cDefine9"), 8);
        text(QStringLiteral("cDefine10"), 60);
        for (int i = 11; i <= 14; ++i) text(QStringLiteral("cDefine%1").arg(i), 120);
        integer(QStringLiteral("cDefine15"));
        number(QStringLiteral("cDefine16"), QStringLiteral("DOUBLE PRECISION"), -1);
        for (int i = 22; i <= 25; ++i) text(QStringLiteral("cDefine%1").arg(i), 60);
        for (int i = 26; i <= 27; ++i) number(QStringLiteral("cDefine%1").arg(i), QStringLiteral("DOUBLE PRECISION"), -1);
        for (int i = 28; i <= 33; ++i) text(QStringLiteral("cDefine%1").arg(i), 120);
        for (int i = 34; i <= 35; ++i) integer(QStringLiteral("cDefine%1").arg(i));
        for (int i = 36; i <= 37; ++i) date(QStringLiteral("cDefine%1").arg(i));
        text(QStringLiteral("cHandler"), 20);
        date(QStringLiteral("dcreatedate"));
        integer(QStringLiteral("AutoID"));
        // The worksheet row the record came from, by which the outcome finds its way back.
        integer(QStringLiteral("iNoID"));
        integer(QStringLiteral("IsError"));
        text(QStringLiteral("ErrorInfo"), 255);
        return v;
    }();
    return cols;
}

// The spelling in the title map has to match the column list exactly, case included, or the title
// ends up without a field.
const Column *columnNamed(const QString &name) {
    for (const Column &c : columns())
        if (c.name == name) return &c;
    return nullptr;
}

// Title (upper-cased) to field: the 70 titles the import understands.
const QHash<QString, QString> &titleMap() {
    static const QHash<QString, QString> m = [] {
        QHash<QString, QString> t;
        const auto add = [&](const QString &title, const QString &field) { t.insert(title.toUpper(), field); };
        add(QStringLiteral("AUTOID"), QStringLiteral("AutoID"));
        add(QStringLiteral("仓库编码"), QStringLiteral("cWhCode"));
        add(QStringLiteral("存货编码"), QStringLiteral("cInvCode"));
        add(QStringLiteral("批号"), QStringLiteral("cBatchqv"));
        const char *const variances[][2] = {{"材料价差", "fInvPriceDif"},
                                            {"材料量差", "fInvQuanDif"},
                                            {"人工费用效率差异", "fLbrQuanDif"},
                                            {"人工费用费率差异", "fLbrPriceDif"},
                                            {"固定制造费用效率差异", "fManuFixQuanDif"},
                                            {"固定制造费用费率差异", "fManuFixPriceDif"},
                                            {"变动制造费用效率差异", "fManuVarQuanDif"},
                                            {"变动制造费用费率差异", "fManuVarPriceDif"},
                                            {"委外加工费用差异", "fOmCostDif"},
                                            {"耗用半成品人工差异", "fLbrSemiDif"},
                                            {"耗用半成品固定制造差异", "fSemiManuFixDif"},
                                            {"耗用半成品变动制造差异", "fSemiManuVarDif"},
                                            {"耗用半成品委外加工费用差异", "fSemiOmDif"},
                                            {"单据编号", "cVouCode"},
                                            {"单据日期", "dVouDate"},
                                            {"部门编码", "cDepCode"},
                                            {"业务员编码", "cPersonCode"},
                                            {"项目大类编码", "cItem_class"},
                                            {"项目编码", "cItemCode"},
                                            {"数量", "iainquantity"},
                                            {"制单人", "cMaker"},
                                            {"录入日期", "dcreatedate"},
                                            {"客户编码", "cCusCode"},
                                            {"录入员", "cHandler"}};
        for (const auto &p : variances) add(QString::fromUtf8(p[0]), QString::fromUtf8(p[1]));
        for (int i = 1; i <= 10; ++i) add(QStringLiteral("存货自由项%1").arg(i), QStringLiteral("cFree%1").arg(i));
        for (int i = 1; i <= 16; ++i) {
            add(QStringLiteral("表头自定义项%1").arg(i), QStringLiteral("cDefine%1").arg(i));
            // Body items are shifted by 21: 表体自定义项1 becomes cDefine22 and 表体自定义项16 becomes
            // cDefine37.
            add(QStringLiteral("表体自定义项%1").arg(i), QStringLiteral("cDefine%1").arg(21 + i));
        }
        return t;
    }();
    return m;
}

struct Failed : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The message travels as UTF-8, and run turns it back with fromUtf8.
[[noreturn]] void fail(const QString &why) { throw Failed(why.toStdString()); }

using workbook::cellDate;
using workbook::cellNumber;
using workbook::cellText;

// With scale 2, 0.125 becomes 12.5, is rounded to 13 and comes back as 0.13; -0.125 gives -0.13.
double roundTo(double v, int scale) {
    const double f = std::pow(10.0, scale);
    return std::round(v * f) / f;  // half away from zero, as the database's decimals round
}

// One title of row 1: its column, kind and work-table column (null when the map lacks it).
struct Title {
    int column;
    QString text;
    Kind kind;
    const Column *field;
};

class Import {
public:
    Import(db::Connection &c, const ImportScope &s) : c_(c), s_(s), t_(s.table) {}

    bool run(const QString &file, QString &errorInfo) {
        workbook::Workbook wb;
        if (!wb.Open(file)) {
            errorInfo = wb.error();
            return false;
        }
        // Until the titles are read, any exception is reported with the scope's own text for bad
        // titles; later ones show their own message.
        bool titlesStep = true;
        try {
            loadTitles(wb);
            titlesStep = false;
            createTable();
            loadRows(wb);
            checkRows();
            // Read before the update, because updateVariances drops the work table. An unflagged
            // row gets okText, a flagged one the message of its check.
            const db::Recordset outcome = c_.query(
                QStringLiteral("SELECT iNoID, CASE WHEN COALESCE(IsError, 0) = 0 THEN ? ELSE ErrorInfo END FROM %1").arg(t_), {s_.okText});
            updateVariances();
            // Titles fill the columns from 1 without a gap, so the outcome goes into the first
            // column after them: with 12 titles, column 13. A worksheet row that was not loaded
            // gets none.
            for (const auto &row : outcome.rows()) wb.setValue(row.value(0).toInt(), int(titles_.size()) + 1, row.value(1).toString());
        } catch (const std::exception &e) {
            errorInfo = titlesStep ? s_.badTitlesText : QString::fromUtf8(e.what());
            dropTable();
            wb.Close(false);
            return false;
        }
        // the variances are in: the copy with the outcomes replaces the file
        if (!wb.Close(true)) {
            // The update is committed by now, so a failed save returns false but does not take the
            // variances back.
            errorInfo = wb.error();
            return false;
        }
        return true;
    }

private:
    // Reads row 1 from the left up to the first empty cell, at most 100 columns; titles behind a
    // gap are not seen. Two titles that differ only in case count as duplicates and end the
    // import. An unknown title is kept with a null field, so that the outcome column still lies
    // beyond it.
    void loadTitles(const workbook::Workbook &wb) {
        QSet<QString> seen;
        for (int col = 1; col <= 100 && !wb.isEmpty(1, col); ++col) {
            const QString text = cellText(wb.Cells(1, col));
            if (seen.contains(text.toUpper())) fail(text);
            seen.insert(text.toUpper());
            const Kind kind = kindOf(text);
            const auto it = titleMap().find(text.toUpper());
            titles_.push_back({col, text, kind, it == titleMap().end() ? nullptr : columnNamed(*it)});
        }
    }

    // Called while an error is being reported, so a failure to drop must not escape and replace
    // it.
    void dropTable() {
        try {
            db::dropTableIfExists(c_, t_);
            c_.disownWorkTable(t_);
        } catch (const std::exception &) {
            // a table left behind is dropped by the next import before it creates its own
        }
    }

    void createTable() {
        db::dropTableIfExists(c_, t_);
        QStringList ddl;
        for (const Column &col : columns()) ddl << col.name + QLatin1Char(' ') + col.ddl;
        c_.execute(QStringLiteral("CREATE TABLE %1 (\n%2)").arg(t_, ddl.join(QStringLiteral(",\n"))));
        c_.ownWorkTable(t_);
    }

    // One bound insert per worksheet row that has a value under a loaded title.
    void loadRows(const workbook::Workbook &wb) {
        // The pointers stay good because titles_ no longer grows after loadTitles.
        std::vector<const Title *> loaded;  // titles whose cells may go into the table
        QStringList names;
        for (const Title &t : titles_) {
            if (t.kind == Kind::None || (t.field && t.field->name == QLatin1String("cCusCode")) ||
                (t.field && t.field->name == QLatin1String("cHandler")))
                continue;  // never loaded
            loaded.push_back(&t);
            // Only titles with a field take a place in the statement; the values below must be
            // added in the same order and number.
            if (t.field) names << t.field->name;
        }
        names << QStringLiteral("iNoID");
        QStringList marks;
        for (int i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
        db::Statement insert(c_, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t_, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        db::Params values;
        // The first empty cell in column 1 ends the data, even when rows below it are filled.
        for (int r = 2; !wb.isEmpty(r, 1); ++r) {
            values.clear();
            bool any = false;
            for (const Title *t : loaded) {
                const QVariant v = wb.Cells(r, t->column);
                const auto where = [&] { return QStringLiteral("第 %1 行第 %2 列（%3）").arg(r).arg(t->column).arg(t->text); };
                if (!v.isValid()) {
                    // An empty cell binds null to keep its place among the marks; a title without
                    // a field has no mark, so nothing is added.
                    if (t->field) values << QVariant();
                    continue;
                }
                // A title such as 备注 is accepted while its column is empty; the first value under
                // it ends the import.
                if (!t->field) fail(where() + QStringLiteral("：标题没有对应的字段，不能导入该列的值"));
                values << value(*t, v, where);
                if (!values.constLast().isNull()) any = true;
            }
            // Without a usable value the row is left out of the work table, and so gets no
            // outcome.
            if (!any) continue;
            values << r;
            insert.execute(values);
        }
        // the checks and the update join it by AutoID: planned by its filled size, not its empty one
        db::analyseWorkTable(c_, t_);
    }

    // Converts one cell by the title's kind first and the column's storage second; the title must
    // have a field. where is called only on failure, to name the row, column and title in the
    // message, and a failure here ends the import.
    template <typename Where>
    QVariant value(const Title &t, const QVariant &v, const Where &where) const {
        const Column &col = *t.field;
        if (t.kind == Kind::Date) {
            const QDate d = cellDate(v);
            if (!d.isValid()) fail(where() + QStringLiteral("：不是日期"));
            if (d <= QDate(1949, 1, 1)) return QVariant(QMetaType::fromType<QDate>());  // too early: left empty
            return col.store == Column::Date ? QVariant(d) : QVariant(d.toString(QStringLiteral("yyyy-MM-dd")));
        }
        if (t.kind == Kind::Number) {
            const std::optional<double> n = cellNumber(v);
            if (!n) fail(where() + QStringLiteral("：不是数字"));
            if (col.store == Column::Int) {
                // The limit is tested before the fraction is cut: 12.9 is stored as 12 and -12.9
                // as -12, while 2147483648 ends the import.
                if (std::abs(*n) > double(std::numeric_limits<int>::max())) fail(where() + QStringLiteral("：超出整数范围"));
                return qint64(std::trunc(*n));
            }
            if (col.store == Column::Text) return cellText(v);
            // Quantities keep 8 decimals and variances 2; a scale of -1 keeps the number as read.
            return col.size >= 0 ? roundTo(*n, col.size) : *n;
        }
        // text: the cell's text unchanged; what the column cannot hold fails
        const QString text = cellText(v);
        if (col.store == Column::Text) {
            if (text.size() > col.size) fail(where() + QStringLiteral("：超过 %1 个字符").arg(col.size));
            return text;
        }
        if (col.store == Column::Date) {
            const QDate d = cellDate(v);
            if (!d.isValid()) fail(where() + QStringLiteral("：不是日期"));
            return d;
        }
        const std::optional<double> n = cellNumber(v);
        if (!n) fail(where() + QStringLiteral("：不是数字"));
        return col.store == Column::Int ? QVariant(qint64(std::trunc(*n))) : QVariant(*n);
    }

    // Only rows not yet flagged are touched, so a row keeps the message of the first check it
    // fails, and the order of the calls decides which one that is. The message goes in front of
    // the parameters because its mark, ErrorInfo = ?, comes before those of the condition.
    void flag(const QString &condition, const QString &message, db::Params params = {}) {
        params.prepend(message);
        c_.execute(QStringLiteral("UPDATE %1 SET IsError = 1, ErrorInfo = ? WHERE COALESCE(IsError, 0) = 0 AND (%2)").arg(t_, condition), params);
    }

    void checkRows() {
        // Ends inside its WHERE clause, so that a caller can add a further AND. It matches only an
        // inventory code with bService and bInvType both 0.
        const QString inv = QStringLiteral("SELECT 1 FROM Inventory i WHERE i.cInvCode = %1.cInvCode AND i.bService = 0 AND i.bInvType = 0").arg(t_);
        flag(QStringLiteral("COALESCE(cWhCode, '') = ''"), QStringLiteral("仓库编码不能为空。"));
        flag(QStringLiteral("COALESCE(cInvCode, '') = ''"), QStringLiteral("存货编码不能为空。"));
        // Comes after the check for an empty code, since a null code would fail this one as well
        // and get the less exact message.
        flag(QStringLiteral("NOT EXISTS (%1)").arg(inv), QStringLiteral("存货编码不合法。"));
        if (s_.byInventory)
            flag(QStringLiteral("EXISTS (%1 AND COALESCE(i.cValueType, '') = '')").arg(inv), QStringLiteral("该存货没有设置计价方式。"));
        flag(QStringLiteral("NOT EXISTS (SELECT 1 FROM Warehouse w WHERE w.cWhCode = %1.cWhCode)").arg(t_), QStringLiteral("仓库编码不合法。"));
        flag(QStringLiteral("cBatchqv IS NOT NULL AND EXISTS (SELECT 1 FROM Inventory i WHERE i.cInvCode = %1.cInvCode AND i.bInvBatch = 0)").arg(t_),
             QStringLiteral("不是批次管理的存货！"));
        flag(QStringLiteral("cBatchqv IS NOT NULL AND length(cBatchqv) > 60"), QStringLiteral("批次超长！"));
        flag(QStringLiteral("COALESCE(AutoID, 0) = 0"), QStringLiteral("AutoID字段不能为空。"));
        // A missing business type counts as empty text, so it passes when mode is 0 and fails
        // otherwise.
        const QString consignment = QStringLiteral("substr(COALESCE(e.cBusType, ''), 1, 2) %1 '委托'").arg(s_.mode != 0 ? QStringLiteral("=") : QStringLiteral("<>"));
        flag(QStringLiteral("NOT EXISTS (SELECT 1 FROM Qv_EnSubsidiary e WHERE e.AutoID = %1.AutoID AND e.iYear = ? AND e.iMonth = 0 AND %2)").arg(t_, consignment),
             QStringLiteral("AutoID在存货期初中不存在。"), {s_.loginYear});
        // COALESCE lets a null code equal an empty one; a bare <> with null would be neither true
        // nor false and let a difference pass.
        flag(QStringLiteral("EXISTS (SELECT 1 FROM Qv_EnSubsidiary e WHERE e.AutoID = %1.AutoID AND e.iMonth = 0 AND "
                            "(COALESCE(e.cWhCode, '') <> COALESCE(%1.cWhCode, '') OR COALESCE(e.cInvCode, '') <> COALESCE(%1.cInvCode, '')))")
                 .arg(t_),
             QStringLiteral("仓库、存货、autoid与明细账不一致，不允许导入。"));
        checkRights();
        // Counts flagged rows too: if two rows carry AutoID 7 and one was flagged earlier, the
        // other is still flagged here, so neither updates anything.
        flag(QStringLiteral("AutoID IN (SELECT AutoID FROM %1 GROUP BY AutoID HAVING COUNT(*) > 1)").arg(t_),
             QStringLiteral("存在autoid重复的数据，不允许导入。"));
    }

    // The row write rights of cell editing, on the opening row's stored codes: the codes of the
    // rows still in play are read once, asked of the rights source together, and the rows with
    // a refused code are flagged by kind.
    void checkRights() {
        // Without a writable function no rights are checked.
        if (!s_.writable) return;
        const db::Recordset rs = c_.query(QStringLiteral("SELECT DISTINCT trim(e.cWhCode), trim(e.cAccDep), trim(e.cInvCode) FROM %1 t "
                                                         "JOIN Qv_EnSubsidiary e ON e.AutoID = t.AutoID AND e.iMonth = 0 "
                                                         "WHERE COALESCE(t.IsError, 0) = 0")
                                              .arg(t_));
        const struct {
            const char *kind, *column;
            const QString *message;
        } kinds[] = {{"warehouse", "cWhCode", &s_.noWarehouseRight},
                     {"department", "cAccDep", &s_.noDepartmentRight},
                     {"inventory", "cInvCode", &s_.noInventoryRight}};
        for (int k = 0; k < 3; ++k) {
            // An empty code is not asked about, so a row without a department is not refused for
            // it.
            QSet<QString> codes;
            for (const auto &row : rs.rows())
                if (const QString code = row.value(k).toString(); !code.isEmpty()) codes.insert(code);
            if (codes.isEmpty()) continue;
            const QStringList all(codes.begin(), codes.end());
            const QSet<QString> held = s_.writable(QString::fromLatin1(kinds[k].kind), all);
            QStringList refused;
            for (const QString &code : all)
                if (!held.contains(code)) refused << code;
            // bound in chunks: engines limit the values of one statement
            for (qsizetype from = 0; from < refused.size(); from += 500) {
                const QStringList part = refused.mid(from, 500);
                db::Params params;
                for (const QString &code : part) params << code;
                flag(QStringLiteral("EXISTS (SELECT 1 FROM Qv_EnSubsidiary e WHERE e.AutoID = %1.AutoID AND e.iMonth = 0 AND trim(e.%2) IN (%3))")
                         .arg(t_, QString::fromLatin1(kinds[k].column), QStringList(part.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                     *kinds[k].message, params);
            }
        }
    }

    // The variances of the rows that passed, and the work table dropped, as one unit.
    void updateVariances() {
        // All variance fields are set, so one whose title is absent or whose cell is empty is
        // overwritten with null.
        QStringList set;
        for (const QString &f : varianceFields()) set << QStringLiteral("%1 = t.%1").arg(f);
        db::Transaction tx(c_);
        c_.execute(QStringLiteral("UPDATE bw_CO_EnSubsidiary SET %1 FROM %2 t WHERE t.AutoID = bw_CO_EnSubsidiary.iQvSubID AND COALESCE(t.IsError, 0) = 0")
                       .arg(set.join(QStringLiteral(", ")), t_));
        db::dropTableIfExists(c_, t_);
        tx.commit();
        // Ownership ends only after the commit; until then a rollback could bring the table back.
        c_.disownWorkTable(t_);
    }

    db::Connection &c_;
    const ImportScope &s_;
    const QString t_;
    std::vector<Title> titles_;
};

} // namespace

// Looks at the name alone, in either case; .xlsx and .xlsm match as well because they contain
// .xls.
bool IsWorkbookName(const QString &file) { return file.toLower().contains(QLatin1String(".xls")); }

bool DoInputData(db::Connection &c, const QString &file, const ImportScope &scope, QString &errorInfo) {
    errorInfo.clear();
    return Import(c, scope).run(file, errorInfo);
}

} // namespace fcsp
