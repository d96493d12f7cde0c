# Writes what the morlo tool prints for one reference document, and with
# COMMITTED set compares it with the committed copy (cmake -P, so it works the
# same for the Linux program and for the Windows one under Wine).
#
#   TOOL       the command that starts morlo (with its emulator), parts joined by ^^
#   ARGS       its arguments, joined by ^^ (for example properties^^--markdown)
#   OUTPUT     the file to write
#   COMMITTED  when set: the committed document, which must equal OUTPUT
#
# Line ends are compared without carriage returns: a Windows program's
# standard output ends its lines with CR LF.

string(REPLACE "^^" ";" tool "${TOOL}")
string(REPLACE "^^" ";" args "${ARGS}")
execute_process(COMMAND ${tool} ${args} RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE err TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "morlo ${args} ended with ${status}: ${err}")
endif()
string(REPLACE "\r" "" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
if(COMMITTED)
  file(READ "${COMMITTED}" committed)
  string(REPLACE "\r" "" committed "${committed}")
  if(NOT committed STREQUAL text)
    message(FATAL_ERROR "${COMMITTED} differs from what `morlo ${args}` prints now (${OUTPUT}); "
                        "regenerate it with `cmake --build --preset linux --target morlo_update_docs`")
  endif()
endif()
