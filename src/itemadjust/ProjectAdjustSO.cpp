/*
 * Picks the current voucher and fills its head, line and item documents from the views. The state
 * shared by the methods is code_, curId_ and keptId_: GetCurID only moves curId_ within the data
 * rights, and LoadCurID must follow it to read that row and set code_. Lines and items are found
 * by code_, so each load settles the head first. The first, last, previous and next loads choose
 * their own row and need no GetCurID before them.
 */
#include "itemadjust/ProjectAdjustSO.h"

#include "itemadjust/BusinessEntities.h"
#include "itemadjust/ModProjAdjustPub.h"
#include "suite/YearOpenProcedures.h"

namespace itemsway {

namespace {

// Conditions and joins qualify their columns with this name, so the view is selected without an
// alias.
const QString kHeadView = QStringLiteral("Qv_V_justinvouchAdjust");

// A condition of the data rights counts only when it says something.
QString andCondition(const QString &cond) { return cond.size() > 4 ? QStringLiteral(" AND ") + cond : QString(); }

QString checkString(const QString &column, const QString &kind, db::Connection &conn) {
    return suite::ClsQvPub::GetCheckString(column, kind, Module().Login, conn);
}

} // namespace

ProjectAdjustSO::ProjectAdjustSO(QObject *parent) : QObject(parent) {}

ProjectAdjustSO::~ProjectAdjustSO() = default;

QString ProjectAdjustSO::HitTableName() {
    return QStringLiteral("Prj_") + suite::ClsQvPub::GetComputerName() + QLatin1Char('_') + suite::ClsQvPub::GetCurrentSessionID();
}

// The helper is tied to one connection, compared by address. A call with another connection
// replaces it, so names it returned should not be carried over from one connection to the other.
std::unique_ptr<db::WorkTables> &ProjectAdjustSO::work(db::Connection &conn) {
    if (!work_ || workConn_ != &conn) {
        work_ = std::make_unique<db::WorkTables>(conn, QString());
        workConn_ = &conn;
    }
    return work_;
}

// Every part of the result begins with AND, so it can only be appended to a statement that already
// has a WHERE. An empty right adds nothing.
ProjectAdjustSO::Rights ProjectAdjustSO::BuildRights(db::Connection &conn) {
    const QString wh = andCondition(checkString(QStringLiteral("cwhcode"), QStringLiteral("仓库"), conn));
    const QString dep = andCondition(checkString(QStringLiteral("cdepcode"), QStringLiteral("部门"), conn));
    const QString maker = andCondition(checkString(QStringLiteral("cmaker"), QStringLiteral("操作员"), conn));
    // This condition names inventory.iid, which is why the subquery below gives the table the
    // alias inventory. Without a condition the table is filled under 1=0, stays empty and hides no
    // voucher.
    const QString inv = andCondition(checkString(QStringLiteral("inventory.iid"), QStringLiteral("存货"), conn));
    Rights r;
    const QString base = QStringLiteral("tempcjvcode_") + suite::ClsQvPub::GetComputerName() + suite::ClsQvPub::GetCurrentSessionID();
    // lines whose inventory is outside the rights (or unknown) hide their voucher
    r.exclusionTable = work(conn)->createAs(
        base, QStringLiteral("SELECT s.cJVCode AS cjvcode FROM JustInVouchs s WHERE ") +
                  (inv.isEmpty() ? QStringLiteral("1=0")
                                 : QStringLiteral("NOT EXISTS (SELECT 1 FROM Inventory inventory WHERE inventory.cInvCode = s.cInvCode") + inv +
                                       QLatin1Char(')')));
    r.where = QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 temp WHERE temp.cjvcode = %2.cjvcode)").arg(r.exclusionTable, kHeadView) + wh +
              dep + maker;
    return r;
}

