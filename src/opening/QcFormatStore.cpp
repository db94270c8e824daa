/*
 * Keeps a grid's column settings per user in one table, where rows with an empty user id act as
 * defaults. A read lays the user's own rows over the defaults, position by position. A write first
 * gives the user copies of the defaults they lack and then changes them with a single UPDATE, both
 * in one transaction. An object whose trimmed user id is empty works on the default rows
 * themselves.
 */
#include "opening/QcFormatStore.h"

#include "db/Connection.h"

namespace ledgerwick::qc {

QcFormatStore::QcFormatStore(db::Connection &c, QString userId) : c_(c), user_(std::move(userId).trimmed()) {}

QVector<ColumnFormat> QcFormatStore::read() const {
    // For an empty user id the first half already returns the defaults; the test ? <> '' keeps the
    // second half from returning them again.
    const db::Recordset rs = c_.query(
        QStringLiteral("SELECT iColPos, cKey, cCaptionPar, bFixed, bDisp, iColWidth FROM Qv_QcFormat WHERE cUser_Id = ? "
                       "UNION ALL SELECT d.iColPos, d.cKey, d.cCaptionPar, d.bFixed, d.bDisp, d.iColWidth FROM Qv_QcFormat d "
                       "WHERE d.cUser_Id = '' AND ? <> '' AND NOT EXISTS (SELECT 1 FROM Qv_QcFormat u "
                       "WHERE u.cUser_Id = ? AND u.iColPos = d.iColPos) ORDER BY 1"),
        {user_, user_, user_});
    QVector<ColumnFormat> out;
    out.reserve(rs.RecordCount());
    for (const auto &r : rs.rows()) {
        ColumnFormat f;
        f.pos = r.value(0).toInt();
        f.key = r.value(1).toString();
        f.captionPar = r.value(2).toString();
        f.fixed = r.value(3).toInt() == 1;
        f.disp = r.value(4).toInt() == 1;  // Null reads as hidden
        f.width = r.value(5).toInt();
        out << f;
    }
    return out;
}

void QcFormatStore::ensureOwnRows() {
    // With an empty id the defaults are the rows to change, so there is nothing to copy.
    if (user_.isEmpty()) return;
    c_.execute(QStringLiteral("INSERT INTO Qv_QcFormat (cUser_Id, iColPos, cKey, cCaptionPar, bFixed, bDisp, iColWidth) "
                              "SELECT ?, d.iColPos, d.cKey, d.cCaptionPar, d.bFixed, d.bDisp, d.iColWidth FROM Qv_QcFormat d "
                              "WHERE d.cUser_Id = '' AND NOT EXISTS (SELECT 1 FROM Qv_QcFormat u WHERE u.cUser_Id = ? "
                              "AND u.iColPos = d.iColPos)"),
               {user_, user_});
}

void QcFormatStore::save(int pos, int width, bool widthsOnly, bool disp) {
    saveAll({ColumnFormat{pos, {}, {}, false, disp, width}}, widthsOnly);
}

void QcFormatStore::saveAll(const QVector<ColumnFormat> &rows, bool widthsOnly) {
    if (rows.isEmpty()) return;
    QString widthCase, dispCase, in;
    db::Params widthParams, dispParams, inParams;
    for (const ColumnFormat &f : rows) {
        // Positions 3 and 5 with widths 900 and 1200 give two WHEN branches, bound as 3, 900, 5,
        // 1200.
        widthCase += QStringLiteral(" WHEN ? THEN CAST(? AS INTEGER)");
        widthParams << f.pos << f.width;
        dispCase += QStringLiteral(" WHEN ? THEN CAST(? AS SMALLINT)");
        dispParams << f.pos << (f.disp ? 1 : 0);
        in += in.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        inParams << f.pos;
    }
    QString sql = QStringLiteral("UPDATE Qv_QcFormat SET iColWidth = CASE iColPos%1 ELSE iColWidth END").arg(widthCase);
    // Values must follow the placeholders in the text: width pairs, display pairs, user,
    // positions.
    db::Params params = widthParams;
    if (!widthsOnly) {
        sql += QStringLiteral(", bDisp = CASE iColPos%1 ELSE bDisp END").arg(dispCase);
        params += dispParams;
    }
    sql += QStringLiteral(" WHERE cUser_Id = ? AND iColPos IN (%1)").arg(in);
    params << user_;
    params += inParams;
    db::Transaction tx(c_);
    // Without this copy a user's first save would find no row to update.
    ensureOwnRows();
    c_.execute(sql, params);
    tx.commit();
}

} // namespace ledgerwick::qc
