/*
 * Lets one session at a time hold the bookkeeping tables, through a single row in Qv_WorkClaim.
 * take inserts that row or finds out who has it; commit gives it up together with the caller's
 * work, and the destructor drops a claim still held. held_ changes along with the connection's
 * list of own work tables.
 */
#include "suite/BookkeepingClaim.h"

#include <QDateTime>

namespace suite {

namespace {

const QString kBookkeepingTables = QStringLiteral("opening-bookkeeping");
const char *const kClaimedTables[] = {"Qv_AccountArea", "Qv_SubsidiaryPreAss"};

} // namespace

BookkeepingClaim::BookkeepingClaim(db::Connection &c, int session) : c_(c), session_(session) {}

BookkeepingClaim::~BookkeepingClaim() {
    if (!held_) return;
    try {
        drop();
    } catch (const db::DbError &) {
        // the claim stays with this session: its next run takes it back, and it is cleared
        // once the session has ended
    }
}

// On false, holder_ names the session in the way, or stays empty if three attempts settled
// nothing.
bool BookkeepingClaim::take() {
    holder_ = {};
    if (held_) return true;
    if (session_ <= 0)
        throw db::DbError(db::DbError::Kind::Usage, QStringLiteral("the bookkeeping tables are claimed by a session"));
    // The key decides between sessions claiming at once: only one insert succeeds.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const db::Recordset h = c_.query(
            QStringLiteral("SELECT w.iSession, s.iSession AS iLive, s.cUser_Id, s.cStation, u.cUser_Name FROM Qv_WorkClaim w "
                           "LEFT JOIN Oq_Session s ON s.iSession = w.iSession LEFT JOIN Oq_user u ON u.cUser_Id = s.cUser_Id "
                           "WHERE w.cName = ?"),
            {kBookkeepingTables});
        if (h.isEmpty()) {
            const int n = c_.execute(QStringLiteral("INSERT INTO Qv_WorkClaim (cName, iSession, dTaken) VALUES (?, ?, ?) "
                                                    "ON CONFLICT (cName) DO NOTHING"),
                                     {kBookkeepingTables, session_, db::dateTimeParam(QDateTime::currentDateTime())});
            if (n == 1) {
                hold(true);
                return true;
            }
            // Another session inserted first; the next round reads who it was.
            continue;
        }
        const int holder = h.toInt(QStringLiteral("iSession"));
        // A row left by an earlier run of this same session is simply taken over.
        if (holder == session_) {
            hold(true);
            return true;
        }
        // The left join found no session for the claim, so its holder has ended. The delete names
        // that holder, so a claim newly taken by someone else stays.
        if (h.isNull(QStringLiteral("iLive"))) {
            c_.execute(QStringLiteral("DELETE FROM Qv_WorkClaim WHERE cName = ? AND iSession = ?"), {kBookkeepingTables, holder});
            continue;
        }
        const QString user = h.text(QStringLiteral("cUser_Id"));
        const QString name = h.text(QStringLiteral("cUser_Name"));
        holder_ = {name.isEmpty() ? user : name, user, h.text(QStringLiteral("cStation"))};
        return false;
    }
    return false;
}

// The claim is deleted before the commit, so that its release and the work become visible to other
// sessions together.
void BookkeepingClaim::commit(db::Transaction &tx) {
    if (held_) drop();
    tx.commit();
    held_ = false;
}

void BookkeepingClaim::drop() {
    c_.execute(QStringLiteral("DELETE FROM Qv_WorkClaim WHERE cName = ? AND iSession = ?"), {kBookkeepingTables, session_});
    hold(false);
}

// While held the tables are this session's work tables, whose statistics its run may gather.
void BookkeepingClaim::hold(bool on) {
    held_ = on;
    for (const char *t : kClaimedTables) {
        if (on) c_.ownWorkTable(QString::fromLatin1(t));
        else c_.disownWorkTable(QString::fromLatin1(t));
    }
}

} // namespace suite
