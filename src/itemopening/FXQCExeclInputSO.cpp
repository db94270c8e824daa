/*
 * Imports opening balances from a workbook into the ledger by way of a temporary work table.
 * DoInputData drives the order: titles are mapped to work columns, rows are copied in, checks mark
 * bad rows, outcomes go into the sheet in memory, accepted rows are written to the ledger, and the
 * workbook is saved last. The work table carries the state between the steps: AutoID holds the
 * sheet row, IsError and ErrorInfo the verdict. A row that fails a check is left out while the
 * import goes on, whereas an unreadable cell or a database error ends it.
 */
#include "itemopening/FXQCExeclInputSO.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Tuning.h"
#include "db/WorkTable.h"
#include "host/ComponentFactory.h"
#include "host/HostLogin.h"
#include "itemopening/SeedbookTables.h"
#include "messages/MessageService.h"
#include "suite/ItemClassTable.h"
#include "suite/YearOpenProcedures.h"
#include "workbook/Workbook.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace seedbook {

namespace {

// A failure of the titles (stage 1), told apart from the rest (stage 2).
struct TitlesRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Ends the import by exception; DoInputData catches it and passes the what() text to its caller in
// Errorinfo. Being noreturn, it lets the code after a call rely on the refused case being gone.
[[noreturn]] void refuse(const QString &key, const QStringList &args) {
    throw db::DbError(db::DbError::Kind::Usage, messages::text(key, args));
}

using Column = FXQCExeclInputSO::Column;

// Title -> (work-table column, kind 0 text / 1 date / 2 number).
const QHash<QString, std::pair<QString, int>> &titleTable() {
    // Titles are looked up exactly, case included. The title AUTOID fills iQvSubID, the id of an
    // existing opening row, and not the work table's AutoID, which holds the sheet row number.
    static const QHash<QString, std::pair<QString, int>> m = [] {
        QHash<QString, std::pair<QString, int>> t;
        const auto add = [&](const QString &title, const QString &col, int kind) { t.insert(title, {col, kind}); };
        const char *const texts[][2] = {{"单据编号", "cVouCode"},   {"单据类型", "cvoutype"},    {"仓库编码", "cWhCode"},     {"存货编码", "cInvCode"},
                                        {"存货科目编码", "cInvHead"}, {"供应商编码", "cVenCode"},  {"部门编码", "cDepCode"},    {"业务员编码", "cPersonCode"},
                                        {"录入员", "cHandler"},       {"制单人", "cMaker"},        {"备注", "cMemo"},           {"批号", "cBatchqv"},
                                        {"项目大类编码", "cItem_class"}, {"项目编码", "cItemCode"}, {"分项编码", "iFxCode"}};
        for (const auto &p : texts) add(QString::fromUtf8(p[0]), QString::fromUtf8(p[1]), 0);
        const char *const dates[][2] = {{"单据日期", "dVouDate"}, {"生产日期", "dMadeDateqv"}, {"失效日期", "dVDateqv"}};
        for (const auto &p : dates) add(QString::fromUtf8(p[0]), QString::fromUtf8(p[1]), 1);
        const char *const numbers[][2] = {{"数量", "iainquantity"}, {"单价", "iincost"},        {"金额", "iainprice"}, {"保质期", "iMassDateqv"},
                                          {"保质期单位", "cMassUnit"}, {"分项金额", "iIteminPrice"}, {"AUTOID", "iQvSubID"}};
        for (const auto &p : numbers) add(QString::fromUtf8(p[0]), QString::fromUtf8(p[1]), 2);
        for (int i = 1; i <= 10; ++i) add(QStringLiteral("存货自由项%1").arg(i), QStringLiteral("cFree%1").arg(i), 0);
        // the user-defined fields of the head (cDefine1-16) and of the body (cDefine22-37)
        const int headKinds[16] = {0, 0, 0, 1, 2, 1, 2, 0, 0, 0, 0, 0, 0, 0, 2, 2};
        // Index 0 stands for cDefine22, since the loop adds 21 to i. Entries 4 and 5 are thus the
        // numbers cDefine26 and cDefine27, and entries 14 and 15 the dates cDefine36 and
        // cDefine37.
        const int bodyKinds[16] = {0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 0, 0, 2, 2, 1, 1};
        for (int i = 1; i <= 16; ++i) {
            add(QStringLiteral("表头自定义项%1").arg(i), QStringLiteral("cDefine%1").arg(i), headKinds[i - 1]);
            add(QStringLiteral("表体自定义项%1").arg(i), QStringLiteral("cDefine%1").arg(21 + i), bodyKinds[i - 1]);
        }
        return t;
    }();
    return m;
}

// The meaning of size depends on the kind: the length of a text, the largest absolute value of an
// integer, the decimals of a number, where a negative size asks for a floating column. So iMonth
// with 255 becomes SMALLINT, iainprice with 2 becomes NUMERIC(38,2) and cDefine7 with -1 becomes
// DOUBLE PRECISION.
QString ddlOf(const Column &c) {
    switch (c.kind) {
    case Column::Text: return QStringLiteral("VARCHAR(%1)").arg(c.size);
    case Column::Date: return QStringLiteral("DATE");
    case Column::Int: return c.size <= 32767 ? QStringLiteral("SMALLINT") : QStringLiteral("INTEGER");
    case Column::Num: return c.size < 0 ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("NUMERIC(38,%1)").arg(c.size);
    }
    return {};
}

// The pointer leads into the static vector of columns(), which does not change once built, so
// titles_ can hold it for the whole import.
const Column *columnNamed(const QString &name) {
    for (const Column &c : FXQCExeclInputSO::columns())
        if (c.name == name) return &c;
    return nullptr;
}

// "no value or an empty text" of a column of the table t.
QString isEmptyText(const QString &col) { return QStringLiteral("COALESCE(length(rtrim(%1)), 0) = 0").arg(col); }

// The ledger's opening-row columns taken as they stand in the work row.
const QStringList &ledgerColumns() {
    // The ledger insert uses this list both for its column names and for its select list, so a
    // name added here must exist in the work table and in Qv_Subsidiary. cMassUnit is left out
    // because the insert casts it to text, and cDepCode because the ledger takes the warehouse's
    // department.
    static const QStringList cols = [] {
        QStringList c = {"cVouCode", "dVouDate",  "cInvHead", "cWhCode", "cInvCode", "cVenCode", "cPersonCode",
                         "cHandler", "cMaker",    "cMemo",    "cBatchqv", "dMadeDateqv", "iMassDateqv", "dVDateqv"};
        for (int i = 1; i <= 16; ++i) c << QStringLiteral("cDefine%1").arg(i);
        for (int i = 22; i <= 37; ++i) c << QStringLiteral("cDefine%1").arg(i);
        for (int i = 1; i <= 10; ++i) c << QStringLiteral("cFree%1").arg(i);
        return c;
    }();
    return cols;
}

// The columns the rows of one document number must agree on.
const QStringList &documentColumns() {
    // Quantity, unit cost and amount belong here because a document becomes one ledger row, taken
    // from its first sheet row. The item part, such as iFxCode and iIteminPrice, may differ from
    // row to row. Two rows of document V1 with quantities 10 and 12 disagree, and both are
    // refused.
    static const QStringList cols = [] {
        QStringList c = ledgerColumns();
        c << QStringLiteral("iMonth") << QStringLiteral("cDepCode") << QStringLiteral("iainquantity") << QStringLiteral("iincost")
          << QStringLiteral("iainprice") << QStringLiteral("cMassUnit");
        return c;
    }();
    return cols;
}

const char *const kOk = "导入成功";

} // namespace

