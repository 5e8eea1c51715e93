# Run at build time by morvex_static_library's BELOW: fails when a source of
# FOLDER (its tests and benchmarks included) includes a header of a folder
# in BELOW (separated by ","), the layers above it; touches STAMP otherwise.
# An entry "=folder" forbids only the folder's own headers, not those of its
# subfolders (a library may use one layer inside a folder of several).
string(REPLACE "," ";" BELOW "${BELOW}")
file(GLOB_RECURSE files "${FOLDER}/*.cpp" "${FOLDER}/*.h")
set(upward "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    foreach(folder IN LISTS BELOW)
      if(folder MATCHES "^=(.*)")
        set(pattern "include[ \t]*[\"<]${CMAKE_MATCH_1}/[^/]*[\">]")
      else()
        set(pattern "include[ \t]*[\"<]${folder}/")
      endif()
      if(line MATCHES "${pattern}")
        string(APPEND upward "\n  ${file}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(upward)
  message(FATAL_ERROR "A layer includes one above it:${upward}")
endif()
file(TOUCH "${STAMP}")
