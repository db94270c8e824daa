#include "controls/EditableGrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <map>

namespace controls {

// The cell editor: a line edit; a reference cell carries a button that opens its pick list, as
// F2 does. Tab, Enter and the loss of focus go to the grid, which closes the editor before any
// check can show a box; Qt's own handling would close (and free) it from inside that box.
class GridCellDelegate : public QStyledItemDelegate {
public:
    explicit GridCellDelegate(EditableGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override {
        auto *ed = new QLineEdit(parent);
        ed->setObjectName(QStringLiteral("GridEditor"));
        ed->setFrame(false);
        if (grid_->cellReferences(index)) {
            QAction *ref = ed->addAction(grid_->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                         QLineEdit::TrailingPosition);
            ref->setObjectName(QStringLiteral("GridRefButton"));
            const QPersistentModelIndex at(index);
            QObject::connect(ref, &QAction::triggered, grid_, [g = grid_, at] { g->raiseReference(at); });
        }
        grid_->setUpEditor(ed, index);
        grid_->editorCreated(ed, index);
        return ed;
    }

    // The grid going away: an editor still open is hidden and freed after the grid's own part is
    // gone, and its last events must not reach that part.
    void detach() { grid_ = nullptr; }

    bool eventFilter(QObject *obj, QEvent *ev) override {
        auto *ed = qobject_cast<QLineEdit *>(obj);
        if (!ed || !grid_ || ed != grid_->openEditor()) return QStyledItemDelegate::eventFilter(obj, ev);
        if (ev->type() == QEvent::KeyPress) {
            auto *ke = static_cast<QKeyEvent *>(ev);
            switch (ke->key()) {
            case Qt::Key_F2:
                if (!grid_->cellReferences(grid_->editIndex_)) break;
                grid_->raiseReference(grid_->editIndex_);
                return true;
            case Qt::Key_Tab:
                grid_->finishEdit(QAbstractItemDelegate::EditNextItem);
                return true;
            case Qt::Key_Backtab:
                grid_->finishEdit(QAbstractItemDelegate::EditPreviousItem);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                grid_->finishByReturn();
                return true;
            default:
                break;
            }
        } else if (ev->type() == QEvent::FocusOut) {
            grid_->editorLostFocus(ed);
            return false;  // the line edit still needs its own focus-out handling
        }
        return QStyledItemDelegate::eventFilter(obj, ev);
    }

    // The grid writes the cell itself once the check has passed.
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        if (grid_) grid_->paintCell(painter, option, index, this);
        else QStyledItemDelegate::paint(painter, option, index);
    }

private:
    EditableGrid *grid_;
};

EditableGrid::EditableGrid(QWidget *parent) : QTableView(parent) { setItemDelegate(new GridCellDelegate(this)); }

EditableGrid::~EditableGrid() {
    if (auto *d = dynamic_cast<GridCellDelegate *>(itemDelegate())) d->detach();
}

QLineEdit *EditableGrid::openEditor() const {
    return state() == QAbstractItemView::EditingState ? editor_.data() : nullptr;
}

void EditableGrid::editorCreated(QLineEdit *editor, const QModelIndex &index) {
    editor_ = editor;
    editIndex_ = index;
}

void EditableGrid::closeQuietly() {
    if (QLineEdit *ed = openEditor()) QTableView::closeEditor(ed, QAbstractItemDelegate::NoHint);
    editor_ = nullptr;
}

void EditableGrid::cancelEdit() { closeQuietly(); }

bool EditableGrid::finishEdit(QAbstractItemDelegate::EndEditHint hint) {
    const QPointer<QLineEdit> ed = openEditor();
    if (!ed || finishing_) return true;
    const QPersistentModelIndex at = editIndex_;
    const QString typed = ed->text();
    finishing_ = true;
    // Closed before the check: a box shown by the check runs its own event loop, and an open
    // editor would be closed and freed by the view underneath it.
    closeQuietly();
    bool keep = false;
    const bool accepted = !at.isValid() || typed == at.data(Qt::EditRole).toString() || checkCommitted(at, typed, &keep);
    finishing_ = false;
    if (!accepted) {
        restoreCell(at, keep, typed);
        return false;
    }
    if (!at.isValid()) return true;
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
        setFocus();
        moveByKey(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious);
        const QModelIndex now = currentIndex();
        if (now.isValid() && now != QModelIndex(at) && (model()->flags(now) & Qt::ItemIsEditable)) edit(now, AllEditTriggers, nullptr);
    }
    return true;
}

