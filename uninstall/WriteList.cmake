# Writes the program folder's setup.lst, the list the uninstaller removes:
# every file below the folder but those SKIP names (CMake's own files and
# folders there), the list itself last. Run at build time once the folder is
# filled, so a new file is listed without naming it anywhere.
# Run with -DFOLDER=<program folder> -DVERSION=<version> [-DSKIP=<a,b/c,...>].
cmake_minimum_required(VERSION 3.21)
if(NOT IS_DIRECTORY "${FOLDER}")
  message(FATAL_ERROR "no program folder: ${FOLDER}")
endif()
string(REPLACE "," ";" skip "${SKIP}")
list(APPEND skip setup.lst setup.lst.new)
string(ASCII 1 first_control)
string(ASCII 31 last_control)
string(ASCII 127 delete)
set(unlistable "[\"\\\\${first_control}-${last_control}${delete}]")

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${FOLDER}" "${FOLDER}/*")
list(SORT files)
set(lines "")
foreach(path IN LISTS files)
  set(skipped FALSE)
  foreach(entry IN LISTS skip)
    string(LENGTH "${entry}/" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(path STREQUAL entry OR head STREQUAL "${entry}/")
      set(skipped TRUE)
      break()
    endif()
  endforeach()
  if(skipped)
    continue()
  endif()
  # A line holds blank-separated fields, quotes grouping a field with
  # blanks; "_$" cuts a name and "\" separates folders. A name the line
  # cannot carry stays out rather than naming another file.
  # The glob's list also splits a name at ";" and turns "\" into "/":
  # what names no file here is such a name.
  if(path MATCHES "${unlistable}" OR path MATCHES "_\\$" OR
     NOT (EXISTS "${FOLDER}/${path}" OR IS_SYMLINK "${FOLDER}/${path}"))
    message(WARNING "not listed, the list cannot name it: ${path}")
    continue()
  endif()
  get_filename_component(name "${path}" NAME)
  get_filename_component(sub "${path}" DIRECTORY)
  if(name MATCHES " ")
    set(name "\"${name}\"")
  endif()
  if(sub STREQUAL "" OR sub MATCHES " ")
    set(sub "\"${sub}\"")
  endif()
  string(APPEND lines "${name} ${sub} file ${VERSION}\n")
endforeach()
string(APPEND lines "setup.lst \"\" list ${VERSION}\n")

# The list changes only when the folder's contents do.
file(WRITE "${FOLDER}/setup.lst.new" "${lines}")
file(COPY_FILE "${FOLDER}/setup.lst.new" "${FOLDER}/setup.lst" ONLY_IF_DIFFERENT)
file(REMOVE "${FOLDER}/setup.lst.new")
