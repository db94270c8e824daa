# costing_add_test(NAME name SOURCES a.cpp b.cpp [LIBS lib...])
# One CTest entry per test program: the program builds its databases once and
# reuses them for every case, which keeps the PostgreSQL pass fast.
function(costing_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE testsupport ${T_LIBS} GTest::gtest GTest::gmock)
  # Same flags as the test support library, so its precompiled headers serve every test.
  target_precompile_headers(${T_NAME} REUSE_FROM testsupport)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TIMEOUT 900)
endfunction()

# costing_precompile_headers(target CORE|UI|TEST)
# The Qt and standard headers nearly every file includes, parsed once per target. Targets with
# the same flags can share one instead: target_precompile_headers(t REUSE_FROM owner).
set(COSTING_PCH_CORE
  <algorithm> <functional> <memory> <optional> <utility> <vector>
  <QDate> <QDateTime> <QHash> <QList> <QObject> <QPointer> <QRegularExpression> <QSet>
  <QSqlDatabase> <QSqlError> <QSqlQuery> <QString> <QStringList> <QVariant>)
set(COSTING_PCH_UI ${COSTING_PCH_CORE}
  <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHBoxLayout> <QHeaderView> <QKeyEvent>
  <QLabel> <QLineEdit> <QMessageBox> <QPushButton> <QTableView> <QTableWidget> <QToolBar>
  <QVBoxLayout> <QWidget>)
set(COSTING_PCH_TEST ${COSTING_PCH_UI} <QSignalSpy> <QTest> <QTimer> <gmock/gmock.h> <gtest/gtest.h>)
function(costing_precompile_headers target kind)
  target_precompile_headers(${target} PRIVATE ${COSTING_PCH_${kind}})
endfunction()
