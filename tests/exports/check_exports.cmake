# Checks that a built library exports exactly the six entries, by name (or,
# with EXPECTED, exactly the names given there, joined by ^^).
#
#   cmake -DLIBRARY=<file> -DFORMAT=elf|pe|def -DLISTER=<nm or objdump> -P check_exports.cmake
#
# elf: the defined symbols of the dynamic symbol table (nm -D --defined-only).
# pe:  the name table of the export directory (objdump -p).
# def: the EXPORTS section of a module-definition file (LISTER is not used).

if(EXPECTED)
  string(REPLACE "^^" ";" expected "${EXPECTED}")
else()
  set(expected
    MRL_CreateHandle MRL_CreateInterface MRL_CreateProperty
    MRL_DeleteHandle MRL_DeleteInterface MRL_DeleteProperty)
endif()

foreach(argument LIBRARY FORMAT LISTER)
  if(NOT DEFINED ${argument})
    message(FATAL_ERROR "check_exports.cmake needs -D${argument}=...")
  endif()
endforeach()
if(NOT EXISTS "${LIBRARY}")
  message(FATAL_ERROR "${LIBRARY} does not exist")
endif()

if(FORMAT STREQUAL "elf")
  set(command ${LISTER} -D --defined-only "${LIBRARY}")
elseif(FORMAT STREQUAL "pe")
  set(command ${LISTER} -p "${LIBRARY}")
elseif(FORMAT STREQUAL "def")
  set(command ${CMAKE_COMMAND} -E cat "${LIBRARY}")
else()
  message(FATAL_ERROR "unknown FORMAT '${FORMAT}' (elf, pe or def)")
endif()

execute_process(COMMAND ${command}
  RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${command} failed (${result}): ${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")

set(exported)
if(FORMAT STREQUAL "def")
  # "EXPORTS", then one "    <name> @<ordinal>" line per export.
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_]*)([ \t]+@[0-9]+)?[ \t]*$")
      list(APPEND exported "${CMAKE_MATCH_1}")
    endif()
  endforeach()
elseif(FORMAT STREQUAL "elf")
  # "<address> <type> <name>"; every defined dynamic symbol counts.
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^ ]+)$")
      list(APPEND exported "${CMAKE_MATCH_1}")
    endif()
  endforeach()
else()
  # The rows "[   n] <name>" under "[Ordinal/Name Pointer] Table", up to the blank line.
  set(in_table FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "\\[Ordinal/Name Pointer\\] Table")
      set(in_table TRUE)
    elseif(in_table AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] +([^ ]+)$")
      list(APPEND exported "${CMAKE_MATCH_1}")
    elseif(in_table AND line MATCHES "^[ \t]*$")
      set(in_table FALSE)
    endif()
  endforeach()
endif()

list(SORT exported)
list(SORT expected)
if(NOT exported STREQUAL expected)
  set(missing ${expected})
  list(REMOVE_ITEM missing ${exported})
  set(extra ${exported})
  list(REMOVE_ITEM extra ${expected})
  message(FATAL_ERROR "${LIBRARY} must export exactly: ${expected}\n"
    "  missing: ${missing}\n  unexpected: ${extra}")
endif()
message(STATUS "${LIBRARY} exports exactly: ${exported}")