QString FXQCExeclInputSO::workTableName() { return ownTable(QStringLiteral("Qv_Seedbook")); }

const std::vector<Column> &FXQCExeclInputSO::columns() {
    // Built once and used for the table's DDL, the title mapping and the cell conversion, so the
    // three agree on types and limits. AutoID, IsError and ErrorInfo have no title; the import
    // fills them itself.
    static const std::vector<Column> cols = [] {
        std::vector<Column> v;
        const auto text = [&](const QString &n, int size) { v.push_back({n, Column::Text, size}); };
        const auto date = [&](const QString &n) { v.push_back({n, Column::Date, 0}); };
        const auto integer = [&](const QString &n) { v.push_back({n, Column::Int, std::numeric_limits<qint32>::max()}); };
        const auto number = [&](const QString &n, int scale) { v.push_back({n, Column::Num, scale}); };
        text(QStringLiteral("iFxCode"), 20);
        number(QStringLiteral("iIteminPrice"), 2);
        text(QStringLiteral("cVouCode"), 30);
        text(QStringLiteral("cvoutype"), 4);
        date(QStringLiteral("dVouDate"));
        // No title leads to iMonth, so it stays null in the work table, and the ledger inserts
        // write 0 for the month.
        v.push_back({QStringLiteral("iMonth"), Column::Int, 255});
        text(QStringLiteral("cInvHead"), 40);
        text(QStringLiteral("cWhCode"), 10);
        text(QStringLiteral("cInvCode"), 60);
        text(QStringLiteral("cVenCode"), 20);
        text(QStringLiteral("cDepCode"), 12);
        text(QStringLiteral("cPersonCode"), 20);
        text(QStringLiteral("cHandler"), 20);
        number(QStringLiteral("iainquantity"), 8);
        number(QStringLiteral("iincost"), 8);
        number(QStringLiteral("iainprice"), 2);
        text(QStringLiteral("cMaker"), 20);
        text(QStringLiteral("cMemo"), 255);
        for (int i = 1; i <= 3; ++i) text(QStringLiteral("cDefine%1").arg(i), 20);
        date(QStringLiteral("cDefine4"));
        integer(QStringLiteral("cDefine5"));
        date(QStringLiteral("cDefine6"));
        number(QStringLiteral("cDefine7"), -1);
        text(QStringLiteral("cDefine8"), 4);
        text(QStringLiteral("cDefine9"), 8);
        text(QStringLiteral("cDefine10"), 60);
        for (int i = 11; i <= 14; ++i) text(QStringLiteral("cDefine%1").arg(i), 120);
        integer(QStringLiteral("cDefine15"));
        number(QStringLiteral("cDefine16"), -1);
        for (int i = 22; i <= 25; ++i) text(QStringLiteral("cDefine%1").arg(i), 60);
        for (int i = 26; i <= 27; ++i) number(QStringLiteral("cDefine%1").arg(i), -1);
        for (int i = 28; i <= 33; ++i) text(QStringLiteral("cDefine%1").arg(i), 120);
        for (int i = 34; i <= 35; ++i) integer(QStringLiteral("cDefine%1").arg(i));
        for (int i = 36; i <= 37; ++i) date(QStringLiteral("cDefine%1").arg(i));
        for (int i = 1; i <= 10; ++i) text(QStringLiteral("cFree%1").arg(i), 20);
        text(QStringLiteral("cItem_class"), 12);
        text(QStringLiteral("cItemCode"), 60);
        // Wider than the 60 characters CheckInputData accepts, so a batch number of 61 to 100
        // characters is reported on its own row. Above 100 ReadSheetData refuses the whole file.
        text(QStringLiteral("cBatchqv"), 100);
        date(QStringLiteral("dMadeDateqv"));
        integer(QStringLiteral("iMassDateqv"));
        v.push_back({QStringLiteral("cMassUnit"), Column::Int, 32767});
        date(QStringLiteral("dVDateqv"));
        integer(QStringLiteral("AutoID"));
        integer(QStringLiteral("iQvSubID"));
        // Null until a check marks the row, hence the COALESCE(IsError, 0) = 0 wherever rows still
        // in play are picked.
        integer(QStringLiteral("IsError"));
        text(QStringLiteral("ErrorInfo"), 255);
        return v;
    }();
    return cols;
}

