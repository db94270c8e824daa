// Stands in for the suite's generic voucher form: the window that drives a voucher service by
// member name (browse, templates, print, add, modify, delete, cancel, save, check, and the
// item typed on a line), with the caller's connection and CommonLogin.
#pragma once

#include "voucherform/CommonPublic.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QStatusBar;

namespace controls {
class PlainToolbar;
class ToolButton;
}

namespace voucherform {

class ctlVoucher;

class VoucherFormHost : public QWidget {
    Q_OBJECT
public:
    // service: the voucher service, created by class name; vouchType: the type it serves ("22").
    VoucherFormHost(std::unique_ptr<QObject> service, host::CommonLoginPtr login, db::ConnectionPtr conn, const QString &vouchType,
                    QWidget *parent = nullptr);
    ~VoucherFormHost() override;

    // Caption, templates and the last voucher; false (reason in error) when the service fails.
    bool Open(QString &error);

    // Toolbar keys: Add, Modify, Delete, Cancel, Save, Check, AddLine, DelLine, First,
    // Previous, Next, Last, Print, Preview, Output, Refresh, Batch, Account.
    controls::PlainToolbar *toolbar() const { return bar_; }
    ctlVoucher *voucher() const { return card_; }
    QComboBox *templates() const { return templates_; }
    // Progress of a posting while it runs, and its outcome.
    QStatusBar *statusBar() const { return status_; }
    int templateId() const { return templateId_; }
    int printTemplateId() const { return printTemplateId_; }
    QString cardNumber() const { return card_number_; }
    // The voucher as the print template lays it out, for print, preview and output.
    ctlVoucher *printCard();

signals:
    void previewShown(QWidget *dialog);

private slots:
    void showProgress(int done, int total);

private:
    QVariant call(const QString &member, QVariantList &args);
    void onButton(controls::ToolButton *button);
    void move(const QString &member);
    void showTemplate(int id);
    void print(const QString &how);
    void edit(const QString &key);
    // Lines against current stock: a shown voucher's lines recomputed, or while editing the lines
    // of the current line's item.
    void refreshLines();
    // A new voucher's lines for many items at once, chosen in the batch dialog.
    void batchFill();
    // Posts the shown voucher and shows it again as posted.
    void account();
    void display(const db::XmlDoc &head, const db::XmlDoc &body, int state);
    QString currentId() const;
    bool refuse(const QString &message);
    void onCellTyped(int row, const QString &key, QString &text, bool &accepted);
    void updateButtons();

    std::unique_ptr<QObject> service_;
    std::unique_ptr<QObject> templateServer_;
    host::CommonLoginPtr login_;
    db::ConnectionPtr conn_;
    QString type_, headView_, bodyView_, card_number_;
    db::XmlDoc head_, body_;
    int templateId_ = 0, printTemplateId_ = 0;
    controls::PlainToolbar *bar_;
    QComboBox *templates_;
    ctlVoucher *card_;
    ctlVoucher *print_ = nullptr;
    QStatusBar *status_;
};

} // namespace voucherform
