# Tests of the rendering core: record stream, document catalogue, fonts, and
# the stream generator.
kestra_test(rendering_stream_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/stream_test.cpp
            LIBS kestra::rendering_core)
kestra_test(rendering_pm_info_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pm_info_test.cpp
            LIBS kestra::rendering_core)
kestra_test(rendering_fonts_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/fonts_test.cpp
            LIBS kestra::rendering_core)
if(TARGET kestra_streamgen)
  kestra_test(rendering_streamgen_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/streamgen_test.cpp
              LIBS kestra_streamgen kestra::rendering_core)
endif()

# The generator's command line: every kind on every paper, and a refused option.
if(TARGET kestra-streamgen)
  add_test(NAME rendering_streamgen_cli
           COMMAND kestra-streamgen --all ${CMAKE_CURRENT_BINARY_DIR}/streamgen-out)
  add_test(NAME rendering_streamgen_cli_bad_paper
           COMMAND kestra-streamgen --paper a4 -o ${CMAKE_CURRENT_BINARY_DIR}/never.prn)
  set_tests_properties(rendering_streamgen_cli_bad_paper PROPERTIES WILL_FAIL TRUE)
  kestra_test_environment(rendering_streamgen_cli)
  kestra_test_environment(rendering_streamgen_cli_bad_paper)
  kestra_sanitized_test(rendering_streamgen_cli kestra-streamgen)
  kestra_sanitized_test(rendering_streamgen_cli_bad_paper kestra-streamgen)
endif()
