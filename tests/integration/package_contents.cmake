# Makes the platform's package with CPack from a build and checks what it holds:
# the Debian package its files, links and dependencies; the Windows zip its
# DLLs, import libraries, .def, headers, tool and boards.
#
#   BUILD_DIR  the build (its CPackConfig.cmake)   WORK_DIR  an empty folder is made here
#   GENERATOR  DEB or ZIP

file(REMOVE_RECURSE ${WORK_DIR})
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "${shown}\nended with ${status}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()
function(expect listing what)
  foreach(pattern IN LISTS ARGN)
    if(NOT listing MATCHES "${pattern}")
      message(FATAL_ERROR "the package's ${what} lack '${pattern}':\n${listing}")
    endif()
  endforeach()
endfunction()

run(cpack -G ${GENERATOR} --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR})
if(GENERATOR STREQUAL "DEB")
  file(GLOB package ${WORK_DIR}/*.deb)
  run(dpkg-deb -c ${package})
  expect("${run_output}" files
    " ./usr/bin/morlo\n"
    "/libpxkmorlo\\.so\\.1\\.0\\.0\n" "/libpxkmorlo\\.so\\.1 -> libpxkmorlo\\.so\\.1\\.0\\.0\n"
    "/libpxkmorlo\\.so -> libpxkmorlo\\.so\\.1\n" "/libmorlosim\\.so\\.1 -> libmorlosim\\.so\\.1\\.0\\.0\n"
    "/usr/include/morlo/morlo\\.h\n" "/usr/include/morlo/result_codes\\.h\n" "/usr/include/morlo/simboard\\.h\n"
    "/usr/share/morlo/boards/default\\.toml\n" "/pkgconfig/pxkmorlo\\.pc\n" "/cmake/pxkmorlo/pxkmorloConfig\\.cmake\n")
  run(dpkg-deb -f ${package} Package Version Architecture Depends)
  expect("${run_output}" fields "Package: morlo" "Architecture: amd64" "Depends: [^\n]*libc6"
    "Depends: [^\n]*libstdc\\+\\+6")
  # The shared libraries are registered with the dynamic linker on install.
  run(dpkg-deb -I ${package} postinst)
  expect("${run_output}" "postinst" "ldconfig")
else()
  file(GLOB package ${WORK_DIR}/*.zip)
  run(${CMAKE_COMMAND} -E tar tf ${package})
  expect("${run_output}" files
    "/bin/pxkmorlo\\.dll\n" "/bin/morlosim\\.dll\n" "/bin/morlo\\.exe\n" "/lib/libpxkmorlo\\.dll\\.a\n"
    "/lib/libmorlosim\\.dll\\.a\n" "/lib/pxkmorlo\\.def\n" "/include/morlo/morlo\\.h\n" "/include/morlo/simboard\\.h\n"
    "/share/morlo/boards/default\\.toml\n" "/lib/cmake/pxkmorlo/pxkmorloConfig\\.cmake\n")
endif()
message(STATUS "${package}: complete")
