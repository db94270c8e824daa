/*
 * Carries opening balances into the costing tables with set-based SQL. Qv_ADDQCArea copies a
 * data-source table into Qv_AccountArea and has Qv_ADDQCLayers collect the opening receipts valued
 * by 先进先出法 or 后进先出法. Those rows must be given a valueid before Qv_sp_QCAss runs, which links
 * ledger rows to their layers and creates layers for rows left without one. Other routines look
 * for rows without a valuation style, delete opening rows that hold only differences, and list
 * documents not yet taken into costing. None of them opens a transaction, so a caller that needs
 * several statements to stand or fall together must provide it.
 */
#include "suite/OpeningProcedures.h"

#include "db/Catalog.h"
#include "messages/MessageService.h"

namespace suite {

namespace {

// With prefix "cFree" and alias "d." this gives "d.cFree1, d.cFree2, ..." up to 10. Insert lists
// and select lists both come from here, so their columns stay in the same order.
QString freeList(const QString &prefix, const QString &alias = {}) {
    QStringList out;
    for (int i = 1; i <= 10; ++i) out << alias + prefix + QString::number(i);
    return out.join(QStringLiteral(", "));
}

} // namespace

namespace {

// The valuation style of a data-source row (alias d) under the costing basis, with the joins it needs.
QString styleOf(const QString &costingBasis) {
    // NULLIF turns an empty style into NULL, so one IS NULL test finds both an empty style and a
    // missing archive row. Every basis other than 按存货核算 takes the warehouse's style.
    return costingBasis == QStringLiteral("按存货核算") ? QStringLiteral("NULLIF(i.cValueType, '')") : QStringLiteral("NULLIF(w.cWhValueStyle, '')");
}
// Left joins keep source rows whose item or warehouse is not in the archive; their style is then
// NULL.
const QString kStyleJoins = QStringLiteral("LEFT JOIN Inventory i ON i.cInvCode = d.cInvCode LEFT JOIN Warehouse w ON w.cWhCode = d.cWhCode");

} // namespace

// Adds to whatever Qv_AccountArea already holds, whereas Qv_ADDQCLayers empties its own table
// first. The source row's AutoID is kept as SubID.
void Qv_ADDQCArea(db::Connection &c, const QString &dataSourceTable, const QString &costingBasis) {
    // A table name cannot be bound as a parameter, so it is checked before it is spliced into the
    // statement.
    db::requirePlainIdentifier(dataSourceTable);
    const QString method = styleOf(costingBasis);
    c.execute(QStringLiteral("INSERT INTO Qv_AccountArea (SubID, iYear, iMonth, cVouType, cBusType, cWhCode, cDepCode, cInvCode, "
                             "cValueStyle, iAInQuantity, iAOutQuantity, iAInPrice, iAOutPrice, %1) "
                             "SELECT d.AutoID, d.iYear, d.iMonth, d.cVouType, d.cBusType, d.cWhCode, d.cDepCode, d.cInvCode, %2, "
                             "d.iAInQuantity, d.iAOutQuantity, d.iAInPrice, d.iAOutPrice, %3 FROM %4 d %5")
                  .arg(freeList(QStringLiteral("cFree")), method, freeList(QStringLiteral("cFree"), QStringLiteral("d.")),
                       dataSourceTable, kStyleJoins));
    Qv_ADDQCLayers(c, dataSourceTable, costingBasis);
}

// Looks both at rows already in Qv_AccountArea and at those still in the source table, so it can
// be asked before or after the copy. Business types that begin with 直运 may lack a style and are
// left out.
bool Qv_QCAreaUnstyled(db::Connection &c, const QString &dataSourceTable, const QString &costingBasis) {
    db::requirePlainIdentifier(dataSourceTable);
    // The placeholder takes the alias: nothing for Qv_AccountArea, "d." for the source table.
    const QString outsideDirect = QStringLiteral("substr(%1cBusType, 1, 2) <> '直运'");
    return c.scalar(QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM Qv_AccountArea WHERE cValueStyle IS NULL AND %1) "
                                   "OR EXISTS (SELECT 1 FROM %2 d %3 WHERE %4 IS NULL AND %5) THEN 1 ELSE 0 END")
                        .arg(outsideDirect.arg(QString()), dataSourceTable, kStyleJoins, styleOf(costingBasis),
                             outsideDirect.arg(QStringLiteral("d."))))
               .toInt()
        == 1;
}

