// The goods-shipped opening summary's result window (the shared grade window) for one mode: it
// reads the mode's QCOutSumTemp0, sets blnFqskSumOpen (instalment) or blnWtdxSumOpen
// (consignment) while it is loaded, so the mode's goods-shipped window opens no second summary
// and stays open, and drops the mode's work tables when it closes.
#pragma once

#include "opening/FrmGradeSumInfo.h"

#include <QPointer>

namespace ledgerwick {

class frmQCOutSumInfo : public FrmGradeSumInfo {
    Q_OBJECT
public:
    explicit frmQCOutSumInfo(int mode, QWidget *parent = nullptr);
    ~frmQCOutSumInfo() override;
    // The mode's window; a new one once the last has closed.
    static frmQCOutSumInfo *Instance(int mode);
    static bool isOpen(int mode) { return !instances_[mode != 0].isNull(); }

    const int intType;

protected:
    QString titleText() const override;
    QStringList valueCaptions() const override;
    QStringList moneyCaptions() const override;
    QString toolbarId() const override;
    QString functionId() const override { return QStringLiteral("Qv0011"); }
    int columnWidth() const override { return 1400; }
    db::Recordset readRows() override;
    void QueryCommand() override;
    void setOpenFlag(bool open) override;
    void unloadWork() override;

private:
    static QPointer<frmQCOutSumInfo> instances_[2];
};

} // namespace ledgerwick
