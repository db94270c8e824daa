// Databases for the benchmarks: a schema-fresh SQLite file in a temporary folder, or a fresh
// PostgreSQL database under the admin address of COSTING_TEST_PG, dropped at the end.
#pragma once

#include "db/Connection.h"

#include <QString>
#include <memory>

namespace bench {

enum class Engine { SQLite, PostgreSQL };

bool postgresAvailable();
QString engineName(Engine e);

class BenchDatabase {
public:
    explicit BenchDatabase(Engine e);
    ~BenchDatabase();
    BenchDatabase(const BenchDatabase &) = delete;
    BenchDatabase &operator=(const BenchDatabase &) = delete;
    const QString &url() const { return url_; }
    std::shared_ptr<db::Connection> connection() const { return conn_; }

private:
    Engine engine_;
    QString url_;
    QString pgName_;
    QString sqlitePath_;
    std::shared_ptr<db::Connection> conn_;
};

} // namespace bench
