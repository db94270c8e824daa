// The ids a user's data rights grant for one kind: every id when not limited, else exactly the
// listed ones (none listed: nothing).
#pragma once

#include <QStringList>

namespace host {

struct AuthIds {
    bool limited = false;
    QStringList ids;

    static AuthIds unlimited() { return {}; }
    static AuthIds only(QStringList list) { return {true, std::move(list)}; }
    bool grantsNothing() const { return limited && ids.isEmpty(); }
    bool operator==(const AuthIds &o) const { return limited == o.limited && ids == o.ids; }
};

} // namespace host
