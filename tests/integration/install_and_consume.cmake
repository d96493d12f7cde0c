# Installs a build into a fresh prefix and uses the installed tree the way an
# integrator does (cmake -P, the same for the Linux build and for the Windows
# one under Wine):
#   - the installed files are where they belong (links and SONAME on Linux;
#     DLL, import library and .def on Windows);
#   - the installed examples, a project of their own, find the library with
#     find_package(pxkmorlo), build, and run against the installed
#     simulated-board library and the installed default board;
#   - the same sources build with the flags pkg-config gives, and run;
#   - the installed morlo runs `connect` with its installed default board;
#   - (Linux) the manual page and the documents are in place, and
#     `import morlo` from the installed tree loads the installed library.
#
#   BUILD_DIR   the build to install        WORK_DIR  an empty folder is made here
#   GENERATOR   CMake generator             CC        C compiler for the pkg-config build
#   LIBDIR      the install's lib folder    WINDOWS   ON for the Windows build
#   TOOLCHAIN   (Windows) toolchain file    EMULATOR  (Windows) runs a program; parts joined by ^^

foreach(name BUILD_DIR WORK_DIR GENERATOR CC LIBDIR)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "install_and_consume.cmake needs -D${name}=...")
  endif()
endforeach()
string(REPLACE "^^" ";" emulator "${EMULATOR}")
set(prefix ${WORK_DIR}/prefix)
set(consumer ${WORK_DIR}/consumer)

# Runs a command; it must end with status 0 and its output must match every pattern given after EXPECT.
function(run)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "COMMAND;EXPECT")
  execute_process(COMMAND ${arg_COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
    TIMEOUT 300)
  string(REPLACE ";" " " shown "${arg_COMMAND}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${shown}\nended with ${status}\n--- stdout ---\n${out}\n--- stderr ---\n${err}")
  endif()
  foreach(pattern IN LISTS arg_EXPECT)
    if(NOT "${out}${err}" MATCHES "${pattern}")
      message(FATAL_ERROR "${shown}\nno match for '${pattern}'\n--- stdout ---\n${out}\n--- stderr ---\n${err}")
    endif()
  endforeach()
  message(STATUS "ok: ${shown}")
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_files)
  foreach(file IN LISTS ARGN)
    if(NOT EXISTS ${prefix}/${file})
      message(FATAL_ERROR "the install lacks ${file}")
    endif()
  endforeach()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
