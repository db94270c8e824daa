// Stands in for the suite's template-driven voucher card: the head fields and the line columns
// come from a template, the values from the voucher documents; lines show on a SuperGrid. In
// state 1 (modify) and 2 (add) the head fields and the columns the card lets a clerk type into
// are open, and the documents come out marked: "A" added, "M" modified, "D" deleted (deleted
// rows stay in the document, hidden from the grid).
#pragma once

#include "db/RecordsetXml.h"
#include "voucherform/AutoFill.h"
#include "voucherform/CardFields.h"
#include "voucherform/CommonPublic.h"

#include <QHash>
#include <QWidget>

class QGridLayout;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace controls {
class SuperGrid;
}

namespace voucherform {

class ctlVoucher : public QWidget, public AutoFillCard {
    Q_OBJECT
public:
    explicit ctlVoucher(QWidget *parent = nullptr);

    // Template fields: cSection (T head, B lines), cFieldName, cCaption, iWidth (twips), in order.
    void setTemplateData(const db::Recordset &tpl);
    Q_INVOKABLE void setVoucherDataXML(const db::XmlDoc &head, const db::XmlDoc &body);

    int VoucherState() const { return state_; }
    void setVoucherState(int state);
    // The documents as edited: the head with the typed fields, the lines with their marks.
    db::XmlDoc headDom() const;
    db::XmlDoc bodyDom() const { return body_; }
    // Lines (rows of the grid from 1): a blank added line, a deleted one (marked when stored),
    // one replaced by lines from a document (added), a value typed or worked out.
    void addLine(const QString &voucherId);
    void deleteLine(int row);
    void replaceLine(int row, const db::XmlDoc &lines, const QString &voucherId);
    void setLineValue(int row, const QString &key, const QString &value);
    // The row's place in the body document, from 1, deleted rows counted.
    int documentRow(int row) const { return row >= 1 && row <= visible_.size() ? visible_[row - 1] + 1 : 0; }
    // Line columns a clerk may type into while editing.
    void setEditableColumns(const QStringList &keys) { editable_ = keys; }
    int columnOf(const QString &key) const;
    QString headerText(const QString &key) const;
    QString bodyText(int row, const QString &key) const;  // rows from 1
    int rowCount() const;
    // The head fields the template shows, with their captions, in order.
    QList<QPair<QString, QString>> headFields() const { return headFields_; }
    controls::SuperGrid *grid() const { return grid_; }

signals:
    // A cell typed while editing: accepted false refuses the text; the handler may have
    // changed the lines (the grid then shows the document again).
    void cellTyped(int row, const QString &key, QString &text, bool &accepted);

private:
    void refresh();
    pugi::xml_node bodyRow(int row) const;
    void mark(pugi::xml_node row);

    QGridLayout *headLayout_;
    QList<QPair<QString, QString>> headFields_;  // key, caption
    QHash<QString, QLineEdit *> headEdits_;      // lower-case key
    QStringList bodyKeys_;
    controls::SuperGrid *grid_;
    db::XmlDoc head_, body_;
    QVector<int> visible_;  // document row of each grid row
    QStringList editable_;
    int state_ = 0;
    int lineChanges_ = 0;  // lines replaced: a typed cell then leaves the grid to show them

    // ---- editing members a voucher window drives ----
public:
    // Writes a head field (a head row is added when the document has none).
    void setHeaderText(const QString &key, const QString &value);
    void setBodyText(int row, const QString &key, const QString &value) { setLineValue(row, key, value); }
    // The current line (from 1; 0 without lines) and the lines shown.
    int currentRow() const;
    void setCurrentRow(int row);
    int bodyRows() const { return rowCount(); }
    // Deletes the line given, or the current one.
    void delLine(int row = 0) { deleteLine(row > 0 ? row : currentRow()); }
    // Ends a cell edit that is open, keeping what was typed.
    void endCellEdit();
    // Added lines in which nothing was typed go.
    void dropBlankRows();
    void getVoucherDataXML(db::XmlDoc &head, db::XmlDoc &body) const;
    // The head fields the window names must hold a value; false with the text that says which.
    void setRequiredHeadFields(const QStringList &keys) { required_ = keys; }
    bool checkHead(QString &message) const;
    bool checkBody(QString &message) const;
    // The template designer, the attachment list, locating and the numbering rule are the
    // suite's: this card offers no designer (false: nothing changed) and keeps the rule only.
    bool designTemplate() { return false; }
    void locate(bool) {}
    void setBillNumRule(const QString &rule) { billNumRule_ = rule; }
    void toolbarChanged() {}

private:
    static void SetHeadMark(const db::XmlDoc &head);
    QStringList required_;
    QString billNumRule_;

