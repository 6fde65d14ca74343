-- Written by an editor that begins its UTF-8 files with a byte order mark: this script,
-- the module it requires and the configuration files all begin with one.
local module = require("helper.lua")
local registry = GlobalVars:get_singleton()
print("main runs", module.name)
print("game.cfg", tostring(registry:get("first/value")), tostring(registry:get("first/text")))
print("override", tostring(registry:get("second/name")))
for i = 0, #arg do
	print("arg[" .. i .. "]=" .. arg[i])
end
