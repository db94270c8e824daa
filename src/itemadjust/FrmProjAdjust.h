// The itemized adjustment voucher window: the head-and-lines card above the cost-item card of the
// current line, split by a bar that can be dragged, the toolbar with its template list, and the
// view object ("Itemsway.ProjectAdjustVO") called by member name. Every command of the toolbar
// runs through DoToolbarCommand; SetToolBarStatus alone decides what can be pressed.
#pragma once

#include "db/RecordsetXml.h"
#include "host/HostLogin.h"
#include "voucherform/CardFields.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QFrame;

namespace controls {
class PlainToolbar;
class ZkToolbar;
}
namespace voucherform {
class ctlVoucher;
struct RelationValues;
}

namespace itemsway {

class FrmProjAdjust : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHelpTopic = 39210001;
    static constexpr int kSplitBarHeight = 30;

    explicit FrmProjAdjust(QWidget *parent = nullptr);
    ~FrmProjAdjust() override;

    void setCurID(const QString &code) { curId_ = code; }
    // Runs once, when the window is first shown (or called before).
    void Form_Load();
    void ExitForm();
    void SetToolBarStatus();
    void ShowDocuments();
    void RefreshTemplateList();
    void Form_Resize();
    // The head card's search and open events.
    void SearchVoucher(const QString &text);
    void OpenVoucher(const QString &code);
    // The toolbar's command event (kind 0 button, 1 menu entry): the command, then the template
    // list and the toolbar state are refreshed.
    void ToolbarClick(int kind, const QString &buttonKey, const QString &menuKey);
    // Exact keys; an unknown key does nothing.
    void DoToolbarCommand(const QString &key);

    QObject *viewObject() const { return vo_.get(); }
    voucherform::ctlVoucher *ctlVoucher1() const { return card1_; }
    voucherform::ctlVoucher *ctlVoucher2() const { return card2_; }
    controls::PlainToolbar *Toolbar1() const { return toolbar1_; }
    controls::ZkToolbar *ZkToolbar1() const { return zkToolbar1_; }
    QComboBox *CmbVTID() const { return cmbVtid_; }
    QFrame *ZkFrame1() const { return zkFrame1_; }
    int helpTopic() const { return kHelpTopic; }

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void Form_Unload();
    void MenuClick(const QString &menuKey);
    void Save();
    void AddVoucher(bool blank);
    void CopyVoucher(bool whole);
    void DeleteVoucher();
    void Cancel();
    void FormatSet();
    void DelLine();
    void DelLine2();
    void InsertLine2();
    void CmbVTID_Click();
    // Templates of the cards given (nullptr: that card is left alone).
    void GetTemplateDBS(voucherform::ctlVoucher *head, voucherform::ctlVoucher *items, bool reload = false);
    void FillTemplate(int templateMode, int fous);
    void showCards();
    void setState(int state);
    bool itemCardActive() const { return itemCardActive_; }
    bool currentLinePosted() const;
    int box(const QString &text, int style, const QString &title = QStringLiteral("Y6.Qv.DORVEL.01947"));
    QString errorMessage() const;
    void loadData(int kind);
    QVariant call(const char *member, QVariantList args = {});
    db::XmlDoc doc(const char *name) const;
    int templateId(const char *which) const;

    std::unique_ptr<QObject> vo_;
    voucherform::ctlVoucher *card1_, *card2_;
    controls::PlainToolbar *toolbar1_;
    controls::ZkToolbar *zkToolbar1_;
    QComboBox *cmbVtid_;
    QFrame *zkFrame1_;
    db::XmlDoc head1_, body1_, itemHead_, itemBody_;
    std::shared_ptr<host::HostLogin> login_;  // the session whose rights the window releases
    QString curId_;
    bool firstNum_ = false;
    bool dragging_ = false;
    bool itemCardActive_ = false;
    bool loaded_ = false, unloaded_ = false;

    // ---- cell editing of the two cards ----
public:
    // A value confirmed in a line cell (row from 1; the row after the last starts a new line).
    void BodyCellCheck(int row, const QString &key, QString &value, bool &accepted);
    // Another line became current: it gets its link key and the item card shows its splits.
    void RowChanged(int row);
    // A head field left after typing: warehouse, department, customer, receive/send type, person
    // and handler are looked up by code or name and fill their code fields.
    void HeadCellCheck(const QString &key, QString &value, bool &accepted);
    // A value confirmed in a split cell.
    void ItemCellCheck(int row, const QString &key, QString &value, bool &accepted);

private:
    void connectCellChecks();
    void wireEngine();
    void fillInventory(int row, const db::Recordset &rs, int at);
    void resetItemSplit(int row);
    void applyFreeState(const QString &invCode);
    void readItemsBack();
    int itemLineRow(int itemRow) const;
    // ---- posting, printing and attachments ----
    // F9 posts, Ctrl+P prints, Ctrl+Shift+P previews, Ctrl+E exports, as their buttons do.
    void installCommandKeys();
    // Under the function right "Account": the posting, its message and the voucher again.
    void PostVoucher();
    // 0 print, 1 preview (right "Print"), 2 export (right "Output") with the picked print template.
    void PrintCommand(int how);
    void showAccessories();

    // ---- reference buttons, user-defined values and the cards' events ----
public:
    // The head card's reference request: the list of a look-up field, the memo's common texts;
    // a user-defined field's values are picked here; any other field has none.
    void HeadRefer(const QString &key, QString &text, voucherform::RefSettings &settings);
    // A line cell's reference request: inventories (several at once), batches of the line's
    // inventory, project classes and projects, user-defined and free-item values.
    void BodyRefer(int row, const QString &key, QString &text, voucherform::RefSettings &settings);
    // A split cell's reference request: the cost items of the line (several at once).
    void ItemRefer(int row, const QString &key, QString &text, voucherform::RefSettings &settings);
    bool projectPicked() const { return projectPicked_; }
    // The lines filled by the last pick of several inventories (first, last), or (0, 0).
    QPair<int, int> multiPickBlock() const { return multiPickActive_ ? qMakePair(multiPickFirstRow_, multiPickLastRow_) : qMakePair(0, 0); }

private:
    void wireReferences();
    void loadFieldRules();
    // The length rule of a descriptor ("limit,max"): false after telling the user.
    bool lengthFits(const voucherform::FieldState &field, const QString &value);
    // A user-defined value through the value checker: false (refused) after telling the user.
    bool checkDefine(const voucherform::FieldState &field, QString &value);
    // Fills split rows from reference rows from the split row given on, a line added per row.
    void fillSplits(int row, const db::Recordset &rows);
    void fillPickedInventories(const db::Recordset &picked);
    QString pickProject(int row, const QString &typed);
    bool projectPicked_ = false;
    bool multiPickActive_ = false;
    int multiPickFirstRow_ = 0, multiPickLastRow_ = 0;

    // ---- data source and auto-fill of custom relations ----
public:
    // Raised by the head card after a confirmed value: the custom relations fill the row, and
    // every row of a pending multi-pick block, which it then consumes.
    void FieldsAutoFill(const QString &, int, QVariantMap &fieldValues, voucherform::RelationValues &relationValues);

private:
    void initAutoFill();
    std::unique_ptr<QObject> dataSource_, autoFill_;
};

} // namespace itemsway
