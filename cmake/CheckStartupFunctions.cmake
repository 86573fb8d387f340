# Run after the application module is linked (cmake -P): every function the start-up order file
# names must still be in the module. The linker skips names it does not find without a word, so a
# renamed or removed function would silently fall out of the order (and its start-up code back
# into pages spread over the module) until the file is made again by scripts/startup-order.
#   -DNM=<nm> -DMODULE=<quelm_app.so> -DLIST=<startup-functions.txt>
execute_process(COMMAND ${NM} --defined-only ${MODULE} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "startup order: cannot read the symbols of ${MODULE}")
endif()
# "address type name" lines → "\nname\n…", so that each name is found whole.
string(REGEX REPLACE "(^|\n)[^ \n]* [^ \n] " "\\1" symbols "${symbols}")
set(symbols "\n${symbols}\n")
file(STRINGS ${LIST} sections)
set(missing)
foreach(section ${sections})
  # Only the program's own functions (in namespace quelm, or with C names) are checked. Patterns
  # (".text.startup.*") name groups of sections, and the toolkit's and the standard library's
  # templates come and go with what the optimiser inlines (a batched build inlines other calls
  # than a build file by file), as do the pieces it splits off a function (".part.0", ".cold"):
  # their absence says nothing about the list.
  if(NOT section MATCHES "^\\.text\\.((_ZN|_ZNK)5quelm[^*.]+|[A-Za-z][A-Za-z0-9_]*)$")
    continue()
  endif()
  string(FIND "${symbols}" "\n${CMAKE_MATCH_1}\n" at)
  if(at EQUAL -1)
    list(APPEND missing "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(missing)
  list(LENGTH missing count)
  list(JOIN missing "\n  " shown)
  message(FATAL_ERROR "${LIST} names ${count} functions the application module no longer has "
                      "(run scripts/startup-order, or take them out):\n  ${shown}")
endif()