int ProjectAdjustSO::SearchHits(db::Connection &conn, const QString &key, QString &firstCode) {
    const Rights rights = BuildRights(conn);
    const QString like = db::likeContains(key);
    // The two LIKE tests stand in parentheses so that the rights bind to both of them. The rights
    // are appended after arg() has run, so a percent sign in them is not taken for a place marker.
    // The join leaves out vouchers whose type has no row in VouchType.
    const QString hits = work(conn)->createAs(
        HitTableName(),
        QStringLiteral("SELECT %1.cjvcode AS id, %1.cjvcode AS cVoucherId, %1.cjvcode AS cVoucherCode, VouchType.cVouchName AS cVoucherName, "
                       "CAST('' AS VARCHAR(20)) AS cCardNum, CAST('' AS VARCHAR(20)) AS cMenu_Id, CAST('' AS VARCHAR(20)) AS cSub_Id, "
                       "CAST('' AS VARCHAR(20)) AS cAuth_Id FROM %1 JOIN VouchType ON %1.cvouchtype = VouchType.cVouchType "
                       "WHERE (%2 OR %3)")
                .arg(kHeadView, db::likeCondition(kHeadView + QStringLiteral(".cjvcode")), db::likeCondition(kHeadView + QStringLiteral(".csysbarcode"))) +
            rights.where,
        {like, like});
    // Two rows are enough to tell a single hit from several, and the full count runs only when
    // there is not exactly one. With 37 hits, 2 rows are read and the count gives 37; with one hit
    // no count is made. firstCode is the lowest code, or empty without hits.
    const db::Recordset rs = conn.query(QStringLiteral("SELECT id FROM ") + hits + QStringLiteral(" ORDER BY id LIMIT 2"));
    firstCode = rs.isEmpty() ? QString() : rs.at(0, 0).toString();
    return rs.RecordCount() == 1 ? 1 : int(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + hits).toInt());
}

void ProjectAdjustSO::GetCurID(db::Connection &conn, int cType) {
    const Rights rights = BuildRights(conn);
    const QString visible = QStringLiteral("SELECT id FROM ") + kHeadView + QStringLiteral(" WHERE 1=1") + rights.where;
    // When no row matches, curId_ stays as it was. With visible ids 3, 7 and 9, previous from 7
    // gives 3, and previous again finds nothing below 3 and stays there.
    const auto firstId = [&](const QString &more, const db::Params &params) {
        const QVariant id = conn.scalar(visible + more + QStringLiteral(" LIMIT 1"), params);
        if (!id.isNull()) curId_ = id.toLongLong();
    };
    switch (cType) {
    case 0:
        // The id must be saved before it is cleared. A second call with no move in between would
        // save 0.
        keptId_ = curId_;
        curId_ = 0;
        break;
    case 1: firstId(QStringLiteral(" ORDER BY id"), {}); break;
    case 2:
        // Without a current voucher, previous starts from the last one.
        if (curId_ != 0) firstId(QStringLiteral(" AND id < ? ORDER BY id DESC"), {curId_});
        else firstId(QStringLiteral(" ORDER BY id DESC"), {});
        break;
    case 3: firstId(QStringLiteral(" AND id > ? ORDER BY id"), {curId_}); break;
    case 4: firstId(QStringLiteral(" ORDER BY id DESC"), {}); break;
    case 5: {
        // The kept id is taken over first, then a code, when there is one, overrides it. If the
        // code is refused below, curId_ has already changed, and restore() can put the old ids
        // back.
        curId_ = keptId_;
        // the current voucher keeps to the rights as the moves do: outside them nothing loads
        if (!code_.isEmpty()) {
            const QVariant id = conn.scalar(visible + QStringLiteral(" AND cjvcode = ?"), {code_});
            if (id.isNull())
                throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("no voucher %1 within the data rights").arg(code_));
            curId_ = id.toLongLong();
        } else if (curId_ != 0 && conn.scalar(visible + QStringLiteral(" AND id = ?"), {curId_}).isNull()) {
            curId_ = 0;
        }
        break;
    }
    default: break;
    }
}

