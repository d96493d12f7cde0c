# Cross build for Windows x64 with Debian's mingw-w64 toolchain (posix threads
# variant: GoogleTest needs its std::thread and std::mutex).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MORLO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MORLO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MORLO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${MORLO_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MORLO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs carry their runtime inside them, so Wine finds no missing DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under the 64-bit Wine loader, which Debian's wine64 package
# keeps off PATH. Each build tree gets a Wine prefix of its own; no display, no
# debug chatter, and no offer to install Mono or Gecko that could wait on a dialog.
find_program(MORLO_WINE64_LOADER wine64
  PATHS /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine /usr/lib64/wine
  NO_DEFAULT_PATH)
if(NOT MORLO_WINE64_LOADER)
  find_program(MORLO_WINE64_LOADER wine64)
endif()
if(MORLO_WINE64_LOADER)
  set(MORLO_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  set(MORLO_WINE_ENVIRONMENT
    env -u DISPLAY
    WINEPREFIX=${MORLO_WINE_PREFIX}
    WINEDEBUG=-all
    "WINEDLLOVERRIDES=mscoree,mshtml=")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MORLO_WINE_ENVIRONMENT} ${MORLO_WINE64_LOADER})
endif()
