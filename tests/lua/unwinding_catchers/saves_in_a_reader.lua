-- A named value file saved from inside a chunk reader, with a way for each
-- cause to raise a Lua error that unwinds the save's engine frames: a
-- finaliser's error, "C stack overflow" of a script's own nesting, and an
-- allocation that fails. `cause` names the one the reader arms. It runs after
-- c_levels_left.lua.
local o = Lua__IAPIData()
for i = 1, 30 do
	o:IAPIData__set("p" .. i, i)
end

-- Finalisers that the collector runs between two getters, inside the
-- engine's own calls into Lua (a getter returns without allocating; each name the engine pushes is a new string); they
-- raise while `slip` is set.
slip = false
local function litter(n)
	for i = 1, n do
		local p = newproxy(true)
		getmetatable(p).__gc = function() if slip then slip = false error("finaliser slip") end end
	end
end
o:tolua__set_instance({
	get = function(self, path) local was = slip slip = false litter(10) slip = was return 1 end,
})

function save_once(p_name)
	local vf = VariantFile()
	vf:set("o", o)
	return vf:save(folder .. "/" .. p_name)
end

-- f, called p_levels C levels below (string.gsub's callbacks, which catch
-- nothing).
local function below(p_levels, f)
	if p_levels == 0 then
		return f()
	end
	local result
	string.gsub("x", "x", function() result = below(p_levels - 1, f) end)
	return result
end

-- The reader's one piece: the save under the cause, at try p_try, made
-- p_levels C levels below the reader.
function reader_piece(p_try, p_levels)
	collectgarbage("setpause", 0)
	collectgarbage("setstepmul", 100000)
	collectgarbage()
	local answer = below(p_levels, function()
		if cause == "finaliser" then
			slip = true
			return save_once("in_reader.vf")
		elseif cause == "nesting" then
			-- (the collector runs finalisers that take a C level each)
			return with_levels_left(p_try, function() return save_once("in_reader.vf") end)
		end
		fail_allocation_after(p_try)
		local a = save_once("in_reader.vf")
		fail_allocation_after(-1)
		return a
	end)
	slip = false
	collectgarbage("setpause", 200)
	collectgarbage("setstepmul", 200)
	return "return " .. tostring(answer)
end