// The text ends inside the FROM clause, so callers append a WHERE or ORDER BY. They qualify id and
// cjvcode with the view's name because an extension join may bring columns of the same name.
QString ProjectAdjustSO::headSelect() const {
    return QStringLiteral("SELECT *, '' AS editprop") + strExtendHeadField + QStringLiteral(" FROM ") + kHeadView + QLatin1Char(' ') +
           strExtendHeadJoinSql;
}

namespace {
db::XmlDoc toDom(db::Connection &conn, const QString &sql, const db::Params &params, db::DomRowSink *sink) {
    return sink ? db::queryToDom(conn, sql, params, *sink) : db::queryToDom(conn, sql, params);
}
} // namespace

// head is overwritten even when no row is found. Callers that must keep the old head on a miss
// load into a document of their own.
bool ProjectAdjustSO::loadHead(db::Connection &conn, db::XmlDoc &head, const QString &where, const db::Params &params, EntityRows *entities) {
    head = toDom(conn, headSelect() + where, params, entities ? &entities->head() : nullptr);
    return !db::dataRows(head).empty();
}

// Works from code_, not curId_, so code_ must already belong to the head being shown.
void ProjectAdjustSO::loadLinesAndItems(db::Connection &conn, db::XmlDoc &body, db::XmlDoc &items, bool forPrint, EntityRows *entities) {
    static const QString lineView = QStringLiteral("Qv_V_justinvouchsAdjust");
    QString view = lineView, join = strExtendBodyJoinSql;
    if (forPrint) {
        view = QStringLiteral("Qv_V_justinvouchsAdjust_ForPrint");
        // The extension join names the line view in lower case. The replacement is case-sensitive,
        // so a join that spells the name otherwise would still refer to the normal view.
        join.replace(QStringLiteral("qv_v_justinvouchsadjust"), view);
    }
    body = toDom(conn,
                 QStringLiteral("SELECT *, '' AS editprop, autoid AS guid") + strExtendBodyField + QStringLiteral(" FROM ") + view + QLatin1Char(' ') +
                     join + QStringLiteral(" WHERE %1.cjvcode = ? ORDER BY %1.autoid").arg(view),
                 {code_}, entities ? &entities->lines() : nullptr);
    // the item view keeps to this window's vouchers itself: the lines are found in their table,
    // not through the line view again (PostgreSQL planned that join as a loop over every line)
    items = toDom(conn,
                  QStringLiteral("SELECT *, '' AS editprop, ijustautoid AS guid FROM Qv_V_JustInvouchs_Item WHERE ijustautoid IN "
                                 "(SELECT AutoID FROM JustInVouchs WHERE cJVCode = ?) ORDER BY ijustautoid, autoid"),
                  {code_}, entities ? &entities->items() : nullptr);
}

bool ProjectAdjustSO::LoadCurID(db::Connection &conn, db::XmlDoc &head, db::XmlDoc &body, db::XmlDoc &items) {
    const bool found = loadHead(conn, head, QStringLiteral(" WHERE %1.id = ?").arg(kHeadView), {curId_});
    // Clearing the code on a miss keeps the previous voucher's lines from appearing under an empty
    // head.
    code_ = found ? GetFirstRowAttribute(head, QStringLiteral("cjvcode")) : QString();
    loadLinesAndItems(conn, body, items);
    return found;
}

bool ProjectAdjustSO::LoadCurID(db::Connection &conn, db::XmlDoc &head, db::XmlDoc &body, db::XmlDoc &items, EntityRows &entities) {
    const bool found = loadHead(conn, head, QStringLiteral(" WHERE %1.id = ?").arg(kHeadView), {curId_}, &entities);
    code_ = found ? GetFirstRowAttribute(head, QStringLiteral("cjvcode")) : QString();
    loadLinesAndItems(conn, body, items, false, &entities);
    return found;
}

bool ProjectAdjustSO::Load(db::Connection &conn, db::XmlDoc &head, db::XmlDoc &body, db::XmlDoc &items) {
    // The false condition still yields a head document, only without rows. keptId_ is left alone.
    loadHead(conn, head, QStringLiteral(" WHERE 1=0"), {});
    code_.clear();
    curId_ = 0;
    loadLinesAndItems(conn, body, items);  // no code: no rows
    return false;
}

