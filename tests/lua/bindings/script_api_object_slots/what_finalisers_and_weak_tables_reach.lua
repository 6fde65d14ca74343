-- Objects dropped together with something that may still reach them: a
-- finaliser that keeps one, a script instance whose finaliser reads its
-- child, a weak table iterated between collections. Each stays whole for as
-- long as anything reaches it.
local report = {}

do
	local n = Node()
	n:set_name('kept by a finaliser')
	local p = newproxy(true)
	getmetatable(p).__gc = function() saved = n end
end

class('Keeper', Lua__Node)
function Keeper:__parent_args__() end
function Keeper:__init__()
	self.child = Node()
	self.child:set_name('read by its finaliser')
end
function Keeper:__finalize__()
	seen = self.child:get_name()
	kept_child = self.child
end
do
	Keeper:new()
end

local weak = setmetatable({}, { __mode = 'k' })
do
	local n = Node()
	n:set_name('a weak key')
	weak[n] = true
end

for i = 1, 4 do
	collectgarbage()
	for k in pairs(weak) do
		report[#report + 1] = 'weak key after ' .. i .. ': ' .. k:get_name()
	end
end
report[#report + 1] = saved:get_name()
report[#report + 1] = tostring(seen)
report[#report + 1] = kept_child:get_name()
print(table.concat(report, '; '))
