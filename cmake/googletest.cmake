# GoogleTest and GoogleMock: the installed package in a native build; in a cross
# build, compiled from Debian's googletest sources with the cross toolchain.
# Either way the tests link GTest::gtest, GTest::gtest_main, GTest::gmock.
if(CMAKE_CROSSCOMPILING)
  set(MORLO_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
  if(NOT EXISTS ${MORLO_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "no GoogleTest sources in ${MORLO_GOOGLETEST_SOURCE_DIR}: install googletest (bash scripts/setup.sh does)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${MORLO_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Third-party code builds with its own flags, not with our -Werror.
  foreach(target gtest gtest_main gmock gmock_main)
    set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS "")
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
