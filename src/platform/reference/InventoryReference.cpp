/*
 * Lets the user mark several stock inventories in a PickDialog with a class tree and keeps the
 * marked rows as a recordset. Show clears the previous choice and error before it reads. A failed
 * read returns false, while a closed dialog returns true without records, so callers must check
 * records() as well as the result.
 */
#include "reference/InventoryReference.h"

#include "db/DbError.h"
#include "messages/MessageService.h"
#include "reference/PickDialog.h"

namespace reference {

bool InventoryReference::Show(db::Connection &login, int mode, const Filter &filter, QWidget *parent) {
    mode_ = mode;
    records_.reset();
    lastError_.clear();
    db::Recordset list, classes;
    try {
        // the code is the second field: the callers read it there
        QString sql = QStringLiteral("SELECT i.cInvCCode, i.cInvCode, i.cInvName, i.cInvAddCode, i.cInvStd FROM Inventory i "
                                     "WHERE i.bService = 0 AND i.bInvType = 0");
        db::Params params;
        if (filter.usableOn.isValid()) {
            // An end date equal to usableOn already excludes: for 10 June, an inventory ending on
            // 10 June is dropped and one ending on 11 June stays.
            sql += QStringLiteral(" AND (i.dEDate IS NULL OR i.dEDate > ?)");
            params << db::dateParam(filter.usableOn);
        }
        sql += QStringLiteral(" ORDER BY i.cInvCode");
        list = login.query(sql, params);
        classes = login.query(QStringLiteral("SELECT cInvCCode, cInvCName FROM InventoryClass ORDER BY cInvCCode"));
    } catch (const db::DbError &e) {
        lastError_ = messages::MessageService::instance().GetTextWithArgs(QStringLiteral("Y6.Qv.Err.Database"),
                                                                          {e.text().section(QLatin1Char('\n'), 0, 0)});
        return false;
    }
    PickDialog dlg(parent);
    dlg.setWindowTitle(messages::MessageService::instance().GetText(QStringLiteral("Y6.Qv.Ref.InventoryMulti")));
    dlg.setMultiSelect(true);
    dlg.setCodeColumn(QStringLiteral("cInvCode"));
    dlg.setNameColumn(QStringLiteral("cInvName"));
    dlg.setRows(list);
    dlg.setClassTree(classes, QStringLiteral("cInvCCode"));
    if (!dlg.run()) return true;
    QVector<QVector<QVariant>> chosen;
    chosen.reserve(dlg.pickedRows().size());
    // The dialog returns row numbers, so list must stay as it was given to setRows.
    for (int r : dlg.pickedRows()) chosen << list.rows().value(r);
    records_ = std::make_shared<db::Recordset>(list.fieldNames(), std::move(chosen));
    records_->MoveFirst();
    return true;
}

} // namespace reference
