-- The scene objects swept by sweep.lua: a node's children (their table of
-- names and their index of positions) added, renamed, taken and removed while
-- their event slots and script nodes' own get_name run.

local N = 12

-- A receiver that counts each event.
local function listener()
	local r = { heard = 0 }
	function r:hear(e)
		self.heard = self.heard + 1
	end
	return r
end

-- A script node answering a name of its own ("s" and the name it was made
-- with), whatever its stored name: its parent asks it at every listing.
local function script_node(name)
	local n = Lua__Node()
	local answer = "s" .. name
	n:tolua__set_instance({ get_name = function() return answer end })
	n:set_name(name)
	return n
end

scenarios = {}

-- A parent of many children, each heard by a slot; the round adds children
-- whose names are taken, script nodes answering their own names, renames
-- some, and takes and removes others. Walked by index, every child's name
-- finds that very child by name and by path, and by its index again.
scenarios["a node's children added, renamed and removed while their slots hear"] = function()
	local parent = Node()
	parent:set_name("parent")
	local r = listener()
	-- Once a round, a child's matrix event (its adding sends one) takes a
	-- sibling out and adds another child within the add.
	local meddling = false
	local m = {}
	local kids = {}
	function m:hear()
		if meddling then
			meddling = false
			parent:remove_child(kids[4])
			local c = Node()
			c:set_name("c5")
			parent:add_child(c)
		end
	end
	for i = 1, N do
		local c = Node()
		c:set_name("c" .. i)
		c.event_signal:connect(r, "hear")
		parent:add_child(c)
		kids[i] = c
	end
	local function walk()
		local names = {}
		for i = 0, parent:get_child_count() - 1 do
			names[#names + 1] = parent:get_child_by_index(i):get_name()
		end
		return names
	end
	return {
		round = function()
			for i = 1, 2 do
				local c = Node()
				c:set_name("c" .. (i * 3))
				c.event_signal:connect(r, "hear")
				if i == 2 then
					c.event_signal:connect(m, "hear")
					meddling = true
				end
				parent:add_child(c)
			end
			meddling = false
			local s = script_node("x")
			parent:add_child(s)
			kids[7]:set_name("renamed7")
			parent:remove_child(kids[9])
			parent:take_child("c11")
			kids[10]:set_name("c10b")
			parent:remove_child(kids[N])
		end,
		walk = function()
			return table.concat(walk(), ",")
		end,
		lookup = function()
			local names = walk()
			for i, name in ipairs(names) do
				local by_index = parent:get_child_by_index(i - 1)
				local by_name = parent:get_child(name)
				assert(by_name and by_name == by_index, name .. " finds another child by name")
				assert(parent:has_child(name), name .. " is not had")
				assert(parent:get_node(name) == by_index, name .. " finds another node by path")
				assert(by_index:get_parent() == parent, name .. " names another parent")
			end
			for _, gone in ipairs({ "c4", "c9", "c11", "c" .. N }) do
				local c = parent:get_child(gone)
				assert(not c or c:get_name() == gone, gone .. " finds a child named " .. (c and c:get_name() or ""))
			end
			return table.concat(names, ",")
		end,
		after = function()
			local c = Node()
			c:set_name("c1")
			parent:add_child(c)
			assert(c:get_name() ~= "c1", "a taken name is given twice")
			parent:remove_child(kids[1])
			kids[2]:set_name("later2")
			assert(parent:get_child("later2") == kids[2], "a child renamed later is not found")
		end,
		done = function()
			for i = parent:get_child_count() - 1, 0, -1 do
				parent:remove_child(parent:get_child_by_index(i))
			end
			-- (a slot that names the nodes which hold it is a cycle the
			-- collector cannot see: the round's slot lets go of them)
			for k in pairs(kids) do
				kids[k] = nil
			end
			parent = nil
		end,
	}
end

-- A node whose children are all script nodes, renamed while they answer:
-- the names they answer find them.
scenarios["script nodes renamed under their parent"] = function()
	local parent = Node()
	local kids = {}
	for i = 1, 8 do
		kids[i] = script_node("n" .. i)
		parent:add_child(kids[i])
	end
	local function walk()
		local names = {}
		for i = 0, parent:get_child_count() - 1 do
			names[#names + 1] = parent:get_child_by_index(i):get_name()
		end
		return names
	end
	return {
		round = function()
			kids[3]:set_name("m3")
			kids[6]:set_name("n7")
			kids[8]:set_name("m8")
			parent:add_child(script_node("extra"))
		end,
		walk = function() return table.concat(walk(), ",") end,
		lookup = function()
			local names = walk()
			for i, name in ipairs(names) do
				local by_index = parent:get_child_by_index(i - 1)
				assert(parent:get_child(name) == by_index, name .. " finds another child")
			end
			return table.concat(names, ",")
		end,
		done = function()
			for i = parent:get_child_count() - 1, 0, -1 do
				parent:remove_child(parent:get_child_by_index(i))
			end
		end,
	}
end
