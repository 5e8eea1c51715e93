# Copies the examples into <program>/examples/<group>/, their submodels and
# catalogues also into <program>/submodels, and writes the
# program's examples.index: one line per group, its folder and the base names
# of its problems. Screen layouts and drawings go with their problems. The other files (submodels, catalogues,
# function tables, initial states, symbol libraries) go into every group, where its problems find them.
# Run with -DSOURCE=<examples folder> -DTARGET=<program folder> -DFILES=<the
# shipped files, separated by ",">: nothing else of the folder is copied.
cmake_minimum_required(VERSION 3.21)
set(groups mechanics control electric)
set(mechanics dc_motor mass_spring_damper pendulum tank_valve thermal_rc)
set(control block_loop sampled_loop hold_series optimize parameter_stepping)

string(REPLACE "," ";" files "${FILES}")
if(NOT files)
  message(FATAL_ERROR "No example files given (-DFILES)")
endif()
set(index "")
foreach(group IN LISTS groups)
  set(folder ${TARGET}/examples/${group})
  file(MAKE_DIRECTORY ${folder})
  set(names "")
  foreach(file IN LISTS files)
    if(IS_DIRECTORY ${SOURCE}/${file})
      continue()
    endif()
    string(REGEX REPLACE "\\.[^.]*$" "" base ${file})
    string(REGEX MATCH "\\.[^.]*$" extension ${file})
    if(extension STREQUAL ".lay" OR extension STREQUAL ".dia")
      # A layout or a drawing goes with its problem ("<name>.lay",
      # "<name>-s.lay", "<name>.dia").
      string(REGEX REPLACE "-s$" "" owner ${base})
      set(member electric)
      if(owner IN_LIST mechanics)
        set(member mechanics)
      elseif(owner IN_LIST control)
        set(member control)
      endif()
      if(NOT member STREQUAL group)
        continue()
      endif()
    elseif(extension STREQUAL ".prb")
      set(member electric)
      if(base IN_LIST mechanics)
        set(member mechanics)
      elseif(base IN_LIST control)
        set(member control)
      endif()
      if(NOT member STREQUAL group)
        continue()
      endif()
      list(APPEND names ${base})
    endif()
    file(COPY_FILE ${SOURCE}/${file} ${folder}/${file} ONLY_IF_DIFFERENT)
  endforeach()
  list(JOIN names " " joined)
  string(APPEND index "examples/${group} ${joined}\n")
endforeach()
file(WRITE ${TARGET}/examples.index.new "${index}")
file(COPY_FILE ${TARGET}/examples.index.new ${TARGET}/examples.index ONLY_IF_DIFFERENT)
file(REMOVE ${TARGET}/examples.index.new)

# The shipped submodels and their catalogues also fill the program's default
# submodel folder, <program>/submodels, where Insert Submodel looks first.
file(MAKE_DIRECTORY ${TARGET}/submodels)
foreach(file IN LISTS files)
  if(file MATCHES "\\.(mod|cat)$" AND NOT IS_DIRECTORY ${SOURCE}/${file})
    file(COPY_FILE ${SOURCE}/${file} ${TARGET}/submodels/${file} ONLY_IF_DIFFERENT)
  endif()
endforeach()
