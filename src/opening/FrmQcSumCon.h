// The stock opening summary's condition dialog: ticked warehouses, a class, an inventory range
// and a grade range. Display builds the session's summary tables, has the result window filled
// and shown in the host frame, and closes. Modal; hosts reach it by the class name
// "Ledgerwick.FrmQcSumCon" (an entry object that sets the year and shows the dialog).
#pragma once

#include "common/ComponentForm.h"

#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVector>

class QComboBox;
class QListWidget;

namespace controls {
class ZkCommandButton;
class ZkLabel;
}
namespace reference {
class RefEdit;
}

namespace ledgerwick {

class FrmQcSumCon : public ComponentForm {
    Q_OBJECT
    Q_PROPERTY(int iYear MEMBER iYear)
public:
    explicit FrmQcSumCon(QWidget *parent = nullptr);
    ~FrmQcSumCon() override;
    // The dialog every caller shares; a new one once the last has closed.
    static FrmQcSumCon *Instance();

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
    void Form_Load() override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void checkClassBox(QWidget *next);
    void checkInventoryBox(reference::RefEdit *box, bool upper, QWidget *next);
    void warn(const QString &text);
    void HideRefButtons();

    QListWidget *lstWh_;
    controls::ZkCommandButton *cmdSelect_[2];
    controls::ZkLabel *lblInvCls_, *lblInventory_, *lblGrade_;
    reference::RefEdit *txtInvCls_, *txtInventoryFrom_, *txtInventoryTo_;
    controls::ZkCommandButton *cmdInvCls_, *cmdInventoryFrom_, *cmdInventoryTo_;
    QComboBox *cboGradeFrom_, *cboGradeTo_;
    controls::ZkCommandButton *cmdDisplay_, *cmdCancel_;
    QObject *frame1_;

    int grades_ = 0;
    QString editionWord_;
    bool blnOk_ = false;
    bool checking_ = false;
    int presetFrom_ = -1, presetTo_ = -1;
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
