cmake_minimum_required(VERSION 3.25)
# The includes of the parts around the library. Each folder may use the
# public headers (morlo/), the folders its row below names and itself; of the
# library's insides (src/) only the headers of the vocabulary target
# (src/vocabulary_headers.cmake). Inside the tool, the folders are layers
# that include only downwards (layer_rules.cmake). Run as
#   cmake -DROOT=<project> -DVOCABULARY=<vocabulary_headers.cmake> -P check_project.cmake
# and fails naming each include against these rules.
set(MORLO_PROJECT_FOLDERS
  "sim:"                           # the simulated board
  "remote:sim"                     # the remote_bitbang and XVC wires, over the board's wire
  "ftdi:sim"                       # the FTDI wire, over the board's wire
  "host:sim"                       # board files, the property vocabulary, the loader
  "simboard:sim host"              # the integrators' simulated-board library
  "tools/morlo:sim remote ftdi host")  # the tool
# The tool's layers, lowest first:
set(MORLO_TOOL_LAYERS
  "text"       # how things are written: units, codes, rows, JSON; the vocabulary's text
  "facts"      # what a run found: records, the chain view, the window, the run's facts
  "judge run"  # the verdict on the facts; running the library to gather them
  "report"     # the facts and the verdict as text, JSON and picture
  "commands")  # the table of commands, their options and what each runs
# The library's folders, reached only through the vocabulary.
set(MORLO_LIBRARY_FOLDERS base platform config frame scan clock dot7 exports)

foreach(name ROOT VOCABULARY)
  if(NOT ${name})
    message(FATAL_ERROR "check_project: ${name} is not set")
  endif()
endforeach()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
include(${VOCABULARY})
include(${CMAKE_CURRENT_LIST_DIR}/layer_rules.cmake)

set(faults "")
set(files 0)
foreach(row IN LISTS MORLO_PROJECT_FOLDERS)
  string(REPLACE ":" ";" parts "${row}")
  list(GET parts 0 folder)
  list(LENGTH parts partCount)
  set(allowed morlo ${folder})
  if(partCount GREATER 1)
    list(GET parts 1 uses)
    string(REPLACE " " ";" uses "${uses}")
    list(APPEND allowed ${uses})
  endif()
  if(NOT IS_DIRECTORY ${ROOT}/${folder})
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.c)
  list(LENGTH sources count)
  math(EXPR files "${files} + ${count}")
  foreach(source IN LISTS sources)
    file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" target "${line}")
      if(NOT target MATCHES "/")
        continue()
      endif()
      string(REGEX MATCH "^[^/]+" to "${target}")
      if(to STREQUAL "tools")
        set(to tools/morlo)
      endif()
      list(FIND MORLO_LIBRARY_FOLDERS ${to} library)
      list(FIND MORLO_VOCABULARY_HEADERS ${target} vocabulary)
      list(FIND allowed ${to} permitted)
      if(library GREATER -1)
        if(vocabulary EQUAL -1)
          list(APPEND faults "${source}: includes ${target}, inside the library and not in its vocabulary")
        endif()
      elseif(permitted EQUAL -1)
        list(JOIN allowed ", " named)
        list(APPEND faults "${source}: includes ${target}, but ${folder}/ may use only ${named} and the vocabulary")
      endif()
    endforeach()
  endforeach()
endforeach()

if(IS_DIRECTORY ${ROOT}/tools/morlo)
  morlo_layer_faults(${ROOT}/tools/morlo "tools/morlo/" MORLO_TOOL_LAYERS toolFaults)
  list(APPEND faults ${toolFaults})
endif()
morlo_report_layer_faults(check_project "${faults}" ${files})
