# Header-only libraries of the host side and the tool: toml++ (board files),
# CLI11 (command line) and nlohmann/json (JSON reports), from Debian packages.
#
# Their headers live in /usr/include. A cross build must not search that folder
# before mingw's own headers, so the three libraries are copied into a folder of
# the build tree and reached through the INTERFACE target
# morlo_third_party_headers, the same way in every build. toml++ is used
# header-only on purpose: Debian's CMake and pkg-config files for it select the
# shared library, which the Windows build does not have.

set(MORLO_THIRD_PARTY_INCLUDE ${CMAKE_BINARY_DIR}/third_party/include)

# name: the folder under include/; header: a file inside it; package: its Debian package.
function(morlo_stage_headers name header package)
  find_path(MORLO_${name}_ROOT ${name}/${header}
    PATHS /usr/include /usr/local/include
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT MORLO_${name}_ROOT)
    message(FATAL_ERROR "${name}/${header} not found: install ${package} (bash scripts/setup.sh does)")
  endif()
  file(COPY ${MORLO_${name}_ROOT}/${name} DESTINATION ${MORLO_THIRD_PARTY_INCLUDE})
endfunction()

morlo_stage_headers(toml++ toml.h libtomlplusplus-dev)
morlo_stage_headers(CLI CLI.hpp libcli11-dev)
morlo_stage_headers(nlohmann json.hpp nlohmann-json3-dev)

add_library(morlo_third_party_headers INTERFACE)
target_include_directories(morlo_third_party_headers SYSTEM INTERFACE ${MORLO_THIRD_PARTY_INCLUDE})
target_compile_definitions(morlo_third_party_headers INTERFACE TOML_HEADER_ONLY=1)
