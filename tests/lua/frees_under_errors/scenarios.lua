-- The engine's frees swept by lua/deletes_under_errors/sweep.lua: each frees
-- objects the script holds handles to, through a container's clear or the
-- free of what holds them; the objects that stay keep working handles.

-- A tree's root and, under it, width items on each of depth levels, each
-- with its text; answers the items, root first.
local function fill_tree(t, depth, width)
	local root = t:create_item()
	root:set_text(0, "root")
	local items = { root }
	local function grow(parent, level)
		for i = 1, width do
			local it = t:create_item(parent)
			it:set_text(0, "item " .. level .. "." .. i .. " of " .. #items)
			items[#items + 1] = it
			if level < depth then
				grow(it, level + 1)
			end
		end
	end
	grow(root, 1)
	return items
end

-- How many items the tree holds, by its own walk from its root.
local function items_in(t)
	local count = 0
	local it = t:get_root_item()
	while it do
		count = count + 1
		it = it:get_next_in_tree()
	end
	return count
end

local function item_uses(items, uses)
	uses = uses or {}
	for _, it in ipairs(items) do
		uses[#uses + 1] = function() return it:get_text(0) end
	end
	return uses
end

-- A use of each frame (every frame answers its minimum size).
local function frame_uses(frames, uses)
	uses = uses or {}
	for _, f in ipairs(frames) do
		uses[#uses + 1] = function() return f:get_minimum_size() end
	end
	return uses
end

-- There while any of the frames exists, asked by address (their handles may be dead).
local function any_frame_of(frames)
	local addresses = {}
	for _, f in ipairs(frames) do
		addresses[#addresses + 1] = object_address(f)
	end
	return function()
		for _, a in ipairs(addresses) do
			if frame_exists(a) then
				return true
			end
		end
		return false
	end
end

-- Every frame inside the container, depth first; a container among them is
-- there twice, as the frame it is handed out as and cast to a container.
local function frames_inside(container, found)
	found = found or {}
	local it = container:first_child()
	while not it["end"](it) do
		local f = it:get()
		found[#found + 1] = f
		local cast, inner = pcall(tolua.cast, f, "GUI::Container")
		if cast and inner then
			found[#found + 1] = inner
			frames_inside(inner, found)
		end
		it = container:next_child(it)
	end
	return found
end

-- A painter that draws nothing, for windows.
local function quiet_painter()
	local painter = GUI.Lua__Painter()
	painter:tolua__set_instance(setmetatable({}, { __index = function() return function() return 0 end end }))
	return painter
end

-- A box holding a button, a row with a label, and a tree with items; answers
-- the box, its frames and the tree's items.
local function filled_box(box)
	local frames = {}
	local function add(parent, f)
		parent:add_frame(f)
		frames[#frames + 1] = f
		return f
	end
	add(box, GUI.Button("button"))
	local row = add(box, GUI.HBoxContainer())
	add(row, GUI.Label("label"))
	local t = add(row, GUI.Tree())
	return box, frames, fill_tree(t, 2, 2)
end

scenarios = {
	["tree cleared"] = function()
		local t = GUI.Tree()
		local items = fill_tree(t, 3, 3)
		return {
			delete = function() t:clear() end,
			handles = item_uses(items),
			kept = { function() return t:get_root_item() end },
			there = function() return t:get_root_item() ~= nil end,
			done = function() t:delete() end,
		}
	end,
	-- (the clear runs in a slot of the tree's own walk: the items leave at once
	-- and are freed once the walk is over)
	["tree cleared by a slot of its walk"] = function()
		local t = GUI.Tree()
		local items = fill_tree(t, 2, 3)
		local slot = {}
		function slot:clear_tree()
			t:clear()
		end
		items[3].selected_signal:connect(slot, "clear_tree")
		return {
			delete = function() items[3]:select(0) end,
			caught_before = true,
			handles = item_uses(items),
			kept = { function() return t:get_root_item() end },
			there = function() return t:get_root_item() ~= nil end,
			done = function() t:delete() end,
		}
	end,
	["tree item deleted with its children"] = function()
		local t = GUI.Tree()
		local root = t:create_item()
		root:set_text(0, "root")
		local other = t:create_item(root)
		other:set_text(0, "other")
		local item = t:create_item(root)
		item:set_text(0, "item")
		local inside = { item }
		for i = 1, 3 do
			local child = t:create_item(item)
			child:set_text(0, "child " .. i)
			inside[#inside + 1] = child
			local grandchild = t:create_item(child)
			grandchild:set_text(0, "grandchild " .. i)
			inside[#inside + 1] = grandchild
		end
		return {
			delete = function() item:delete() end,
			handles = item_uses(inside),
			kept = item_uses({ root, other }),
			there = function() return items_in(t) > 2 end,
			done = function() t:delete() end,
		}
	end,
	["tree deleted with its items"] = function()
		local box = GUI.VBoxContainer()
		local t = GUI.Tree()
		box:add_frame(t)
		local items = fill_tree(t, 2, 3)
		return {
			delete = function() t:delete() end,
			handles = item_uses(items, frame_uses({ t })),
			kept = frame_uses({ box }),
			there = any_frame_of({ t }),
			done = function() box:delete() end,
		}
	end,
	-- (a clear hands the children to the script: nothing is freed but the
	-- container's elements, which no script reaches)
	["container cleared"] = function()
		local box, frames, items = filled_box(GUI.VBoxContainer())
		return {
			delete = function() box:clear() end,
			handles = {},
			kept = item_uses(items, frame_uses(frames, frame_uses({ box }))),
			there = function() return not box:first_child()["end"](box:first_child()) end,
			done = function()
				box:delete()
				for _, f in ipairs(frames) do
					if pcall(f.get_minimum_size, f) and not f:get_parent() then
						f:delete()
					end
				end
			end,
		}
	end,
	["container deleted with its children"] = function()
		local outer = GUI.VBoxContainer()
		local box, frames, items = filled_box(GUI.VBoxContainer())
		outer:add_frame(box)
		frames[#frames + 1] = box
		return {
			delete = function() box:delete() end,
			handles = item_uses(items, frame_uses(frames)),
			kept = frame_uses({ outer }),
			there = any_frame_of(frames),
			done = function() outer:delete() end,
		}
	end,
	["tab box deleted with its tabs"] = function()
		local outer = GUI.VBoxContainer()
		local tabs = GUI.TabBox()
		outer:add_frame(tabs)
		local label = GUI.Label("first")
		tabs:add_frame("one", label)
		local t = GUI.Tree()
		tabs:add_frame("two", t, true)
		local items = fill_tree(t, 1, 3)
		local frames = { tabs, tabs:get_tabs(), label, t }
		return {
			delete = function() tabs:delete() end,
			handles = item_uses(items, frame_uses(frames)),
			kept = frame_uses({ outer }),
			there = any_frame_of(frames),
			done = function() outer:delete() end,
		}
	end,
	["window deleted with its frames and windows"] = function()
		local root = GUI.Window(quiet_painter(), nil, GUI.Skin())
		local dialog = GUI.Window(root)
		local box, frames, items = filled_box(GUI.VBoxContainer())
		dialog:set_root_frame(box)
		frames[#frames + 1] = box
		local inner = GUI.Window(dialog)
		local inner_box = GUI.VBoxContainer()
		inner:set_root_frame(inner_box)
		local label = GUI.Label("inner")
		inner_box:add_frame(label)
		frames[#frames + 1] = inner_box
		frames[#frames + 1] = label
		local uses = item_uses(items, frame_uses(frames))
		uses[#uses + 1] = function() return dialog:get_size() end
		uses[#uses + 1] = function() return inner:get_size() end
		return {
			delete = function() dialog:delete() end,
			handles = uses,
			kept = { function() return root:get_size() end },
			there = any_frame_of(frames),
			done = function() root:delete() end,
		}
	end,
	["popup menu cleared"] = function()
		local root = GUI.Window(quiet_painter(), nil, GUI.Skin())
		local menu = GUI.PopUpMenu(root)
		for i = 1, 4 do
			menu:add_item("entry " .. i, i)
		end
		menu:add_separator()
		local top = menu:get_root_frame()
		-- (the entries' box and what is in it go; the menu's own box stays)
		local frames = frames_inside(top)
		return {
			delete = function() menu:clear() end,
			handles = frame_uses(frames),
			kept = { function() return top:get_minimum_size() end, function() return menu:has_ID(1) end },
			-- (the new entries' box may take the old one's address)
			there = function() return menu:has_ID(1) end,
			done = function() root:delete() end,
		}
	end,
	["question dialog cleared"] = function()
		local root = GUI.Window(quiet_painter(), nil, GUI.Skin())
		local dialog = GUI.QuestionInputDialog(root)
		local buttons = {}
		for i = 1, 3 do
			buttons[i] = dialog:add_button(i, "answer " .. i)
		end
		local vb = dialog:get_vb()
		return {
			delete = function() dialog:clear() end,
			handles = frame_uses(buttons),
			kept = frame_uses({ vb }),
			-- (the new row may take the old one's addresses)
			there = function()
				for _, f in ipairs(frames_inside(vb)) do
					if f:get_type() == "Button" then
						return true
					end
				end
				return false
			end,
			done = function() root:delete() end,
		}
	end,
	["own range replaced in its owner"] = function()
		local list = GUI.List()
		local old = list:get_range()
		local new = GUI.Range()
		return {
			delete = function() list:set_range(new) end,
			handles = { function() return old:get() end },
			kept = { function() return new:get() end, function() return list:get_size() end },
			there = function() return list:get_range() ~= new end,
			done = function() list:delete() end,
		}
	end,
	["tree cleared with its cells and their ranges"] = function()
		local t = GUI.Tree()
		local items = fill_tree(t, 2, 2)
		local uses = item_uses(items)
		for i = 2, #items, 2 do
			items[i]:set_cell_mode(0, GUI.CELL_MODE_RANGE)
			local range = items[i]:get_range(0)
			uses[#uses + 1] = function() return range:get() end
		end
		return {
			delete = function() t:clear() end,
			handles = uses,
			kept = { function() return t:get_root_item() end },
			there = function() return t:get_root_item() ~= nil end,
			done = function() t:delete() end,
		}
	end,
	["scene node deleted with its children"] = function()
		local free = free_slots()
		local parent = DummyNode()
		parent:set_name("parent")
		local children = {}
		for i = 1, 3 do
			local child = DummyNode()
			child:set_name("child " .. i)
			parent:add_child(child)
			children[i] = child
		end
		local kept = {}
		for _, child in ipairs(children) do
			kept[#kept + 1] = function() return child:get_name() end
		end
		return {
			delete = function() parent:delete() end,
			handles = { function() return parent:get_name() end },
			kept = kept,
			there = function() return free_slots() < free - 3 end,
			done = function()
				if pcall(parent.get_name, parent) then
					parent:delete()
				end
				for _, child in ipairs(children) do
					child:delete()
				end
			end,
		}
	end,
}