// Without a callback the import runs silently. ReadSheetData sends a total of 0 while it reads,
// because it learns the number of rows only on reaching the end.
void FXQCExeclInputSO::step(const char *stage, int done, int total) const {
    if (progress_) progress_(QString::fromLatin1(stage), done, total);
}

// On false, Errorinfo holds the reason. True means that the run was completed, not that rows were
// accepted: a sheet whose rows all fail the checks still gives true, with the reasons in its
// outcome column. The order of the steps is fixed, as each works on what earlier ones left in
// titles_ or in the work table.
bool FXQCExeclInputSO::DoInputData(const QString &FiledName, db::Connection &conn, QString &Errorinfo, bool bFromQc) {
    table_ = workTableName();
    fromQc_ = bFromQc;
    // InitFieldMap only appends, so titles left from an earlier import with this object would be
    // mapped again.
    titles_.clear();
    // stage 0: the file, and whether it can take the outcomes, before any database work
    workbook::Workbook wb;
    if (!wb.Open(FiledName)) {
        Errorinfo = wb.error();
        return false;
    }
    if (const QString refusal = workbook::saveRefusal(FiledName); !refusal.isEmpty()) {
        Errorinfo = refusal;
        wb.Close(false);
        return false;
    }
    bool tableMade = false;
    try {
        try {
            InitFieldMap(wb);
        } catch (const TitlesRefused &) {
            throw;
        } catch (const std::exception &) {
            // Any other failure while reading the titles becomes a TitlesRefused as well, so the
            // outer handlers give one message for this stage.
            throw TitlesRefused("titles");
        }
        // Set before the table is created, so that a failure halfway through CreateInputTable is
        // cleaned up too.
        tableMade = true;
        CreateInputTable(conn);
        ReadSheetData(conn, wb);
        if (!CheckInputData(conn)) throw db::DbError(db::DbError::Kind::Usage, Errorinfo);
        // the outcomes are in memory before the write, so nothing runs between its commit and the save
        WriteResultToSheet(conn, wb);
        SaveInputData(conn);
    } catch (const TitlesRefused &) {
        // This handler has to stand before the one for std::exception, which would match as well
        // and show what() in place of this message.
        Errorinfo = messages::text("Y6.Qv.Y671.00225");
        wb.Close(false);
        return false;
    } catch (const std::exception &e) {
        Errorinfo = QString::fromUtf8(e.what());
        // Inside an open transaction the drop is skipped, and the work table stays until the next
        // import clears it.
        if (tableMade && !conn.inTransaction()) {
            try {
                db::dropTemporaryTable(conn, table_);
                conn.disownWorkTable(table_);
            } catch (const std::exception &) {
                // the next import drops it before it makes its own
            }
        }
        // Closed without saving: outcomes already set by WriteResultToSheet must not reach the
        // file when the ledger write failed.
        wb.Close(false);
        return false;
    }
    // The ledger rows are committed by now, so a false from here tells of the workbook alone.
    if (!wb.Close(true)) {
        Errorinfo = wb.error();
        return false;
    }
    return true;
}

