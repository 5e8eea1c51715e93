# The JDK of the Java client libraries: Debian's default JDK only (another
# JDK on the machine is never picked), JNI headers without libjawt, which the
# headless JDK lacks. Sets MORVEX_JDK_FOUND; the helpers below build into
# build/java/, where the Java programs find the libraries and archives.
set(MORVEX_JAVA_HOME /usr/lib/jvm/default-java CACHE PATH "The JDK of the Java client libraries")
set(MORVEX_JAVA_DIR ${PROJECT_BINARY_DIR}/java)

macro(morvex_find_jdk)
  set(MORVEX_JDK_FOUND FALSE)
  if(EXISTS ${MORVEX_JAVA_HOME}/bin/javac)
    set(JAVA_HOME ${MORVEX_JAVA_HOME})
    set(ENV{JAVA_HOME} ${MORVEX_JAVA_HOME})
    set(Java_JAVA_EXECUTABLE ${MORVEX_JAVA_HOME}/bin/java CACHE FILEPATH "" FORCE)
    set(Java_JAVAC_EXECUTABLE ${MORVEX_JAVA_HOME}/bin/javac CACHE FILEPATH "" FORCE)
    set(Java_JAR_EXECUTABLE ${MORVEX_JAVA_HOME}/bin/jar CACHE FILEPATH "" FORCE)
    set(Java_JAVADOC_EXECUTABLE ${MORVEX_JAVA_HOME}/bin/javadoc CACHE FILEPATH "" FORCE)
    find_package(Java 17 COMPONENTS Development)
    find_package(JNI COMPONENTS JVM)
    if(Java_FOUND AND JNI_FOUND)
      include(UseJava)
      set(MORVEX_JDK_FOUND TRUE)
    endif()
  endif()
  if(NOT MORVEX_JDK_FOUND)
    message(WARNING "No JDK in ${MORVEX_JAVA_HOME} (scripts/setup.sh installs default-jdk-headless): the Java client libraries are not built")
  endif()
endmacro()

# A JNI library lib<name>.so in build/java/ from SOURCES, with LINKS (static
# libraries without Qt). Only the Java natives and JNI_OnLoad are exported.
function(morvex_jni_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE JNI::JNI ${ARG_LINKS})
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${MORVEX_JAVA_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# An archive <name>.jar in build/java/ from the Java SOURCES, compiled for
# Java 17; ENTRY_POINT names its main class.
function(morvex_java_jar name)
  cmake_parse_arguments(ARG "" "ENTRY_POINT" "SOURCES;INCLUDE_JARS" ${ARGN})
  set(extra "")
  if(ARG_ENTRY_POINT)
    list(APPEND extra ENTRY_POINT ${ARG_ENTRY_POINT})
  endif()
  if(ARG_INCLUDE_JARS)
    list(APPEND extra INCLUDE_JARS ${ARG_INCLUDE_JARS})
  endif()
  set(CMAKE_JAVA_COMPILE_FLAGS --release 17 -encoding UTF-8 -Xlint:all -Werror)
  add_jar(${name} SOURCES ${ARG_SOURCES} OUTPUT_DIR ${MORVEX_JAVA_DIR} ${extra})
endfunction()

# A test that runs the main class of a Java test program (tables of cases, a
# non-zero exit on a failure) with the JNI checks on, the class path CLASSPATH
# (jar targets) and java.library.path build/java/; ARGS go to main,
# ENVIRONMENT to the process, DEPENDS names the JNI libraries it loads.
function(morvex_java_test name)
  cmake_parse_arguments(ARG "" "MAIN" "CLASSPATH;ARGS;ENVIRONMENT;DEPENDS" ${ARGN})
  if(NOT MORVEX_BUILD_TESTS)
    return()
  endif()
  set(classpath "")
  foreach(jar IN LISTS ARG_CLASSPATH)
    list(APPEND classpath ${MORVEX_JAVA_DIR}/${jar}.jar)
  endforeach()
  string(REPLACE ";" ":" classpath "${classpath}")
  add_test(NAME ${name}
    COMMAND ${Java_JAVA_EXECUTABLE} -Xcheck:jni -Djava.library.path=${MORVEX_JAVA_DIR}
      -cp ${classpath} ${ARG_MAIN} ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8;${ARG_ENVIRONMENT}")
endfunction()