    // ---- per-column editing switches ----
public:
    // Opens or closes one line column to typing (the others keep their state).
    void setColumnEditable(const QString &key, bool on);
    bool columnEditable(const QString &key) const { return editable_.contains(key, Qt::CaseInsensitive); }
    // While editing, the grid shows a blank row after the lines; a value confirmed there reaches
    // cellTyped with that row, and the handler adds the line it belongs to.
    void setBlankLine(bool on) { blankLine_ = on; }

signals:
    // A head field typed while editing, when it is left: accepted false puts back the value it
    // held; the handler may change the text (and other head fields).
    void headTyped(const QString &key, QString &text, bool &accepted);

private:
    // Shows the lines again and leaves the head fields as typed.
    void refreshLines();
    void headEdited(const QString &key);
    bool blankLine_ = false;
    // ---- attachments and printing ----
public:
    // The card number and head field under which the attachment list is kept.
    void setAccessoryOwner(const QString &cardNumber, const QString &keyField) {
        accessoryCard_ = cardNumber;
        accessoryKey_ = keyField;
    }
    // The list shown: the stored one, then what the user changed until the card leaves editing.
    void setAccessories(const QStringList &files) {
        files_ = files;
        filesChanged_ = false;
    }
    QStringList accessories() const { return files_; }
    // The list as the template server takes it, or "" when the user did not change it.
    Q_INVOKABLE QString GetAccessoriesInfo(QString &err) const;
    // The attachment list: files are added through the open-file dialog (only while editing)
    // and removed; what is kept is the chosen names, nothing is copied.
    Q_INVOKABLE void showFiles();
    // Prints (or previews) or exports the shown voucher through a hidden copy of the card that
    // takes the print template; the settings give the title and the page's orientation.
    Q_INVOKABLE bool PrintVoucher(const db::Recordset &printTemplate, const db::Recordset &printSettings, bool preview);
    Q_INVOKABLE bool ExportToFile(const db::Recordset &printTemplate, const db::Recordset &printSettings);

private:
    bool print(const db::Recordset &printTemplate, const db::Recordset &printSettings, int how);
    QString accessoryCard_, accessoryKey_;
    QStringList files_;
    bool filesChanged_ = false;

    // ---- field descriptors, reference lists and the card's events ----
public:
    using FieldState = voucherform::FieldState;
    using RefSettings = voucherform::RefSettings;
    // Section 0 head, 1 body; the key is a field key or a body column number (from 0).
    FieldState ItemState(const QString &key, int section) const;
    FieldState ItemState(int column, int section) const;
    // The rules of a field beyond its key, title and editing switch.
    void setFieldRules(const QString &key, const FieldState &rules) { rules_.insert(key.toLower(), rules); }
    // While a cellTyped handler runs for rows picked in the card's own list: those rows; else
    // empty (the value was typed).
    const db::Recordset &pickedRows() const { return picked_; }
    // Cells and head fields get their reference button (F2) once the card has the connection
    // its lists read; a card without one offers none.
    void enableReferences(const db::ConnectionPtr &conn);
    // The reference button of a head field, as F2 in it does.
    void referHead(const QString &key);

signals:
    // Before the card shows a list: the handler fills the settings, or cancels and may leave a
    // picked value in text (the card then takes it as typed).
    void bodyRefer(int row, const QString &key, QString &text, voucherform::RefSettings &settings);
    void headRefer(const QString &key, QString &text, voucherform::RefSettings &settings);
    // The card got the focus (activated) or a click or key reached it (entered).
    void cardActivated();
    void cardEntered();
    // A line added by addLine (rows from 1).
    void rowAdded(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // Shows the list the settings name; the code of the first row picked, "" for none.
    QString showList(const RefSettings &settings, const QString &startText);
    void applyReferenceButtons();
    QHash<QString, FieldState> rules_;  // lower-case key
    db::Recordset picked_;
    db::ConnectionPtr refConn_;

    // ---- voucher search and its hit list ----
    Q_PROPERTY(QString SearchTableName READ SearchTableName WRITE setSearchTableName)
    Q_PROPERTY(bool ClearButtonVisible READ ClearButtonVisible WRITE setClearButtonVisible)
public:
    // A search box above the head ("txtSearchVoucher"): Enter raises searchVoucher. A hit table
    // given to the card (columns id and cVoucherName, on the connection of enableReferences)
    // is listed under it ("lstHits"); Enter or a double click on a hit raises openVoucher.
    void enableSearch();
    QString SearchTableName() const { return hitTable_; }
    void setSearchTableName(const QString &table);
    bool ClearButtonVisible() const;
    void setClearButtonVisible(bool on);

signals:
    void searchVoucher(const QString &text);
    void openVoucher(const QString &id);

private:
    void clearHits();
    QString hitTable_;
    QWidget *searchBar_ = nullptr;
    QListWidget *hits_ = nullptr;
    QPushButton *clearHits_ = nullptr;
    // ---- data source and auto-fill of custom relations ----
public:
    // The cards read their lists through the data source's connection.
    void setDataSource(DefaultDataSource *source);
    DefaultDataSource *DataSource() const { return dataSource_; }
    // The card's number in its window (0 head card, 1 item card) and the toolbar it serves.
    int CardIndex() const { return cardIndex_; }
    void setCardIndex(int index) { cardIndex_ = index; }
    QObject *Toolbar() const { return toolbar_; }
    void setToolbar(QObject *toolbar) { toolbar_ = toolbar; }
    // The custom relations of the auto-fill service, kept for the card's auto-fill: after a
    // confirmed line cell or head field the card raises fieldsAutoFill with them.
    void setRelationRecords(const db::Recordset &relations) { relations_ = relations; }
    const db::Recordset &relationRecords() const { return relations_; }
    QString fillText(int row, const QString &key) const override { return row == 0 ? headerText(key) : bodyText(row, key); }
    void setFillText(int row, const QString &key, const QString &value) override;
    bool showsField(int section, const QString &key) const override;

signals:
    // Raised after a confirmed value was taken (key, row: 0 head, lines from 1): the field values
    // are the row's fields that the confirmation set (lower-case keys), the relation values the
    // card's relations and the row.
    void fieldsAutoFill(const QString &key, int row, QVariantMap &fieldValues, voucherform::RelationValues &relationValues);

private:
    QHash<QString, QString> rowValues(int row) const;
    void raiseAutoFill(const QString &key, int row, const QHash<QString, QString> &before);
    DefaultDataSource *dataSource_ = nullptr;
    int cardIndex_ = 0;
    QObject *toolbar_ = nullptr;
    db::Recordset relations_;
};

} // namespace voucherform
