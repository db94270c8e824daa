// costing-desk: the desktop host that loads the costing module, logs it in and shows its windows.
#include "DeskWindow.h"
#include "InitDb.h"
#include "LoginDialog.h"

#include "db/Connection.h"
#include "db/Migrations.h"
#include "messages/MessageService.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <iostream>

// Checks and updates the database, then alternates between the login dialog and one main window
// that lives for the whole run. Returns 1 when the database is missing or fails to open or update,
// and 0 when the first login is cancelled.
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
    // a mistyped path must not become a new empty database; costing init-db creates one
    if (const QString missing = desk::missingDatabaseFile(url); !missing.isEmpty()) {
        std::cerr << "costing-desk: no database at " << missing.toStdString() << "; run costing init-db first\n";
        return 1;
    }
    desk::installQtTranslations(messages::MessageService::instance().language());
    try {
        // an older database is brought up to date before anyone logs in
        db::Connection c(url);
        // A schema version of 0 is left alone. The connection ends with this block, before the
        // login dialog opens its own.
        if (db::schemaVersion(c) > 0) db::migrate(c);
    } catch (const db::DbError &e) {
        std::cerr << "costing-desk: " << e.text().section(QLatin1Char('\n'), 0, 0).toStdString() << "\n";
        return 1;
    }

    desk::DeskWindow w;
    // A timed run shows the window without any login and quits with the event loop; a value that
    // is no number counts as 0 milliseconds.
    if (p.isSet(quitOpt)) {
        w.show();
        QTimer::singleShot(p.value(quitOpt).toInt(), &app, &QApplication::quit);
        return app.exec();
    }
    auto askLogin = [&]() -> bool {
        // One dialog serves all attempts, so the entries survive when the module refuses the
        // session; logOff then clears up before the next try.
        desk::LoginDialog dlg(url);
        while (dlg.exec() == QDialog::Accepted) {
            if (w.start(dlg.login())) return true;
            w.logOff();
        }
        return false;
    };
    if (!askLogin()) return 0;
    // After a log-off the same window is hidden and used again for the next session; cancelling
    // that login ends the program.
    QObject::connect(&w, &desk::DeskWindow::loggedOff, &w, [&] {
        w.hide();
        if (askLogin())
            w.show();
        else
            app.quit();
    });
    w.show();
    return app.exec();
}
