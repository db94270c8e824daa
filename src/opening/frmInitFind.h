// The shared find dialog: finds the first row of the caller's grid whose code or name cell
// equals the typed text (case ignored), makes it the grid's current, selected row and closes.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QVector>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ledgerwick {

class frmInitFind : public QDialog {
    Q_OBJECT
public:
    // The one instance every caller shares.
    static frmInitFind &instance();

    // The grid to search (any object with Rows, TextMatrix, Row, Col, TopRow; ColSel and
    // SelectionMode when it has them) and the columns compared, in order. The default columns
    // are those of the opening grid: the name (2), then the code (1).
    void setVoucherList(QObject *list, const QVector<int> &columns = {2, 1});
    QObject *voucherList() const { return list_; }
    QVector<int> searchColumns() const { return columns_; }

    // Loads the dialog and shows it modally, owned by the caller; returns when it has closed.
    void showModal(QWidget *owner);

    // The row that matches the text, 0 when none.
    int findRow(const QString &text) const;

    // Tests drive the dialog in place of the modal loop.
    using Driver = std::function<void(frmInitFind &)>;
    static void setDriver(Driver d);

    QLineEdit *txtInv() const { return txtInv_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit frmInitFind(QWidget *parent = nullptr);
    void loadForm();
    void confirm();
    void pickInventory();

    QLabel *label1_;
    QLineEdit *txtInv_;
    QPushButton *cmdRefInv_;
    QPushButton *cmdOk_;
    QPushButton *cmdCancel_;
    QPointer<QObject> list_;
    QVector<int> columns_{2, 1};
};

} // namespace ledgerwick
