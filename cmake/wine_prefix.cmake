# The Windows tests run under Wine through CMAKE_CROSSCOMPILING_EMULATOR (set by
# the toolchain file). The build's Wine prefix is created here, once, at
# configure time, so that the first test programs (and the test discovery that
# runs while building) do not race to create it, and a slow first start of Wine
# happens here rather than inside a test's timeout.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR OR NOT MORLO_WINE_PREFIX)
  message(FATAL_ERROR "the Windows tests run under Wine, but its 64-bit loader was not found: "
    "install wine64 (bash scripts/setup.sh does), or configure with -DMORLO_BUILD_TESTS=OFF")
endif()
if(NOT EXISTS ${MORLO_WINE_PREFIX}/system.reg)
  message(STATUS "Creating the Wine prefix ${MORLO_WINE_PREFIX}")
  execute_process(
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot -i
    RESULT_VARIABLE wineboot_result
    OUTPUT_QUIET ERROR_QUIET
    TIMEOUT 600)
  if(NOT EXISTS ${MORLO_WINE_PREFIX}/system.reg)
    message(FATAL_ERROR "Wine could not create ${MORLO_WINE_PREFIX} (wineboot: ${wineboot_result})")
  endif()
endif()
