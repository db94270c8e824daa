/*
 * Shows the error rows stored under one function id in a list window. ShowErrReport reads the rows
 * first, then creates the window or takes the open one, refills it and brings it to the front. The
 * window deletes itself on closing, so the helper follows it through a guarded pointer.
 */
#include "suite/KjHelper.h"

#include "db/DbError.h"
#include "messages/MessageService.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace suite {

namespace {

QString reportText(const char *key) { return messages::text(key); }

// errAt holds a catalogue key naming where the error arose; other text is shown as it is.
QString placeText(const QString &at) { return messages::MessageService::instance().hasKey(at) ? messages::text(at) : at; }

} // namespace

ErrReportWindow::ErrReportWindow(QWidget *parent) : QDialog(parent), list_(new QTableWidget(this)) {
    setObjectName(QStringLiteral("ErrReportWindow"));
    setWindowTitle(reportText("Y6.Kj.ErrReport.Title"));
    // Closing deletes the window, which resets the helper's QPointer to null and makes the next
    // report open a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    list_->setObjectName(QStringLiteral("lstErrors"));
    list_->setColumnCount(4);
    list_->setHorizontalHeaderLabels({reportText("Y6.Kj.ErrReport.No"), reportText("Y6.Kj.ErrReport.Message"), reportText("Y6.Kj.ErrReport.Place"),
                                      reportText("Y6.Kj.ErrReport.Level")});
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    // The Close button has the reject role, so it arrives here as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    resize(720, 360);
}

void ErrReportWindow::fill(const db::Recordset &rows) {
    // Going through zero rows discards the old items, so nothing of an earlier report survives a
    // refill.
    list_->setRowCount(0);
    list_->setRowCount(rows.RecordCount());
    int r = 0;
    for (const auto &row : rows.rows()) {
        // The positions follow the select list in ShowErrReport (errMsg, errAt, errLevel); change
        // both together.
        const QStringList cells {QString::number(r + 1), row.value(0).toString(), placeText(row.value(1).toString()), row.value(2).toString()};
        for (int col = 0; col < cells.size(); ++col) list_->setItem(r, col, new QTableWidgetItem(cells[col]));
        ++r;
    }
    list_->resizeColumnToContents(0);
}

KjHelper::KjHelper(db::ConnectionPtr conn, QWidget *parentWindow, QObject *parent)
    : QObject(parent), conn_(std::move(conn)), parentWindow_(parentWindow) {}

KjHelper::~KjHelper() {
    // The window is not a child of the helper, so it would otherwise stay open after it.
    if (window_) window_->close();
}

bool KjHelper::ShowErrReport(const QString &funcId) {
    if (!conn_) return false;
    db::Recordset rows;
    try {
        // Read before the window is touched: a failed query leaves a report that is already open
        // as it was.
        rows = conn_->query(QStringLiteral("SELECT errMsg, errAt, errLevel FROM kj_tmpresult WHERE cFuncID = ? ORDER BY AutoID"), {funcId});
    } catch (const db::DbError &) {
        return false;
    }
    if (!window_) window_ = new ErrReportWindow(parentWindow_);
    window_->fill(rows);
    window_->show();
    window_->raise();
    window_->activateWindow();
    return true;
}

} // namespace suite
