// The work tables of the opening bookkeeping, Qv_AccountArea and Qv_SubsidiaryPreAss, carry no
// session in their names or rows, so a run that fills them (the opening posting, its undo, the
// year opening) holds them alone. The run claims them before its transaction begins; the claim
// is committed at once, so that another session finds it and can say who holds the tables, and
// it ends with the run's commit, or after a rollback when the claim object goes:
//
//     suite::BookkeepingClaim claim(c, sessionNumber);
//     if (!claim.take()) { refuse, naming claim.holder(); }
//     db::Transaction tx(c);  // after the claim, so that it is rolled back before the claim ends
//     ... fill, use and empty the tables ...
//     claim.commit(tx);
#pragma once

#include "db/Connection.h"

#include <QString>

namespace suite {

// The session that holds the claim: its user (name, else id) and station.
struct ClaimHolder {
    QString userName;
    QString userId;
    QString station;
};

class BookkeepingClaim {
public:
    // session: the number of the running session (its row in Oq_Session).
    BookkeepingClaim(db::Connection &c, int session);
    ~BookkeepingClaim();
    BookkeepingClaim(const BookkeepingClaim &) = delete;
    BookkeepingClaim &operator=(const BookkeepingClaim &) = delete;

    // True when the tables are this session's now (a claim an earlier run of it left is taken
    // back, one of a session that has ended is cleared). False when another live session holds
    // them: holder() names it, and nothing was written. DbError when the database fails.
    bool take();
    const ClaimHolder &holder() const { return holder_; }

    // Ends the claim inside the run's transaction and commits it: both take effect together.
    void commit(db::Transaction &tx);

private:
    void drop();
    void hold(bool on);

    db::Connection &c_;
    int session_;
    bool held_ = false;
    ClaimHolder holder_;
};

} // namespace suite
