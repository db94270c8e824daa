/*
 * Shows a voucher as head fields above a grid of lines and edits the two XML documents, head_ and
 * body_, that hold its values. A template decides which fields and columns exist, and refresh
 * copies the documents into them. A typed value goes the other way: a signal lets the owner change
 * or refuse it, then it is written to the document and fieldsAutoFill reports what changed. Lines
 * carry an editprop mark of A, M or D, and visible_ maps grid rows to the lines not marked D, so
 * it must be rebuilt whenever lines come or go. State 0 is viewing, other states are editing, and
 * 2 is a new voucher.
 */
#include "voucherform/ctlVoucher.h"

#include "controls/FileDialog.h"
#include "controls/SuperGrid.h"
#include "reports/GridPrintService.h"
#include "messages/MessageService.h"

#include <algorithm>
#include <sstream>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace voucherform {

namespace {

// The row counts from 0 in the document, not as the grid counts. A row out of range, a missing
// attribute and an empty one all give an empty text, so callers cannot tell them apart here.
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
    // The lock is decided anew before each edit, because one grid-wide lock cannot express columns
    // that differ. A cell opens only while the voucher is being edited and its column is listed in
    // editable_.
    connect(grid_, &controls::SuperGrid::BeforeEdit, this, [this] {
        const int c = grid_->Col();
        grid_->setEditLock(state_ == 0 || c < 0 || c >= bodyKeys_.size() || !editable_.contains(bodyKeys_[c], Qt::CaseInsensitive));
    });
    connect(grid_, &controls::SuperGrid::ValidateCell, this, [this](QString &text, int &answer, int row, int col) {
        if (state_ == 0 || col < 0 || col >= bodyKeys_.size()) return;
        bool accepted = true;
        // The counter and the row's values are taken before the signal, since the handler may
        // replace lines or fill other cells. The counter shows afterwards whether the row number
        // still means the same line; the values let raiseAutoFill find what the handler filled.
        const int before = lineChanges_;
        const QHash<QString, QString> values = rowValues(row);
        emit cellTyped(row, bodyKeys_[col], text, accepted);
        if (!accepted) {
            answer = 0;
            return;
        }
        // replaceLine raises the counter, so a difference means this row may now be another line
        // and the typed text must not be written to it. The blank row has no document line either
        // and also takes the other branch.
        if (before == lineChanges_ && bodyRow(row)) {
            setLineValue(row, bodyKeys_[col], text);
            answer = 3;
            raiseAutoFill(bodyKeys_[col], row, values);
        } else {
            // the lines changed under the grid: it shows the document again once the edit ends
            answer = 0;
            QMetaObject::invokeMethod(this, [this] { refreshLines(); }, Qt::QueuedConnection);
        }
    });
}

// Switches between viewing (0) and editing. The maker and accounter fields stay read-only in every
// state; the comparison uses lower case because headEdits_ is keyed that way.
void ctlVoucher::setVoucherState(int state) {
    state_ = state;
    for (auto it = headEdits_.cbegin(); it != headEdits_.cend(); ++it)
        it.value()->setReadOnly(state == 0 || it.key() == QLatin1String("cmaker") || it.key() == QLatin1String("caccounter"));
    grid_->setLocked(state == 0);
    // The blank row exists only while editing, so the grid's row count depends on the state.
    // refreshLines is used rather than refresh to keep head text that is typed but not yet stored.
    if (blankLine_) refreshLines();
    if (state == 0) filesChanged_ = false;  // an attachment list not saved goes with the edit
}

