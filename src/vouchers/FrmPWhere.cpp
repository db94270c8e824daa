// The selection dialog's conditions given one by one and the where-clauses made of them. Every
// value is checked as its kind and bound; the only text that reaches a statement is ours.
#include "vouchers/FrmP.h"

#include "common/ErrorBox.h"
#include "common/Session.h"
#include "common/modRights.h"
#include "db/SqlText.h"

#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace ledgerwick {

namespace frmp {

// Grows the store only as far as the cell reached, each row on its own, and leaves rows_ and cols_
// as they are. A short or missing row is no problem for a reader, since TextMatrix falls back to
// an empty text. A negative row or column is ignored and not counted in written_.
void CellTable::setTextMatrix(int row, int col, const QString &text) {
    if (row < 0 || col < 0) return;
    if (cells_.size() <= row) cells_.resize(row + 1);
    if (cells_[row].size() <= col) cells_[row].resize(col + 1);
    cells_[row][col] = text;
    ++written_;
}

// Reads blanks, an optional sign and then digits from the start of the text, and ignores the rest:
// " 12abc" gives 12, "-3.7" gives -3 and "x5" gives 0.
qint64 LeadingNumber(const QString &text) {
    static const QRegularExpression lead(QStringLiteral("^\\s*([-+]?\\d+)"));
    const auto m = lead.match(text);
    if (!m.hasMatch()) return 0;
    bool ok = false;
    const qint64 v = m.captured(1).toLongLong(&ok);
    // A run of digits too long for 64 bits matches the pattern but fails to convert, and counts as
    // no number.
    return ok ? v : 0;
}

// Walks the tokens once and writes the condition anew instead of copying it. With the table
// Qv_Subsidiary, "cVouType= N'01' or (cBusType= N'x' and cVouType= N'y')" becomes
// "Qv_Subsidiary.cVouType = ? OR (Qv_Subsidiary.cBusType = ? AND Qv_Subsidiary.cVouType = ?)" with
// the values 01, x and y. The table name goes into the text as given, so it must be a constant of
// the caller.
TypeCondition ParseTypeCondition(const QString &text, const QString &table) {
    using db::sqltext::TokenKind;
    const QList<db::sqltext::Token> tokens = db::sqltext::tokenize(text);
    TypeCondition out;
    bool operand = true;  // an equality or "(" comes next
    int depth = 0;
    // It throws, so the code after a refused test can rely on the test, for example when it
    // indexes tokens[i] further down.
    const auto refuse = [&] { throw Refusal("Y6.Qv.FrmP.BadTypeCondition", {text}); };
    // The index -1 means "before the first token" to nextSignificant and "no more tokens" as its
    // answer. An end must therefore stay -1 here, or the walk would start over from the beginning.
    const auto next = [&](qsizetype i) { return i < 0 ? -1 : db::sqltext::nextSignificant(tokens, i); };
    for (qsizetype i = db::sqltext::nextSignificant(tokens, -1); i >= 0; i = next(i)) {
        const db::sqltext::Token &t = tokens[i];
        if (t.kind == TokenKind::Comment) refuse();
        if (t.isSymbol(QLatin1Char('('))) {
            if (!operand) refuse();
            ++depth;
            out.sql += QStringLiteral("(");
        } else if (t.isSymbol(QLatin1Char(')'))) {
            // Refuses "()" and "x and )", where an equality is still due, and a bracket that
            // closes nothing.
            if (operand || depth == 0) refuse();
            --depth;
            out.sql += QStringLiteral(")");
        } else if (t.isWord(u"and") || t.isWord(u"or")) {
            if (operand) refuse();
            operand = true;
            out.sql += QLatin1Char(' ') + t.text.toUpper() + QLatin1Char(' ');
        } else if (t.isWord(u"cvoutype") || t.isWord(u"cbustype")) {
            // Two equalities side by side, without "and" or "or" between them, are refused here.
            if (!operand) refuse();
            operand = false;
            const qsizetype eq = next(i);
            if (eq < 0 || !tokens[eq].isSymbol(QLatin1Char('='))) refuse();
            i = next(eq);
            // N'...' as the archives wrote it: the N touches its literal
            if (i >= 0 && tokens[i].isWord(u"N") && i + 1 < tokens.size() && tokens[i + 1].kind == TokenKind::String) ++i;
            // The right side has to be a text literal with its closing quote; a number, a column
            // or a text that breaks off is refused.
            if (i < 0 || tokens[i].kind != TokenKind::String || !tokens[i].closed) refuse();
            out.sql += table + (t.isWord(u"cvoutype") ? QStringLiteral(".cVouType = ?") : QStringLiteral(".cBusType = ?"));
            out.values << tokens[i].value();
        } else {
            refuse();
        }
    }
    // An empty text ends here too, because operand is still true, and so does a trailing "and" or
    // an open bracket. Callers therefore handle an empty type condition before they call.
    if (operand || depth != 0) refuse();
    return out;
}

} // namespace frmp

