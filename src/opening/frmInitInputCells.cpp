// The opening grid's inventory, money and free-item cells, its reference buttons, the click that
// shows a row's valuation method and locks the rows the user may not edit, the pop-up menu, and
// the user-defined archive with its function lock.
#include "opening/frmInitInput.h"

#include "common/ErrorBox.h"
#include "common/Session.h"
#include "common/modLookup.h"
#include "common/modRef.h"
#include "common/YearsAndPeriods.h"
#include "common/modRights.h"
#include "controls/SmallControls.h"
#include "controls/SuperGrid.h"
#include "controls/Toolbar.h"
#include "host/HostLogin.h"
#include "ledger/LedgerPub.h"
#include "messages/MessageService.h"
#include "opening/QcCellLogic.h"
#include "opening/QcGrid.h"
#include "opening/InitInputStore.h"
#include "opening/QcRowStore.h"
#include "reference/ArchiveReference.h"
#include "reference/ReferenceDialog.h"

#include <algorithm>

#include <QComboBox>

namespace ledgerwick {

namespace {

using messages::ms;
using messages::text;

constexpr int kTotalsFirst = 33;

// The archive id of a free-item column (6 and 7: "20", "21"; 8 to 15: "28" to "35").
QString freeIdOf(int col) { return QString::number(col <= 7 ? col + 14 : col + 20); }

// Grid_RefButton asks this before it tests column ranges. Columns 59 and 61 also lie inside the
// user-defined range 56 to 85, so with the order reversed they would open an archive list instead
// of the date check.
bool isDateColumn(int col) {
    for (int c : {30, 31, 38, 40, 43, 59, 61, 86, 87})
        if (c == col) return true;
    return false;
}

// Tries four layouts in turn on the trimmed text, and the day must exist: "2024/3/5" passes by
// "yyyy/M/d", while "2024-02-30" and an empty text fail all four.
bool isDateText(const QString &t) {
    const QString s = t.trimmed();
    for (const char *f : {"yyyy-MM-dd", "yyyy/MM/dd", "yyyy-M-d", "yyyy/M/d"})
        if (QDate::fromString(s, QString::fromLatin1(f)).isValid()) return true;
    return false;
}

// "true" in any case and "1" count as on; every other stored value, an empty one included, counts
// as off.
bool optionOnQv(const char *name) {
    const QString v = GetAccInfoValue(QStringLiteral("Qv"), QString::fromLatin1(name)).toString().trimmed().toLower();
    return v == QLatin1String("true") || v == QLatin1String("1");
}

} // namespace

// Binds each kind of column to its rule and the grid's events to their handlers. Four kinds share
// MoneyCell and two share FreeCell; both rules tell the cells apart by the column in CellEdit, so
// a new kind added to a loop needs its column handled there.
void frmInitInput::InitCellRules() {
    setCellHandler(qc::CellRule::Inventory, [this](CellEdit &e) { return InvCell(e); });
    for (qc::CellRule r : {qc::CellRule::Quantity, qc::CellRule::UnitCost, qc::CellRule::Amount, qc::CellRule::StdCost})
        setCellHandler(r, [this](CellEdit &e) { return MoneyCell(e); });
    for (qc::CellRule r : {qc::CellRule::FreeFirst, qc::CellRule::FreeOther})
        setCellHandler(r, [this](CellEdit &e) { return FreeCell(e); });
    ConnectCommand(this, grid_, &controls::SuperGrid::RefButton,
                   [this](QString &t, int row, int col) { Grid_RefButton(t, row, col); });
    ConnectCommand(this, grid_, &controls::SuperGrid::CellClick, [this] { Grid_CellClick(); });
    // the lock follows the current row also when the keyboard moves it
    ConnectCommand(this, grid_, &controls::SuperGrid::EnterRow, [this](int) {
        // Entering a row runs look-ups for the method and the rights, so it is skipped while
        // filling_ is set.
        if (!filling_) Grid_CellClick();
    });
    ConnectCommand(this, grid_, &controls::SuperGrid::MouseButton,
                   [this](int button, int shift, int x, int y) { Grid_MouseButton(button, shift, x, y); });
}

void frmInitInput::ShowBoxText(const QString &t, int style) { ms().ShowBox(t, style, Caption(), this); }

// An empty method leaves only the fixed caption on the label. While fillSet_ is set the label is
// not touched: each call overwrites fillValueTypeShown_, and an empty method is stored there too,
// as a value and not as "nothing to show".
void frmInitInput::ShowValueType(const QString &valueType) {
    if (fillSet_) {  // the fill shows the last row's method only
        fillValueTypeShown_ = valueType;
        return;
    }
    label2_->setCaption(text("Y6.Qv.Kovin.00540") +
                        (valueType.isEmpty() ? QString() : ms().GetGroupText(QStringLiteral("Qv.ValueStyle"), valueType)));
}

// Judged by the warehouse the grid's rows belong to, not by the one selected in the list, together
// with the department in column 46 and the inventory. The cells are read from the grid, so a
// caller must write a new code there before asking.
QString frmInitInput::RowValueType(int row) const {
    const QString inv = grid_->TextMatrix(row, qc::ColInvCode).trimmed();
    if (inv.isEmpty()) return {};
    qc::QcRowStore store(session().db());
    return store.rowValueType(session().strValueStyle, gridWhCode_, grid_->TextMatrix(row, 46), inv);
}

// Grid row 1 is model row 0, hence the minus one. The marks are persistent indexes, so they follow
// their row when rows above it are added or deleted; a plain row number would then point at
// another row.
bool frmInitInput::clearsDifferences(int row) const {
    return row >= 1 && difClear_.contains(QPersistentModelIndex(grid_->gridModel()->index(row - 1, 0)));
}

// Takes back the mark MoneyCell set; until this is called, clearsDifferences keeps answering True
// for the row.
void frmInitInput::differencesCleared(int row) { difClear_.remove(QPersistentModelIndex(grid_->gridModel()->index(row - 1, 0))); }

// ---- inventory cell --------------------------------------------------------------------------

frmInitInput::RuleEnd frmInitInput::InvCell(CellEdit &e) {
    // The text becomes one code by the first way that works: the code just picked from the list, a
    // code the running fill has read, a search with a single hit, or the user's choice from a
    // list. FillRowFromInventory then does the rest, the right on the code included, so none of
    // these ways skips that check.
    const QString typed = e.newText.trimmed();
    if (typed.isEmpty()) {
        // Without an inventory the cells in columns 1 to 5 and 16 to 31 are emptied; the free-item
        // columns 6 to 15 are passed over.
        for (int col = 1; col <= 31; ++col)
            if (col <= 5 || col >= 16) grid_->setTextMatrix(e.row, col, QString());
        e.newText.clear();
        ShowValueType(QString());
        return RuleEnd::Totals;
    }
    QString code;
    // The comparison matters: if the user typed something else after picking, the text differs
    // from pickedInv_ and is searched as usual.
    if (!pickedInv_.isEmpty() && typed == pickedInv_) {
        code = typed;  // just picked from the list: no second search
    } else if (fillSet_ && fillSet_->byCode.contains(typed) && !fillSet_->ambiguous.contains(typed)) {
        code = typed;  // the multi-select fill read it already, and no other code begins so
    } else {
        db::Connection &c = session().db();
        QVector<qc::InvRecord> found = qc::SearchInventories(c, typed, session().gLogin->CurDate());
        if (found.isEmpty()) {
            ShowBoxText(text("Y6.Qv.Kovin.00638"), messages::OkOnly);
            e.answer = 1;
            return RuleEnd::Stop;
        }
        // Narrowing can settle on one record and spare the user the list: when the text occurs in
        // several records but begins only one code, that code is taken.
        if (found.size() > 1) found = qc::NarrowToCodePrefix(found, typed);
        if (found.size() == 1) {
            code = found.first().code;
        } else {
            reference::ArchiveReference ref;
            ref.setReferenceId(QStringLiteral("inventory_vx"));
            ref.setMetaXml(QStringLiteral("<Ref><RefSet  bAuth='%1' bMultiSel='0' cCheckFlds=\"cInvCode,cInvName,cInvAddCode,cInvMnemCode\"/></Ref>")
                               .arg(optionOnQv("bInventoryCheck") ? 1 : 0));
            ref.setAuthList([](const QString &kind) { return session().rightsSource().AuthorizedIds(kind, QStringLiteral("W")); });
            // The list is filtered by the typed text and the login date, not by the narrowed
            // records.
            const qc::Query filter = qc::inventoryArchiveFilter(typed, session().gLogin->CurDate());
            ref.setFilter(filter.sql, filter.params);
            const bool ok = ref.Show(session().db());
            // Closing the list without a choice is no error and shows nothing; only a failure with
            // a text gets a box. Both end below with an empty code.
            if (!ok && !ref.errorText().isEmpty()) ShowBoxText(ref.errorText(), messages::OkOnly);
            if (ref.selection() && !ref.selection()->isEmpty()) code = ref.selection()->text(QStringLiteral("cInvCode"));
            if (code.isEmpty()) {
                e.answer = 0;  // no choice: the cell keeps what it held before
                return RuleEnd::Stop;
            }
        }
    }
    // The picked code counts once. If it stayed, typing the same code later would also pass
    // without a search.
    pickedInv_.clear();
    e.newText = code;
    return FillRowFromInventory(e.newText, e.answer, e.row);
}

// The look-ups are called later by FillCellsFromInventory and keep the pointer pre, not a copy, so
// the fill's data must outlive the returned object. With pre null each look-up asks the database
// or the options.
qc::RowLookups frmInitInput::InventoryLookups(const QString &code, const qc::InvFillData *pre) {
    qc::RowLookups look;
    look.plannedCost = [this, code, pre](const std::array<QString, 10> &free) {
        // The cost read beforehand stands for the inventory without free items. As soon as one of
        // the ten is filled the combination may have its own cost, so it is looked up even during
        // the fill.
        const bool noFree = std::all_of(free.begin(), free.end(), [](const QString &f) { return f.isEmpty(); });
        return pre && noFree ? pre->plannedCost : qc::PlannedCostOf(session().db(), code, free);
    };
    look.account = [this, code, pre] { return pre ? pre->account : qc::DefaultInvHead(session().db(), gridWhCode_, code, intYear); };
    look.accountName = [this, pre](const QString &account) {
        if (!pre) return session().gOption->GetCodeName(account, 15);
        auto known = fillAccountNames_.constFind(account);  // the fill asks once per account
        if (known == fillAccountNames_.constEnd()) known = fillAccountNames_.insert(account, session().gOption->GetCodeName(account, 15));
        return *known;
    };
    look.massUnitText = [this](const QString &unit) { return ConvertMassUnit(unit, QStringLiteral("char")); };
    return look;
}

// White marks a column that applies to the row's inventory, grey one that does not. A column
// missing from the input gets no entry in the result.
QVector<QPair<int, QRgb>> frmInitInput::RowColours(const QVector<QPair<int, bool>> &open) {
    QVector<QPair<int, QRgb>> colours;
    colours.reserve(open.size());
    for (const auto &[col, on] : open) colours.append({col, on ? qc::kWhite : qc::kGrey});
    return colours;
}

// Runs in a fixed order: the right on the code, the inventory record, the valuation method, then
// the cells and colours. Each refusal returns Stop before the row's other cells are filled, so the
// common end with its totals is reached only by a row that was filled.
frmInitInput::RuleEnd frmInitInput::FillRowFromInventory(QString &newText, int &answer, int row) {
    db::Connection &c = session().db();
    controls::SuperGrid &g = *grid_;
    auto set = [&](int col, const QString &t) { g.setTextMatrix(row, col, t); };
    auto cell = [&](int col) { return g.TextMatrix(row, col); };
    QString code = newText.trimmed();
    set(qc::ColInvCode, code);
    // The check trims code in place. A refused code is removed from both the cell and newText, so
    // it cannot stay behind in the row.
    if (!InvWriteRight(code)) {
        ShowBoxText(text("Y6.Qv.Kovin.00086"), messages::IconWarning);
        set(qc::ColInvCode, QString());
        newText.clear();
        g.setRedraw(true);
        return RuleEnd::Stop;
    }
    // the multi-select fill read its inventories beforehand
    const qc::InvFillData *pre = nullptr;
    if (fillSet_)
        if (const auto it = fillSet_->byCode.constFind(code); it != fillSet_->byCode.constEnd()) pre = &*it;
    std::optional<qc::InvRecord> found;
    if (!pre) found = qc::FindInventory(c, code, session().gLogin->CurDate());
    // inv points either into the fill's set or into the local found; found must therefore stay in
    // scope until the row is filled.
    const qc::InvRecord *inv = pre ? &pre->inv : found ? &*found : nullptr;
    if (!inv) {
        // never an opening row of something that is no usable inventory
        ShowBoxText(text("Y6.Qv.Kovin.00638"), messages::OkOnly);
        answer = 0;
        return RuleEnd::Stop;
    }
    // When costing goes by inventory, the method can come only from the inventory itself, so one
    // without a method is refused. Under another costing basis a missing method is no obstacle
    // here.
    if (session().strValueStyle == QStringLiteral("按存货核算") && inv->valueType.isNull()) {
        ShowBoxText(text("Y6.Qv.Kovin.00642"), messages::OkOnly);
        answer = 1;
        return RuleEnd::Stop;
    }
    // The record's own code replaces what was typed. It has to be in the grid before RowValueType
    // runs below, because that reads the inventory from the row's cell.
    code = inv->code;
    set(qc::ColInvCode, code);
    newText = code;
    // the row's valuation method, as its save and the posting take it
    const QString valueType = pre ? pre->valueType : RowValueType(row);
    // The method is shared through the session, so it is that of the last row filled or, after
    // MoneyCell, of the last quantity checked; code that needs a given row's method should ask
    // RowValueType.
    session().strValueType = valueType;
    qc::RowInventory from{*inv};
    from.valueType = valueType;
    from.priceDec = session().intPriceDec;
    // The fill has these flags already; a single typed code asks the options for each of them.
    if (pre) {
        from.freeUsed = pre->freeUsed;
        from.batch = pre->batch;
        from.shelfLife = pre->shelfLife;
    } else {
        session().gOption->GetInvFreeFlags(code, from.freeUsed);
        from.batch = session().gOption->GetInvFlag(code, QStringLiteral("bInvBatch"));
        from.shelfLife = session().gOption->GetInvFlag(code, QStringLiteral("bInvQuality"));
    }
    from.freeInUse = fillSet_ ? fillSet_->freeInUse : qc::FreeItemsInUse(c);
    // The rule works on a copy of the row's texts and the copy is compared with before, so only
    // cells that really changed are written. If a fill changes 6 cells of a row, the grid gets 6
    // writes and not one per column.
    QStringList cells;
    cells.reserve(g.Cols());
    for (int col = 0; col < g.Cols(); ++col) cells << cell(col);
    const QStringList before = cells;
    const QVector<QPair<int, bool>> open = qc::FillCellsFromInventory(cells, from, InventoryLookups(code, pre));
    for (int col = 0; col < cells.size(); ++col)
        if (cells[col] != before[col]) set(col, cells[col]);
    // the row's colours as one change
    blnColoring = true;
    g.setRowBackColors(row, RowColours(open));
    blnColoring = false;
    answer = 2;
    ShowValueType(valueType);
    return RuleEnd::Totals;
}

// ---- quantity, unit cost, amount, standard-cost amounts --------------------------------------

frmInitInput::RuleEnd frmInitInput::MoneyCell(CellEdit &e) {
    // Gathers the five quantity and money cells with the row's circumstances, lets applyMoneyRule
    // work out the result without touching the grid, and then writes that result back. The cells
    // hold the stored texts; the text being typed travels apart in newText.
    controls::SuperGrid &g = *grid_;
    const QString inv = g.TextMatrix(e.row, qc::ColInvCode);
    qc::MoneyInput in;
    in.col = e.col;
    in.newText = e.newText;
    in.cells = {g.TextMatrix(e.row, qc::ColQuantity), g.TextMatrix(e.row, qc::ColUnitCost), g.TextMatrix(e.row, qc::ColAmount),
                g.TextMatrix(e.row, qc::ColPlanCost), g.TextMatrix(e.row, qc::ColPlanMoney)};
    in.quanDec = session().intQuanDec;
    in.priceDec = session().intPriceDec;
    in.hasInventory = !inv.trimmed().isEmpty();
    in.savedRow = !g.TextMatrix(e.row, qc::ColAutoId).trimmed().isEmpty();
    const bool money = e.col == qc::ColQuantity || e.col == qc::ColUnitCost || e.col == qc::ColAmount;
    // The method and the no-negative flag are looked up only for quantity, unit cost and amount,
    // in a row with an inventory and with a numeric or empty text. In all other cases in keeps its
    // defaults for them.
    if (money && in.hasInventory && (e.newText.isEmpty() || qc::isNumericText(e.newText))) {
        const QString valueType = RowValueType(e.row);
        if (e.col == qc::ColQuantity) session().strValueType = valueType;
        in.planned = qc::isPlannedValueType(valueType);
        in.specific = valueType == QStringLiteral("个别计价法");
        in.noNegative = session().gOption->IsInvNoNegative(inv);
    }
    const qc::MoneyResult r = qc::applyMoneyRule(in);
    if (!r.messageKey.isEmpty()) {
        // This one text has a placeholder, which is filled with an empty argument; the other keys
        // are shown as they are.
        const QString t = r.messageKey == QLatin1String("Y6.Qv.DORVEL.APP.02050922") ? ms().GetTextWithArgs(r.messageKey, {QString()})
                                                                                    : ms().GetText(r.messageKey);
        ShowBoxText(t, r.style);
    }
    // The order must match the grid: the loop below takes ColQuantity + i as the column of entry
    // i, so entry 0 is the quantity, entry 2 the amount and entry 4 the planned amount.
    const std::array<QString, 5> after{r.cells.qty, r.cells.cost, r.cells.amount, r.cells.planCost, r.cells.planMoney};
    // Answers 0 and 1 refuse the text, and then the computed cells are not written. The single
    // exception is a refused quantity whose rule changed the unit cost: that cost still goes into
    // the row.
    if (r.answer != 1 && r.answer != 0) {
        for (int i = 0; i < 5; ++i)
            if (qc::ColQuantity + i != e.col && g.TextMatrix(e.row, qc::ColQuantity + i) != after[size_t(i)])
                g.setTextMatrix(e.row, qc::ColQuantity + i, after[size_t(i)]);
        e.newText = r.newText;
        g.setTextMatrix(e.row, e.col, e.newText);
    } else if (e.col == qc::ColQuantity && r.cells.cost != in.cells.cost) {
        g.setTextMatrix(e.row, qc::ColUnitCost, r.cells.cost);
    }
    // A negative answer means the rule gave none, and the answer the caller passed in stands.
    if (r.answer >= 0) e.answer = r.answer;
    // The alignment call names no cell and works on the current one, so the column is moved there
    // and back. The row is not moved, which is why this happens only when the edited row is the
    // current row.
    if (r.rightAlign && g.Row() == e.row) {
        const int keep = g.Col();
        g.setCol(e.col);
        g.setCellAlignment(7);
        g.setCol(keep);
    }
    // Only marks the row; clearsDifferences reports the mark until differencesCleared removes it.
    if (r.clearDifferences) difClear_.insert(QPersistentModelIndex(g.gridModel()->index(e.row - 1, 0)));
    return r.totals ? RuleEnd::Totals : RuleEnd::Stop;
}

// ---- free items ------------------------------------------------------------------------------

frmInitInput::RuleEnd frmInitInput::FreeCell(CellEdit &e) {
    controls::SuperGrid &g = *grid_;
    // The archive's value replaces the typed one. When the user declines to add a new value, or
    // adding fails, the result is empty and the cell is emptied with it.
    e.newText = CheckUserDef(freeIdOf(e.col), e.newText);
    // Must come before the price look-up: the ten free items are read back from the grid, and
    // without this write the old value of this cell would choose the price.
    g.setTextMatrix(e.row, e.col, e.newText);
    // the row's own method: a planned-price row is priced by its free-item combination
    if (!qc::isPlannedValueType(RowValueType(e.row))) return RuleEnd::Totals;
    std::array<QString, 10> free;
    for (int i = 0; i < 10; ++i) free[size_t(i)] = g.TextMatrix(e.row, qc::ColFirstFree + i);
    const std::optional<db::Decimal> cost = qc::PlannedCostOf(session().db(), g.TextMatrix(e.row, qc::ColInvCode), free);
    // A combination without a planned price empties the cells from quantity to planned amount, so
    // the row cannot keep figures priced for another combination.
    if (!cost) {
        for (int col = qc::ColQuantity; col <= qc::ColPlanMoney; ++col) g.setTextMatrix(e.row, col, QString());
        return RuleEnd::Totals;
    }
    // The amount below is computed from this formatted text and not from the full cost, so the
    // shown figures agree: a unit cost shown as 3.46 with quantity 10 gives 34.6, even if the
    // stored cost was 3.456.
    g.setTextMatrix(e.row, qc::ColUnitCost, qc::formatHash(*cost, session().intPriceDec));
    const QString qty = g.TextMatrix(e.row, qc::ColQuantity);
    if (qc::isNumericText(qty))
        g.setTextMatrix(e.row, qc::ColAmount, qc::formatMoney(qc::valueOf(g.TextMatrix(e.row, qc::ColUnitCost)) * qc::valueOf(qty)));
    // Under planned pricing both pairs are equal, so the planned cost and amount copy the cells
    // just written. With a quantity that is no number the amount was not recomputed, and its
    // present text is copied.
    g.setTextMatrix(e.row, qc::ColPlanCost, g.TextMatrix(e.row, qc::ColUnitCost));
    g.setTextMatrix(e.row, qc::ColPlanMoney, g.TextMatrix(e.row, qc::ColAmount));
    return RuleEnd::Totals;
}

// ---- user-defined archive --------------------------------------------------------------------

QString frmInitInput::CheckUserDef(const QString &fieldName, const QString &value) {
    // Declared outside the try so that the release at the end also runs after a database error.
    // All early returns lie before the lock is taken, so none of them can leave it held.
    bool locked = false;
    QString answer;
    try {
        db::Connection &c = session().db();
        const QString id = qc::UserDefIdOf(fieldName, [](int n) { return GetUserDefCid(n); });
        // Asked before the test for an empty text and before any question; a value already in the
        // archive needs neither the lock nor the user.
        if (const std::optional<QString> known = qc::ArchivedValue(c, id, value)) return *known;
        if (value.trimmed().isEmpty()) return {};
        if (ms().ShowBox(text("Y6.Qv.Kovin.00744"), messages::YesNo, Caption(), this) != messages::AnswerYes) return {};
        if (value.size() > qc::kArchiveValueLength) {
            ShowBoxText(text("Y6.Qv.Kovin.00746"), messages::OkOnly);
            return {};
        }
        // Taken only after the question is answered, so other users are not blocked while the box
        // is open. The price is that the archive must be read again under the lock.
        if (!MyTaskExec(QStringLiteral("AS036"))) return {};
        locked = true;
        // another user may have added it while the question was open
        if (const std::optional<QString> known = qc::ArchivedValue(c, id, value)) answer = *known;
        else {
            qc::AddArchivedValue(c, id, value);
            answer = value;
        }
    } catch (const std::exception &e) {
        ShowErrorBox(e, this);
        answer.clear();
    }
    if (locked) MyTaskExec(QStringLiteral("AS036"), true);
    return answer;
}

// Taking a lock has two steps, asking and then registering, each with its own message when
// refused. After True the caller holds the lock and must call again with release set; releasing
// always answers True, whatever the login reports.
bool frmInitInput::MyTaskExec(const QString &taskId, bool release) {
    host::HostLogin &login = *session().gLogin;
    bool granted = false;
    if (release) {
        login.TaskExec(taskId, static_cast<int>(host::TaskMode::Release), 0, granted);
        login.ResetTaskState();
        return true;
    }
    login.TaskExec(taskId, static_cast<int>(host::TaskMode::Ask), 0, granted);
    if (!granted) {
        ShowBoxText(text("Y6.Qv.Kovin.00709"), messages::IconWarning);
        login.ResetTaskState();
        return false;
    }
    // The task state is reset after every step except a successful registration, which returns
    // with it in place.
    login.ResetTaskState();
    login.TaskExec(taskId, static_cast<int>(host::TaskMode::Register), 0, granted);
    if (!granted) {
        // The login's error text is read before the state is reset.
        ShowBoxText(text("Y6.Qv.Kovin.00169") + QStringLiteral("\r\n") + login.LastError(), messages::OkOnly);
        login.ResetTaskState();
        return false;
    }
    return true;
}

bool frmInitInput::GetDefCheck(const QString &userDefId) { return qc::UserDefSwitch(session().db(), userDefId, QStringLiteral("bCheckVal")); }

bool frmInitInput::GetDefArchive(const QString &userDefId) { return qc::UserDefSwitch(session().db(), userDefId, QStringLiteral("bArchive")); }

// The three tables run in parallel: position 0 is year, 1 month, 2 day, and the stored code is the
// position plus one. So "2" with "char" gives the month's text, and that text gives "m" with an
// empty kind and "2" with "num". Unknown units and kinds give "".
QString frmInitInput::ConvertMassUnit(const QString &value, const QString &kind) const {
    static const char *const shown[] = {"Y6.Qv.Kovin.00644", "Y6.Qv.Kovin.00645", "Y6.Qv.Kovin.00646"};
    static const char *const interval[] = {"yyyy", "m", "d"};
    if (kind == QLatin1String("char")) {
        const int code = value.trimmed().toInt();
        // The length test rejects texts that only convert to a valid number: "02" becomes 2 but is
        // no stored code.
        if (value.trimmed().size() == 1 && code >= 1 && code <= 3) return text(shown[code - 1]);
        return {};
    }
    // The Chinese unit is accepted beside the translated text, so a cell holding it converts
    // whatever language the messages are in.
    static const char16_t *const plain[] = {u"年", u"月", u"日"};
    for (int i = 0; i < 3; ++i) {
        const QString v = value.trimmed();
        if (v != text(shown[i]) && v != QString::fromUtf16(plain[i])) continue;
        if (kind.isEmpty()) return QString::fromLatin1(interval[i]);
        if (kind == QLatin1String("num")) return QString::number(i + 1);
        return {};
    }
    return {};
}

// ---- grid events -----------------------------------------------------------------------------

void frmInitInput::Grid_RefButton(QString &t, int row, int col) {
    // The header and the totals row have no pick list. For the others t is both input and result:
    // it is replaced only by a pick, and a cancelled or failed list leaves it alone.
    if (row < 1 || isTotalsRow(row)) return;
    controls::SuperGrid &g = *grid_;
    const QString cellText = g.TextMatrix(row, col);
    // The button of a date column opens no list here; it only checks the stored text, and one that
    // is no date is removed after the message.
    if (isDateColumn(col)) {
        if (!isDateText(cellText)) {
            ShowBoxText(text("Y6.Qv.Kovin.00538"), messages::OkOnly);
            g.setTextMatrix(row, col, QString());
        }
        return;
    }
    try {
        // The common path of the archive lists: it starts from the cell's stored text and gives
        // the chosen record's field. A cancelled list and a failed one both give "", the failed
        // one after showing its error.
        auto archive = [&](const QString &id, const QString &meta, const QString &filter, const db::Params &params,
                           const QString &field) -> QString {
            reference::ArchiveReference ref;
            ref.setReferenceId(id);
            ref.setStartText(cellText);
            ref.setMetaXml(meta);
            ref.setAuthList([](const QString &kind) { return session().rightsSource().AuthorizedIds(kind, QStringLiteral("W")); });
            if (!filter.isEmpty()) ref.setFilter(filter, params);
            if (!ref.Show(session().db())) {
                if (!ref.errorText().isEmpty()) ShowBoxText(ref.errorText(), messages::OkOnly);
                return {};
            }
            return ref.selection() && !ref.selection()->isEmpty() ? ref.selection()->text(field) : QString();
        };
        auto flag = [](const char *option) { return QString::number(optionOnQv(option) ? 1 : 0); };
        QString picked;
        if (col == qc::ColInvCode) {
            // only what the cell accepts
            const qc::Query f = qc::inventoryArchiveFilter(t, session().gLogin->CurDate());
            const QString &filter = f.sql;
            const db::Params &params = f.params;
            picked = archive(QStringLiteral("inventory_vx"),
                             QStringLiteral("<Ref><RefSet  bAuth='%1' bMultiSel='0' cCheckFlds=\"cInvCode,cInvName,cInvAddCode,cInvMnemCode\"/></Ref>")
                                 .arg(flag("bInventoryCheck")),
                             filter, params, QStringLiteral("cInvCode"));
            // InvCell compares the text with this and takes the code without a second search,
            // which could otherwise find several records and open the list again.
            if (!picked.isEmpty()) pickedInv_ = picked;
        } else if (col >= 6 && col <= 15) {
            picked = archive(QStringLiteral("userdeffreeref_vx"), QStringLiteral("<Ref><RefSet   bMultiSel='0' cCheckFlds=\"cvalue\"  /></Ref>"),
                             qc::userDefArchiveFilter(freeIdOf(col)).sql, qc::userDefArchiveFilter(freeIdOf(col)).params, QStringLiteral("cValue"));
        } else if (col == 44) {
            picked = archive(QStringLiteral("vendor_vx"), QStringLiteral("<Ref><RefSet  bMultiSel='0' cCheckFlds=\"cVenCode,cVenName,cVenMnemCode\" /></Ref>"),
                             {}, {}, QStringLiteral("cVenCode"));
        } else if (col == 46) {
            picked = archive(QStringLiteral("department_vx"),
                             QStringLiteral("<Ref><RefSet   bAuth='%1' bMultiSel='0' cCheckFlds=\"cdepcode,cdepName\" /></Ref>").arg(flag("bDepartmentCheck")),
                             {}, {}, QStringLiteral("cDepCode"));
        } else if (col == 48) {
            picked = archive(QStringLiteral("person_vx"),
                             QStringLiteral("<Ref><RefSet   bAuth='%1' bMultiSel='0' cCheckFlds=\"cPersonCode\" /></Ref>").arg(flag("bOperatorCheck")),
                             {}, {}, QStringLiteral("cPersonCode"));
        } else if (col == 50) {
            // The ledger component's account list takes its request and returns its result through
            // one shared parameter object: it is set before the run and read back afterwards.
            // Without the component the button does nothing.
            if (ledger::LedgerPub *pub = session().gLedgerPub.get()) {
                auto search = std::make_shared<reference::LedgerRefParam>();
                search->setViewpara1(cellText.trimmed());
                search->setLeafOnly(true);
                pub->setRefParam(search);
                RunLedgerPubRef();
                if (const auto got = pub->RefParam(); got && got->Picked()) picked = got->PickedValue();
            }
        } else if (col == 52 || col == 54) {
            // the list searches what the user has in the cell now, typed or stored
            const QString search = t;
            qc::Query q;
            QString field, titles, kind;
            if (col == 52) {
                q = qc::itemClassList(search);
                field = QStringLiteral("citem_class");
                kind = QStringLiteral("fitem");
            } else {
                // An item belongs to the class in column 52, whose table holds the records. With
                // no class in the row, or no table for it, there is nothing to list.
                const QString cls = g.TextMatrix(row, 52);
                if (cls.trimmed().isEmpty()) return;
                const QString table = qc::itemClassTable(session().db(), cls);
                if (table.isEmpty()) return;
                // itemList also sets field, the name under which the chosen code is read below.
                q = qc::itemList(table, search, &field);
                titles = QStringLiteral("项目编码,项目名称");
            }
            reference::ReferenceDialog list;
            int three = 1;
            if (!list.setup(session().db(), 0, QString(), q.sql, QString(), kind, 0, 1, three, 1, q.params)) return;
            if (!titles.isEmpty()) list.setColumnTitles(titles.split(QLatin1Char(',')));
            list.show();
            if (list.result() && !list.result()->isEmpty()) picked = list.result()->text(field);
        } else if ((col >= 56 && col <= 85)) {
            // Column 56 is user-defined item 1 and column 85 item 30. The date columns 59 and 61
            // never get here, as they returned at the top.
            picked = archive(QStringLiteral("userdeffreeref_vx"), QStringLiteral("<Ref><RefSet    bMultiSel='0' cCheckFlds=\"cValue\" /></Ref>"),
                             qc::userDefArchiveFilter(GetUserDefCid(col - 55)).sql, qc::userDefArchiveFilter(GetUserDefCid(col - 55)).params,
                             QStringLiteral("cValue"));
        }
        // a pick goes through the cell's check as a typed value does
        if (!picked.isEmpty()) t = picked;
    } catch (const std::exception &) {
        // a failed look-up leaves the cell as it was
    }
}

// Sets the lock afresh for the current row on every call, so moving from a forbidden row to a
// permitted one unlocks the grid again. The label comes first because the method is shown for
// locked rows too.
void frmInitInput::Grid_CellClick() {
    controls::SuperGrid &g = *grid_;
    const int row = g.Row();
    if (row < 1 || row >= g.Rows()) return;
    try {
        // a row without an inventory has no method of its own: the label keeps what it shows
        if (!isTotalsRow(row) && !g.TextMatrix(row, qc::ColInvCode).trimmed().isEmpty()) ShowValueType(RowValueType(row));
        // A window that is read-only or a posted year locks every row, so the rights need not be
        // asked.
        if (!editable_ || session().blnQcPosted) {
            g.setLocked(true);
            return;
        }
        QString wh = options::OptionService::GetCodeOfText(cboWh_->currentText());
        if (!CheckCodeRight(wh, QStringLiteral("仓库"), true)) {
            // A missing right on the warehouse concerns all its rows, so the buttons go as well; a
            // missing right on an inventory or department locks only while that row is current.
            SetButtonState(false);
            g.setLocked(true);
            return;
        }
        QString inv = g.TextMatrix(row, qc::ColInvCode), dep = g.TextMatrix(row, 46);
        g.setLocked(isTotalsRow(row) || !CheckCodeRight(inv, QStringLiteral("存货"), true) ||
                    !CheckCodeRight(dep, QStringLiteral("部门"), true));
    } catch (const std::exception &e) {
        // If the rights cannot be determined the grid stays locked, so an error never opens a row
        // for editing.
        g.setLocked(true);
        ShowErrorBox(e, this);
    }
}

// The last row is the totals row and gets no menu: with 10 grid rows, header included, the current
// row must be one of 1 to 8.
void frmInitInput::Grid_MouseButton(int button, int, int x, int y) {
    controls::SuperGrid &g = *grid_;
    // the current row decides, not the row under the pointer
    if (button != 2 || g.Rows() < 2 || g.Row() < 1 || g.Row() == g.Rows() - 1) return;
    ShowGridMenu(x, y);
}

} // namespace ledgerwick
