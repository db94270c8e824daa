/*
 * Shows the ledger rows behind a voucher line in a read-only dialog. Init supplies the connection
 * and GetAuthString the caller's rights conditions; both must come before ShowVoucher, which adds
 * the conditions to its query and keeps the result in shown_. Without a GetAuthString call the
 * query runs unrestricted.
 */
#include "suite/VzUniVch.h"

#include "messages/MessageService.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace suite {

namespace {

clsVzUniVch::Script &vzScript() {
    static clsVzUniVch::Script s;
    return s;
}

} // namespace

void clsVzUniVch::setScript(Script s) { vzScript() = std::move(s); }

void clsVzUniVch::Init(std::shared_ptr<db::Connection> conn, int) { conn_ = std::move(conn); }

void clsVzUniVch::GetAuthString(const QString &whSql, const db::Params &whValues, const QString &invSql,
                                const db::Params &invValues, const QString &depSql, const db::Params &depValues) {
    // Each call replaces the earlier conditions instead of adding to them.
    cond_.clear();
    values_.clear();
    for (const auto &[sql, values] : {std::pair{whSql, whValues}, {invSql, invValues}, {depSql, depValues}}) {
        if (sql.trimmed().isEmpty()) continue;
        // The parentheses keep an OR inside a caller's condition from widening the others. Text
        // and values are appended in the same step, so the placeholders stay in order.
        cond_ += QStringLiteral(" AND (") + sql + QStringLiteral(")");
        values_ += values;
    }
}

bool clsVzUniVch::ShowVoucher(const QString &type, qint64 id, const QString &code, const QString &, QWidget *parent) {
    if (!conn_) return false;
    const bool byRow = type == QLatin1String("24") || type == QLatin1String("30") || type == QLatin1String("63") ||
                       type == QLatin1String("Yk63");
    db::Params params;
    QString where;
    if (byRow) {
        where = QStringLiteral("AutoID = ?");
        params << id;
    } else {
        where = QStringLiteral("cVouType = ? AND (iPZID = ? OR (cVouCode = ? AND ID = ?))");
        // The ID counts alone as iPZID, but as ID only together with the document code. The OR
        // stands in parentheses so that the type and the rights conditions apply to both cases.
        params << type << id << code << id;
    }
    // The rights values go last because cond_ follows the row condition in the statement.
    params += values_;
    shown_ = conn_->query(QStringLiteral("SELECT cVouType, cVouCode, dVouDate, cWhCode, cInvCode, iAInQuantity, "
                                         "iAOutQuantity, iAInPrice, iAOutPrice, cMemo FROM Qv_Subsidiary WHERE ") +
                              where + cond_ + QStringLiteral(" ORDER BY AutoID"),
                          params);
    // Rows hidden by the rights conditions and rows that do not exist give the same answer, and no
    // window opens.
    if (shown_.isEmpty()) return false;
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("VzUniVch"));
    dlg.setWindowTitle(messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.Pz.SourceDocument")) +
                       QLatin1Char(' ') + code);
    auto *table = new QTableWidget(shown_.RecordCount(), shown_.fieldCount(), &dlg);
    table->setObjectName(QStringLiteral("tblRows"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setHorizontalHeaderLabels(shown_.fieldNames());
    for (int r = 0; r < shown_.RecordCount(); ++r)
        for (int col = 0; col < shown_.fieldCount(); ++col)
            table->setItem(r, col, new QTableWidgetItem(shown_.at(r, col).toString()));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto *lay = new QVBoxLayout(&dlg);
    lay->addWidget(table);
    lay->addWidget(buttons);
    dlg.resize(900, 400);
    // A script takes the place of exec(), so the call returns without waiting for a user.
    if (vzScript()) vzScript()(dlg);
    else dlg.exec();
    return true;
}

} // namespace suite
