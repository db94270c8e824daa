// Session rows as the host writes them, for tests of how live and dead sessions are told apart.
#pragma once

#include "db/Connection.h"
#include "host/SysInfo.h"
#include "host/Users.h"

namespace testsession {

// A session row as the login writes it. Live: this process on this station, on PostgreSQL marked live on `c` (which must stay open). Dead, as a killed desk leaves
// it: this station, a process id that no system hands out, no mark. Returns the session number.
inline int sessionRow(db::Connection &c, const QString &user, bool live, const QString &acc = QStringLiteral("001"),
                      int year = 2026) {
    const qint64 pid = live ? host::OsFacilities::CurrentPid() : 999999999;
    const int id = static_cast<int>(c.insertReturningId(
        QStringLiteral("INSERT INTO Oq_Session (cUser_Id, cStation, iPid, iPidStart, cAcc_Id, iYear) VALUES (?, ?, ?, ?, ?, ?) "
                       "RETURNING iSession"),
        {user, host::SysInfo::stationName(), pid, live ? host::OsFacilities::ProcessStartMark(pid) : 0, acc, year}));
    if (live) host::Users::markSessionLive(c, id);
    return id;
}

} // namespace testsession