void EditableGrid::finishByReturn() {
    if (!finishEdit(QAbstractItemDelegate::NoHint) || !returnMovesOn_) return;
    setFocus();
    moveByKey(MoveNext);
}

void EditableGrid::restoreCell(const QModelIndex &index, bool reopen, const QString &text) {
    if (!index.isValid()) return;
    const QPersistentModelIndex at(index);
    if (currentIndex() != at) {
        programMove_ = true;
        setCurrentIndex(at);
        programMove_ = false;
    }
    setFocus();
    if (!reopen || !at.isValid() || !(model()->flags(at) & Qt::ItemIsEditable)) return;
    edit(at, AllEditTriggers, nullptr);
    if (QLineEdit *ed = openEditor()) {
        ed->setText(text);
        ed->selectAll();
        ed->setFocus();
    }
}

bool EditableGrid::moveByKey(CursorAction action) {
    const QModelIndex cur = currentIndex();
    const QModelIndex target = moveCursor(action, Qt::NoModifier);
    if (!target.isValid() || target == cur) return false;
    if (selectionModel()) selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    return target.row() == cur.row() || currentIndex().row() == target.row();
}

void EditableGrid::raiseReference(const QModelIndex &index) {
    const QPersistentModelIndex at(index);
    if (!at.isValid() || !(model()->flags(at) & Qt::ItemIsEditable)) return;
    QString start = at.data(Qt::EditRole).toString();
    bool fromEditor = false;
    if (QLineEdit *ed = openEditor()) {
        // the list writes into the cell, never into an editor its own event loop may free
        start = ed->text();
        fromEditor = true;
        closeQuietly();
    }
    const bool picked = pickInto(at, start);
    if (!at.isValid()) return;
    // nothing picked: what the user had typed comes back in the editor
    const bool reopen = !picked && fromEditor && start != at.data(Qt::EditRole).toString();
    restoreCell(at, reopen, start);
}

void EditableGrid::editorLostFocus(QLineEdit *editor) {
    if (editor != openEditor() || finishing_) return;
    QWidget *now = QApplication::focusWidget();
    if (now && editor->isAncestorOf(now)) return;
    // Another window took the focus (a box, a pick list): the editor waits for the user to
    // come back. A move inside the window commits, once the focus change is over.
    if (!now || now->window() != editor->window() || !editor->isActiveWindow()) return;
    const QPointer<QLineEdit> guard(editor);
    QMetaObject::invokeMethod(
        this,
        [this, guard] {
            if (guard && guard == openEditor() && !guard->hasFocus()) finishEdit(QAbstractItemDelegate::NoHint);
        },
        Qt::QueuedConnection);
}

// Tab and Shift+Tab pass over cells nobody can edit (names beside their codes), while any
// cell is editable at all.
QModelIndex EditableGrid::nextEditable(const QModelIndex &from, bool forward) const {
    const int rows = model()->rowCount(), cols = model()->columnCount();
    int r = from.row(), c = from.column();
    for (int steps = 0; steps < 2 * cols; ++steps) {
        c += forward ? 1 : -1;
        if (c >= cols) {
            c = 0;
            ++r;
        } else if (c < 0) {
            c = cols - 1;
            --r;
        }
        if (r < 0 || r >= rows) break;
        if (isColumnHidden(c)) continue;
        const QModelIndex i = model()->index(r, c);
        if (isTabStop(i)) return i;
    }
    return from;
}

QModelIndex EditableGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const QModelIndex cur = currentIndex();
    QModelIndex target = QTableView::moveCursor(cursorAction, modifiers);
    if ((cursorAction == MoveNext || cursorAction == MovePrevious) && target.isValid() && !isTabStop(target))
        target = nextEditable(target, cursorAction == MoveNext);
    if (programMove_ || !cur.isValid() || !target.isValid() || target.row() == cur.row()) return target;
    int stay = cur.column();
    if (!mayLeaveRow(cur.row(), target.row(), &stay)) return model()->index(cur.row(), stay);
    return target;
}

