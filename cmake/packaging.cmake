# Packages made with CPack from what the install rules put in place:
#   Linux:   three Debian packages, one per install component: libpxkmorlo1
#            (the runtime library), libpxkmorlo-dev (headers, the .so link,
#            pkg-config and CMake files, the simulated-board library and the
#            examples) and morlo (the tool, its boards, its manual page and the
#            Python binding), each with its copyright file and changelog, its
#            binaries stripped and their debug symbols in -dbgsym packages, and
#            dependencies read from the binaries by dpkg-shlibdeps;
#   Windows: a zip for x64 (DLLs, import libraries, pxkmorlo.def, headers,
#            morlo.exe, boards).
# scripts/package.sh builds them from Release builds with Debian's build flags.
set(CPACK_PACKAGE_NAME morlo)
set(CPACK_PACKAGE_VENDOR "${MORLO_IDENTITY_COMPANY}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "the scan morlo library, its simulated board and the morlo tool")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x64)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian_finish.cmake)

include(CPack)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev tool)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "morlo developers <morlo-developers@example.org>")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# The generator splits each binary's debug symbols into the -dbgsym package
# (by build ID) and strips what it packages.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libpxkmorlo1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "scan library of a JTAG debug-probe stack
pxkmorlo programs and calibrates the test clock, measures the scan path and
brings IEEE 1149.7 adapters and targets up and down, through the two function
tables of the scan manager that loads it: a PropertySource for its
configuration and a ScanAdapter that drives the probe's scan controller.

This package holds the shared library libpxkmorlo.so.1.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libpxkmorlo-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_DEBIAN_DEV_DESCRIPTION "scan library of a JTAG debug-probe stack - development files
pxkmorlo programs and calibrates the test clock, measures the scan path and
brings IEEE 1149.7 adapters and targets up and down for a scan manager.

This package holds what a scan manager is built with: the C headers (with the
clock test record vocabulary), the libpxkmorlo.so link, pkg-config files and
the CMake package (find_package(pxkmorlo)), morlosim (a simulated board with a
C interface, to test a scan manager without hardware), the C examples and the
integration documents.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME morlo)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION electronics)
set(CPACK_COMPONENT_TOOL_DEPENDS runtime)
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "python3")
set(CPACK_DEBIAN_TOOL_DESCRIPTION "bring-up tool for JTAG scan paths and probes
morlo runs the pxkmorlo scan library against a board file and reports what it
found: the clock search, the chain of devices, the IEEE 1149.7 bring-up and
the library's identity, as text, JSON or an SVG picture. It drives the board
file's simulated scan controller or a remote_bitbang server, and serves a
simulated chain to remote_bitbang clients.

The package also holds the example boards and the Python binding of the
library (import morlo), with which a scan adapter can be written in Python.")

# The two packages with shared libraries: a shlibs file for the packages built
# on them, and the ldconfig trigger (no maintainer scripts).
set(MORLO_DEBIAN_DIR ${PROJECT_BINARY_DIR}/debian-files)
foreach(component runtime dev)
  file(MAKE_DIRECTORY ${MORLO_DEBIAN_DIR}/${component})
  file(WRITE ${MORLO_DEBIAN_DIR}/${component}/triggers "activate-noawait ldconfig\n")
endforeach()
file(WRITE ${MORLO_DEBIAN_DIR}/runtime/shlibs
  "libpxkmorlo ${PROJECT_VERSION_MAJOR} libpxkmorlo1 (>= ${PROJECT_VERSION})\n")
file(WRITE ${MORLO_DEBIAN_DIR}/dev/shlibs
  "libmorlosim ${PROJECT_VERSION_MAJOR} libpxkmorlo-dev (= ${PROJECT_VERSION})\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${MORLO_DEBIAN_DIR}/runtime/shlibs ${MORLO_DEBIAN_DIR}/runtime/triggers)
set(CPACK_DEBIAN_DEV_PACKAGE_CONTROL_EXTRA ${MORLO_DEBIAN_DIR}/dev/shlibs ${MORLO_DEBIAN_DIR}/dev/triggers)

# Each package's /usr/share/doc/<package>: the copyright file and the Debian
# changelog, compressed as Debian wants (gzip -9n).
set(MORLO_DEBIAN_DIR ${PROJECT_BINARY_DIR}/debian-files)
file(MAKE_DIRECTORY ${MORLO_DEBIAN_DIR})
# The copyright file in Debian's machine-readable form, with the licence text
# of LICENSE (its lines after the copyright line, a blank line written " .").
file(READ ${PROJECT_SOURCE_DIR}/LICENSE MORLO_LICENSE)
string(STRIP "${MORLO_LICENSE}" MORLO_LICENSE)
string(REPLACE "\n" ";" MORLO_LICENSE_LINES "${MORLO_LICENSE}")
list(GET MORLO_LICENSE_LINES 2 MORLO_COPYRIGHT_LINE)
string(REGEX REPLACE "^Copyright \\(c\\) " "" MORLO_COPYRIGHT_LINE "${MORLO_COPYRIGHT_LINE}")
list(SUBLIST MORLO_LICENSE_LINES 4 -1 MORLO_LICENSE_BODY)
set(MORLO_LICENSE_TEXT "")
foreach(line IN LISTS MORLO_LICENSE_BODY)
  if(line STREQUAL "")
    string(APPEND MORLO_LICENSE_TEXT " .\n")
  else()
    string(APPEND MORLO_LICENSE_TEXT " ${line}\n")
  endif()
endforeach()
file(WRITE ${MORLO_DEBIAN_DIR}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: morlo\n\n"
  "Files: *\n"
  "Copyright: ${MORLO_COPYRIGHT_LINE}\n"
  "License: Expat\n"
  "${MORLO_LICENSE_TEXT}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${MORLO_DEBIAN_DIR}/changelog COPYONLY)
execute_process(COMMAND gzip -9nf ${MORLO_DEBIAN_DIR}/changelog RESULT_VARIABLE MORLO_GZIP_STATUS)
if(NOT MORLO_GZIP_STATUS EQUAL 0)
  message(FATAL_ERROR "gzip could not compress the Debian changelog")
endif()
set(MORLO_DEBIAN_DOC_FILES ${MORLO_DEBIAN_DIR}/copyright ${MORLO_DEBIAN_DIR}/changelog.gz)
foreach(component runtime dev tool)
  string(TOUPPER ${component} upper)
  install(FILES ${MORLO_DEBIAN_DOC_FILES}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME} COMPONENT ${component}
    EXCLUDE_FROM_ALL)
endforeach()
# What lintian is told to accept, with the reason beside each line.
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/libpxkmorlo-dev.lintian-overrides.in
  ${MORLO_DEBIAN_DIR}/libpxkmorlo-dev.lintian-overrides @ONLY)
install(FILES ${MORLO_DEBIAN_DIR}/libpxkmorlo-dev.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME libpxkmorlo-dev COMPONENT dev EXCLUDE_FROM_ALL)

set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian_finish.cmake)

include(CPack)
