# Each library folder holds its sources directly and its tests in tests/;
# sources are gathered by pattern so that adding a file needs no CMake edit.

# BELOW names the folders of the layers above the library: a source of its
# folder that includes a header of one of them fails the build.
function(morvex_static_library name)
  cmake_parse_arguments(ARG "" "" "LINKS;BELOW" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # Header-only until its first source file arrives.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    if(ARG_LINKS)
      target_link_libraries(${name} INTERFACE ${ARG_LINKS})
    endif()
    if(ARG_BELOW)
      morvex_check_layer(${name} ${ARG_BELOW})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${sources})
  # Goes into the JNI library and the MEX files later.
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  morvex_unity_build(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_LINKS)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  endif()
  if(ARG_BELOW)
    morvex_check_layer(${name} ${ARG_BELOW})
  endif()
endfunction()

# Sources are compiled in batches, which parse their shared headers and
# instantiate their shared templates once instead of once a file: that is
# most of what a library costs to compile. The helpers each file keeps in an
# anonymous namespace therefore need names of their own within the folder.
# A class of the library may use such a helper's type: that is no
# duplicate, although in a batch it looks like one to the compiler.
# MORVEX_UNITY_BATCH=0 compiles each folder as one unit: a check that no
# two files of a folder share such a name, whatever the batches become.
set(MORVEX_UNITY_BATCH 8 CACHE STRING "Source files of a library compiled as one unit (0: the whole folder)")
function(morvex_unity_build target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${MORVEX_UNITY_BATCH})
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# The check runs again whenever a source of the folder changes.
function(morvex_check_layer name)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_layer.stamp)
  set(script ${PROJECT_SOURCE_DIR}/cmake/CheckLayer.cmake)
  # A list would be split on the command line.
  string(REPLACE ";" "," above "${ARGN}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${CMAKE_CURRENT_SOURCE_DIR} -DBELOW=${above} -DSTAMP=${stamp} -P ${script}
    DEPENDS ${files} ${script}
    COMMENT "Checking the includes of ${name} against the layers above it"
    VERBATIM)
  add_custom_target(${name}_layer DEPENDS ${stamp})
  add_dependencies(${name} ${name}_layer)
endfunction()

# What every test program shares. Each process gets folders of its own
# (TestFolders.cpp). Test files are compiled in batches, which share the
# parsing of their headers and the code of the templates they all use; each
# file's own helpers then need names of their own within the program. The
# tests' own code is built with light optimisation: the code under test
# keeps the build's, and the test bodies, which gain nothing from more, are
# what costs most to compile: -Og generates their code in less time than -O1.
function(morvex_test_program target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/TestFolders.cpp)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/cmake/TestFolders.cpp TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # End-to-end tests are light to compile and each keeps its own small
  # dialogue helpers.
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "_end_to_end\\.cpp$")
  if(sources)
    set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage> $<$<CONFIG:Release>:-Og>)
endfunction()

# One test program per library: <library>_tests from tests/*.cpp.
function(morvex_tests library)
  if(NOT MORVEX_BUILD_TESTS)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(test_name ${library}_tests)
  add_executable(${test_name} ${sources})
  target_link_libraries(${test_name} PRIVATE ${library} GTest::gtest GTest::gtest_main GTest::gmock)
  morvex_test_program(${test_name})
  target_compile_definitions(${test_name} PRIVATE
    MORVEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    MORVEX_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${test_name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8")
endfunction()

# A test program of a Qt library that draws off screen: <target> from the
# SOURCES given; EXTRA adds shared sources (a test main that makes the one
# application object), GTEST_MAIN links GoogleTest's own main instead.
function(morvex_qt_tests target library)
  cmake_parse_arguments(ARG "GTEST_MAIN" "" "SOURCES;EXTRA" ${ARGN})
  if(NOT MORVEX_BUILD_TESTS OR NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${target} ${ARG_SOURCES} ${ARG_EXTRA})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_link_libraries(${target} PRIVATE ${library} GTest::gtest)
  morvex_test_program(${target})
  if(ARG_GTEST_MAIN)
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endfunction()

# A fuzz target over one reader: <name> from SOURCES (default fuzz/<name>.cpp,
# which defines LLVMFuzzerTestOneInput), linked with LINKS. Its corpus, the
# seeds and every crash found, lies in CORPUS (default fuzz/corpus/<name>).
# With MORVEX_FUZZ (clang) it is a libFuzzer program that scripts/fuzz.sh
# runs over the corpus; otherwise a replay program that feeds each corpus file
# to the target once, run as a test, so a crash once found stays mended.
function(morvex_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name}.cpp)
  endif()
  if(NOT ARG_CORPUS)
    set(ARG_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
  endif()
  if(MORVEX_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
    set_property(GLOBAL APPEND PROPERTY MORVEX_FUZZ_TARGETS "${name} ${ARG_CORPUS}")
  elseif(MORVEX_BUILD_TESTS)
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/FuzzReplayMain.cpp)
    add_test(NAME ${name}.replay COMMAND ${name} ${ARG_CORPUS})
    set_tests_properties(${name}.replay PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8")
  else()
    return()
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
endfunction()

# The fuzz build's list of targets and corpora, one "name corpus" a line, for
# scripts/fuzz.sh.
function(morvex_write_fuzz_list)
  if(MORVEX_FUZZ)
    get_property(targets GLOBAL PROPERTY MORVEX_FUZZ_TARGETS)
    list(JOIN targets "\n" text)
    file(WRITE ${PROJECT_BINARY_DIR}/fuzz-targets.txt "${text}\n")
  endif()
endfunction()
