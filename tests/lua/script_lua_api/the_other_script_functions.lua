-- The script of ScriptApiFromLua.TheOtherScriptFunctions.
assert(script:parse('return 1') == FAILED)
script:set_storage_mode(Script.STORAGE_BUILT_IN)
assert(script:get_storage_mode() == Script.STORAGE_BUILT_IN)
script:set_storage_file('other.lua')
assert(script:get_file() == '')
