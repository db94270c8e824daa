/*
 * Shows a recordset as a searchable list, optionally narrowed by a class tree, and reports which
 * row was picked. Grid row r stands for row r of rows_: filtering only hides grid rows, so a row
 * number taken from the grid can be used on the recordset directly. Typing in the search box or
 * choosing a class runs applyFilter, which asks rowMatches about each row, moves the current row
 * to a shown one if needed and then sets the OK button. Double-click, Enter and OK all go through
 * accept, and run turns the outcome into a bool.
 */
#include "reference/PickDialog.h"

#include "messages/MessageService.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reference {

namespace {

// One chooser serves all dialogs of the process. The static is built on the first call, so it
// exists however early setChooser runs.
PickDialog::Chooser &chooserSlot() {
    static PickDialog::Chooser c;
    return c;
}

QString cellText(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

} // namespace

PickDialog::PickDialog(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PickDialog"));
    auto &ms = messages::MessageService::instance();
    auto *lblSearch = new QLabel(ms.GetText(QStringLiteral("Y6.Qv.Ref.Search")), this);
    txtSearch_ = new QLineEdit(this);
    txtSearch_->setObjectName(QStringLiteral("txtSearch"));
    lblSearch->setBuddy(txtSearch_);

    treeClass_ = new QTreeWidget(this);
    treeClass_->setObjectName(QStringLiteral("treeClass"));
    treeClass_->setHeaderHidden(true);
    treeClass_->hide();

    gridList_ = new QTableWidget(this);
    gridList_->setObjectName(QStringLiteral("gridList"));
    gridList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridList_->setSelectionMode(QAbstractItemView::SingleSelection);
    gridList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridList_->verticalHeader()->hide();

    btnOK_ = new QPushButton(ms.GetText(QStringLiteral("Y6.Qv.Button.OK")), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnOK_->setDefault(true);
    btnCancel_ = new QPushButton(ms.GetText(QStringLiteral("Y6.Qv.Button.Cancel")), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));

    auto *top = new QHBoxLayout;
    top->addWidget(lblSearch);
    top->addWidget(txtSearch_, 1);
    auto *split = new QSplitter(this);
    split->addWidget(treeClass_);
    split->addWidget(gridList_);
    split->setStretchFactor(1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    resize(640, 420);

    // Connected only after the widgets exist, because applyFilter reads the search box, the grid
    // and the OK button.
    connect(txtSearch_, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(treeClass_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // Each node carries its class code under UserRole; the root carries an empty one, which
        // rowMatches takes as no class filter.
        classFilter_ = item ? item->data(0, Qt::UserRole).toString() : QString();
        applyFilter();
    });
    connect(gridList_, &QTableWidget::currentCellChanged, this, [this] { updateButtons(); });
    connect(gridList_, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
    connect(btnOK_, &QPushButton::clicked, this, &PickDialog::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &PickDialog::reject);
    txtSearch_->installEventFilter(this);
    gridList_->installEventFilter(this);
    txtSearch_->setFocus();
    updateButtons();
}

void PickDialog::setColumnTitles(const QStringList &titles) {
    // Stops at the shorter of titles and columns, so a grid without columns takes no titles.
    // Titles set before setRows would be lost anyway, since its clear() drops the header items.
    for (int c = 0; c < titles.size() && c < gridList_->columnCount(); ++c)
        gridList_->setHorizontalHeaderItem(c, new QTableWidgetItem(titles.at(c)));
}

QStringList PickDialog::columnTitles() const {
    QStringList out;
    for (int c = 0; c < gridList_->columnCount(); ++c) {
        const QTableWidgetItem *h = gridList_->horizontalHeaderItem(c);
        out << (h ? h->text() : QString());
    }
    return out;
}

void PickDialog::setRows(const db::Recordset &rows) {
    rows_ = rows;
    // clear() drops cells and header items but keeps the grid's size, so the column count has to
    // be set before the captions and the row count before the cells.
    gridList_->clear();
    gridList_->setColumnCount(rows_.fieldCount());
    QStringList captions;
    for (int c = 0; c < rows_.fieldCount(); ++c) captions << columnCaption(rows_.fieldName(c));
    gridList_->setHorizontalHeaderLabels(captions);
    gridList_->setRowCount(rows_.RecordCount());
    for (int r = 0; r < rows_.RecordCount(); ++r)
        for (int c = 0; c < rows_.fieldCount(); ++c) gridList_->setItem(r, c, new QTableWidgetItem(cellText(rows_.at(r, c))));
    updateColumns();
    applyFilter();
}

QString PickDialog::columnCaption(const QString &field) {
    auto &ms = messages::MessageService::instance();
    const QString key = QStringLiteral("Y6.Qv.Ref.Col.") + field.toLower();
    return ms.hasKey(key) ? ms.GetText(key) : field;
}

// A database column the catalogue has no caption for is no use to a person: it stays out of
// sight (the code and name columns always show). Aliased columns carry their own captions.
void PickDialog::updateColumns() {
    // An alias holding a space or a non-ASCII letter does not match, so such a column is shown
    // even without a catalogue entry.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    auto &ms = messages::MessageService::instance();
    for (int c = 0; c < rows_.fieldCount(); ++c) {
        const QString field = rows_.fieldName(c);
        const bool uncaptioned =
            plainName.match(field).hasMatch() && !ms.hasKey(QStringLiteral("Y6.Qv.Ref.Col.") + field.toLower());
        gridList_->setColumnHidden(c, uncaptioned && c != codeIndex() && c != nameIndex());
    }
}

// The name is looked up in rows_ by codeIndex on each use, so it may be set before or after the
// rows. The columns are gone through again because the one exempt from hiding may have changed.
void PickDialog::setCodeColumn(const QString &name) {
    codeColumn_ = name;
    updateColumns();
}

void PickDialog::setNameColumn(const QString &name) {
    nameColumn_ = name;
    updateColumns();
}

void PickDialog::setClassTree(const db::Recordset &classes, const QString &classColumn) {
    classColumn_ = classColumn;
    treeClass_->clear();
    auto *root = new QTreeWidgetItem(treeClass_, {messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.Ref.AllClasses"))});
    root->setData(0, Qt::UserRole, QString());
    // Class codes nest by prefix: a node hangs under the longest code it starts with.
    QList<QPair<QString, QTreeWidgetItem *>> placed;
    for (const auto &row : classes.rows()) {
        const QString code = cellText(row.value(0));
        QTreeWidgetItem *parent = root;
        // Only nodes already placed can become a parent, so shorter codes have to come before the
        // longer ones. With 01, 0101 and 010101 in that order, the last matches lengths 2 and 4,
        // keeps 4 and hangs under 0101. The strict size test keeps a repeated code from nesting
        // under its twin.
        int best = -1;
        for (const auto &p : placed)
            if (code.startsWith(p.first) && p.first.size() < code.size() && p.first.size() > best) {
                best = p.first.size();
                parent = p.second;
            }
        auto *item = new QTreeWidgetItem(parent, {code + QLatin1Char(' ') + cellText(row.value(1))});
        item->setData(0, Qt::UserRole, code);
        placed.append({code, item});
    }
    treeClass_->expandAll();
    treeClass_->setVisible(!classColumn.isEmpty());
}

void PickDialog::setSearchText(const QString &text) { txtSearch_->setText(text); }

// Falls back to the first column when no code column is named or the rows lack it, and gives -1
// only when there are no columns. nameIndex does the same with the second column.
int PickDialog::codeIndex() const {
    const int i = codeColumn_.isEmpty() ? -1 : rows_.indexOf(codeColumn_);
    return i >= 0 ? i : (rows_.fieldCount() > 0 ? 0 : -1);
}

int PickDialog::nameIndex() const {
    const int i = nameColumn_.isEmpty() ? -1 : rows_.indexOf(nameColumn_);
    return i >= 0 ? i : (rows_.fieldCount() > 1 ? 1 : -1);
}

// The class test comes first and goes by prefix, so class 01 also keeps the rows of 0102; it is
// skipped when the rows lack the class column. Blank search text then keeps the row, otherwise a
// hit in either the code or the name is enough.
bool PickDialog::rowMatches(int row) const {
    if (!classFilter_.isEmpty()) {
        const int ci = rows_.indexOf(classColumn_);
        if (ci >= 0 && !cellText(rows_.at(row, ci)).startsWith(classFilter_)) return false;
    }
    const QString search = txtSearch_->text().trimmed();
    if (search.isEmpty()) return true;
    // Literal, case-blind contains: what the user types is text, never a pattern.
    for (int col : {codeIndex(), nameIndex()})
        if (col >= 0 && cellText(rows_.at(row, col)).contains(search, Qt::CaseInsensitive)) return true;
    return false;
}

// A current row that is still shown stays current, so narrowing the list does not lose the user's
// place. If it was hidden, the first shown row takes over; with none shown the current cell is
// cleared and OK is disabled.
void PickDialog::applyFilter() {
    int first = -1;
    for (int r = 0; r < gridList_->rowCount(); ++r) {
        const bool show = rowMatches(r);
        gridList_->setRowHidden(r, !show);
        if (show && first < 0) first = r;
    }
    if (currentVisibleRow() < 0) {
        if (first >= 0) gridList_->setCurrentCell(first, 0);
        else gridList_->setCurrentCell(-1, -1);
    }
    updateButtons();
}

int PickDialog::currentVisibleRow() const {
    const int r = gridList_->currentRow();
    return (r >= 0 && !gridList_->isRowHidden(r)) ? r : -1;
}

void PickDialog::updateButtons() { btnOK_->setEnabled(currentVisibleRow() >= 0); }

QStringList PickDialog::visibleCodes() const {
    QStringList out;
    const int ci = codeIndex();
    for (int r = 0; r < gridList_->rowCount(); ++r)
        if (!gridList_->isRowHidden(r)) out << (ci >= 0 ? cellText(rows_.at(r, ci)) : QString());
    return out;
}

bool PickDialog::selectCode(const QString &code) {
    const int ci = codeIndex();
    for (int r = 0; r < gridList_->rowCount(); ++r)
        if (!gridList_->isRowHidden(r) && ci >= 0 && cellText(rows_.at(r, ci)) == code) {
            gridList_->setCurrentCell(r, 0);
            return true;
        }
    return false;
}

// The filter itself follows through currentItemChanged. An empty code finds the root and so lifts
// the class filter, and an unknown code changes nothing.
void PickDialog::selectClass(const QString &classCode) {
    for (QTreeWidgetItemIterator it(treeClass_); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == classCode) {
            treeClass_->setCurrentItem(*it);
            return;
        }
}

void PickDialog::setMultiSelect(bool on) {
    multi_ = on;
    gridList_->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

// Adds to the selection and, unlike selectCode, leaves the current row where it is. The Rows flag
// is needed because accept counts a row as marked only when the whole of it is selected.
bool PickDialog::markCode(const QString &code) {
    const int ci = codeIndex();
    for (int r = 0; r < gridList_->rowCount(); ++r)
        if (!gridList_->isRowHidden(r) && ci >= 0 && cellText(rows_.at(r, ci)) == code) {
            gridList_->selectionModel()->select(gridList_->model()->index(r, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
            return true;
        }
    return false;
}

void PickDialog::clearMarks() { gridList_->clearSelection(); }

void PickDialog::markAllShown() {
    // selectAll may also mark rows the filter hides; accept leaves those out.
    if (multi_) gridList_->selectAll();
}

void PickDialog::accept() {
    // Rebuilt on each attempt so that no row of an earlier one remains. With rows 2 and 5 marked
    // and 5 hidden by the search, only 2 is taken.
    pickedRows_.clear();
    if (multi_) {
        for (int r = 0; r < gridList_->rowCount(); ++r)
            if (!gridList_->isRowHidden(r) && gridList_->selectionModel()->isRowSelected(r, QModelIndex())) pickedRows_ << r;
    }
    const int r = currentVisibleRow();
    if (pickedRows_.isEmpty() && r >= 0) pickedRows_ << r;
    if (pickedRows_.isEmpty()) return;  // nothing to pick: the dialog stays open
    picked_ = r >= 0 ? r : pickedRows_.first();
    QDialog::accept();
}

// Sees the keys of the search box and the grid before they do. Returning true ends the event here,
// so Enter is handled once and does not go on to the dialog's default button.
bool PickDialog::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == txtSearch_ && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up)) {
            // the arrows walk the shown rows while the user goes on typing in the box
            const int step = key->key() == Qt::Key_Down ? 1 : -1;
            int r = currentVisibleRow();
            if (r < 0) {
                applyFilter();
                return true;
            }
            // Hidden rows are stepped over: from row 0 with rows 1 and 2 hidden, Down lands on row
            // 3. When no shown row is left in that direction, the current row stays.
            for (int next = r + step; next >= 0 && next < gridList_->rowCount(); next += step)
                if (!gridList_->isRowHidden(next)) {
                    gridList_->setCurrentCell(next, 0);
                    break;
                }
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool PickDialog::run() {
    picked_ = -1;
    setResult(QDialog::Rejected);
    // Works on a copy, so a chooser that is replaced or cleared during the run still finishes this
    // call.
    auto c = chooserSlot();
    if (!c) return exec() == QDialog::Accepted && picked_ >= 0;
    // The scripted answer acts on the dialog while it runs modally, as a person does; an
    // answer that leaves it open cancels it.
    QPointer<PickDialog> self(this);
    // The zero timer fires once exec's event loop is turning, so the chooser finds the dialog
    // open. The guarded pointer covers a dialog destroyed before or during the call, and the
    // visibility test leaves alone one the chooser has already closed.
    QTimer::singleShot(0, this, [self, c] {
        if (!self) return;
        c(*self);
        if (self && self->isVisible()) self->reject();
    });
    const QPointer<QWidget> before = QApplication::activeWindow();
    const bool picked = exec() == QDialog::Accepted && picked_ >= 0;
    messages::giveActivationBack(before);
    return picked;
}

void PickDialog::setChooser(Chooser chooser) { chooserSlot() = std::move(chooser); }
bool PickDialog::hasChooser() { return static_cast<bool>(chooserSlot()); }

} // namespace reference
