// The ledger-voucher component's window: the vouchers it read from the interface table, with
// Save (the selected voucher), Save all (with progress) and Close. Non-modal; closing it ends
// the component (its Unload event), which a handler may refuse.
#pragma once

#include <QPointer>
#include <QWidget>

class QPushButton;
class QTableWidget;

namespace ledger {
class clsPZ;
}

namespace controls {

class PzVoucherWindow : public QWidget {
    Q_OBJECT
public:
    explicit PzVoucherWindow(ledger::clsPZ *component, QWidget *parent = nullptr);

    QTableWidget *table() const { return table_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *saveAllButton() const { return saveAll_; }
    QPushButton *closeButton() const { return close_; }
    // The window a component shows, if any.
    static PzVoucherWindow *of(const ledger::clsPZ *component);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void refresh();
    void saveCurrent();
    void saveEvery();

    QPointer<ledger::clsPZ> pz_;
    QTableWidget *table_;
    QPushButton *save_;
    QPushButton *saveAll_;
    QPushButton *close_;
};

} // namespace controls
