-- A widget's own frames (and the widget) as a clear or a delete frees them: a slot of one
-- frame's deleted_signal, or of a signal the widget emits meanwhile, deletes the widget, its
-- parent, a sibling or its window, or clears or fills the widget. Every case answers "" when the
-- first call answered true, the slot's call true or "object was deleted", and everything that
-- went is out of the script's reach; else what went wrong. (frames_under, answer_of and slot_once: sweep.lua.)

-- (A tree asks its painter for the display's size.)
local painter = PainterRenderer()
painter:set_screen_size(GUI.Point(640, 480))

-- How each kind is made in a box (or over a window, for a dialog), filled and cleared.
widget_kinds = {
	list = { make = function() local l = GUI.List() l:set_multi_mode(true) return l end,
		fill = function(l) l:add_string("row") l:select(l:get_size() - 1, false) end, clear = "clear" },
	combo = { make = function() return GUI.ComboBox() end, fill = function(c) c:add_string("row") end, clear = "clear" },
	option = { make = function() return GUI.OptionBox("pick") end, fill = function(o) o:add_item("row") end, clear = "clear" },
	menubox = { make = function() return GUI.MenuBox("menu") end, fill = function(m) m:add_item("row") end, clear = "clear" },
	tabbar = { make = function() return GUI.TabBar() end, fill = function(t) t:add_tab("tab") t:select_tab(t:get_tab_count() - 1) end },
	tree = { make = function() local t = GUI.Tree() t:create_item() return t end,
		fill = function(t) t:create_item() end, clear = "clear" },
	tabbox = { make = function() return GUI.TabBox() end, fill = function(t) t:add_frame("tab", GUI.Label("page"), true) end },
	scrollbox = { make = function() return GUI.ScrollBox(true) end, fill = function(s) s:set_frame(GUI.Label("inside")) end },
	listbox = { make = function() return GUI.ListBox() end, fill = function(l) l:get_list():add_string("row") end },
	message = { dialog = true, make = function(w) return GUI.MessageBox(w) end, fill = function(d) d:get_custom_vb():add_frame(GUI.Label("more")) end },
	string_input = { dialog = true, make = function(w) return GUI.StringInputDialog(w) end, fill = function() end },
	numeric_input = { dialog = true, make = function(w) return GUI.NumericInputDialog(w) end, fill = function() end },
	option_input = { dialog = true, make = function(w) return GUI.OptionInputDialog(w) end, fill = function(d) d:add_option("more") end, clear = "clear" },
	file = { dialog = true, make = function(w) return GUI.FileDialog(w) end, fill = function(d) d:add_filter("Text", ".txt") end, clear = "clear_filter_list" },
}

-- The signals a clear or a delete may emit on its way, heard by the same slot.
local EMITTED = { "selection_changed_signal", "selected_signal", "cursor_changed_signal", "tab_changed_signal",
	"pre_tab_changed_signal", "item_selected_signal", "child_raised_signal", "text_changed_signal" }

-- The frames a case watches: the widget's own, or the dialog's.
local function watched_of(p_kind, wd)
	if widget_kinds[p_kind].dialog then
		return frames_under(wd:get_root_frame(), {})
	end
	return frames_under(wd, {})
end

-- How many frames a kind's case watches (the sweep runs one case per watched frame).
function watched_count(p_kind)
	local w = GUI.Window(painter, nil, GUI.Skin())
	local root = GUI.VBoxContainer()
	w:set_root_frame(root)
	local k = widget_kinds[p_kind]
	local wd = k.make(w)
	if not k.dialog then
		root:add_frame(wd)
	end
	for i = 1, 3 do k.fill(wd) end
	local n = #watched_of(p_kind, wd)
	w:delete()
	collectgarbage()
	return n
end

-- One case: the slot of the p_owner'th watched frame (0: only the widget's emitted signals)
-- does p_action as p_first (delete, clear, parent, window) runs.
function widget_case(p_kind, p_owner, p_action, p_first)
	local k = widget_kinds[p_kind]
	local w = GUI.Window(painter, nil, GUI.Skin())
	local root = GUI.VBoxContainer()
	w:set_root_frame(root)
	local outer = GUI.VBoxContainer()
	root:add_frame(outer)
	local sib = GUI.Label("sibling")
	outer:add_frame(sib)
	local wd = k.make(w)
	if not k.dialog then
		outer:add_frame(wd)
	end
	for i = 1, 3 do k.fill(wd) end
	local watched = watched_of(p_kind, wd)
	local actions = {
		self = function() return pcall(wd.delete, wd) end,
		parent = function() return pcall(outer.delete, outer) end,
		sibling = function() return pcall(sib.delete, sib) end,
		window = function() return pcall(w.delete, w) end,
		clear = function() if k.clear then return pcall(wd[k.clear], wd) end return pcall(wd.delete, wd) end,
		add = function() return pcall(k.fill, wd) end,
	}
	local r = slot_once(actions[p_action])
	if p_owner > 0 then
		watched[p_owner].deleted_signal:connect(r, "go")
	end
	for _, s in ipairs(EMITTED) do
		if wd[s] then
			pcall(function() wd[s]:connect(r, "go") end)
		end
	end
	local firsts = {
		delete = function() return pcall(wd.delete, wd) end,
		clear = function() return pcall(wd[k.clear], wd) end,
		parent = function() return pcall(outer.delete, outer) end,
		window = function() return pcall(w.delete, w) end,
	}
	local first = answer_of(firsts[p_first]())
	local wrong = {}
	if first ~= "true" then
		wrong[#wrong + 1] = "first " .. first
	end
	if r.answer ~= "true" and r.answer ~= "deleted" and r.answer ~= "no slot ran" then
		wrong[#wrong + 1] = "slot " .. r.answer
	end
	local gone = not pcall(wd.is_visible, wd)
	if p_first ~= "clear" and not gone then
		wrong[#wrong + 1] = "still there"
	end
	if gone then
		for i, f in ipairs(watched) do
			if pcall(f.get_type, f) and f ~= wd then
				-- (A dialog's frames go with it; a widget's own frames go with the widget.)
				wrong[#wrong + 1] = "frame " .. i .. " still reachable"
			end
		end
	elseif p_first == "clear" then
		-- What is left works: it fills and lays out again.
		local ok, err = pcall(k.fill, wd)
		if not ok then
			wrong[#wrong + 1] = "fill after: " .. tostring(err)
		end
	end
	if pcall(w.is_visible, w) then
		w:delete()
	end
	collectgarbage()
	return table.concat(wrong, "; ")
end

-- Every case of a kind; answers how many ran and what went wrong, one line per case.
function widget_sweep(p_kind)
	local k = widget_kinds[p_kind]
	local n = watched_count(p_kind)
	local count, wrong = 0, {}
	-- (A dialog is a window of its own: the box's parent does not hold it.)
	local firsts = k.dialog and { "delete", "window" } or { "delete", "parent", "window" }
	if k.clear then
		firsts[#firsts + 1] = "clear"
	end
	for owner = 0, n do
		for _, action in ipairs({ "self", "parent", "sibling", "window", "clear", "add" }) do
			for _, first in ipairs(firsts) do
				local ok, result = pcall(widget_case, p_kind, owner, action, first)
				count = count + 1
				if not ok then
					result = "error " .. tostring(result)
				end
				if result ~= "" then
					wrong[#wrong + 1] = p_kind .. " owner " .. owner .. " " .. action .. " during " .. first .. ": " .. result
				end
			end
		end
	end
	return count, table.concat(wrong, "\n")
end
