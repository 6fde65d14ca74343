-- A container's destructor deletes its children, and each child's script
-- values are told it is gone: a finaliser that raises as the collector steps
-- while the second child's are looked up is the error of the script that
-- deleted the container, raised where its delete returns; the program goes on.
ARMED, ARMS, BIG, FIN = false, false, false, 0
-- Finalisers that raise once armed; the one run first after ARMS arms the
-- next, so that the error lands on the collector's step after it.
local function litter(n)
	for i = 1, n do
		local p = newproxy(true)
		getmetatable(p).__gc = function()
			FIN = FIN + 1
			if ARMED then
				ARMED = false
				error("finaliser slip", 0)
			end
			if ARMS then
				ARMS, ARMED = false, true
			end
		end
	end
end
local r = {}
function r:arm()
	litter(1000)
	-- The collector in its finalising phase, many finalisers waiting.
	FIN = 0
	repeat collectgarbage("step", 0) until FIN > 0
	-- A debt that has every allocation check step the collector.
	BIG = string.rep("x", 1000000)
	ARMS = true
end
-- (each step of the collector runs one finaliser at most)
collectgarbage("setstepmul", 10)
local box = GUI.VBoxContainer()
local first = GUI.Button("one")
box:add_frame(first)
local second = GUI.Button("two")
box:add_frame(second)
first.deleted_signal:connect(r, "arm")
local ok, err = pcall(box.delete, box)
ARMED, ARMS, BIG = false, false, false
collectgarbage("setstepmul", 200)
collectgarbage()
print("deleted " .. tostring(ok) .. " " .. tostring(err) .. ", second gone " .. tostring(not pcall(second.get_text, second)) .. ", went on")
