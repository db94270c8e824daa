// Shared main of the test programs: a QApplication for the windows (offscreen), and the
// PostgreSQL databases of the run dropped at the end. A program fails when its code asked the
// message catalogue for a key it lacks.
#include "TestDb.h"
#include "messages/MessageService.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // the demo user needs a password; tests that build the demo get this one unless they pass their own
    if (qEnvironmentVariableIsEmpty("COSTING_DEMO_PASSWORD")) qputenv("COSTING_DEMO_PASSWORD", "demo-test-pw");
    // files the code keeps under the user's data folder (window layouts, the default database)
    // stay with this process: the two engines' runs of one program, and its shards, go at once
    QTemporaryDir dataHome;
    if (dataHome.isValid()) qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    QApplication app(argc, argv);
    // the ctest fixture that clears the templates shared by a run, before and after it
    if (argc == 2 && std::strcmp(argv[1], "--testdb-cache-clear") == 0) {
        try {
            testdb::clearSharedTemplates();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "clearing the shared test templates: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    std::printf("database engine: %s\n", qPrintable(testdb::engineName()));
    int rc = RUN_ALL_TESTS();
    testdb::dropAll();
    const QStringList missing = messages::MessageService::instance().missingKeys();
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "message keys missing from the catalogue:\n");
        for (const QString &key : missing) std::fprintf(stderr, "  %s\n", qPrintable(key));
        rc = 1;
    }
    return rc;
}
