# The rasteriser, barcodes and QR codes, the export module, the shared library
# TRXPrintoutRendering with its public C header, and the trx-render tool.
# Nothing of the workbench and no Qt: libpng, libjpeg, libqrencode, libharu, zlib, fmt.

set(_kestra_render_dir ${CMAKE_CURRENT_SOURCE_DIR})

# Internal library: the rasteriser and the export module. Also linked into the
# workbench for its "Zapisz do pliku..." export, so it stays free of any window.
kestra_library(rendering SOURCES
  ${_kestra_render_dir}/canvas.cpp
  ${_kestra_render_dir}/code128.cpp
  ${_kestra_render_dir}/image_writers.cpp
  ${_kestra_render_dir}/pdf_export.cpp
  ${_kestra_render_dir}/printout_export.cpp
  ${_kestra_render_dir}/qr_block.cpp
  ${_kestra_render_dir}/rasterizer.cpp
  ${_kestra_render_dir}/utf16.cpp
  DEPS PNG::PNG JPEG::JPEG PkgConfig::QRENCODE ZLIB::ZLIB HPDF::HPDF fmt::fmt
)
target_include_directories(kestra_rendering PUBLIC ${_kestra_render_dir}/include)
# Compiled hidden so that nothing of it leaks out of the shared library.
set_target_properties(kestra_rendering PROPERTIES POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
if(TARGET kestra_rendering_core)
  target_link_libraries(kestra_rendering PUBLIC kestra_rendering_core)
endif()

# The shared library: exactly RenderPNG, RenderPrintout and FreeAndNilOutput.
add_library(TRXPrintoutRendering SHARED ${_kestra_render_dir}/rendering_api.cpp)
target_link_libraries(TRXPrintoutRendering PRIVATE kestra_rendering)
target_include_directories(TRXPrintoutRendering PUBLIC
  $<BUILD_INTERFACE:${_kestra_render_dir}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_definitions(TRXPrintoutRendering PRIVATE TRX_RENDERING_BUILDING)
set_target_properties(TRXPrintoutRendering PROPERTIES
  C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  PUBLIC_HEADER ${_kestra_render_dir}/include/TRXPrintoutRendering.h
  LINK_DEPENDS ${_kestra_render_dir}/TRXPrintoutRendering.map)
target_link_options(TRXPrintoutRendering PRIVATE
  "LINKER:--exclude-libs,ALL"
  "LINKER:--version-script=${_kestra_render_dir}/TRXPrintoutRendering.map")
if(NOT KESTRA_BUILD_FUZZ)
  # The sanitizer runtimes of the fuzz build come with the executable.
  target_link_options(TRXPrintoutRendering PRIVATE "LINKER:--no-undefined")
endif()
kestra_warnings(TRXPrintoutRendering)

# trx-render: the library's renderer and export from the command line.
add_executable(trx-render ${_kestra_render_dir}/trx_render.cpp)
target_link_libraries(trx-render PRIVATE kestra_rendering CLI11::CLI11)
kestra_warnings(trx-render)

# pkg-config file and installation.
# The prefix is found from the .pc file's own place, so the installed tree can
# be moved (or installed with --prefix) and still be found.
set(_kestra_pc ${CMAKE_CURRENT_BINARY_DIR}/TRXPrintoutRendering.pc)
file(RELATIVE_PATH _kestra_pc_up /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" _kestra_pc_up "${_kestra_pc_up}")
file(CONFIGURE OUTPUT ${_kestra_pc} CONTENT
"prefix=\${pcfiledir}/${_kestra_pc_up}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}

Name: TRXPrintoutRendering
Description: Renders HALVERN printer printout record streams to PNG, PDF, JPEG and BMP
Version: ${PROJECT_VERSION}
Libs: -L\${libdir} -lTRXPrintoutRendering
Cflags: -I\${includedir}
" @ONLY)
install(TARGETS TRXPrintoutRendering EXPORT TRXPrintoutRenderingTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${_kestra_pc} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
install(TARGETS trx-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
