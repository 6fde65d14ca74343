-- The GUI objects swept by sweep.lua: containers, stacks, lists, menus, option
-- boxes, tab bars and button groups, each filled past the size at which its
-- lookups go through an index, with slots and script hooks that the round's
-- operations call. Each answers what its walk and its lookups find.

local painter = GUI.Lua__Painter()

-- The frames a container lists, walked from its head (the newest first).
local function children_of(container)
	local found = {}
	local it = container:first_child()
	while not it:empty() do
		found[#found + 1] = it:get()
		it = container:next_child(it)
	end
	return found
end

-- A label's text, or a box's count of children; "?" for another frame.
local function tag_of(f)
	if f:get_type() == "Label" then
		return tolua.cast(f, "GUI::Label"):get_text()
	end
	return "?"
end

-- Whether a call on the handle works (false once its object was deleted).
local function alive(f)
	return (pcall(f.get_type, f))
end

-- A receiver counting what it hears; each call allocates, so that an armed
-- error may land in it too.
local function counter()
	local r = { heard = 0, last = nil }
	function r:hear(v)
		self.heard = self.heard + 1
		self.last = v
		self.trail = { v }
	end
	return r
end

-- A script widget asking for a fixed size: showing or hiding it calls its
-- check_minimum_size, which runs p_meddle (if given) and allocates.
local function script_page(p_meddle)
	local p = GUI.Lua__Widget()
	function p:get_minimum_size_internal()
		return GUI.Point(10, 10)
	end
	function p:check_minimum_size()
		self.trail = { 1 }
		if p_meddle then
			p_meddle()
		end
	end
	p:tolua__set_instance(p)
	return p
end

local N = 30
-- (past the size at which a signal's connections are indexed)
local CONNECTIONS = 130

scenarios = {}

-- A box of labels in a box, deleted while every label's deleted_signal slot
-- runs; the outer box's list and its lookups must agree whatever was freed.
scenarios["a box of labels deleted while their slots hear"] = function()
	local outer = GUI.VBoxContainer()
	local first, last = GUI.Label("first"), GUI.Label("last")
	local box = GUI.VBoxContainer()
	outer:add_frame(first)
	outer:add_frame(box)
	outer:add_frame(last)
	local r = counter()
	local labels = {}
	for i = 1, N do
		labels[i] = GUI.Label("l" .. i)
		box:add_frame(labels[i])
		labels[i].deleted_signal:connect(r, "hear")
	end
	local function walk_of(container)
		local tags = {}
		for _, f in ipairs(children_of(container)) do
			tags[#tags + 1] = tag_of(f)
		end
		return table.concat(tags, ",")
	end
	local again = nil -- the label the later operations add
	return {
		round = function() box:delete() end,
		walk = function()
			local text = walk_of(outer)
			if alive(box) then
				text = text .. " | " .. walk_of(box)
			end
			return text
		end,
		lookup = function()
			local tags = {}
			local known = { last, box, first }
			if again then
				table.insert(known, 1, again)
			end
			for _, f in ipairs(known) do
				if alive(f) and outer:is_child(f) then
					tags[#tags + 1] = f == box and "?" or tag_of(f)
				end
			end
			local text = table.concat(tags, ",")
			if alive(box) then
				tags = {}
				for i = #labels, 1, -1 do
					local l = labels[i]
					if alive(l) and box:is_child(l) then
						tags[#tags + 1] = tag_of(l)
					end
				end
				text = text .. " | " .. table.concat(tags, ",")
			end
			return text
		end,
		after = function()
			if alive(box) then
				box:delete()
			end
			again = GUI.Label("again")
			outer:add_frame(again)
			last:delete()
			assert(outer:is_child(again), "the label added after is no child")
		end,
		done = function() outer:delete() end,
	}
end

-- A box walked by a script through its iterator, which deletes the next
-- child and adds a new one as it goes, each deleted child's slot hearing:
-- the walk goes on from a child that stays, and the box's list and its
-- lookups agree whatever the error cut short.
scenarios["a box walked by a script that deletes and adds as it goes"] = function()
	local box = GUI.VBoxContainer()
	local r = counter()
	local labels = {}
	-- (filled first: a store into it allocates nothing)
	local added = {}
	for i = 1, N do
		added[i] = false
	end
	for i = 1, N do
		labels[i] = GUI.Label("l" .. i)
		box:add_frame(labels[i])
		labels[i].deleted_signal:connect(r, "hear")
	end
	local function tags(list)
		local found = {}
		for _, f in ipairs(list) do
			found[#found + 1] = tag_of(f)
		end
		return table.concat(found, ",")
	end
	return {
		round = function()
			local it = box:first_child()
			local step = 0
			while not it:empty() do
				step = step + 1
				local next_it = box:next_child(it)
				if step % 3 == 0 and not next_it:empty() then
					next_it:get():delete()
					next_it = box:next_child(it)
				end
				if step % 4 == 0 then
					added[step] = GUI.Label("a" .. step)
					box:add_frame(added[step])
				end
				it = next_it
			end
		end,
		walk = function() return tags(children_of(box)) end,
		lookup = function()
			-- (the newest first: the added labels, newest first, then the first ones)
			local found = {}
			for i = N, 1, -1 do
				local a = added[i]
				if a and alive(a) and box:is_child(a) then
					found[#found + 1] = a
				end
			end
			for i = N, 1, -1 do
				if alive(labels[i]) and box:is_child(labels[i]) then
					found[#found + 1] = labels[i]
				end
			end
			return tags(found)
		end,
		after = function()
			local kids = children_of(box)
			kids[1]:delete()
			kids[#kids]:delete()
			box:add_frame(GUI.Label("after"))
			assert(tag_of(children_of(box)[1]) == "after", "a label added after is not the newest")
			added[N] = children_of(box)[1]
		end,
		done = function() box:delete() end,
	}
end

-- A window whose root box holds labels with deleted_signal slots, deleted;
-- a second window's frames must keep their window.
scenarios["a window deleted while its frames' slots hear"] = function()
	local w = GUI.Window(painter, nil, GUI.Skin())
	local other = GUI.Window(painter, nil, GUI.Skin())
	local root, other_root = GUI.VBoxContainer(), GUI.VBoxContainer()
	w:set_root_frame(root)
	other:set_root_frame(other_root)
	local r = counter()
	local labels, others = {}, {}
	for i = 1, 12 do
		labels[i] = GUI.Label("w" .. i)
		root:add_frame(labels[i])
		labels[i].deleted_signal:connect(r, "hear")
		others[i] = GUI.Label("o" .. i)
		other_root:add_frame(others[i])
	end
	local function count(list, pred)
		local n = 0
		for _, f in ipairs(list) do
			if pred(f) then
				n = n + 1
			end
		end
		return n
	end
	return {
		round = function() w:delete() end,
		walk = function()
			local mine = alive(root) and #children_of(root) or 0
			return mine .. " in the window, " .. #children_of(other_root) .. " in the other"
		end,
		lookup = function()
			local mine = alive(root) and count(labels, function(l) return alive(l) and root:is_child(l) end) or 0
			local kept = count(others, function(l)
				return l:get_window() ~= nil and other_root:is_child(l)
			end)
			return mine .. " in the window, " .. kept .. " in the other"
		end,
		after = function()
			if alive(w) then
				w:delete()
			end
			local more = GUI.Label("more")
			other_root:add_frame(more)
			others[#others + 1] = more
		end,
		done = function()
			if alive(w) then
				w:delete()
			end
			other:delete()
		end,
	}
end

-- A stack of script pages raised in turn, its slot hearing each raise. The
-- shown pages, walked, are those the handles say; a raise after the round
-- shows its page alone, as the index of elements finds it.
scenarios["a stack raised while its pages' hooks and its slot run"] = function()
	local s = GUI.StackContainer()
	local pages = {}
	-- Once a round, a page's hook raises another page within the raise, and
	-- the slot of the first raise raises yet another: a raise that calls out
	-- finds the stack changed under it.
	local meddle_hook, meddle_slot = false, false
	local function hook_meddles()
		if meddle_hook then
			meddle_hook = false
			s:raise(12)
		end
	end
	for i = 1, N do
		pages[i] = script_page(hook_meddles)
		s:add_frame(pages[i], false)
	end
	local r = counter()
	s.child_raised_signal:connect(r, "hear")
	local m = {}
	function m:hear()
		if meddle_slot then
			meddle_slot = false
			s:raise_frame(pages[8])
		end
	end
	s.child_raised_signal:connect(m, "hear")
	local late = nil -- the page the round adds
	local function total()
		return N + ((late and alive(late) and s:is_child(late)) and 1 or 0)
	end
	-- (index 0 is the page added first)
	local function shown_by_walk()
		local kids, shown = children_of(s), {}
		for k = #kids, 1, -1 do
			if kids[k]:is_visible() then
				shown[#shown + 1] = #kids - k
			end
		end
		return table.concat(shown, ",")
	end
	local function shown_by_handle()
		local shown = {}
		-- (a page added later comes at index 0)
		local offset = total() - N
		if offset > 0 and late:is_visible() then
			shown[#shown + 1] = 0
		end
		for i = 1, N do
			if alive(pages[i]) and s:is_child(pages[i]) and pages[i]:is_visible() then
				shown[#shown + 1] = i - 1 + offset
			end
		end
		return table.concat(shown, ",")
	end
	return {
		round = function()
			meddle_slot = true
			s:raise(3)
			meddle_hook = true
			s:raise(25)
			s:raise_frame(pages[N])
			s:raise_frame(nil)
			late = script_page()
			s:add_frame(late, true)
			s:raise(21)
		end,
		walk = shown_by_walk,
		lookup = shown_by_handle,
		after = function()
			meddle_hook, meddle_slot = false, false
			for _, k in ipairs({ 10, N - 1, 0 }) do
				s:raise(k)
				assert(shown_by_walk() == tostring(k), "raise(" .. k .. ") shows " .. shown_by_walk())
				assert(r.last == k, "raise(" .. k .. ") told " .. tostring(r.last))
			end
			s:raise_frame(pages[20])
			local want = 19 + total() - N
			assert(shown_by_walk() == tostring(want), "raise_frame shows " .. shown_by_walk())
			assert(r.last == want, "raise_frame told " .. tostring(r.last))
		end,
		done = function() s:delete() end,
	}
end

-- A stack whose page hook, once a round, deletes a page and adds another
-- while a raise walks the pages by the index of elements. Whatever the round
-- left, the pages shown by a walk are those the handles say, and each raise
-- after it shows one page alone: the one a walk finds at its index.
scenarios["a stack raised while a page's hook deletes and adds pages"] = function()
	local s = GUI.StackContainer()
	local pages = {}
	-- (filled first: a store into it allocates nothing, so no armed error
	-- lands between an add and the note of its page)
	local added = { false, false }
	local meddle = false
	local function hook_meddles()
		if meddle then
			meddle = false
			pages[6]:delete()
			added[1] = script_page()
			s:add_frame(added[1], false)
			pages[N - 2]:delete()
		end
	end
	for i = 1, N do
		pages[i] = script_page(hook_meddles)
		s:add_frame(pages[i], false)
	end
	local r = counter()
	s.child_raised_signal:connect(r, "hear")
	-- The walk's children, index 0 first.
	local function by_index()
		local kids, found = children_of(s), {}
		for k = #kids, 1, -1 do
			found[#found + 1] = kids[k]
		end
		return found
	end
	local function visible_count(list)
		local n = 0
		for _, p in ipairs(list) do
			if p and alive(p) and s:is_child(p) and p:is_visible() then
				n = n + 1
			end
		end
		return n
	end
	return {
		round = function()
			s:raise(2)
			meddle = true
			s:raise(N - 1)
			s:raise(9)
		end,
		walk = function()
			local kids = by_index()
			local n = 0
			for _, p in ipairs(kids) do
				if p:is_visible() then
					n = n + 1
				end
			end
			return #kids .. " pages, " .. n .. " shown"
		end,
		lookup = function()
			local n = 0
			for i = 1, N do
				if alive(pages[i]) and s:is_child(pages[i]) then
					n = n + 1
				end
			end
			for _, p in ipairs(added) do
				if p and alive(p) and s:is_child(p) then
					n = n + 1
				end
			end
			return n .. " pages, " .. (visible_count(pages) + visible_count(added)) .. " shown"
		end,
		after = function()
			meddle = false
			local count = #by_index()
			for _, k in ipairs({ 4, count - 1, 0, 7 }) do
				s:raise(k)
				local kids = by_index()
				for at, p in ipairs(kids) do
					assert(p:is_visible() == (at - 1 == k), "raise(" .. k .. ") leaves page " .. (at - 1) ..
							(p:is_visible() and " shown" or " hidden"))
				end
				assert(r.last == k, "raise(" .. k .. ") told " .. tostring(r.last))
			end
			local kids = by_index()
			s:raise_frame(kids[3])
			assert(kids[3]:is_visible() and visible_count(kids) == 1, "raise_frame shows another page")
			assert(r.last == 2, "raise_frame told " .. tostring(r.last))
		end,
		done = function() s:delete() end,
	}
end

-- A tab box whose pages are script pages, raised and added to; its bar's
-- selection and the page shown must agree after a raise.
scenarios["a tab box raised while its pages' hooks and its bar's slots run"] = function()
	local t = GUI.TabBox()
	local pages = {}
	for i = 1, N do
		pages[i] = script_page()
		t:add_frame("p" .. i, pages[i], false)
	end
	local r = counter()
	t:get_tabs().tab_changed_signal:connect(r, "hear")
	t:get_tabs().pre_tab_changed_signal:connect(r, "hear")
	local function shown()
		local found = {}
		for i, p in ipairs(pages) do
			if p:is_visible() then
				found[#found + 1] = i - 1
			end
		end
		return table.concat(found, ",")
	end
	return {
		round = function()
			t:raise(5)
			t:raise(23)
			t:raise_frame(pages[20])
			t:get_tabs():select_tab(17)
		end,
		walk = function() return tostring(t:get_tabs():get_tab_count()) end,
		lookup = function() return tostring(#pages) end,
		after = function()
			for _, k in ipairs({ 7, N - 1, 0 }) do
				t:raise(k)
				assert(shown() == tostring(k), "raise(" .. k .. ") shows " .. shown())
				assert(t:get_tabs():get_selected_tab() == k, "raise(" .. k .. ") selects " .. t:get_tabs():get_selected_tab())
			end
			t:get_tabs():select_tab(14)
			assert(shown() == "14", "select_tab(14) shows " .. shown())
		end,
		done = function() t:delete() end,
	}
end

-- A list in multiple mode selected, edited, sorted into and erased from while
-- its slots hear: each line's text finds its line again, and the selection's
-- lookups answer the lines' own flags.
scenarios["a list edited while its slots hear"] = function()
	local l = GUI.List()
	l:set_multi_mode(true)
	for i = 1, 100 do
		l:add_string(string.format("row%05d", 2 * i))
	end
	local r = counter()
	l.selection_changed_signal:connect(r, "hear")
	l.selected_signal:connect(r, "hear")
	l.cursor_changed_signal:connect(r, "hear")
	-- Once a round, a selection's slot erases a line, sorts one in and
	-- selects another within the select.
	local meddling = false
	local m = {}
	function m:hear()
		if meddling then
			meddling = false
			l:erase(2)
			l:add_sorted_string("row00057")
			l:select(30, false)
		end
	end
	l.selected_signal:connect(m, "hear")
	local function lines()
		local text = {}
		for i = 0, l:get_size() - 1 do
			text[#text + 1] = l:get_string(i) .. (l:is_selected(i) and "*" or "")
		end
		return text
	end
	return {
		round = function()
			meddling = true
			for k = 1, 12 do
				l:select(k * 7, false)
			end
			l:erase(5)
			l:erase(l:get_size() - 1)
			l:add_sorted_string("row00101")
			l:set_string("row00013", 3)
			l:unselect(14)
			l:add_string("row00000", 0)
			l:select(90, false)
		end,
		walk = function() return table.concat(lines(), " ") end,
		lookup = function()
			local text = {}
			for i = 0, l:get_size() - 1 do
				local s = l:get_string(i)
				assert(l:find_string_index(s) == i, s .. " is found at " .. l:find_string_index(s) .. ", not " .. i)
				text[i + 1] = s
			end
			for k = 0, l:get_selection_size() - 1 do
				local at = l:get_selected(k)
				assert(l:get_selected_string(k) == text[at + 1], "selected " .. k .. " reads " .. l:get_selected_string(k))
				text[at + 1] = text[at + 1] .. "*"
			end
			return table.concat(text, " ")
		end,
		after = function()
			l:erase(0)
			l:add_sorted_string("row00003")
			l:select(1, true)
			l:add_string("row99999")
		end,
		done = function() l:delete() end,
	}
end

-- A popup menu cleared and filled again while its entries' deleted_signal
-- slots run: every id it answers is an entry its box holds.
scenarios["a popup menu cleared and filled while its entries' slots hear"] = function()
	local w = GUI.Window(painter, nil, GUI.Skin())
	local m = GUI.PopUpMenu(w)
	local r = counter()
	local function fill(from, to)
		for i = from, to do
			m:add_item("item " .. i, i)
		end
	end
	local function watch()
		local box = tolua.cast(m:get_root_frame(), "GUI::Container")
		for _, f in ipairs(children_of(box)) do
			if f:get_type() == "Container" then
				for _, e in ipairs(children_of(tolua.cast(f, "GUI::Container"))) do
					e.deleted_signal:connect(r, "hear")
				end
			end
		end
	end
	fill(1, 12)
	watch()
	local function entries()
		local box = tolua.cast(m:get_root_frame(), "GUI::Container")
		local found = {}
		for _, f in ipairs(children_of(box)) do
			if f:get_type() == "Container" then
				for _, e in ipairs(children_of(tolua.cast(f, "GUI::Container"))) do
					found[#found + 1] = e
				end
			end
		end
		return found
	end
	return {
		round = function()
			m:clear()
			fill(1, 10)
			m:add_check_item("checked", 500, true)
			fill(11, 20)
		end,
		walk = function() return #entries() .. " entries" end,
		lookup = function()
			local n = 0
			for id = 0, 600 do
				if m:has_ID(id) then
					n = n + 1
					local text = m:get_item_text(id)
					assert(text == "item " .. id or (id == 500 and text == "checked"), "id " .. id .. " reads " .. text)
				end
			end
			return n .. " entries"
		end,
		after = function()
			m:clear()
			fill(200, 210)
			assert(m:has_ID(205) and not m:has_ID(15), "the refill's ids are not what it added")
		end,
		done = function() w:delete() end,
	}
end

-- An option box filled, selected and cleared while its slot hears: the text
-- of each id answers what the box shows when that id is selected.
scenarios["an option box filled and selected while its slot hears"] = function()
	local o = GUI.OptionBox("pick")
	local r = counter()
	o.selected_signal:connect(r, "hear")
	-- Once a round, the slot adds a choice and selects another within a select.
	local meddling = false
	local m = {}
	function m:hear()
		if meddling then
			meddling = false
			o:add_item("from the slot", 150)
			o:select(2)
		end
	end
	o.selected_signal:connect(m, "hear")
	for i = 1, 60 do
		o:add_item("choice " .. i, i)
	end
	return {
		round = function()
			o:select(17)
			o:clear()
			for i = 1, 30 do
				o:add_item("choice " .. i, i)
			end
			meddling = true
			o:select(23)
			o:add_item("late", 199)
			o:select(199)
		end,
		walk = function()
			local n, texts = 0, {}
			for id = 0, 200 do
				local t = o:get_text(id)
				if t ~= "" then
					n = n + 1
				end
			end
			return n .. " choices"
		end,
		lookup = function()
			local n = 0
			meddling = false
			for id = 0, 200 do
				if o:get_text(id) ~= "" then
					o:select(id)
					assert(o:get_selected() == id, "select(" .. id .. ") selects " .. o:get_selected())
					n = n + 1
				end
			end
			return n .. " choices"
		end,
		after = function()
			o:clear()
			o:add_item("one", 1)
			o:select(1)
			assert(o:get_selected() == 1, "the one choice is not selected")
		end,
		done = function() o:delete() end,
	}
end

-- A tab bar whose tab_changed_signal holds enough script connections to be
-- indexed: a slot disconnects some and connects others while the bar
-- emits; afterwards every connection still listed hears a change once, and
-- every id disconnects its own.
scenarios["a tab bar's indexed signal changed by its own slots"] = function()
	local bar = GUI.TabBar()
	for i = 1, 40 do
		bar:add_tab("t" .. i)
	end
	-- (filled first: a store into them allocates nothing, so no armed error
	-- lands between a connect and the note of its id)
	local heard, ids, receivers = {}, {}, {}
	for k = 1, CONNECTIONS + 60 do
		heard[k], ids[k], receivers[k] = 0, false, false
	end
	local sig = bar.tab_changed_signal
	local function add(k)
		local r = {}
		function r:hear() heard[k] = heard[k] + 1 end
		receivers[k] = r
		ids[k] = sig:connect(r, "hear")
	end
	for k = 1, CONNECTIONS do
		add(k)
	end
	local meddler = {}
	local meddled = false
	function meddler:hear()
		if meddled then
			return
		end
		meddled = true
		for k = 10, 20 do
			sig:disconnect(ids[k])
			ids[k] = false
		end
		for k = CONNECTIONS + 1, CONNECTIONS + 10 do
			add(k)
		end
	end
	local meddler_id = sig:connect(meddler, "hear")
	local function listened()
		local keys = {}
		for k = 1, CONNECTIONS + 60 do
			if ids[k] then
				keys[#keys + 1] = k
			end
		end
		return keys
	end
	return {
		round = function() bar:select_tab(5) end,
		walk = function()
			-- every listed connection hears one more change, none other
			for k = 1, CONNECTIONS + 60 do
				heard[k] = 0
			end
			meddled = true
			bar:select_tab(bar:get_selected_tab() == 1 and 2 or 1)
			local got = {}
			for k = 1, CONNECTIONS + 60 do
				if heard[k] > 0 then
					got[#got + 1] = k .. "x" .. heard[k]
				end
			end
			return table.concat(got, ",")
		end,
		lookup = function()
			local got = {}
			for _, k in ipairs(listened()) do
				got[#got + 1] = k .. "x1"
			end
			return table.concat(got, ",")
		end,
		after = function()
			-- each id removes its own connection, and a fresh one is another id
			for k = 1, 5 do
				if ids[k] then
					sig:disconnect(ids[k])
					ids[k] = false
				end
			end
			add(CONNECTIONS + 50)
			for k = 1, CONNECTIONS + 60 do
				if k ~= CONNECTIONS + 50 and ids[k] then
					assert(ids[k] ~= ids[CONNECTIONS + 50], "a fresh connection took a listed id")
				end
			end
		end,
		done = function()
			sig:disconnect(meddler_id)
			bar:delete()
		end,
	}
end

-- A button group's members pressed in turn while its slot hears, members
-- added and removed meanwhile: the group's current member is the one pressed.
scenarios["a button group set while its slot hears"] = function()
	local g = GUI.ButtonGroup()
	local box = GUI.VBoxContainer()
	local buttons = {}
	for i = 1, N do
		buttons[i] = GUI.Button("b" .. i)
		box:add_frame(buttons[i])
		g:add_button(buttons[i])
	end
	local r = counter()
	g.current_button_changed_signal:connect(r, "hear")
	local late = nil -- the member the round adds, last
	local added = false
	-- Once a round, the slot sets another member current within a set.
	local meddling = false
	local m = {}
	function m:hear()
		if meddling then
			meddling = false
			g:set_current(9)
		end
	end
	g.current_button_changed_signal:connect(m, "hear")
	return {
		round = function()
			meddling = true
			g:set_current(3)
			late = GUI.Button("late")
			box:add_frame(late)
			g:add_button(late)
			added = true
			g:set_current(20)
			g:set_current(N)
			g:set_current(40)
		end,
		walk = function()
			local found = {}
			for i, b in ipairs(buttons) do
				if b:is_pressed() then
					found[#found + 1] = i - 1
				end
			end
			if added and late:is_pressed() then
				found[#found + 1] = N
			end
			return table.concat(found, ",")
		end,
		lookup = function()
			local c = g:get_current()
			return c < 0 and "" or tostring(c)
		end,
		after = function()
			local b = GUI.Button("after")
			box:add_frame(b)
			g:add_button(b)
			g:set_current(0)
			assert(g:get_current() == 0, "set_current(0) gives " .. g:get_current())
			g:set_current(N + (added and 1 or 0))
			assert(b:is_pressed(), "the member added after is not pressed")
			g:set_current(0)
		end,
		done = function()
			g:delete()
			box:delete()
		end,
	}
end
