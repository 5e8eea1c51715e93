# The shipped examples: the list is the files git tracks in examples/, and
# what a run leaves beside them (a listing, a state written by SAVE) is
# neither installed into the program folder nor given a page in the help.
# Run with -DSOURCE=<top folder> -DWORK=<empty folder of its own>
# -DFILES=<the list, separated by ","> -DHELPGEN=<helpgen program>.
cmake_minimum_required(VERSION 3.21)
string(REPLACE "," ";" files "${FILES}")
list(SORT files)

# A tarball has no git: its examples are whatever it was packed with.
find_program(GIT git)
if(GIT AND EXISTS ${SOURCE}/.git)
  execute_process(COMMAND ${GIT} -C ${SOURCE}/examples ls-files -- .
    OUTPUT_VARIABLE tracked RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "git ls-files failed in ${SOURCE}/examples")
  endif()
  string(REPLACE "\n" ";" tracked "${tracked}")
  # The documentation examples of doc/ are no model examples.
  list(FILTER tracked EXCLUDE REGEX "/")
  list(SORT tracked)
  if(NOT tracked STREQUAL files)
    message(FATAL_ERROR "cmake/ExampleFiles.cmake lists\n  ${files}\nbut git tracks in examples/\n  ${tracked}")
  endif()
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/examples)
foreach(file IN LISTS files)
  file(COPY_FILE ${SOURCE}/examples/${file} ${WORK}/examples/${file})
endforeach()
# What running the examples in place leaves there.
set(strays rc_lowpass.o tank_valve.o rlc_transient_fourier.o startup.init)
foreach(stray IN LISTS strays)
  file(WRITE ${WORK}/examples/${stray} "left by a run\n")
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${WORK}/examples -DTARGET=${WORK}/program -DFILES=${FILES}
  -P ${SOURCE}/vexdesk/shell/InstallExamples.cmake RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "InstallExamples.cmake failed")
endif()
file(GLOB_RECURSE installed RELATIVE ${WORK}/program ${WORK}/program/*)
set(faults "")
foreach(path IN LISTS installed)
  get_filename_component(name ${path} NAME)
  if(NOT path STREQUAL "examples.index" AND NOT name IN_LIST files)
    string(APPEND faults "  installed but not shipped: ${path}\n")
  endif()
endforeach()
foreach(file IN LISTS files)
  if(NOT installed MATCHES "examples/[a-z]+/${file}(;|$)")
    string(APPEND faults "  shipped but not installed: ${file}\n")
  endif()
endforeach()

execute_process(COMMAND ${HELPGEN} ${SOURCE}/help/books ${WORK}/examples ${WORK}/help ${files} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "helpgen failed")
endif()
file(GLOB pages RELATIVE ${WORK}/help/examples ${WORK}/help/examples/*.html)
list(REMOVE_ITEM pages index.html)
set(expected ${files})
list(FILTER expected EXCLUDE REGEX "\\.lay$")
list(TRANSFORM expected REPLACE "\\." "_")
list(TRANSFORM expected APPEND ".html")
list(SORT pages)
list(SORT expected)
if(NOT pages STREQUAL expected)
  string(APPEND faults "  the help's example pages are\n    ${pages}\n  not\n    ${expected}\n")
endif()

if(faults)
  message(FATAL_ERROR "The shipped examples:\n${faults}")
endif()
list(LENGTH files count)
list(LENGTH pages shown)
message(STATUS "${count} example files installed, ${shown} in the help; strays left out: ${strays}")
file(REMOVE_RECURSE ${WORK})