bool ProjectAdjustSO::LoadFirst(db::Connection &conn, db::XmlDoc &head, db::XmlDoc &body, db::XmlDoc &items) {
    return edge(conn, head, body, items, QStringLiteral(" ORDER BY Qv_V_justinvouchAdjust.id LIMIT 1"));
}

bool ProjectAdjustSO::LoadLast(db::Connection &conn, db::XmlDoc &head, db::XmlDoc &body, db::XmlDoc &items) {
    return edge(conn, head, body, items, QStringLiteral(" ORDER BY Qv_V_justinvouchAdjust.id DESC LIMIT 1"));
}

bool ProjectAdjustSO::edge(db::Connection &conn, db::XmlDoc &head, db::XmlDoc &body, db::XmlDoc &items, const QString &order) {
    db::XmlDoc h;
    // The order text goes in where a condition normally stands. If the view is empty, head, code_
    // and curId_ stay unchanged and the lines of the old code are loaded again.
    const bool found = loadHead(conn, h, order, {});
    if (found) moveTo(head, h);
    loadLinesAndItems(conn, body, items);
    return found;
}

// Takes the code and the id from the same row so the two cannot drift apart. Call it only with a
// document that has a row.
void ProjectAdjustSO::moveTo(db::XmlDoc &head, const db::XmlDoc &found) {
    head = found;
    code_ = GetFirstRowAttribute(found, QStringLiteral("cjvcode"));
    curId_ = GetFirstRowAttribute(found, QStringLiteral("id")).toLongLong();
}

bool ProjectAdjustSO::step(db::Connection &conn, db::XmlDoc &head, db::XmlDoc &body, db::XmlDoc &items, bool forward) {
    const QString byCode = QStringLiteral(" WHERE Qv_V_justinvouchAdjust.cjvcode = ? LIMIT 1");
    // A voucher set by its code alone has no id yet, so it is looked up first, as the neighbours
    // are found by id.
    if (curId_ == 0) {
        db::XmlDoc h;
        if (loadHead(conn, h, byCode, {code_})) curId_ = GetFirstRowAttribute(h, QStringLiteral("id")).toLongLong();
    }
    db::XmlDoc h;
    const bool found = loadHead(conn, h, forward ? QStringLiteral(" WHERE Qv_V_justinvouchAdjust.id > ? ORDER BY Qv_V_justinvouchAdjust.id LIMIT 1") : QStringLiteral(" WHERE Qv_V_justinvouchAdjust.id < ? ORDER BY Qv_V_justinvouchAdjust.id DESC LIMIT 1"),
                                {curId_});
    // At either end the current voucher's head is reloaded by code, yet the result is false. With
    // ids 3, 7 and 9, next from 9 shows 9 again and returns false, so false here means not moved.
    if (found) moveTo(head, h);
    else loadHead(conn, head, byCode, {code_});
    loadLinesAndItems(conn, body, items);
    return found;
}

bool ProjectAdjustSO::LoadPer(db::Connection &conn, db::XmlDoc &head, db::XmlDoc &body, db::XmlDoc &items) {
    return step(conn, head, body, items, false);
}

bool ProjectAdjustSO::LoadNext(db::Connection &conn, db::XmlDoc &head, db::XmlDoc &body, db::XmlDoc &items) {
    return step(conn, head, body, items, true);
}

bool ProjectAdjustSO::LoadForPrint(db::Connection &conn, db::XmlDoc &head, db::XmlDoc &body, db::XmlDoc &items) {
    // Reads by code_ and leaves curId_ as it is, so printing does not move the current position.
    const bool found = loadHead(conn, head, QStringLiteral(" WHERE Qv_V_justinvouchAdjust.cjvcode = ? LIMIT 1"), {code_});
    loadLinesAndItems(conn, body, items, true);
    return found;
}

} // namespace itemsway
