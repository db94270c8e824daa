// The stock opening summary's result window (the shared grade window, FrmGradeSumInfo): it reads
// the session's QCSumTempGJ, keeps its column widths in table 12 when it closes, and while it is
// loaded the session's blnQcSumInfoOpen holds, so the opening-balance window stays open.
#pragma once

#include "opening/FrmGradeSumInfo.h"

#include <QPointer>

namespace ledgerwick {

class FrmQcSumInfo : public FrmGradeSumInfo {
    Q_OBJECT
public:
    explicit FrmQcSumInfo(QWidget *parent = nullptr);
    ~FrmQcSumInfo() override;
    // The window every display fills; a new one once the last has closed.
    static FrmQcSumInfo *Instance();
    static bool isOpen() { return !instance_.isNull(); }

    static constexpr int ColWidthTable = 12;

protected:
    QString titleText() const override;
    QStringList valueCaptions() const override;
    QStringList moneyCaptions() const override;
    QString toolbarId() const override { return QStringLiteral("Qv_SummaryBegin_Wj"); }
    QString functionId() const override { return QStringLiteral("ASM3101HZ"); }
    db::Recordset readRows() override;
    void QueryCommand() override;
    void setOpenFlag(bool open) override;
    void unloadWork() override;

private:
    bool business() const;
    static QPointer<FrmQcSumInfo> instance_;
};

} // namespace ledgerwick
