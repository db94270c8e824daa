// Inventory-account set-up window (shell: the dispatcher's contract; the grid comes later).
#pragma once

#include "common/ComponentForm.h"

namespace ledgerwick {

class frmHead : public ComponentForm {
    Q_OBJECT
public:
    explicit frmHead(QWidget *parent = nullptr);
    QString strHeadType;  // display name of the set-up kind, set by the opener

protected:
    void Form_Load() override;
    void Form_Unload() override;
};

} // namespace ledgerwick
