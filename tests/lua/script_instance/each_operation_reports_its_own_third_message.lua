-- The script of ScriptInstanceTest.EachOperationReportsItsOwnThirdMessage.
class('AllRaise')
for _, n in ipairs({ '_get', '_set', '_call', '_get_property_list', '_get_property_hint', '_get_method_list' }) do
  AllRaise[n] = function() error('raised in ' .. n) end
end
return AllRaise
