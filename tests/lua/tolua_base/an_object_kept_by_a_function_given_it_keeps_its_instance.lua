-- The script of OwnInstanceTest.AnObjectKeptByAFunctionGivenItKeepsItsInstance.
local t = Thing:new(3) t.mood = 'calm'
seen = setmetatable({ t }, { __mode = 'v' })
keep(t)
