// The opening grid's date and shelf-life cells, the batch, the code cells of the department, person,
// vendor and inventory account, the item class with its item, and the user-defined items.
#include "opening/frmInitInput.h"

#include "common/ErrorBox.h"
#include "common/Session.h"
#include "common/modRights.h"
#include "controls/SuperGrid.h"
#include "db/DbError.h"
#include "host/HostLogin.h"
#include "messages/MessageService.h"
#include "opening/QcCellLogic.h"
#include "opening/QcGrid.h"

namespace ledgerwick {

namespace {

using messages::ms;
using messages::text;

// Checks and completes what is typed in the opening grid's date, batch, code and user-defined
// cells. InitItemCellRules ties a method to each cell rule; the method gets the edit, settles its
// text and answer, and says through RuleEnd whether the totals follow or the work stops. The dates
// are judged by the qc rule functions, while codes are looked up in the archives or the class's
// own table and written with their names beside them. The code cells read the grid and not the
// edit's text, so the typed text must already stand in the grid when they run.
constexpr int kMaxBatchLength = 60;

} // namespace

// The handlers capture this window, so they must not be called once it is gone.
void frmInitInput::InitItemCellRules() {
    setCellHandler(qc::CellRule::Date, [this](CellEdit &e) { return DateCell(e); });
    setCellHandler(qc::CellRule::Batch, [this](CellEdit &e) { return BatchCell(e); });
    setCellHandler(qc::CellRule::Department, [this](CellEdit &e) { return DepartmentCell(e); });
    setCellHandler(qc::CellRule::Account, [this](CellEdit &e) { return AccountCell(e); });
    setCellHandler(qc::CellRule::Person, [this](CellEdit &e) { return PersonCell(e); });
    setCellHandler(qc::CellRule::Vendor, [this](CellEdit &e) { return VendorCell(e); });
    setCellHandler(qc::CellRule::ItemClass, [this](CellEdit &e) { return ItemClassCell(e); });
    setCellHandler(qc::CellRule::ItemCode, [this](CellEdit &e) { return ItemCodeCell(e); });
    // Both kinds of user-defined column share one handler, which works out the field from the
    // column number.
    for (qc::CellRule r : {qc::CellRule::HeaderDefine, qc::CellRule::BodyDefine})
        setCellHandler(r, [this](CellEdit &e) { return DefineCell(e); });
}

// ---- dates -----------------------------------------------------------------------------------

frmInitInput::RuleEnd frmInitInput::DateCell(CellEdit &e) {
    // These two dates depend on each other and on the row's shelf life, so they leave before the
    // plain date rule can judge them alone.
    if (e.col == 40 || e.col == 43) return ShelfLifeDateCell(e);
    QDate periodStart;
    // Only column 38 is measured against the start of the current period; for other columns the
    // rule gets a null date.
    if (e.col == 38) {
        host::HostLogin &login = *session().gLogin;
        QDate end;
        bool ok = false;
        login.GetPeriodDates(login.CurPeriod(), periodStart, end, 0, ok);
        // A failed look-up must not leave a half-set date for the rule to compare with.
        if (!ok) periodStart = QDate();
    }
    const qc::DateVerdict v = qc::plainDateRule(e.newText, e.col, periodStart);
    if (!v.messageKey.isEmpty()) ShowBoxText(ms().GetText(v.messageKey), v.style);
    // A negative answer means the rule has none of its own, and the one the edit came with stays.
    if (v.answer >= 0) e.answer = v.answer;
    e.newText = v.newText;
    // With answer 1 the cell is left alone and only the edit's text changes.
    if (v.answer != 1) grid_->setTextMatrix(e.row, e.col, e.newText);
    return v.totals ? RuleEnd::Totals : RuleEnd::Stop;
}

// Keeps four cells of a row in step: the date made (40), the shelf life (41) with its unit (42),
// and the expiry (43). The rule works on copies of them, and its result tells which cells to write
// back.
frmInitInput::RuleEnd frmInitInput::ShelfLifeDateCell(CellEdit &e) {
    controls::SuperGrid &g = *grid_;
    // An item not flagged for shelf life may hold none of the four values, so all are greyed and
    // emptied, whichever of the two dates was typed.
    if (!session().gOption->GetInvFlag(g.TextMatrix(e.row, qc::ColInvCode), QStringLiteral("bInvQuality"))) {
        for (int col = 40; col <= 43; ++col) SetSGCellColor(e.row, col, qc::kGrey, g);
        ShowBoxText(text("Y6.Qv.Kovin.00669"), messages::IconError);
        for (int col = 40; col <= 43; ++col) g.setTextMatrix(e.row, col, QString());
        e.newText.clear();
        return RuleEnd::Stop;
    }
    qc::ShelfLifeInput in;
    in.col = e.col;
    in.typed = e.newText;
    in.made = g.TextMatrix(e.row, 40);
    in.expiry = g.TextMatrix(e.row, 43);
    in.massDate = g.TextMatrix(e.row, 41);
    in.unitShown = g.TextMatrix(e.row, 42);
    // The grid shows the unit as text but the rule reckons with its code; the way back is taken
    // when the life is written below.
    in.unitCode = ConvertMassUnit(in.unitShown, QStringLiteral("num"));
    const qc::ShelfLifeResult r = qc::shelfLifeRule(in);
    if (!r.messageKey.isEmpty()) ShowBoxText(ms().GetText(r.messageKey), r.style);
    if (r.answer >= 0) e.answer = r.answer;
    e.newText = r.newText;
    // Answer 1 returns before the first write, so a refused date changes nothing in the row.
    if (r.answer == 1) return RuleEnd::Stop;
    g.setTextMatrix(e.row, e.col, e.newText);
    // A date typed in column 40 empties 43, and one typed in 43 empties 40. This comes before the
    // pair below, which would otherwise be wiped again.
    if (r.clearOther) g.setTextMatrix(e.row, e.col == 40 ? 43 : 40, QString());
    if (r.write) {
        g.setTextMatrix(e.row, 40, r.made);
        g.setTextMatrix(e.row, 43, r.expiry);
    }
    if (r.writeLife) {
        g.setTextMatrix(e.row, 41, r.massDate);
        // An empty unit code is written as empty text and not sent through the conversion.
        g.setTextMatrix(e.row, 42, r.unitCode.isEmpty() ? QString() : ConvertMassUnit(r.unitCode, QStringLiteral("char")));
    }
    return r.totals ? RuleEnd::Totals : RuleEnd::Stop;
}

// ---- batch -----------------------------------------------------------------------------------

frmInitInput::RuleEnd frmInitInput::BatchCell(CellEdit &e) {
    // An item without batches gets answer 0, while a batch that is too long gets 1; neither
    // refusal alters the text.
    if (!session().gOption->GetInvFlag(grid_->TextMatrix(e.row, qc::ColInvCode), QStringLiteral("bInvBatch"))) {
        ShowBoxText(text("Y6.Qv.Kovin.00662"), messages::IconError);
        e.answer = 0;
        return RuleEnd::Stop;
    }
    // the batch is kept as typed, blanks and all
    if (e.newText.size() > kMaxBatchLength) {
        // Exactly 60 characters pass and 61 are refused. The size counts UTF-16 units, so a
        // character outside the basic plane counts as two.
        ShowBoxText(text("Y6.Qv.Kovin.00661"), messages::IconError);
        e.answer = 1;
        return RuleEnd::Stop;
    }
    e.answer = 2;
    return RuleEnd::Totals;
}

// ---- department, account, person, vendor -----------------------------------------------------

// An emptied code cell empties its name cell too.
bool frmInitInput::ClearedCodeCell(CellEdit &e) {
    // Blanks alone count as empty. On true the edit is already finished, and the caller has only
    // to return.
    if (!grid_->TextMatrix(e.row, e.col).trimmed().isEmpty()) return false;
    AcceptCodeCell(e, QString(), QString());
    return true;
}

// The code cell takes the resolved code and the cell after it its name.
void frmInitInput::AcceptCodeCell(CellEdit &e, const QString &code, const QString &name) {
    e.newText = code;
    grid_->setTextMatrix(e.row, e.col, code);
    grid_->setTextMatrix(e.row, e.col + 1, name);
    // Set last and without condition, so a caller that needs another answer must set it after this
    // call.
    e.answer = 2;
}

frmInitInput::RuleEnd frmInitInput::DepartmentCell(CellEdit &e) {
    controls::SuperGrid &g = *grid_;
    if (ClearedCodeCell(e)) return RuleEnd::Totals;
    const options::OptionService &o = *session().gOption;
    // a department is stored by its code, whether its code or its name was typed
    QString code = o.GetArchiveText(g.TextMatrix(e.row, e.col).trimmed(), true, 12, false);
    // An unknown department keeps its typed text and gets answer 1, unlike one without the right,
    // which is emptied below.
    if (code.isEmpty()) {
        ShowBoxText(text("Y6.Qv.Kovin.00670"), messages::OkOnly);
        e.answer = 1;
        return RuleEnd::Stop;
    }
    e.answer = 2;
    // The right is asked for the resolved code, so a department typed by its name meets the same
    // check as one typed by its code.
    if (!CheckCodeRight(code, QStringLiteral("部门"), true)) {
        ShowBoxText(text("Y6.Qv.Kovin.00672"), messages::IconWarning);
        // Code and name are emptied together and the answer becomes 2, so the row goes on with no
        // department.
        AcceptCodeCell(e, QString(), QString());
        g.setRedraw(true);
        return RuleEnd::Stop;
    }
    AcceptCodeCell(e, code, o.ArchiveCodeName(code, 12));
    return RuleEnd::Totals;
}

frmInitInput::RuleEnd frmInitInput::AccountCell(CellEdit &e) {
    controls::SuperGrid &g = *grid_;
    if (ClearedCodeCell(e)) return RuleEnd::Totals;
    const options::OptionService &o = *session().gOption;
    const QString code = o.GetArchiveText(g.TextMatrix(e.row, e.col).trimmed(), true, 15, false);
    if (code.isEmpty()) {
        ShowBoxText(text("Y6.Qv.Kovin.00189"), messages::OkOnly);
        e.answer = 1;
        return RuleEnd::Stop;
    }
    g.setTextMatrix(e.row, e.col + 1, o.ArchiveCodeName(code, 15));
    // a name or a padded code becomes the account's code
    e.answer = code == e.newText ? 2 : 3;
    // Replaced only after the comparison above, which would otherwise always find them equal. If
    // the edit holds "1001 " and the account resolves to "1001", the answer is 3; if it holds
    // "1001", it is 2.
    e.newText = code;
    g.setTextMatrix(e.row, e.col, code);
    return RuleEnd::Totals;
}

frmInitInput::RuleEnd frmInitInput::PersonCell(CellEdit &e) {
    controls::SuperGrid &g = *grid_;
    if (ClearedCodeCell(e)) return RuleEnd::Totals;
    const QString code = g.TextMatrix(e.row, e.col).trimmed();
    // Unlike the department and account cells, the trimmed text itself is kept as the code; the
    // look-up yields just the name, and an empty name counts as not found.
    const QString name = session().gOption->GetArchiveName(code, 5);
    if (name.isEmpty()) {
        ShowBoxText(text("Y6.Qv.Kovin.00675"), messages::OkOnly);
        e.answer = 1;
        return RuleEnd::Stop;
    }
    // by the person's code: a namesake in the row's department proves nothing
    const QString dep = g.TextMatrix(e.row, 46).trimmed();
    // A row without a department skips this question. A person from another department is not
    // refused outright: the user may keep the choice.
    if (!dep.isEmpty() && !IsDepartmentIn(code, dep)) {
        const int answer = ms().ShowBox(ms().GetTextWithArgs(QStringLiteral("Y6.Qv.DORVEL.APP.02041704"), {g.TextMatrix(e.row, 46)}),
                                        messages::YesNo | messages::IconQuestion, Caption(), this);
        if (answer == messages::AnswerNo) {
            // On No, neither the code cell nor the name cell is written here.
            e.answer = 0;
            return RuleEnd::Stop;
        }
    }
    AcceptCodeCell(e, code, name);
    return RuleEnd::Totals;
}

// Takes the same course as the person cell but has no department to compare with.
frmInitInput::RuleEnd frmInitInput::VendorCell(CellEdit &e) {
    controls::SuperGrid &g = *grid_;
    if (ClearedCodeCell(e)) return RuleEnd::Totals;
    const QString code = g.TextMatrix(e.row, e.col).trimmed();
    const QString name = session().gOption->GetArchiveName(code, 1);
    if (name.isEmpty()) {
        ShowBoxText(text("Y6.Qv.Kovin.00676"), messages::OkOnly);
        e.answer = 1;
        return RuleEnd::Stop;
    }
    AcceptCodeCell(e, code, name);
    return RuleEnd::Totals;
}

// ---- item class and item ---------------------------------------------------------------------

frmInitInput::RuleEnd frmInitInput::ItemClassCell(CellEdit &e) {
    controls::SuperGrid &g = *grid_;
    // The columns are fixed here: 52 and 53 hold the class and its name, 54 and 55 the item and
    // its name.
    const QString typed = g.TextMatrix(e.row, 52).trimmed();
    std::optional<qc::CodeName> found;
    // An empty text asks no query; the branches below then tell a cleared class from an unknown
    // one.
    if (!typed.isEmpty()) found = qc::FindItemClass(session().db(), typed);
    if (found) {
        e.newText = found->code;
        g.setTextMatrix(e.row, 52, found->code);
        g.setTextMatrix(e.row, 53, found->name);
        e.answer = 2;
    } else if (typed.isEmpty()) {
        e.newText.clear();
        g.setTextMatrix(e.row, 52, QString());
        g.setTextMatrix(e.row, 53, QString());
        e.answer = 2;
    } else {
        // refused: the grid puts the row's former class back, whose name stays beside it
        ShowBoxText(text("Y6.Qv.Kovin.00701"), messages::OkOnly);
        e.newText.clear();
        e.answer = 1;
    }
    // another class, or the same one again: the row's item has to be chosen anew
    g.setTextMatrix(e.row, 54, QString());
    g.setTextMatrix(e.row, 55, QString());
    return RuleEnd::Totals;
}

frmInitInput::RuleEnd frmInitInput::ItemCodeCell(CellEdit &e) {
    controls::SuperGrid &g = *grid_;
    const QString cls = g.TextMatrix(e.row, 52).trimmed();
    const QString typed = g.TextMatrix(e.row, 54).trimmed();
    auto clear = [&] {
        e.newText.clear();
        g.setTextMatrix(e.row, 54, QString());
        g.setTextMatrix(e.row, 55, QString());
    };
    // Without a class there is no table to search, so a typed item is dropped with answer 2, not
    // refused.
    if (cls.isEmpty() || typed.isEmpty()) {
        clear();
        e.answer = 2;
        return RuleEnd::Totals;
    }
    db::Connection &c = session().db();
    QString table;
    try {
        table = qc::ItemTableOfClass(c, cls);
    } catch (const db::DbError &err) {
        // a class naming some other table: the code typed is not taken unchecked
        ShowErrorBox(err, this);
        e.answer = 1;
        return RuleEnd::Stop;
    }
    // a refusal lets the grid put the former item back, whose name stays beside it
    if (table.isEmpty()) {
        // No table for the class gives the same message as an unknown class.
        ShowBoxText(text("Y6.Qv.Kovin.00701"), messages::OkOnly);
        e.newText.clear();
        e.answer = 1;
        return RuleEnd::Totals;
    }
    // The class decides the table, so the same code can mean different items under two classes.
    // The stored code replaces the typed one.
    if (const std::optional<qc::CodeName> item = qc::FindClassItem(c, table, typed)) {
        e.newText = item->code;
        g.setTextMatrix(e.row, 54, item->code);
        g.setTextMatrix(e.row, 55, item->name);
        e.answer = 2;
    } else {
        ShowBoxText(text("Y6.Qv.Kovin.00707"), messages::OkOnly);
        e.newText.clear();
        e.answer = 1;
    }
    return RuleEnd::Totals;
}

// ---- user-defined items ----------------------------------------------------------------------

frmInitInput::RuleEnd frmInitInput::DefineCell(CellEdit &e) {
    // The text CheckUserDef returns goes into both the edit and the grid, so the two agree; the
    // answer stays as it came.
    e.newText = CheckUserDef(qc::defineFieldOf(e.col), e.newText);
    grid_->setTextMatrix(e.row, e.col, e.newText);
    return RuleEnd::Totals;
}

} // namespace ledgerwick
