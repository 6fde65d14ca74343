-- Every member getter and setter of every class, called from its class's raw accessor tables with a self that is no object of the class: each one raises the self error, naming its variable.
local registry = debug.getregistry()

local margins = GUI.StyleBox().bitmap_margins
local address = rawget(margins, '.self') -- a light userdata: the address of an object

-- Values no accessor of the class may take as self.
local function wrong_selves(cls)
	local other = registry[cls] == 'Color' and Vector3(1, 2, 3) or Color(1, 2, 3, 4)
	return { other, newproxy(), newproxy(true), {}, 'a string', 1, true, address, io.stdout }
end

-- The class tables reachable from the globals, nested classes included.
local classes, seen = {}, {}
local function visit(t)
	if seen[t] then
		return
	end
	seen[t] = true
	if type(registry[t]) == 'string' and type(rawget(t, '.get')) == 'table' then
		classes[#classes + 1] = t
	end
	for k, v in pairs(t) do
		if type(k) == 'string' and string.sub(k, 1, 1) ~= '.' and type(v) == 'table' then
			visit(v)
		end
	end
end
visit(_G)

local getters, setters, accepted = 0, 0, {}
local function expect_refusal(cls, name, f, self, ...)
	local ok, err = pcall(f, self, ...)
	local wanted = "invalid 'self' in accessing variable '" .. name .. "'"
	if ok or not string.find(tostring(err), wanted, 1, true) then
		accepted[#accepted + 1] = registry[cls] .. '.' .. name .. ' took a ' .. type(self) .. ': ' .. tostring(err)
	end
end

for _, cls in ipairs(classes) do
	local get, set = rawget(cls, '.get'), rawget(cls, '.set') or {}
	for name, f in pairs(get) do
		-- (a static member's getter takes no self: it answers even for nil)
		if type(f) == 'function' and not pcall(f, nil) then
			getters = getters + 1
			for _, self in ipairs(wrong_selves(cls)) do
				expect_refusal(cls, name, f, self)
			end
			if type(set[name]) == 'function' then
				setters = setters + 1
				for _, self in ipairs(wrong_selves(cls)) do
					expect_refusal(cls, name, set[name], self, 0)
				end
			end
		end
	end
end

-- (fewer than 226 member getters found: the walk missed classes)
if getters < 226 then
	print('only ' .. getters .. ' member getters found')
elseif #accepted == 0 then
	print('member getters and setters refused every wrong self: ' .. getters .. ' and ' .. setters)
else
	print(#accepted .. ' calls were not refused:\n' .. table.concat(accepted, '\n'))
end
