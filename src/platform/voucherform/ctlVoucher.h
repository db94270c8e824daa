// Stands in for the suite's template-driven voucher card, in display form: the head fields and
// the line columns come from a template, the values from the voucher documents; lines show on a
// SuperGrid.
#pragma once

#include "db/RecordsetXml.h"

#include <QHash>
#include <QWidget>

class QGridLayout;
class QLineEdit;

namespace controls {
class SuperGrid;
}

namespace voucherform {

class ctlVoucher : public QWidget {
    Q_OBJECT
public:
    explicit ctlVoucher(QWidget *parent = nullptr);

    // Template fields: cSection (T head, B lines), cFieldName, cCaption, iWidth (twips), in order.
    void setTemplateData(const db::Recordset &tpl);
    void setVoucherDataXML(const db::XmlDoc &head, const db::XmlDoc &body);

    int VoucherState() const { return 0; }  // display only
    QString headerText(const QString &key) const;
    QString bodyText(int row, const QString &key) const;  // rows from 1
    int rowCount() const;
    // The head fields the template shows, with their captions, in order.
    QList<QPair<QString, QString>> headFields() const { return headFields_; }
    controls::SuperGrid *grid() const { return grid_; }

private:
    void refresh();

    QGridLayout *headLayout_;
    QList<QPair<QString, QString>> headFields_;  // key, caption
    QHash<QString, QLineEdit *> headEdits_;      // lower-case key
    QStringList bodyKeys_;
    controls::SuperGrid *grid_;
    db::XmlDoc head_, body_;
};

} // namespace voucherform
