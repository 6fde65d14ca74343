-- Finalisers that raise once armed, put in front of the scripts whose error
-- must land inside the engine's work that a callback starts.
-- arm_finalisers() leaves the collector in its finalising phase with many
-- finalisers waiting and a debt that has every allocation check step it; the
-- finaliser run first after that arms the next, so that the error lands on
-- the collector's step after it. disarm_finalisers() ends it and collects.
ARMED, ARMS, BIG, FIN = false, false, false, 0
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
function arm_finalisers()
	litter(1000)
	FIN = 0
	repeat collectgarbage("step", 0) until FIN > 0
	BIG = string.rep("x", 1000000)
	ARMS = true
end
function disarm_finalisers()
	ARMED, ARMS, BIG = false, false, false
	collectgarbage("setstepmul", 200)
	collectgarbage()
end