int ctlVoucher::columnOf(const QString &key) const {
    for (int c = 0; c < bodyKeys_.size(); ++c)
        if (bodyKeys_[c].compare(key, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

// Lays the text on screen over a copy of the head document, so a field still being typed in is
// included and head_ itself stays as it was. Read-only fields are skipped and keep their stored
// value.
db::XmlDoc ctlVoucher::headDom() const {
    db::XmlDoc out = db::copyXmlDoc(head_);
    const pugi::xpath_node_set rows = db::dataRows(out);
    if (rows.empty()) return out;
    for (const auto &[key, caption] : headFields_) {
        const QLineEdit *e = headEdits_.value(key.toLower());
        if (!e || e->isReadOnly()) continue;
        const pugi::xml_attribute a = db::rowAttribute(rows[0].node(), key);
        // an empty field stays absent (null) when it was
        if (!a && e->text().isEmpty()) continue;
        db::setRowValue(rows[0].node(), key, e->text());
    }
    return out;
}

pugi::xml_node ctlVoucher::bodyRow(int row) const {
    const pugi::xpath_node_set rows = db::dataRows(body_);
    const int i = row >= 1 && row <= visible_.size() ? visible_[row - 1] : -1;
    return i < 0 || static_cast<size_t>(i) >= rows.size() ? pugi::xml_node() : rows[static_cast<size_t>(i)].node();
}

// Only an unmarked line becomes M. A line marked A keeps its mark however often it is edited,
// because it still has to be added rather than modified.
void ctlVoucher::mark(pugi::xml_node row) {
    const QString m = QString::fromUtf8(db::rowAttribute(row, QStringLiteral("editprop")).value());
    if (m.isEmpty()) db::setRowValue(row, QStringLiteral("editprop"), QStringLiteral("M"));
}

// Appends at the end of the document, so after refreshLines the new line is the last visible one
// and rowCount is its grid row. That is why the signal comes after the refresh. A body without
// rs:data is left unchanged.
void ctlVoucher::addLine(const QString &voucherId) {
    if (!body_) body_ = db::newXmlDoc();
    pugi::xml_node data = body_->child("xml").child("rs:data");
    if (!data) return;
    pugi::xml_node row = data.append_child("z:row");
    if (!voucherId.isEmpty()) db::setRowValue(row, QStringLiteral("ID"), voucherId);
    db::setRowValue(row, QStringLiteral("editprop"), QStringLiteral("A"));
    refreshLines();
    emit rowAdded(rowCount());
}

// A stored line stays in body_ with its mark, so getVoucherDataXML still hands it out, while the
// grid no longer shows it. Later lines move up one row, so row numbers held from before the call
// no longer fit.
void ctlVoucher::deleteLine(int row) {
    pugi::xml_node r = bodyRow(row);
    if (!r) return;
    // a stored line is deleted by its mark; one never stored just goes
    if (QString::fromUtf8(db::rowAttribute(r, QStringLiteral("AutoID")).value()).isEmpty()) r.parent().remove_child(r);
    else db::setRowValue(r, QStringLiteral("editprop"), QStringLiteral("D"));
    refreshLines();
}

// Puts copies of the given lines where one line stood. Replacing a stored line by three leaves the
// old one marked D, followed by three marked A. An empty set of lines simply removes the old one.
void ctlVoucher::replaceLine(int row, const db::XmlDoc &lines, const QString &voucherId) {
    pugi::xml_node r = bodyRow(row);
    if (!r) return;
    pugi::xml_node after = r;
    for (const pugi::xpath_node &n : db::dataRows(lines)) {
        // Each copy goes after the one before it, which keeps the given order; inserting after r
        // every time would reverse it. The old line is removed last because it is the anchor for
        // the first copy.
        pugi::xml_node added = r.parent().insert_copy_after(n.node(), after);
        // The copies may come from a stored voucher. Left in place, AutoID would make deleteLine
        // take a new line for a stored one and mark it instead of removing it.
        for (const char *key : {"AutoID", "ID"}) added.remove_attribute(db::rowAttribute(added, QString::fromLatin1(key)));
        if (!voucherId.isEmpty()) db::setRowValue(added, QStringLiteral("ID"), voucherId);
        db::setRowValue(added, QStringLiteral("editprop"), QStringLiteral("A"));
        after = added;
    }
    if (QString::fromUtf8(db::rowAttribute(r, QStringLiteral("AutoID")).value()).isEmpty()) r.parent().remove_child(r);
    else db::setRowValue(r, QStringLiteral("editprop"), QStringLiteral("D"));
    ++lineChanges_;
    refreshLines();
}

// Writes the document first and then just the one cell, without a full refresh. A key with no
// column in the template is still stored and marked; it is only not shown.
void ctlVoucher::setLineValue(int row, const QString &key, const QString &value) {
    pugi::xml_node r = bodyRow(row);
    if (!r) return;
    db::setRowValue(r, key, value);
    mark(r);
    const int c = columnOf(key);
    if (c >= 0) grid_->setTextMatrix(row, c, value);
}

// Rebuilds fields and columns from the template rows: section T makes a head field, any other
// section a grid column. The documents are kept, so a template can be changed while a voucher is
// shown, and the refresh at the end fills the new fields from them.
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
            auto *label = new QLabel(caption, this);
            // Three fields stand in a row, each taking a label column and an edit column. Field 4,
            // counted from 0, lands in row 1 with its label in column 2 and its edit in column 3.
            headLayout_->addWidget(label, i / 3, (i % 3) * 2);
            headLayout_->addWidget(edit, i / 3, (i % 3) * 2 + 1);
            // a template taken while the card is on screen: its new fields must be shown too
            label->show();
            edit->show();
            headEdits_.insert(key.toLower(), edit);
            connect(edit, &QLineEdit::editingFinished, this, [this, key] { headEdited(key); });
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
    // The old line edits were deleted with their event filters and the columns may be new, so the
    // reference keys and buttons have to be set again.
    applyReferenceButtons();
}

void ctlVoucher::setVoucherDataXML(const db::XmlDoc &head, const db::XmlDoc &body) {
    head_ = head;
    body_ = body;
    refresh();
}

// The text on screen wins over the document, so a value not yet stored is seen. A key the template
// does not show is read from the head document instead.
QString ctlVoucher::headerText(const QString &key) const {
    const QLineEdit *e = headEdits_.value(key.toLower());
    return e ? e->text() : voucherCellText(head_, 0, key);
}

QString ctlVoucher::bodyText(int row, const QString &key) const {
    return row >= 1 && row <= visible_.size() ? voucherCellText(body_, visible_[row - 1], key) : QString();
}

int ctlVoucher::rowCount() const { return visible_.size(); }

// Makes the screen match the documents and rebuilds visible_. Head text not yet stored is
// overwritten, which is why refreshLines wraps this call. Setting text from code does not raise
// editingFinished, so nothing is checked again.
void ctlVoucher::refresh() {
    for (auto it = headEdits_.cbegin(); it != headEdits_.cend(); ++it) it.value()->setText(voucherCellText(head_, 0, it.key()));
    const pugi::xpath_node_set rows = db::dataRows(body_);
    visible_.clear();
    for (size_t i = 0; i < rows.size(); ++i)
        if (QString::fromUtf8(db::rowAttribute(rows[i].node(), QStringLiteral("editprop")).value()).compare(QLatin1String("D"), Qt::CaseInsensitive))
            visible_ << static_cast<int>(i);
    // One row is the caption row and one may be the blank row. Three lines with one marked D,
    // while editing with the blank row on, give 2 + 1 + 1 = 4 rows.
    grid_->setRows(visible_.size() + 1 + (blankLine_ && state_ != 0 ? 1 : 0));
    int r = 1;
    for (int i : visible_) {
        for (int c = 0; c < bodyKeys_.size(); ++c)
            grid_->setTextMatrix(r, c, QString::fromUtf8(db::rowAttribute(rows[static_cast<size_t>(i)].node(), bodyKeys_[c]).value()));
        ++r;
    }
    // the blank row shows nothing of a line that stood there before
    if (r < grid_->Rows())
        for (int c = 0; c < bodyKeys_.size(); ++c) grid_->setTextMatrix(r, c, QString());
}

// ---- editing members a voucher window drives ------------------------------------------------

void ctlVoucher::setHeaderText(const QString &key, const QString &value) {
    // A voucher without a head document or row gets one on the first value written, so a new
    // voucher can be filled field by field.
    if (!head_) head_ = db::newXmlDoc();
    pugi::xml_node data = head_->select_node("//rs:data").node();
    if (!data) return;
    pugi::xml_node row = data.child("z:row");
    if (!row) row = data.append_child("z:row");
    db::setRowValue(row, key, value);
    if (QLineEdit *e = headEdits_.value(key.toLower())) e->setText(value);
}

// The grid's row may be the caption row or the blank row, and neither is a line. With two lines
// and the blank row 3 selected, the result is 2; with no lines it is 0, which bodyRow treats as
// none.
int ctlVoucher::currentRow() const {
    if (visible_.isEmpty()) return 0;
    return std::clamp(grid_->Row(), 1, static_cast<int>(visible_.size()));
}

void ctlVoucher::setCurrentRow(int row) {
    if (row >= 1 && row <= visible_.size()) grid_->setRow(row);
}

void ctlVoucher::endCellEdit() {
    if (QWidget *editor = grid_->findChild<QLineEdit *>()) {
        if (editor->isVisible()) grid_->setFocus();
    }
}

// Removes added lines in which nothing was entered. The mark, guid and id do not count as content,
// so a line fresh from addLine goes, while any other attribute with text, even 0, keeps it. Lines
// not marked A are left alone.
void ctlVoucher::dropBlankRows() {
    const pugi::xpath_node_set rows = db::dataRows(body_);
    bool dropped = false;
    // The node set was collected before the loop, so removing a line does not disturb the walk
    // over the others.
    for (const pugi::xpath_node &n : rows) {
        pugi::xml_node r = n.node();
        if (QString::fromUtf8(db::rowAttribute(r, QStringLiteral("editprop")).value()) != QLatin1String("A")) continue;
        bool blank = true;
        for (const pugi::xml_attribute &a : r.attributes()) {
            const QString name = QString::fromUtf8(a.name()).toLower();
            if (name != QLatin1String("editprop") && name != QLatin1String("guid") && name != QLatin1String("id") && *a.value()) blank = false;
        }
        if (blank) {
            r.parent().remove_child(r);
            dropped = true;
        }
    }
    if (dropped) refreshLines();
}

// Hands out copies, so the caller can change them without touching the card. The body still holds
// lines marked D, and the A mark of a new head is set on the copy only.
void ctlVoucher::getVoucherDataXML(db::XmlDoc &head, db::XmlDoc &body) const {
    head = headDom();
    // a new voucher's head is added, whatever the document said before
    if (state_ == 2) SetHeadMark(head);
    body = db::copyXmlDoc(body_);
}

void ctlVoucher::SetHeadMark(const db::XmlDoc &head) {
    const pugi::xpath_node_set rows = db::dataRows(head);
    if (!rows.empty()) db::setRowValue(rows[0].node(), QStringLiteral("editprop"), QStringLiteral("A"));
}

// Stops at the first empty required field in template order and names it by its caption. Blanks
// alone count as empty. A required key that the template does not show is not checked, as the user
// could not fill it in.
bool ctlVoucher::checkHead(QString &message) const {
    for (const auto &[key, caption] : headFields_) {
        if (!required_.contains(key, Qt::CaseInsensitive) || !headerText(key).trimmed().isEmpty()) continue;
        message = messages::text(QStringLiteral("Y6.Qv.Card.FieldRequired"), {caption});
        return false;
    }
    return true;
}

bool ctlVoucher::checkBody(QString &) const { return true; }

// ---- per-column editing switches -------------------------------------------------------------

void ctlVoucher::setColumnEditable(const QString &key, bool on) {
    // Any earlier entry is removed first, whatever its letter case, so a key is never listed twice
    // and switching it off needs only this one step.
    editable_.removeIf([&](const QString &k) { return k.compare(key, Qt::CaseInsensitive) == 0; });
    if (on) editable_ << key;
}

// Saves the text of the head fields around refresh, which would otherwise put the stored values
// back over typing that has not been stored yet.
void ctlVoucher::refreshLines() {
    QHash<QString, QString> typed;
    for (auto it = headEdits_.cbegin(); it != headEdits_.cend(); ++it) typed.insert(it.key(), it.value()->text());
    refresh();
    for (auto it = headEdits_.cbegin(); it != headEdits_.cend(); ++it) it.value()->setText(typed.value(it.key()));
}

void ctlVoucher::headEdited(const QString &key) {
    QLineEdit *e = headEdits_.value(key.toLower());
    const QString stored = voucherCellText(head_, 0, key);
    // editingFinished also comes when a field is left unchanged, and can come twice, for Enter and
    // then for the loss of focus. Comparing with the stored value lets only a real change through,
    // once.
    if (state_ == 0 || !e || e->isReadOnly() || e->text() == stored) return;
    QString text = e->text();
    bool accepted = true;
    const QHash<QString, QString> values = rowValues(0);
    emit headTyped(key, text, accepted);
    // a refused value goes back to what the field held
    setHeaderText(key, accepted ? text : stored);
    if (accepted) raiseAutoFill(key, 0, values);
}

// ---- data source and auto-fill of custom relations ----------------------------------------------

void ctlVoucher::setDataSource(DefaultDataSource *source) {
    dataSource_ = source;
    if (source && source->connection()) enableReferences(source->connection());
}

// Row 0 stands for the head and rows from 1 for the lines, the same numbering that rowValues and
// fieldsAutoFill use.
void ctlVoucher::setFillText(int row, const QString &key, const QString &value) {
    if (row == 0) setHeaderText(key, value);
    else setLineValue(row, key, value);
}

bool ctlVoucher::showsField(int section, const QString &key) const {
    if (section == 1) return bodyKeys_.contains(key, Qt::CaseInsensitive);
    for (const auto &[k, caption] : headFields_)
        if (k.compare(key, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Takes a snapshot for comparing before and after a change. Names are lower-cased so lookups do
// not depend on the document's spelling. A missing row gives an empty map.
QHash<QString, QString> ctlVoucher::rowValues(int row) const {
    QHash<QString, QString> out;
    pugi::xml_node r;
    if (row == 0) r = head_ ? head_->select_node("//rs:data/z:row").node() : pugi::xml_node();
    else r = bodyRow(row);
    for (const pugi::xml_attribute &a : r.attributes()) out.insert(QString::fromUtf8(a.name()).toLower(), QString::fromUtf8(a.value()));
    return out;
}

// Reports the difference between the earlier snapshot and the row now. With a=1, b=2 before and
// a=5, b=2, c=3 after, a and c are reported. The edit mark is left out as bookkeeping, and the
// typed key is always included, even when its value did not change.
void ctlVoucher::raiseAutoFill(const QString &key, int row, const QHash<QString, QString> &before) {
    const QHash<QString, QString> now = rowValues(row);
    QVariantMap fields;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (it.key() != QLatin1String("editprop") && before.value(it.key()) != it.value()) fields.insert(it.key(), it.value());
    fields.insert(key.toLower(), now.value(key.toLower()));
    RelationValues relations{relations_, row};
    emit fieldsAutoFill(key, row, fields, relations);
}

} // namespace voucherform

// ---- attachments and printing -------------------------------------------------------------------

namespace voucherform {

// Gives the whole attachment list as one line of XML, not just the differences. An empty result
// means the list was not changed, whereas a list that was emptied gives a root element without
// files.
QString ctlVoucher::GetAccessoriesInfo(QString &err) const {
    err.clear();
    if (!filesChanged_) return {};
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("accessories");
    root.append_attribute("CardNumber").set_value(accessoryCard_.toUtf8().constData());
    root.append_attribute("VoucherID").set_value(headerText(accessoryKey_).toUtf8().constData());
    for (const QString &f : files_) root.append_child("file").append_attribute("name").set_value(f.toUtf8().constData());
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return QString::fromStdString(out.str());
}

// The dialog works on its own list, so Cancel leaves files_ as it was. While viewing, the list can
// be looked at but even OK changes nothing.
void ctlVoucher::showFiles() {
    QDialog dlg(window());
    dlg.setObjectName(QStringLiteral("AccessoryList"));
    dlg.setWindowTitle(messages::text(QStringLiteral("Y6.Qv.Ctl.Accessories.Title")));
    auto *list = new QListWidget(&dlg);
    list->setObjectName(QStringLiteral("lstFiles"));
    list->addItems(files_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QPushButton *add = buttons->addButton(messages::text(QStringLiteral("Y6.Qv.Ctl.Accessories.Add")), QDialogButtonBox::ActionRole);
    QPushButton *remove = buttons->addButton(messages::text(QStringLiteral("Y6.Qv.Ctl.Accessories.Remove")), QDialogButtonBox::ActionRole);
    add->setObjectName(QStringLiteral("cmdAdd"));
    remove->setObjectName(QStringLiteral("cmdRemove"));
    // only a voucher being edited takes changes to its list
    add->setEnabled(state_ != 0);
    remove->setEnabled(state_ != 0);
    connect(add, &QPushButton::clicked, &dlg, [&dlg, list] {
        controls::FileDialog chooser;
        chooser.DialogTitle = messages::text(QStringLiteral("Y6.Qv.Ctl.Accessories.Choose"));
        const QString file = chooser.ShowOpen(&dlg);
        if (!file.isEmpty() && list->findItems(file, Qt::MatchExactly).isEmpty()) list->addItem(file);
    });
    connect(remove, &QPushButton::clicked, &dlg, [list] { delete list->currentItem(); });
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dlg);
    layout->addWidget(list);
    layout->addWidget(buttons);
    if (dlg.exec() != QDialog::Accepted || state_ == 0) return;
    QStringList chosen;
    for (int i = 0; i < list->count(); ++i) chosen << list->item(i)->text();
    // The order counts too: removing a file and adding it again at the end is a change if others
    // followed it.
    if (chosen != files_) {
        files_ = chosen;
        filesChanged_ = true;
    }
}

bool ctlVoucher::PrintVoucher(const db::Recordset &printTemplate, const db::Recordset &printSettings, bool preview) {
    return print(printTemplate, printSettings, preview ? 1 : 0);
}

bool ctlVoucher::ExportToFile(const db::Recordset &printTemplate, const db::Recordset &printSettings) {
    return print(printTemplate, printSettings, 2);
}

// Lays the voucher out on a hidden second card with the print template, so the card on screen
// keeps its own. The copy is filled from the stored documents, so head text still being typed is
// not printed. how is 0 for print, 1 for preview and 2 for output to a file.
bool ctlVoucher::print(const db::Recordset &printTemplate, const db::Recordset &printSettings, int how) {
    ctlVoucher copy(this);
    copy.setObjectName(QStringLiteral("PrintCopy"));
    copy.hide();
    copy.setTemplateData(printTemplate);
    copy.setVoucherDataXML(head_, body_);
    reports::GridPrintService service;
    const QString title = printSettings.isEmpty() ? QString() : printSettings.text(QStringLiteral("VT_Title")).trimmed();
    service.setTitle(title.isEmpty() ? window()->windowTitle() : title);
    if (!printSettings.isEmpty() && printSettings.toInt(QStringLiteral("VT_Landscape")) == 1) service.setOrientation(QPageLayout::Landscape);
    for (const auto &[key, caption] : copy.headFields()) service.addConditionLine(caption, copy.headerText(key));
    service.attach(nullptr, copy.grid());
    bool done = how == 0 ? service.Print() : how == 1 ? service.Preview() : service.Output();
    // A run that ends without an error text, such as one the user gave up, shows no box; the
    // caller learns of it only from the result.
    if (!done && !service.lastError().isEmpty())
        messages::MessageService::instance().ShowBox(service.lastError(), messages::IconError, window()->windowTitle(), this);
    return done;
}

} // namespace voucherform

// ---- field descriptors, reference lists and the card's events ------------------------------------

#include "reference/ArchiveReference.h"

#include <QApplication>
#include <QKeyEvent>

namespace voucherform {

// Starts from the rule held for the key, or an empty one, and fills in what the card knows. The
// key takes the template's spelling, and a title in the rule wins over the caption. A head key
// that is not shown comes back as not modifiable.
ctlVoucher::FieldState ctlVoucher::ItemState(const QString &key, int section) const {
    FieldState out = rules_.value(key.toLower());
    out.FieldKey = key;
    if (section == 0) {
        for (const auto &[k, caption] : headFields_)
            if (k.compare(key, Qt::CaseInsensitive) == 0) {
                out.FieldKey = k;
                if (out.FieldTitle.isEmpty()) out.FieldTitle = caption;
            }
        const QLineEdit *e = headEdits_.value(key.toLower());
        out.bCanModify = e && !e->isReadOnly();
        return out;
    }
    const int c = columnOf(key);
    if (c >= 0) {
        out.FieldKey = bodyKeys_[c];
        if (out.FieldTitle.isEmpty()) out.FieldTitle = grid_->TextMatrix(0, c);
    }
    out.bCanModify = columnEditable(key);
    return out;
}

ctlVoucher::FieldState ctlVoucher::ItemState(int column, int section) const {
    if (section == 0) return column >= 0 && column < headFields_.size() ? ItemState(headFields_[column].first, 0) : FieldState{};
    return column >= 0 && column < bodyKeys_.size() ? ItemState(bodyKeys_[column], 1) : FieldState{};
}

// The signals are connected only when no connection was held before. Later calls just exchange the
// connection, as connecting again would run each handler twice.
void ctlVoucher::enableReferences(const db::ConnectionPtr &conn) {
    const bool first = !refConn_;
    refConn_ = conn;
    applyReferenceButtons();
    if (!first) return;
    connect(grid_, &controls::SuperGrid::RefButton, this, [this](QString &text, int row, int col) {
        picked_ = db::Recordset();
        if (state_ == 0 || col < 0 || col >= bodyKeys_.size()) return;
        const QString key = bodyKeys_[col];
        const QString before = text;
        RefSettings settings;
        emit bodyRefer(row, key, text, settings);
        // The handler can answer in two ways: put its own pick in text and name no list, or name a
        // list by RefId for the card to open.
        if (settings.Cancel || settings.RefId.isEmpty()) return;  // the handler's pick, if any, is in text
        const QString code = showList(settings, before);
        if (code.isEmpty()) return;
        text = code;
        // the rows reach the check only when the grid runs it, as it does for a changed text
        if (code == before || code == bodyText(row, key)) picked_ = db::Recordset();
    });
    // picked rows belong to the one check they were picked for: this runs after the card's own
    // check, connected before it
    connect(grid_, &controls::SuperGrid::ValidateCell, this, [this](QString &, int &, int, int) { picked_ = db::Recordset(); });
    // Focus goes to the fields inside the card, not to the card, so entering is detected for the
    // application as a whole. Moving between two fields of the card does not count, because the
    // old field is inside it too.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // a focus coming back from a box or list of its own is no entering
        if (!now || !old || !isAncestorOf(now) || isAncestorOf(old) || old == this || old->window() != window()) return;
        emit cardEntered();
        emit cardActivated();
    });
}

// Called both when the template changes and when the connection arrives, so the two may come in
// either order. Installing the same filter again on a field does no harm, as Qt keeps it once.
void ctlVoucher::applyReferenceButtons() {
    if (!refConn_) return;
    for (int c = 0; c < bodyKeys_.size(); ++c) grid_->setColButtonKind(c, 1);
    for (QLineEdit *e : std::as_const(headEdits_)) e->installEventFilter(this);
}

// Returns the picked code and leaves the picked rows in picked_. An empty text means cancelled,
// failed, nothing picked or an unknown list, and only a failure with a text shows a box. refConn_
// must be set before the call.
QString ctlVoucher::showList(const RefSettings &settings, const QString &startText) {
    reference::ArchiveReference list;
    list.setReferenceId(settings.RefId);
    list.setMetaXml(settings.RefXml.isEmpty() ? QStringLiteral("<Ref><RefSet bMultiSel='0' bAuth='0' /></Ref>") : settings.RefXml);
    list.setFilter(settings.Filter, settings.FilterParams);
    list.setStartText(startText);
    const bool ok = list.Show(*refConn_);
    if (!ok) {
        if (!list.errorText().isEmpty())
            messages::MessageService::instance().ShowBox(list.errorText(), messages::IconInfo, window()->windowTitle(), this);
        return {};
    }
    const reference::ReferenceSource *src = reference::findReferenceSource(settings.RefId);
    if (!list.selection() || list.selection()->isEmpty() || !src) return {};
    picked_ = *list.selection();
    return picked_.text(src->codeColumn);
}

void ctlVoucher::referHead(const QString &key) {
    QLineEdit *e = headEdits_.value(key.toLower());
    if (!refConn_ || state_ == 0 || !e || e->isReadOnly()) return;
    QString text = e->text();
    const QString before = text;
    RefSettings settings;
    emit headRefer(key, text, settings);
    if (!settings.Cancel && !settings.RefId.isEmpty()) {
        text = showList(settings, before);
        // The rows are kept for checking a grid cell. A head field uses only the code, so they are
        // dropped before they could reach a later check.
        picked_ = db::Recordset();
        if (text.isEmpty()) return;
    }
    if (text == before) return;
    // a pick is checked as a typed value is
    e->setText(text);
    headEdited(key);
}

bool ctlVoucher::eventFilter(QObject *watched, QEvent *e) {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F2) {
        for (auto it = headEdits_.cbegin(); it != headEdits_.cend(); ++it)
            if (it.value() == watched) {
                // The object name keeps the key as the template spells it, while the map's key is
                // lower-cased. The key press ends here even if the field takes no reference at the
                // moment.
                referHead(it.value()->objectName());
                return true;
            }
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace voucherform

// ---- voucher search and its hit list -------------------------------------------------------------

#include <QHBoxLayout>

namespace voucherform {

void ctlVoucher::enableSearch() {
    if (searchBar_) return;
    searchBar_ = new QWidget(this);
    searchBar_->setObjectName(QStringLiteral("SearchBar"));
    auto *row = new QHBoxLayout(searchBar_);
    row->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLineEdit(searchBar_);
    text->setObjectName(QStringLiteral("txtSearchVoucher"));
    clearHits_ = new QPushButton(messages::text(QStringLiteral("Y6.Qv.Ctl.Search.Clear")), searchBar_);
    clearHits_->setObjectName(QStringLiteral("cmdClearSearch"));
    clearHits_->hide();
    row->addWidget(text, 1);
    row->addWidget(clearHits_);
    hits_ = new QListWidget(this);
    hits_->setObjectName(QStringLiteral("lstHits"));
    hits_->hide();
    // The cast relies on the constructor having set a QVBoxLayout. The search bar and hit list go
    // in at positions 0 and 1, above the head.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->insertWidget(0, searchBar_);
    layout->insertWidget(1, hits_);
    connect(text, &QLineEdit::returnPressed, this, [this, text] { emit searchVoucher(text->text()); });
    connect(clearHits_, &QPushButton::clicked, this, [this] { clearHits(); });
    const auto open = [this](QListWidgetItem *item) {
        if (!item) return;
        // The id is copied out first because clearHits deletes the item it is read from.
        const QString id = item->data(Qt::UserRole).toString();
        clearHits();
        emit openVoucher(id);
    };
    connect(hits_, &QListWidget::itemActivated, this, open);
}

// Fills the hit list from a table with the columns id and cVoucherName. An empty name or no
// connection hides the list, and before enableSearch only the name is kept.
void ctlVoucher::setSearchTableName(const QString &table) {
    hitTable_ = table;
    if (!hits_) return;
    hits_->clear();
    if (table.isEmpty() || !refConn_) {
        hits_->hide();
        return;
    }
    // A table name cannot be bound as a query parameter and has to be put into the statement text,
    // so it is checked before the statement is built.
    db::requirePlainIdentifier(table);
    const db::Recordset rs = refConn_->query(QStringLiteral("SELECT id, cVoucherName FROM %1 ORDER BY id").arg(table));
    for (const auto &r : rs.rows()) {
        auto *item = new QListWidgetItem(r.value(0).toString() + QStringLiteral("  ") + r.value(1).toString(), hits_);
        item->setData(Qt::UserRole, r.value(0).toString());
    }
    hits_->setCurrentRow(0);
    hits_->setVisible(hits_->count() > 0);
}

// Asks whether the button was hidden, not whether it is visible, since a shown button still counts
// as invisible to Qt while its window is not on screen.
bool ctlVoucher::ClearButtonVisible() const { return clearHits_ && !clearHits_->isHidden(); }

void ctlVoucher::setClearButtonVisible(bool on) {
    if (clearHits_) clearHits_->setVisible(on);
}

void ctlVoucher::clearHits() {
    hitTable_.clear();
    if (hits_) {
        hits_->clear();
        hits_->hide();
    }
    setClearButtonVisible(false);
}

} // namespace voucherform
