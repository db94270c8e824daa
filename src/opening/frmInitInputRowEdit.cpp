// Adding and deleting opening rows, Save's whole-grid check and the multi-select fill.
#include "opening/frmInitInput.h"

#include "common/ErrorBox.h"
#include "common/Session.h"
#include "common/modRef.h"
#include "common/modRights.h"
#include "controls/SmallControls.h"
#include "controls/SuperGrid.h"
#include "db/DbError.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "opening/QcGrid.h"
#include "opening/InitInputStore.h"
#include "opening/QcRowEdit.h"
#include "opening/QcRowStore.h"
#include "reference/ReferenceDialog.h"

#include <QComboBox>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <utility>

namespace ledgerwick {

namespace {

using messages::ms;
using messages::text;

// Columns whose content comes from the archives and is never typed.
bool isReadOnlyColumn(int col) {
    if ((col >= 2 && col <= 5) || (col >= 16 && col <= 32) || col == 36 || col == 37 || col == 41 || col == 42) return true;
    if (col >= 89 && col <= 92) return true;
    for (int c : {45, 47, 49, 51, 53, 55})
        if (c == col) return true;
    return false;
}

// What a row the user adds (filled false) or the fill paints gets: alignments, and the colours of
// its read-only cells, both in column order.
struct NewRowLook {
    QVector<QPair<int, int>> alignments;
    QVector<QPair<int, QRgb>> colours;
};

NewRowLook newRowLook(int cols, bool planned, bool filled) {
    NewRowLook look;
    look.colours.reserve(40);
    for (int col = 0; col < cols; ++col) {
        if (col >= qc::ColQuantity && col <= qc::ColAmount) look.alignments.append({col, 7});
        if (col >= 6 && col <= 15) {
            if (!filled) look.alignments.append({col, 1});  // the fill leaves free items as they are
            continue;
        }
        if (filled && (col == qc::ColUnitCost || col == qc::ColAmount))
            look.colours.append({col, planned ? qc::kGrey : qc::kWhite});
        else if (isReadOnlyColumn(col))
            look.colours.append({col, qc::kGrey});
    }
    return look;
}

// The rows of one multi-select fill, each made from its inventory when first read (shown, read or
// edited), as checking its code as typed fills it: thousands of filled rows hold no texts until then.
class FilledRows : public controls::RowTextSource {
public:
    FilledRows(std::shared_ptr<const qc::FillSet> set, int width, int priceDec, std::array<QString, 3> massUnits)
        : set_(std::move(set)), width_(width), priceDec_(priceDec), massUnits_(std::move(massUnits)) {
        costCells_ = QStringList(qc::ColPlanMoney + 1);
    }

    void reserve(qsizetype n) { records_.reserve(n); }
    int add(const QString &code, const qc::InvFillData *inv) {
        records_.append({code, inv});
        return int(records_.size()) - 1;
    }
    void nameAccount(const QString &account, const std::function<QString()> &name) {
        if (account == lastNamed_) return;  // rows of one class follow one another
        if (!accountNames_.contains(account)) accountNames_.insert(account, name());
        lastNamed_ = account;
    }
    qc::RowInventory rowOf(const qc::InvFillData &pre) const {
        qc::RowInventory from{pre.inv};
        from.valueType = pre.valueType;
        from.priceDec = priceDec_;
        from.freeUsed = pre.freeUsed;
        from.batch = pre.batch;
        from.shelfLife = pre.shelfLife;
        from.freeInUse = set_->freeInUse;
        return from;
    }

