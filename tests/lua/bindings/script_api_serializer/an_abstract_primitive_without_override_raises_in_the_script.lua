-- The script of ScriptStreamTest.AnAbstractPrimitiveWithoutOverrideRaisesInTheScript.
s = Lua__Serializer() s:tolua__set_instance({})
local ok, err = pcall(function() s:add_color(Color()) end)
result = err
