// The itemized adjustment voucher window: the head-and-lines card above the cost-item card of the
// current line, the toolbar, and the view object ("Itemsway.ProjectAdjustVO") called by member
// name. This step offers browsing: first, previous, next, last, refresh, search and open.
#pragma once

#include "db/RecordsetXml.h"
#include "host/HostLogin.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;

namespace controls {
class PlainToolbar;
class ZkToolbar;
}
namespace voucherform {
class ctlVoucher;
}

namespace itemsway {

class FrmProjAdjust : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHelpTopic = 39210001;

    explicit FrmProjAdjust(QWidget *parent = nullptr);
    ~FrmProjAdjust() override;

    void setCurID(const QString &code) { curId_ = code; }
    // Runs once, when the window is first shown (or called before).
    void Form_Load();
    void ExitForm();
    void SetToolBarStatus();
    void ShowDocuments();
    // The head card's search and open events.
    void SearchVoucher(const QString &text);
    void OpenVoucher(const QString &code);
    // A toolbar click (kind 0 button, 1 menu entry).
    void ToolbarClick(int kind, const QString &buttonKey, const QString &menuKey);

    QObject *viewObject() const { return vo_.get(); }
    voucherform::ctlVoucher *ctlVoucher1() const { return card1_; }
    voucherform::ctlVoucher *ctlVoucher2() const { return card2_; }
    controls::PlainToolbar *Toolbar1() const { return toolbar1_; }
    int helpTopic() const { return kHelpTopic; }

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void Form_Unload();
    void loadData(int kind);
    void applyTemplates();
    db::XmlDoc doc(const char *name) const;

    std::unique_ptr<QObject> vo_;
    voucherform::ctlVoucher *card1_, *card2_;
    controls::PlainToolbar *toolbar1_;
    controls::ZkToolbar *zkToolbar1_;
    QComboBox *cmbVtid_;
    QLabel *zkFrame1_;
    db::XmlDoc itemHead_;
    std::shared_ptr<host::HostLogin> login_;  // the session whose rights the window releases
    QString curId_, templateId_, templateId2_;
    bool loaded_ = false, unloaded_ = false;
};

} // namespace itemsway
