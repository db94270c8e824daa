// The editing rules every editable grid of the module follows (the set-up list grid now, the
// voucher grid after it). A cell is edited in a line edit the grid owns through a QPointer:
// - the typed text is checked only after the editor is closed, so a refusal or question box
//   never opens while the view is closing or destroying the editor;
// - a refused cell gets the cursor (and, when asked, the editor with the typed text) back;
// - a pick list opened from a cell (its button or F2) closes the editor first and writes into
//   the model, then the focus returns to the cell;
// - losing the focus to another window (a box, a pick list) keeps the editor open; losing it
//   inside the window commits on the next turn of the event loop.
#pragma once

#include <QAbstractItemDelegate>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>

class QLineEdit;
class QPainter;
class QStyledItemDelegate;
class QStyleOptionViewItem;

namespace controls {

class EditableGrid : public QTableView {
    Q_OBJECT
public:
    explicit EditableGrid(QWidget *parent = nullptr);
    ~EditableGrid() override;

    using QTableView::edit;  // the public edit(index) stays public beside the override below
    bool isEditing() const { return openEditor() != nullptr; }
    // The open cell editor, null when none is open.
    QLineEdit *editorWidget() const { return openEditor(); }

    // Ends the open edit as Tab (EditNextItem), Shift+Tab (EditPreviousItem) or a plain commit
    // (NoHint) does: closes the editor, checks the typed text, then moves. False when the check
    // refused; the cursor then stands on the refused cell.
    bool finishEdit(QAbstractItemDelegate::EndEditHint hint = QAbstractItemDelegate::NoHint);
    // Closes the open editor without keeping what was typed.
    void cancelEdit();

    // Selected cells as tab-separated lines (visible columns only), as Ctrl+C copies them.
    QString selectionText() const;
    void copySelection();

protected:
    // What a grid decides. A check gets the committed text with the editor already closed; it
    // returns false to refuse, with *keepEditing true to give the user the typed text back.
    virtual bool cellReferences(const QModelIndex &index) const = 0;
    virtual bool checkCommitted(const QModelIndex &index, const QString &typed, bool *keepEditing) = 0;
    // Before the cursor leaves a row: false keeps it there, at *stayCol.
    virtual bool mayLeaveRow(int fromRow, int toRow, int *stayCol) = 0;
    // The pick list of a cell; startText is what the editor held (the cell's text without one).
    // It writes a pick into the model; true when something was picked.
    virtual bool pickInto(const QModelIndex &index, const QString &startText) = 0;
    // Column rules for a new cell editor (length, number input, alignment).
    virtual void setUpEditor(QLineEdit *, const QModelIndex &) const {}
    // Tab, Shift+Tab and Enter stop on this editable cell; false passes over it.
    virtual bool isTabStop(const QModelIndex &index) const { return (model()->flags(index) & Qt::ItemIsEditable) != 0; }
    // Asked before an edit of an editable cell begins (typing, F2, Return, a double click, a pick,
    // Delete): false leaves the cell as it is.
    virtual bool mayEdit(const QModelIndex &) { return true; }
    // Paints a cell; a grid that draws more (its own grid lines) paints over the base.
    virtual void paintCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                           const QStyledItemDelegate *base) const;

    // Opens the pick list of a cell, the editor (if any) closed first.
    void raiseReference(const QModelIndex &index);
    // Puts the cursor on a cell and the focus on the grid; reopen opens the editor with text.
    void restoreCell(const QModelIndex &index, bool reopen, const QString &text = {});

    QLineEdit *openEditor() const;
    // Moves the cursor as a key does, through the row-leave check; false when held.
    bool moveByKey(CursorAction action);

    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    // A typed letter the cell does not take is no search: the cursor never jumps past the checks.
    void keyboardSearch(const QString &) override {}
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

    // A move made by the program, not the user: no row-leave check.
    bool programMove_ = false;
    // Return in the editor goes on to the next cell (without opening it) once the text is taken.
    bool returnMovesOn_ = false;

private:
    friend class GridCellDelegate;
    void editorCreated(QLineEdit *editor, const QModelIndex &index);
    void editorLostFocus(QLineEdit *editor);
    void closeQuietly();
    void finishByReturn();
    QModelIndex nextEditable(const QModelIndex &from, bool forward) const;

    QPointer<QLineEdit> editor_;
    QPersistentModelIndex editIndex_;
    bool finishing_ = false;
};

} // namespace controls
