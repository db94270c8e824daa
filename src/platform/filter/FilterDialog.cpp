/*
 * Shows a FilterObject as a dialog and writes what is typed back into its items. The constructor
 * makes one row per visible item; leaving a box, picking a code or pressing OK goes through
 * commit, which stores the value and then tells the callback. OK commits the rows, checks the
 * values and asks the callback before it closes. The dialog holds references to the filter and the
 * callback, so both must outlive it.
 */
#include "filter/FilterDialog.h"
#include "filter/FilterRefusal.h"

#include "messages/MessageService.h"
#include "reference/ArchiveReference.h"
#include "reference/PickDialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace filter {

namespace {

FilterDialog::Driver &driverSlot() {
    static FilterDialog::Driver d;
    return d;
}

QString text(const char *key) { return messages::MessageService::instance().GetText(QString::fromLatin1(key)); }

// Installed when the UI library loads, so every program with widgets has the dialog.
const bool installed = [] {
    FilterDialog::install();
    return true;
}();

} // namespace

void FilterDialog::install() {
    // The dialog lives only for this call; the presenter's result tells whether it was accepted.
    FilterSrv::setPresenter([](FilterObject &f, ReportFilterCallback *cb) {
        FilterDialog dlg(f, cb, QApplication::activeWindow());
        return dlg.run();
    });
}

void FilterDialog::setDriver(Driver driver) { driverSlot() = std::move(driver); }

