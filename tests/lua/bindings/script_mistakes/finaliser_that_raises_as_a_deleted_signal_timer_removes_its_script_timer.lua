-- A signal timer's destructor removes its timer from the window's timer
-- service, here a script's: a finaliser that raises as the collector steps
-- while the override is looked up and called waits for the script that
-- deleted the signal timer, raised where its delete returns; the program
-- goes on.
COUNT, BIG, FIN = -1, false, 0
-- Finalisers that raise when the count, which each finaliser run lowers,
-- reaches 0: rounds with counts from 1 up place the error on successive
-- steps of the collector after the delete begins.
local function litter(n)
	for i = 1, n do
		local p = newproxy(true)
		getmetatable(p).__gc = function()
			FIN = FIN + 1
			if COUNT > 0 then
				COUNT = COUNT - 1
				if COUNT == 0 then
					error("finaliser slip", 0)
				end
			end
		end
	end
end
local removed, slipped = 0, 0
local timer = GUI.Lua__Timer()
timer:tolua__set_instance({
	create_timer = function(self, method, interval) return 1 end,
	remove_timer = function(self, id) removed = removed + 1 end,
	get_interval = function(self, id) return 10 end,
	change_timer_interval = function(self, id, interval) end,
	get_tick_ms = function(self) return 0 end,
})
local w = GUI.Window(GUI.Lua__Painter(), timer, GUI.Skin())
-- (each step of the collector runs one finaliser at most)
collectgarbage("setstepmul", 10)
for round = 1, 30 do
	local st = GUI.SignalTimer(w, 10)
	local delete = st.delete
	litter(300)
	-- The collector in its finalising phase, many finalisers waiting, and a
	-- debt that has every allocation check step it.
	FIN = 0
	repeat collectgarbage("step", 0) until FIN > 0
	BIG = string.rep("x", 100000)
	COUNT = round
	if not pcall(delete, st) then
		slipped = slipped + 1
	end
	COUNT, BIG = -1, false
	collectgarbage("setstepmul", 200)
	collectgarbage()
	collectgarbage("setstepmul", 10)
end
collectgarbage("setstepmul", 200)
print("slipped " .. tostring(slipped > 0) .. ", removed " .. tostring(removed > 0) .. ", went on")
