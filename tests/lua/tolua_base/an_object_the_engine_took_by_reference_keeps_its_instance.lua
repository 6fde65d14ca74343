-- The script of OwnInstanceTest.AnObjectTheEngineTookByReferenceKeepsItsInstance.
local t = Thing:new(7) t.mood = 'calm'
seen = setmetatable({ t }, { __mode = 'v' })
holder = IAPIData() holder:set('thing', t)
