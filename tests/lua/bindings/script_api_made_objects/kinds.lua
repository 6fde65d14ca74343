-- The script of MadeObjects: for each kind of object, made by the script or by the engine and held by a container, a window, a tree or a node, kinds[name](drop) makes it, lets its first userdata go and collects when drop is true, reaches the object again through the engine, tries delete on what it got, and says what the delete answered and what is left.
kinds = {}

local function collect()
	collectgarbage()
	collectgarbage()
end

local function answer(ok, err)
	if ok then
		return 'deleted'
	end
	return 'refused: ' .. tostring(err)
end

local function delete(object)
	return answer(pcall(object.delete, object))
end

-- The issue's own script: the root frame of a window.
function kinds.root_frame(drop)
	local w = GUI.Window(painter, nil, GUI.Skin())
	local first = GUI.VBoxContainer()
	w:set_root_frame(first)
	if drop then
		first = nil
		collect()
	end
	local text = delete(w:get_root_frame())
	local second = GUI.VBoxContainer()
	w:set_root_frame(second)
	return text .. ', replaced ' .. tostring(w:get_root_frame() == second)
end

-- A root frame made with new, which the collector never frees.
function kinds.root_frame_new(drop)
	local w = GUI.Window(painter, nil, GUI.Skin())
	local first = GUI.HBoxContainer:new()
	w:set_root_frame(first)
	if drop then
		first = nil
		collect()
	end
	local text = delete(w:get_root_frame())
	return text .. ', root left ' .. tostring(w:get_root_frame() ~= nil)
end

-- A button in a box in the root, reached through the box's children.
function kinds.box_child(drop)
	local w = GUI.Window(painter, nil, GUI.Skin())
	local root = GUI.VBoxContainer()
	w:set_root_frame(root)
	local box = GUI.HBoxContainer()
	root:add_frame(box)
	local first = GUI.Button("b")
	box:add_frame(first)
	if drop then
		first = nil
		collect()
	end
	local text = delete(box:first_child():get())
	return text .. ', box empty ' .. tostring(box:first_child():get() == nil)
end

-- A box child met again as the window's focus.
function kinds.focused_child(drop)
	local w = GUI.Window(painter, nil, GUI.Skin())
	local root = GUI.VBoxContainer()
	w:set_root_frame(root)
	local first = GUI.LineEdit()
	root:add_frame(first)
	w:set_focus(first)
	if drop then
		first = nil
		collect()
	end
	local text = delete(w:get_focused_child())
	return text .. ', focus left ' .. tostring(w:get_focused_child() ~= nil)
end

-- A child window, reached as the parent of its own child.
function kinds.child_window(drop)
	local w = GUI.Window(painter, nil, GUI.Skin())
	local first = GUI.Window(w)
	local grandchild = GUI.Window(first)
	if drop then
		first = nil
		collect()
	end
	local text = delete(grandchild:get_parent())
	return text .. ', grandchild ' .. tostring(pcall(grandchild.is_visible, grandchild))
end

-- A frame the script adds to a dialog's own box.
function kinds.frame_in_a_dialog(drop)
	local w = GUI.Window(painter, nil, GUI.Skin())
	local dialog = GUI.MessageBox(w)
	local first = GUI.Label("x")
	dialog:get_custom_vb():add_frame(first)
	if drop then
		first = nil
		collect()
	end
	local text = delete(dialog:get_custom_vb():first_child():get())
	return text .. ', box empty ' .. tostring(dialog:get_custom_vb():first_child():get() == nil)
end

-- A row of a tree, reached through its parent row.
function kinds.tree_item(drop)
	local tree = GUI.Tree(1)
	local root = tree:create_item()
	local first = tree:create_item(root)
	first:set_text(0, "row")
	if drop then
		first = nil
		collect()
	end
	local text = delete(tree:get_root_item():get_childs())
	return text .. ', rows left ' .. tostring(tree:get_root_item():get_childs() ~= nil)
end

-- A node's child: a counted object, whose delete lets go of the script's reference only.
function kinds.node_child(drop)
	local parent = Node()
	local first = Node()
	parent:add_child(first)
	if drop then
		first = nil
		collect()
	end
	local text = delete(parent:get_child_by_index(0))
	collect()
	return text .. ', children ' .. parent:get_child_count()
end

-- What the engine made stays the engine's: a dialog's own root, box and
-- button, each pushed by get(dialog); with drop, a first userdata of it
-- (pushed only where pushed_first) is collected before.
local function engine_part(drop, get, pushed_first)
	local w = GUI.Window(painter, nil, GUI.Skin())
	local dialog = GUI.MessageBox(w)
	if drop then
		if pushed_first then
			get(dialog)
		end
		collect()
	end
	return delete(get(dialog))
end

function kinds.dialog_root(drop)
	return engine_part(drop, function(dialog) return dialog:get_root_frame() end, false)
end

function kinds.dialog_box(drop)
	return engine_part(drop, function(dialog) return dialog:get_window_box() end, true)
end

function kinds.dialog_button(drop)
	return engine_part(drop, function(dialog) return dialog:get_ok_button() end, true)
end

-- A window's frames the engine made for a script's root: none but what the script gave.
function kinds.engine_frame_after_a_made_one_went(drop)
	-- A script's frame is freed, and an engine frame may take its address:
	-- that one is still the engine's.
	local w = GUI.Window(painter, nil, GUI.Skin())
	for i = 1, 20 do
		local f = GUI.VBoxContainer()
		f:delete()
		local dialog = GUI.MessageBox(w)
		local ok = pcall(function() dialog:get_ok_button():delete() end)
		if ok then
			return 'an engine button was deleted at round ' .. i
		end
		if drop then
			collect()
		end
	end
	return 'refused every round'
end
