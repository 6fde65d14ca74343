-- The script of ScriptApiProgram.TheVariadicCallPassesNumbersStringsAndBooleans.
local obj = Lua__IAPI()
obj:tolua__set_instance({ call = function(self, m, args)
  local kinds = { m }
  for i = 0, args:size() - 1 do kinds[#kinds + 1] = type(args[i]) .. '=' .. tostring(args[i]) end
  return table.concat(kinds, ',')
end })
print(obj:call('m', 1, 's', true))
print(obj:call('n'))
print((pcall(function() obj:call('m', print) end)))
