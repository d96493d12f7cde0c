# The rule both include checks apply to a tree of folders in layers: a file may
# include the files of its own folder and those of lower layers, never a
# higher one, and folders that share a layer never include each other.
#
#   morlo_layer_faults(ROOT PREFIX LAYERS OUT)
#   ROOT    the tree whose first-level folders are the layers' folders
#   PREFIX  how includes name the tree ("" for src/, "tools/morlo/" for the
#           tool); includes that do not begin with it are left to other rules
#   LAYERS  the name of a list of layers, lowest first, each "folder folder"
#   OUT     receives one line per include against the layers
# A file in a folder that has no layer is a fault; files at ROOT itself (the
# tool's main.cpp) stand above every layer.
function(morlo_layer_faults root prefix layers out)
  set(rank 0)
  foreach(layer IN LISTS ${layers})
    string(REPLACE " " ";" folders "${layer}")
    foreach(folder IN LISTS folders)
      set(rank_of_${folder} ${rank})
    endforeach()
    math(EXPR rank "${rank} + 1")
  endforeach()

  file(GLOB_RECURSE sources RELATIVE ${root} ${root}/*.h ${root}/*.cpp ${root}/*.in)
  set(faults "")
  foreach(source IN LISTS sources)
    string(REGEX MATCH "^[^/]+" from "${source}")
    if(NOT DEFINED rank_of_${from})
      if(source MATCHES "/")
        list(APPEND faults "${prefix}${source}: folder '${from}' has no layer")
      endif()
      continue()
    endif()
    file(STRINGS ${root}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" target "${line}")
      string(LENGTH "${prefix}" prefixLength)
      if(prefixLength GREATER 0)
        string(FIND "${target}" "${prefix}" at)
        if(NOT at EQUAL 0)
          continue()
        endif()
        string(SUBSTRING "${target}" ${prefixLength} -1 target)
      endif()
      string(REGEX MATCH "^[^/]+" to "${target}")
      if(to STREQUAL from OR to STREQUAL "morlo" OR NOT target MATCHES "/")
        continue()
      endif()
      if(NOT DEFINED rank_of_${to})
        list(APPEND faults "${prefix}${source}: includes ${prefix}${target} from folder '${to}', which has no layer")
      elseif(NOT rank_of_${to} LESS rank_of_${from})
        if(rank_of_${to} EQUAL rank_of_${from})
          set(direction "sideways")
        else()
          set(direction "up")
        endif()
        list(APPEND faults
          "${prefix}${source}: includes ${prefix}${target}, which points ${direction} (${from}/ may use only lower layers)")
      endif()
    endforeach()
  endforeach()
  list(LENGTH sources count)
  set(${out} "${faults}" PARENT_SCOPE)
  set(${out}_FILES ${count} PARENT_SCOPE)
endfunction()

# Ends the check: each fault on its own line and a failure, or a line that
# says how many files were read.
function(morlo_report_layer_faults what faults files)
  if(faults)
    foreach(fault IN LISTS faults)
      message(NOTICE "${fault}")
    endforeach()
    list(LENGTH faults count)
    message(FATAL_ERROR "${what}: ${count} includes against the layers")
  endif()
  message(STATUS "${what}: ${files} files, every include keeps to the layers")
endfunction()
