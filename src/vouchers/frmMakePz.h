// Voucher generation workbench (shell: the dispatcher's contract; the workbench comes later).
#pragma once

#include "common/ComponentForm.h"

#include <QPointer>

namespace ledgerwick {

class frmMakePz : public ComponentForm {
    Q_OBJECT
public:
    explicit frmMakePz(QWidget *parent = nullptr);
    // The one shared workbench, created when none is loaded.
    static frmMakePz *Instance();
    static bool HasInstance();
    bool decPzModeAtLoad = false;  // blnDecPzMode as the workbench found it

protected:
    void Form_Load() override;
    void Form_Unload() override;

private:
    static QPointer<frmMakePz> instance_;
};

} // namespace ledgerwick