// Reads titles from column 1 to the first empty cell, 100 at most. Titles that differ only in case
// count as the same, and a repeated one refuses the file, since its work column would otherwise be
// named twice in the INSERT.
void FXQCExeclInputSO::InitFieldMap(const workbook::Workbook &wb) {
    QSet<QString> seen;
    for (int col = 1; col <= 100 && !wb.isEmpty(1, col); ++col) {
        const QString text = workbook::cellText(wb.Cells(1, col));
        if (text.isEmpty()) break;
        if (seen.contains(text.toUpper())) throw TitlesRefused(text.toStdString());
        seen.insert(text.toUpper());
        const auto it = titleTable().find(text);
        // An unknown title is kept with a null field. Its cells are ignored, but its column still
        // counts in titles_.size(), from which WriteResultToSheet works out the first free column.
        titles_.push_back({col, it == titleTable().end() ? nullptr : columnNamed(it->first), it == titleTable().end() ? -1 : it->second, text});
    }
}

void FXQCExeclInputSO::CreateInputTable(db::Connection &c) {
    QStringList ddl;
    for (const Column &col : columns()) ddl << col.name + QLatin1Char(' ') + ddlOf(col);
    db::createTemporaryTable(c, table_, ddl.join(QStringLiteral(", ")));
}

