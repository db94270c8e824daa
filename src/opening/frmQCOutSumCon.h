// The goods-shipped opening summary's condition dialog (the shared grade dialog) for one mode
// (0 instalment, 1 consignment): a year besides the shared conditions. Display builds the mode's
// work tables and fills the mode's frmQCOutSumInfo. The goods-shipped window's "Sum" and the
// summary window's "Query" show it modally.
#pragma once

#include "opening/FrmGradeSumCon.h"

#include <QPointer>

class QComboBox;

namespace ledgerwick {

class frmQCOutSumInfo;

class frmQCOutSumCon : public FrmGradeSumCon {
    Q_OBJECT
public:
    explicit frmQCOutSumCon(int mode, QWidget *parent = nullptr);
    ~frmQCOutSumCon() override;
    // The mode's dialog; a new one once the last has closed.
    static frmQCOutSumCon *Instance(int mode);

    int intType = 0;
    int SearchYear = 0;
    // The year shown at the next load instead of the login year (Query).
    void presetYear(int year) { presetYear_ = year; }

protected:
    QString classRefKey() const override { return QStringLiteral("inventoryClass_aa"); }
    void loadYear() override;
    void fillWarehouses() override;
    bool readyToDisplay() override;
    int summaryYear() const override;
    FrmGradeSumInfo *resultWindow() override;
    void build(const QStringList &warehouses) override;

private:
    QComboBox *cmbYear_;
    int presetYear_ = 0;
    static QPointer<frmQCOutSumCon> instances_[2];
};

} // namespace ledgerwick
