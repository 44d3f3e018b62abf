# Small helpers so that every folder declares its libraries, programs and tests the same way.
#
#   xq_library(name SOURCES a.cpp b.cpp DEPS other_lib Qt6::Widgets)
#   xq_program(name SOURCES main.cpp DEPS lib)
#   xq_test(name SOURCES a_test.cpp DEPS lib [LABELS slow])
#
# Tests of libraries below platform/ are also collected in the target `platform_tests`, which the
# sanitizer run of ./run-tests builds and runs.

set_property(GLOBAL PROPERTY XQ_PLATFORM_TESTS "")

function(xq_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  # Qt's headers dominate the compile time of windowed code, the standard library's that of the
  # rest: the libraries parse the common ones once. A library with flags of a package (ncurses
  # sets feature macros the standard headers read) or the fuzz build (clang) parse them themselves.
  xq_uses_qt(uses_qt ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
  set(package_flags FALSE)
  foreach(d IN LISTS ARG_DEPS ARG_PRIVATE_DEPS)
    if(d MATCHES "^PkgConfig::")
      set(package_flags TRUE)
    endif()
  endforeach()
  if(XQ_FUZZ OR package_flags)
  elseif(uses_qt)
    xq_library_pch_qt()
    target_precompile_headers(${name} REUSE_FROM xq_library_pch_qt)
  else()
    xq_library_pch()
    target_precompile_headers(${name} REUSE_FROM xq_library_pch)
  endif()
endfunction()

# The headers of the precompiled headers: the standard library's most included ones, and the widget
# headers most windowed code includes.
set(XQ_PCH_STD_HEADERS
    <algorithm> <filesystem> <fstream> <functional> <map> <memory> <optional> <set>
    <sstream> <string> <string_view> <vector>)
set(XQ_PCH_QT_HEADERS
    <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHeaderView> <QImage> <QLabel> <QLineEdit>
    <QPainter> <QPixmap> <QPushButton> <QString> <QTableView> <QTimer> <QVBoxLayout> <QWidget>)

# The precompiled header of the other libraries: the standard library headers most of them use.
function(xq_library_pch)
  if(TARGET xq_library_pch)
    return()
  endif()
  file(WRITE ${PROJECT_BINARY_DIR}/xq_library_pch.cpp "void xq_library_pch() {}\n")
  add_library(xq_library_pch STATIC ${PROJECT_BINARY_DIR}/xq_library_pch.cpp)
  target_precompile_headers(xq_library_pch PRIVATE
    ${XQ_PCH_STD_HEADERS})
endfunction()

# The precompiled header of the libraries of windowed code: the standard library and the widget
# headers most of them include, compiled with their flags (a static library with Qt's).
function(xq_library_pch_qt)
  if(TARGET xq_library_pch_qt)
    return()
  endif()
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  file(WRITE ${PROJECT_BINARY_DIR}/xq_library_pch_qt.cpp "void xq_library_pch_qt() {}\n")
  add_library(xq_library_pch_qt STATIC ${PROJECT_BINARY_DIR}/xq_library_pch_qt.cpp)
  target_link_libraries(xq_library_pch_qt PRIVATE Qt6::Widgets)
  target_precompile_headers(xq_library_pch_qt PRIVATE
    ${XQ_PCH_STD_HEADERS} ${XQ_PCH_QT_HEADERS})
endfunction()

function(xq_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()

# Sets `out` to TRUE when one of the targets, or a library they link, is a Qt library.
function(xq_uses_qt out)
  set(result FALSE)
  set(todo ${ARGN})
  set(seen "")
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(t MATCHES "^Qt6::")
      set(result TRUE)
      break()
    endif()
    if(TARGET ${t})
      get_target_property(type ${t} TYPE)
      get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
      if(libs)
        list(APPEND todo ${libs})
      endif()
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(libs ${t} LINK_LIBRARIES)
        if(libs)
          list(APPEND todo ${libs})
        endif()
      endif()
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The reference files of the formats; a worktree that does not sit beside the shared folder names it.
set(XQ_FIXTURES_DIR "${PROJECT_SOURCE_DIR}/../shared/fixtures" CACHE PATH "Folder of the shared test fixtures")

function(xq_test_settings target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE
    XQ_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    XQ_FIXTURES_DIR="${XQ_FIXTURES_DIR}"
    XQ_BINARY_DIR="${PROJECT_BINARY_DIR}")
endfunction()

# One precompiled header of the test framework and the standard library, shared by every test.
# A test whose flags differ (Qt adds its own) simply parses the headers itself.
function(xq_test_pch)
  if(TARGET xq_test_pch)
    return()
  endif()
  # An executable, so that the header is compiled with the code model of the tests (-fPIE).
  file(WRITE ${PROJECT_BINARY_DIR}/xq_test_pch.cpp "int main() { return 0; }\n")
  add_executable(xq_test_pch ${PROJECT_BINARY_DIR}/xq_test_pch.cpp)
  xq_test_settings(xq_test_pch)
  target_link_libraries(xq_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(xq_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h>
    ${XQ_PCH_STD_HEADERS})
endfunction()

# The same for the tests of windowed code: the flags Qt adds (-fPIC) on the header, and the widget
# headers most tests meet beside the test framework. No header of Qt's test module: it reads the
# QT_*_LIB definitions, which differ from test to test.
function(xq_test_pch_qt)
  if(TARGET xq_test_pch_qt)
    return()
  endif()
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  file(WRITE ${PROJECT_BINARY_DIR}/xq_test_pch_qt.cpp "int main() { return 0; }\n")
  add_executable(xq_test_pch_qt ${PROJECT_BINARY_DIR}/xq_test_pch_qt.cpp)
  xq_test_settings(xq_test_pch_qt)
  target_link_libraries(xq_test_pch_qt PRIVATE GTest::gtest GTest::gmock Qt6::Widgets)
  target_precompile_headers(xq_test_pch_qt PRIVATE
    <gtest/gtest.h> <gmock/gmock.h>
    ${XQ_PCH_STD_HEADERS} ${XQ_PCH_QT_HEADERS})
endfunction()

function(xq_test name)
  if(NOT XQ_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  xq_test_settings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The test framework's headers dominate the compile time of a test: parse them once. Qt adds
  # -fPIC beside -fPIE, which the header of the other tests cannot match: tests of windowed code
  # share a header of their own.
  xq_uses_qt(uses_qt ${ARG_DEPS})
  if(uses_qt)
    xq_test_pch_qt()
    target_precompile_headers(${name} REUSE_FROM xq_test_pch_qt)
  else()
    xq_test_pch()
    target_precompile_headers(${name} REUSE_FROM xq_test_pch)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(labels ${ARG_LABELS})
  if(rel MATCHES "^platform/")
    list(APPEND labels platform)
    set_property(GLOBAL APPEND PROPERTY XQ_PLATFORM_TESTS ${name})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(props TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(labels)
    list(JOIN labels "-" joined)   # one label; ctest -L matches it as a pattern
    list(APPEND props LABELS "${joined}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

function(xq_finish_platform_tests)
  get_property(tests GLOBAL PROPERTY XQ_PLATFORM_TESTS)
  if(tests)
    add_custom_target(platform_tests DEPENDS ${tests})
  else()
    add_custom_target(platform_tests)
  endif()
endfunction()

function(xq_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()

# A folder that is one library: every *.cpp of the folder except tests (*_test.cpp), test support
# (*_testsupport.cpp, compiled once and linked into each test) and mains (*_main.cpp). Each *_test.cpp becomes its
# own test program named <library>_<file stem>, so that a folder's tests build independently.
#
#   xq_folder_library(xq_xbase DEPS xq_values TEST_DEPS Threads::Threads)
function(xq_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;TEST_LABELS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "(_test|_testsupport|_main)\\.cpp$")
  xq_library(${name} SOURCES ${srcs} DEPS ${ARG_DEPS} PRIVATE_DEPS ${ARG_PRIVATE_DEPS})
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_testsupport.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(support_lib "")
  if(support AND XQ_BUILD_TESTS)
    xq_test_support(${name}_testsupport SOURCES ${support} DEPS ${name} ${ARG_TEST_DEPS})
    set(support_lib ${name}_testsupport)
  endif()
  foreach(t IN LISTS tests)
    get_filename_component(stem ${t} NAME_WE)
    xq_test(${name}_${stem} SOURCES ${t} DEPS ${name} ${support_lib} ${ARG_TEST_DEPS} LABELS ${ARG_TEST_LABELS})
  endforeach()
endfunction()

# The test support of a folder (*_testsupport.cpp), compiled once and linked into each of its
# tests, and into the tests of other folders that build on it. An object library, so that every
# test gets all of it, as if the sources were its own.
function(xq_test_support name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  xq_test_settings(${name})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} GTest::gtest GTest::gmock)
endfunction()
