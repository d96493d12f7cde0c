# Run by CPack after it made the Debian packages (CPACK_POST_BUILD_SCRIPTS):
# each package is unpacked and built again with dpkg-deb, so that
#   - the libraries' packages carry the ldconfig trigger alone (CPack also
#     writes postinst and postrm scripts that call ldconfig: dropped);
#   - every package's md5sums lists its files by their installed paths (CPack
#     lists the debug files of the -dbgsym packages by build paths);
#   - a -dbgsym package's doc folder is a link to its package's, which holds
#     the copyright file and the changelog (as Debian's own tools make it).
# CPACK_PACKAGE_FILES lists the packages.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.d?deb$")
    continue()
  endif()
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb -R ${package} ${tree} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -R ${package} ended with ${status}")
  endif()
  file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
  execute_process(COMMAND dpkg-deb -f ${package} Package OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(name MATCHES "^(.*)-dbgsym$")
    file(MAKE_DIRECTORY ${tree}/usr/share/doc)
    file(CREATE_LINK ${CMAKE_MATCH_1} ${tree}/usr/share/doc/${name} SYMBOLIC)
  endif()
  # md5sums of every file below the root, by the path it is installed at.
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/*)
  list(FILTER files EXCLUDE REGEX "^DEBIAN/")
  list(SORT files)
  set(sums "")
  foreach(file IN LISTS files)
    if(NOT IS_SYMLINK ${tree}/${file})
      file(MD5 ${tree}/${file} sum)
      string(APPEND sums "${sum}  ${file}\n")
    endif()
  endforeach()
  file(WRITE ${tree}/DEBIAN/md5sums "${sums}")
  file(CHMOD ${tree}/DEBIAN/md5sums PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b ${tree} ${package}
    RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -b ${package} ended with ${status}")
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
