# Every #include between the library's folders points down. A folder may use
# its own files and those of lower layers; folders that share a layer (clock/
# and dot7/) may not use each other. Run as
#   cmake -DSOURCE_DIR=<src> -P check_layers.cmake
# and fails naming each include that points up or sideways.
#
# The layers, lowest first:
set(MORLO_LAYERS
  "base platform"   # result codes, clock settings, parsing; the OS-specific routines
  "config"          # property access and the four option blocks
  "frame"           # handle lifecycle, control registry, identity record
  "scan"            # adapter access and the scan commands
  "clock dot7"      # the operations
  "exports")        # the six entries and the interface table

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: SOURCE_DIR is not set")
endif()

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(rank 0)
foreach(layer IN LISTS MORLO_LAYERS)
  string(REPLACE " " ";" folders "${layer}")
  foreach(folder IN LISTS folders)
    set(rank_of_${folder} ${rank})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.in)
set(faults "")
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" from "${source}")
  if(NOT DEFINED rank_of_${from})
    if(source MATCHES "/")
      list(APPEND faults "${source}: folder '${from}' has no layer")
    endif()
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" target "${line}")
    string(REGEX MATCH "^[^/]+" to "${target}")
    if(to STREQUAL from OR to STREQUAL "morlo" OR NOT target MATCHES "/")
      continue()
    endif()
    if(NOT DEFINED rank_of_${to})
      list(APPEND faults "${source}: includes ${target} from folder '${to}', which has no layer")
    elseif(NOT rank_of_${to} LESS rank_of_${from})
      if(rank_of_${to} EQUAL rank_of_${from})
        set(direction "sideways")
      else()
        set(direction "up")
      endif()
      list(APPEND faults "${source}: includes ${target}, which points ${direction} (${from}/ may use only lower layers)")
    endif()
  endforeach()
endforeach()

if(faults)
  foreach(fault IN LISTS faults)
    message(NOTICE "${fault}")
  endforeach()
  list(LENGTH faults count)
  message(FATAL_ERROR "check_layers: ${count} includes against the layers")
endif()
list(LENGTH sources count)
message(STATUS "check_layers: ${count} files, every include points down")