void Qv_ADDQCLayers(db::Connection &c, const QString &dataSourceTable, const QString &costingBasis) {
    db::requirePlainIdentifier(dataSourceTable);
    const QString method = styleOf(costingBasis);
    // The table serves one run at a time. A row left over without a valueid would make Qv_sp_QCAss
    // refuse the next run.
    c.execute(QStringLiteral("DELETE FROM Qv_SubsidiaryPreAss"));
    // valueid is not among the columns filled here; it has to be set before Qv_sp_QCAss. InID,
    // cInVouCode and cInvCode are the values by which that procedure finds the ledger row again.
    // Rows with zero quantity are skipped, as they hold no stock to form a layer.
    c.execute(QStringLiteral("INSERT INTO Qv_SubsidiaryPreAss (cInVouCode, cInvCode, cWhCode, cDepCode, dInVouDate, InID, dInKeepDate, "
                             "inQuantity, incost, inPrice, bFlag, bMoneyFlag, %1, cInVouType) "
                             "SELECT d.cVouCode, d.cInvCode, d.cWhCode, d.cDepCode, d.dVouDate, d.ID, d.dKeepDate, d.iAInQuantity, d.iInCost, "
                             "d.iAInPrice, d.bFlag, d.bMoneyFlag, %2, d.cVouType FROM %3 d %5 "
                             "WHERE %4 IN ('先进先出法', '后进先出法') AND d.iMonth = 0 AND d.cVouType = '34' "
                             "AND COALESCE(d.iAInQuantity, 0) <> 0 ORDER BY d.AutoID")
                  .arg(freeList(QStringLiteral("cFree")), freeList(QStringLiteral("cFree"), QStringLiteral("d.")), dataSourceTable,
                       method, kStyleJoins));
}

// Works in three steps: link ledger rows to the layers already booked, create layers for opening
// rows still unlinked, then link those. errmsg is only cleared; failures raised here come as
// DbError.
void Qv_sp_QCAss(db::Connection &c, const QDate &openingDate, int year, int, const QString &, int, QString &errmsg,
                 const QString &) {
    errmsg.clear();
    if (!openingDate.isValid()) throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the opening bookkeeping needs its date"));
    // Checked before the first write, so one collected row without its layer stops the run while
    // the ledger is still unchanged.
    const int unbooked = c.scalar(QStringLiteral("SELECT COUNT(*) FROM Qv_SubsidiaryPreAss WHERE valueid IS NULL")).toInt();
    if (unbooked > 0)
        throw db::DbError(db::DbError::Kind::Other,
                          messages::text("Y6.Qv.Post.LayersMissing", {QString::number(unbooked)}));
    // The voucher's ID must agree together with item and voucher code before a ledger row takes
    // the layer's key.
    c.execute(QStringLiteral("UPDATE Qv_Subsidiary SET ValueID = p.valueid FROM Qv_SubsidiaryPreAss p "
                             "WHERE Qv_Subsidiary.iYear = ? AND Qv_Subsidiary.iMonth = 0 AND Qv_Subsidiary.cVouType = '34' "
                             "AND Qv_Subsidiary.ID = p.InID AND Qv_Subsidiary.cInvCode = p.cInvCode "
                             "AND Qv_Subsidiary.cVouCode = p.cInVouCode"),
              {year});

    // Opening rows of layer-valued items that no source layer covered (a caller whose data
    // source held none of them, as the year opening's holds only reversals) get their layer here.
    const QString basis = c.scalar(QStringLiteral("SELECT COALESCE(NULLIF(cValue, ''), cDefault) FROM AccInformation "
                                                  "WHERE cSysID = 'Qv' AND cName = 'cValueStyle'"))
                              .toString();
    // 按部门核算 falls on the warehouse side here, as in styleOf: the department has no style of its
    // own in this query.
    const bool byInventory = basis == QStringLiteral("按存货核算");
    const QString method = byInventory ? QStringLiteral("i.cValueType") : QStringLiteral("w.cWhValueStyle");
    // A layer names its warehouse only under 按仓库核算 and its department only under 按部门核算. Under
    // 按存货核算 both stay NULL, and the layer belongs to the item across all warehouses.
    const QString wh = basis == QStringLiteral("按仓库核算") ? QStringLiteral("s.cWhCode") : QStringLiteral("NULL");
    const QString dep = basis == QStringLiteral("按部门核算") ? QStringLiteral("s.cDepCode") : QStringLiteral("NULL");
    // Marks where the new layers begin. If the highest key is 120 and three rows are added, they
    // get keys above 120 and the later updates touch only those. This relies on growing keys and
    // on no other writer adding layers in between; an empty table gives 0.
    const qint64 mark = c.scalar(QStringLiteral("SELECT COALESCE(MAX(AutoID), 0) FROM Qv_Valuationass")).toLongLong();
    // bakid holds the ledger row's AutoID for the moment, as the way back from a new layer to its
    // row. The test on ValueID leaves out rows the first update has linked, which would otherwise
    // get a second layer.
    const int added = c.execute(
        QStringLiteral("INSERT INTO Qv_Valuationass (bakid, cIVouCode, cWhCode, cInvCode, cDepCode, dIDate, InID, bJustInFlag, bJustOutFlag, "
                       "dIKeepDate, iIQuantity, iICost, iIPrice, bFlag, bMoneyFlag, %1, cInVouType, iPreYear) "
                       "SELECT s.AutoID, s.cVouCode, %2, s.cInvCode, %3, s.dVouDate, s.ID, 0, 0, s.dKeepDate, s.iAInQuantity, s.iInCost, "
                       "s.iAInPrice, s.bFlag, s.bMoneyFlag, %4, s.cVouType, 1 FROM Qv_Subsidiary s "
                       "LEFT JOIN Inventory i ON i.cInvCode = s.cInvCode LEFT JOIN Warehouse w ON w.cWhCode = s.cWhCode "
                       "WHERE s.iYear = ? AND s.iMonth = 0 AND s.cVouType = '34' AND COALESCE(s.iAInQuantity, 0) <> 0 "
                       "AND s.ValueID IS NULL AND %5 IN ('先进先出法', '后进先出法') ORDER BY s.AutoID")
            .arg(freeList(QStringLiteral("cFree")), wh, dep, freeList(QStringLiteral("cFree"), QStringLiteral("s.")), method),
        {year});
    if (added == 0) return;
    // The lower bound on v.AutoID matters: layers finished by this procedure carry their own key
    // in bakid, and that number may equal the AutoID of an unrelated ledger row.
    c.execute(QStringLiteral("UPDATE Qv_Subsidiary SET ValueID = v.AutoID FROM Qv_Valuationass v "
                             "WHERE v.AutoID > ? AND v.bakid = Qv_Subsidiary.AutoID AND Qv_Subsidiary.iYear = ?"),
              {mark, year});
    // Has to come last, since overwriting bakid with the layer's own key destroys the link the
    // update above depends on.
    c.execute(QStringLiteral("UPDATE Qv_Valuationass SET bakid = AutoID WHERE AutoID > ?"), {mark});
}

