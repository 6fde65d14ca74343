# The script API reference (Markdown, in the build tree): made from the package, the hook table and the values the built program registers.
set(KESTRIN_SCRIPT_API_REFERENCE ${CMAKE_BINARY_DIR}/doc/script_api.md)
set(KESTRIN_SCRIPT_API_REFERENCE ${KESTRIN_SCRIPT_API_REFERENCE} PARENT_SCOPE) # for its test
set(KESTRIN_SCRIPT_API_RECORDS ${KESTRIN_BINDINGS_OUT}/script_api_records.txt)

# The package as tolua++ reads it: the slow step, run only when the package changes.
add_custom_command(
  OUTPUT ${KESTRIN_SCRIPT_API_RECORDS}
  COMMAND ${Python3_EXECUTABLE} ${KESTRIN_BINDINGS_DIR}/gen_reference.py records ${TOLUA_PROGRAM}
          ${KESTRIN_BINDINGS_DIR}/kestrin.pkg ${KESTRIN_BINDINGS_OUT}/hook_pkg.lua ${KESTRIN_SCRIPT_API_RECORDS}
  DEPENDS ${KESTRIN_BINDINGS_PACKAGES} ${KESTRIN_BINDINGS_OUT}/hook_pkg.lua ${KESTRIN_BINDINGS_DIR}/kestrin_ext.lua
          ${KESTRIN_BINDINGS_DIR}/gen_reference_ext.lua ${KESTRIN_BINDINGS_DIR}/gen_reference.py
  COMMENT "Reading the script API package"
  VERBATIM)

# With the values and the functions the program registers.
add_custom_command(
  OUTPUT ${KESTRIN_SCRIPT_API_REFERENCE}
  COMMAND ${Python3_EXECUTABLE} ${KESTRIN_BINDINGS_DIR}/gen_reference.py write ${KESTRIN_SCRIPT_API_RECORDS}
          ${KESTRIN_BINDINGS_DIR}/hooks.def $<TARGET_FILE:kestrin> ${KESTRIN_SCRIPT_API_REFERENCE}
  DEPENDS ${KESTRIN_SCRIPT_API_RECORDS} ${KESTRIN_BINDINGS_DIR}/hooks.def ${KESTRIN_BINDINGS_DIR}/gen_reference.py
          ${KESTRIN_BINDINGS_DIR}/gen_hooks.py ${KESTRIN_BINDINGS_DIR}/script_api_values.lua kestrin
  COMMENT "Writing the script API reference"
  VERBATIM)
add_custom_target(script_api_reference ALL DEPENDS ${KESTRIN_SCRIPT_API_REFERENCE})
