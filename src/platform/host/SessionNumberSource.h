// Stands in for the host's per-session number: the id of the session's row among the database's
// open sessions, so it is positive and differs between live sessions.
#pragma once

#include <QObject>

namespace host {

class SessionNumberSource : public QObject {
    Q_OBJECT
public:
    explicit SessionNumberSource(QObject *parent = nullptr) : QObject(parent) {}
    // The member the module reaches by dispatch id 1: the number of the process's current session.
    Q_INVOKABLE int Value() const { return current(); }
    static int current();
    static void setCurrent(int sessionNumber);
};

} // namespace host
