-- The script of ScriptApiSceneNode.AStoredScenesScriptAndItsValuesComeBackInTheNextRun.
local main = Main:create()
local persist = IAPI_Persist:get_singleton()
if arg[1] == 'save' then
  local house = SceneNode() house:set_name('house')
  house:call('set_script', 'house.lua') house:set('color', 'red')
  print(persist:save(house, '/scenes/house'))
else
  local house = persist:load('/scenes/house')
  print(house:get_name(), house:get('color'), house:call('describe'))
  local params = Table_String_Variant_() params:set('instance_from', house:get_ID())
  local copy = SceneNode:IAPI_DEFAULT_INSTANCE_FUNC('SceneNode', params)
  print(copy:get_name(), copy:get_script() == nil, copy:get('color'), copy:call('describe'))
end
