# costing_add_test(NAME name SOURCES a.cpp b.cpp [LIBS lib...] [COST seconds] [SHARDS n])
# One test program, run on both engines (costing_engine_test). The program builds its databases
# once and reuses them for every case, which keeps the PostgreSQL pass fast. COST, about the
# program's seconds on two cores, starts the long ones first, so that none is left running alone
# at the end. SHARDS runs the program's cases as n entries per engine (name_1 ... name_n, each
# every nth case), for a program that would otherwise keep a many-core run waiting.
function(costing_add_test)
  cmake_parse_arguments(T "" "NAME;COST;SHARDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE testsupport ${T_LIBS} GTest::gtest GTest::gmock)
  # Compiled in a batch, a test file counts as a header to the compiler, which then warns that
  # its fixtures in the anonymous namespace are bases of the test classes.
  target_compile_options(${T_NAME} PRIVATE -Wno-subobject-linkage)
  # Same flags as the test support library, so its precompiled headers serve every test.
  target_precompile_headers(${T_NAME} REUSE_FROM testsupport)
  # A test's own moc output is included by its sources ("X.moc"), which leaves the target's moc
  # file empty: loading the precompiled header for it would cost seconds per program.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  if(NOT T_SHARDS)
    costing_engine_test(NAME ${T_NAME} COMMAND $<TARGET_FILE:${T_NAME}> COST ${T_COST})
    return()
  endif()
  math(EXPR last "${T_SHARDS} - 1")
  foreach(i RANGE ${last})
    math(EXPR n "${i} + 1")
    costing_engine_test(NAME ${T_NAME}_${n} COMMAND $<TARGET_FILE:${T_NAME}> COST ${T_COST}
      ENVIRONMENT GTEST_TOTAL_SHARDS=${T_SHARDS} GTEST_SHARD_INDEX=${i})
  endforeach()
endfunction()

# costing_engine_test(NAME name COMMAND command... [COST seconds] [ENVIRONMENT VAR=value...]
#                     [NO_CACHE])
# Two CTest entries, so that one ctest run tests both engines at once: name on SQLite (label
# sqlite) and name.pg on the PostgreSQL server that COSTING_TEST_PG names (label postgresql),
# skipped where it names none. The .pg entry has a home folder of its own (build/test-home-pg):
# a program writes settings and layouts under the user's home, and its SQLite entry may be
# running at the same time. Both share the run's migrated templates (fixtures testdb_cache and
# testdb_cache_pg) unless NO_CACHE.
function(costing_engine_test)
  cmake_parse_arguments(T "NO_CACHE" "NAME;COST" "COMMAND;ENVIRONMENT" ${ARGN})
  set(env ${T_ENVIRONMENT})
  if(NOT env MATCHES "QT_QPA_PLATFORM=")
    list(PREPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  set(sqlite_fixture "")
  set(pg_fixture "")
  if(NOT T_NO_CACHE)
    list(PREPEND env COSTING_TEST_CACHE=${COSTING_TEST_CACHE})
    set(sqlite_fixture testdb_cache)
    set(pg_fixture testdb_cache_pg)
  endif()
  set(pg_home ${CMAKE_BINARY_DIR}/test-home-pg)
  add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" ENVIRONMENT_MODIFICATION "COSTING_TEST_PG=unset:"
    LABELS sqlite TIMEOUT 900 SKIP_RETURN_CODE 77 FIXTURES_REQUIRED "${sqlite_fixture}")
  add_test(NAME ${T_NAME}.pg COMMAND sh -c
    "if [ -z \"$COSTING_TEST_PG\" ]; then echo 'skipped: COSTING_TEST_PG names no PostgreSQL server'; exit 77; fi; mkdir -p \"$HOME\" && exec \"$@\""
    sh ${T_COMMAND})
  set_tests_properties(${T_NAME}.pg PROPERTIES ENVIRONMENT "${env};HOME=${pg_home}"
    ENVIRONMENT_MODIFICATION "XDG_CONFIG_HOME=unset:;XDG_DATA_HOME=unset:;XDG_CACHE_HOME=unset:"
    LABELS postgresql TIMEOUT 900 SKIP_RETURN_CODE 77 FIXTURES_REQUIRED "${pg_fixture}")
  if(T_COST)
    # the PostgreSQL pass takes about half as long again
    math(EXPR pg_cost "${T_COST} * 3 / 2")
    set_tests_properties(${T_NAME} PROPERTIES COST ${T_COST})
    set_tests_properties(${T_NAME}.pg PROPERTIES COST ${pg_cost})
  endif()
endfunction()

# costing_test_environment(name VAR=value...): more environment for both engines' entries of a
# test program made by costing_add_test (without shards).
function(costing_test_environment name)
  foreach(t ${name} ${name}.pg)
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT ${ARGN})
  endforeach()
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
# The CORE and UI headers are each built once, by a small target that links only the Qt they
# need, and every library reuses them: a library of one or two batches spent as long building its
# own header as it saved. (A header is refused by a target that lacks one of the macros it was
# built with, such as a library's own -D<name>_EXPORTS, hence an owner of its own.)
function(costing_precompile_headers target kind)
  if(NOT kind STREQUAL CORE AND NOT kind STREQUAL UI)
    target_precompile_headers(${target} PRIVATE ${COSTING_PCH_${kind}})
    return()
  endif()
  string(TOLOWER "costing_pch_${kind}" owner)
  if(NOT TARGET ${owner})
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/${owner}.cpp CONTENT "// the owner of a shared precompiled header\n")
    add_library(${owner} OBJECT ${CMAKE_BINARY_DIR}/${owner}.cpp)
    set_target_properties(${owner} PROPERTIES POSITION_INDEPENDENT_CODE ON AUTOMOC OFF UNITY_BUILD OFF)
    target_link_libraries(${owner} PRIVATE Qt6::Core Qt6::Sql)
    if(kind STREQUAL UI)
      target_link_libraries(${owner} PRIVATE Qt6::Widgets Qt6::PrintSupport)
    endif()
    target_precompile_headers(${owner} PRIVATE ${COSTING_PCH_${kind}})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()
