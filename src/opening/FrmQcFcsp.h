// Goods-shipped opening window (shell: what the dispatcher and the second entry rely on).
#pragma once

#include "common/ComponentForm.h"

#include <QPointer>

namespace ledgerwick {

class FrmQcFcsp : public ComponentForm {
    Q_OBJECT
public:
    explicit FrmQcFcsp(QWidget *parent = nullptr);
    // The one shared window, created when none is loaded.
    static FrmQcFcsp *Instance();

    qint16 intType = 0;  // 0 goods shipped on instalment, 1 consignment; set before showing
    int typeAtLoad = -1;  // the mode the window took when it loaded

protected:
    void Form_Load() override;
    void Form_Unload() override;

private:
    static QPointer<FrmQcFcsp> instance_;
};

} // namespace ledgerwick
