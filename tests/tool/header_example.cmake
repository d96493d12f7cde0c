# Writes the example board file shown in a header's opening comment (the
# lines from '//   description' up to the next bare '//') to EXAMPLE, then runs
# the tool on it with run_tool.cmake, so the example can never go stale.
#
#   HEADER   the header that shows the example
#   EXAMPLE  where the example board file is written (named in ARGS)
file(STRINGS "${HEADER}" lines)
set(example "")
set(inside FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^//   description")
    set(inside TRUE)
  elseif(inside AND NOT line MATCHES "^//   ")
    break()
  endif()
  if(inside)
    string(REGEX REPLACE "^//   " "" line "${line}")
    string(APPEND example "${line}\n")
  endif()
endforeach()
if(example STREQUAL "")
  message(FATAL_ERROR "${HEADER}: no example board file in its opening comment")
endif()
file(WRITE "${EXAMPLE}" "${example}")
include(${CMAKE_CURRENT_LIST_DIR}/run_tool.cmake)
