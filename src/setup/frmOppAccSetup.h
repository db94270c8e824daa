// Counter-account set-up window (shell: the dispatcher's contract; the grid comes later).
#pragma once

#include "common/ComponentForm.h"

namespace ledgerwick {

class frmOppAccSetup : public ComponentForm {
    Q_OBJECT
public:
    explicit frmOppAccSetup(QWidget *parent = nullptr);

protected:
    void Form_Unload() override;
};

} // namespace ledgerwick
