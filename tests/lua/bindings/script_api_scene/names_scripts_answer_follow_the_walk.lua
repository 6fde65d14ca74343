-- The script of ScriptScene.NamesScriptsAnswerAreFoundAsTheWalkFindsThem: children of every kind
-- (plain nodes, script nodes whose class answers a title once it has one, script nodes bound
-- later to a table that answers a name) added, taken, renamed, retitled and rebound at random;
-- after each step every name answers the first child, in order, whose get_name() is that name.

class("Titled", Lua__Node)
function Titled:get_name()
	return self.title or self:Node__get_name()
end

local NAMES = { "crate", "lamp", "crate.0", "Node", "Lamp", "" }

-- A small seeded generator, the same on every run.
local function generator(seed)
	local state = seed
	return function(n)
		state = (state * 1103515245 + 12345) % 2147483648
		return math.floor(state / 65536) % n + 1
	end
end

-- The first child of the model list answering the name, as a walk finds it.
local function walked(children, name)
	for _, c in ipairs(children) do
		if c.node:get_name() == name then
			return c.node
		end
	end
	return nil
end

local function check(root, children, step, what)
	for _, name in ipairs(NAMES) do
		local expected = walked(children, name)
		local found = root:get_child(name)
		if found ~= expected or root:has_child(name) ~= (expected ~= nil) then
			return string.format("step %d (%s): '%s' answers %s, the walk %s", step, what, name,
				found and found:get_name() or "nil", expected and expected:get_name() or "nil")
		end
		if name ~= "" and root:get_node(name) ~= expected then
			return string.format("step %d (%s): get_node('%s') differs from the walk", step, what, name)
		end
	end
	if root:get_child_count() ~= #children then
		return string.format("step %d (%s): %d children, the model %d", step, what, root:get_child_count(), #children)
	end
	return nil
end

function names_follow_the_walk(seed, steps)
	local pick = generator(seed)
	local root = Node()
	local children = {}
	for step = 1, steps do
		local what
		local op = pick(8)
		-- A few dozen children at most: every check walks them all.
		if (op <= 3 and #children < 24) or #children == 0 then
			local kind = pick(3)
			local n
			if kind == 1 then
				n = Node()
				what = "add a node"
			elseif kind == 2 then
				n = Titled:new()
				n:tolua__set_instance(n)
				what = "add a titled node"
			else
				n = Lua__Node()
				what = "add an unbound script node"
			end
			n:set_name(NAMES[pick(#NAMES)])
			if not root:add_child(n) then
				children[#children + 1] = { node = n, kind = kind }
			end
		else
			local i = pick(#children)
			local c = children[i].node
			local kind = children[i].kind
			if op == 4 then
				what = "take"
				root:remove_child(c)
				table.remove(children, i)
			elseif op == 5 then
				what = "rename"
				c:set_name(NAMES[pick(#NAMES)])
			elseif op == 6 then
				what = "retitle"
				if kind == 2 then
					c.title = NAMES[pick(#NAMES + 1)] -- nil at times: the stored name again
				end
			else
				what = "rebind"
				if kind == 3 then
					local answer = NAMES[pick(#NAMES)]
					c:tolua__set_instance({ get_name = function(self) return answer end })
				end
			end
		end
		local wrong = check(root, children, step, what)
		if wrong then
			return wrong
		end
	end
	return "ok"
end