    QStringList texts(int record) const override {
        const Record &r = records_.at(record);
        QStringList cells(width_);
        cells[qc::ColInvCode] = r.code;
        qc::FillCellsFromInventory(cells, rowOf(*r.inv), lookups(*r.inv));
        return cells;
    }
    // The figures a total reads, made alone: beside its code a filled row holds the inventory's
    // cells only, of which the cost cells are the figures.
    std::optional<QString> text(int record, int col) const override {
        if (col > qc::kLastInventoryColumn) return QString();
        if (col < qc::ColQuantity || col > qc::ColPlanMoney) return std::nullopt;
        if (costRecord_ != record) {
            for (int c = qc::ColQuantity; c <= qc::ColPlanMoney; ++c) costCells_[c] = QString();
            const qc::InvFillData &pre = *records_.at(record).inv;
            qc::FillCostCells(costCells_, rowOf(pre), lookups(pre));
            costRecord_ = record;
        }
        return costCells_.value(col);
    }

private:
    struct Record {
        QString code;  // as chosen
        const qc::InvFillData *inv;
    };
    qc::RowLookups lookups(const qc::InvFillData &pre) const {
        qc::RowLookups look;
        // a filled row's free items are empty when it is made
        look.plannedCost = [p = &pre](const std::array<QString, 10> &) { return p->plannedCost; };
        look.account = [p = &pre] { return p->account; };
        look.accountName = [this](const QString &account) { return accountNames_.value(account); };
        look.massUnitText = [this](const QString &unit) {
            const int k = unit.toInt();
            return k >= 1 && k <= 3 ? massUnits_[size_t(k - 1)] : QString();
        };
        return look;
    }
    const std::shared_ptr<const qc::FillSet> set_;
    const int width_;
    const int priceDec_;
    const std::array<QString, 3> massUnits_;  // the shown texts of the stored units 1 to 3
    QVector<Record> records_;
    QHash<QString, QString> accountNames_;
    QString lastNamed_;
    mutable QStringList costCells_;  // the figures of costRecord_
    mutable int costRecord_ = -1;
};

QString errorDetail(const std::exception &e) {
    if (const auto *dbe = dynamic_cast<const db::DbError *>(&e)) return dbe->text().section(QLatin1Char('\n'), 0, 0);
    return ErrorText(e);
}

} // namespace

// ---- adding ----------------------------------------------------------------------------------

void frmInitInput::PaintNewRow(int row, const QString &fillValueType, bool filled) {
    controls::SuperGrid &g = *grid_;
    const NewRowLook look = newRowLook(g.Cols(), qc::isPlannedValueType(fillValueType), filled);
    for (const auto &[col, alignment] : look.alignments) g.setCellAlignmentAt(row, col, alignment);
    // one change of the row, not one per cell: the fill paints thousands of rows
    blnColoring = true;
    g.setRowBackColors(row, look.colours);
    blnColoring = false;
}

void frmInitInput::mnuAdd_Click() {
    controls::SuperGrid &g = *grid_;
    if (g.EndEdit() == 1) return;
    if (cboWh_->currentIndex() == -1) return;
    if (g.Rows() > 1) {
        g.AddItem(QString(), g.Rows() - 1);  // just above the totals row
        PaintNewRow(g.Rows() - 2, QString(), false);
    } else {
        g.AddItem(QString());
        g.AddItem(QString());
        const int totals = g.Rows() - 1;
        g.setTextMatrix(totals, qc::ColInvCode, text("Y6.Qv.Kovin.00500"));
        PaintNewRow(1, QString(), false);
        for (int col = 0; col < g.Cols(); ++col) {
            SetSGCellColor(totals, col, qc::kGrey, g);
            if (col >= qc::ColQuantity && col <= qc::ColAmount) g.setCellAlignmentAt(totals, col, 7);
            else if (col >= 6 && col <= 15) g.setCellAlignmentAt(totals, col, 1);
        }
        session().blnEdited = true;
    }
    g.horizontalScrollBar()->setValue(0);
    g.setCol(1);
    g.setRow(g.Rows() - 2);
    g.setFocus();
}

// ---- deleting --------------------------------------------------------------------------------

bool frmInitInput::DeleteOneRow(int row, bool refreshTotals) {
    controls::SuperGrid &g = *grid_;
    QString inv = g.TextMatrix(row, qc::ColInvCode);
    QString dep = g.TextMatrix(row, 46);
    const QString shownInv = inv.trimmed();
    auto say = [&](const char *key, const QString &why) {
        ms().ShowBox(ms().GetTextWithArgs(QString::fromLatin1(key), {QString::number(row), shownInv, why}), messages::IconWarning,
                     Caption(), this);
    };
    if (!CheckCodeRight(inv, QStringLiteral("存货"), true)) {
        say("Y6.Qv.Opening.Row.DeleteRefused", text("Y6.Qv.Kovin.00575"));
        return false;
    }
    if (!CheckCodeRight(dep, QStringLiteral("部门"), true)) {
        say("Y6.Qv.Opening.Row.DeleteRefused", text("Y6.Qv.Kovin.00577"));
        return false;
    }
    // a row never saved has nothing stored: it only leaves the grid
    const QString idText = g.TextMatrix(row, qc::ColAutoId).trimmed().remove(QLatin1Char(','));
    if (!idText.isEmpty()) {
        try {
            qc::DeleteOpeningRow(session().db(), idText.toLongLong(), intYear, shownInv);
        } catch (const std::exception &e) {
            say("Y6.Qv.Opening.Row.DeleteFailed", errorDetail(e));
            return false;
        }
    }
    markUnsaved(row, false);
    differencesCleared(row);
    if (g.Rows() >= 4) g.RemoveItem(row);
    else g.setRows(1);  // the only data row: the totals row goes with it
    if (refreshTotals) RefreshTotals();
    session().blnEdited = true;
    return true;
}

void frmInitInput::mnuDelete_Click() {
    controls::SuperGrid &g = *grid_;
    const int row = g.Row();
    if (g.Rows() < 2 || row < 1 || row == g.Rows() - 1) return;
    if (ms().ShowBox(text("Y6.Qv.Kovin.00573"), messages::OkCancel | messages::IconQuestion, Caption(), this) ==
        messages::AnswerCancel)
        return;
    if (!DeleteOneRow(row)) g.setRedraw(true);
}

void frmInitInput::DeleteAllRows(const QString &mode) {
    controls::SuperGrid &g = *grid_;
    if (g.Rows() < 2) return;
    int first = 1, last = g.Rows() - 2;
    if (mode != QLatin1String("deleteall")) {
        if (g.Row() < 1) return;
        first = std::min(g.Row(), g.RowSel());
        last = std::min(std::max(g.Row(), g.RowSel()), g.Rows() - 2);
        if (first < 1 || first >= g.Rows() - 1) return;  // the selection starts on the totals row
    }
    if (ms().ShowBox(text("Y6.Qv.Kovin.00573"), messages::OkCancel | messages::IconQuestion, Caption(), this) ==
        messages::AnswerCancel)
        return;
    // bottom up: the rows still to come keep their numbers; the row lock and the totals follow
    // once the run ends
    g.setRedraw(false);
    filling_ = true;
    for (int row = last; row >= first; --row)
        if (!DeleteOneRow(row, false)) break;
    filling_ = false;
    RefreshTotals();
    g.setRedraw(true);
    Grid_CellClick();
}

// ---- the whole-grid check --------------------------------------------------------------------

bool frmInitInput::CheckGridBeforeSave() {
    controls::SuperGrid &g = *grid_;
    try {
        db::Connection &c = session().db();
        const std::array<bool, 10> inUse = qc::FreeItemsInUse(c);
        QStringList codes;
        for (int r = 1; r <= g.Rows() - 2; ++r) codes << g.TextMatrix(r, qc::ColInvCode);
        const QHash<QString, std::array<bool, 10>> flags = qc::InventoryFreeFlags(c, codes);
        QVector<qc::GridCheckRow> rows;
        rows.reserve(codes.size());
        for (int r = 1; r <= g.Rows() - 2; ++r) {
            qc::GridCheckRow row;
            row.invCode = codes[r - 1];
            options::OptionService::GetNumberOfText(g.TextMatrix(r, qc::ColQuantity), row.quantity);
            row.freeUsed = flags.value(row.invCode.trimmed());
            for (int k = 0; k < 10; ++k) row.freeEmpty[size_t(k)] = g.TextMatrix(r, qc::ColFirstFree + k).isEmpty();
            rows << row;
        }
        // the label of the row or warehouse last visited stands for every row
        const QString caption = label2_->Caption();
        const bool fifo = caption == text("Y6.Qv.Kovin.00559") || caption == QStringLiteral("计价方式：先进先出法");
        const QString key = qc::CheckGridRows(rows, inUse, caption.contains(QStringLiteral("个别计价法")), fifo);
        if (!key.isEmpty()) {
            ms().ShowBox(ms().GetText(key), messages::IconError, Caption(), this);
            return false;
        }
    } catch (const std::exception &e) {
        ShowErrorBox(e, this);
        return false;
    }
    session().blnEdited = false;
    return true;
}

// ---- the multi-select fill -------------------------------------------------------------------

void frmInitInput::FillReturn() {
    controls::SuperGrid &g = *grid_;
    if (g.EndEdit() == 1) return;
    if (cboWh_->currentIndex() == -1) return;
    const std::shared_ptr<db::Recordset> rs = objInvRef ? objInvRef->records() : nullptr;
    if (rs) {
        QStringList codes;
        const int n = rs->RecordCount();
        for (int i = 0; i < n && !rs->Eof(); ++i, rs->MoveNext()) codes << (rs->value(1).isNull() ? QString() : rs->value(1).toString());

        // the totals row first: every row then goes in above it, as an added row does
        const bool wasEmpty = g.Rows() <= 1;
        if (wasEmpty) {
            g.AddItem(QString());
            g.setTextMatrix(1, qc::ColInvCode, text("Y6.Qv.Kovin.00500"));
            for (int col = 0; col < g.Cols(); ++col) SetSGCellColor(1, col, qc::kGrey, g);
            session().blnEdited = true;
        }
        auto set = std::make_shared<qc::FillSet>();
        try {
            qc::FillContext ctx;
            ctx.loginDate = session().gLogin->CurDate();
            ctx.year = intYear;
            ctx.whCode = gridWhCode_;
            ctx.valueStyle = session().strValueStyle;
            *set = qc::LoadFillSet(session().db(), codes, ctx);
        } catch (const std::exception &e) {
            ShowErrorBox(e, this);
            codes.clear();
        }
        // what the rows are checked with lives for this fill only, also when an error ends it
        const bool redraw = g.Redraw();
        struct FillScope {
            frmInitInput &w;
            controls::SuperGrid &g;
            bool redraw;
            ~FillScope() {
                w.fillSet_ = nullptr;
                w.fillAccountNames_.clear();
                w.fillInvRights_.clear();
                w.filling_ = false;
                g.HoldChanges(false);
                g.setRedraw(redraw);
                if (const std::optional<QString> shown = std::exchange(w.fillValueTypeShown_, std::nullopt)) w.ShowValueType(*shown);
            }
        } scope{*this, g, redraw};
        fillSet_ = set.get();
        fillAccountNames_.clear();
        fillInvRights_.clear();
        try {  // the write right on every chosen code in one question, not two per row
            QStringList asked;
            asked.reserve(codes.size());
            for (const QString &code : codes)
                if (QString t = code.trimmed(); !t.isEmpty()) asked << std::move(t);
            asked.removeDuplicates();
            const QSet<QString> held = session().rightsSource().CodesHeld(QStringLiteral("inventory"), asked, QStringLiteral("W"));
            fillInvRights_.reserve(asked.size());
            for (const QString &code : asked) fillInvRights_.insert(code, held.contains(code));
        } catch (const std::exception &) {
            fillInvRights_.clear();  // each row asks on its own, as typed
        }
        fillValueTypeShown_.reset();
        filling_ = true;
        g.setRedraw(false);
        g.HoldChanges(true);  // the rows' cells reach the views as one change
        // Each row goes in as checking its code as typed and painting it would leave it, its texts
        // made when first read; the rows go in above the totals row together: one change of the
        // grid, not one per row (each would move every marked row's place). A code the fill did
        // not read, or one with which another code begins, goes through its cell's check as typed,
        // in its turn; the rows before it go in first, and before any box.
        const int width = std::max(g.Cols(), 2);
        const auto filled = std::make_shared<FilledRows>(
            set, width, session().intPriceDec,
            std::array<QString, 3>{ConvertMassUnit(QStringLiteral("1"), QStringLiteral("char")),
                                   ConvertMassUnit(QStringLiteral("2"), QStringLiteral("char")),
                                   ConvertMassUnit(QStringLiteral("3"), QStringLiteral("char"))});
        filled->reserve(codes.size());
        const NewRowLook plannedLook = newRowLook(g.Cols(), true, true), otherLook = newRowLook(g.Cols(), false, true);
        // rows alike in their look and in the cells they open share one colour list
        QHash<quint64, QVector<QPair<int, QRgb>>> paintedAlike;
        QVector<controls::SuperRow> built;
        built.reserve(codes.size());
        int row = g.Rows() - 1;
        auto flush = [&] {
            if (built.isEmpty()) return;
            const int n = int(built.size());
            g.InsertRows(row, std::exchange(built, {}));
            for (int i = 0; i < n; ++i) markUnsaved(row + i, true);
            row += n;
        };
        const bool byInventory = session().strValueStyle == QStringLiteral("按存货核算");
        for (const QString &code : codes) {
            const QString typed = code.trimmed();
            const qc::InvFillData *pre = nullptr;
            if (!typed.isEmpty() && !set->ambiguous.contains(typed))
                if (const auto it = set->byCode.constFind(typed); it != set->byCode.constEnd()) pre = &*it;
            if (!pre) {
                flush();
                FillTypedRow(code, row, wasEmpty);
                continue;
            }
            session().blnEdited = true;
            try {
                QString inv = code;
                if (!InvWriteRight(inv)) {
                    flush();
                    ms().ShowBox(text(QStringLiteral("Y6.Qv.Kovin.00635")), messages::IconWarning, Caption(), this);
                    g.setRedraw(true);
                    continue;
                }
                pickedInv_.clear();
                if (byInventory && pre->inv.valueType.isNull()) {
                    flush();
                    ShowBoxText(text("Y6.Qv.Kovin.00642"), messages::OkOnly);
                    continue;
                }
                session().strValueType = pre->valueType;
                // the one look-up a row's texts need beyond what the fill read, once per account
                if (!pre->account.isEmpty())
                    filled->nameAccount(pre->account, [&] { return session().gOption->GetCodeName(pre->account, 15); });
            } catch (const std::exception &e) {
                flush();
                ShowErrorBox(e, this);
                continue;
            }
            ShowValueType(pre->valueType);
            // a refused inventory leaves no row behind: one without a name
            if (width <= 2 || pre->inv.name.isEmpty()) continue;
            const QString &valueType = pre->ownValueType;
            session().strValueType = valueType;
            const qc::RowInventory from = filled->rowOf(*pre);
            controls::SuperRow built1(filled, filled->add(code, pre));
            if (valueType.isEmpty()) {
                built1.colors.assignSorted(RowColours(qc::CellsOpenTo(from)));
                if (!wasEmpty) continue;  // into rows that exist it goes silently
                // named and kept unpainted
                built.append(std::move(built1));
                flush();
                ms().ShowBox(ms().GetTextWithArgs(QStringLiteral("Y6.Qv.DORVEL.APP.02050923"), {code}), messages::IconWarning,
                             Caption(), this);
                continue;
            }
            // the row's own colours, then the painted ones over them, merged in one pass, once for
            // every row alike in what decides them
            const bool planned = qc::isPlannedValueType(valueType);
            const NewRowLook &look = planned ? plannedLook : otherLook;
            quint64 key = (planned ? 1 : 0) | (qc::isPlannedValueType(from.valueType) ? 2 : 0) | (from.batch ? 4 : 0) |
                          (from.shelfLife ? 8 : 0);
            for (int k = 0; k < 10; ++k)
                key |= quint64(from.freeInUse[size_t(k)]) << (4 + k) | quint64(from.freeUsed[size_t(k)]) << (14 + k);
            auto known = paintedAlike.constFind(key);
            if (known == paintedAlike.cend()) {
                const QVector<QPair<int, bool>> open = qc::CellsOpenTo(from);
                QVector<QPair<int, QRgb>> colours;
                colours.reserve(open.size() + look.colours.size());
                auto painted = look.colours.cbegin();
                for (const auto &[col, on] : open) {
                    for (; painted != look.colours.cend() && painted->first < col; ++painted) colours.append(*painted);
                    if (painted != look.colours.cend() && painted->first == col) colours.append(*painted++);
                    else colours.append({col, on ? qc::kWhite : qc::kGrey});
                }
                for (; painted != look.colours.cend(); ++painted) colours.append(*painted);
                known = paintedAlike.insert(key, std::move(colours));
            }
            built1.colors.assignSorted(*known);
            built1.alignments.assignSorted(look.alignments);  // shared by every row of the look
            built.append(std::move(built1));
        }
        flush();
    }
    if (rs) RefreshTotals();
    g.horizontalScrollBar()->setValue(0);
    g.setCol(0);
}

void frmInitInput::FillTypedRow(const QString &code, int &row, bool wasEmpty) {
    controls::SuperGrid &g = *grid_;
    QVector<controls::SuperRow> one(1);
    one[0].setCells(QStringList(std::max(g.Cols(), 2)));  // at full width: no growing
    one[0].cells()[qc::ColInvCode] = code;
    g.InsertRows(row, std::move(one));
    QString newText = code;
    int answer = 1;
    CheckCellInput(newText, answer, row, qc::ColInvCode);
    // a refused inventory leaves no row behind
    if (answer < 2 || g.TextMatrix(row, 2).isEmpty()) {
        markUnsaved(row, false);
        g.RemoveItem(row);
        return;
    }
    const QString valueType = fillSet_->ownValueType(code.trimmed());
    session().strValueType = valueType;
    if (valueType.isEmpty()) {
        if (wasEmpty) {  // named and kept unpainted; into rows that exist it goes silently
            ms().ShowBox(ms().GetTextWithArgs(QStringLiteral("Y6.Qv.DORVEL.APP.02050923"), {code}), messages::IconWarning, Caption(), this);
            ++row;
        } else {
            markUnsaved(row, false);
            g.RemoveItem(row);
        }
        return;
    }
    PaintNewRow(row, valueType, true);
    ++row;
}

} // namespace ledgerwick