run(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

expect_files(include/morlo/morlo.h include/morlo/result_codes.h include/morlo/clock_records.h include/morlo/simboard.h
  share/morlo/boards/default.toml share/morlo/examples/CMakeLists.txt
  ${LIBDIR}/cmake/pxkmorlo/pxkmorloConfig.cmake ${LIBDIR}/cmake/pxkmorlo/pxkmorloConfigVersion.cmake
  ${LIBDIR}/pkgconfig/pxkmorlo.pc ${LIBDIR}/pkgconfig/morlosim.pc)
if(WINDOWS)
  expect_files(bin/pxkmorlo.dll bin/morlosim.dll bin/morlo.exe ${LIBDIR}/libpxkmorlo.dll.a
    ${LIBDIR}/libmorlosim.dll.a ${LIBDIR}/pxkmorlo.def ${LIBDIR}/morlosim.def)
  set(library ${prefix}/bin/pxkmorlo.dll)
  set(tool ${prefix}/bin/morlo.exe)
  set(exe .exe)
  # Installed programs find the DLLs in bin/, as a user's PATH would.
  set(runner ${CMAKE_COMMAND} -E env "WINEPATH=${prefix}/bin" ${emulator})
else()
  # The real file, the SONAME link and the link a linker looks for.
  foreach(name pxkmorlo morlosim)
    expect_files(${LIBDIR}/lib${name}.so.1.0.0)
    foreach(link_and_target "lib${name}.so.1;lib${name}.so.1.0.0" "lib${name}.so;lib${name}.so.1")
      list(GET link_and_target 0 link)
      list(GET link_and_target 1 wanted)
      file(READ_SYMLINK ${prefix}/${LIBDIR}/${link} target)
      if(NOT target STREQUAL wanted)
        message(FATAL_ERROR "${LIBDIR}/${link} points to '${target}', expected ${wanted}")
      endif()
    endforeach()
  endforeach()
  run(COMMAND readelf -d ${prefix}/${LIBDIR}/libpxkmorlo.so.1.0.0 EXPECT "SONAME.*\\[libpxkmorlo\\.so\\.1\\]")
  set(library ${prefix}/${LIBDIR}/libpxkmorlo.so.1)
  set(tool ${prefix}/bin/morlo)
  set(exe "")
  set(runner ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${prefix}/${LIBDIR}")
endif()
set(board ${prefix}/share/morlo/boards/default.toml)
set(connected "library: scan morlo [0-9.]+" "open: code 0 " "connect: code 0 \\(success\\)"
  "first retreat try at \\([0-9]+,[0-9]+\\) [0-9.]+ MHz: pass")

# The installed examples as a consumer project of their own.
set(find_it -DCMAKE_PREFIX_PATH=${prefix})
if(TOOLCHAIN)
  # A cross build searches packages only below its find root (the toolchain's
  # sysroot), so the package folder is named directly.
  set(find_it -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -Dpxkmorlo_DIR=${prefix}/${LIBDIR}/cmake/pxkmorlo)
endif()
run(COMMAND ${CMAKE_COMMAND} -S ${prefix}/share/morlo/examples -B ${consumer} -G ${GENERATOR} ${find_it})
run(COMMAND ${CMAKE_COMMAND} --build ${consumer})
run(COMMAND ${runner} ${consumer}/scan_manager${exe} ${library} ${board} EXPECT ${connected})
run(COMMAND ${runner} ${consumer}/identity${exe} EXPECT "agrees with the header")

# The same sources built with what pkg-config says.
set(pkg_config ${CMAKE_COMMAND} -E env --unset=PKG_CONFIG_PATH "PKG_CONFIG_LIBDIR=${prefix}/${LIBDIR}/pkgconfig"
  pkg-config)
run(COMMAND ${pkg_config} --modversion morlosim EXPECT "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+")
foreach(module pxkmorlo morlosim)
  run(COMMAND ${pkg_config} --cflags --libs ${module})
  string(STRIP "${run_output}" flags)
  separate_arguments(flags_${module} UNIX_COMMAND "${flags}")
endforeach()
set(examples ${prefix}/share/morlo/examples)
if(WINDOWS)
  set(loader ${examples}/load_library_windows.c)
  set(system_libraries)
else()
  set(loader ${examples}/load_library_posix.c)
  set(system_libraries -ldl)
endif()
run(COMMAND ${CC} -std=c99 -Wall -Wextra -Werror -o ${WORK_DIR}/pc_scan_manager${exe} ${examples}/scan_manager.c
  ${examples}/clock_records.c ${examples}/version_check.c ${examples}/load_library_common.c ${loader}
  ${flags_morlosim} ${system_libraries})
run(COMMAND ${CC} -std=c99 -Wall -Wextra -Werror -o ${WORK_DIR}/pc_identity${exe} ${examples}/identity.c
  ${examples}/version_check.c ${flags_pxkmorlo})
run(COMMAND ${runner} ${WORK_DIR}/pc_scan_manager${exe} ${library} ${board} EXPECT ${connected})
run(COMMAND ${runner} ${WORK_DIR}/pc_identity${exe} EXPECT "agrees with the header")

# The installed tool finds the installed library and its installed default board.
get_filename_component(library_name ${library} NAME)
string(REPLACE "." "\\." library_name "${library_name}")
run(COMMAND ${emulator} ${tool} connect EXPECT "board +[^\n]*prefix.share.morlo.boards.default\\.toml"
  "library +[^\n]*prefix[^\n]*${library_name}" "slot 2 ConnectScanPath +code 0: success")

# Linux: the manual page, the documents beside the README, and the Python
# binding, which finds the installed library from its own folder.
if(NOT WINDOWS)
  expect_files(share/man/man1/morlo.1.gz share/doc/morlo/README.md share/doc/morlo/docs/integration.md
    share/doc/morlo/docs/caller-contract.md share/doc/morlo/docs/report.schema.json
    lib/python3/dist-packages/morlo/__init__.py lib/python3/dist-packages/morlo/_vocabulary.py)
  find_program(python3 NAMES python3 REQUIRED)
  run(COMMAND ${CMAKE_COMMAND} -E env "PYTHONPATH=${prefix}/lib/python3/dist-packages" PYTHONDONTWRITEBYTECODE=1
    ${python3} -c "import morlo; l = morlo.Library(); print(l.path); print(' '.join(l.identity()[4:8]))"
    EXPECT "prefix/${LIBDIR}/libpxkmorlo\\.so\\.1\n[0-9]+ [0-9]+ [0-9]+ [0-9]+\n")
endif()
