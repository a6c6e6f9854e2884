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

# The sanitizer run covers the code without widgets (protocol, link,
# controller, documents core, rendering, emulator) and its tests: the target
# kestra-sanitize-tests builds them, the label "sanitize" selects them.
if(KESTRA_SANITIZE)
  add_custom_target(kestra-sanitize-tests)
endif()

# _kestra_uses_widgets(<out> <libs...>): TRUE in <out> when any of the
# libraries, followed through what they link, is a Qt GUI or widget library.
function(_kestra_uses_widgets out)
  set(pending ${ARGN})
  set(seen "")
  while(pending)
    list(POP_FRONT pending lib)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
    if(lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    if(lib MATCHES "^Qt6?::(Gui|Widgets|PrintSupport)$")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(TARGET ${lib})
      get_target_property(real ${lib} ALIASED_TARGET)
      if(real)
        set(lib ${real})
      endif()
      get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
      if(deps)
        list(APPEND pending ${deps})
      endif()
    endif()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# kestra_sanitized_test(<test> [<targets it needs>...]): in the sanitizer
# build, puts a test into the sanitizer run.
function(kestra_sanitized_test test)
  if(KESTRA_SANITIZE)
    set_property(TEST ${test} APPEND PROPERTY LABELS sanitize)
    if(ARGN)
      add_dependencies(kestra-sanitize-tests ${ARGN})
    endif()
  endif()
endfunction()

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
                          "KESTRA_BINARY_DIR=${PROJECT_BINARY_DIR}"
                          # Pages that remember their inputs write the settings file: never the
                          # home folder of whoever runs the tests.
                          "KESTRA_SETTINGS_DIR=${PROJECT_BINARY_DIR}/test-settings")
  if(KESTRA_SANITIZE AND NOT ARG_GUI)
    _kestra_uses_widgets(widgets ${ARG_LIBS})
    if(NOT widgets)
      kestra_sanitized_test(${name} ${name})
    endif()
  endif()
endfunction()
