// The stock opening summary's condition dialog (the shared grade dialog, FrmGradeSumCon) for the
// opening window's year: Display builds QCSumTemp1 and QCSumTempGJ and fills FrmQcSumInfo.
// Modal; hosts reach it by the class name "Ledgerwick.FrmQcSumCon" (an entry object that sets
// the year and shows the dialog).
#pragma once

#include "opening/FrmGradeSumCon.h"

#include <QPointer>

namespace ledgerwick {

class FrmQcSumCon : public FrmGradeSumCon {
    Q_OBJECT
    Q_PROPERTY(int iYear MEMBER iYear)
public:
    explicit FrmQcSumCon(QWidget *parent = nullptr);
    ~FrmQcSumCon() override;
    // The dialog every caller shares; a new one once the last has closed.
    static FrmQcSumCon *Instance();

protected:
    QString classRefKey() const override { return QStringLiteral("inventoryClass_vx"); }
    void loadYear() override;
    void fillWarehouses() override;
    FrmGradeSumInfo *resultWindow() override;
    void build(const QStringList &warehouses) override;

private:
    static QPointer<FrmQcSumCon> instance_;
};

// What hosts create by the class name: the year, then exec shows the dialog.
class FrmQcSumConEntry : public QObject {
    Q_OBJECT
    Q_PROPERTY(int iYear MEMBER iYear)
public:
    Q_INVOKABLE explicit FrmQcSumConEntry(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE int exec();
    int iYear = 0;
};

} // namespace ledgerwick
