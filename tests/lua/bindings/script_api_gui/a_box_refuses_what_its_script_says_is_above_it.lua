-- The script of ScriptGui.ABoxRefusesWhatItsScriptSaysIsAboveIt: a box whose script answers its
-- parent (directly, through another script's box, or through a real parent) refuses to take a frame
-- that a walk up those answers meets, and takes one it does not meet; a stack refuses it untouched.

local function saying_parent(class, parent)
	local box = class()
	box:tolua__set_instance({ get_parent = function(self) return parent end })
	return box
end

local CASES = {
	{ "told directly", function(x) return saying_parent(GUI.Lua__VBoxContainer, x) end },
	{ "told through another script's box", function(x)
		return saying_parent(GUI.Lua__VBoxContainer, saying_parent(GUI.Lua__VBoxContainer, x))
	end },
	{ "told a real child of it", function(x)
		local y = GUI.VBoxContainer()
		x:add_frame(y)
		return saying_parent(GUI.Lua__VBoxContainer, y)
	end },
	{ "told another box", function(x) return saying_parent(GUI.Lua__VBoxContainer, GUI.VBoxContainer()) end },
}

function adds_refused()
	local answers = {}
	for _, case in ipairs(CASES) do
		local x = GUI.VBoxContainer()
		local box = case[2](x)
		box:add_frame(x)
		answers[#answers + 1] = case[1] .. ": " .. (x:get_parent() == nil and "refused" or "taken")
	end
	-- A stack leaves a frame it refuses as it was: shown, and no page of it hidden.
	local x = GUI.VBoxContainer()
	local stack = saying_parent(GUI.Lua__StackContainer, x)
	local page = GUI.Label("page")
	stack:add_frame(page, true)
	stack:add_frame(x, true)
	answers[#answers + 1] = "stack: " .. (x:get_parent() == nil and "refused" or "taken") .. " " ..
		tostring(x:is_visible()) .. " " .. tostring(page:is_visible())
	return table.concat(answers, ", ")
end
