# The generated script API: the hook classes from the declaration table and the wrappers and registration that tolua++ makes from the package.
find_program(TOLUA_PROGRAM NAMES tolua++5.1 REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(KESTRIN_BINDINGS_DIR ${CMAKE_CURRENT_SOURCE_DIR}/lua/bindings)
set(KESTRIN_BINDINGS_OUT ${CMAKE_CURRENT_BINARY_DIR}/lua/bindings)
# The wrappers are dealt out over this many files, so that they compile in parallel.
set(KESTRIN_BINDINGS_PARTS 6)

file(GLOB KESTRIN_BINDINGS_PACKAGES CONFIGURE_DEPENDS ${KESTRIN_BINDINGS_DIR}/*.pkg)
set(KESTRIN_BINDINGS_GENERATED
    ${KESTRIN_BINDINGS_OUT}/kestrin_bindings.h
    ${KESTRIN_BINDINGS_OUT}/kestrin_bindings_open.cpp
    ${KESTRIN_BINDINGS_OUT}/kestrin_enums.h
    ${KESTRIN_BINDINGS_OUT}/hook_classes.h
    ${KESTRIN_BINDINGS_OUT}/hook_pkg.lua)
math(EXPR last_part "${KESTRIN_BINDINGS_PARTS} - 1")
foreach(i RANGE ${last_part})
  list(APPEND KESTRIN_BINDINGS_GENERATED
       ${KESTRIN_BINDINGS_OUT}/kestrin_bindings_${i}.cpp
       ${KESTRIN_BINDINGS_OUT}/hook_classes_${i}.cpp)
endforeach()

# The generator's last file, written once all the others are whole (tolua++'s
# exit status alone does not show a failure).
set(KESTRIN_BINDINGS_STAMP ${KESTRIN_BINDINGS_OUT}/kestrin_bindings.complete)

add_custom_command(
  OUTPUT ${KESTRIN_BINDINGS_GENERATED} ${KESTRIN_BINDINGS_STAMP}
  COMMAND ${Python3_EXECUTABLE} ${KESTRIN_BINDINGS_DIR}/gen_bindings.py ${TOLUA_PROGRAM}
          ${KESTRIN_BINDINGS_DIR}/kestrin.pkg ${KESTRIN_BINDINGS_DIR}/hooks.def ${KESTRIN_BINDINGS_OUT}
          ${KESTRIN_BINDINGS_PARTS}
  DEPENDS ${KESTRIN_BINDINGS_PACKAGES} ${KESTRIN_BINDINGS_DIR}/hooks.def ${KESTRIN_BINDINGS_DIR}/kestrin_ext.lua
          ${KESTRIN_BINDINGS_DIR}/gen_bindings.py ${KESTRIN_BINDINGS_DIR}/gen_hooks.py
          ${KESTRIN_BINDINGS_DIR}/package_checks.py
  COMMENT "Generating the script API"
  VERBATIM)

# tolua++ casts numbers to the declared type, const included ("(const int)"),
# which g++ flags; the cast is harmless and the files are not ours to edit.
set_source_files_properties(${KESTRIN_BINDINGS_GENERATED} PROPERTIES COMPILE_OPTIONS -Wno-ignored-qualifiers)

file(GLOB KESTRIN_BINDINGS_HAND CONFIGURE_DEPENDS ${KESTRIN_BINDINGS_DIR}/*.cpp)
target_sources(kestrin_lua PRIVATE ${KESTRIN_BINDINGS_HAND} ${KESTRIN_BINDINGS_GENERATED})
target_include_directories(kestrin_lua PRIVATE ${KESTRIN_BINDINGS_OUT})
