#include "DocListData.h"

namespace bench {

int writeDocuments(db::Connection &c, int year, int n) {
    db::Transaction tx(c);
    for (const char *t : {"Qv_Subsidiary", "Qv_EnSubsidiary", "RdRecords01", "RdRecords08", "RdRecords09", "RdRecords11",
                          "RdRecords32", "DispatchLists", "JustInVouch"})
        c.execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
    db::Statement sub(c, QStringLiteral(
        "INSERT INTO Qv_Subsidiary (bRdFlag, cBusType, cBusCode, cVouCode, ID, iPZID, dVouDate, dKeepDate, iYear, iMonth, "
        "iymonth, cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, iAInQuantity, iAInPrice, iAOutQuantity, iAOutPrice, "
        "cAccounter, bFlag, bMoneyFlag, bSale, cPZID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '01', '05', '05', ?, ?, ?, ?, ?, ?, "
        "'bench', 0, 1, 0, ?)"));
    db::Statement en(c, QStringLiteral(
        "INSERT INTO Qv_EnSubsidiary (bRdFlag, cBusType, cVouCode, iEnID, OutID, dVouDate, dKeepDate, iYear, iMonth, iPZID, bPZ, "
        "cVouType, cWhCode, cAccDep, cDepCode, cRdCode, cInvCode, iAOutQuantity, iAOutPrice, cAccounter, cPZID) "
        "VALUES (0, '分期收款', ?, ?, ?, ?, ?, ?, ?, ?, 1, '05', '01', '04', '04', '201', ?, ?, ?, 'bench', ?)"));
    auto line = [&](const char *table, const char *key, int head, int lineId) {
        c.execute(QStringLiteral("INSERT INTO %1 (%2, %3, cInvCode, bCosting, cbAccounter) VALUES (?, ?, '0101001', 1, 'bench')")
                      .arg(QString::fromLatin1(table), QString::fromLatin1(key),
                           QString::fromLatin1(key) == QLatin1String("DLID") ? QStringLiteral("iDLsID") : QStringLiteral("AutoID")),
                  {head, lineId});
    };
    const QVariant none(QMetaType(QMetaType::QString));
    int rows = 0;
    for (int i = 0; i < n; ++i) {
        const int month = 1 + i % 12;
        const QString day = QStringLiteral("%1-%2-%3").arg(year).arg(month, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        const QVariant pz = i % 7 == 6 ? QVariant(QStringLiteral("PZ-%1").arg(i)) : none;
        const QString code = QStringLiteral("D%1").arg(i, 6, 10, QLatin1Char('0'));
        const int head = 100000 + i, lineId = 1000000 + 2 * i;
        const double qty = 1 + i % 40, amount = qty * (3.5 + i % 17);
        auto ledger = [&](int rd, const char *bus, const QVariant &busCode, const char *type, int id, const char *rdCode) {
            sub.execute({rd, QString::fromUtf8(bus), busCode, code, id, head, day, day, year, month, year * 100 + month,
                         QString::fromLatin1(type), QString::fromLatin1(rdCode), QStringLiteral("0101001"),
                         rd ? QVariant(qty) : none, rd ? QVariant(amount) : none, rd ? none : QVariant(qty),
                         rd ? none : QVariant(amount), pz});
            ++rows;
        };
        switch (i % 6) {
        case 0:
            line("RdRecords01", "ID", head, lineId);
            line("RdRecords01", "ID", head, lineId + 1);
            ledger(1, "普通采购", none, "01", lineId, "101");
            ledger(1, "普通采购", none, "01", lineId + 1, "101");
            break;
        case 1:
            line("RdRecords11", "ID", head, lineId);
            ledger(0, "领料", none, "11", lineId, "202");
            break;
        case 2:
            line("RdRecords09", "ID", head, lineId);
            line("RdRecords08", "ID", head, lineId + 1);
            ledger(0, "调拨出库", code, "09", lineId, "203");
            ledger(1, "调拨入库", code, "08", lineId + 1, "103");
            break;
        case 3:
            line("RdRecords32", "ID", head, lineId);
            ledger(0, "普通销售", none, "32", lineId, "201");
            break;
        case 4:
            c.execute(QStringLiteral("INSERT INTO JustInVouch (ID, cJVCode, cVouchType) VALUES (?, ?, '20')"), {head, code});
            ledger(1, "普通采购", none, "20", lineId, "101");
            break;
        default:
            line("DispatchLists", "DLID", head, lineId);
            en.execute({code, head, lineId, day, day, year, month, head, QStringLiteral("0201001"), qty, amount, pz});
            ++rows;
            break;
        }
    }
    tx.commit();
    c.execute(QStringLiteral("ANALYZE"));
    return rows;
}

} // namespace bench
