// The cost-accounting helper handed to the itemized opening's view object: its error report lists
// the rows a command left in kj_tmpresult under one function id, in a list window of the desk.
#pragma once

#include "db/Connection.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

class QTableWidget;

namespace suite {

// The report's window: one row per error row (number, message, place, level), in the order they
// were written; Close or Escape shuts it.
class ErrReportWindow : public QDialog {
    Q_OBJECT
public:
    explicit ErrReportWindow(QWidget *parent = nullptr);
    void fill(const db::Recordset &rows);
    QTableWidget *list() const { return list_; }

private:
    QTableWidget *list_;
};

class KjHelper : public QObject {
    Q_OBJECT
public:
    explicit KjHelper(db::ConnectionPtr conn, QWidget *parentWindow = nullptr, QObject *parent = nullptr);
    ~KjHelper() override;
    // Shows the function's rows, reusing (and refilling) the window while it is open. False with
    // nothing shown when the rows cannot be read.
    Q_INVOKABLE bool ShowErrReport(const QString &funcId);
    // The open report window, null when none is.
    ErrReportWindow *window() const { return window_; }

private:
    db::ConnectionPtr conn_;
    QPointer<QWidget> parentWindow_;
    QPointer<ErrReportWindow> window_;
};

} // namespace suite
