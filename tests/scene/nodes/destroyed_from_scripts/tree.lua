-- A tree whose children end with it, each child a script node whose predelete override is heard: at the k-th override heard, one action on the tree's other nodes (delete a sibling or a grandchild, take a sibling's child, give a sibling a child, keep a sibling, move a sibling under another parent). run(action, k, how, count) builds the tree of count children (4 by default), lets the parent go (how: 'drop' lets go of the handle and collects, 'delete' deletes it) and answers whether the action ran and what the survivors read afterwards.

-- The sibling after child i, reached through its child (the script holds
-- the grandchildren only): nil once that sibling has ended.
local function sibling(tree, i)
	return tree.grandchildren[i % tree.count + 1]:get_parent()
end

local actions = {
	delete_sibling = function(tree, i) local s = sibling(tree, i) if s then s:delete() end end,
	delete_grandchild = function(tree, i) tree.grandchildren[i % tree.count + 1]:delete() end,
	take_sibling_child = function(tree, i) local s = sibling(tree, i) if s then s:remove_child(tree.grandchildren[i % tree.count + 1]) end end,
	add_to_sibling = function(tree, i) local s = sibling(tree, i) if s then s:add_child(Node()) end end,
	keep_sibling = function(tree, i) tree.kept = sibling(tree, i) end,
	move_sibling = function(tree, i) local s = sibling(tree, i) if s then tree.other:add_child(s) end end,
}

-- Whether the handle still names its object.
local function alive(o)
	return o ~= nil and pcall(function() return o:get_name() end)
end

function run(action, k, how, count)
	-- (each override names its own run's tree: a node kept by an earlier
	-- run may end in this one)
	local tree = { grandchildren = {}, heard = 0, acted = false, count = count or 4 }
	tree.other = Node()
	tree.other:set_name('other')
	-- Two children of its own, so that a moved sibling takes a place there
	-- that it also had in the parent that ends.
	for _, name in ipairs({ 'o1', 'o2' }) do
		local o = Node()
		o:set_name(name)
		tree.other:add_child(o)
	end
	local parent = Node()
	parent:set_name('parent')
	for i = 1, tree.count do
		local c = Lua__Node()
		c:set_name('c' .. i)
		c:tolua__set_instance({
			predelete = function()
				tree.heard = tree.heard + 1
				if tree.heard == k then
					tree.acted = true
					actions[action](tree, i)
				end
			end,
		})
		local g = Node()
		g:set_name('g' .. i)
		c:add_child(g)
		parent:add_child(c)
		tree.grandchildren[i] = g
	end
	-- The children's handles go: only the parent holds them.
	collectgarbage()
	if how == 'delete' then
		parent:delete()
	end
	parent = nil
	collectgarbage()
	collectgarbage()
	-- What survives reads whole: the kept sibling has no parent, the moved
	-- one is the other node's child, found by its name and position.
	local read = {}
	if alive(tree.kept) then
		read[#read + 1] = 'kept ' .. tree.kept:get_name() .. ' parent ' .. tostring(tree.kept:get_parent() == nil and 'none' or tree.kept:get_parent():get_name())
	end
	local other = tree.other
	for i = other:get_child_count() - 1, 2, -1 do
		local c = other:get_child_by_index(i)
		local found = other:get_child(c:get_name()) == c and c:get_parent() == other
		read[#read + 1] = 'moved ' .. c:get_name() .. (found and ' listed' or ' lost')
		other:remove_child(c)
		if other:get_child_count() ~= i or c:get_parent() ~= nil then
			read[#read + 1] = 'not taken out'
		end
	end
	local acted = tree.acted and 'acted' or 'not acted'
	tree = nil
	collectgarbage()
	return acted .. (#read > 0 and ': ' .. table.concat(read, ', ') or '')
end

action_names = {}
for name in pairs(actions) do
	action_names[#action_names + 1] = name
end
table.sort(action_names)
