# Helpers shared by the engine's libraries, tests and benchmarks.

# kestrin_collect_sources(<var> PATTERNS <glob>... DIRS <folder>... [NOT <file>...] [ALSO <file>...]):
# the files of the folders (not recursing) that match the patterns, less NOT,
# plus ALSO; every path is relative to the calling folder.
function(kestrin_collect_sources var)
  cmake_parse_arguments(C "" "" "PATTERNS;DIRS;NOT;ALSO" ${ARGN})
  set(sources)
  foreach(dir ${C_DIRS})
    set(globs)
    foreach(pattern ${C_PATTERNS})
      list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${pattern})
    endforeach()
    file(GLOB found CONFIGURE_DEPENDS ${globs})
    list(APPEND sources ${found})
  endforeach()
  foreach(file ${C_NOT})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  foreach(file ${C_ALSO})
    list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# kestrin_area(<name> <folder>... [ALSO <file>...] [NOT <file>...]): one static
# library from every source under the given folders of src/ (not recursing into a
# folder that is its own area). ALSO adds files of other folders and NOT leaves
# files out (both relative to src/): a file kept where the layout puts it is
# built with the library of the level it calls at.
function(kestrin_area name)
  cmake_parse_arguments(A "" "" "ALSO;NOT" ${ARGN})
  kestrin_collect_sources(sources PATTERNS *.cpp *.c DIRS ${A_UNPARSED_ARGUMENTS} NOT ${A_NOT} ALSO ${A_ALSO})
  if(NOT sources)
    # An area without sources yet still gives a target, so links stay stable.
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()

# kestrin_test(<name> DIRS <folder>... [FILES <file>...] [NOT <file>...] LIBS <libs>...):
# one GoogleTest executable per test folder, registered with CTest case by case
# and once whole and shuffled. FILES adds files of other folders and NOT leaves
# files out (both relative to tests/), so a folder whose tests fall into two
# topics of very different cost builds two programs that run side by side.
function(kestrin_test name)
  cmake_parse_arguments(T "" "" "LIBS;DIRS;FILES;NOT" ${ARGN})
  kestrin_collect_sources(sources PATTERNS *.cpp DIRS ${T_DIRS} NOT ${T_NOT} ALSO ${T_FILES})
  # Tests that need a real window belong to kestrin_window_test.
  list(FILTER sources EXCLUDE REGEX "_window\\.cpp$")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kestrin_test_support)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT SDL_VIDEODRIVER=dummy ENVIRONMENT_MODIFICATION SDL_AUDIODRIVER=set:dummy
    DISCOVERY_TIMEOUT 60)
  kestrin_whole_shuffled_test(${name} dummy)
endfunction()

# kestrin_whole_shuffled_test(<name> <video driver>): the program run once more as
# the CTest test "<name>.whole_shuffled", every case in one process in a random
# order (the seed is printed at the top of its output; --gtest_random_seed=<seed>
# replays it). The per-case tests run each case alone and would hide a case that
# depends on another's leftovers.
function(kestrin_whole_shuffled_test name video)
  # A window program's emulator (tools/with_xvfb.sh) is put in front by CTest.
  add_test(NAME ${name}.whole_shuffled COMMAND ${name} --gtest_shuffle
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name}.whole_shuffled PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=${video};SDL_AUDIODRIVER=dummy"
    LABELS whole_shuffled
    # The longest tests: started first, so that they do not end a parallel run alone.
    COST 1000
    TIMEOUT 600)
endfunction()

# kestrin_window_test(<name> DIRS <folder>... [FILES <file>...] [NOT <file>...] LIBS <libs>...):
# one GoogleTest executable from the *_window.cpp files of the folders, FILES
# and NOT as for kestrin_test. Each test runs in its own process under its own
# Xvfb with GLX (tools/with_xvfb.sh), so plain ctest runs them too; the whole
# shuffled run has one Xvfb for all of them.
function(kestrin_window_test name)
  cmake_parse_arguments(T "" "" "LIBS;DIRS;FILES;NOT" ${ARGN})
  kestrin_collect_sources(sources PATTERNS *_window.cpp DIRS ${T_DIRS} NOT ${T_NOT} ALSO ${T_FILES})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kestrin_test_support)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tools/with_xvfb.sh)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT SDL_VIDEODRIVER=x11 ENVIRONMENT_MODIFICATION SDL_AUDIODRIVER=set:dummy
               LABELS window
               TIMEOUT 120
    DISCOVERY_TIMEOUT 60)
  kestrin_whole_shuffled_test(${name} x11)
  set_property(TEST ${name}.whole_shuffled APPEND PROPERTY LABELS window)
endfunction()
