# What every shared library of the project shares: the SONAME
# lib<name>.so.<major> with the usual links (a new major version is a new
# interface); on Windows the plain name <name>.dll, carrying its C and C++
# runtimes so that it needs only Windows' own DLLs, and a <name>.def of its
# exports beside it for toolchains that make their own import library.
function(morlo_shared_library target)
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}
    SOVERSION ${PROJECT_VERSION_MAJOR})
  if(WIN32)
    set_target_properties(${target} PROPERTIES PREFIX "")
  endif()
  if(MINGW)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
      -Wl,--output-def,$<TARGET_FILE_DIR:${target}>/${target}.def)
  endif()
endfunction()
