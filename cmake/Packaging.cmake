# What `cmake --install` puts around the programs and the rendering library
# (the library's CMake package, the desktop entry and icon, manual pages, the
# Debian documents) and the Debian package built from this build tree with
# `cpack -G DEB` (docs/packaging.md). The programs' own install() lines stay
# beside their targets in src/.

include(CMakePackageConfigHelpers)

set(_kestra_packaging_src ${PROJECT_SOURCE_DIR}/packaging)
set(_kestra_packaging_bin ${PROJECT_BINARY_DIR}/packaging)

# find_package(TRXPrintoutRendering): the imported target
# TRXPrintoutRendering::TRXPrintoutRendering, found relative to the package's
# own folder so that any prefix works.
set(_kestra_cmake_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/TRXPrintoutRendering)
install(EXPORT TRXPrintoutRenderingTargets NAMESPACE TRXPrintoutRendering::
        DESTINATION ${_kestra_cmake_package_dir})
configure_package_config_file(${_kestra_packaging_src}/TRXPrintoutRenderingConfig.cmake.in
  ${_kestra_packaging_bin}/TRXPrintoutRenderingConfig.cmake
  INSTALL_DESTINATION ${_kestra_cmake_package_dir})
write_basic_package_version_file(${_kestra_packaging_bin}/TRXPrintoutRenderingConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${_kestra_packaging_bin}/TRXPrintoutRenderingConfig.cmake
              ${_kestra_packaging_bin}/TRXPrintoutRenderingConfigVersion.cmake
        DESTINATION ${_kestra_cmake_package_dir})

# The desktop menu entry and our icon.
install(FILES ${_kestra_packaging_src}/kestrapl.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_kestra_packaging_src}/kestrapl.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Wireshark loads Lua dissectors from its global plug-in folder by itself.
if(CMAKE_LIBRARY_ARCHITECTURE)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/wireshark/halvern.lua
          DESTINATION lib/${CMAKE_LIBRARY_ARCHITECTURE}/wireshark/plugins)
endif()

# Manual pages, made from each program's --help when the programs are built
# (help2man runs them, without a display), and the Debian documents.
set(_kestra_generated "")
find_program(KESTRA_HELP2MAN help2man)
find_program(KESTRA_GZIP gzip)
# Instrumented programs (sanitizer and fuzz trees) are never packaged.
if(KESTRA_HELP2MAN AND KESTRA_GZIP AND NOT KESTRA_SANITIZE AND NOT KESTRA_BUILD_FUZZ)
  file(MAKE_DIRECTORY ${_kestra_packaging_bin}/man)
  function(_kestra_man_page program summary)
    if(NOT TARGET ${program})
      return()
    endif()
    set(page ${_kestra_packaging_bin}/man/${program}.1)
    # Run through PATH so that the usage names the program, not its build path;
    # defaults that name the user's folders are shown as placeholders, not as
    # the build machine's.
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_CONFIG_HOME --unset=DISPLAY
              --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
              "PATH=$<TARGET_FILE_DIR:${program}>:/usr/bin:/bin" LC_ALL=C.UTF-8 "HOME=~"
              "KESTRA_HUB_SOCKET=$XDG_RUNTIME_DIR/kestra-hub.sock"
              ${KESTRA_HELP2MAN} --no-info --no-discard-stderr --section=1 --locale=C.UTF-8
              --version-string=${PROJECT_VERSION} --name=${summary} --output=${page} ${program}
      COMMAND ${KESTRA_GZIP} -9nf ${page}
      DEPENDS ${program}
      COMMENT "Manual page of ${program}"
      VERBATIM)
    set(_kestra_generated ${_kestra_generated} ${page}.gz PARENT_SCOPE)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endfunction()
  _kestra_man_page(KestraPL "service and diagnostics workbench for HALVERN fiscal printers")
  _kestra_man_page(kestra-cli "drive a HALVERN fiscal printer from the command line")
  _kestra_man_page(kestra-emu "HALVERN fiscal printer emulator on TCP and a pseudo-terminal")
  _kestra_man_page(kestra-hub "share serial lines between programs as numbered channels")
  _kestra_man_page(trx-render "render a printout record stream to PDF, PNG, JPEG or BMP")
else()
  message(STATUS "help2man or gzip not found: no manual pages (scripts/deps.sh installs help2man)")
endif()
if(KESTRA_GZIP)
  add_custom_command(OUTPUT ${_kestra_packaging_bin}/changelog.gz
    COMMAND ${KESTRA_GZIP} -9nc ${_kestra_packaging_src}/changelog > ${_kestra_packaging_bin}/changelog.gz
    DEPENDS ${_kestra_packaging_src}/changelog
    VERBATIM)
  list(APPEND _kestra_generated ${_kestra_packaging_bin}/changelog.gz)
  install(FILES ${_kestra_packaging_bin}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${_kestra_packaging_src}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
add_custom_target(kestra_packaging_files ALL DEPENDS ${_kestra_generated})

# The Debian package: `cpack -G DEB` in the build tree packs what is built
# there (nothing is rebuilt), installed under /usr, stripped.
set(CPACK_PACKAGE_NAME kestra)
set(CPACK_PACKAGE_VENDOR "Kestra workbench developers")
set(CPACK_PACKAGE_CONTACT "Kestra workbench developers <kestra@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service workbench for HALVERN fiscal printers")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Kestra programs, tests and diagnoses HALVERN fiscal printers and cash"
  "registers over a serial line, a USB-serial adapter, TCP/IP or a shared"
  "line hub. It contains the KestraPL workbench, the printer emulator"
  "kestra-emu, the command-line controller kestra-cli, the line hub"
  "kestra-hub, the printout renderer trx-render and the TRXPrintoutRendering"
  "library with its C header, pkg-config file and CMake package.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link, found by dpkg-shlibdeps; what they load by
# name at run time is listed by hand: Qt's window-system plug-ins, and the
# Polish texts of Qt's own dialogs and a font, wanted but not required.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tshark | wireshark")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The library's folder is a system one: the linker cache is refreshed by trigger.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_kestra_packaging_src}/triggers)
# cpack packs what the build tree holds; it does not build the whole tree first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
include(CPack)
