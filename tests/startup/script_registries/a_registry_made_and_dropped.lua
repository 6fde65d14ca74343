-- Registries a script makes take over from the program's; once the script drops them
-- and they are collected, the one each took over from is the program's again, and
-- "res://" paths are found through it. Prints one line per step.
local base = arg[0] .. "/"

-- A ConfigFile saved to "res://" and read back: what save and load answer, and the value read.
local function round_trip(name)
	local cf = ConfigFile(FileAccess:create())
	cf:set_path("res://" .. name)
	local slot = { value = "none" }
	function slot:write()
		cf:set_section("s")
		cf:add_entry("k", name, "")
	end
	function slot:read(section, key, value)
		self.value = value
	end
	cf.write_entry_signal:connect(slot, "write")
	cf.read_entry_signal:connect(slot, "read")
	local saved = cf:save()
	local loaded = cf:load()
	return saved .. " " .. loaded .. " " .. slot.value
end

local function which()
	local registry = GlobalVars:get_singleton()
	if not registry then
		return "none"
	end
	return tostring(registry:get("who/marker"))
end

local function collect()
	collectgarbage()
	collectgarbage()
end

print("start", which(), round_trip("before.cfg"))

local mine = GlobalVars()
mine:load_from_file(base .. "extra.cfg")
print("taken over", which())
mine = nil
collect()
print("given back", which(), round_trip("after.cfg"))

-- Nested take-overs, dropped out of order.
local a = GlobalVars()
a:set("who/marker", "a")
local b = GlobalVars()
b:set("who/marker", "b")
print("nested", which())
a = nil
collect()
print("first dropped", which())
local c = GlobalVars()
c:set("who/marker", "c")
print("third", which())
b = nil
collect()
print("second dropped", which())
c = nil
collect()
print("all dropped", which(), round_trip("last.cfg"))