// Takes only rows with neither quantity nor price but with a debit or credit difference, and
// spares those that carry a cPZID. The result counts ledger rows, not the dependent rows deleted
// with them.
int Qv_SP_Wj_DeleteQCDifNoJC(db::Connection &c, int year, const QString &invCode) {
    const QString rows = QStringLiteral(
        "SELECT AutoID FROM Qv_Subsidiary WHERE iYear = ? AND iMonth = 0 AND cVouType = '34' AND cInvCode = ? "
        "AND COALESCE(iAInQuantity, 0) = 0 AND COALESCE(iAInPrice, 0) = 0 "
        "AND (COALESCE(iDebitDifCost, 0) <> 0 OR COALESCE(iCreditDifCost, 0) <> 0) AND COALESCE(cPZID, '') = ''");
    const db::Params key{year, invCode.trimmed()};
    // Dependent rows go first: the subquery finds them through Qv_Subsidiary, so once the ledger
    // rows were gone it would select nothing and leave them behind.
    c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary_STSub WHERE iQvSubID IN (") + rows + QLatin1Char(')'), key);
    return c.execute(QStringLiteral("DELETE FROM Qv_Subsidiary WHERE AutoID IN (") + rows + QLatin1Char(')'), key);
}

} // namespace suite

namespace suite {

namespace {

// Says where one family's documents live. The default key and number columns fit the RdRecord
// tables; other sources name their own. An empty head means there are no documents to read.
struct ListSource {
    QString list;     // list table
    QString head;     // document heads
    QString lines;    // document lines (cbaccounter: taken into costing)
    QString typeCol;  // head column that holds the type, empty when the table holds one type
    QString idCol = QStringLiteral("ID");      // key of the head, and of its lines
    QString codeCol = QStringLiteral("cCode");  // document number
};

// The family is matched in any case, and an unknown one throws. For "wj" the type becomes part of
// the names: 32 gives RdRecord32 and RdRecords32, so the caller must check them before use.
ListSource sourceOf(const QString &family, const QString &type) {
    const QString f = family.toLower();
    if (f == QLatin1String("wj") || f == QLatin1String("wj32"))
        return {QStringLiteral("Qv_Wj_UnAccountVouch") + type, QStringLiteral("RdRecord") + type, QStringLiteral("RdRecords") + type, {}};
    if (f == QLatin1String("mz")) {
        if (type == QLatin1String("70")) return {QStringLiteral("Qv_Mz_UnAccountVouch"), QStringLiteral("Mz_T_VMIUsedVouch"), QStringLiteral("Mz_T_VMIUsedVouchs"), {}};
        return {QStringLiteral("Qv_Mz_UnAccountVouch"), QStringLiteral("PurBillVouch"), QStringLiteral("PurBillVouchs"),
                QStringLiteral("cPBVBillType"), QStringLiteral("PBVID"), QStringLiteral("cPBVCode")};
    }
    if (f == QLatin1String("kq")) {
        // Both spellings, with and without the leading zero, lead to the dispatch lists; every
        // other type is looked up among the sales bills.
        if (type == QLatin1String("05") || type == QLatin1String("06") || type == QLatin1String("5") || type == QLatin1String("6"))
            return {QStringLiteral("Qv_Kq_UnAccountVouch"), QStringLiteral("DispatchList"), QStringLiteral("DispatchLists"),
                    QStringLiteral("cVouchType"), QStringLiteral("DLID"), QStringLiteral("cDLCode")};
        return {QStringLiteral("Qv_Kq_UnAccountVouch"), QStringLiteral("SaleBillVouch"), QStringLiteral("SaleBillVouchs"),
                QStringLiteral("cVouchType"), QStringLiteral("SBVID"), QStringLiteral("cSBVCode")};
    }
    if (f == QLatin1String("yk")) return {QStringLiteral("Qv_Yk_UnAccountVouch"), {}, {}, {}};
    throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("no list of unposted documents for \"%1\"").arg(family));
}

} // namespace