// ---- pick lists and the account look-up --------------------------------------------------------

namespace ledgerwick {

QString frmInitInput::RefrenceFree(const QString &FieldName, const QString &strLike, int r, int c) {
    QString id;
    if (FieldName == QLatin1String("cFree1")) {
        id = QStringLiteral("20");
    } else if (FieldName == QLatin1String("cFree2")) {
        id = QStringLiteral("21");
    } else {
        bool ok = false;
        const int n = FieldName.mid(5).toInt(&ok);
        if (!ok) return {};
        id = QStringLiteral("%1").arg(n + 25, 2, 10, QLatin1Char('0'));
    }
    try {
        db::Connection &conn = session().db();
        const db::Recordset def = qc::userDefItem(conn, id);
        if (def.isEmpty()) return {};
        const qc::Query values = qc::userDefineValues(id, strLike);
        const QString name = def.value(0).isNull() ? def.value(1).toString() : def.value(0).toString();
        reference::ReferenceDialog list;
        int three = 1;
        if (!list.setup(conn, 0, QString(), values.sql, QString(), QString(), 0, 1, three, 1, values.params)) return {};
        list.setColumns(QStringLiteral("cValue"), QStringLiteral("cAlias"));
        list.setColumnTitles({QStringLiteral("代码"), name});
        list.show();
        if (!list.result() || list.result()->isEmpty()) return {};
        const QString value = list.result()->text(QStringLiteral("cValue"));
        if (r >= 1 && c >= 0) grid_->setTextMatrix(r, c, value);
        return value;
    } catch (const std::exception &) {
        return {};  // the list failed: nothing chosen
    }
}

QString frmInitInput::ShowReference1(QVariant &txtS, const QString &cType, const QString &sRef) {
    const bool inventory = cType == QStringLiteral("存货");
    if (!inventory && cType != QStringLiteral("部门")) return {};
    try {
        const qc::Query q = inventory ? qc::inventoryCellList(txtS.toString(), sRef, session().gLogin->CurDate())
                                      : qc::departmentCellList(txtS.toString());
        reference::ReferenceDialog list;
        int three = 1;
        const QString tree = inventory ? qc::inventoryClassTree() : QString();
        if (!list.setup(session().db(), 0, tree, q.sql, QString(), inventory ? QStringLiteral("Inventory") : QStringLiteral("department"),
                        0, 1, three, 1, q.params))
            return {};
        if (inventory) list.setColumns(QStringLiteral("cInvCode"), QStringLiteral("cInvName"));
        else list.setColumns(QStringLiteral("cDepCode"), QStringLiteral("cDepName"));
        list.show();
        if (list.result() && !list.result()->isEmpty())
            txtS = list.result()->text(inventory ? QStringLiteral("cInvName") : QStringLiteral("cDepName"));
    } catch (const std::exception &) {
        // a failing step is skipped: the text stays
    }
    return {};
}

void frmInitInput::GetInvDifHead(const QString &cWhcode, const QString &cInvClass, const QString &strInvCode, QString &strHeadCode,
                                 QString &strDifCode) {
    // the look-up answers from the year's set-up rows: without them it could never answer
    if (!qvHead_ || qvHeadYear_ != intYear) {
        auto head = std::make_unique<clsQvHead>();
        head->LoadYear(session().db(), intYear);
        qvHead_ = std::move(head);
        qvHeadYear_ = intYear;
    }
    qvHead_->GetInvDifHeadNew(cWhcode, cInvClass, strInvCode, strHeadCode, strDifCode);
}

} // namespace ledgerwick
