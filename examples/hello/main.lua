-- A minimal main script: prints the arguments the program was started with, then returns.
print("arguments:")
print("arg[-1] = " .. arg[-1])
local i = 0
while arg[i] ~= nil do
	print("arg[" .. i .. "] = " .. arg[i])
	i = i + 1
end

-- The script API: a property bag made from the script, read back and listed.
local bag = IAPIData()
bag:set("greeting", "hello")
bag:set("count", 3)
print("greeting = " .. bag:get("greeting") .. ", count = " .. bag:get("count"))

local properties = List_IAPI__PropertyInfo_()
bag:get_property_list(properties)
local it = properties:begin()
while it do
	local info = it:get()
	print("property " .. info.path .. ": " .. Variant:get_type_string(info.type))
	it = it:next()
end
