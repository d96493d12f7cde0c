# Packages made with CPack from what the install rules put in place:
#   Linux:   a Debian package (library, headers, tool, boards, CMake and
#            pkg-config files) whose dependencies dpkg-shlibdeps reads from the
#            binaries, so `apt install ./morlo_<version>_amd64.deb` pulls them in;
#   Windows: a zip for x64 (DLLs, import libraries, pxkmorlo.def, headers,
#            morlo.exe, boards).
# scripts/package.sh builds both.
set(CPACK_PACKAGE_NAME morlo)
set(CPACK_PACKAGE_VENDOR "${MORLO_IDENTITY_COMPANY}")
set(CPACK_PACKAGE_CONTACT "${MORLO_IDENTITY_COMPANY}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "the scan morlo library, its simulated board and the morlo tool")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "pxkmorlo is the scan morlo library of a JTAG debug-probe stack: it programs and calibrates the test clock, "
  "measures the scan path and brings IEEE 1149.7 adapters and targets up and down, through two function tables "
  "of the scan manager that loads it. The package also holds morlosim, a simulated board to test a scan "
  "manager against, and the morlo command-line tool with example boards.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # A shlibs file, and ldconfig run after install and removal, for the two shared libraries.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
endif()

include(CPack)