FilterDialog::FilterDialog(FilterObject &filter, ReportFilterCallback *callback, QWidget *parent)
    : QDialog(parent), filter_(filter), callback_(callback) {
    (void)installed;
    setObjectName(QStringLiteral("FilterDialog"));
    setWindowTitle(messages::MessageService::instance().GetText(filter.captionKey()));
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    int line = 0;
    for (FilterItem *item : filter.items()) {
        // A hidden item gets no row, so the dialog never writes to it, though firstInvalid still
        // checks its value on OK.
        if (!item->visible) continue;
        Row row{item, new QLineEdit(this), nullptr, nullptr};
        const QString suffix = item->Name();
        row.value->setObjectName(QStringLiteral("txt:") + suffix);
        row.value->setText(editText(*item));
        row.value->setEnabled(item->enabled);
        grid->addWidget(new QLabel(item->caption(), this), line, 0);
        grid->addWidget(row.value, line, 1);
        if (item->RangeInput()) {
            row.upper = new QLineEdit(this);
            row.upper->setObjectName(QStringLiteral("txt2:") + suffix);
            row.upper->setText(item->varValue2);
            row.upper->setEnabled(item->enabled);
            grid->addWidget(new QLabel(text("Y6.Qv.Flt.To"), this), line, 2);
            grid->addWidget(row.upper, line, 3);
        }
        if (item->IsMultSel() || item->hasChoiceList() || !item->referenceId().isEmpty()) {
            row.pick = new QPushButton(QStringLiteral("..."), this);
            row.pick->setObjectName(QStringLiteral("btn:") + suffix);
            // Buttons in a QDialog are auto default, so without this Enter in a value box would
            // press one of them.
            row.pick->setAutoDefault(false);
            row.pick->setEnabled(item->enabled);
            grid->addWidget(row.pick, line, 4);
        }
        rows_.append(row);
        ++line;
    }
    // Connected only after the rows are complete, and by index: appending to rows_ can move its
    // elements, so a reference taken in the loop above could dangle.
    for (int i = 0; i < rows_.size(); ++i) {
        connect(rows_[i].value, &QLineEdit::editingFinished, this, [this, i] { commit(rows_[i]); });
        if (rows_[i].upper) connect(rows_[i].upper, &QLineEdit::editingFinished, this, [this, i] { commit(rows_[i]); });
        if (rows_[i].pick) connect(rows_[i].pick, &QPushButton::clicked, this, [this, i] { pick(rows_[i]); });
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(text("Y6.Qv.Flt.OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setAutoDefault(false);
    auto *cancel = new QPushButton(text("Y6.Qv.Flt.Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &FilterDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &FilterDialog::reject);
}

QString FilterDialog::editText(const FilterItem &item) {
    // Codes are stored with TABs and shown with commas: A1 TAB A2 appears as A1,A2. commit turns
    // them back.
    return item.IsMultSel() ? item.codes().join(QLatin1Char(',')) : item.varValue;
}

void FilterDialog::commit(Row &row) {
    QString value = row.value->text();
    if (row.item->IsMultSel()) {
        // Commas, semicolons and TABs all separate, and empty pieces fall away: A1; A2,,A3 is
        // stored as A1 TAB A2 TAB A3.
        static const QRegularExpression sep(QStringLiteral("[,;\\t]"));
        QStringList codes;
        for (const QString &c : value.split(sep))
            if (!c.trimmed().isEmpty()) codes << c.trimmed();
        value = codes.join(QLatin1Char('\t'));
    }
    // An item without a second box keeps the upper value it had.
    const QString upper = row.upper ? row.upper->text() : row.item->varValue2;
    // The same row is committed repeatedly, when its box loses focus and again on OK. Stopping
    // here spares the callback a change that did not happen.
    if (value == row.item->varValue && upper == row.item->varValue2) return;
    // Both values are stored before the callback runs, so it reads the new ones from the filter.
    row.item->varValue = value;
    row.item->varValue2 = upper;
    if (callback_) callback_->CallBack_ValueChange(row.item->Name(), filter_);
}

db::Recordset FilterDialog::choiceRows(const FilterItem &item) const {
    const QStringList fields{QStringLiteral("code"), QStringLiteral("name")};
    // The sources are tried in order: the fixed list, which needs no connection, then the item's
    // own query, then its reference source. Without a usable source the result is an empty set
    // with the same two fields.
    if (!item.choiceCodes().isEmpty()) {
        QVector<QVector<QVariant>> rows;
        for (const auto &c : item.choiceCodes()) rows.append({c.code, c.name});
        return db::Recordset(fields, rows);
    }
    if (!filter_.connection) return db::Recordset(fields, {});
    if (!item.choiceQuery().isEmpty()) return filter_.connection->query(item.choiceQuery().sql, item.choiceQuery().values);
    const reference::ReferenceSource *src = reference::findReferenceSource(item.referenceId());
    if (!src) return db::Recordset(fields, {});
    // The source's own condition and the item's reference condition must both hold. Only the
    // second brings bound values, so the marks and where.values stay in step.
    SqlFragment where;
    if (!src->condition.isEmpty()) where.sql = src->condition;
    where.append(QStringLiteral(" AND "), item.referenceCondition());
    // The four parts go in through one arg call. Chained calls would take a %1 inside an inserted
    // condition for a placeholder.
    const QString sql = QStringLiteral("SELECT %1, %2 FROM %3%4 ORDER BY %1")
                            .arg(src->codeColumn, src->nameColumn, src->table,
                                 where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.sql);
    return filter_.connection->query(sql, where.values);
}

void FilterDialog::pick(Row &row) {
    db::Recordset rows;
    // A failed read is reported with the first line of the database's text, and the row stays as
    // it was.
    try {
        rows = choiceRows(*row.item);
    } catch (const db::DbError &e) {
        messages::MessageService::instance().ShowBox(
            messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Err.Database"),
                                                                 {e.text().section(QLatin1Char('\n'), 0, 0)}),
            messages::IconError, {}, this);
        return;
    }
    reference::PickDialog dlg(this);
    dlg.setObjectName(QStringLiteral("FilterPick"));
    dlg.setWindowTitle(row.item->caption());
    dlg.setRows(rows);
    if (!dlg.run() || dlg.pickedRow() < 0) return;
    // The first column must be the code, as choiceRows selects it; a choice query has to follow
    // the same order.
    const QString code = rows.rows().value(dlg.pickedRow()).value(0).toString().trimmed();
    // With several codes allowed a pick is added, not substituted: 01 in the box and 02 picked
    // gives 01,02.
    if (row.item->IsMultSel()) {
        const QString now = row.value->text().trimmed();
        row.value->setText(now.isEmpty() ? code : now + QLatin1Char(',') + code);
    } else {
        row.value->setText(code);
    }
    // Setting text from code does not emit editingFinished, so the pick has to be committed here.
    commit(row);
    row.value->setFocus();
}

void FilterDialog::accept() {
    // Commits every row first, as text set by code or still being edited may not have reached its
    // item yet.
    for (Row &row : rows_) commit(row);
    const auto [bad, key] = filter_.firstInvalid();
    if (bad) {
        messages::MessageService::instance().ShowBox(
            messages::MessageService::instance().GetTextWithArgs(key, {bad->caption(), bad->varValue}), messages::IconWarning, {}, this);
        for (Row &row : rows_)
            if (row.item == bad) row.value->setFocus();
        return;
    }
    bool cancel = false;
    // Called once for its effect, to discard a refusal left from an earlier attempt, so that the
    // one taken after the callback belongs to this click.
    takeRefusal(filter_);
    if (callback_) callback_->CallBack_FilterClick(filter_, cancel);
    const Refusal refusal = takeRefusal(filter_);
    // A callback that cancels without a text keeps the dialog open silently; a text without cancel
    // is not shown.
    if (cancel && !refusal.text.isEmpty()) messages::MessageService::instance().ShowBox(refusal.text, refusal.style, {}, this);
    if (cancel) return;
    QDialog::accept();
}

QLineEdit *FilterDialog::valueEdit(const QString &key) const {
    for (const Row &r : rows_)
        if (r.item->Name().compare(key, Qt::CaseInsensitive) == 0) return r.value;
    return nullptr;
}

QLineEdit *FilterDialog::upperEdit(const QString &key) const {
    for (const Row &r : rows_)
        if (r.item->Name().compare(key, Qt::CaseInsensitive) == 0) return r.upper;
    return nullptr;
}

QPushButton *FilterDialog::pickButton(const QString &key) const {
    for (const Row &r : rows_)
        if (r.item->Name().compare(key, Qt::CaseInsensitive) == 0) return r.pick;
    return nullptr;
}

QStringList FilterDialog::visibleItems() const {
    QStringList out;
    // Lists the rows made at construction, so an item hidden afterwards is still named.
    for (const Row &r : rows_) out << r.item->Name();
    return out;
}

bool FilterDialog::run() {
    setResult(QDialog::Rejected);
    // A copy, so the driver can be replaced while the dialog is open.
    auto d = driverSlot();
    if (!d) return exec() == QDialog::Accepted;
    QPointer<FilterDialog> self(this);
    // A zero timer fires once exec has started its event loop, so the driver meets a dialog that
    // is already open.
    QTimer::singleShot(0, this, [self, d] {
        if (!self) return;
        d(*self);
        // A driver that leaves the dialog open would block exec for good, so it is closed as
        // cancelled. The pointer is tested again because the driver may have destroyed the dialog.
        if (self && self->isVisible()) self->reject();
    });
    return exec() == QDialog::Accepted;
}

} // namespace filter
