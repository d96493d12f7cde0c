# Creates the build's Wine prefix once, at configure time, so the first test
# programs (and the test discovery that runs while building) do not race to
# create it, and so a slow first start happens here rather than inside a test
# timeout.
if(MORLO_WINE_PREFIX AND NOT EXISTS ${MORLO_WINE_PREFIX}/system.reg)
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
