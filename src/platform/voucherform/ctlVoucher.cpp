#include "voucherform/ctlVoucher.h"

#include "controls/SuperGrid.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace voucherform {

namespace {

QString voucherCellText(const db::XmlDoc &doc, int row, const QString &key) {
    const pugi::xpath_node_set rows = db::dataRows(doc);
    if (row < 0 || static_cast<size_t>(row) >= rows.size()) return {};
    return QString::fromUtf8(db::rowAttribute(rows[static_cast<size_t>(row)].node(), key).value());
}

} // namespace

ctlVoucher::ctlVoucher(QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    auto *head = new QWidget(this);
    head->setObjectName(QStringLiteral("VoucherHead"));
    headLayout_ = new QGridLayout(head);
    layout->addWidget(head);
    grid_ = new controls::SuperGrid(this);
    grid_->setObjectName(QStringLiteral("VoucherBody"));
    grid_->setLocked(true);
    layout->addWidget(grid_, 1);
}

void ctlVoucher::setTemplateData(const db::Recordset &tpl) {
    while (QLayoutItem *item = headLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    headFields_.clear();
    headEdits_.clear();
    bodyKeys_.clear();
    QList<int> widths;
    QStringList captions;
    for (const auto &r : tpl.rows()) {
        const QString section = r.value(tpl.indexOf(QStringLiteral("cSection"))).toString();
        const QString key = r.value(tpl.indexOf(QStringLiteral("cFieldName"))).toString();
        const QString caption = r.value(tpl.indexOf(QStringLiteral("cCaption"))).toString();
        if (section == QLatin1String("T")) {
            const int i = headFields_.size();
            headFields_ << qMakePair(key, caption);
            auto *edit = new QLineEdit(this);
            edit->setObjectName(key);
            edit->setReadOnly(true);
            headLayout_->addWidget(new QLabel(caption, this), i / 3, (i % 3) * 2);
            headLayout_->addWidget(edit, i / 3, (i % 3) * 2 + 1);
            headEdits_.insert(key.toLower(), edit);
        } else {
            bodyKeys_ << key;
            captions << caption;
            widths << r.value(tpl.indexOf(QStringLiteral("iWidth"))).toInt();
        }
    }
    grid_->setCols(bodyKeys_.size());
    for (int c = 0; c < bodyKeys_.size(); ++c) {
        grid_->setTextMatrix(0, c, captions[c]);
        grid_->setColWidth(c, widths[c]);
    }
    refresh();
}

void ctlVoucher::setVoucherDataXML(const db::XmlDoc &head, const db::XmlDoc &body) {
    head_ = head;
    body_ = body;
    refresh();
}

QString ctlVoucher::headerText(const QString &key) const {
    const QLineEdit *e = headEdits_.value(key.toLower());
    return e ? e->text() : voucherCellText(head_, 0, key);
}

QString ctlVoucher::bodyText(int row, const QString &key) const { return voucherCellText(body_, row - 1, key); }

int ctlVoucher::rowCount() const { return static_cast<int>(db::dataRows(body_).size()); }

void ctlVoucher::refresh() {
    for (auto it = headEdits_.cbegin(); it != headEdits_.cend(); ++it) it.value()->setText(voucherCellText(head_, 0, it.key()));
    const pugi::xpath_node_set rows = db::dataRows(body_);
    grid_->setRows(static_cast<int>(rows.size()) + 1);
    int r = 1;
    for (const pugi::xpath_node &n : rows) {
        for (int c = 0; c < bodyKeys_.size(); ++c)
            grid_->setTextMatrix(r, c, QString::fromUtf8(db::rowAttribute(n.node(), bodyKeys_[c]).value()));
        ++r;
    }
}

} // namespace voucherform
