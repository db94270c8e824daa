// Opening-balance window (shell: what the dispatcher and the second entry rely on; the grid and
// its commands come later).
#pragma once

#include "common/ComponentForm.h"

#include <QPointer>

namespace ledgerwick {

class frmInitInput : public ComponentForm {
    Q_OBJECT
public:
    explicit frmInitInput(QWidget *parent = nullptr);
    // The one shared window, created when none is loaded.
    static frmInitInput *Instance();

protected:
    void Form_Load() override;
    void Form_Unload() override;

private:
    static QPointer<frmInitInput> instance_;
};

} // namespace ledgerwick
