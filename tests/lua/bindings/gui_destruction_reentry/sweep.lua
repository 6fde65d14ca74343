-- A slot of a deleted_signal that deletes what is being destroyed around it: one case builds a
-- window holding a root, a parent box, a peer and the box under test with its children; a slot of
-- one frame deletes another frame or a window as the first delete destroys them. The test's own
-- model of the tree says what must be freed; the sweep reports every frame freed twice, never
-- freed, or cut off from the script too late, and every delete that answered otherwise than true
-- or "object was deleted". It also holds the walk of a frame's tree and the reading of an answer
-- that the menu and widget sweeps share.

local painter = GUI.Lua__Painter()

-- Every frame under p_frame, children first.
function frames_under(p_frame, r_list)
	-- (A child comes as a Frame: a container is walked as one.)
	if p_frame:get_type() == "Container" then
		p_frame = tolua.cast(p_frame, "GUI::Container")
		local it = p_frame:first_child()
		while not it:empty() do
			frames_under(it:get(), r_list)
			it = p_frame:next_child(it)
		end
	end
	r_list[#r_list + 1] = p_frame
	return r_list
end

-- What a call answered: "true", "deleted" for "object was deleted", else the error.
function answer_of(ok, err)
	if ok then
		return "true"
	end
	return string.find(tostring(err), "object was deleted", 1, true) and "deleted" or tostring(err)
end

-- A receiver whose slot "go" runs p_do once, the first time any signal calls it, and keeps what
-- it answered in .answer.
function slot_once(p_do)
	local s = { answer = "no slot ran", ran = false }
	function s:go()
		if self.ran then
			return
		end
		self.ran = true
		self.answer = answer_of(p_do())
	end
	return s
end

-- How each kind of box is made and takes its children (a kind of one child takes one).
kinds = {
	vbox = { make = function() return GUI.VBoxContainer() end, add = function(b, f) b:add_frame(f) end },
	hbox = { make = function() return GUI.HBoxContainer() end, add = function(b, f) b:add_frame(f) end },
	grid = { make = function() return GUI.GridContainer(2) end, add = function(b, f) b:add_frame(f) end },
	fixed = { make = function() return GUI.FixedContainer() end, add = function(b, f) b:add_frame(f, GUI.Point(1, 2)) end },
	stack = { make = function() return GUI.StackContainer() end, add = function(b, f) b:add_frame(f, true) end },
	tabbox = { make = function() return GUI.TabBox() end, add = function(b, f) b:add_frame("tab", f) end },
	margin_group = { make = function() return GUI.MarginGroup("group") end, add = function(b, f) b:add_frame(f) end },
	centre = { one = true, make = function() return GUI.CenterContainer() end, add = function(b, f) b:set_frame(f) end },
	scroll = { one = true, make = function() return GUI.ScrollContainer() end, add = function(b, f) b:set_frame(f) end },
}

-- The frames and windows of one case, and what holds what, as the case built them.
local function build(p_kind, p_in_dialog)
	local t = { frames = {}, holder = {}, heard = {} }
	t.window = GUI.Window(painter, nil, GUI.Skin())
	t.root = GUI.VBoxContainer()
	t.window:set_root_frame(t.root)
	local inside = t.root
	if p_in_dialog then
		t.dialog = GUI.MessageBox(t.window)
		inside = t.dialog:get_custom_vb()
	end
	t.outer = GUI.VBoxContainer()
	inside:add_frame(t.outer)
	t.peer = GUI.Label("peer")
	t.outer:add_frame(t.peer)
	t.box = kinds[p_kind].make()
	t.outer:add_frame(t.box)
	t.children = {}
	for i = 1, kinds[p_kind].one and 1 or 3 do
		local c = GUI.Label("c" .. i)
		kinds[p_kind].add(t.box, c)
		t.children[i] = c
	end
	local names = { root = t.root, outer = t.outer, peer = t.peer, box = t.box }
	for i, c in ipairs(t.children) do
		names["c" .. i] = c
	end
	t.names = names
	t.holder = { outer = p_in_dialog and "dialog" or "root", peer = "outer", box = "outer", root = "window" }
	for i in ipairs(t.children) do
		t.holder["c" .. i] = "box"
	end
	for name, f in pairs(names) do
		t.heard[name] = 0
		local r = {}
		function r:heard() t.heard[name] = t.heard[name] + 1 end
		f.deleted_signal:connect(r, "heard")
	end
	return t
end

-- Whether a frame or window of the case is inside p_target (or is it).
local function inside(t, p_name, p_target)
	local n = p_name
	while n do
		if n == p_target then
			return true
		end
		n = t.holder[n]
		if n == "dialog" then
			if p_target == "dialog" then
				return true
			end
			n = "window"
		end
	end
	return false
end

-- The first frame of the case (of p_among) that a script can still reach, other than p_not.
local function reachable(t, p_not, p_among)
	for _, name in ipairs(p_among or { "c1", "c2", "c3", "peer", "outer", "root" }) do
		local f = t.names[name]
		if f and name ~= p_not and pcall(f.get_type, f) then
			return f, name
		end
	end
	return nil
end

-- What a slot deletes: a name of the case; "again" pushes the box anew through a child.
local function target_of(t, p_action, p_owner)
	if p_action == "sibling" then
		for i = 1, #t.children do
			local name = "c" .. i
			if name ~= p_owner then
				return t.names[name], { name }
			end
		end
		return t.peer, { "peer" }
	elseif p_action == "box_again" then
		-- (A group's or a tab box's child is held by a box of the engine's, which refuses.)
		local f = reachable(t, p_owner, { "c1", "c2", "c3" })
		return f and f:get_parent(), { "box" }
	elseif p_action == "window_again" then
		local f, name = reachable(t, p_owner)
		return f and f:get_window(), { name and inside(t, name, "dialog") and "dialog" or "window" }
	elseif p_action == "window" then
		return t.dialog or t.window, { t.dialog and "dialog" or "window" }
	elseif p_action == "top_window" then
		return t.window, { "window" }
	end
	return t.names[p_action], { p_action }
end

-- One case: the slot of p_owner's deleted_signal does p_action (then raises, with p_raise) as
-- p_trigger is deleted. Answers "" when all is whole, else what went wrong.
function run_case(p_kind, p_in_dialog, p_trigger, p_owner, p_action, p_raise)
	local t = build(p_kind, p_in_dialog)
	if not t.names[p_owner] then
		t.window:delete()
		return ""
	end
	local wrong = {}
	local gone = { [p_trigger] = true }
	local answered
	local r = {}
	function r:go()
		local target, names = target_of(t, p_action, p_owner)
		if target then
			slot_deletes = slot_deletes + 1
			local ok, err = pcall(target.delete, target)
			answered = ok and "true" or tostring(err)
			local refused = string.find(answered, "belongs to the engine", 1, true)
			if not ok and not refused and not string.find(answered, "object was deleted", 1, true) then
				wrong[#wrong + 1] = "the slot's delete answered " .. answered
			end
			-- What the slot deleted goes, unless it was already going (then it goes anyway).
			for _, n in ipairs(refused and {} or names) do
				gone[n] = true
			end
		end
		if p_raise then
			error("the slot raises")
		end
	end
	t.names[p_owner].deleted_signal:connect(r, "go")
	local trigger = t[p_trigger] or t.names[p_trigger]
	local ok, err = pcall(trigger.delete, trigger)
	if not ok and not p_raise then
		wrong[#wrong + 1] = "the delete answered " .. tostring(err)
	end
	-- The model: a frame goes when it is inside something that went.
	for name, f in pairs(t.names) do
		local should = false
		for g in pairs(gone) do
			should = should or inside(t, name, g)
		end
		local alive = pcall(f.get_type, f)
		local expected = should and 1 or 0
		if t.heard[name] ~= expected then
			wrong[#wrong + 1] = name .. " heard its deletion " .. t.heard[name] .. " times"
		end
		if alive == should then
			wrong[#wrong + 1] = name .. (alive and " can still be reached" or " is cut off but was not freed")
		end
	end
	local window_alive = pcall(t.window.is_visible, t.window)
	if window_alive == (gone.window == true) then
		wrong[#wrong + 1] = "the window " .. (window_alive and "stays" or "went")
	end
	if window_alive then
		t.window:delete()
	end
	t = nil
	collectgarbage()
	return table.concat(wrong, "; ")
end

-- Every owner, action and trigger for one kind of box, in a window and in a dialog of it; the
-- number of cases, and the lines of the cases that went wrong (slot_deletes counts the slots'
-- deletes).
function sweep(p_kind, p_raise)
	local out = {}
	local owners = { "c1", "c2", "c3", "box" }
	local actions = { "sibling", "box", "box_again", "outer", "root", "window", "window_again", "top_window" }
	local count = 0
	slot_deletes = 0
	for _, in_dialog in ipairs({ false, true }) do
		for _, trigger in ipairs({ "box", "outer", "root", in_dialog and "dialog" or "window" }) do
			for _, owner in ipairs(owners) do
				for _, action in ipairs(actions) do
					local ok, result = pcall(run_case, p_kind, in_dialog, trigger, owner, action, p_raise)
					count = count + 1
					if not ok or result ~= "" then
						out[#out + 1] = string.format("%s%s, %s deleted, %s's slot deletes %s: %s", p_kind,
							in_dialog and " in a dialog" or "", trigger, owner, action, tostring(result))
					end
				end
			end
		end
	end
	return count, table.concat(out, "\n")
end
