-- The script of ScriptApiProgram.ASlotThatAlwaysRaisesLeavesLaterEmissionsAndTheStackWhole.
local obj = IAPIData()
local raised, heard = 0, {}
-- A slot holds its receiver and method weakly: the receiver keeps both.
local receiver = {
  bad = function(self, path) raised = raised + 1 error('slot fails for ' .. path) end,
  good = function(self, path) heard[#heard + 1] = path end,
}
local bad = obj.property_changed_signal:connect(receiver, receiver.bad)
local good = obj.property_changed_signal:connect(receiver, receiver.good)
for i = 1, 200 do obj:call_changed_signal('p' .. i) end
print(raised, #heard, heard[1], heard[200], select('#', 1, 2))
obj.property_changed_signal:disconnect(bad)
obj:call_changed_signal()
print(raised, #heard, heard[201] == '')
obj.property_changed_signal:disconnect(good)
obj:call_changed_signal('q')
print(raised, #heard)