void Qv_SP_WriteUnAccountVouchFor(db::Connection &c, const QString &family, const QString &type) {
    const ListSource src = sourceOf(family, type);
    db::requirePlainIdentifier(src.list);
    // A source without tables, or one whose tables this database lacks, leaves the list as it is
    // and raises no error.
    if (src.head.isEmpty() || !db::isPlainIdentifier(src.head) || !db::tableExists(c, src.head) || !db::tableExists(c, src.lines))
        return;
    const QStringList headCols = db::tableColumns(c, src.head);
    const QStringList lineCols = db::tableColumns(c, src.lines);
    const QString id = src.idCol.toLower();
    if (!headCols.contains(id) || !lineCols.contains(id) || !lineCols.contains(QStringLiteral("cbaccounter"))) return;
    // An optional column the table lacks becomes a literal NULL, so a single insert serves head
    // tables of different shapes. Names are looked up in lower case.
    const auto col = [&](const QString &name, const QString &alias = QStringLiteral("h")) {
        const QStringList &cols = alias == QLatin1String("h") ? headCols : lineCols;
        return cols.contains(name.toLower()) ? alias + QLatin1Char('.') + name : QStringLiteral("NULL");
    };
    // One line with a null cbaccounter is enough to list the document. EXISTS keeps it to one row:
    // three lines of which two are open still give a single entry.
    QString where = QStringLiteral("EXISTS (SELECT 1 FROM %1 l WHERE l.%2 = h.%2 AND l.cbaccounter IS NULL)").arg(src.lines, src.idCol);
    // The type is bound first for the selected cVouchType and a second time only if the filter
    // below is added, matching the order of the question marks.
    db::Params params{type};
    if (!src.typeCol.isEmpty() && headCols.contains(src.typeCol.toLower())) {
        where += QStringLiteral(" AND h.%1 = ?").arg(src.typeCol);
        params << type;
    }
    // a warehouse kept on the lines: the smallest of the document's
    QString wh = col(QStringLiteral("cWhCode"));
    if (wh == QLatin1String("NULL") && lineCols.contains(QStringLiteral("cwhcode")))
        wh = QStringLiteral("(SELECT MIN(w.cWhCode) FROM %1 w WHERE w.%2 = h.%2)").arg(src.lines, src.idCol);
    c.execute(QStringLiteral("INSERT INTO %1 (cVouchType, ID, cCode, dDate, cWhCode, cBusType) "
                             "SELECT CAST(? AS VARCHAR(10)), h.%2, %3, %4, %5, %6 FROM %7 h WHERE %8 ORDER BY h.%2")
                  .arg(src.list, src.idCol, col(src.codeCol), col(QStringLiteral("dDate")), wh, col(QStringLiteral("cBusType")),
                       src.head, where),
              params);
}

} // namespace suite

namespace suite {

void Qv_JTLQCAcc(db::Connection &, int year, int, const QDate &openingDate, const QString &) {
    // A default-built QDate is invalid, so a missing date is refused just as year 0 is.
    if (year <= 0 || !openingDate.isValid())
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the false-return bookkeeping needs its year and date"));
}

} // namespace suite
