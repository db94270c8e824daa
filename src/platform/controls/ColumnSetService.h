// Stands in for the suite's stored grid column sets and their set-up dialog: each window
// registers the default set of its key; a user's own arrangement (order, captions, widths,
// visibility, sort) is kept per key and user in column_sets / column_set_cols.
#pragma once

#include "controls/VouchList.h"
#include "db/Connection.h"

#include <QDialog>
#include <QObject>
#include <QVector>

#include <memory>

class QLineEdit;
class QTableWidget;

namespace controls {

struct ColumnDef {
    QString key;
    QString caption;
    int width = 80;
    bool visible = true;
    bool readOnly = false;   // from the window's default only
    bool reference = false;  // from the window's default only
};

class ColumnSetService : public QObject {
    Q_OBJECT
public:
    explicit ColumnSetService(QObject *parent = nullptr);
    ~ColumnSetService() override;

    // Opened with the login's connection string (or a shared connection) and user id.
    bool Init(const QString &connectionString, const QString &userId);
    bool Init(std::shared_ptr<db::Connection> conn, const QString &userId);

    // The window's default set of a key; keys must be plain identifiers.
    static void RegisterDefault(const QString &key, const QVector<ColumnDef> &columns, const QString &sortText = {});
    static bool HasDefault(const QString &key);

    // The reference of the set stored or registered under the key; empty when there is none.
    QString SelectSet(const QString &key) const;
    // The user's own set, or the default. A stored sort text that names anything but the set's
    // column keys is refused: SortText() stays empty and lastError() says why.
    bool Load(const QString &reference);

    QString Key() const { return key_; }
    QVector<ColumnDef> Columns() const { return columns_; }
    QString DefinitionText() const { return definitionText(key_, columns_, sort_); }
    // "key [ASC|DESC], ..." with the set's own keys only; safe to follow " Order By ".
    QString SortText() const { return sort_; }
    // Visible keys, comma-separated, in display order.
    QString SelectList() const;
    // The column-format document of the set: <ColumnFormat><Data> with one <Column> per column
    // (cFld, cCaption, iWidth, bVisible, CanModify "1" for a column the window lets users edit,
    // bRef "1" for one with a pick list).
    QString ColumnFormatXml() const;
    QString lastError() const { return error_; }
    // Whether the last SelectSet or Load could not read the database (lastError() says why), as
    // against finding no stored set.
    bool readFailed() const { return readFailed_; }

    // Stores the user's set; false (nothing stored) for an unknown key, a bad sort or width.
    bool Save(const QVector<ColumnDef> &columns, const QString &sortText);
    // Forgets the user's own set.
    bool ResetToDefault();

    // The set-up dialog; true when the user confirmed and the new set is stored.
    bool Setup(QWidget *parent = nullptr);

    static QString definitionText(const QString &key, const QVector<ColumnDef> &columns, const QString &sortText);
    static bool parseDefinition(const QString &text, QVector<VouchColumn> *grid, QVector<ColumnDef> *defs = nullptr,
                                QString *sortText = nullptr, QString *key = nullptr);
    // Checks a sort text against the set's keys; *out gets the canonical form.
    static bool checkSortText(const QString &text, const QVector<ColumnDef> &columns, QString *out, QString *error);

private:
    QVector<ColumnDef> defaultsOf(const QString &key) const;

    std::shared_ptr<db::Connection> conn_;
    QString user_;
    QString key_;
    QVector<ColumnDef> columns_;
    QString sort_;
    QString error_;
    mutable bool readFailed_ = false;
    mutable QString readError_;
};

// The set-up dialog; its controls carry object names so keyboard users and tests reach them.
class ColumnSetDialog : public QDialog {
    Q_OBJECT
public:
    ColumnSetDialog(const QVector<ColumnDef> &columns, const QVector<ColumnDef> &defaults, const QString &sortText,
                    QWidget *parent = nullptr);

    QVector<ColumnDef> columns() const { return result_; }
    QString sortText() const { return sort_; }
    void accept() override;

private:
    void fill(const QVector<ColumnDef> &cols);
    void moveRow(int delta);
    bool collect(QVector<ColumnDef> *out, QString *sort);

    QTableWidget *table_;
    QLineEdit *sortEdit_;
    QVector<ColumnDef> defaults_;
    QVector<ColumnDef> result_;
    QString sort_;
};

} // namespace controls
