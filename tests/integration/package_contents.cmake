# Makes the platform's packages with CPack from a build and checks what they
# hold: the three Debian packages their files, links, dependencies, stripped
# binaries with -dbgsym packages beside them, and a clean lintian report; the
# Windows zip its DLLs, import libraries, .def, headers, tool and boards.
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
  # Three packages, each with its own files; the debug symbols apart.
  set(files_libpxkmorlo1
    "/libpxkmorlo\\.so\\.1\\.0\\.0\n" "/libpxkmorlo\\.so\\.1 -> libpxkmorlo\\.so\\.1\\.0\\.0\n"
    "/usr/share/doc/libpxkmorlo1/copyright\n" "/usr/share/doc/libpxkmorlo1/changelog\\.gz\n")
  set(files_libpxkmorlo-dev
    "/libpxkmorlo\\.so -> libpxkmorlo\\.so\\.1\n" "/libmorlosim\\.so\\.1 -> libmorlosim\\.so\\.1\\.0\\.0\n"
    "/usr/include/morlo/morlo\\.h\n" "/usr/include/morlo/result_codes\\.h\n" "/usr/include/morlo/clock_records\\.h\n"
    "/usr/include/morlo/simboard\\.h\n" "/pkgconfig/pxkmorlo\\.pc\n" "/cmake/pxkmorlo/pxkmorloConfig\\.cmake\n"
    "/usr/share/morlo/examples/CMakeLists\\.txt\n" "/usr/share/doc/morlo/docs/caller-contract\\.md\n"
    "/usr/share/doc/libpxkmorlo-dev/copyright\n")
  set(files_morlo
    " \\./usr/bin/morlo\n" "/usr/share/morlo/boards/default\\.toml\n" "/usr/share/man/man1/morlo\\.1\\.gz\n"
    "/usr/share/doc/morlo/README\\.md\n" "/usr/share/doc/morlo/docs/report\\.schema\\.json\n"
    "/usr/share/doc/morlo/copyright\n" "/usr/share/doc/morlo/changelog\\.gz\n"
    "/usr/lib/python3/dist-packages/morlo/__init__\\.py\n" "/usr/lib/python3/dist-packages/morlo/_vocabulary\\.py\n"
    "/usr/share/doc/morlo/examples/rbb_adapter\\.py\n")
  set(unwanted_libpxkmorlo1 "/include/" "/libpxkmorlo\\.so -> " "/bin/")
  set(unwanted_libpxkmorlo-dev "/libpxkmorlo\\.so\\.1\\.0\\.0\n" "/bin/")
  set(unwanted_morlo "/include/" "\\.so")
  set(packages)
  foreach(name libpxkmorlo1 libpxkmorlo-dev morlo)
    file(GLOB package ${WORK_DIR}/${name}_*_amd64.deb)
    file(GLOB symbols ${WORK_DIR}/${name}-dbgsym_*_amd64.ddeb)
    if(NOT package OR NOT symbols)
      message(FATAL_ERROR "no ${name} package with its -dbgsym package in ${WORK_DIR}")
    endif()
    list(APPEND packages ${package})
    run(dpkg-deb -c ${package})
    expect("${run_output}" "files of ${name}" ${files_${name}})
    foreach(pattern IN LISTS unwanted_${name})
      if(run_output MATCHES "${pattern}")
        message(FATAL_ERROR "${name} holds '${pattern}', which belongs to another package:\n${run_output}")
      endif()
    endforeach()
    # Stripped: no debug section left in the package's binaries.
    run(dpkg-deb -x ${package} ${WORK_DIR}/tree-${name})
    file(GLOB_RECURSE binaries ${WORK_DIR}/tree-${name}/usr/bin/* ${WORK_DIR}/tree-${name}/usr/lib/*.so.*.*)
    foreach(binary IN LISTS binaries)
      run(readelf -S ${binary})
      if(run_output MATCHES "\\.debug_info")
        message(FATAL_ERROR "${binary} of ${name} is not stripped")
      endif()
    endforeach()
  endforeach()
  foreach(field "libpxkmorlo1^^Section: libs^^Depends: [^\n]*libc6"
                "libpxkmorlo-dev^^Section: libdevel^^Depends: [^\n]*libpxkmorlo1 \\(= "
                "morlo^^Section: electronics^^Depends: [^\n]*libpxkmorlo1 \\(= ^^Depends: [^\n]*libstdc\\+\\+6^^Depends: [^\n]*python3")
    string(REPLACE "^^" ";" field "${field}")
    list(POP_FRONT field name)
    file(GLOB package ${WORK_DIR}/${name}_*_amd64.deb)
    run(dpkg-deb -f ${package} Package Section Depends Maintainer Description)
    expect("${run_output}" "fields of ${name}" "Package: ${name}\n" "Maintainer: [^<\n]+ <[^@>]+@[^>]+>" ${field})
  endforeach()
  # The shared libraries are registered with the dynamic linker by trigger,
  # and the packages build on them through their shlibs files.
  file(GLOB package ${WORK_DIR}/libpxkmorlo1_*_amd64.deb)
  run(dpkg-deb -I ${package} triggers shlibs)
  expect("${run_output}" "control files of libpxkmorlo1" "activate-noawait ldconfig" "libpxkmorlo 1 libpxkmorlo1")
  # Debian's own checker: no error, no warning. This build installs into lib/
  # (its prefix is not /usr), so lintian's one complaint about a library folder
  # that is not the multiarch one is left out here; scripts/package.sh builds
  # the packages for /usr and runs lintian without exceptions.
  run(lintian --fail-on error,warning --suppress-tags pkg-config-unavailable-for-cross-compilation ${packages})
  message(STATUS "lintian: ${run_output}")
  set(package "${packages}")
else()
  file(GLOB package ${WORK_DIR}/*.zip)
  run(${CMAKE_COMMAND} -E tar tf ${package})
  expect("${run_output}" files
    "/bin/pxkmorlo\\.dll\n" "/bin/morlosim\\.dll\n" "/bin/morlo\\.exe\n" "/lib/libpxkmorlo\\.dll\\.a\n"
    "/lib/libmorlosim\\.dll\\.a\n" "/lib/pxkmorlo\\.def\n" "/include/morlo/morlo\\.h\n" "/include/morlo/simboard\\.h\n"
    "/share/morlo/boards/default\\.toml\n" "/lib/cmake/pxkmorlo/pxkmorloConfig\\.cmake\n")
endif()
message(STATUS "${package}: complete")
