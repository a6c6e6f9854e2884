# Tests of the rasteriser, codes, export module and the shared library.
if(TARGET kestra_rendering_core)
  kestra_test(render_rasterizer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/rasterizer_test.cpp
              LIBS kestra::rendering)
  kestra_test(render_graphic_hook_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/graphic_hook_test.cpp
              LIBS kestra::rendering)
  kestra_sanitized_test(render_graphic_hook_test)
endif()
if(TARGET kestra_rendering_core AND TARGET kestra_streamgen)
  kestra_test(render_codes_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/codes_test.cpp
              LIBS kestra::rendering kestra_streamgen Zint::Zint)
endif()
if(TARGET kestra_rendering_core AND TARGET kestra_streamgen)
  # Calls the shared library's exports; the static parts are only for comparison.
  kestra_test(render_api_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/api_test.cpp
              LIBS TRXPrintoutRendering kestra::rendering kestra_streamgen PNG::PNG)
endif()

# A third-party C host: knows only the public header and loads the library at run time.
if(TARGET kestra-streamgen)
  add_executable(render_c_api_test ${CMAKE_CURRENT_LIST_DIR}/c_api_test.c)
  target_include_directories(render_c_api_test PRIVATE ${PROJECT_SOURCE_DIR}/src/rendering/include)
  target_link_libraries(render_c_api_test PRIVATE ${CMAKE_DL_LIBS})
  set_target_properties(render_c_api_test PROPERTIES C_STANDARD 11)
  add_dependencies(render_c_api_test TRXPrintoutRendering kestra-streamgen)
  kestra_warnings(render_c_api_test)
  set(_render_c_dir ${CMAKE_CURRENT_BINARY_DIR}/c_api)
  foreach(_case "receipt;wide;576" "report;narrow;384" "nonfiscal;w396;396" "fonts;wide;576")
    list(GET _case 0 _kind)
    list(GET _case 1 _paper)
    list(GET _case 2 _width)
    add_test(NAME render_c_api_test_${_kind}_${_paper}
      COMMAND ${CMAKE_COMMAND} -E env
        sh -c "mkdir -p '${_render_c_dir}' && \"$0\" --kind ${_kind} --paper ${_paper} -o '${_render_c_dir}/${_kind}.bin' && \"$1\" \"$2\" '${_render_c_dir}/${_kind}.bin' ${_width} '${_render_c_dir}/${_kind}-${_paper}.png'"
        $<TARGET_FILE:kestra-streamgen> $<TARGET_FILE:render_c_api_test>
        $<TARGET_FILE:TRXPrintoutRendering>)
    set_tests_properties(render_c_api_test_${_kind}_${_paper} PROPERTIES TIMEOUT 180)
    kestra_test_environment(render_c_api_test_${_kind}_${_paper})
    kestra_sanitized_test(render_c_api_test_${_kind}_${_paper} render_c_api_test
                          TRXPrintoutRendering kestra-streamgen)
  endforeach()
endif()
if(TARGET kestra_rendering_core AND TARGET kestra_streamgen)
  kestra_test(render_export_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/export_test.cpp
              LIBS kestra::rendering kestra_streamgen PNG::PNG)
endif()

# The command-line tool: every format by extension, the record listing, refusals.
if(TARGET kestra-streamgen AND TARGET trx-render)
  set(_render_cli_dir ${CMAKE_CURRENT_BINARY_DIR}/cli)
  add_test(NAME render_cli_test
    COMMAND sh -c "set -e; d='${_render_cli_dir}'; rm -rf \"$d\"; mkdir -p \"$d\"
      \"$0\" --kind receipt --paper narrow -o \"$d/r.bin\"
      for f in r.pdf r.png r.jpg r.bmp; do \"$1\" --body-length 54 \"$d/r.bin\" \"$d/$f\"; test -s \"$d/$f\"; done
      identify -format '%w' \"$d/r.png\" | grep -qx 384
      \"$1\" --info \"$d/r.bin\" > \"$d/info.txt\"
      grep -q 'moduł=' \"$d/info.txt\"; grep -q 'lfNarrowPaper' \"$d/info.txt\"; grep -q 'PARAGON FISKALNY' \"$d/info.txt\"
      if \"$1\" \"$d/r.bin\" \"$d/r.gif\"; then exit 1; fi; test ! -e \"$d/r.gif\"
      if \"$1\" --body-length 60 \"$d/r.bin\" \"$d/x.png\"; then exit 1; fi
      \"$1\" --help | grep -q -- --body-length"
      $<TARGET_FILE:kestra-streamgen> $<TARGET_FILE:trx-render>)
  set_tests_properties(render_cli_test PROPERTIES TIMEOUT 180)
  kestra_test_environment(render_cli_test)
  kestra_sanitized_test(render_cli_test trx-render kestra-streamgen)
endif()
