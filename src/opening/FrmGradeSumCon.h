// The condition dialog both opening summaries by class grade share: ticked warehouses, a class,
// an inventory range and a grade range, with their checks and keys. Display builds the summary's
// tables, has its result window filled and shown in the host frame, and closes; a build that
// fails shows its error and no figures. Each summary says how it lists warehouses, which year it
// sums, how it builds and which window it fills.
#pragma once

#include "common/ComponentForm.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

class QComboBox;
class QListWidget;
class QVBoxLayout;

namespace controls {
class ZkCommandButton;
class ZkLabel;
}
namespace reference {
class RefEdit;
}

namespace ledgerwick {

class FrmGradeSumInfo;

class FrmGradeSumCon : public ComponentForm {
    Q_OBJECT
public:
    explicit FrmGradeSumCon(const QString &className, QWidget *parent = nullptr);
    ~FrmGradeSumCon() override;

    int invGradeFrom = 0;
    int invGradeTo = 0;
    int iYear = 0;

    QString strInvCCode, strInvCodeFrom, strInvCodeTo, strWhCode, strWhStyle;
    QVariant blnOk() const { return QVariant(blnOk_); }
    void setBlnOk(const QVariant &v) { blnOk_ = v.toBool(); }

    // Loads the dialog and shows it modally; the grade positions set by presetGrades are put
    // into the lists after the load.
    void showModal(QWidget *owner = nullptr);
    void presetGrades(int from, int to);
    // The class and range boxes' texts put back after the load (Query).
    void presetTexts(const QString &cls, const QString &from, const QString &to);
    void ExitForm(int &Cancel, int &UnloadMode);

    // The result window's fill, its grade words and its display style.
    void GetData();
    void DataConvert();
    QString DispStyle();
    QVariant GetInvDefName(QVector<QString> &names);

    // Text utilities of the summary.
    bool CheckCodeName(QObject *box, const QString &sCField, const QString &sNField, const QString &sTable,
                       const QString &sRefField = {}, const QString &sRefTable = {}, const QString &sRefValue = {},
                       const QString &sWhere = {});
    static QString RePlaceStrForIIF(const QString &str);
    static QVariant vFldValue(const QVariant &vValue, bool bNum = false);
    static QString GetStringItem(const QString &SString, int iNo = 0, QString sSep = {});
    static bool CodeInStr(const QString &strSource, const QString &strSub);

    // The grade count of the class-code scheme read at load.
    int grades() const { return grades_; }

    void cmdDisplay_Click();
    void cmdCancel_Click();
    void cmdSelect_Click(int index);
    void cmdInvCls_Click();
    void cmdInventory_Click(bool upper);
    void cboGradeFrom_Click(int index);
    void cboGradeTo_Click(int index);

protected:
    // What each summary says of itself.
    virtual QString classRefKey() const = 0;
    virtual void loadYear() = 0;         // at load, before the lists
    virtual void fillWarehouses() = 0;   // items with the code (UserRole) and name (UserRole + 1)
    virtual bool readyToDisplay() { return true; }
    virtual int summaryYear() const { return iYear; }
    virtual FrmGradeSumInfo *resultWindow() = 0;  // created when missing
    virtual void prepareWindow(FrmGradeSumInfo *) {}
    // Builds the summary's tables for the ticked warehouse codes; raises on the first failure.
    virtual void build(const QStringList &warehouses) = 0;

    QListWidget *warehouseList() const { return lstWh_; }
    QString classText() const;
    QString invFromText() const;
    QString invToText() const;
    QVBoxLayout *mainLayout() const { return mainLayout_; }
    void warn(const QString &text);

    void Form_Load() override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void checkClassBox(QWidget *next);
    void checkInventoryBox(reference::RefEdit *box, bool upper, QWidget *next);
    void HideRefButtons();

    QListWidget *lstWh_;
    controls::ZkCommandButton *cmdSelect_[2];
    controls::ZkLabel *lblInvCls_, *lblInventory_, *lblGrade_;
    reference::RefEdit *txtInvCls_, *txtInventoryFrom_, *txtInventoryTo_;
    controls::ZkCommandButton *cmdInvCls_, *cmdInventoryFrom_, *cmdInventoryTo_;
    QComboBox *cboGradeFrom_, *cboGradeTo_;
    controls::ZkCommandButton *cmdDisplay_, *cmdCancel_;
    QObject *frame1_;
    QVBoxLayout *mainLayout_;

    int grades_ = 0;
    QString editionWord_;
    bool blnOk_ = false;
    bool checking_ = false;
    int presetFrom_ = -1, presetTo_ = -1;
    bool presetTexts_ = false;
    QString presetCls_, presetInvFrom_, presetInvTo_;
};

} // namespace ledgerwick