namespace {

// Text and values are appended together, which keeps the question marks and the values in the same
// order. Each caller has to pass exactly as many values as its text has question marks.
void add(modpz::Condition &to, const QString &sql, const db::Params &values = {}) {
    to.sql += sql;
    to.values += values;
}

// Our own fragment: its quoted literals become placeholders; caller values are bound already.
modpz::Condition finish(const modpz::Condition &c, frmp::WhereTarget t) {
    const modpz::Source source = t == frmp::WhereTarget::Refund   ? modpz::Source::ExportRefund
                                 : t == frmp::WhereTarget::Ledger ? modpz::Source::Ledger
                                                                  : modpz::Source::GoodsShipped;
    modpz::Condition out = frmp::ToListCondition(SqlCondition{c.sql, c.values}, t == frmp::WhereTarget::Ledger);
    // The check comes after the conversion because it refuses any literal, and buildWhere writes
    // some of its own, such as cVouType <> '27'.
    out.check(source);
    return out;
}


// Codes compare without their trailing blanks, as the archives' equality did.
QString codeOf(const QString &v) {
    // Only the end is trimmed: "01  " becomes "01", while leading blanks stay part of the code.
    // Where a code is compared for equality, the column side is wrapped in rtrim to match.
    QString s = v;
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    return s;
}

// Tries the layouts in turn and takes the first that gives a real date, so "2024/3/5" is read by
// the third. A text with a time behind it fits none of them and gives an invalid date, which
// requireDate turns into a refusal.
QDate dateOf(const QString &v) {
    const QString t = v.trimmed();
    for (const char *f : {"yyyy-MM-dd", "yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid()) return d;
    }
    return {};
}

QVariant requireDate(const QString &v, const QString &what) {
    const QDate d = dateOf(v);
    if (!d.isValid()) throw Refusal("Y6.Qv.FrmP.BadDate", {what, v});
    return db::dateParam(d);
}

// The codes of the customers or vendors of a class prefix; they go into the fragment as values.
QStringList codesOfClass(const char *table, const char *code, const char *cls, const QString &prefix) {
    QStringList codes;
    // Table and column names come from constants in buildWhere; only the prefix is bound. The
    // prefix "01" finds parties of class 01 as well as of class 0102.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %1")
                            .arg(QLatin1String(code), QLatin1String(table), db::likeCondition(QLatin1String(cls)));
    for (const auto &row : session().db().query(sql, {db::likeStartsWith(prefix)}).rows()) codes << row.value(0).toString();
    return codes;
}

// Two codes give " AND column IN (?, ?)" with two values. With no codes the condition must become
// false: "IN ()" is not valid SQL, and leaving the condition out would list everybody's rows when
// a class has no members.
void addInList(modpz::Condition &to, const QString &column, const QStringList &codes) {
    if (codes.isEmpty()) {
        add(to, QStringLiteral(" AND 1=2 "));
        return;
    }
    QStringList marks;
    db::Params values;
    for (const QString &c : codes) {
        marks << QStringLiteral("?");
        values << c;
    }
    add(to, QStringLiteral(" AND ") + column + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
        values);
}

// An empty right means no restriction, so nothing is added.
void addRight(modpz::Condition &to, const SqlCondition &r) {
    if (!r.isEmpty()) add(to, QStringLiteral(" and ") + r.sql, r.values);
}

} // namespace

// Index 0 is the first day of the range and 1 the last, as buildWhere uses them. Any other index
// throws before the array is touched.
QString FrmP::strDate(int Index) const {
    if (Index < 0 || Index > 1) throw std::out_of_range("strDate: index out of range");
    return dates_[Index];
}
void FrmP::setStrDate(int Index, const QString &value) {
    if (Index < 0 || Index > 1) throw std::out_of_range("strDate: index out of range");
    dates_[Index] = value;
}
QString FrmP::strKeepDate(int Index) const {
    if (Index < 0 || Index > 1) throw std::out_of_range("strKeepDate: index out of range");
    return keepDates_[Index];
}
void FrmP::setStrKeepDate(int Index, const QString &value) {
    if (Index < 0 || Index > 1) throw std::out_of_range("strKeepDate: index out of range");
    keepDates_[Index] = value;
}

// The number n runs from 1 to 16 and is not checked here; buildWhere's loop keeps to that range.
// The answer refers to the member itself, so it lives as long as the dialog.
const QString &FrmP::defineValue(int n) const {
    const QString *all[] = {&strDefine1,  &strDefine2,  &strDefine3,  &strDefine4,  &strDefine5,  &strDefine6,
                            &strDefine7,  &strDefine8,  &strDefine9,  &strDefine10, &strDefine11, &strDefine12,
                            &strDefine13, &strDefine14, &strDefine15, &strDefine16};
    return *all[n - 1];
}

// Each member that is set adds one fragment beginning with "and", and the order of the add calls
// is the order of the bound values. Where a target has no column for a given condition, "1=2" is
// added so that the target yields no rows instead of ignoring the choice. Class choices query the
// database, and a value of the wrong kind throws a Refusal.
modpz::Condition FrmP::buildWhere(frmp::WhereTarget target) const {
    using T = frmp::WhereTarget;
    const bool refund = target == T::Refund;
    const bool ledger = target == T::Ledger;
    const QString t = ledger ? QStringLiteral("Qv_Subsidiary") : QStringLiteral("Qv_EnSubsidiary");
    modpz::Condition w;

    // 1 to 5: department, category, class prefixes, warehouse, who posted
    if (!strDepCode.isEmpty())
        add(w, QStringLiteral(" and ") + db::likeCondition(refund ? QStringLiteral("yk_drawback.cDepCode") : t + QStringLiteral(".cAccDep")),
            {db::likeStartsWith(strDepCode)});
    if (!strRdCode.isEmpty())
        add(w, QStringLiteral(" and ") + db::likeCondition(refund ? QStringLiteral("Rd_Style.cRdCode") : t + QStringLiteral(".cRdCode")),
            {db::likeStartsWith(strRdCode)});
    if (!strInvCCode.isEmpty()) add(w, QStringLiteral(" and ") + db::likeCondition(QStringLiteral("Inventory.cInvCCode")), {db::likeStartsWith(strInvCCode)});
    // A refund carries neither a warehouse nor a poster here, so asking for either rules all
    // refunds out.
    if (!strWhCode.isEmpty()) {
        if (refund) add(w, QStringLiteral(" and 1=2 "));
        else add(w, QStringLiteral(" and rtrim(") + t + QStringLiteral(".cWhCode) = ?"), {codeOf(strWhCode)});
    }
    if (!strAccounter.isEmpty()) {
        if (refund) add(w, QStringLiteral(" and 1=2 "));
        else add(w, QStringLiteral(" AND ") + t + QStringLiteral(".cAccounter = ?"), {strAccounter});
    }

    // 6: user-defined fields by their kind
    const QString defTable = refund ? QStringLiteral("yk_drawback") : t;
    for (int n = 1; n <= 16; ++n) {
        const QString &v = defineValue(n);
        if (v.isEmpty()) continue;
        const QString what = QStringLiteral("strDefine%1").arg(n);
        QVariant value;
        if (n == 4 || n == 6) {
            value = requireDate(v, what);
        } else if (n == 5 || n == 15) {
            bool ok = false;
            const double d = v.trimmed().toDouble(&ok);
            const double r = ok ? std::nearbyint(d) : 0;  // halves to even
            // The range is tested on the rounded value: 32767.4 becomes 32767 and passes, while
            // 32767.5 becomes 32768 and is refused.
            if (!ok || !std::isfinite(d) || r < -32768 || r > 32767) throw Refusal("Y6.Qv.FrmP.BadWholeNumber", {what, v});
            value = static_cast<int>(r);
        } else if (n == 7 || n == 16) {
            bool ok = false;
            const double d = v.trimmed().toDouble(&ok);
            // The conversion also accepts words such as "inf" and "nan", hence the test for a
            // finite number.
            if (!ok || !std::isfinite(d)) throw Refusal("Y6.Qv.FrmP.BadNumber", {what, v});
            // Cuts the number to 15 significant digits, so that 0.30000000000000004 is compared as
            // 0.3.
            value = QString::number(d, 'g', 15).toDouble();
        } else {
            value = v;
        }
        add(w, QStringLiteral(" AND %1.cDefine%2 = ?").arg(defTable).arg(n), {value});
    }

    // 7 to 9: sales type, customer or its class, vendor or its class
    const QString partyTable = refund ? QStringLiteral("yk_drawbackdetailex") : t;
    if (!SaleType.isEmpty()) add(w, QStringLiteral(" AND rtrim(") + partyTable + QStringLiteral(".cSTCode) = ?"), {codeOf(SaleType)});
    if (!CUSTOMER.isEmpty())
        add(w, QStringLiteral(" AND rtrim(") + partyTable + QStringLiteral(".cCusCode) = ?"), {codeOf(CUSTOMER)});
    else if (!CusClass.isEmpty())
        addInList(w, partyTable + QStringLiteral(".cCusCode"), codesOfClass("Customer", "cCusCode", "cCCCode", CusClass));
    // Only the ledger has a vendor column. A single vendor takes precedence over a vendor class,
    // as a customer does over a customer class above.
    if (!VENDOR.isEmpty() || !VenClass.isEmpty()) {
        if (!ledger) add(w, QStringLiteral(" AND 1=2 "));
        else if (!VENDOR.isEmpty()) add(w, QStringLiteral(" AND rtrim(Qv_Subsidiary.cVenCode) = ?"), {codeOf(VENDOR)});
        else addInList(w, QStringLiteral("Qv_Subsidiary.cVenCode"), codesOfClass("Vendor", "cVenCode", "cVCCode", VenClass));
    }

    // 10: document date
    const QString dateCol = refund ? QStringLiteral("yk_drawback.dDate") : t + QStringLiteral(".dVouDate");
    const bool from = !dates_[0].isEmpty(), to = !dates_[1].isEmpty();
    if (from && to)
        add(w, QStringLiteral(" AND ") + dateCol + QStringLiteral(" BETWEEN ? AND ?"),
            {requireDate(dates_[0], QStringLiteral("strDate(0)")), requireDate(dates_[1], QStringLiteral("strDate(1)"))});
    else if (from)
        add(w, QStringLiteral(" AND ") + dateCol + QStringLiteral(" >= ?"), {requireDate(dates_[0], QStringLiteral("strDate(0)"))});
    else if (to)
        add(w, QStringLiteral(" AND ") + dateCol + QStringLiteral(" <= ?"), {requireDate(dates_[1], QStringLiteral("strDate(1)"))});

    // 11: posting date; a refund is booked on its own date
    const bool kFrom = !keepDates_[0].isEmpty(), kTo = !keepDates_[1].isEmpty();
    // For a refund both ranges fall on the same column, so its date has to satisfy the document
    // range and the posting range together.
    const QString keepCol = refund ? dateCol : t + QStringLiteral(".dKeepDate");
    if (kFrom && kTo) {
        add(w, QStringLiteral(" AND ") + keepCol + QStringLiteral(" BETWEEN ? AND ?"),
            {requireDate(keepDates_[0], QStringLiteral("strKeepDate(0)")), requireDate(keepDates_[1], QStringLiteral("strKeepDate(1)"))});
    } else if (kFrom) {
        add(w, QStringLiteral(" AND ") + keepCol + QStringLiteral(" >= ?"), {requireDate(keepDates_[0], QStringLiteral("strKeepDate(0)"))});
    } else if (kTo) {
        add(w, QStringLiteral(" AND ") + keepCol + QStringLiteral(" <= ?"), {requireDate(keepDates_[1], QStringLiteral("strKeepDate(1)"))});
    }

    // 12: document code
    const QString codeCol = refund ? QStringLiteral("yk_drawback.cCode") : t + QStringLiteral(".cVouCode");
    if (!CodeFrom.isEmpty() && !CodeTo.isEmpty())
        add(w, QStringLiteral(" AND ") + codeCol + QStringLiteral(" BETWEEN ? AND ?"), {codeOf(CodeFrom), codeOf(CodeTo)});
    else if (!CodeFrom.isEmpty())
        add(w, QStringLiteral(" AND ") + codeCol + QStringLiteral(" >= ?"), {codeOf(CodeFrom)});
    else if (!CodeTo.isEmpty())
        add(w, QStringLiteral(" AND ") + codeCol + QStringLiteral(" <= ?"), {codeOf(CodeTo)});

    // 13: document types
    if (refund) {
        // The type text is only searched here and never reaches the statement. The match is
        // literal, including the blank after the equals sign.
        if (!strVouType.contains(QStringLiteral("cVouType= N'Yk63'"))) add(w, QStringLiteral(" AND 1 = 2"));
    } else if (ledger) {
        if (!strVouType.isEmpty()) {
            const frmp::TypeCondition tc = frmp::ParseTypeCondition(strVouType, t);
            // The brackets keep an OR inside the type condition from escaping the chain: without
            // them "a AND b OR c" would admit rows of c that fail a.
            add(w, QStringLiteral(" AND (") + tc.sql + QStringLiteral(")"), tc.values);
            if (!session().blnSaleInv27Sel && session().blnShipInv27Sel) add(w, QStringLiteral(" and Qv_Subsidiary.cVouType <> '27' "));
        } else {
            // With no types chosen, the listed issue types need an iOutCost, and type 20 needs a
            // price or a cost difference other than zero.
            add(w, QStringLiteral(
                       " AND (NOT (Qv_Subsidiary.cVouType IN ('09', '11', '32', '26', '27', '28', '29') AND Qv_Subsidiary.iOutCost IS NULL)"
                       " AND NOT (Qv_Subsidiary.cVouType = '20' AND COALESCE(Qv_Subsidiary.iAInPrice, 0) = 0"
                       " AND COALESCE(Qv_Subsidiary.iDebitDifCost, 0) = 0 AND COALESCE(Qv_Subsidiary.iCreditDifCost, 0) = 0)) "));
        }
    } else {
        if (!strEnVouType.isEmpty()) {
            const frmp::TypeCondition tc = frmp::ParseTypeCondition(strEnVouType, t);
            add(w, QStringLiteral(" AND (") + tc.sql + QStringLiteral(")"), tc.values);
        } else {
            // The goods shipped list has no default selection: without a type it stays empty.
            add(w, QStringLiteral(" AND 1 = 2"));
        }
    }

    // 14: data rights (warehouses and departments answer nothing, as the rights service rules)
    if (!refund) {
        const SqlCondition wh = GetRightWhere(QStringLiteral("warehouse.cwhcode"), QStringLiteral("仓库"), true);
        if (!wh.isEmpty()) {
            // A ledger row without a matching warehouse has a null code after the outer join. It
            // stays visible in the ledger, while the goods shipped list applies the right as it
            // stands.
            if (ledger) add(w, QStringLiteral(" and (") + wh.sql + QStringLiteral(" Or warehouse.cwhcode Is Null)"), wh.values);
            else addRight(w, wh);
        }
    }
    addRight(w, GetRightWhere(QStringLiteral("inventory.iid"), QStringLiteral("存货"), true));
    addRight(w, GetRightWhere(QStringLiteral("department.cdepcode"), QStringLiteral("部门"), true));
    return finish(w, target);
}

modpz::Condition FrmP::BuildRefundWhere() const { return buildWhere(frmp::WhereTarget::Refund); }
modpz::Condition FrmP::BuildSubWhere() const { return buildWhere(frmp::WhereTarget::Ledger); }
modpz::Condition FrmP::BuildEnWhere() const { return buildWhere(frmp::WhereTarget::GoodsShipped); }

// Starts from a condition that is never empty: "1 = 2" shuts everything out when blnInvRight is
// off, and "1 = 1" stands when no right restricts the user.
modpz::Condition FrmP::BuildRightWhere() const {
    if (!blnInvRight) return {QStringLiteral(" And 1 = 2 "), {}, false};
    modpz::Condition w{QStringLiteral(" And 1 = 1 "), {}, false};
    addRight(w, GetRightWhere(QStringLiteral("inventory.iid"), QStringLiteral("存货"), false));
    addRight(w, GetRightWhere(QStringLiteral("department.cdepcode"), QStringLiteral("部门"), false));
    return w;
}

} // namespace ledgerwick
