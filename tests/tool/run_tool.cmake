# Runs the morlo tool once and checks what it did (cmake -P, so it works the
# same for the Linux program and for the Windows one under Wine).
#
#   TOOL     the command that starts morlo (with its emulator), parts joined by ^^
#   ARGS     its arguments, joined by ^^
#   STATUS   the exit status it must end with
#   EXPECT   regular expressions that must all match stdout and stderr, joined by ^^
#   REFUSE   regular expressions that must not match them, joined by ^^
#   SVG      when set: the picture file named in ARGS (with --json), checked with
#            xmllint for being well-formed, for its two panels and for one marker
#            per try of a search
#   PICTURE  when set: a picture of a run that is no search (one try or none),
#            checked for being well-formed and for its two panels
#   SCHEMA   when set: the JSON schema stdout must validate against, checked by
#            CHECKER (parts joined by ^^) on a copy of stdout written to REPORT

foreach(name TOOL STATUS)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "run_tool.cmake needs -D${name}=...")
  endif()
endforeach()
string(REPLACE "^^" ";" tool "${TOOL}")
string(REPLACE "^^" ";" args "${ARGS}")
string(REPLACE "^^" ";" expectations "${EXPECT}")
string(REPLACE "^^" ";" refusals "${REFUSE}")

foreach(picture SVG PICTURE)
  if(${picture})
    file(REMOVE "${${picture}}")
  endif()
endforeach()
execute_process(COMMAND ${tool} ${args}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
set(shown "morlo ${args}\n--- stdout ---\n${out}\n--- stderr ---\n${err}")

if(NOT status STREQUAL "${STATUS}")
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n${shown}")
endif()
foreach(pattern IN LISTS expectations)
  if(NOT "${out}${err}" MATCHES "${pattern}")
    message(FATAL_ERROR "no match for '${pattern}'\n${shown}")
  endif()
endforeach()
foreach(pattern IN LISTS refusals)
  if("${out}${err}" MATCHES "${pattern}")
    message(FATAL_ERROR "unexpected match for '${pattern}'\n${shown}")
  endif()
endforeach()

if(SCHEMA)
  string(REPLACE "^^" ";" checker "${CHECKER}")
  file(WRITE "${REPORT}" "${out}")
  execute_process(COMMAND ${checker} "${SCHEMA}" "${REPORT}"
    RESULT_VARIABLE valid OUTPUT_VARIABLE checkOut ERROR_VARIABLE checkErr TIMEOUT 60)
  if(NOT valid EQUAL 0)
    message(FATAL_ERROR "the report does not validate against ${SCHEMA} (${valid}):\n${checkOut}${checkErr}\n${shown}")
  endif()
endif()

function(check_picture file)
  find_program(XMLLINT xmllint REQUIRED)
  execute_process(COMMAND ${XMLLINT} --noout "${file}" RESULT_VARIABLE wellFormed ERROR_VARIABLE lintError)
  if(NOT wellFormed EQUAL 0)
    message(FATAL_ERROR "${file} is not well-formed XML: ${lintError}")
  endif()
  execute_process(COMMAND ${XMLLINT} --xpath "count(//*[@class='panel'])" "${file}"
    OUTPUT_VARIABLE panels OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT panels EQUAL 2)
    message(FATAL_ERROR "${file}: ${panels} panels, expected the search and the decision region")
  endif()
endfunction()

if(PICTURE)
  check_picture("${PICTURE}")
endif()
if(SVG)
  check_picture("${SVG}")
  # One marker per try of the JSON report, one shaded window, one final-clock label.
  string(JSON tries LENGTH "${out}" tries)
  foreach(check "try;${tries}" "window;1" "final-label;1")
    list(GET check 0 class)
    list(GET check 1 wanted)
    execute_process(COMMAND ${XMLLINT} --xpath "count(//*[@class='${class}'])" "${SVG}"
      OUTPUT_VARIABLE counted OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT counted EQUAL wanted)
      message(FATAL_ERROR "${SVG}: ${counted} elements of class '${class}', expected ${wanted}")
    endif()
  endforeach()
  if(tries LESS 2)
    message(FATAL_ERROR "the search made ${tries} tries: not a search\n${shown}")
  endif()
endif()
