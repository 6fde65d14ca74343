-- A script widget in the window "win", and the window resized and laid out
-- from script code run where only a few C levels are left: the layout's call
-- of the widget's override meets Lua's limit of nested C calls. It runs after
-- c_levels_left.lua.
w = GUI.Lua__Widget()
function w:get_minimum_size_internal() return GUI.Point(30, 12) end
function w:draw(pos, size, exposed)
	painter:draw_fill_rect(GUI.Point(0, 0), size, GUI.Color(0, 200, 0))
end
w:tolua__set_instance(w)

-- Resizes and lays out at each depth from p_most levels left down to none;
-- the messages of the tries that failed, one a line.
function resize_near_the_limit(p_most)
	local failures = {}
	for left = p_most, 0, -1 do
		local ok, err = pcall(with_levels_left, left, function()
			win:set_size(GUI.Point(100 + left % 2, 80))
			win:check_for_updates()
		end)
		if not ok then
			failures[#failures + 1] = left .. ": " .. tostring(err)
		end
	end
	return table.concat(failures, "\n")
end
