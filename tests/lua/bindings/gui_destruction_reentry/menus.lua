-- A popup menu's or a question dialog's own frames, as its clear or delete frees them: the first
-- slot of their deleted_signal clears, fills or deletes the menu or dialog, or deletes its window.
-- Answers what the slot's call answered, whether the menu or dialog is still there, and for a
-- menu whether the entry the slot added is there. (frames_under, answer_of and slot_once: sweep.lua.)

local painter = GUI.Lua__Painter()

-- p_kind: "menu" or "dialog"; p_action: what the slot does; p_first: "clear" or "delete".
function owned_frames_case(p_kind, p_action, p_first)
	local w = GUI.Window(painter, nil, GUI.Skin())
	local owner
	if p_kind == "menu" then
		owner = GUI.PopUpMenu(w)
		for i = 1, 3 do owner:add_item("item " .. i, i) end
	else
		owner = GUI.QuestionInputDialog(w)
		for i = 1, 3 do owner:add_button(i, "button " .. i) end
	end
	local watched = frames_under(owner:get_root_frame(), {})
	local actions = {
		clear = function() return pcall(owner.clear, owner) end,
		delete = function() return pcall(owner.delete, owner) end,
		add = function()
			if p_kind == "menu" then
				return pcall(owner.add_item, owner, "more", 9)
			end
			return pcall(owner.add_button, owner, 9, "more")
		end,
		window = function() return pcall(w.delete, w) end,
	}
	local r = slot_once(actions[p_action])
	for _, f in ipairs(watched) do
		f.deleted_signal:connect(r, "go")
	end
	local first_answer = answer_of(pcall(owner[p_first], owner))
	local alive = pcall(owner.is_visible, owner)
	local added = ""
	if alive and p_kind == "menu" then
		added = owner:has_ID(9) and ", added" or ", not added"
	end
	if pcall(w.is_visible, w) then
		w:delete()
	end
	collectgarbage()
	return first_answer .. ", slot " .. r.answer .. ", " .. (alive and "alive" or "gone") .. added
end