// Copies the sheet from row 2 to the first row whose column 1 is empty; rows below such a gap are
// not read. Column 1 decides this even when its title is unknown. A cell that does not fit its
// work column throws before the commit, so the file is taken as a whole or not at all.
void FXQCExeclInputSO::ReadSheetData(db::Connection &c, const workbook::Workbook &wb) {
    std::vector<const Title *> known;
    QStringList names, marks;
    for (const Title &t : titles_)
        if (t.field) {
            known.push_back(&t);
            names << t.field->name;
            marks << QStringLiteral("?");
        }
    // AutoID stands last in the names because the row number is appended after the cell values.
    // The cell values themselves follow the order of known.
    names << QStringLiteral("AutoID");
    marks << QStringLiteral("?");
    db::Statement insert(c, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table_, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    db::Params values;
    int last = 1;
    // one unit for the many inserts: a commit each would cost more than the insert
    db::Transaction tx(c);
    for (int r = 2; !wb.isEmpty(r, 1) && !workbook::cellText(wb.Cells(r, 1)).isEmpty(); ++r) {
        values.clear();
        bool any = false;
        for (const Title *t : known) {
            const QVariant cell = wb.Cells(r, t->column);
            const QString text = cell.isValid() ? workbook::cellText(cell) : QString();
            const Column &col = *t->field;
            // Names the sheet row, the title and the offending text or limit. It stops the import
            // instead of marking the row, because a value that cannot be stored has no work row
            // yet to carry a verdict.
            const auto fail = [&](const char *key, const QString &what) { refuse(QString::fromLatin1(key), {QString::number(r), t->text, what}); };
            QVariant v;
            if (!text.isEmpty()) {
                // The kind comes from columns() and not from the title table, so the type of a
                // column is changed there.
                switch (col.kind) {
                case Column::Text:
                    if (text.size() > col.size) fail("Y6.Qv.Sb.Imp.TooLong", QString::number(col.size));
                    v = text;
                    break;
                case Column::Date: {
                    const QDate d = workbook::cellDate(cell);
                    if (!d.isValid()) fail("Y6.Qv.Sb.Imp.NotDate", text);
                    // The test is strict, so 1949-01-01 itself is left empty too.
                    if (d > QDate(1949, 1, 1)) v = db::dateParam(d);  // earlier: left empty
                    break;
                }
                case Column::Int: {
                    const std::optional<double> n = workbook::cellNumber(cell);
                    if (!n) fail("Y6.Qv.Sb.Imp.NotNumber", text);
                    // Tested before the fraction is cut off, so a huge number is refused before
                    // the cast to qint64 could overflow. For cMassUnit, with its limit of 32767,
                    // 12.9 is stored as 12 and 40000 is refused.
                    if (std::abs(*n) > double(col.size)) fail("Y6.Qv.Sb.Imp.OutOfRange", text);
                    v = qint64(std::trunc(*n));
                    break;
                }
                case Column::Num: {
                    const std::optional<double> n = workbook::cellNumber(cell);
                    if (!n) fail("Y6.Qv.Sb.Imp.NotNumber", text);
                    // NUMERIC(38,8) leaves 30 digits before the point, and a value below 1e29
                    // needs no more than 29, so the column cannot overflow.
                    if (std::abs(*n) >= 1e29) fail("Y6.Qv.Sb.Imp.OutOfRange", text);
                    // the cell's own digits, so the column rounds the decimal value, not a binary one
                    v = col.size < 0 ? QVariant(*n) : QVariant(QString::number(*n, 'f', col.size));
                    break;
                }
                }
            }
            any = any || !v.isNull();
            values << (v.isNull() ? db::nullParam() : v);
        }
        if (!any) continue;  // a row without a value gets no work row and no outcome
        // The sheet row serves twice later: WriteResultToSheet finds the row to write to by it,
        // and SaveInputData takes the smallest one of a document as its first row.
        values << r;
        insert.execute(values);
        if (r % 500 == 0) step("read", r - 1, 0);
        last = r;
    }
    tx.commit();
    // the document checks and the write join the rows of a document number
    db::createTemporaryIndex(c, QStringLiteral("ix_") + table_, table_, {QStringLiteral("cVouCode")});
    db::analyseWorkTable(c, table_);
    step("read", last - 1, last - 1);
}

// Records a row's failure in IsError and ErrorInfo and carries on; a missing login or period is
// thrown instead. A row keeps the first reason it gets, because later checks skip marked rows.
// Cheap per-row checks come first, then the project check, then those that compare rows of a
// document, and last those against existing opening rows.
bool FXQCExeclInputSO::CheckInputData(db::Connection &c) {
    const QString t = table_;
    const QString basis = suite::ClsQvPub::GetAccInformation(QStringLiteral("Qv"), QStringLiteral("cValueStyle"), c);
    const bool byInventory = basis == QStringLiteral("按存货核算"), byWarehouse = basis == QStringLiteral("按仓库核算");
    // SaveInputData uses login_ without testing it again, so this check has to run before it.
    if (!login_ || !login_->isLoggedIn()) refuse(QStringLiteral("Y6.Qv.Sb.Imp.NoLogin"), {});
    QDate start, end;
    bool ok = false;
    login_->GetPeriodDates(login_->iMonth(), start, end, 0, ok);
    if (!ok) refuse(QStringLiteral("Y6.Qv.Sb.Imp.NoPeriod"), {QString::number(login_->iYear()), QString::number(login_->iMonth())});

    int done = 0;
    const int total = fromQc_ ? 30 : 27;
    // The text is put in front of the parameters because its question mark in SET precedes those
    // of the condition. The brackets around the condition keep an OR inside it from escaping the
    // IsError test.
    const auto mark = [&](const QString &condition, const QString &text, db::Params params = {}) {
        params.prepend(text);
        c.execute(QStringLiteral("UPDATE %1 SET IsError = 1, ErrorInfo = ? WHERE COALESCE(IsError, 0) = 0 AND (%2)").arg(t, condition), params);
        step("check", ++done, total);
    };
    std::vector<std::tuple<QString, QString, db::Params>> rowChecks;
    // Only collects the check; the order of the calls decides which text a row with several faults
    // gets.
    const auto first = [&](const QString &condition, const QString &text, const db::Params &params = {}) {
        rowChecks.emplace_back(QStringLiteral("(%1)").arg(condition), text, params);
    };
    // The first arg fills in the work table and leaves %2 open, so each use supplies its own
    // condition on the inventory row. wh works the same way for the warehouse.
    const QString inv = QStringLiteral("EXISTS (SELECT 1 FROM Inventory i WHERE i.cInvCode = %1.cInvCode AND (%2))").arg(t);
    const QString wh = QStringLiteral("EXISTS (SELECT 1 FROM Warehouse w WHERE w.cWhCode = %1.cWhCode AND (%2))").arg(t);
    const auto col = [&](const char *name) -> QString { return t + QLatin1Char('.') + QLatin1String(name); };

    first(isEmptyText(col("cWhCode")), QStringLiteral("仓库编码不能为空。"));
    first(isEmptyText(col("cInvCode")), QStringLiteral("存货编码不能为空。"));
    first(QStringLiteral("iainprice IS NULL"), QStringLiteral("金额不能为空。"));
    first(isEmptyText(col("cVouCode")), QStringLiteral("单据编号不能为空。"));
    // An inventory code that exists but has bService or bInvType set is refused with the same text
    // as an unknown one.
    first(QStringLiteral("NOT ") + inv.arg(QStringLiteral("i.bService = 0 AND i.bInvType = 0")), QStringLiteral("存货编码不合法。"));
    if (byInventory) first(inv.arg(isEmptyText(QStringLiteral("i.cValueType"))), QStringLiteral("该存货没有设置计价方式。"));
    QStringList frees;
    // A free item is demanded only where the inventory switches it on: with bFree3 = 1 an empty
    // cFree3 fails, while an empty cFree4 passes as long as bFree4 is 0.
    for (int i = 1; i <= 10; ++i) frees << QStringLiteral("(i.bFree%1 = 1 AND %2)").arg(i).arg(isEmptyText(col("cFree") + QString::number(i)));
    first(inv.arg(frees.join(QStringLiteral(" OR "))), QStringLiteral("设置自由项的存货必须输入自由项。"));
    first(QStringLiteral("NOT ") + wh.arg(QStringLiteral("1 = 1")), QStringLiteral("仓库编码不合法。"));
    if (byWarehouse) first(wh.arg(isEmptyText(QStringLiteral("w.cWhValueStyle"))), QStringLiteral("该仓库没有设置计价方式。"));
    // start is the first day of the login month's period. If that is 1 January 2024, a date of 31
    // December 2023 passes and 1 January is refused. An empty date passes too, as a comparison
    // with null is not true.
    first(QStringLiteral("dVouDate >= ?"), QStringLiteral("入库日期必须小于本系统启用日期！"), {db::dateParam(start)});
    const QString batch = QStringLiteral("COALESCE(length(%1), 0) > 0").arg(col("cBatchqv"));
    first(batch + QStringLiteral(" AND ") + inv.arg(QStringLiteral("i.bInvBatch = 0")), QStringLiteral("不是批次管理的存货！"));
    first(QStringLiteral("length(cBatchqv) > 60"), QStringLiteral("批次超长！"));
    // Any basis other than by inventory reads the method from the warehouse.
    const QString method = byInventory ? QStringLiteral("i.cValueType")
                                       : QStringLiteral("(SELECT w.cWhValueStyle FROM Warehouse w WHERE w.cWhCode = %1.cWhCode)").arg(t);
    first(QStringLiteral("NOT (%1) AND ").arg(batch) +
             inv.arg(QStringLiteral("i.bCheckBatch = 1 AND %1 IN ('全月平均法', '移动平均法', '先进先出法', '后进先出法')").arg(method)),
         QStringLiteral("批次核算存货必录批号。"));
    first(inv.arg(QStringLiteral("i.bInvQuality = 0 AND (%1.dMadeDateqv IS NOT NULL OR %1.dVDateqv IS NOT NULL)").arg(t)),
         QStringLiteral("不是保质期管理的存货！"));
    first(inv.arg(QStringLiteral("i.bInvQuality = 1 AND %1.dMadeDateqv < '1949-01-01'").arg(t)), QStringLiteral("生产日期输入不合法！"));
    first(inv.arg(QStringLiteral("i.bInvQuality = 1 AND %1.dVDateqv < '1949-01-01'").arg(t)), QStringLiteral("失效日期输入不合法！"));
    first(inv.arg(QStringLiteral("i.bInvQuality = 1 AND %1.dMadeDateqv > %1.dVDateqv").arg(t)), QStringLiteral("生产日期大于失效日期！"));
    const QString noClass = isEmptyText(col("cItem_class")), noItem = isEmptyText(col("cItemCode"));
    // Class and item must be given together or both be left out; this check and the next cover the
    // two halves.
    first(QStringLiteral("%1 AND NOT (%2)").arg(noClass, noItem), QStringLiteral("没有录入项目大类。"));
    first(QStringLiteral("NOT (%1) AND %2").arg(noClass, noItem), QStringLiteral("没有录入项目。"));
    first(QStringLiteral("NOT (%1) AND NOT EXISTS (SELECT 1 FROM fitem f WHERE f.cItem_Class = %2)").arg(noClass, col("cItem_class")),
         QStringLiteral("项目大类不合法。"));
    first(QStringLiteral("COALESCE(iincost, 0) < 0"), QStringLiteral("单价必须大于等于零。"));
    first(isEmptyText(col("iFxCode")), QStringLiteral("分项编码不能为空。"));
    first(QStringLiteral("NOT EXISTS (SELECT 1 FROM Kj_FxDef d WHERE d.cFxCode = %1)").arg(col("iFxCode")), QStringLiteral("分项编码不合法。"));
    first(QStringLiteral("EXISTS (SELECT 1 FROM Kj_FxDef d WHERE d.cFxCode = %1 AND d.bHasDetails = 1)").arg(col("iFxCode")),
         QStringLiteral("只支持对不计算明细的分项进行导入。"));
    // checks 1 to 24 in one pass: the first condition a row meets gives its text
    QStringList cases;
    db::Params caseParams;
    for (const auto &[condition, text, params] : rowChecks) {
        // Each condition's own parameters go in before its text, matching the question marks in
        // WHEN and then THEN. Only the date check brings a parameter of its own.
        cases << QStringLiteral("WHEN %1 THEN ?").arg(condition);
        caseParams << params << text;
    }
    c.execute(QStringLiteral("UPDATE %1 SET ErrorInfo = CASE %2 END WHERE COALESCE(IsError, 0) = 0").arg(t, cases.join(QLatin1Char(' '))), caseParams);
    // The CASE has no ELSE, so a row that meets no condition keeps a null ErrorInfo and stays in
    // play.
    c.execute(QStringLiteral("UPDATE %1 SET IsError = 1 WHERE COALESCE(IsError, 0) = 0 AND ErrorInfo IS NOT NULL").arg(t));
    // Set by hand because the two valuation checks are added only for their own basis, so
    // rowChecks may be shorter than 24. The progress thus ends at the same total.
    done = 24;
    step("check", done, total);
    markProjects(c, QStringLiteral("COALESCE(IsError, 0) = 0"));
    step("check", ++done, total);
    // One bad row takes the other rows of its document with it, so no document is imported in part
    // on account of the checks above. It runs before the comparison of heads, which then looks
    // only at documents without a marked row.
    mark(QStringLiteral("EXISTS (SELECT 1 FROM %1 x WHERE x.cVouCode = %1.cVouCode AND x.IsError = 1)").arg(t),
         QStringLiteral("同一单据号下的其他记录数据不合法。"));
    // the distinct heads of each document's rows still in play: more than one, and all are marked
    mark(QStringLiteral("cVouCode IN (SELECT h.cVouCode FROM (SELECT DISTINCT %2 FROM %1 WHERE COALESCE(IsError, 0) = 0) h "
                        "GROUP BY h.cVouCode HAVING COUNT(*) > 1)")
             .arg(t, documentColumns().join(QStringLiteral(", "))),
         QStringLiteral("主表字段不一致"));
    if (fromQc_) {
        // An empty id and a 0 are treated alike.
        mark(QStringLiteral("COALESCE(iQvSubID, 0) = 0"), QStringLiteral("AutoID字段不能为空。"));
        mark(QStringLiteral("NOT EXISTS (SELECT 1 FROM Qv_Subsidiary_QC q WHERE q.AutoID = %1.iQvSubID AND q.iYear = ? AND q.cVouType = '34')").arg(t),
             QStringLiteral("AutoID在存货期初中不存在。"), {login_->iYear()});
        // Null and empty text count as equal here, so a code missing on both sides is no mismatch.
        mark(QStringLiteral("EXISTS (SELECT 1 FROM Qv_Subsidiary_QC q WHERE q.AutoID = %1.iQvSubID AND "
                            "(COALESCE(q.cWhCode, '') <> COALESCE(%1.cWhCode, '') OR COALESCE(q.cInvCode, '') <> COALESCE(%1.cInvCode, '')))")
                 .arg(t),
             QStringLiteral("仓库、存货、autoid与明细账不一致，不允许导入。"));
    }
    return true;
}

// Check 25: per project class still in play, one statement against the class's item table; a
// table name the allow-list refuses marks the class's rows instead of reaching a statement.
void FXQCExeclInputSO::markProjects(db::Connection &c, const QString &okRows) {
    const QString t = table_;
    // Classes unknown to fitem are left out, as their rows were already marked by the class check.
    const db::Recordset classes = c.query(QStringLiteral("SELECT DISTINCT cItem_class FROM %1 WHERE %2 AND COALESCE(length(rtrim(cItemCode)), 0) > 0 "
                                                         "AND EXISTS (SELECT 1 FROM fitem f WHERE f.cItem_Class = %1.cItem_class) ORDER BY cItem_class")
                                              .arg(t, okRows));
    const QString bad = QStringLiteral("项目不合法。");
    for (const auto &row : classes.rows()) {
        const QString cls = row.value(0).toString();
        QString items;
        try {
            items = suite::ItemTableOfClass(c, cls);
        } catch (const db::DbError &e) {
            // Only a refused class is swallowed, leaving items empty; a real database failure
            // still ends the import.
            if (e.kind() != db::DbError::Kind::Usage) throw;
        }
        QString missing;
        // Without a usable item table no code can be confirmed, so the condition is true for each
        // row of the class.
        if (items.isEmpty()) missing = QStringLiteral("1 = 1");
        else if (items == QLatin1String("Inventory"))
            missing = QStringLiteral("NOT EXISTS (SELECT 1 FROM Inventory p WHERE p.cInvCode = %1.cItemCode)").arg(t);
        else missing = QStringLiteral("NOT EXISTS (SELECT 1 FROM %2 p WHERE p.cItemCode = %1.cItemCode)").arg(t, items);
        c.execute(QStringLiteral("UPDATE %1 SET IsError = 1, ErrorInfo = ? WHERE %2 AND cItem_class = ? AND COALESCE(length(rtrim(cItemCode)), 0) > 0 AND %3")
                      .arg(t, okRows, missing),
                  {bad, cls});
    }
}

void FXQCExeclInputSO::SaveInputData(db::Connection &c) {
    bool ok = false;
    // Read before the transaction starts; a text that is not a whole number, including an empty
    // one, refuses the import instead of rounding to a guessed precision.
    const QString decimalsText = suite::ClsQvPub::GetAccInformation(QStringLiteral("Vx"), QStringLiteral("iStrsPriDecDgt"), c);
    const int decimals = decimalsText.trimmed().toInt(&ok);
    if (!ok) refuse(QStringLiteral("Y6.Qv.Sb.BadOption"), {QStringLiteral("iStrsPriDecDgt"), decimalsText});
    const int year = login_->iYear();
    const QString t = table_;
    // The alias t is part of the text, so a statement using it has to name the work table t.
    const QString accepted = QStringLiteral("COALESCE(t.IsError, 0) = 0");
    // the item's unit cost at the price decimals; its amount itself without a quantity
    const QString unitCost = QStringLiteral("CASE WHEN COALESCE(t.iainquantity, 0) = 0 THEN t.iIteminPrice "
                                            "ELSE round(t.iIteminPrice * 1.0 / t.iainquantity, CAST(? AS INTEGER)) END");
    // the item's details: those of every inventory and those of the row's own inventory
    const QString items = QStringLiteral("FROM %1 t JOIN Kj_FxDef d ON d.cFxCode = t.iFxCode "
                                         "JOIN Kj_FxMapExpDID m ON m.iFxID = d.iFxID AND (m.cInvCode = t.cInvCode OR COALESCE(m.cInvCode, '') = '')")
                              .arg(t);
    step("write", 0, 1);
    db::Transaction tx(c);
    if (fromQc_) {
        // Item rows of an earlier import for the same opening row go first, so a repeated import
        // replaces them instead of adding to them.
        c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_QC_Item WHERE iSubQCID IN (SELECT t.iQvSubID FROM %1 t WHERE %2)").arg(t, accepted));
        // unitCost brings the first question mark, the decimals, and the year comes second. An
        // item amount of 100 over a quantity of 3 gives 33.33 at two decimals; with a quantity of
        // 0 or none the cost is 100.
        c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary_QC_Item (iSubQCID, iItemDetailID, iItemID, iItemInPrice, iItemInCost, bRdFlag, iMonth, iYear) "
                                 "SELECT t.iQvSubID, m.iFxDID, d.iFxID, t.iIteminPrice, %1, 1, 0, ? %2 WHERE %3")
                      .arg(unitCost, items, accepted),
                  {decimals, year});
    } else {
        QStringList cols = ledgerColumns(), from;
        for (const QString &col : cols) from << QStringLiteral("t.") + col;
        // cols and from run in parallel: an entry added to one needs its partner at the same place
        // in the other.
        cols << QStringLiteral("cMassUnit") << QStringLiteral("iAInQuantity") << QStringLiteral("iInCost") << QStringLiteral("iAInPrice")
             << QStringLiteral("cDepCode") << QStringLiteral("iMonth") << QStringLiteral("iYear") << QStringLiteral("bRdFlag")
             << QStringLiteral("cVouType") << QStringLiteral("dKeepDate");
        // The department is the warehouse's; the sheet's cDepCode only takes part in comparing the
        // rows of a document. The two question marks are the year and then the login date.
        from << QStringLiteral("CAST(t.cMassUnit AS VARCHAR(10))") << QStringLiteral("t.iainquantity") << QStringLiteral("t.iincost")
             << QStringLiteral("t.iainprice") << QStringLiteral("w.cDepCode") << QStringLiteral("0") << QStringLiteral("?") << QStringLiteral("1")
             << QStringLiteral("'34'") << QStringLiteral("?");
        // one opening row per document, from its first accepted sheet row
        const db::Recordset made = c.query(
            QStringLiteral("INSERT INTO Qv_Subsidiary (%1) SELECT %2 FROM %3 t LEFT JOIN Warehouse w ON w.cWhCode = t.cWhCode "
                           "WHERE t.AutoID IN (SELECT MIN(f.AutoID) FROM %3 f WHERE COALESCE(f.IsError, 0) = 0 GROUP BY f.cVouCode) RETURNING AutoID")
                .arg(cols.join(QStringLiteral(", ")), from.join(QStringLiteral(", ")), t),
            {year, db::dateParam(login_->CurDate())});
        // the item rows and the ids go to these rows only, never to older rows of a document number
        constexpr int chunk = 1000;
        const auto &ids = made.rows();
        // Works in parts to bound the number of parameters in one statement: 2500 new documents
        // make parts of 1000, 1000 and 500.
        for (qsizetype at = 0; at < ids.size(); at += chunk) {
            db::Params part;
            for (qsizetype i = at; i < std::min<qsizetype>(at + chunk, ids.size()); ++i) part << ids[i].value(0).toLongLong();
            const QString in = QStringList(part.size(), QStringLiteral("?")).join(QLatin1Char(','));
            // The order follows the statement: the decimals in unitCost, the year, then the ids of
            // the IN list.
            db::Params params = {decimals, year};
            params << part;
            // Each accepted sheet row adds its items under the one ledger row of its document, one
            // for every matching detail in Kj_FxMapExpDID.
            c.execute(QStringLiteral("INSERT INTO Qv_Subsidiary_Item (iItemDetailID, iItemID, iSubID, iItemInPrice, iItemInCost, bRdFlag, iMonth, iYear) "
                                     "SELECT m.iFxDID, d.iFxID, s.AutoID, t.iIteminPrice, %1, 1, 0, ? %2 "
                                     "JOIN Qv_Subsidiary s ON s.cVouCode = t.cVouCode AND s.AutoID IN (%3) WHERE %4")
                          .arg(unitCost, items, in, accepted),
                      params);
            // ID is derived from the key the insert has just handed out, hence a second statement:
            // AutoID 57 gets ID -57.
            c.execute(QStringLiteral("UPDATE Qv_Subsidiary SET ID = -AutoID WHERE AutoID IN (%1)").arg(in), part);
        }
    }
    db::dropTemporaryTable(c, t);
    tx.commit();
    // Given up only after the commit; if the commit throws, the handler in DoInputData still deals
    // with the table.
    c.disownWorkTable(t);
    step("write", 1, 1);
}

void FXQCExeclInputSO::WriteResultToSheet(db::Connection &c, workbook::Workbook &wb) {
    // With the success text stored as well, one query below serves accepted and refused rows
    // alike.
    c.execute(QStringLiteral("UPDATE %1 SET ErrorInfo = ? WHERE COALESCE(IsError, 0) = 0").arg(table_), {QString::fromUtf8(kOk)});
    // The first column after the titles: with 12 titles it is column 13. Row 1 gets no text there,
    // so a later import of the same file stops at the same column and overwrites the old outcomes.
    const int outcome = int(titles_.size()) + 1;
    db::Statement(c, QStringLiteral("SELECT ErrorInfo, AutoID FROM %1").arg(table_))
        .each({}, [](const QStringList &) {},
              [&](const QVector<QVariant> &row) { wb.setValue(row.value(1).toInt(), outcome, row.value(0).toString()); });
}

namespace {

const bool importRegistered = [] {
    host::ComponentFactory::instance().registerClass(QStringLiteral("Seedbook.FXQCExeclInputSO"), []() -> QObject * { return new FXQCExeclInputSO(); });
    return true;
}();

} // namespace

} // namespace seedbook
