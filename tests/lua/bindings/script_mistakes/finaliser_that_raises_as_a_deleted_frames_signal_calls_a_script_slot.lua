-- A frame's destructor calls its deleted_signal's script slots: a finaliser
-- that raises as the collector steps between two of them (while the second
-- call is made) is the error of the script that deleted the frame, raised
-- where its delete returns; the program goes on.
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
local heard = ""
local r = {}
function r:first()
	heard = heard .. "1"
	litter(1000)
	-- The collector in its finalising phase, many finalisers waiting.
	FIN = 0
	repeat collectgarbage("step", 0) until FIN > 0
	-- A debt that has every allocation check step the collector.
	BIG = string.rep("x", 1000000)
	ARMS = true
end
function r:second() heard = heard .. "2" end
-- (each step of the collector runs one finaliser at most)
collectgarbage("setstepmul", 10)
local b = GUI.Button("Go")
b.deleted_signal:connect(r, "first")
b.deleted_signal:connect(r, "second")
local ok, err = pcall(b.delete, b)
ARMED, ARMS, BIG = false, false, false
collectgarbage("setstepmul", 200)
collectgarbage()
print("deleted " .. tostring(ok) .. " " .. tostring(err) .. ", heard " .. heard .. ", went on")
