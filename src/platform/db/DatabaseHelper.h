// Stands in for the suite's database-access object (gDbHelper): the session's one connection,
// shared by every handle that the module keeps of it.
#pragma once

#include "db/Connection.h"

#include <memory>

namespace db {

class DatabaseHelper {
public:
    DatabaseHelper() = default;
    explicit DatabaseHelper(std::shared_ptr<db::Connection> conn) : conn_(std::move(conn)) {}

    // The address carries no password; the credential travels beside it and is never kept in text.
    void open(const QString &connectionString, bool = false, bool = false, const QString &password = {});
    bool isOpen() const { return static_cast<bool>(conn_); }
    void close() { conn_.reset(); }

    // The same connection every time, so one transaction covers all that runs through it.
    db::Connection &Connection() const;
    std::shared_ptr<db::Connection> connectionPtr() const { return conn_; }

    int Execute(const QString &sql, const Params &params = {}) { return Connection().execute(sql, params); }
    Recordset OpenQuery(const QString &sql, const Params &params = {}) { return Connection().query(sql, params); }
    void BeginTrans() { Connection().BeginTrans(); }
    void CommitTrans() { Connection().CommitTrans(); }
    void RollbackTrans() { Connection().RollbackTrans(); }

private:
    std::shared_ptr<db::Connection> conn_;
};

} // namespace db
