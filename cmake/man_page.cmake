# Writes the manual page of morlo from the built tool's own help texts, so the
# page says exactly what that tool accepts, and compresses it as Debian wants
# (gzip -9n: no name, no time stamp).
#   TOOL     the built morlo       OUTPUT  the morlo.1.gz to write
#   VERSION  the project version
function(help_of variable)
  execute_process(COMMAND ${TOOL} ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "morlo ${ARGN} --help ended with ${status}")
  endif()
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# Help text as roff lines kept as they are: the tool's path becomes "morlo",
# backslashes and minus signs are escaped, and a leading dot or quote is
# guarded.
function(roff_verbatim variable text)
  string(REGEX REPLACE "Usage: [^ \n]*morlo" "Usage: morlo" text "${text}")
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${variable} ".nf\n${text}\n.fi\n" PARENT_SCOPE)
endfunction()

help_of(main)
string(REGEX MATCH "^[^\n]*" summary "${main}")
string(REGEX REPLACE "^morlo: " "" summary "${summary}")
string(REGEX MATCH "Subcommands:\n(.*)" listing "${main}")
string(REGEX MATCHALL "\n  ([a-z0-9-]+) " names "\n${CMAKE_MATCH_1}")

set(page ".TH MORLO 1 \"\" \"morlo ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\nmorlo \\- ${summary}\n")
string(APPEND page ".SH SYNOPSIS\n.B morlo\n.I command\n.RI [ options ] \" \" [ board ]\n")
string(APPEND page ".SH DESCRIPTION\n"
  "morlo loads the scan morlo library (libpxkmorlo.so.1), reads a board file, serves its\n"
  "properties to the library and drives the board's simulated scan controller (or a\n"
  "remote target), runs one command and reports what it found, as text or as JSON.\n")
roff_verbatim(text "${main}")
string(APPEND page "${text}")
string(APPEND page ".SH COMMANDS\n")
foreach(name ${names})
  string(STRIP "${name}" name)
  help_of(help ${name})
  roff_verbatim(text "${help}")
  string(APPEND page ".SS ${name}\n${text}")
endforeach()
string(APPEND page ".SH EXIT STATUS\n"
  "0 when the run succeeded and the chain is sound, 1 when the library returned a\n"
  "failure, 2 for bad usage or a board file that cannot be read, 3 when the chain is\n"
  "not sound.\n"
  ".SH FILES\n.TP\n.I /usr/share/morlo/boards/default.toml\n"
  "the default board; the other boards of that folder are examples.\n"
  ".SH SEE ALSO\n"
  "/usr/share/doc/morlo/README.md and the documents in /usr/share/doc/morlo/docs/.\n")

get_filename_component(folder ${OUTPUT} DIRECTORY)
get_filename_component(name ${OUTPUT} NAME_WLE)
file(WRITE ${folder}/${name} "${page}")
execute_process(COMMAND gzip -9nf ${folder}/${name} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${folder}/${name} ended with ${status}")
endif()
