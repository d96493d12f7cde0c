# A build of the library alone (tool and tests off) asks for nothing but a
# C++17 compiler and CMake: it configures without looking for the tool's
# third-party headers and without a C compiler, builds, and installs the
# library, its headers and its CMake and pkg-config files and nothing else.
#
#   SOURCE_DIR  the morlo sources    WORK_DIR   an empty folder is made here
#   GENERATOR   CMake generator      LIBDIR     the install's lib folder

set(build ${WORK_DIR}/build)
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "${shown}\nended with ${status}\n${out}\n${err}")
  endif()
endfunction()

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
  -DMORLO_BUILD_TOOL=OFF -DMORLO_BUILD_TESTS=OFF -DMORLO_BUILD_BENCH=OFF)
file(READ ${build}/CMakeCache.txt cache)
foreach(unwanted "MORLO_toml\\+\\+_ROOT" "MORLO_CLI_ROOT" "MORLO_nlohmann_ROOT" "CMAKE_C_COMPILER:")
  if(cache MATCHES "${unwanted}")
    message(FATAL_ERROR "the library-only configure looked for ${unwanted}")
  endif()
endforeach()
if(EXISTS ${build}/third_party)
  message(FATAL_ERROR "the library-only configure staged the third-party headers")
endif()

include(ProcessorCount)
ProcessorCount(cores)
run(${CMAKE_COMMAND} --build ${build} --parallel ${cores})
run(${CMAKE_COMMAND} --install ${build} --prefix ${prefix})
foreach(file include/morlo/morlo.h include/morlo/result_codes.h ${LIBDIR}/libpxkmorlo.so.1
    ${LIBDIR}/cmake/pxkmorlo/pxkmorloConfig.cmake ${LIBDIR}/pkgconfig/pxkmorlo.pc)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the library-only install lacks ${file}")
  endif()
endforeach()
foreach(file bin/morlo include/morlo/simboard.h ${LIBDIR}/pkgconfig/morlosim.pc share/morlo/boards)
  if(EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the library-only install holds ${file}, which belongs to the tool or the simulated board")
  endif()
endforeach()
message(STATUS "library-only build: configured, built and installed with C++ alone")
