// costing-desk: the desktop host that loads the costing module, logs it in and shows its windows.
#include "InitDb.h"

#include "db/Connection.h"
#include "db/Migrations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

#include <iostream>
#include <memory>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("costing-desk"));

    QCommandLineParser p;
    p.addHelpOption();
    QCommandLineOption dbOpt(QStringLiteral("db"), QStringLiteral("database: sqlite:PATH or postgresql://user@host:port/dbname"),
                             QStringLiteral("url"));
    QCommandLineOption quitOpt(QStringLiteral("quit-after"), QStringLiteral("close after N milliseconds (smoke runs)"),
                               QStringLiteral("ms"));
    p.addOptions({dbOpt, quitOpt});
    p.process(app);

    const QString url = p.isSet(dbOpt) ? p.value(dbOpt) : admin::defaultDatabase();
    std::unique_ptr<db::Connection> conn;
    try {
        const db::ConnectionInfo ci = db::ConnectionInfo::parse(url);
        bool fresh = false;
        if (ci.engine == db::Engine::SQLite && !QFileInfo::exists(ci.path)) {
            QDir().mkpath(QFileInfo(ci.path).absolutePath());
            fresh = true;
        }
        conn = std::make_unique<db::Connection>(url);
        if (fresh || db::schemaVersion(*conn) < db::latestVersion(db::builtinMigrations()))
            // the demo comes only with a password given for it; a fresh database is otherwise left empty
            admin::initDatabase(*conn, fresh && !admin::demoPasswordFromEnvironment().isEmpty(), QDate::currentDate().year());
    } catch (const db::DbError &e) {
        std::cerr << "costing-desk: " << e.text().section(QLatin1Char('\n'), 0, 0).toStdString() << "\n";
        return 1;
    }

    QMainWindow w;
    w.setObjectName(QStringLiteral("DeskMain"));
    w.setWindowTitle(QStringLiteral("存货核算"));
    auto *label = new QLabel(QStringLiteral("数据库：%1").arg(conn->ConnectionString()), &w);
    label->setObjectName(QStringLiteral("lblDatabase"));
    label->setAlignment(Qt::AlignCenter);
    w.setCentralWidget(label);
    w.statusBar()->showMessage(conn->ConnectionString());
    w.resize(900, 600);
    w.show();
    if (p.isSet(quitOpt)) QTimer::singleShot(p.value(quitOpt).toInt(), &app, &QApplication::quit);
    return app.exec();
}
