# What `cmake --install` puts where, below the prefix:
#   include/morlo/          morlo.h, result_codes.h, clock_records.h, simboard.h
#   lib/ (Linux)            libpxkmorlo.so.1.0.0 with its SONAME link libpxkmorlo.so.1 and
#                           libpxkmorlo.so; the same for libmorlosim
#   bin/ and lib/ (Windows) pxkmorlo.dll and morlosim.dll; their import libraries and .def files
#   bin/                    the morlo tool
#   share/morlo/boards/     the example boards (the installed morlo's default board is here)
#   share/morlo/examples/   the C examples, a project of their own
#   share/doc/morlo/        the licence, the changelog, the README and the integration notes
#   lib/pkgconfig/          pxkmorlo.pc, morlosim.pc
#   lib/cmake/pxkmorlo/     the CMake package: find_package(pxkmorlo) gives pxkmorlo::pxkmorlo
#                           (and pxkmorlo::morlosim when the simulated board was built)
include(CMakePackageConfigHelpers)

set(MORLO_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/pxkmorlo)
set(MORLO_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(MORLO_DATA_DIR ${CMAKE_INSTALL_DATADIR}/morlo)

set(MORLO_INSTALLED_LIBRARIES pxkmorlo)
if(TARGET morlosim)
  list(APPEND MORLO_INSTALLED_LIBRARIES morlosim)
endif()
install(TARGETS ${MORLO_INSTALLED_LIBRARIES} EXPORT pxkmorloTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/morlo/morlo.h ${PROJECT_SOURCE_DIR}/include/morlo/result_codes.h
  ${PROJECT_SOURCE_DIR}/include/morlo/clock_records.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/morlo)
if(MINGW)
  foreach(library ${MORLO_INSTALLED_LIBRARIES})
    install(FILES $<TARGET_FILE_DIR:${library}>/${library}.def DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endforeach()
endif()

if(TARGET morlosim)
  install(FILES ${PROJECT_SOURCE_DIR}/simboard/include/morlo/simboard.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/morlo)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${MORLO_DATA_DIR}/examples)
endif()
if(TARGET morlo)
  install(TARGETS morlo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/boards/ DESTINATION ${MORLO_DATA_DIR}/boards FILES_MATCHING PATTERN "*.toml")
endif()

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/README.md
  ${PROJECT_SOURCE_DIR}/docs/integration.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The CMake package.
install(EXPORT pxkmorloTargets NAMESPACE pxkmorlo:: DESTINATION ${MORLO_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/pxkmorloConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/pxkmorloConfig.cmake INSTALL_DESTINATION ${MORLO_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/pxkmorloConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/pxkmorloConfig.cmake
  ${PROJECT_BINARY_DIR}/package/pxkmorloConfigVersion.cmake DESTINATION ${MORLO_PACKAGE_DIR})

# pkg-config files that find the prefix from their own place, so an installed
# tree can be moved.
file(RELATIVE_PATH MORLO_PKGCONFIG_TO_PREFIX /${MORLO_PKGCONFIG_DIR} /)
foreach(library ${MORLO_INSTALLED_LIBRARIES})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${library}.pc.in ${PROJECT_BINARY_DIR}/package/${library}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/package/${library}.pc DESTINATION ${MORLO_PKGCONFIG_DIR})
endforeach()
