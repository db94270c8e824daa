// The work-table builder of a costing or posting run (class name Scratchyard.clsCreateTmpTable):
// it makes the run's work tables as temporary tables of the connection its caller hands in,
// fills them from the summary, its cost-item split and the open valuation layers, and runs the
// reference-cost procedures over them. It opens no connection and no transaction, keeps nothing
// between calls but the layer floor of the last fill, and may be released at once: the tables
// stay with the connection. Callers find the tables by suite::sessionTableName.
#pragma once

#include "db/Connection.h"

#include <QObject>
#include <QString>
#include <QVariant>

namespace worktables {

class clsCreateTmpTable : public QObject {
    Q_OBJECT
public:
    explicit clsCreateTmpTable(QObject *parent = nullptr) : QObject(parent) {}

    // The creating members: each drops and makes its tables afresh, empty. They trap no error.
    Q_INVOKABLE void CreateQvTmpTable(db::ConnectionPtr oCn) { CreateQvTmpTable(*oCn); }
    Q_INVOKABLE void CreateTempTableOfAccArea(db::ConnectionPtr oCn) { CreateTempTableOfAccArea(*oCn); }
    Q_INVOKABLE void CreateTempTableOfAcc(db::ConnectionPtr oCn) { CreateTempTableOfAcc(*oCn); }
    Q_INVOKABLE void CreateTempTableAccountData(db::ConnectionPtr oCn) { CreateTempTableAccountData(*oCn); }
    Q_INVOKABLE void CreateTmpTableForRoll(db::ConnectionPtr gCn) { CreateTmpTableForRoll(*gCn); }

    // A marker row "Qv_ASSUSER" + strAccounter in the run's Qv_Accounter.
    Q_INVOKABLE void insertAccounter(db::ConnectionPtr oCn, QString &strAccounter) { insertAccounter(*oCn, strAccounter); }
    // The session's copy of the voucher-number history of card 0402.
    Q_INVOKABLE void GetVoucherHistoryToTempTable(db::ConnectionPtr oCn) { GetVoucherHistoryToTempTable(*oCn); }
    // The year's summary, its cost-item split and the open layers the source and costing basis
    // ask for, copied into the session's tables; an empty value. Raises any error.
    Q_INVOKABLE QVariant GetDataToTempTable(db::ConnectionPtr oCn, int iYear, const QString &strSource,
                                            const QString &strValueStyle = QString()) {
        return GetDataToTempTable(*oCn, iYear, strSource, strValueStyle);
    }

    // The reference-cost members: 0 success, else a failure code; they never raise (1 for an error).
    Q_INVOKABLE int GetFxDIDAndRefCost(db::ConnectionPtr cnn) { return GetFxDIDAndRefCost(*cnn, 0); }
    Q_INVOKABLE int GetFxDIDAndRefCost(db::ConnectionPtr cnn, short &iRollMode) { return GetFxDIDAndRefCost(*cnn, iRollMode); }
    Q_INVOKABLE int GetItemAndRefCostForMaterialCost(db::ConnectionPtr cnn) { return GetItemAndRefCostForMaterialCost(*cnn); }
    Q_INVOKABLE int GetItemAndRefCostForRoll(int iYear, int iMonth, db::ConnectionPtr cnn) {
        return GetItemAndRefCostForRoll(iYear, iMonth, *cnn);
    }

    // The same members for callers that hold the connection itself.
    void CreateQvTmpTable(db::Connection &c);
    void CreateTempTableOfAccArea(db::Connection &c);
    void CreateTempTableOfAcc(db::Connection &c);
    void CreateTempTableAccountData(db::Connection &c);
    void CreateTmpTableForRoll(db::Connection &c);
    void insertAccounter(db::Connection &c, const QString &strAccounter);
    void GetVoucherHistoryToTempTable(db::Connection &c);
    QVariant GetDataToTempTable(db::Connection &c, int iYear, const QString &strSource, const QString &strValueStyle = QString());
    int GetFxDIDAndRefCost(db::Connection &c, int iRollMode = 0);
    int GetItemAndRefCostForMaterialCost(db::Connection &c);
    int GetItemAndRefCostForRoll(int iYear, int iMonth, db::Connection &c);

    // The layer floor of the last GetDataToTempTable: layers at or below it were left out.
    int layerFloor() const { return floor_; }

    // ---- the work area for a caller that fills it at once ----
    // CreateTempTableOfAccArea's tables with their keys only, and the GUID column without its
    // per-row default, so that a bulk fill writes nothing but the rows.
    void CreateTempTableOfAccAreaForFill(db::Connection &c);
    // Their other indexes, and a GUID for each row without one, once a step needs them; what
    // exists already stays.
    void CreateIndexesOfAccArea(db::Connection &c);

private:
    int floor_ = 0;
};

} // namespace worktables

