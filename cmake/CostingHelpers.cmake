# costing_add_test(NAME name SOURCES a.cpp b.cpp [LIBS lib...] [COST seconds] [SHARDS n])
# One test program, run on both engines (costing_engine_test). The program builds its databases
# once and reuses them for every case, which keeps the PostgreSQL pass fast. COST, about the
# program's seconds on two cores, starts the long ones first, so that none is left running alone
# at the end. SHARDS runs the program's cases as n entries per engine (name_1 ... name_n, each
# every nth case), for a program that would otherwise keep a many-core run waiting; COST is then
# the seconds of one shard.
# A folder's tests make one program: each program costs a link and, with a QObject of its own,
# a moc step, and its files share unity batches (and so the compiling of the test headers'
# inline code) only with files of the same program.
# With BATCHES, each entry of SOURCES is compiled on its own, or in one batch with the files
# joined to it by "+" (a+b.cpp: give a file's own helpers names of their own before it joins a
# batch with other files).
function(costing_add_test)
  cmake_parse_arguments(T "BATCHES" "NAME;COST;SHARDS" "SOURCES;LIBS" ${ARGN})
  set(sources "")
  set(group 0)
  foreach(entry ${T_SOURCES})
    string(REPLACE "+" ";" files "${entry}")
    list(APPEND sources ${files})
    list(LENGTH files count)
    if(T_BATCHES AND count GREATER 1)
      math(EXPR group "${group} + 1")
      set_source_files_properties(${files} PROPERTIES UNITY_GROUP ${T_NAME}_${group})
    endif()
  endforeach()
  costing_test_program(${T_NAME} ${sources})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
  if(T_BATCHES)
    set_target_properties(${T_NAME} PROPERTIES UNITY_BUILD_MODE GROUP)
  endif()
  if(NOT T_SHARDS)
    costing_engine_test(NAME ${T_NAME} COMMAND $<TARGET_FILE:${T_NAME}> COST ${T_COST})
    set_target_properties(${T_NAME} PROPERTIES COSTING_TESTS "${T_NAME};${T_NAME}.pg")
    return()
  endif()
  set(tests "")
  math(EXPR last "${T_SHARDS} - 1")
  foreach(i RANGE ${last})
    math(EXPR n "${i} + 1")
    costing_engine_test(NAME ${T_NAME}_${n} COMMAND $<TARGET_FILE:${T_NAME}> COST ${T_COST}
      ENVIRONMENT GTEST_TOTAL_SHARDS=${T_SHARDS} GTEST_SHARD_INDEX=${i})
    list(APPEND tests ${T_NAME}_${n} ${T_NAME}_${n}.pg)
  endforeach()
  set_target_properties(${T_NAME} PROPERTIES COSTING_TESTS "${tests}")
endfunction()

# costing_test_program(name sources...): a test executable on the test support library and
# GoogleTest, with the tests' shared precompiled header; costing_add_test registers it as tests.
function(costing_test_program name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE testsupport GTest::gtest GTest::gmock)
  # Compiled in a batch, a test file counts as a header to the compiler, which then warns that
  # its fixtures in the anonymous namespace are bases of the test classes.
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  # Same flags as the test support library, so its precompiled headers serve every test.
  target_precompile_headers(${name} REUSE_FROM testsupport)
  # moc only for a program with a QObject of its own (its file includes "X.moc"): the step
  # costs seconds per program, and its empty output would load the precompiled header.
  set(moc OFF)
  foreach(source ${ARGN})
    file(STRINGS ${source} qobject REGEX "Q_OBJECT|Q_GADGET")
    if(qobject)
      set(moc ON)
    endif()
  endforeach()
  set_target_properties(${name} PROPERTIES AUTOMOC ${moc})
  if(moc)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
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

# costing_test_environment(name VAR=value...): more environment for every entry (both engines,
# every shard) of a test program made by costing_add_test.
function(costing_test_environment name)
  get_target_property(tests ${name} COSTING_TESTS)
  foreach(t ${tests})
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
