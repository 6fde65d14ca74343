-- Writes what the node hands on to the global table "calls".
class('Door')
function Door:_call(name, a, b)
  if name == 'scene_event' then table.insert(calls, 'event ' .. a) end
  if name == 'scene_process' then table.insert(calls, string.format('process %d %.3f', a, b)) end
  if name == 'knock' then table.insert(calls, 'knock') return 'who is there' end
end
return Door
