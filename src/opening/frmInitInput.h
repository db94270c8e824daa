// Opening-balance window: a year's opening rows of one warehouse with their totals row, the year
// and warehouse selections, the function locks, and the toolbar. The grid is read-only here;
// row editing and the toolbar's commands come with their own code.
#pragma once

#include "common/ComponentForm.h"
#include "opening/QcStore.h"
#include "options/OptionService.h"

#include <QDate>
#include <QPointer>
#include <QStringList>

class QComboBox;
class QLineEdit;

namespace controls {
class SuperGrid;
class PlainToolbar;
class ZkToolbar;
class ZkLabel;
}

namespace ledgerwick {

class frmInitInput : public ComponentForm {
    Q_OBJECT
public:
    explicit frmInitInput(QWidget *parent = nullptr);
    ~frmInitInput() override;
    // The one shared window, created when none is loaded.
    static frmInitInput *Instance();

    static constexpr int HelpContextId = 21000240;

    qint16 intYear = 0;
    bool blnProxyWh = false;

    // Selections (also what the lists' signals run).
    void cboWh_Click();
    void cboWh_SyncCode();
    void cmbYear_Click();
    void SetButtonState(bool enable);
    // Begin and end of a period of the account's year as "yyyy-MM-dd"; False when there is none.
    bool GetQcPeriodDates(qint16 year, qint16 periodId, QString *begin = nullptr, QString *end = nullptr);
    void BuildQcSql();
    void FillQcGrid(const QString &whCode);
    void MoveTotalsRowLast();
    // The host frame's close request: Cancel 1 keeps the window open.
    void ExitForm(int &Cancel, int &UnloadMode);

    // Editable as the locks, the posting state and the year allow (the grid stays locked until
    // row editing exists).
    bool editable() const { return editable_; }
    // The opening-balance lock belongs to another session: read-only for this window's life.
    bool lockedOut() const { return lockedOut_; }
    const qc::Query &qcQuery() const { return qcSql_; }

    controls::SuperGrid *Grid() const { return grid_; }
    controls::PlainToolbar *toolbar() const { return toolbar_; }

signals:
    void helpRequested(int contextId);

protected:
    void Form_Load() override;
    void Form_Unload() override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void InitGridColumns();
    void InitToolbar();
    void FillTypeList();
    QString term() const;
    void setLockLabel(const QString &text);

    controls::ZkLabel *lblTitle_;
    controls::ZkLabel *lblYear_;
    QComboBox *cmbYear_;
    controls::ZkLabel *label1_;
    QComboBox *cboWh_;
    controls::ZkLabel *label2_;
    controls::ZkLabel *label5_;
    QLineEdit *txtInvCls_;
    controls::ZkLabel *txtType_;
    QComboBox *cboType_;
    controls::ZkLabel *label4_[2];
    controls::ZkLabel *lblLock_;
    controls::SuperGrid *grid_;
    controls::PlainToolbar *toolbar_;
    controls::ZkToolbar *wrapper_;

    options::YearArchive archive_;
    QStringList dicYears_;
    qc::Query qcSql_;
    bool editable_ = false;
    bool lockedOut_ = false;
    bool filling_ = false;
    bool unloaded_ = false;
    bool closing_ = false;
    static QPointer<frmInitInput> instance_;
};

} // namespace ledgerwick