void EditableGrid::keyPressEvent(QKeyEvent *event) {
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    const QModelIndex cur = currentIndex();
    if (openEditor()) {
        // keys the editor left alone move the cursor: the edit ends first
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (!finishEdit(QAbstractItemDelegate::NoHint)) {
                event->accept();
                return;
            }
            break;
        default:
            break;
        }
    } else if (cur.isValid()) {
        const bool editable = model()->flags(cur).testFlag(Qt::ItemIsEditable);
        switch (event->key()) {
        case Qt::Key_F2:
            if (editable && cellReferences(cur)) {
                if (mayEdit(cur)) raiseReference(cur);
            } else if (editable) {
                edit(cur, AllEditTriggers, nullptr);
            }
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (editable) edit(cur, AllEditTriggers, nullptr);
            event->accept();
            return;
        case Qt::Key_Delete:
            // clearing a cell is an edit like any other: it goes through the check
            if (editable && !cur.data(Qt::EditRole).toString().isEmpty() && mayEdit(cur)) {
                bool keep = false;
                checkCommitted(cur, QString(), &keep);
            }
            event->accept();
            return;
        default:
            break;
        }
    }
    QTableView::keyPressEvent(event);
}

void EditableGrid::mousePressEvent(QMouseEvent *event) {
    const QModelIndex target = indexAt(event->position().toPoint());
    if (openEditor() && target != QModelIndex(editIndex_) && !finishEdit(QAbstractItemDelegate::NoHint)) {
        event->accept();
        return;
    }
    const QModelIndex cur = currentIndex();
    if (target.isValid() && cur.isValid() && target.row() != cur.row()) {
        int stay = cur.column();
        if (!mayLeaveRow(cur.row(), target.row(), &stay)) {
            programMove_ = true;
            setCurrentIndex(model()->index(cur.row(), stay));
            programMove_ = false;
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

// The view commits on its own when the current cell changes under an open editor (a program
// move): the edit ends there, checked, and the program's move stands.
void EditableGrid::commitData(QWidget *editor) {
    if (editor != openEditor() || finishing_) return;
    const QPersistentModelIndex at = editIndex_;
    const QString typed = editor_->text();
    finishing_ = true;
    closeQuietly();
    bool keep = false;
    if (at.isValid() && typed != at.data(Qt::EditRole).toString()) checkCommitted(at, typed, &keep);
    finishing_ = false;
}

void EditableGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) {
    if (editor != openEditor()) return;  // already closed by the grid
    if (hint == QAbstractItemDelegate::RevertModelCache) closeQuietly();  // Escape keeps nothing
    else finishEdit(hint);
}

bool EditableGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) {
    // only a trigger that opens an editor asks; a click that merely selects does not
    const bool opens = index.isValid() && !openEditor() && (trigger == AllEditTriggers || (editTriggers() & trigger)) &&
                       (model()->flags(index) & Qt::ItemIsEditable);
    if (opens) {
        // only the current cell opens: a double click that a row check held elsewhere does not
        if (trigger != AllEditTriggers && index != currentIndex()) return false;
        const QPersistentModelIndex at(index);
        if (!mayEdit(at) || !at.isValid()) return false;
        return QTableView::edit(at, trigger, event);
    }
    return QTableView::edit(index, trigger, event);
}

void EditableGrid::paintCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                             const QStyledItemDelegate *base) const {
    base->QStyledItemDelegate::paint(painter, option, index);
}

QString EditableGrid::selectionText() const {
    QModelIndexList sel = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (sel.isEmpty() && currentIndex().isValid()) sel << currentIndex();
    std::map<int, std::map<int, QString>> picked;
    std::map<int, bool> cols;
    for (const QModelIndex &i : sel) {
        if (isColumnHidden(i.column())) continue;
        picked[i.row()][i.column()] = i.data(Qt::EditRole).toString();
        cols[i.column()] = true;
    }
    QStringList lines;
    for (const auto &[row, cells] : picked) {
        QStringList parts;
        for (const auto &[col, _] : cols) {
            const auto it = cells.find(col);
            QString t = it != cells.end() ? it->second : QString();
            // a tab or line break inside a cell would break the pasted table apart
            t.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            parts << t;
        }
        lines << parts.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void EditableGrid::copySelection() {
    if (QClipboard *cb = QApplication::clipboard()) cb->setText(selectionText());
}

} // namespace controls
