// Shared main of the test programs: a QApplication for the windows (offscreen), and the
// PostgreSQL databases of the run dropped at the end.
#include "TestDb.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    std::printf("database engine: %s\n", qPrintable(testdb::engineName()));
    const int rc = RUN_ALL_TESTS();
    testdb::dropAll();
    return rc;
}
