-- The script's own protected calls, coroutine runs and guarded library
-- functions: each case prints its name and what it answers, one line, the
-- same from Lua 5.1's own interpreter and from the engine, each running it
-- after c_levels_left.lua as main.lua. Keep every case on its own lines:
-- messages carry line numbers.
local function show(v)
	local t = type(v)
	if t == "table" or t == "function" or t == "thread" or t == "userdata" then
		return t
	end
	return tostring(v)
end

local function case(name, ...)
	local parts = { name }
	for i = 1, select("#", ...) do
		parts[#parts + 1] = show((select(i, ...)))
	end
	print(table.concat(parts, "\t"))
end

-- Messages and results.
case("resume of a string", pcall(function() return coroutine.resume("no") end))
case("resume of nothing", pcall(function() return coroutine.resume() end))
local finished = coroutine.create(function() return 1 end)
coroutine.resume(finished)
case("resume of a dead coroutine", coroutine.resume(finished))
case("resume of the running coroutine", coroutine.resume(coroutine.create(function()
	return coroutine.resume(coroutine.running())
end)))
local outer
outer = coroutine.create(function()
	return coroutine.resume(coroutine.create(function() return coroutine.resume(outer) end))
end)
case("resume of a normal coroutine", coroutine.resume(outer))
local yielding = coroutine.create(function(a, b) local c = coroutine.yield(a + b, "y") return c, nil, "end" end)
case("resume that yields", coroutine.resume(yielding, 1, 2))
case("resume that returns", coroutine.resume(yielding, "c"))
case("status after the return", coroutine.status(yielding))
local raising = coroutine.create(function() error("raised in the coroutine") end)
case("resume of a raising coroutine", coroutine.resume(raising))
case("status after the error", coroutine.status(raising))
local value = {}
local ok, caught = coroutine.resume(coroutine.create(function() error(value) end))
case("resume of an error value", ok, caught == value)
case("resume of a level-2 error", coroutine.resume(coroutine.create(function()
	local function f() error("the caller's", 2) end
	f()
end)))
case("wrap of a number", pcall(function() return coroutine.wrap(1) end))
case("wrap of a C function", pcall(function() return coroutine.wrap(print) end))
local wrapped_raising = coroutine.wrap(function() error("raised in a wrap") end)
case("wrap that raises", pcall(function() return wrapped_raising() end))
case("wrap called again after its error", pcall(function() return wrapped_raising() end))
local wrapped_error_value = coroutine.wrap(function() error(value) end)
local wok, wcaught = pcall(wrapped_error_value)
case("wrap of an error value", wok, wcaught == value)
local counter = coroutine.wrap(function(a) local b = coroutine.yield(a * 2) return b + 1, "done" end)
case("wrap that yields", counter(21))
case("wrap that returns", counter(41))
case("wrap that is dead", pcall(function() return counter() end))
case("yield across pcall in a wrap", coroutine.wrap(function() return pcall(coroutine.yield, 1) end)())
case("yield across pcall in a resume", coroutine.resume(coroutine.create(function()
	return pcall(coroutine.yield, 1)
end)))
case("yield outside a coroutine", pcall(coroutine.yield, 1))
case("collectgarbage of a bogus option", pcall(function() return collectgarbage("bogus") end))
case("collectgarbage of a number", pcall(function() return collectgarbage(12) end))
case("collectgarbage count", type(collectgarbage("count")))
case("collectgarbage collect", collectgarbage("collect"))
case("collectgarbage by default", collectgarbage())
case("collectgarbage step", type(collectgarbage("step")))
case("pcall of nothing", pcall(function() return pcall() end))
case("pcall results", select("#", pcall(function() return 1, nil, 3, nil end)), pcall(function() return 1, nil, 3 end))
case("pcall of error without a value", pcall(error))
case("pcall of a number", pcall(42))
case("pcall of a raising function", pcall(function() error("raised") end))
case("pcall of a level-0 error", pcall(error, "as given", 0))
case("xpcall without a handler", pcall(function() return xpcall(print) end))
case("xpcall with a handler", xpcall(function() error("raised") end, function(m) return "handled: " .. m end))
case("xpcall results", xpcall(function() return 1, 2 end, print))
case("xpcall with arguments beyond the handler", xpcall(function(...) return select("#", ...) end, print, 1, 2))
case("xpcall whose handler raises", xpcall(function() error("raised") end, function(m) error("again") end))
case("xpcall with a handler that is not a function", xpcall(function() error("raised") end, 1))
case("setmetatable of a number without a table", pcall(function() return debug.setmetatable(1) end))
case("load of a number", pcall(function() return load(1) end))
case("load whose reader raises", pcall(function() return load(function() error("the reader failed") end) end))
case("load whose reader gives a number", pcall(function() local n = 0 return load(function() n = n + 1 if n == 1 then return 7 end end) end))
case("load of a chunk", pcall(function() local parts = { "return ", "6 * 7" } local i = 0
	local f = load(function() i = i + 1 return parts[i] end) return f() end))
case("loadstring of bad code", loadstring("x = = 1"))
case("loadstring of a number", pcall(function() return loadstring(nil) end))

-- Depths: how far a nesting of each reaches before "C stack overflow".
local function resumed(n)
	local ok, depth, message = coroutine.resume(coroutine.create(function() return resumed(n + 1) end))
	if ok then return depth, message end
	return n, depth
end
-- The nesting starts where 150 C levels are left: the interpreter takes more
-- C levels before a script runs than the engine's start-up does, and how deep
-- a nesting reaches depends on where it starts. (Its results come back
-- packed, as the depth and the message.)
local function depth_of(f)
	return unpack(with_levels_left(150, function() return { f(1) } end))
end
case("coroutines each resuming the next", depth_of(resumed))
local function wrapped(n)
	local ok, depth, message = pcall(coroutine.wrap(function() return wrapped(n + 1) end))
	if ok then return depth, message end
	return n, depth
end
case("wraps each calling the next", depth_of(wrapped))
local function protected(n)
	local ok, depth, message = pcall(protected, n + 1)
	if ok then return depth, message end
	return n, depth
end
case("pcalls each calling the next", depth_of(protected))
local function handled(n)
	local ok, depth, message = xpcall(function() return handled(n + 1) end, function(m) return m end)
	if ok then return depth, message end
	return n, depth
end
case("xpcalls each calling the next", depth_of(handled))
local function mixed(n)
	local ok, depth, message
	if n % 2 == 0 then
		ok, depth, message = pcall(mixed, n + 1)
	else
		ok, depth, message = coroutine.resume(coroutine.create(function() return mixed(n + 1) end))
	end
	if ok then return depth, message end
	return n, depth
end
case("pcalls and resumes in turn", depth_of(mixed))
print("levels left here", levels_left() > 150)
