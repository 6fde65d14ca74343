-- The script of ScriptApiProgram.AnObjectSavedToTheSQLiteDatabaseLoadsInTheNextRun.
local persist = IAPI_Persist:get_singleton()
if arg[1] == 'save' then
  local d = IAPIData()
  d:set('name', 'lighthouse') d:set('height', 42.5) d:set('lit', true)
  d:set('position', Vector3(1, 2, 3))
  print(persist:save(d, '/maps/lighthouse'))
else
  local d = persist:load('/maps/lighthouse')
  print(tolua.type(d), d:get('name'), d:get('height'), d:get('lit'), d:get('position'))
end
