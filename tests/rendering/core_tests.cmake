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
