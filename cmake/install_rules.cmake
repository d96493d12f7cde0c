# What `cmake --install` puts where, below the prefix, and in which component
# (each Debian package takes one: runtime libpxkmorlo1, dev libpxkmorlo-dev,
# tool morlo):
#   lib/ (Linux)            runtime: libpxkmorlo.so.1.0.0 with its SONAME link libpxkmorlo.so.1;
#                           dev: the link libpxkmorlo.so, and libmorlosim with its links
#   bin/ and lib/ (Windows) pxkmorlo.dll and morlosim.dll; their import libraries and .def files
#   include/morlo/          dev: morlo.h, result_codes.h, clock_records.h, simboard.h
#   lib/pkgconfig/          dev: pxkmorlo.pc, morlosim.pc
#   lib/cmake/pxkmorlo/     dev: the CMake package: find_package(pxkmorlo) gives pxkmorlo::pxkmorlo
#                           (and pxkmorlo::morlosim when the simulated board was built)
#   share/morlo/examples/   dev: the C examples, a project of their own
#   bin/                    tool: the morlo tool
#   share/morlo/boards/     tool: the example boards (the installed morlo's default board is here)
#   share/man/man1/         tool: morlo.1
#   lib/python3/dist-packages/morlo/
#                           tool: the Python binding (where Debian's python3 looks)
#   share/doc/morlo/        tool: the licence, the changelog, the README and docs/ (the
#                           documents and the report schema, where the README's links point);
#                           dev: the two integration documents in docs/
include(CMakePackageConfigHelpers)

set(MORLO_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/pxkmorlo)
set(MORLO_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(MORLO_DATA_DIR ${CMAKE_INSTALL_DATADIR}/morlo)

set(MORLO_INSTALLED_LIBRARIES pxkmorlo)
if(TARGET morlosim)
  list(APPEND MORLO_INSTALLED_LIBRARIES morlosim)
endif()
install(TARGETS pxkmorlo EXPORT pxkmorloTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
if(TARGET morlosim)
  install(TARGETS morlosim EXPORT pxkmorloTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT dev
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/include/morlo/morlo.h ${PROJECT_SOURCE_DIR}/include/morlo/result_codes.h
  ${PROJECT_SOURCE_DIR}/include/morlo/clock_records.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/morlo COMPONENT dev)
if(MINGW)
  foreach(library ${MORLO_INSTALLED_LIBRARIES})
    install(FILES $<TARGET_FILE_DIR:${library}>/${library}.def DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
  endforeach()
endif()

if(TARGET morlosim)
  install(FILES ${PROJECT_SOURCE_DIR}/simboard/include/morlo/simboard.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/morlo
    COMPONENT dev)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${MORLO_DATA_DIR}/examples COMPONENT dev)
endif()
if(TARGET morlo)
  install(TARGETS morlo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/boards/ DESTINATION ${MORLO_DATA_DIR}/boards COMPONENT tool
    FILES_MATCHING PATTERN "*.toml")
  # The manual page, from the built tool's help (a native build runs it).
  if(NOT CMAKE_CROSSCOMPILING AND NOT WIN32)
    set(MORLO_MAN_PAGE ${PROJECT_BINARY_DIR}/man/morlo.1.gz)
    add_custom_command(OUTPUT ${MORLO_MAN_PAGE}
      COMMAND ${CMAKE_COMMAND} "-DTOOL=$<TARGET_FILE:morlo>" -DOUTPUT=${MORLO_MAN_PAGE} -DVERSION=${PROJECT_VERSION}
              -P ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
      DEPENDS morlo ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
      COMMENT "Writing the manual page morlo.1")
    add_custom_target(morlo_man_page ALL DEPENDS ${MORLO_MAN_PAGE})
    install(FILES ${MORLO_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
  endif()
endif()

# The documents, under docs/ beside the README whose links point there.
set(MORLO_INTEGRATOR_DOCS ${PROJECT_SOURCE_DIR}/docs/integration.md ${PROJECT_SOURCE_DIR}/docs/caller-contract.md)
file(GLOB MORLO_DOCS ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.json)
list(REMOVE_ITEM MORLO_DOCS ${MORLO_INTEGRATOR_DOCS})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT tool)
install(FILES ${MORLO_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT tool)
install(FILES ${MORLO_INTEGRATOR_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT dev)

# The CMake package.
install(EXPORT pxkmorloTargets NAMESPACE pxkmorlo:: DESTINATION ${MORLO_PACKAGE_DIR} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/pxkmorloConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/pxkmorloConfig.cmake INSTALL_DESTINATION ${MORLO_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/pxkmorloConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/pxkmorloConfig.cmake
  ${PROJECT_BINARY_DIR}/package/pxkmorloConfigVersion.cmake DESTINATION ${MORLO_PACKAGE_DIR} COMPONENT dev)

# pkg-config files that find the prefix from their own place, so an installed
# tree can be moved; a system install (prefix /usr) names /usr itself, so that
# pkg-config knows its include folder as the system's and gives no -I for it.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(MORLO_PKGCONFIG_PREFIX /usr)
else()
  file(RELATIVE_PATH MORLO_PKGCONFIG_TO_PREFIX /${MORLO_PKGCONFIG_DIR} /)
  set(MORLO_PKGCONFIG_PREFIX "\${pcfiledir}/${MORLO_PKGCONFIG_TO_PREFIX}")
endif()
foreach(library ${MORLO_INSTALLED_LIBRARIES})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${library}.pc.in ${PROJECT_BINARY_DIR}/package/${library}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/package/${library}.pc DESTINATION ${MORLO_PKGCONFIG_DIR} COMPONENT dev)
endforeach()
