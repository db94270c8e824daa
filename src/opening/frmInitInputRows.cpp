// Row editing of the opening-balance window: the frame of the cell check and its column table,
// the totals, the small look-ups, and writing a row when the cursor leaves it.
#include "opening/frmInitInput.h"

#include "common/ErrorBox.h"
#include "common/Session.h"
#include "common/YearsAndPeriods.h"
#include "common/modRights.h"
#include "controls/SmallControls.h"
#include "controls/SuperGrid.h"
#include "controls/Toolbar.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "opening/QcGrid.h"
#include "opening/QcRowStore.h"

#include <QComboBox>

namespace ledgerwick {

namespace {

using messages::ms;
using messages::text;

} // namespace

void frmInitInput::InitRowEditing() {
    ConnectCommand(this, grid_, &controls::SuperGrid::ValidateCell,
                   [this](QString &newText, int &answer, int row, int col) { CheckCellInput(newText, answer, row, col); },
                   KeepOldText);
    ConnectCommand(this, grid_, &controls::SuperGrid::LeaveRow,
                   [this](int &cancel, int row, int reserved) { Grid_LeaveRow(cancel, row, reserved); });
    InitCommands();
    InitCellRules();
    InitItemCellRules();
}

// Registering a second handler for the same rule replaces the first. Count is turned away because
// it is not a rule of its own.
void frmInitInput::setCellHandler(qc::CellRule rule, CellHandler handler) {
    if (rule != qc::CellRule::Count) cellHandlers_[size_t(rule)] = std::move(handler);
}

bool frmInitInput::isTotalsRow(int row) const {
    // The totals row is known only by its place and its label: it must be the last row and hold
    // this message text in the inventory code column. The test row >= 1 keeps the header out when
    // the grid has no other row.
    return row >= 1 && row == grid_->Rows() - 1 && grid_->TextMatrix(row, qc::ColInvCode) == text(QStringLiteral("Y6.Qv.Kovin.00500"));
}

void frmInitInput::markUnsaved(int row, bool unsaved) {
    // Grid row 0 is the header, so grid row 5 is model row 4. A persistent index moves with its
    // row when rows above are inserted or removed, which a stored row number would not do.
    const QPersistentModelIndex at(grid_->gridModel()->index(row - 1, 0));
    if (!at.isValid()) return;
    if (unsaved) unsaved_.insert(at);
    else unsaved_.remove(at);
}

// Cells holding only spaces count as blank; one filled cell in any column is enough to return
// false.
bool frmInitInput::isBlankNewRow(int row) const {
    if (row < 1 || row >= grid_->Rows() || isTotalsRow(row)) return false;
    for (int col = 0; col < grid_->Cols(); ++col)
        if (!grid_->TextMatrix(row, col).trimmed().isEmpty()) return false;
    return true;
}

bool frmInitInput::isRowUnsaved(int row) const {
    return row >= 1 && unsaved_.contains(QPersistentModelIndex(grid_->gridModel()->index(row - 1, 0)));
}

bool frmInitInput::InvWriteRight(QString &code) {
    // Outside a multi-select fill the right is asked afresh on each call, and code is handed over
    // by reference, so the check may change it.
    if (!fillSet_) return CheckCodeRight(code, QStringLiteral("存货"), true);
    code = code.trimmed();
    auto known = fillInvRights_.constFind(code);
    if (known == fillInvRights_.constEnd()) {
        // During a fill each trimmed code is asked once and the answer, yes or no, is kept for
        // later rows. The check works on a copy, so the key stays as it was looked up.
        QString asked = code;
        known = fillInvRights_.insert(code, CheckCodeRight(asked, QStringLiteral("存货"), true));
    }
    return *known;
}

void frmInitInput::SetSGCellColor(int row, int col, QRgb colour, controls::SuperGrid &grid) {
    // While this flag is set CheckCellInput returns at once, so colouring a cell can neither mark
    // its row unsaved nor count as an edit by the user.
    blnColoring = true;
    grid.setCellBackColorAt(row, col, colour);
    blnColoring = false;
}

// ---- the cell check --------------------------------------------------------------------------

void frmInitInput::CheckCellInput(QString &newText, int &answer, int row, int col) {
    if (blnColoring) return;
    session().blnEdited = true;
    try {
        // the header and the totals row are no opening rows
        if (row < 1 || row >= grid_->Rows() || isTotalsRow(row)) {
            // Answer 0 goes with each refusal in this function, while 2 takes the typed text and 3
            // takes the text a rule has left in newText.
            answer = 0;
            return;
        }
        // The right is tested on a copy, so a change made to the code by the check does not reach
        // the grid.
        QString inv = grid_->TextMatrix(row, qc::ColInvCode);
        if (!InvWriteRight(inv)) {
            ms().ShowBox(text(QStringLiteral("Y6.Qv.Kovin.00635")), messages::IconWarning, Caption(), this);
            answer = 0;
            grid_->setRedraw(true);
            return;
        }
        QString dep = grid_->TextMatrix(row, 46);
        if (!CheckCodeRight(dep, QStringLiteral("部门"), true)) {
            ms().ShowBox(text(QStringLiteral("Y6.Qv.Kovin.00637")), messages::IconWarning, Caption(), this);
            answer = 0;
            grid_->setRedraw(true);
            return;
        }
        // The mark is set before the rule runs and stays even if the rule refuses the text, so the
        // row is checked and written again when the cursor leaves it.
        markUnsaved(row, true);
        const CellHandler &rule = cellHandlers_[size_t(qc::cellRuleOf(col))];
        // Starting from Totals means a column without a rule also refreshes the totals; a rule
        // that ends in another way skips both the early write of the text and the refresh.
        RuleEnd end = RuleEnd::Totals;
        if (rule) {
            CellEdit edit{newText, answer, row, col};
            end = rule(edit);
            if (answer == 3 && end == RuleEnd::Totals) grid_->setTextMatrix(row, col, newText);  // totals see the final text
        } else {
            answer = 2;  // a column without a rule takes the text
        }
        // the multi-select fill refreshes the totals once at its end
        if (end == RuleEnd::Totals && !fillSet_) RefreshTotals();
    } catch (const std::exception &e) {
        ShowErrorBox(e, this);
    }
}

// ---- totals ----------------------------------------------------------------------------------

int frmInitInput::TotalDecimals(int col) const {
    // Quantities follow the decimal places set in the options, and the other columns are rounded
    // to 2. An option that is not a number gives 0 places.
    return col == qc::ColQuantity ? session().gOption->value(QStringLiteral("Vx"), QStringLiteral("iStrsQuanDecDgt")).toInt() : 2;
}

QString frmInitInput::GetColumnTotal(int col) const {
    return qc::ColumnTotal(grid_->Rows(), [this](int r, int c) { return grid_->PeekText(r, c); }, col, TotalDecimals(col));
}

QString frmInitInput::GetQtyMoneyTotal(bool money) const { return GetColumnTotal(money ? qc::ColAmount : qc::ColQuantity); }

void frmInitInput::RefreshTotals() {
    const int last = grid_->Rows() - 1;
    if (isTotalsRow(last)) {
        // one pass down the rows; a filled row still waiting for its texts is read without them
        QVector<QPair<int, int>> columns;
        for (int col : {int(qc::ColQuantity), int(qc::ColAmount), int(qc::ColPlanMoney), int(qc::ColLaborE), int(qc::ColManuFixE),
                        int(qc::ColManuVarE), int(qc::ColOmE)})
            columns.append({col, TotalDecimals(col)});
        // The totals come back in the order of the columns list, so index k pairs each total with
        // its column.
        const QStringList totals = qc::ColumnTotals(grid_->Rows(), [this](int r, int c) { return grid_->PeekText(r, c); }, columns);
        for (qsizetype k = 0; k < columns.size(); ++k) grid_->setTextMatrix(last, columns[k].first, totals[k]);
        // the labels show the same two totals: not summed again
        label4_[0]->setCaption(grid_->TextMatrix(last, qc::ColQuantity));
        label4_[1]->setCaption(grid_->TextMatrix(last, qc::ColAmount));
        return;
    }
    // Without a totals row nothing is written to the grid, and the two labels are summed straight
    // from the rows.
    label4_[0]->setCaption(GetQtyMoneyTotal(false));
    label4_[1]->setCaption(GetQtyMoneyTotal(true));
}

// ---- small look-ups --------------------------------------------------------------------------

double frmInitInput::GetInvExchRate(const QString &invCode) {
    const std::optional<double> rate = qc::GetInvExchRate(session().db(), invCode);
    if (!rate) {
        ms().ShowBox(text(QStringLiteral("Y6.Qv.Kovin.00742")), messages::OkOnly, Caption(), this);
        // A missing rate is reported here and returned as 0, so callers must not divide by the
        // result unchecked.
        return 0;
    }
    return *rate;
}

bool frmInitInput::GetInvCanFill(const QString &invCode) {
    // Any valid start date counts as started; it is not compared with the current date.
    const bool started = DateOfValue(GetAccInfoValue(QStringLiteral("Qv"), QStringLiteral("dQvStartDate"))).isValid();
    return qc::GetInvCanFill(session().db(), invCode, session().gLogin->CurDate(), started);
}

bool frmInitInput::IsDepartmentIn(const QString &person, const QString &depCode) {
    return qc::IsDepartmentIn(session().db(), person, depCode);
}

// Works on rows 1 to Rows() - 2 and takes the last row to be the totals row without testing it.
// With 5 rows it handles 1, 2 and 3; with 2 rows it handles none.
void frmInitInput::SetEveryRow(controls::SuperGrid &grid) {
    const int rows = grid.Rows();
    if (rows < 2) return;
    QStringList codes;
    for (int i = 1; i <= rows - 2; ++i) codes << grid.TextMatrix(i, qc::ColInvCode);
    // The flags of all codes are fetched in one call instead of one per row. codes starts at 0, so
    // row i reads codes[i - 1].
    const QHash<QString, qc::InvFlags> flags = qc::InventoryFlags(session().db(), codes);
    for (int i = 1; i <= rows - 2; ++i) {
        const qc::InvFlags f = flags.value(codes[i - 1]);
        SetSGCellColor(i, 39, f.batch ? qc::kWhite : qc::kGrey, grid);
        if (f.shelfLife) {
            // Only columns 40 and 43 turn white here; 41 and 42 keep the colour they had. Without
            // a shelf life all four are emptied and greyed.
            for (int col : {40, 43}) SetSGCellColor(i, col, qc::kWhite, grid);
        } else {
            for (int col = 40; col <= 43; ++col) {
                grid.setTextMatrix(i, col, QString());
                SetSGCellColor(i, col, qc::kGrey, grid);
            }
        }
    }
}

// ---- writing a row ---------------------------------------------------------------------------

void frmInitInput::Grid_LeaveRow(int &cancel, int row, int) {
    // Returning with cancel untouched does not hold the cursor in the row.
    if (!editable_ || row < 1 || row >= grid_->Rows() || isTotalsRow(row)) return;
    // When the window is closing, an empty new row is dropped silently, since checking it could
    // hold the user in a row never filled in.
    if (endingForClose_ && isBlankNewRow(row)) return;
    QStringList cells;
    // The checks and the save both work from this one snapshot of the row.
    for (int col = 0; col < qc::kColumnCount; ++col) cells << grid_->TextMatrix(row, col);
    // a saved row the user has not touched since is not written again
    if (!cells[qc::ColAutoId].trimmed().isEmpty() && !isRowUnsaved(row)) return;
    // Setting cancel keeps the cursor in the row, and the mark makes sure the next attempt to
    // leave does not skip the write.
    auto refuse = [&] {
        cancel = 1;
        markUnsaved(row, true);
    };
    try {
        db::Connection &c = session().db();
        qc::QcRowStore store(c);
        const QString whCode = gridWhCode_;
        const QString valueType = store.rowValueType(session().strValueStyle, whCode, cells[46], cells[qc::ColInvCode]);

        qc::RowCheck check;
        check.cells = cells;
        check.row = row;
        check.rowCount = grid_->Rows();
        check.hasTotalsRow = isTotalsRow(grid_->Rows() - 1);
        // Other rows are read live from the grid, for checks that need more than the row being
        // left.
        check.cell = [this](int r, int col) { return grid_->TextMatrix(r, col); };
        check.valueType = valueType;
        check.freeInUse = qc::FreeItemsInUse(c);
        if (!cells[qc::ColInvCode].isEmpty()) session().gOption->GetInvFreeFlags(cells[qc::ColInvCode], check.freeUsed);
        check.proxyWarehouse = blnProxyWh;
        const QStringList keys = qc::CheckRowBeforeSave(check);
        // Each problem found gets its own message before the row is refused once.
        for (const QString &key : keys) ms().ShowBox(text(key), messages::IconError, Caption(), this);
        if (!keys.isEmpty()) {
            refuse();
            return;
        }

        qc::SaveContext ctx;
        ctx.whCode = whCode;
        ctx.year = intYear;
        ctx.beginDate = session().dtBeginDate;
        ctx.valueType = valueType;
        ctx.whDepartment = store.warehouseDepartment(whCode);
        // This is asked before the save; differencesCleared is told only after an update has
        // succeeded, not after an insert.
        ctx.clearDifferences = clearsDifferences(row);
        const qc::SaveResult r = store.save(cells, ctx);
        switch (r.status) {
        case qc::SaveResult::Inserted:
            // The new id turns the row into a saved one: with id 57 in the cell and the mark
            // removed, the next leave returns early unless the row is edited again.
            grid_->setTextMatrix(row, qc::ColAutoId, QString::number(r.id));
            markUnsaved(row, false);
            return;
        case qc::SaveResult::Updated:
            markUnsaved(row, false);
            differencesCleared(row);
            return;
        case qc::SaveResult::Overflow:
            ms().ShowBox(text(QStringLiteral("Y6.Qv.Kovin.00165")), messages::OkOnly, Caption(), this);
            break;
        case qc::SaveResult::Refused:
            // The message names the column by its heading from row 0 and shows the refused value
            // from the snapshot.
            ms().ShowBox(ms().GetTextWithArgs(r.problem.key, {grid_->TextMatrix(0, r.problem.col), cells[r.problem.col]}),
                         messages::IconError, Caption(), this);
            break;
        case qc::SaveResult::Failed:
            ShowErrorBox(db::DbError(db::DbError::Kind::Other, r.error), this);
            break;
        }
        // Reached only by the three failing results, because Inserted and Updated return above.
        refuse();
    } catch (const std::exception &e) {
        ShowErrorBox(e, this);
        refuse();
    }
}

} // namespace ledgerwick
