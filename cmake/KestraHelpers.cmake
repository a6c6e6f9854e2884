# Shared build helpers: one place for warnings, library and test conventions.

set(KESTRA_WARNINGS -Wall -Wextra -Wpedantic)

# kestra_warnings(<target>): the project's warning set on a target we own.
function(kestra_warnings target)
  target_compile_options(${target} PRIVATE ${KESTRA_WARNINGS})
  if(KESTRA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# kestra_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...] [QT])
# Creates the static library kestra_<name> (alias kestra::<name>) for one
# subsystem folder. Headers are included as "<name>/header.h" from src/.
function(kestra_library name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(kestra_${name} STATIC ${ARG_SOURCES})
  add_library(kestra::${name} ALIAS kestra_${name})
  target_include_directories(kestra_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(kestra_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(ARG_QT)
    set_target_properties(kestra_${name} PROPERTIES AUTOMOC ON AUTOUIC OFF AUTORCC ON)
  endif()
  kestra_warnings(kestra_${name})
endfunction()

# kestra_pending_library(<name>): a subsystem folder whose code arrives with a
# later piece of work; it already has its target so dependants can name it.
function(kestra_pending_library name)
  add_library(kestra_${name} INTERFACE)
  add_library(kestra::${name} ALIAS kestra_${name})
  target_include_directories(kestra_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
endfunction()

# What every test process of a sanitizer build (KESTRA_SANITIZE) runs with:
# leaks checked, known leaks of system libraries suppressed, a stack for every
# report. Empty in a normal build.
set(KESTRA_SANITIZER_ENV "")
if(KESTRA_SANITIZE)
  set(KESTRA_SANITIZER_ENV
      "ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/sanitizers/lsan.supp:print_suppressions=0")
endif()

# kestra_test_environment(<test> [VAR=value ...]): the environment of a test
# registered with add_test, sanitizer options included.
function(kestra_test_environment test)
  set(env ${ARGN} ${KESTRA_SANITIZER_ENV})
  if(env)
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}")
  endif()
endfunction()

# kestra_test(<name> SOURCES ... LIBS ... [GUI] [TIMEOUT s] [LABELS ...])
# One GoogleTest executable registered with CTest. GUI tests run offscreen.
function(kestra_test name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  kestra_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(KESTRA_SANITIZE)
    # Instrumented code runs two to three times slower.
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3")
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
  kestra_test_environment(${name} "QT_QPA_PLATFORM=offscreen"
                          "KESTRA_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                          "KESTRA_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
