# Tests of the rasteriser, codes, export module and the shared library.
if(TARGET kestra_rendering_core)
  kestra_test(render_rasterizer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/rasterizer_test.cpp
              LIBS kestra::rendering)
  kestra_test(render_codes_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/codes_test.cpp
              LIBS kestra::rendering zint)
endif()
