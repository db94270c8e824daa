// The lock list: the stations and users holding voucher-generation locks, and the clearing of
// one station and user whose workbench has ended without releasing them.
#pragma once

#include "common/ComponentForm.h"

namespace controls {
class SuperGrid;
class ZkCommandButton;
}

namespace ledgerwick {

class frmPzMutex : public ComponentForm {
    Q_OBJECT
public:
    explicit frmPzMutex(QWidget *parent = nullptr);

    // Fills the grid: one row per station and person.
    void LoadLockList();
    void ClearSelected();

    controls::SuperGrid *grid() const { return grid_; }
    controls::ZkCommandButton *clearButton() const { return cmdClear_; }
    controls::ZkCommandButton *exitButton() const { return cmdExit_; }

protected:
    void Form_Load() override;

private:
    controls::SuperGrid *grid_;
    controls::ZkCommandButton *cmdClear_;
    controls::ZkCommandButton *cmdExit_;
};

} // namespace ledgerwick
